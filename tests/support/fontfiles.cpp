#include "support/fontfiles.h"

#include <algorithm>
#include <filesystem>

namespace vf::test {

std::vector<std::string> FontFilesIn(const std::string& aFolder) {
  std::vector<std::string> fonts;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(aFolder, ec))
    if (e.path().extension() == ".ttf" || e.path().extension() == ".otf") fonts.push_back(e.path().string());
  std::sort(fonts.begin(), fonts.end());
  return fonts;
}

}  // namespace vf::test
