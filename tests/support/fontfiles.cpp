/*
 * Lists installed fonts from fixed system folders; whatever is not installed is skipped without an
 * error, so the result depends on the machine.
 */
#include "support/fontfiles.h"

#include <algorithm>
#include <filesystem>

namespace vf::test {

std::vector<std::string> FontFilesIn(const std::string& aFolder) {
  std::vector<std::string> fonts;
  std::error_code ec;
  // With an error code, a missing folder gives an end iterator and no passes. The extension match
  // is case-sensitive and leaves out .ttc.
  for (const auto& e : std::filesystem::directory_iterator(aFolder, ec))
    if (e.path().extension() == ".ttf" || e.path().extension() == ".otf") fonts.push_back(e.path().string());
  // Directory order is unspecified; sorting keeps the list stable between runs.
  std::sort(fonts.begin(), fonts.end());
  return fonts;
}

std::vector<TFontFileMember> ImporterSweepFonts() {
  std::vector<TFontFileMember> fonts;
  for (const char* folder : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/noto",
                             "/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/opentype/cantarell"})
    for (const std::string& file : FontFilesIn(folder)) fonts.push_back({file});
  std::error_code ec;
  const std::string cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  // Members 0 to 9 each become an entry.
  if (std::filesystem::exists(cjk, ec))
    for (int member = 0; member < 10; ++member) fonts.push_back({cjk, member});
  const std::string unifont = "/usr/share/fonts/opentype/unifont/unifont.otf";
  if (std::filesystem::exists(unifont, ec)) fonts.push_back({unifont});
  return fonts;
}

}  // namespace vf::test
