// The converter's main sequence, OLDREAD, NEWWRITE and its failure trap.
//
// The directory listing is made without a command shell: INDIR is listed
// directly and the regular files whose extension is TID or CUR (any case)
// are written to TIDELIST.ALL in the current directory in a DIR-like layout
// (base name, blanks to column 9, extension in columns 10 to 12, both in
// upper case as DIR shows them), sorted by name. The listing is then read
// back line by line and removed at the end, so the selection is the one a
// DIR listing gives. Names that DIR could not show in that layout (a base
// name longer than eight characters, or one with a blank or a dot) are not
// listed. Directory names are never given to a shell, so any character in
// them is just part of the name.
#include "recaster/recaster.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "console/failure.h"
#include "console/format.h"
#include "console/scripted.h"
#include "stationfile/dosfiles.h"
#include "stationfile/stationfile.h"

namespace fs = std::filesystem;

namespace {

const char* const kListing = "TIDELIST.ALL";

std::string date_text(int year, int month, int day) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", year, month, day);
  return buf;
}

// The directory a typed directory name stands for; an empty name is the
// current directory.
fs::path directory_path(const std::string& dir) {
  if (dir.empty()) return fs::path(".");
  return sf::resolve_existing(dir);
}

bool dos_base_name(const std::string& base) {
  if (base.empty() || base.size() > 8) return false;
  return base.find_first_of(" .\t") == std::string::npos;
}

// The DIR-like listing of the old station files of a directory. A missing
// directory lists nothing, as DIR lists no files there.
std::string make_listing(const std::string& indir) {
  std::vector<std::string> lines;
  std::error_code ec;
  fs::directory_iterator it(directory_path(indir), ec);
  if (!ec) {
    for (const auto& entry : it) {
      std::error_code type_ec;
      if (!entry.is_regular_file(type_ec)) continue;
      std::string name = entry.path().filename().string();
      auto dot = name.rfind('.');
      if (dot == std::string::npos) continue;
      std::string base = con::upper(name.substr(0, dot));
      std::string ext = con::upper(name.substr(dot + 1));
      if (ext != "TID" && ext != "CUR") continue;
      if (!dos_base_name(base)) continue;
      std::string line = base;
      line.resize(9, ' ');
      lines.push_back(line + ext);
    }
  }
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> listing_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

sf::OldStation OLDREAD(const std::string& path) {
  std::string content = sf::read_file(sf::resolve_existing(path), kPlaceOpenOld);
  std::istringstream in(content);
  try {
    return sf::read_old_station(in);
  } catch (con::Failure& f) {
    if (f.place == 0) f.place = sf::kPlaceReadOld;
    throw;
  }
}

void NEWWRITE(const std::string& outdir, const std::string& new_name, const sf::OldStation& old,
              const std::vector<int16_t>& clist, double tzone, const std::string& title) {
  std::error_code ec;
  if (!fs::is_directory(directory_path(outdir), ec)) throw con::Failure(con::kPathNotFound, kPlaceWriteNew);

  sf::StationRecord st;
  st.name = title;
  st.comment = old.comments;
  st.units = old.units;
  st.kind = old.kind;
  st.azflood = old.azflood;
  st.azebb = old.azebb;
  st.tzone = tzone;
  st.z0 = old.z0;
  st.clist = clist;
  for (int16_t k : clist) {
    st.amp[k] = old.amp[k];
    st.epoch[k] = old.epoch[k];
  }

  // An existing file of that name (in any letter case) is replaced.
  const std::string dos_path = (outdir.empty() ? std::string(".") : outdir) + "\\" + new_name;
  fs::path target = sf::resolve_existing(dos_path);
  if (!fs::exists(target, ec)) target = sf::resolve_for_writing(dos_path);
  sf::replace_file(target, sf::write_station(st, sf::Writer::Converter), kPlaceWriteNew);
}

void skip_message(con::Console& console) {
  console.text("TITLE LINE NOT IN STANDARD FORMAT -- SKIP").nl();
  console.text("PRESS ANY KEY TO CONTINUE").nl();
  console.wait_key();
}

void CVTRAP(con::Console& console, int number, int place) {
  console.text("ERROR #").zone().num(number).zone().text(" AT LINE ").zone().num(place).nl();
  console.wait_key();
}

int convert(con::Console& console, const std::string& command_line, const std::string& title_line) {
  console.color(14, 1);
  console.cls();
  console.locate(1, 25);
  console.text(title_line).nl();
  console.nl();
  console.text("ALL -.TID & -.CUR FILES IN INPUT  DIRECTORY WILL BE CONVERTED").nl();
  console.nl();

  const size_t first = command_line.find_first_not_of(' ');
  const std::string args = first == std::string::npos ? std::string() : con::upper(command_line.substr(first));
  std::string indir, outdir;
  if (!args.empty()) {
    indir = outdir = args;
  } else {
    con::PromptOptions no_question;
    no_question.question = false;
    indir = console.input_text("DIRECTORY FOR INPUT   FILES = ", no_question);
    outdir = console.input_text("DIRECTORY FOR OUTPUT  FILES = ", no_question);
    console.nl();
  }

  console.text("SET UP TABLES OF STATION FILES").nl();
  console.nl();
  console.present();
  sf::replace_file(kListing, make_listing(indir), kPlaceListing);
  const auto lines = listing_lines(sf::read_file(kListing, kPlaceListing));

  for (const std::string& line : lines) {
    const std::string ext = line.size() > 9 ? line.substr(9, 3) : std::string();
    if (ext != "TID" && ext != "CUR") continue;
    const std::string base = line.substr(0, line.find(' '));
    const std::string in_path = indir + "\\" + base + "." + ext;
    console.text(in_path).nl();
    console.present();
    const std::string new_name = base + (ext == "TID" ? ".TD4" : ".CR4");

    const std::string in_open = (indir.empty() ? std::string(".") : indir) + "\\" + base + "." + ext;
    sf::OldStation old = OLDREAD(in_open);

    std::string title = old.title;
    const size_t dot = title.size() >= 77 ? title.find('.', 64) : std::string::npos;
    if (dot == std::string::npos) {
      skip_message(console);
      continue;
    }

    std::vector<int16_t> clist;
    for (int k = 1; k <= sf::kOldConstituents; ++k)
      if (old.amp[k] > 0) clist.push_back(static_cast<int16_t>(k));
    const double tzone = sf::nominal_zone(title);

    // The new file name over the old one, from column 65, at most w - 60
    // characters (w the column of the dot).
    const size_t w = dot + 1;
    const size_t count = std::min({new_name.size(), w - 60, title.size() - 64});
    title.replace(64, count, new_name.substr(0, count));

    NEWWRITE(outdir, new_name, old, clist, tzone, title);
  }

  std::error_code ec;
  fs::remove(kListing, ec);
  return 0;
}

}  // namespace

int RECASTER_MAIN(con::Console& console, const std::string& command_line, int year, int month, int day) {
  const std::string title_line = std::string(30, ' ') + "RECASTER" + std::string(27, ' ') + date_text(year, month, day);
  try {
    return convert(console, command_line, title_line);
  } catch (const con::ScriptExhausted&) {
    throw;
  } catch (const con::ProgramEnd&) {
    throw;
  } catch (const con::Failure& f) {
    CVTRAP(console, f.number, f.place);
  } catch (const fs::filesystem_error& e) {
    CVTRAP(console, con::failure_number_from_errno(e.code().value()), 0);
  } catch (const std::bad_alloc&) {
    CVTRAP(console, con::kOutOfMemory, 0);
  } catch (const std::exception&) {
    CVTRAP(console, con::kIllegalFunctionCall, 0);
  }
  return 1;
}
