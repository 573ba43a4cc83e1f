// TdmGlobalNon: the module that owns the program's reference data and loads
// it at start-up: the Unicode character data, blocks and planes, scripts,
// Arabic joining types, mirroring pairs, the font vendor list, the standard,
// legacy and suggested glyph-name lists and the user's preview texts.
//
// Each data file is looked up in the user's settings folder, then beside the
// program, then in the installed program's folder (TSystemUtils::
// GetBestDataPath); the Unicode files in a sub-folder "Unicode". Where no
// file is found, the vendor list, the standard and legacy glyph names and the
// mirroring pairs come from built-in copies; the rest stays empty. Every step
// is guarded, so a damaged file leaves only its own object incomplete.
//
// The module is created once on the main thread before any window that needs
// reference data; afterwards the objects are read-only and read without locks.
#pragma once

#include <string>
#include <vector>

#include "fontdata/opentypetags.h"
#include "foundation/objectex.h"
#include "foundation/resourceinline.h"

namespace vf {

class IUnicodeScripts;

class TdmGlobalNon : public TObjectEx {
public:
  // Data files larger than this are refused as damaged.
  static constexpr int64_t cMaxDataFileSize = 64 << 20;

  // aUnicodeScripts is the layout code's process-wide script list (not
  // owned); the module empties it, fills it and publishes it while it lives.
  explicit TdmGlobalNon(IUnicodeScripts& aUnicodeScripts);
  ~TdmGlobalNon() override;
  TdmGlobalNon(const TdmGlobalNon&) = delete;
  TdmGlobalNon& operator=(const TdmGlobalNon&) = delete;

  void InitFontData();
  // Writes the preview texts over the "preview.txt" that the search finds;
  // nothing when there is none. Errors are swallowed.
  void SaveSettings();

  // The built-in copies.
  TqscResourceInline riVendors;
  TqscResourceInline riOmpl;
  TqscResourceInline qscRIAGLFN;
  TqscResourceInline riLegacyGlyphNames;

  std::vector<std::string> fPreviewText;
  TOpenTypeFeatureTagRecList fFeatureTags;

private:
  IUnicodeScripts& fUnicodeScripts;
};

// The module's search for a data file (aFolder empty or "Unicode"): true with
// the path when found. Raises EReadError for a file larger than the limit.
bool FindReferenceDataFile(const std::string& aFolder, const std::string& aFileName, std::string& aPath);

}  // namespace vf
