// The real terminal front end on ncursesw: draws the 80 x 25 model with each
// code page 437 byte as its Unicode character in yellow on blue, maps terminal
// keys to key texts, and restores the terminal on every way out.
#pragma once
#include <memory>
#include <string>

#include "console/backend.h"

namespace con {

// Takes over the terminal (signal handlers for SIGINT, SIGTERM, SIGHUP,
// SIGQUIT and the crash signals restore it and re-raise). Throws
// std::runtime_error when standard input or output is not a terminal.
std::unique_ptr<Backend> open_terminal();

// Gives the terminal back in its normal mode, leaving the last screen visible.
// Safe to call more than once and when no terminal was opened.
void restore_terminal();

// The key text of one key read from the terminal: a curses key code
// (KEY_LEFT, KEY_ENTER, ...) when is_key_code is set, else a typed character
// as its Unicode code point. "" for keys the program has no use for.
std::string key_text_from_terminal(bool is_key_code, unsigned code);

}  // namespace con
