// The query parameters each address of the server takes. The API refuses a
// request with another one (400, naming the ones its address takes), so
// that a typo (form= for from=) is told, not answered with the default
// range; a page drops the others and answers with its canonical address (a
// permanent redirect to it), so that a link shared with fbclid or utm_…
// still opens the page, and the answers and the cache are keyed only by
// what determines them. A parameter given twice is refused by the reading
// of the target (request.h).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/request.h"

namespace web {

// The parameters the address takes; none when the server has no such
// address (it answers 404 then).
std::optional<std::vector<std::string_view>> parameters_of(const Target& target);

// The query's parameters the address does not take.
std::vector<std::string> unknown_parameters(const Target& target);

// The message of the API's refusal of unknown parameters.
std::string unknown_parameters_message(const Target& target, const std::vector<std::string>& unknown);

// The target without the parameters the address does not take: its path
// (with its trailing slash) and the known parameters, in their order.
std::string canonical_target(const Target& target);

}  // namespace web
