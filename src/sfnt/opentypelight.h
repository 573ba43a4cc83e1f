// TOpenTypeLight: the quick reader of a font file for the installed-font
// list. It looks only at the table directory, the cmap encoding records, the
// names of the light name read and the OS/2 table, and fills one
// TGeneralFontInfoItem with the font's names, style and type. A directory
// entry outside the file, or a cut-short cmap, name or OS/2 table, raises
// FontException; the work stays within the directory and those three tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fontdata/fontinfo.h"
#include "sfnt/fonttables.h"

namespace vf {

class TStream;
class TTableName;
class TTableOS_2;

class TOpenTypeLight : public TObjectEx {
public:
  TOpenTypeLight();
  ~TOpenTypeLight() override;

  // A file of at least 200 bytes whose directory has a head entry inside the
  // file. Files named other than .ttf or .otf must also have 6 to 40 tables and
  // a TrueType or CFF version. Never raises.
  static bool IsValidOpenTypeFont(const std::string& aFilename);

  // Opens the file for reading and reads it with ExtractFontInfoFromStream.
  void ExtractFontInfoFromFile(const std::string& aFilename);
  // Reads the font that starts at the beginning of the stream.
  void ExtractFontInfoFromStream(TStream& fsFont);

  TTableOS_2* FontTableOS_2() const;
  TTableName* FontTableName() const;
  int64_t FontDataSize() const { return fFontDataSize; }
  uint32_t Version() const { return fVersion; }
  // The platform and encoding of the names read: platform 3 and its first
  // encoding, encoding 1 when the cmap has it; -1 when the cmap has no
  // platform-3 record.
  int32_t PrefPlatformID() const { return fPrefPlatformID; }
  int32_t PrefPlatformSpecificEncodingID() const { return fPrefPlatformSpecificEncodingID; }
  const TGeneralFontInfoItem& GeneralFontInfoItem() const { return *fGeneralFontInfoItem; }
  // A font of monochrome bitmap strikes (EBLC or bloc) with no outlines to
  // speak of: no glyf, CFF or CFF2, or a glyf whose only glyph with data is
  // glyph 0. Colour bitmaps (CBDT, sbix) count as scalable. The font
  // configuration's rule against fonts that do not scale leaves such fonts out.
  bool BitmapOnly() const { return fBitmapOnly; }

  TExceptionClass ExceptionClass() const override;

private:
  void ReadCmapEncodings(TStream& aTable);
  // Whether loca gives data to no glyph but glyph 0.
  static bool OnlyGlyphZeroHasData(TStream& aFont, int64_t aHead, int64_t aLoca, int64_t aLocaLength);

  uint32_t fVersion = 0;
  TFontTables fFontTables;
  int64_t fFontDataSize = 0;
  int32_t fPrefPlatformID = -1;
  int32_t fPrefPlatformSpecificEncodingID = -1;
  bool fBitmapOnly = false;
  std::unique_ptr<TGeneralFontInfoItem> fGeneralFontInfoItem;
};

}  // namespace vf
