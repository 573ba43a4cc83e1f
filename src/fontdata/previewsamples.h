// What every preview of the program shares, whichever font it shows: the
// feature tags the previews shape with (the shell's preview panel, the glyph
// windows and the OpenType designer's preview all read and set the one list)
// and the user's stored preview texts ("preview.txt" in the user data folder,
// one text a line). Both live for the whole run, on the main thread.
#pragma once

#include <string>
#include <vector>

#include "fontdata/opentypetags.h"

namespace vf {

// The feature tags the previews shape with; the default-on features at first.
TOpenTypeFeatureTagRecList& ActiveFeatureTags();
// The stored preview texts.
std::vector<std::string>& SharedPreviewTexts();
// Reads "preview.txt" (false when it is missing or refused as too long).
bool LoadSharedPreviewTexts();
bool SaveSharedPreviewTexts();

}  // namespace vf
