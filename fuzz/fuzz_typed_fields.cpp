// The parsers of what the user types: numbers, dates, time differences, and
// the prompted line input and field editor of the console, driven by a key
// script.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/format.h"
#include "console/console.h"
#include "console/scripted.h"
#include "engine/calendar.h"
#include "engine/subordinate.h"

namespace {

// The keys of a script in the back end's notation, one a wait. The scripted
// back end would also keep every screen it waited on, which costs most of a
// run here and checks nothing.
class ScriptKeys : public con::Backend {
 public:
  explicit ScriptKeys(std::string_view script) : keys_(con::parse_key_script(script)) {}
  std::string poll_key(const con::Screen&) override { return ""; }
  std::string wait_key(const con::Screen&) override {
    if (next_ == keys_.size()) throw con::KeysExhausted();
    return keys_[next_++];
  }
  void present(const con::Screen&) override {}
  void tone(int, int) override {}
  int run_shell(const con::Screen&) override { return 0; }

 private:
  std::vector<std::string> keys_;
  size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    (void)con::number_from_text(text, 1);
  } catch (const con::Failure&) {
  }
  try {
    (void)time_difference_hours(text);
  } catch (const con::Failure&) {
  }
  try {
    DATEREC d;
    d.DATESTR = text;
    d.CAL = "XXX";
    PARSEDATE(d);
  } catch (const con::Failure&) {
  }
  try {
    ScriptKeys backend(text);
    con::Console console(backend);
    (void)console.input("VALUES = ", "snni");
    (void)console.input_number("NUMBER = ");
    (void)console.linedit(" 2027/01/01/0000.00");
  } catch (const con::KeysExhausted&) {
  } catch (const con::Failure&) {
  } catch (const std::invalid_argument&) {
    // a key script with an unknown {name} is refused before anything runs
  }
  return 0;
}
