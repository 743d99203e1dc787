// A function of the system room that calls up into the views on purpose: the check of the host's
// floors must name it, or it would pass whatever the rooms did.
#include <cstdint>
#include <string>

#include "host/views/tree_view.h"

namespace zda::dump {

std::string SystemRoomCallingUp(std::uint32_t probe) {
  return ProbeName(probe);
}

}  // namespace zda::dump
