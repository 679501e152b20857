// What the console needs of a platform: keys, showing the screen, tones and
// the command shell. One implementation drives a real terminal, another
// replays a key script for tests.
#pragma once
#include <string>

#include "console/screen.h"

namespace con {

// Key texts: "" when no key is waiting; one character for an ordinary key;
// character 0 followed by the scan code for an extended key.
inline constexpr char kEnter = 13;
inline constexpr char kEsc = 27;
inline constexpr char kBackspace = 8;
inline const std::string kKeyHome("\0\x47", 2);   // 71
inline const std::string kKeyLeft("\0\x4b", 2);   // 75
inline const std::string kKeyRight("\0\x4d", 2);  // 77
inline const std::string kKeyEnd("\0\x4f", 2);    // 79
inline const std::string kKeyIns("\0\x52", 2);    // 82
inline const std::string kKeyDel("\0\x53", 2);    // 83

class Backend {
 public:
  virtual ~Backend() = default;
  // Returns the next waiting key text at once, "" when none is waiting.
  virtual std::string poll_key(const Screen& screen) = 0;
  // Shows the screen, then blocks until a key arrives and returns it.
  virtual std::string wait_key(const Screen& screen) = 0;
  // The screen changed; a back end may show it now or later.
  virtual void update(const Screen& screen) { (void)screen; }
  // Shows the screen now.
  virtual void present(const Screen& screen) = 0;
  // A tone of hz hertz (0: a pause) lasting ticks clock ticks (18.2 a second).
  virtual void tone(int hz, int ticks) = 0;
  // Runs the user's command interpreter interactively until it exits;
  // returns its exit status.
  virtual int run_shell(const Screen& screen) = 0;
};

}  // namespace con
