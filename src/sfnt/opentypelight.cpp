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

const char* const kNotAFont = "This is not a valid font file.";

}  // namespace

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
  return dynamic_cast<TTableOS_2*>(fFontTables.TableByName(TTag("OS/2")));
}

TTableName* TOpenTypeLight::FontTableName() const {
  return dynamic_cast<TTableName*>(fFontTables.TableByName(TTag("name")));
}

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

void TOpenTypeLight::ExtractFontInfoFromStream(TStream& fsFont) {
  fPrefPlatformID = -1;
  fPrefPlatformSpecificEncodingID = -1;
  fFontTables.Clear();
  fGeneralFontInfoItem = std::make_unique<TGeneralFontInfoItem>();
  TGeneralFontInfoItem& info = *fGeneralFontInfoItem;
  fFontDataSize = fsFont.Size();
  if (fFontDataSize < 12) RaiseError(kNotAFont);
  fsFont.SetPosition(0);
  fVersion = ReadBigEndianCardinal(fsFont);
  if (fVersion != kVersionTrueType && (fVersion == kVersionCFF || fVersion == kVersionCFFSwapped))
    info.FVFontType = TFontDataType::fdtOpenTypeCFF;
  const uint16_t numTables = ReadBigEndianWord(fsFont);
  fsFont.SetPosition(12);
  if (12 + numTables * kDirectoryEntrySize > fFontDataSize) RaiseError(kNotAFont);

  bool trueTypeOutlines = false, variations = false, layout = false;
  for (uint16_t i = 0; i < numTables; ++i) {
    fsFont.SetPosition(12 + i * kDirectoryEntrySize);
    const TTag tag = TTag::FromCardinal(ReadBigEndianCardinal(fsFont));
    ReadBigEndianCardinal(fsFont);  // checksum
    const uint32_t offset = ReadBigEndianCardinal(fsFont);
    const uint32_t length = ReadBigEndianCardinal(fsFont);
    if (int64_t{offset} + length > fFontDataSize) RaiseError(kNotAFont);
    if (tag == TTag("glyf")) {
      trueTypeOutlines = true;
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
        ReadTableData(tag, [&] { name->LoadFromStreamLight(window); });
        fFontTables.Add(std::move(name));
      } else {
        auto os2 = std::make_unique<TTableOS_2>();
        os2->LoadFromStream(window);
        fFontTables.Add(std::move(os2));
      }
    }
  }

  using enum TFontDataType;
  if (!trueTypeOutlines)
    info.FVFontType = variations ? fdtOpenTypeCFFVar : fdtOpenTypeCFF;
  else if (variations)
    info.FVFontType = fdtOpenTypeTTVar;
  else
    info.FVFontType = layout ? fdtOpenTypeTT : fdtTrueType;

  if (const TTableName* name = FontTableName()) {
    name->AddFontNameInfo(info, fPrefPlatformID, fPrefPlatformSpecificEncodingID);
    const bool cff = info.FVFontType == fdtOpenTypeCFF || info.FVFontType == fdtOpenTypeCFFVar;
    info.SetFontNameForRegistry(info.FullFontName() + (cff ? " (OpenType)" : " (TrueType)"));
  }
  if (const TTableOS_2* os2 = FontTableOS_2()) AddGeneralFontInfo(*os2, info);
}

}  // namespace vf
