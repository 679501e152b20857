// The library's exceptions: their key functions, so that their virtual
// tables and type information are emitted here, once, and exported.
#include <korvel/korvel.h>

namespace korvel {

Error::~Error() = default;
NotFound::~NotFound() = default;
InvalidArgument::~InvalidArgument() = default;

}  // namespace korvel
