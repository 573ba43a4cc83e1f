// The version comparison behind the "newer version available" notice. Updates
// come from the package manager: nothing here downloads, verifies or starts
// an installer.
#pragma once

#include <string>

namespace vf {

// 1 when aLeft is the newer version, -1 when aRight is, 0 when equal. Both are
// split at "."; only as many parts as the shorter text has are compared, and a
// part that is not an integer counts as -1.
int CompareVersionStrings(const std::string& aLeft, const std::string& aRight);

// Whether aAvailable is newer than the program's own file version.
bool IsNewerThanProgram(const std::string& aAvailable);

}  // namespace vf
