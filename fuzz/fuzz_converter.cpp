// The converter on a whole old-layout file: RECASTER run on a folder that
// holds the input as one .TID file, with keys for every pause.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/failure.h"
#include "console/console.h"
#include "console/scripted.h"
#include "recaster/recaster.h"
#include "fuzz/scratch_folder.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static std::string folder = (fuzzing::scratch_folder() / "fuzz_converter_XXXXXX").string();
  if (!::mkdtemp(folder.data())) std::abort();
  fs::current_path(folder);
  // The folder goes when the run ends normally; a finding leaves it for a look.
  std::atexit([] {
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(folder, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
  {
    std::ofstream out("FUZZ.TID", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  con::ScriptedBackend backend(std::string(8, 'x'));
  con::Console console(backend);
  try {
    (void)RECASTER_MAIN(console, ".", 2027, 1, 1);
  } catch (const con::KeysExhausted&) {
  } catch (const con::ProgramEnd&) {
  }
  return 0;
}
