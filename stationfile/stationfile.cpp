// Station file layouts: reading and writing station files, the station list
// line, the name line, the nominal time zone and the old .TID/.CUR layout.
#include "stationfile/stationfile.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "base/failure.h"
#include "base/format.h"

namespace sf {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// DOS end-of-file mark; a text file may end with it.
constexpr char kDosEof = '\x1a';

// Reads the next line, without its line end (LF, or CR LF). False at the end
// of the file. A lone DOS end-of-file mark ends the file.
bool next_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() == 1 && line[0] == kDosEof && in.peek() == std::char_traits<char>::eof())
    return false;
  return true;
}

// The characters before the first blank of a line; a line without a blank
// cannot be cut and is an illegal function call.
std::string before_first_blank(const std::string& line) {
  auto pos = line.find(' ');
  if (pos == std::string::npos) throw con::Failure(con::kIllegalFunctionCall, kPlaceReadStation);
  return line.substr(0, pos);
}

// Values outside what a picture can hold are clipped to its range, so that
// every field stays in its columns. Not-a-number is written as 0.
double clip(double v, double lo, double hi) {
  if (std::isnan(v)) return 0;
  return std::clamp(v, lo, hi);
}

// A text between double quotes. A double quote inside would end the text on
// reading, so it is stored as a single quote.
std::string quoted(std::string_view text) {
  std::string s = "\"";
  for (char c : text) s += (c == '"') ? '\'' : c;
  s += "\"\r\n";
  return s;
}

// Runs a reader; a failure that names no place of its own (an overflow in
// a number conversion) is given the reader's place.
template <typename F>
auto at_place(int place, F&& read) {
  try {
    return read();
  } catch (con::Failure& f) {
    if (f.place == 0) f.place = place;
    throw;
  }
}

}  // namespace

std::string text_item(std::string_view text, std::string_view* rest) {
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  std::string item;
  size_t after;
  if (i < text.size() && text[i] == '"') {
    size_t close = text.find('"', i + 1);
    if (close == std::string_view::npos) {
      item = std::string(text.substr(i + 1));
      after = text.size();
    } else {
      item = std::string(text.substr(i + 1, close - i - 1));
      size_t comma = text.find(',', close + 1);
      after = (comma == std::string_view::npos) ? text.size() : comma + 1;
    }
  } else {
    size_t comma = text.find(',', i);
    size_t end = (comma == std::string_view::npos) ? text.size() : comma;
    size_t last = end;
    while (last > i && is_blank(text[last - 1])) --last;
    item = std::string(text.substr(i, last - i));
    after = (comma == std::string_view::npos) ? text.size() : comma + 1;
  }
  if (rest) *rest = text.substr(after);
  return item;
}

double value_of_columns(std::string_view line, int a, int b) {
  if (a < 1) a = 1;
  if (b < a || static_cast<size_t>(a) > line.size()) return 0;
  size_t start = static_cast<size_t>(a - 1);
  size_t len = static_cast<size_t>(b - a + 1);
  return con::number_from_text(line.substr(start, len), kPlaceReadStation);
}

namespace {

Station read_station_lines(std::istream& in) {
  Station st;
  std::string line;
  auto need_line = [&]() {
    if (!next_line(in, line)) throw con::Failure(con::kInputPastEnd, kPlaceReadStation);
  };
  need_line();
  st.STANAME = text_item(line);
  need_line();
  st.STANOTES = text_item(line);
  need_line();
  st.STACMNT = text_item(line);

  need_line();
  st.UNITS = before_first_blank(line);
  st.KTIDTYP = con::to_int16(value_of_columns(line, 9, 10));
  st.AZFLOOD = value_of_columns(line, 12, 14);
  st.AZEBB = value_of_columns(line, 16, 18);
  st.TZONE = value_of_columns(line, 20, 25);

  need_line();
  st.Z0 = value_of_columns(line, 10, 16);

  while (next_line(in, line)) {
    std::string name = before_first_blank(line);
    int k = any_constituent_number(name);
    if (k == 0) continue;
    // The 64 go to the list, those beyond them to EXTRA, each list as long
    // as the constituents it holds.
    std::vector<int16_t>& list = k <= kConstituents ? st.CLIST : st.EXTRA;
    if (static_cast<int>(list.size()) >= (k <= kConstituents ? kConstituents : kMoreConstituents)) {
      ++st.rejected;
      continue;
    }
    list.push_back(static_cast<int16_t>(k));
    st.AMP[k] = value_of_columns(line, 10, 16);
    st.EPOCH[k] = value_of_columns(line, 18, 23);
  }
  return st;
}

}  // namespace

Station read_station(std::istream& in) {
  return at_place(kPlaceReadStation, [&] { return read_station_lines(in); });
}

std::string write_station(const Station& station, Writer writer) {
  std::string out;
  out += quoted(station.STANAME);
  out += quoted(writer == Writer::Converter ? std::string_view() : std::string_view(station.STANOTES));
  out += quoted(station.STACMNT);

  out += con::picture("\\     \\ ", {station.UNITS});
  out += con::picture("## ", {clip(station.KTIDTYP, -9, 99)});
  out += con::picture("### ", {clip(station.AZFLOOD, -99, 999), clip(station.AZEBB, -99, 999)});
  if (writer != Writer::Default) out += con::picture("+##.##", {clip(station.TZONE, -99.99, 99.99)});
  out += "\r\n";

  out += con::picture("Z0       ##.####", {clip(station.Z0, -9.9999, 99.9999)});
  out += "\r\n";

  const bool blank_after_epoch = writer == Writer::NewStation || writer == Writer::Default;
  std::string_view epoch_picture = blank_after_epoch ? "###.## " : "###.##";
  // The 64 in list order, then those beyond them: readers that know only
  // the 64 pass over the lines of names they do not know.
  const auto line_of = [&](int k) {
    double amp = station.AMP[static_cast<size_t>(k)];
    if (writer != Writer::NewStation && !(amp > 0)) return;
    out += con::picture("\\      \\ ", {std::string(any_constituent_name(k))});
    out += con::picture("##.#### ", {clip(amp, -9.9999, 99.9999)});
    out += con::picture(epoch_picture, {clip(station.EPOCH[static_cast<size_t>(k)], -99.99, 999.99)});
    out += "\r\n";
  };
  for (int16_t k : station.CLIST) {
    if (k >= 1 && k <= kConstituents) line_of(k);
  }
  for (int16_t k : station.EXTRA) {
    if (k > kConstituents && k <= kAllConstituents) line_of(k);
  }
  return out;
}

std::vector<std::string> station_list_entries(std::string text) {
  const std::size_t eof = text.find('\x1a');
  if (eof != std::string::npos) text.resize(eof);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(text_item(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string station_list_line(std::string_view name_line) {
  return "\"" + std::string(name_line) + "\"\r\n";
}

std::string name_line_template() {
  const std::string degree = "\xF8";
  return std::string(40, '-') + " 00" + degree + "00. 'N 000" + degree + "00. 'W";
}

double nominal_zone(std::string_view name_line) {
  double longitude = value_of_columns(name_line, 52, 54) + value_of_columns(name_line, 56, 59) / 60;
  double zone = std::trunc(longitude / 15 + 0.5);
  if (name_line.size() >= 61 && name_line[60] == 'E') zone = -zone;
  return zone == 0 ? 0.0 : zone;
}

std::string name_line_name(std::string_view name_line) {
  std::string_view name = name_line.substr(0, std::min<size_t>(name_line.size(), 40));
  while (!name.empty() && (name.back() == '-' || name.back() == ' ')) name.remove_suffix(1);
  return std::string(name);
}

std::string name_line_file(std::string_view name_line) {
  if (name_line.size() <= 64) return "";
  std::string_view file = name_line.substr(64, 12);
  while (!file.empty() && file.back() == ' ') file.remove_suffix(1);
  while (!file.empty() && file.front() == ' ') file.remove_prefix(1);
  return std::string(file);
}

bool has_zone_field(std::string_view line4) {
  if (line4.size() < 20) return false;
  return line4.substr(19, 6).find_first_not_of(" \r") != std::string_view::npos;
}

std::optional<Position> name_line_position(std::string_view name_line) {
  if (name_line.size() < 61) return std::nullopt;
  const char ns = name_line[49], ew = name_line[60];
  if ((ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W')) return std::nullopt;
  Position p;
  p.latitude = value_of_columns(name_line, 42, 43) + value_of_columns(name_line, 45, 48) / 60;
  p.longitude = value_of_columns(name_line, 52, 54) + value_of_columns(name_line, 56, 59) / 60;
  if (ns == 'S') p.latitude = -p.latitude;
  if (ew == 'W') p.longitude = -p.longitude;
  return p;
}

namespace {

// Items of an old station file: separated by commas or line ends, with
// blanks and line ends before an item skipped.
class ItemReader {
 public:
  explicit ItemReader(std::string text) : text_(std::move(text)) {
    // Text after a DOS end-of-file mark is not part of the file.
    auto eof = text_.find(kDosEof);
    if (eof != std::string::npos) text_.resize(eof);
  }

  // True when only blanks and line ends are left.
  bool at_end() {
    skip_leading();
    return pos_ >= text_.size();
  }

  std::string text() {
    start_item();
    std::string item;
    if (text_[pos_] == '"') {
      size_t end = line_end(pos_ + 1);
      size_t close = text_.find('"', pos_ + 1);
      if (close == std::string::npos || close > end) {
        item = text_.substr(pos_ + 1, end - pos_ - 1);
        pos_ = end;
      } else {
        item = text_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
        while (pos_ < text_.size() && !is_separator(text_[pos_])) ++pos_;
      }
    } else {
      size_t end = pos_;
      while (end < text_.size() && !is_separator(text_[end])) ++end;
      size_t last = end;
      while (last > pos_ && is_blank(text_[last - 1])) --last;
      item = text_.substr(pos_, last - pos_);
      pos_ = end;
    }
    pass_separator();
    return item;
  }

  double number() {
    start_item();
    size_t end = pos_;
    while (end < text_.size() && !is_separator(text_[end]) && !is_blank(text_[end])) ++end;
    double v = con::number_from_text(std::string_view(text_).substr(pos_, end - pos_), kPlaceReadOld);
    pos_ = end;
    // Blanks after a number belong to it; a comma after them ends the item.
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
    pass_separator();
    return v;
  }

 private:
  static bool is_line_end(char c) { return c == '\r' || c == '\n'; }
  static bool is_separator(char c) { return c == ',' || is_line_end(c); }

  size_t line_end(size_t from) const {
    size_t p = from;
    while (p < text_.size() && !is_line_end(text_[p])) ++p;
    return p;
  }
  void skip_leading() {
    while (pos_ < text_.size() && (is_blank(text_[pos_]) || is_line_end(text_[pos_]))) ++pos_;
  }
  void start_item() {
    skip_leading();
    if (pos_ >= text_.size()) throw con::Failure(con::kInputPastEnd, kPlaceReadOld);
  }
  void pass_separator() {
    if (pos_ >= text_.size()) return;
    if (text_[pos_] == ',') {
      ++pos_;
    } else if (text_[pos_] == '\r') {
      ++pos_;
      if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    } else if (text_[pos_] == '\n') {
      ++pos_;
    }
  }

  std::string text_;
  size_t pos_ = 0;
};

OldStation read_old_items(std::istream& in) {
  std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ItemReader items(std::move(content));
  OldStation old;
  old.azflood = items.number();
  old.azebb = items.number();
  old.z0 = items.number();
  old.kind = con::to_int16(items.number());
  for (int k = 1; k <= kOldConstituents; ++k) {
    old.amp[k] = items.number();
    old.epoch[k] = std::fabs(items.number());
  }
  old.title = items.text();
  old.units = items.text();
  old.comments = items.at_end() ? "NO COMMENTS" : items.text();
  return old;
}

}  // namespace

OldStation read_old_station(std::istream& in) {
  return at_place(kPlaceReadOld, [&] { return read_old_items(in); });
}

}  // namespace sf
