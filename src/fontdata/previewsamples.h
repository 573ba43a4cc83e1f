// What every preview of the program shares, whichever font it shows: the
// feature tags the previews shape with (the shell's preview panel, the glyph
// windows and the OpenType designer's preview all read and set the one list)
// and the user's stored preview texts ("preview.txt" in the user data folder,
// one text a line). Both live for the whole run, on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontdata/opentypetags.h"

namespace vf {

// The feature tags the previews shape with; the default-on features at first.
TOpenTypeFeatureTagRecList& ActiveFeatureTags();
// The feature presets of the previews' boxes, in their order: "Custom"
// leaves the list, "Default" the default-on features with the shaping
// engine's layout mode, "Kerning" kern and palt, "None" nothing, "All Known"
// every known feature; the layout mode is on only for "Default".
enum TPreviewFeaturePreset { pfpCustom, pfpDefault, pfpKerning, pfpNone, pfpAllKnown };
void ApplyPreviewFeaturePreset(int aPreset);
// The list becomes aTags (feature tags) and the layout mode aShaper, as the
// ticks of a preview's feature list give them.
void SetPreviewFeatures(const std::vector<uint32_t>& aTags, bool aShaper);
// The stored preview texts.
std::vector<std::string>& SharedPreviewTexts();
// Reads "preview.txt" (false when it is missing or refused as too long).
bool LoadSharedPreviewTexts();
bool SaveSharedPreviewTexts();

}  // namespace vf
