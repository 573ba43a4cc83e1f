/*
 * Walks a font's directory once, noting which tables are there and reading the few that give names
 * and style. ExtractFontInfoFromStream first resets the object; during the walk the cmap records
 * set the preferred platform and encoding, name and OS/2 become table objects owned by
 * fFontTables, and the other recognised tags set flags or positions. After the walk the flags
 * settle the bitmap-only answer and the font type. The names come after that, because they depend
 * on the encoding and the type. IsValidOpenTypeFont is a separate static test that touches no
 * object state.
 */
#include "sfnt/opentypelight.h"

#include <filesystem>

#include "fontdata/namingtable.h"
#include "fontdata/streamprimitives.h"
#include "foundation/substream.h"
#include "foundation/textconv.h"
#include "sfnt/infoexchange.h"
#include "sfnt/os2table.h"

namespace vf {

namespace {

constexpr uint32_t kVersionTrueType = 0x00010000;
constexpr uint32_t kVersionCFF = 0x4F54544F;         // 'OTTO'
constexpr uint32_t kVersionCFFSwapped = 0x544F4F54;  // 'TOOT'
constexpr int64_t kDirectoryEntrySize = 16;

const char* const kNotALightFont = "This is not a valid font file.";

}  // namespace

// The info item exists from the start, so GeneralFontInfoItem() can dereference it before a font
// has been read.
TOpenTypeLight::TOpenTypeLight() : fGeneralFontInfoItem(std::make_unique<TGeneralFontInfoItem>()) {}

TOpenTypeLight::~TOpenTypeLight() = default;

TExceptionClass TOpenTypeLight::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

bool TOpenTypeLight::IsValidOpenTypeFont(const std::string& aFilename) {
  try {
    TFileStream file(aFilename, TFileMode::fmOpenRead);
    const int64_t size = file.Size();
    if (size < 200) return false;
    const uint32_t version = ReadBigEndianCardinal(file);
    const uint16_t numTables = ReadBigEndianWord(file);
    const std::string ext = LowerCaseAscii(std::filesystem::path(aFilename).extension().string());
    if (ext != ".ttf" && ext != ".otf") {
      if (numTables < 6 || numTables > 40) return false;
      if (version != kVersionTrueType && version != kVersionCFF && version != kVersionCFFSwapped) return false;
    }
    if (numTables == 0) return false;
    file.SetPosition(12);
    for (uint16_t i = 0; i < numTables; ++i) {
      const uint32_t tag = ReadBigEndianCardinal(file);
      ReadBigEndianCardinal(file);  // checksum
      const uint32_t offset = ReadBigEndianCardinal(file);
      const uint32_t length = ReadBigEndianCardinal(file);
      // The first head entry decides the result. The sum is taken in 64 bits, so an offset near 4
      // GB cannot wrap round to a small number and pass.
      if (tag == TTag("head").ToCardinal()) return int64_t{offset} + length <= size;
    }
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

void TOpenTypeLight::ExtractFontInfoFromFile(const std::string& aFilename) {
  TFileStream file(aFilename, TFileMode::fmOpenRead);
  ExtractFontInfoFromStream(file);
}

TTableOS_2* TOpenTypeLight::FontTableOS_2() const {
  // Null when the font has no such table. The list owns the object, and the next extraction clears
  // the list, so the pointer must not be kept beyond that.
  return dynamic_cast<TTableOS_2*>(fFontTables.TableByName(TTag("OS/2")));
}

TTableName* TOpenTypeLight::FontTableName() const {
  return dynamic_cast<TTableName*>(fFontTables.TableByName(TTag("name")));
}

// Relies on fPrefPlatformID being reset to -1: a value other than 3 means that no platform-3
// record has been seen yet. The first such record sets the encoding, and later ones change it only
// if they have encoding 1. Encodings 0, 1, 10 in that order give 1; 10 alone gives 10.
void TOpenTypeLight::ReadCmapEncodings(TStream& aTable) {
  ReadTableData(TTag("cmap"), [&] {
    ReadBigEndianWord(aTable);  // version
    const uint16_t count = ReadBigEndianWord(aTable);
    for (uint16_t i = 0; i < count; ++i) {
      const uint16_t platform = ReadBigEndianWord(aTable);
      const uint16_t encoding = ReadBigEndianWord(aTable);
      ReadBigEndianCardinal(aTable);  // subtable offset
      if (platform != 3) continue;
      if (fPrefPlatformID != 3) {
        fPrefPlatformID = 3;
        fPrefPlatformSpecificEncodingID = encoding;
      } else if (encoding == 1) {
        fPrefPlatformSpecificEncodingID = 1;
      }
    }
  });
}

// A glyph's data runs from its loca offset to the next one, so a glyph has data when the offset
// grows. Offsets 0, 40, 40, 40 give data to glyph 0 only, hence true; 0, 0, 40 gives it to glyph
// 1, hence false. An empty loca also gives false.
bool TOpenTypeLight::OnlyGlyphZeroHasData(TStream& aFont, int64_t aHead, int64_t aLoca, int64_t aLocaLength) {
  bool result = false;
  ReadTableData(TTag("loca"), [&] {
    // Byte 50 of head holds the loca format. The caller passes only a head of at least 54 bytes,
    // so the word lies inside the table.
    aFont.SetPosition(aHead + 50);
    const bool longOffsets = ReadBigEndianWord(aFont) != 0;
    const int64_t entries = aLocaLength / (longOffsets ? 4 : 2);
    aFont.SetPosition(aLoca);
    const auto next = [&]() -> uint32_t {
      // Short offsets are stored halved: a stored 20 means byte 40.
      return longOffsets ? ReadBigEndianCardinal(aFont) : uint32_t{ReadBigEndianWord(aFont)} * 2;
    };
    int withData = 0;
    int64_t firstWithData = -1;
    uint32_t previous = entries > 0 ? next() : 0;
    // A second glyph with data settles the answer, so the walk stops there instead of going
    // through a large loca.
    for (int64_t i = 1; i < entries && withData < 2; ++i) {
      const uint32_t current = next();
      if (current > previous) {
        if (withData++ == 0) firstWithData = i - 1;
      }
      previous = current;
    }
    result = withData == 1 && firstWithData == 0;
  });
  return result;
}

void TOpenTypeLight::ExtractFontInfoFromStream(TStream& fsFont) {
  fBitmapOnly = false;
  fPrefPlatformID = -1;
  fPrefPlatformSpecificEncodingID = -1;
  fFontTables.Clear();
  fGeneralFontInfoItem = std::make_unique<TGeneralFontInfoItem>();
  TGeneralFontInfoItem& info = *fGeneralFontInfoItem;
  fFontDataSize = fsFont.Size();
  if (fFontDataSize < 12) RaiseError(kNotALightFont);
  fsFont.SetPosition(0);
  fVersion = ReadBigEndianCardinal(fsFont);
  if (fVersion != kVersionTrueType && (fVersion == kVersionCFF || fVersion == kVersionCFFSwapped))
    info.FVFontType = TFontDataType::fdtOpenTypeCFF;
  const uint16_t numTables = ReadBigEndianWord(fsFont);
  fsFont.SetPosition(12);
  if (12 + numTables * kDirectoryEntrySize > fFontDataSize) RaiseError(kNotALightFont);

  bool trueTypeOutlines = false, variations = false, layout = false;
  bool cffOutlines = false, monochromeStrikes = false, colourBitmaps = false;
  int64_t head = -1, loca = -1, locaLength = 0;
  for (uint16_t i = 0; i < numTables; ++i) {
    // Seeking by index keeps the walk right wherever the table reads below leave the stream.
    fsFont.SetPosition(12 + i * kDirectoryEntrySize);
    const TTag tag = TTag::FromCardinal(ReadBigEndianCardinal(fsFont));
    ReadBigEndianCardinal(fsFont);  // checksum
    const uint32_t offset = ReadBigEndianCardinal(fsFont);
    const uint32_t length = ReadBigEndianCardinal(fsFont);
    // Checked for every entry, including tables that are not read. In 32 bits 0xFFFFFFF0 + 0x20
    // would wrap to 0x10 and pass.
    if (int64_t{offset} + length > fFontDataSize) RaiseError(kNotALightFont);
    if (tag == TTag("glyf")) {
      trueTypeOutlines = true;
    } else if (tag == TTag("CFF ") || tag == TTag("CFF2")) {
      cffOutlines = true;
    } else if (tag == TTag("EBLC") || tag == TTag("bloc")) {
      monochromeStrikes = true;
    } else if (tag == TTag("CBDT") || tag == TTag("sbix")) {
      colourBitmaps = true;
    } else if (tag == TTag("head")) {
      if (length >= 54) head = offset;
    } else if (tag == TTag("loca")) {
      loca = offset;
      locaLength = length;
    } else if (tag == TTag("fvar")) {
      variations = true;
    } else if (tag == TTag("GPOS") || tag == TTag("GSUB") || tag == TTag("DSIG")) {
      layout = true;
    } else if (tag == TTag("cmap")) {
      TSubStream window(fsFont, offset, length);
      ReadCmapEncodings(window);
    } else if ((tag == TTag("name") || tag == TTag("OS/2")) && !fFontTables.TableByName(tag)) {
      // A second table of the same tag is ignored, as the importer does.
      TSubStream window(fsFont, offset, length);
      if (tag == TTag("name")) {
        auto name = std::make_unique<TTableName>();
        // The name read is wrapped here, while TTableOS_2::LoadFromStream does its own wrapping.
        ReadTableData(tag, [&] { name->LoadFromStreamLight(window); });
        fFontTables.Add(std::move(name));
      } else {
        auto os2 = std::make_unique<TTableOS_2>();
        os2->LoadFromStream(window);
        fFontTables.Add(std::move(os2));
      }
    }
  }

  // Done after the walk, since head and loca may stand anywhere in the directory. With a glyf
  // table but no usable head or loca, the font is not called bitmap-only.
  if (monochromeStrikes && !colourBitmaps && !cffOutlines) {
    fBitmapOnly = !trueTypeOutlines || (head >= 0 && loca >= 0 && OnlyGlyphZeroHasData(fsFont, head, loca, locaLength));
  }

  using enum TFontDataType;
  // The type follows the tables found, not the version number. With glyf, fvar gives the variable
  // type; otherwise GPOS, GSUB or DSIG gives OpenType, and none of them plain TrueType.
  if (!trueTypeOutlines)
    info.FVFontType = variations ? fdtOpenTypeCFFVar : fdtOpenTypeCFF;
  else if (variations)
    info.FVFontType = fdtOpenTypeTTVar;
  else
    info.FVFontType = layout ? fdtOpenTypeTT : fdtTrueType;

  // AddFontNameInfo must run before FullFontName is used for the registry name, which gets its
  // suffix from the type settled above.
  if (const TTableName* name = FontTableName()) {
    name->AddFontNameInfo(info, fPrefPlatformID, fPrefPlatformSpecificEncodingID);
    const bool cff = info.FVFontType == fdtOpenTypeCFF || info.FVFontType == fdtOpenTypeCFFVar;
    info.SetFontNameForRegistry(info.FullFontName() + (cff ? " (OpenType)" : " (TrueType)"));
  }
  if (const TTableOS_2* os2 = FontTableOS_2()) AddGeneralFontInfo(*os2, info);
}

}  // namespace vf
