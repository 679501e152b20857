// Every test process takes a cache folder of its own (XDG_CACHE_HOME, where
// the catalogue's indexes are kept), removed when it ends: tests running at
// once never share indexes, and none uses or fills the user's cache.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

struct OwnCacheHome {
  std::filesystem::path folder;
  OwnCacheHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvel-cache-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) {
      folder = tmpl;
      ::setenv("XDG_CACHE_HOME", tmpl.c_str(), 1);
    }
  }
  ~OwnCacheHome() {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};

const OwnCacheHome own_cache_home;

}  // namespace
