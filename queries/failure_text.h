// A failure of the engine or of a station file's reading as the command
// line, the server and the library word it.
#pragma once
#include <string>

#include "base/failure.h"

namespace reports {

// "ERROR # 53 AT LINE 1234" and what the place means ("(the file cannot be
// read)").
std::string failure_text(const con::Failure& f);

}  // namespace reports
