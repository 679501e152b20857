// DOS file names on Linux, and safe file replacement.
//
// Names are relative to the current directory; "\" works as a separator; a
// name that does not exist as spelled but exists with other letter case is
// found component by component, directories included.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace sf {

// The existing path a DOS name refers to; when nothing matches, the name as
// spelled (with "/" separators).
std::filesystem::path resolve_existing(std::string_view dos_name);

// The path to create a file of this DOS name: the directory part resolved as
// above, the last component kept exactly as given.
std::filesystem::path resolve_for_writing(std::string_view dos_name);

// How long a writer waits for another program's writes in the same folder.
inline constexpr std::chrono::milliseconds kFolderLockWait{10000};

// The writers of a folder take turns: an advisory lock (flock) on the folder
// itself, held for a whole read-modify-write cycle of its shared files (the
// station list, a station file being replaced, DEFAULT.TD4), by both
// programs and the command line alike. The folder, not the file, is locked
// because the files are replaced by renaming, and a lock on a replaced file
// would guard the old one; nothing is left on disk, and a lock ends with
// its process however that ends. Within one process the lock nests (a cycle
// calling replace_file or append_file, which lock too) and threads take
// turns. A folder held by another writer for longer than the wait throws
// con::Failure(kPathFileAccessError, place); a folder that cannot be opened
// or locked at all (missing, unreadable, a file system without locks) is
// written without the lock, and the write itself reports what is wrong.
class FolderLock {
 public:
  FolderLock(const std::filesystem::path& folder, int place,
             std::chrono::milliseconds wait = kFolderLockWait);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  std::pair<dev_t, ino_t> key_{};
  bool held_ = false;
};

// The folder of a file name: its parent, or "." for a bare name.
std::filesystem::path folder_of(const std::filesystem::path& file);

// The file a name refers to once symbolic links are followed (a link to a
// missing file gives that file's name, so that writing creates it).
std::filesystem::path following_links(const std::filesystem::path& name);

// Writes the content to a temporary file beside the target and renames it
// into place, holding the folder's lock, so a failed write leaves any old
// file whole and no temporary file behind; a replaced file keeps its
// permissions. The temporary file has no name until it is complete (a
// process killed while writing leaves nothing); where the file system
// cannot make unnamed files, it has a hidden name that fits the file-name
// limit. Failures are thrown as con::Failure(number from errno, place).
void replace_file(const std::filesystem::path& target, std::string_view content, int place);

// Appends the content to a file (created when missing) by writing the whole
// file anew as replace_file does, under the folder's lock from the reading
// of the old content to the renaming, so that a failed append leaves the
// old file byte for byte and two writers never lose each other's lines.
// Failures thrown as con::Failure with the place.
void append_file(const std::filesystem::path& target, std::string_view content, int place);

// Writes an output file the way the printed-output file of menu K is
// opened: a link is followed to the file it names (created when missing); a
// named pipe or a device is written into as it is; a regular file, or none,
// is replaced whole as replace_file does. Failures thrown as con::Failure.
void write_output_file(const std::filesystem::path& target, std::string_view content, int place);

// Reads a whole file; a file that cannot be opened or read throws
// con::Failure(number from errno, place), and so does one longer than
// kMaxReadSize (failure 7, out of memory).
// Whether a file of this DOS base name (extension still to come) can be made
// in the current directory: refuses empty names, path separators and
// characters DOS file names cannot hold, then tries creating and removing a
// scratch file of that name, writing a little so that a full disk shows.
bool file_name_usable(const std::string& base);

// The path of an existing file of this DOS name, else the path to create it.
std::filesystem::path writing_path(const std::string& dos_name);

inline constexpr std::size_t kMaxReadSize = std::size_t{16} << 20;
std::string read_file(const std::filesystem::path& path, int place);

}  // namespace sf
