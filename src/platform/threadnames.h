// Naming threads for debuggers and error reports.
#pragma once

#include <string>

namespace vf {

// Names the calling thread (cut to the 15 characters the system keeps).
void SetCurrentThreadName(const std::string& aName);
std::string CurrentThreadName();

}  // namespace vf
