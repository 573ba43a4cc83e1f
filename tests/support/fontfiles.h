// The font files of a folder, for the tests that sweep installed packages.
#pragma once

#include <string>
#include <vector>

namespace vf::test {

// The .ttf and .otf files of aFolder, sorted; empty when there are none.
std::vector<std::string> FontFilesIn(const std::string& aFolder);

}  // namespace vf::test
