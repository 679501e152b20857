// Where a fuzz target writes the files it reads: the file system in memory
// where there is one (every run writes its input anew), else the temporary
// folder.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace fuzzing {

inline std::filesystem::path scratch_folder() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// A file of this process in the scratch folder: NAME-PID.EXTENSION.
inline std::filesystem::path scratch_file(const std::string& name, const std::string& extension) {
  return scratch_folder() / (name + "-" + std::to_string(::getpid()) + extension);
}

}  // namespace fuzzing
