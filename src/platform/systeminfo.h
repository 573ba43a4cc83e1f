// What the error reports tell about the computer.
#pragma once

#include <cstdint>
#include <string>

namespace vf {

// Seconds since the computer started; -1 when unknown.
int64_t SystemUpTimeSeconds();

// Size of the file system holding aPath and the bytes free for the caller;
// false when it cannot be read.
bool DiskSpace(const std::string& aPath, uint64_t& aTotal, uint64_t& aFree);

// The language of the user's locale ("de_DE" from LC_ALL, LC_MESSAGES or LANG,
// without encoding); empty when none is set.
std::string UserLanguage();

// Whether a debugger is attached to the process.
bool DebuggerAttached();

}  // namespace vf
