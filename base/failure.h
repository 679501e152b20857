// Failures of files, devices and arithmetic. Every such failure is thrown as a
// Failure carrying its failure number and the place that names the failing
// operation; one trap per program turns it into the user's message.
#pragma once
#include <exception>
#include <string>

namespace con {

// Failure numbers used by the program (the conditions they name).
enum FailureNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kDivisionByZero = 11,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kDeviceIOError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

struct Failure : std::exception {
  Failure(int number_, int place_ = 0) : number(number_), place(place_) {}
  const char* what() const noexcept override { return "program failure"; }
  int number;
  int place;
};

// Maps a platform errno value to the failure number of the same condition
// (ENOENT 53, EACCES 70, ENOSPC 61, EMFILE 67, ENOTDIR 76, EIO 57, ...).
int failure_number_from_errno(int err);

// The condition a failure number names, in a few words for a message
// ("permission denied", "folder not found", "disk full").
std::string failure_words(int number);

// Throws Failure(failure_number_from_errno(err), place).
[[noreturn]] void throw_errno(int err, int place);

// Exit statuses of both programs besides 0 (after Q or a finished
// conversion) and 1 (after a failure the trap has shown).
inline constexpr int kStatusNoTerminal = 2;   // no terminal, or an unreadable key script
inline constexpr int kStatusScriptEnded = 3;  // the key script ran out
inline constexpr int kStatusInternal = 4;     // an unexpected internal error

// Thrown to end a program normally or after a message (menu Q, an aborted
// computation); carries the process exit status.
struct ProgramEnd : std::exception {
  explicit ProgramEnd(int status_ = 0) : status(status_) {}
  const char* what() const noexcept override { return "program end"; }
  int status;
};

}  // namespace con
