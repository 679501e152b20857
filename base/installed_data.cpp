#include "base/installed_data.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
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

namespace {

// The folders named by candidates (relative paths separated by colons, made
// by the build from the installation's folders) as seen from this code's
// file's folder, in order.
std::vector<fs::path> folders_from_own_file(std::string_view candidates) {
  const fs::path file = own_file();
  std::vector<fs::path> out;
  if (file.empty()) return out;
  for (size_t at = 0; at <= candidates.size();) {
    size_t end = candidates.find(':', at);
    if (end == std::string_view::npos) end = candidates.size();
    if (end > at) out.push_back((file.parent_path() / fs::path(candidates.substr(at, end - at))).lexically_normal());
    at = end + 1;
  }
  return out;
}

}  // namespace

std::optional<fs::path> installed_data_folder() {
  for (const fs::path& folder : folders_from_own_file(KORVEL_DATA_FROM)) {
    std::error_code ec;
    if (fs::is_directory(folder / "stations", ec)) return folder;
  }
  return std::nullopt;
}

ModuleSearch find_module(std::string_view name) {
  ModuleSearch search;
  const fs::path file = own_file();
  if (file.empty()) return search;
  std::vector<fs::path> folders{file.parent_path()};
  for (fs::path& folder : folders_from_own_file(KORVEL_MODULES_FROM))
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
  for (const fs::path& folder : folders) {
    std::error_code ec;
    if (fs::is_regular_file(folder / name, ec)) {
      search.found = folder / name;
      return search;
    }
    search.looked_in.push_back(folder);
  }
  return search;
}

}  // namespace base
