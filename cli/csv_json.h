// The machine-readable forms every command of the command line writes: CSV
// lines (a header row, then one line per record) and JSON documents. One
// place for their rules, so that every command quotes and indents alike.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace cli {

// JSON objects keep their fields in the order written.
using json = nlohmann::ordered_json;

// One CSV field: quoted when it holds a comma, a quote or a line end, with
// quotes doubled.
std::string csv_field(std::string_view s);
// One CSV line of fields, with its line feed.
std::string csv_line(const std::vector<std::string>& fields);

// A JSON document as written: indented by two, invalid UTF-8 replaced, a
// line feed at the end.
std::string json_document(const json& j);

// A value rounded to a number of decimals, for JSON.
double rounded(double v, int decimals);
// A number through a printf format ("%.3f").
std::string number(const char* format, double v);

}  // namespace cli
