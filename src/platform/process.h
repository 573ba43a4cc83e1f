// Starting other programs: always with an argument list, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace vf {

// Finds a program by name in $PATH (a name with a slash is taken as it is);
// empty when there is no such executable file.
std::string FindProgram(const std::string& aName);

// Starts aArgs[0] with the arguments aArgs[1..] and does not wait for it
// (the child is reaped in the background). True when it was started.
bool StartDetached(const std::vector<std::string>& aArgs);

// Opens a file, folder or address with the desktop's default handler (xdg-open).
bool OpenWithDesktop(const std::string& aPathOrUrl);

}  // namespace vf
