// Naming threads for debuggers and error reports, and their system ids.
#pragma once

#include <cstdint>
#include <string>

namespace vf {

// Names the calling thread (cut to the 15 characters the system keeps).
void SetCurrentThreadName(const std::string& aName);
std::string CurrentThreadName();

// The system's id of the calling thread.
uint32_t CurrentThreadId();

}  // namespace vf
