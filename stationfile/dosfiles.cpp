// DOS file names on Linux: "\" separators and case-insensitive matching of
// each path component; safe replacement of whole files.
#include "stationfile/dosfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <string_view>
#include <optional>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "base/failure.h"

namespace fs = std::filesystem;

namespace sf {

namespace {

std::string with_slashes(std::string_view dos_name) {
  std::string s(dos_name);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

bool exists_quietly(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec)) && !ec;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The entry of directory dir whose name equals name apart from letter case;
// the first in name order when several do. Empty when there is none.
std::string find_ignoring_case(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
  if (ec) return {};
  std::vector<std::string> matches;
  for (const auto& entry : it) {
    std::string entry_name = entry.path().filename().string();
    if (same_ignoring_case(entry_name, name)) matches.push_back(entry_name);
  }
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

// Resolves a path with "/" separators component by component; empty when a
// component matches nothing.
std::optional<fs::path> resolve_components(const fs::path& spelled) {
  fs::path result;
  if (spelled.has_root_directory()) result = spelled.root_path();
  for (const auto& part : spelled.relative_path()) {
    std::string comp = part.string();
    if (comp.empty()) continue;
    if (comp == "." || comp == "..") {
      result /= comp;
      continue;
    }
    fs::path exact = result / comp;
    if (exists_quietly(exact)) {
      result = exact;
      continue;
    }
    std::string found = find_ignoring_case(result, comp);
    if (found.empty()) return std::nullopt;
    result /= found;
  }
  return result;
}

}  // namespace

fs::path resolve_existing(std::string_view dos_name) {
  fs::path spelled(with_slashes(dos_name));
  if (spelled.empty() || exists_quietly(spelled)) return spelled;
  if (auto resolved = resolve_components(spelled)) return *resolved;
  return spelled;
}

fs::path resolve_for_writing(std::string_view dos_name) {
  std::string s = with_slashes(dos_name);
  auto slash = s.rfind('/');
  if (slash == std::string::npos) return fs::path(s);
  std::string dir = s.substr(0, slash + 1);
  std::string last = s.substr(slash + 1);
  fs::path dir_path = (dir == "/") ? fs::path("/") : resolve_existing(dir.substr(0, dir.size() - 1));
  return dir_path / last;
}

namespace {

// Writes all of content to fd; false (with errno set) on failure.
bool write_all(int fd, std::string_view content) {
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

namespace {

// The folders locked by this process: the open folder, how many cycles of
// the owning thread hold it, and that thread.
struct HeldFolder {
  int fd = -1;
  int count = 0;
  std::thread::id owner;
};

std::mutex& held_mutex() {
  static std::mutex m;
  return m;
}
std::condition_variable& held_changed() {
  static std::condition_variable cv;
  return cv;
}
std::map<std::pair<dev_t, ino_t>, HeldFolder>& held_folders() {
  static std::map<std::pair<dev_t, ino_t>, HeldFolder> held;
  return held;
}

// A hidden temporary name for a file of this name, unique to this process
// and call, within the file-name limit of 255 bytes: ".NAME.PID.N.tmp".
std::string temporary_name(const std::string& base) {
  static std::atomic<unsigned> counter{0};
  const std::string tail = "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
  constexpr size_t kNameMax = 255;
  return "." + base.substr(0, kNameMax - 1 - tail.size()) + tail;
}

// Whether a name is one that temporary_name gives.
bool is_temporary_name(std::string_view name) {
  constexpr std::string_view kEnd = ".tmp";
  if (name.size() < 1 + kEnd.size() || name.front() != '.' || name.substr(name.size() - kEnd.size()) != kEnd)
    return false;
  name.remove_suffix(kEnd.size());
  for (int number = 0; number < 2; ++number) {  // ".N", then ".PID"
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    name = name.substr(0, dot);
  }
  return name.size() > 1;
}

// Temporary files are named only by a writer that holds the folder's lock,
// between writing them and renaming them into place; one still there when
// the lock is taken was left by a writer killed in that moment (SIGKILL
// cannot be held off), and the new holder removes it.
void remove_left_temporaries(int folder_fd) {
  const int fd = ::dup(folder_fd);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(dir))
    if (is_temporary_name(entry->d_name)) ::unlinkat(folder_fd, entry->d_name, 0);
  ::closedir(dir);
}

}  // namespace

FolderLock::FolderLock(const fs::path& folder, int place, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;  // the write reports it
  key_ = {st.st_dev, st.st_ino};
  const auto me = std::this_thread::get_id();
  {
    std::unique_lock<std::mutex> guard(held_mutex());
    auto& held = held_folders();
    for (;;) {
      const auto it = held.find(key_);
      if (it == held.end()) break;
      if (it->second.owner == me) {
        ++it->second.count;
        held_ = true;
        return;
      }
      if (held_changed().wait_until(guard, deadline) == std::cv_status::timeout && held.count(key_) != 0)
        throw con::Failure(con::kPathFileAccessError, place);
    }
    held[key_] = HeldFolder{-1, 1, me};  // other threads wait from here on
  }
  held_ = true;
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      // No locks on this file system: written as before.
      ::close(fd);
      fd = -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      {
        std::lock_guard<std::mutex> guard(held_mutex());
        held_folders().erase(key_);
      }
      held_changed().notify_all();
      held_ = false;
      throw con::Failure(con::kPathFileAccessError, place);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (fd >= 0) remove_left_temporaries(fd);
  std::lock_guard<std::mutex> guard(held_mutex());
  held_folders()[key_].fd = fd;
}

FolderLock::~FolderLock() {
  if (!held_) return;
  {
    std::lock_guard<std::mutex> guard(held_mutex());
    auto& held = held_folders();
    const auto it = held.find(key_);
    if (it == held.end() || --it->second.count > 0) return;
    if (it->second.fd >= 0) ::close(it->second.fd);  // closing the folder ends the lock
    held.erase(it);
  }
  held_changed().notify_all();
}

fs::path folder_of(const fs::path& file) {
  const fs::path dir = file.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

fs::path following_links(const fs::path& name) {
  fs::path file = name;
  std::error_code ec;
  for (int depth = 0; depth < 40 && fs::is_symlink(fs::symlink_status(file, ec)); ++depth) {
    const fs::path to = fs::read_symlink(file, ec);
    if (ec) break;
    file = to.is_absolute() ? to : folder_of(file) / to;
  }
  return file;
}

namespace {

// Blocks the signals that end a program from the keyboard or the system
// for the object's life in this thread, so that a temporary name given to
// a file is renamed into place before such a signal ends the program.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t old_{};
};

enum class Outcome { Done, NoUnnamedFiles };

// One attempt of replace_file: unnamed (an O_TMPFILE file, linked under a
// temporary name only once complete) or named from the start.
Outcome replace_through_temporary(const fs::path& target, std::string_view content, int place, bool unnamed) {
  const fs::path dir = folder_of(target);
  const std::string base = target.filename().string();

  fs::path temp;
  bool named = false;
  int fd = -1;
  if (unnamed) {
    fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return Outcome::NoUnnamedFiles;
  } else {
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temp = dir / temporary_name(base);
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) con::throw_errno(errno, place);
    named = true;
  }

  auto fail = [&](int err) {
    if (fd >= 0) ::close(fd);
    if (named) ::unlink(temp.c_str());
    con::throw_errno(err, place);
  };
  // A file replaced keeps its permissions.
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0) fail(errno);
  if (!write_all(fd, content)) fail(errno);
  if (::fsync(fd) != 0) fail(errno);

  EndingSignalsHeld held;
  if (unnamed) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100 && !named; ++attempt) {
      temp = dir / temporary_name(base);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        named = true;
      } else if (errno != EEXIST) {
        if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
          ::close(fd);
          return Outcome::NoUnnamedFiles;  // no /proc to name it by
        }
        fail(errno);
      }
    }
    if (!named) fail(EEXIST);
  }
  int closing = fd;
  fd = -1;
  if (::close(closing) != 0) fail(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) fail(errno);
  return Outcome::Done;
}

}  // namespace

void replace_file(const fs::path& target, std::string_view content, int place) {
  FolderLock lock(folder_of(target), place);
  if (replace_through_temporary(target, content, place, true) == Outcome::Done) return;
  replace_through_temporary(target, content, place, false);
}

void append_file(const fs::path& target, std::string_view content, int place) {
  // The file is written anew, old content and new, beside the old one and
  // renamed over it, so that a write that fails part-way (a full disk)
  // leaves the old file as it was, never half a line at its end. A link is
  // followed to the file it names; a file the user may not write stays so.
  const fs::path file = following_links(target);
  FolderLock lock(folder_of(file), place);
  std::string whole;
  if (::access(file.c_str(), F_OK) == 0) {
    if (::access(file.c_str(), W_OK) != 0) con::throw_errno(errno, place);
    whole = read_file(file, place);
  } else if (errno != ENOENT) {
    con::throw_errno(errno, place);
  }
  whole += content;
  replace_file(file, whole, place);
}

void write_output_file(const fs::path& target, std::string_view content, int place) {
  const fs::path file = following_links(target);
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) con::throw_errno(errno, place);
    const bool written = write_all(fd, content);
    const int err = errno;
    ::close(fd);
    if (!written) con::throw_errno(err, place);
    return;
  }
  replace_file(file, content, place);
}

std::string read_file(const fs::path& path, int place) {
  // Opened without waiting, so that a named pipe without a writer does not
  // hold the program; reads then wait as usual.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) con::throw_errno(errno, place);
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::string content;
  char buffer[65536];
  for (;;) {
    // A device that never ends (/dev/zero, /dev/full) is no text file.
    if (content.size() >= kMaxReadSize) {
      ::close(fd);
      throw con::Failure(con::kOutOfMemory, place);
    }
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      con::throw_errno(err, place);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

bool file_name_usable(const std::string& base) {
  if (base.empty()) return false;
  for (unsigned char c : base) {
    if (c < 32 || c == 127) return false;
    for (char bad : std::string_view("/\\\"*?<>|:")) {
      if (c == static_cast<unsigned char>(bad)) return false;
    }
  }
  if (base == "." || base == "..") return false;
  const std::filesystem::path scratch = sf::resolve_for_writing(base + ".$NS");
  const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return errno == EEXIST;
  const std::string block(4096, ' ');
  bool ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ::unlink(scratch.c_str());
  return ok;
}

fs::path writing_path(const std::string& dos_name) {
  fs::path existing = resolve_existing(dos_name);
  std::error_code ec;
  if (fs::exists(existing, ec)) return existing;
  return resolve_for_writing(dos_name);
}

}  // namespace sf
