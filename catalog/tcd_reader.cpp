// The one place that calls libtcd: a child process opens the file, reads its
// constituent table and every record, and writes them to a pipe as frames;
// the parent decodes the frames into catalogue values.
#include "catalog/tcd_reader.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tcd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string_view>
#include <utility>

#include "catalog/packing.h"
#include "catalog/text.h"

namespace catalog {

namespace {

// Does not return, so the checks that call it can go on using the values they have just tested.
[[noreturn]] void fail(const std::filesystem::path& file, const std::string& problem) {
  throw CatalogError(file.string() + ": " + problem, {file.string()});
}

// Frames from the child: a tag byte, a 32-bit length and the payload.
enum Tag : char {
  // The frames come in this order: one header, one constituent table, the records, then the end.
  // The table must precede the records because decode_record checks constituent numbers against
  // its size. A failure frame can replace whatever would come next.
  kTagHeader = 'H',       // number of records
  kTagConstituent = 'C',  // name, speed
  kTagRecord = 'R',       // one record
  kTagEnd = 'E',          // all records sent
  kTagFailure = 'F',      // libtcd refused the file: the reason
};

// A write may take fewer bytes than offered, so the rest is offered again until nothing is left;
// an interrupted write is repeated.
bool write_all(int fd, std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    s.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// ":America/New_York" becomes "America/New_York"; a null pointer gives an empty text.
std::string without_colon(const char* tz) {
  std::string s = tz ? tz : "";
  if (!s.empty() && s[0] == ':') s.erase(0, 1);
  return s;
}

// The child: reads the file with libtcd and writes its frames to fd. Never
// returns. libtcd's own messages are not shown (the parent words the error).
[[noreturn]] void child_read(const std::string& file, int fd, pid_t parent) {
  // The limits come before libtcd touches the file, so they cover opening it as well as reading
  // it.
  TcdReader::limit_child(parent);
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, STDERR_FILENO);
  ::alarm(60);  // a reader caught in a loop on a damaged file is ended
  // A frame that cannot be written ends the child with status 1. _exit is used because the child
  // is a fork: exit would run the parent's exit handlers and flush copies of its stdio buffers.
  auto send = [&](const Packer& p, Tag tag) {
    if (!write_all(fd, p.frame(tag))) ::_exit(1);
  };

  std::string name = file;
  if (!open_tide_db(name.data())) {
    Packer p;
    p.text("libtcd cannot open it as a TCD file");
    // The reason travels in the frame, so the exit status stays 0; the parent looks for a failure
    // text before it judges the status.
    send(p, kTagFailure);
    ::_exit(0);
  }
  const DB_HEADER_PUBLIC header = get_tide_db_header();
  {
    Packer p;
    p.u32(header.number_of_records);
    send(p, kTagHeader);
  }
  {
    Packer p;
    p.u32(header.constituents);
    for (uint32_t c = 0; c < header.constituents; ++c) {
      p.text(get_constituent(static_cast<NV_INT32>(c)));
      p.f64(get_speed(static_cast<NV_INT32>(c)));
    }
    send(p, kTagConstituent);
  }
  // Static keeps the record, with its arrays for all possible constituents, off the stack.
  static TIDE_RECORD r;
  // The record's amplitude and epoch arrays have MAX_CONSTITUENTS places, so a larger count in the
  // header must not drive the loops below.
  const uint32_t constituents = std::min<uint32_t>(header.constituents, MAX_CONSTITUENTS);
  for (uint32_t i = 0; i < header.number_of_records; ++i) {
    // libtcd returns the number of the record it read; anything else is a failure.
    if (read_tide_record(static_cast<NV_INT32>(i), &r) != static_cast<NV_INT32>(i)) {
      Packer p;
      p.text("libtcd cannot read its record " + std::to_string(i));
      send(p, kTagFailure);
      ::_exit(0);
    }
    Packer p;
    // The payload carries no field names. decode_record must take the same fields in the same
    // order and types, and kSmallestRecordFrame counts them too, so a change here needs both
    // changed.
    p.i32(r.header.record_type);
    p.f64(r.header.latitude);
    p.f64(r.header.longitude);
    p.i32(r.header.reference_station);
    p.text(without_colon(get_tzfile(r.header.tzfile)));
    p.text(r.header.name);
    p.text(r.source);
    p.text(get_restriction(r.restriction));
    p.text(r.legalese ? get_legalese(r.legalese) : "");
    p.text(r.station_id_context);
    p.text(r.station_id);
    p.text(get_level_units(r.level_units));
    p.f64(r.datum_offset);
    p.i32(r.zone_offset);
    p.i32(r.max_direction);  // flood
    p.i32(r.min_direction);  // ebb
    p.text(get_datum(r.datum));
    p.i32(r.max_time_add);
    p.i32(r.min_time_add);
    p.i32(r.flood_begins);
    p.i32(r.ebb_begins);
    p.f64(r.max_level_add);
    p.f64(r.min_level_add);
    p.f64(r.max_level_multiply);
    p.f64(r.min_level_multiply);
    // The count goes ahead of the constants so that the parent knows how many triples follow. A
    // record that is not a reference station sends 0.
    uint32_t n = 0;
    if (r.header.record_type == REFERENCE_STATION) {
      for (uint32_t c = 0; c < constituents; ++c) n += r.amplitude[c] > 0;
    }
    p.u32(n);
    if (n > 0) {
      for (uint32_t c = 0; c < constituents; ++c) {
        // The same test as in the count above; if the two differed, the parent would read the
        // triples out of step. Written this way it also skips an amplitude that is not a number.
        if (!(r.amplitude[c] > 0)) continue;
        p.u32(c);
        p.f64(r.amplitude[c]);
        p.f64(r.epoch[c]);
      }
    }
    send(p, kTagRecord);
  }
  close_tide_db();
  send(Packer(), kTagEnd);
  ::_exit(0);
}

Record decode_record(Unpacker& in, int number, size_t constituents) {
  Record rec;
  // Records arrive in file order from 0, so this number is also libtcd's, and a reference station
  // number can be used directly as an index into the list.
  rec.index = rec.file_record = number;
  const int32_t type = in.i32();
  rec.subordinate = type == SUBORDINATE_STATION;
  const double latitude = in.f64();
  const double longitude = in.f64();
  set_position(rec, latitude, longitude);
  rec.reference = in.i32();
  rec.time_zone = in.text();
  rec.name = latin1_to_utf8(in.text());
  rec.source = latin1_to_utf8(in.text());
  rec.restriction = latin1_to_utf8(in.text());
  rec.legalese = latin1_to_utf8(in.text());
  rec.station_id_context = latin1_to_utf8(in.text());
  rec.station_id = latin1_to_utf8(in.text());
  rec.level_units = in.text();
  rec.kind = kind_of_units(rec.level_units);
  rec.datum_offset = in.f64();
  rec.zone_offset = in.i32();
  rec.flood_direction = in.i32();
  rec.ebb_direction = in.i32();
  rec.chart_datum = latin1_to_utf8(in.text());
  SubordinateOffsets off;
  // Times are hours * 100 + minutes; a ratio of 0 is none.
  const auto minutes = [](int32_t hhmm) {
    // For example -130 gives a = 130, then 1 * 60 + 30 = 90, so -90 minutes.
    const int32_t a = hhmm < 0 ? -hhmm : hhmm;
    return (hhmm < 0 ? -1.0 : 1.0) * (a / 100 * 60 + a % 100);
  };
  off.high_minutes = minutes(in.i32());
  off.low_minutes = minutes(in.i32());
  const int32_t flood_begins = in.i32(), ebb_begins = in.i32();
  // NULLSLACKOFFSET marks a slack without an offset of its own; the field then keeps its default,
  // because 0 would be a real offset.
  if (flood_begins != NULLSLACKOFFSET) off.slack_flood_minutes = minutes(flood_begins);
  if (ebb_begins != NULLSLACKOFFSET) off.slack_ebb_minutes = minutes(ebb_begins);
  off.high_add = in.f64();
  off.low_add = in.f64();
  const double high_ratio = in.f64(), low_ratio = in.f64();
  // A ratio of 1 leaves the height unchanged when it is multiplied in, whereas 0 would flatten it.
  off.high_ratio = high_ratio > 0 ? high_ratio : 1;
  off.low_ratio = low_ratio > 0 ? low_ratio : 1;
  // The offset fields are read for every record to keep the reading position right, but only a
  // subordinate keeps them.
  if (rec.subordinate) rec.offsets = off;
  if (rec.kind != Kind::Tide || rec.chart_datum == "Unknown") rec.chart_datum.clear();
  // Z0 is mean sea level above the chart datum.
  if (rec.kind == Kind::Tide && !rec.subordinate && !rec.chart_datum.empty() &&
      datum_short_name(rec.chart_datum) != "MSL")
    rec.datums.push_back({"MSL", rec.datum_offset});
  const uint32_t n = in.u32();
  for (uint32_t k = 0; k < n; ++k) {
    Constant c;
    c.constituent = static_cast<int>(in.u32());
    c.amplitude = in.f64();
    c.epoch = in.f64();
    // The cast turns a negative number into a huge one, so a single comparison catches both ends.
    // The exception reaches the handler in read, which reports the file as damaged.
    if (static_cast<size_t>(c.constituent) >= constituents) throw std::length_error("constituent out of range");
    rec.constants.push_back(c);
  }
  rec.search_key = fold_for_search(rec.name);
  return rec;
}

// The address space this process uses now, in bytes.
unsigned long long address_space_in_use() {
  // The first number in statm is the total program size in pages. If it cannot be read, 0 tells
  // limit_child to leave the memory limit alone.
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  if (!(statm >> pages)) return 0;
  return pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
}

// The smallest record frame: its fixed fields and eight empty texts.
constexpr size_t kSmallestRecordFrame = 5 + 4 + 8 + 8 + 4 + 8 * 4 + 8 + 4 + 4 + 4 + 4;

}  // namespace

// Runs in the forked child. The death signal is only sent for a parent that ends after it is
// requested, hence the comparison of parent ids straight after.
void TcdReader::limit_child(pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(1);  // the parent ended before the line above
  // A crash inside libtcd leaves no core file.
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  rlimit memory{};
  if (::getrlimit(RLIMIT_AS, &memory) == 0) {
    // The fork inherits the parent's mappings, so the allowance is added to what is already in
    // use; a fixed limit could be exceeded from the start. A stricter limit already in force is
    // kept.
    const unsigned long long in_use = address_space_in_use();
    if (in_use > 0 && (memory.rlim_cur == RLIM_INFINITY || memory.rlim_cur > in_use + kChildMemory)) {
      memory.rlim_cur = static_cast<rlim_t>(in_use + kChildMemory);
      ::setrlimit(RLIMIT_AS, &memory);
    }
  }
}

// Runs in the parent before any child is started, so common problems get a precise message. It
// returns only if all its tests pass.
void TcdReader::check_header(const std::filesystem::path& file) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(status)) fail(file, "no such file");
  // Tested before opening, because opening a named pipe could block.
  if (!std::filesystem::is_regular_file(status)) fail(file, "not a regular file");
  std::ifstream in(file, std::ios::binary);
  if (!in) fail(file, std::string("cannot be read (") + std::strerror(errno) + ")");
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) fail(file, "cannot be read (" + ec.message() + ")");

  // libtcd's header lines are shorter than 90 characters; the text header
  // ends well within the first 64 KiB.
  constexpr size_t kLongestLine = 89;
  std::string head(std::min<uintmax_t>(size, 65536), '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cut to the bytes really read, so that the padding zeros are not parsed as header text.
  head.resize(static_cast<size_t>(in.gcount()));

  const std::string not_tcd = "not a TCD file (it does not begin with a TCD header)";
  std::map<std::string, std::string> keys;
  bool ended = false;
  size_t pos = 0;
  while (pos < head.size() && !ended) {
    const size_t nl = head.find('\n', pos);
    if (nl == std::string::npos) break;
    if (nl - pos > kLongestLine) fail(file, not_tcd);
    std::string_view line(head.data() + pos, nl - pos);
    pos = nl + 1;
    if (line == "[END OF ASCII HEADER DATA]") {
      ended = true;
      break;
    }
    // In "[NUMBER OF RECORDS] = 12" the bracket is found at 18, the key is the 17 characters from
    // 1, and the value starts at 22.
    const size_t close = line.find("] = ");
    if (line.empty() || line[0] != '[' || close == std::string_view::npos) fail(file, not_tcd);
    if (keys.empty() && line.substr(1, close - 1) != "VERSION") fail(file, not_tcd);
    keys[std::string(line.substr(1, close - 1))] = std::string(line.substr(close + 4));
  }
  // Called truncated only when the whole file was looked at and at least one proper header line
  // was found.
  if (!ended) fail(file, size == head.size() && !keys.empty() ? "truncated (it ends inside its header)" : not_tcd);

  // Gives nothing for a missing, empty or non-digit value. At most 15 digits are taken, which fit
  // 64 bits, so stoull cannot throw.
  auto number = [&](const char* key) -> std::optional<uintmax_t> {
    const auto it = keys.find(key);
    if (it == keys.end() || it->second.empty() ||
        it->second.find_first_not_of("0123456789") != std::string::npos || it->second.size() > 15)
      return std::nullopt;
    return std::stoull(it->second);
  };
  const auto header_size = number("HEADER SIZE");
  const auto records = number("NUMBER OF RECORDS");
  if (!header_size || !records) fail(file, "not a TCD file (its header lacks the record count)");
  const auto end = number("END OF FILE");
  // Without an end-of-file entry the file must at least hold its header. A file longer than
  // expected is accepted.
  const uintmax_t expected = end ? *end : *header_size;
  if (size < expected)
    fail(file, "truncated (its header gives " + std::to_string(expected) + " bytes, the file has " +
                   std::to_string(size) + ")");
  // Every record and every constituent takes bytes of the file.
  for (const auto& [key, what] : {std::pair{"NUMBER OF RECORDS", "records"}, std::pair{"CONSTITUENTS", "constituents"}}) {
    const auto count = number(key);
    if (count && *count > size)
      fail(file, "damaged (its header gives " + std::to_string(*count) + " " + what + ", more than its " +
                     std::to_string(size) + " bytes can hold)");
  }
}

TcdReader::Contents TcdReader::read(const std::filesystem::path& file) {
  check_header(file);

  // Taken before the fork, so the child can compare it with getppid.
  const pid_t parent = ::getpid();
  int fds[2];
  // O_CLOEXEC keeps the pipe out of programs started by other threads; an inherited write end
  // would hold back the end of file.
  if (::pipe2(fds, O_CLOEXEC) != 0) fail(file, std::string("cannot be read (") + std::strerror(errno) + ")");
  const pid_t pid = ::fork();
  if (pid < 0) {
    // Saved because the close calls may change errno.
    const int err = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    fail(file, std::string("cannot be read (") + std::strerror(err) + ")");
  }
  if (pid == 0) {
    ::close(fds[0]);
    child_read(file.string(), fds[1], parent);
  }
  ::close(fds[1]);

  std::string data;
  char buffer[65536];
  // The read ends once no write end is open, which is why the parent has closed its own. The pipe
  // must be drained before waitpid: a child blocked on a full pipe would never exit.
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (data.size() + static_cast<size_t>(n) > kMaxFrames) {
      ::kill(pid, SIGKILL);  // no real file has that much; the frames stay incomplete
      break;
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  Contents contents;
  uint32_t expected = 0;
  bool complete = false;
  std::string failure;
  size_t pos = 0;
  try {
    while (pos + 5 <= data.size() && !complete && failure.empty()) {
      const char tag = data[pos];
      uint32_t length;
      std::memcpy(&length, data.data() + pos + 1, sizeof length);
      // Subtracting from the size, which the loop condition keeps from going below 0, avoids the
      // overflow that adding a large length could cause.
      if (length > data.size() - pos - 5) break;  // cut off mid-frame
      Unpacker in(std::string_view(data).substr(pos + 5, length));
      pos += 5 + length;
      switch (tag) {
        case kTagHeader:
          expected = in.u32();
          // The expected count is only the file's claim, so the reservation is held to what the
          // received bytes could contain.
          contents.records.reserve(std::min<size_t>(expected, data.size() / kSmallestRecordFrame));
          break;
        case kTagConstituent: {
          const uint32_t n = in.u32();
          for (uint32_t c = 0; c < n; ++c) {
            Constituent k;
            k.name = latin1_to_utf8(in.text());
            k.speed = in.f64();
            contents.constituents.push_back(std::move(k));
          }
          break;
        }
        case kTagRecord:
          contents.records.push_back(decode_record(in, static_cast<int>(contents.records.size()),
                                                   contents.constituents.size()));
          break;
        case kTagEnd:
          complete = true;
          break;
        case kTagFailure:
          failure = in.text();
          break;
        default:
          throw std::length_error("unknown frame");
      }
    }
  } catch (const std::length_error&) {
    complete = false;
  }
  if (!failure.empty()) fail(file, "not a readable TCD file (" + failure + ")");
  // All four must hold: the end frame, the promised count, a normal exit and status 0. A child
  // ended by its alarm or another signal fails the third.
  if (!complete || contents.records.size() != expected || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail(file, "damaged: libtcd stopped after " + std::to_string(contents.records.size()) + " of its " +
                   std::to_string(expected) + " records");
  }
  // Done once the number of records is confirmed. Anything but a subordinate with a reference
  // inside the list gets -1, which convert_subordinate refuses.
  for (Record& r : contents.records) {
    if (!r.subordinate || r.reference < 0 || static_cast<uint32_t>(r.reference) >= expected) r.reference = -1;
  }
  return contents;
}

}  // namespace catalog
