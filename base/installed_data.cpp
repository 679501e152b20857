#include "base/installed_data.h"

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <string_view>

namespace base {

namespace fs = std::filesystem;

fs::path own_file() {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(reinterpret_cast<const void*>(&own_file), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
    return {};
  std::error_code ec;
  // The main program's link map has no name (dladdr then gives argv[0],
  // which may be relative or only a name found on the PATH).
  const fs::path file = (map && map->l_name && *map->l_name) ? fs::path(map->l_name) : fs::read_symlink("/proc/self/exe", ec);
  if (ec || file.empty()) return {};
  const fs::path resolved = fs::weakly_canonical(file, ec);
  return ec ? file : resolved;
}

std::optional<fs::path> installed_data_folder() {
  const fs::path file = own_file();
  if (file.empty()) return std::nullopt;
  // The data folder as seen from each folder this code is installed in
  // (KORVEL_DATA_FROM: relative paths separated by colons, made by the
  // build from the installation's folders).
  const std::string_view candidates = KORVEL_DATA_FROM;
  for (size_t at = 0; at <= candidates.size();) {
    size_t end = candidates.find(':', at);
    if (end == std::string_view::npos) end = candidates.size();
    const fs::path folder = (file.parent_path() / fs::path(candidates.substr(at, end - at))).lexically_normal();
    std::error_code ec;
    if (end > at && fs::is_directory(folder / "stations", ec)) return folder;
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace base
