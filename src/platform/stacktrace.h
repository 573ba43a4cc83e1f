// The call stack of the calling thread as text, one frame a line.
#pragma once

#include <string>

namespace vf {

// Frames of the calling thread, innermost first, aSkip frames left out above
// the caller; empty when no frames can be read.
std::string CallStackText(int aSkip = 0);

}  // namespace vf
