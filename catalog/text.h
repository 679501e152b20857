// Text of the harmonics database: its strings are ISO-8859-1; the program
// shows UTF-8 and writes plain ASCII into station files.
#pragma once
#include <string>
#include <string_view>

namespace catalog {

// ISO-8859-1 text as UTF-8.
std::string latin1_to_utf8(std::string_view latin1);

// Text folded for name search: letters in lower case, accented Latin letters
// by their base letters ("Bahía" and "BAHIA" both give "bahia"); other
// characters kept. Bytes that are not valid UTF-8 are read as ISO-8859-1.
std::string fold_for_search(std::string_view utf8);

// Text for a station file: printable ASCII in upper case, accented Latin
// letters by their base letters, a double quote as a single quote, any other
// character as "?".
std::string station_file_text(std::string_view utf8);

// ASCII letters in upper case, every other byte kept (file names, comments).
std::string ascii_upper(std::string_view s);

}  // namespace catalog
