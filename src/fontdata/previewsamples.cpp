/*
 * Keeps the shared feature list and preview texts in function-local statics that are built on
 * first call and handed out by reference, so a change made through one caller is seen by the
 * others. Presets and explicit tag sets rewrite the list in place together with the layout mode in
 * the application settings. Loading and saving move the texts between their static and the user's
 * file.
 */
#include "fontdata/previewsamples.h"

#include <fstream>

#include "foundation/appsettings.h"
#include "foundation/systemutils.h"

namespace vf {

namespace {

std::string PreviewTextsFile() { return TSystemUtils::GetUserDataFolder() + "preview.txt"; }

}  // namespace

TOpenTypeFeatureTagRecList& ActiveFeatureTags() {
  static TOpenTypeFeatureTagRecList tags = [] {
    TOpenTypeFeatureTagRecList list;
    list.AddDefaultFeatures();
    return list;
  }();
  return tags;
}

void ApplyPreviewFeaturePreset(int aPreset) {
  TOpenTypeFeatureTagRecList& tags = ActiveFeatureTags();
  // Set before the switch, so a preset that leaves the list alone, such as pfpCustom, still turns
  // the layout mode off.
  AppSettings().OpenTypeDesignerLayoutMode = aPreset == pfpDefault;
  switch (aPreset) {
    case pfpDefault: tags.Clear(); tags.AddDefaultFeatures(); break;
    case pfpKerning: tags.Clear(); tags.AddKernFeature(); break;
    case pfpNone: tags.Clear(); break;
    case pfpAllKnown: tags.Clear(); tags.AddAllKnownFeatures(); break;
    default: break;
  }
}

void SetPreviewFeatures(const std::vector<uint32_t>& aTags, bool aShaper) {
  TOpenTypeFeatureTagRecList& tags = ActiveFeatureTags();
  tags.Clear();
  for (uint32_t tag : aTags) tags.AddFeature(TOpenTypeFeatureTagRec::FromSignature(tag));
  AppSettings().OpenTypeDesignerLayoutMode = aShaper;
}

std::vector<std::string>& SharedPreviewTexts() {
  static std::vector<std::string> texts;
  return texts;
}

bool LoadSharedPreviewTexts() {
  std::ifstream in(PreviewTextsFile(), std::ios::binary);
  if (!in) return false;
  std::vector<std::string> texts;
  std::string line;
  // A text longer than this is not a preview text; the file is refused.
  constexpr size_t kLongestText = 64 * 1024;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Strips a UTF-8 byte order mark, tested only until the first text is stored.
    if (texts.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (line.size() > kLongestText || texts.size() > 10000) return false;
    if (!line.empty()) texts.push_back(line);
  }
  // Replaced only once the whole file is accepted; a refusal above keeps the earlier texts.
  SharedPreviewTexts() = std::move(texts);
  return true;
}

bool SaveSharedPreviewTexts() {
  std::ofstream out(PreviewTextsFile(), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const std::string& text : SharedPreviewTexts()) out << text << "\r\n";
  return static_cast<bool>(out);
}

}  // namespace vf
