// The real terminal front end: key texts of terminal keys, and whole runs of
// the program in a detached tmux session (skipped when tmux is missing).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

#include "console/backend.h"
#include "console/terminal/terminal.h"

namespace fs = std::filesystem;

namespace {

TEST(TerminalKeys, TerminalKeysBecomeKeyTexts) {
  struct KeyCase {
    bool is_key_code;
    unsigned code;
    std::string text;
  };
  const KeyCase cases[] = {
      {true, KEY_ENTER, "\r"},
      {false, '\n', "\r"},
      {false, '\r', "\r"},
      {false, 27, "\x1b"},
      {true, KEY_BACKSPACE, "\b"},
      {false, 127, "\b"},
      {false, 8, "\b"},
      {true, KEY_HOME, con::kKeyHome},
      {true, KEY_LEFT, con::kKeyLeft},
      {true, KEY_RIGHT, con::kKeyRight},
      {true, KEY_END, con::kKeyEnd},
      {true, KEY_IC, con::kKeyIns},
      {true, KEY_DC, con::kKeyDel},
      {false, 'a', "a"},
      {false, 'Q', "Q"},
      {false, '7', "7"},
      {false, 0x00B1, "\xF1"},  // plus-minus sign
      {false, 0x00B0, "\xF8"},  // degree sign
      {false, 0x00E9, "\x82"},  // e acute
      {false, 0x4E2D, ""},      // no code page 437 form
      {true, KEY_F(12), ""},
      {true, KEY_MOUSE, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(con::key_text_from_terminal(c.is_key_code, c.code), c.text)
        << (c.is_key_code ? "key code " : "character ") << c.code;
  }
}

bool tmux_available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

std::string run_output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// A detached tmux server of its own running one command in a temporary
// directory; everything is torn down on destruction.
class TmuxSession {
 public:
  TmuxSession(int width, int height, const std::string& command) {
    static int counter = 0;
    socket_ = "korvel-smoke-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    char tmpl[] = "/tmp/korvel-smoke-XXXXXX";
    if (char* d = ::mkdtemp(tmpl)) dir_ = d;
    const fs::path stations(KORVEL_STATIONS);
    if (!dir_.empty() && fs::exists(stations / "DEFAULT.TD4")) {
      for (const auto& entry : fs::directory_iterator(stations)) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), fs::path(dir_) / entry.path().filename());
      }
    }
    if (dir_.empty()) return;
    // The command goes into a script so no quoting passes through tmux.
    const std::string script = dir_ + "/run.sh";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
      std::fprintf(f, "cd '%s' || exit 1\n%s\n", dir_.c_str(), command.c_str());
      std::fclose(f);
    }
    std::string cmd = tmux() + " new-session -d -x " + std::to_string(width) + " -y " +
                      std::to_string(height) + " 'sh " + script + "'";
    started_ = std::system(cmd.c_str()) == 0;
  }
  ~TmuxSession() {
    std::system((tmux() + " kill-server >/dev/null 2>&1").c_str());
    if (!dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
  }
  bool started() const { return started_; }

  std::string capture() const { return run_output(tmux() + " capture-pane -p 2>/dev/null"); }
  void send(const std::string& keys) const {
    std::system((tmux() + " send-keys " + keys + " >/dev/null 2>&1").c_str());
  }
  // Whether the pane shows the terminal's separate full-screen buffer.
  bool alternate_screen() const {
    return run_output(tmux() + " display -p '#{alternate_on}' 2>/dev/null").rfind("1", 0) == 0;
  }
  void resize(int width, int height) const {
    std::system((tmux() + " resize-window -x " + std::to_string(width) + " -y " +
                 std::to_string(height) + " >/dev/null 2>&1").c_str());
  }

  // Polls the pane until pred holds or the time runs out.
  bool wait_for(const std::function<bool(const std::string&)>& pred, int seconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (pred(capture())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  bool wait_for_text(const std::string& text, int seconds) const {
    return wait_for([&](const std::string& s) { return s.find(text) != std::string::npos; }, seconds);
  }

 private:
  std::string tmux() const { return "env -u TMUX tmux -f /dev/null -L " + socket_; }
  std::string socket_;
  std::string dir_;
  bool started_ = false;
};

// The program, then its exit status, then a pause that keeps the pane open.
std::string program_then_wait() {
  return std::string("env -u KORVEL_SCRIPT '") + KORVEL_BINARY + "'\necho EXITED-$?\nsleep 30";
}

bool has(const std::string& screen, const char* text) { return screen.find(text) != std::string::npos; }

// From the opening screens to the menu: one key for each screen that asks
// for one, "QQ" when asked for a station file name.
bool reach_menu(const TmuxSession& tmux) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string answered;  // the screen last answered
  auto answered_at = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < end) {
    const std::string screen = tmux.capture();
    if (has(screen, "SELECTION =")) return true;
    const auto now = std::chrono::steady_clock::now();
    // Answer a screen once; again only if it has not changed for a while.
    if (screen != answered || now - answered_at > std::chrono::seconds(5)) {
      bool sent = true;
      if (has(screen, "ENTER DATA FILE NAME - ")) {
        tmux.send("Q Q Enter");
      } else if (has(screen, "PRESS 'M' FOR MORE")) {
        tmux.send("Q");
      } else if (has(screen, "PRESS ANY KEY")) {
        tmux.send("Space");
      } else {
        sent = false;
      }
      if (sent) {
        answered = screen;
        answered_at = now;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  return false;
}

TEST(TerminalSmoke, RunsToTheMenuQuitsAndLeavesTheLastScreenVisible) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession tmux(80, 25, program_then_wait());
  ASSERT_TRUE(tmux.started());

  ASSERT_TRUE(reach_menu(tmux)) << "no menu; the pane shows:\n" << tmux.capture();
  tmux.send("Q Enter");
  ASSERT_TRUE(tmux.wait_for_text("EXITED-", 15)) << "program did not end; the pane shows:\n"
                                                  << tmux.capture();
  const std::string after = tmux.capture();
  EXPECT_TRUE(has(after, "EXITED-0")) << after;
  // The terminal is back in its normal mode with the last menu still readable.
  EXPECT_TRUE(has(after, "Q. QUIT PROGRAM")) << after;
  EXPECT_TRUE(has(after, "SELECTION =")) << after;
}

TEST(TerminalSmoke, QuitKeyGivesTheTerminalBack) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  // The shell around the program must outlive the quit signal.
  TmuxSession tmux(80, 25, "trap 'echo' QUIT\n" + program_then_wait());
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("PRESS ANY KEY", 15)) << tmux.capture();
  ASSERT_TRUE(tmux.alternate_screen());
  tmux.send("'C-\\'");
  ASSERT_TRUE(tmux.wait_for_text("EXITED-", 15)) << tmux.capture();
  const std::string after = tmux.capture();
  EXPECT_TRUE(has(after, "EXITED-131")) << after;
  EXPECT_FALSE(tmux.alternate_screen()) << after;
  EXPECT_TRUE(has(after, "PRESS ANY KEY")) << after;
}

TEST(TerminalSmoke, TooSmallTerminalSaysSoUntilResized) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession tmux(60, 20, program_then_wait());
  ASSERT_TRUE(tmux.started());

  ASSERT_TRUE(tmux.wait_for_text("TERMINAL TOO SMALL - NEED 80 x 25", 15)) << tmux.capture();
  // Keys typed while the screen cannot be shown are not taken: after the
  // resize the first opening screen still waits for its key.
  tmux.send("Space Space Space");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  tmux.resize(80, 25);
  ASSERT_TRUE(tmux.wait_for_text("PRESS ANY KEY", 15)) << tmux.capture();
  const std::string shown = tmux.capture();
  EXPECT_FALSE(has(shown, "TERMINAL TOO SMALL")) << shown;
  EXPECT_TRUE(has(shown, "The author assumes no responsibility")) << shown;
  tmux.send("Space");
  EXPECT_TRUE(tmux.wait_for_text("NOTICE", 15)) << tmux.capture();
}

// The program on a pseudo-terminal that is not its controlling terminal, so
// that closing the other side ends its input without a hang-up signal: the
// program must notice and end by itself, with the status of a run without a
// terminal.
TEST(TerminalSmoke, TerminalInputEndingEndsTheProgram) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave_name = ::ptsname(master);
  int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ::ioctl(slave, TIOCSWINSZ, &ws);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setsid();
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    ::close(slave);
    ::close(master);
    if (::chdir(KORVEL_STATIONS) != 0) ::_exit(120);
    ::unsetenv("KORVEL_SCRIPT");
    ::setenv("TERM", "xterm", 1);
    ::execl(KORVEL_BINARY, KORVEL_BINARY, static_cast<char*>(nullptr));
    ::_exit(121);
  }
  ::close(slave);
  // What it draws, until the opening screen waits for a key.
  std::string shown;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (shown.find("PRESS ANY KEY") == std::string::npos && std::chrono::steady_clock::now() < end) {
    struct pollfd pfd {master, POLLIN, 0};
    if (::poll(&pfd, 1, 100) > 0) {
      char buf[4096];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      shown.append(buf, static_cast<size_t>(n));
    }
  }
  EXPECT_NE(shown.find("PRESS ANY KEY"), std::string::npos);
  ::close(master);

  int status = 0;
  pid_t got = 0;
  for (int i = 0; i < 100 && got == 0; ++i) {
    got = ::waitpid(pid, &status, WNOHANG);
    if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (got == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the program kept running after its terminal went away";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST(TerminalSmoke, RefusesToStartWithoutATerminal) {
  const std::string out = run_output(std::string("env -u KORVEL_SCRIPT '") + KORVEL_BINARY +
                                     "' </dev/null 2>&1; echo STATUS-$?");
  // The program ends at once with a failure status and its message instead
  // of drawing anything.
  EXPECT_TRUE(has(out, "terminal")) << out;
  EXPECT_FALSE(has(out, "STATUS-0")) << out;
  EXPECT_EQ(out.find("\x1b["), std::string::npos) << out;
}

}  // namespace
