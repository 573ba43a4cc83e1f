// The character map of a sample font: its cmap table, kept as raw bytes, and
// the lookups the glyph list and the add-characters dialog make in it (a
// character's glyph, its position among the mapped characters, the mapped
// neighbours). Every lookup checks each offset and array against the table,
// so a corrupt cmap maps nothing where it is bad and is never read past.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/objectex.h"
#include "foundation/stream.h"
#include "foundation/unicodeblocks.h"
#include "foundation/unicodedata.h"

namespace vf {

enum class TPreferredMapping : uint8_t {
  pmUndefined, pmMicrosoftBMP, pmMicrosoftFull, pmSymbol, pmMicrosoftShiftJis, pmMicrosoftPRC,
  pmMicrosoftBig5, pmMicrosoftWansung, pmMicrosoftJohab
};

// -1 in any field: none.
struct TCharacterMappingInfo {
  int32_t GlyphIndex = -1;
  int32_t UnicodeMappingIndex = -1;
  int64_t PreviousCharacterValue = -1;
  int64_t NextCharacterValue = -1;
};

class TAvailableUnicodeBlock : public TObjectEx {
public:
  bool FreeTheUnicodeBlock = false;
  TUnicodeBlock* TheUnicodeBlock = nullptr;  // owned when FreeTheUnicodeBlock
  int32_t FirstCharacter = 0;
  int32_t CharacterDisplayCount = 0;
  ~TAvailableUnicodeBlock() override {
    if (FreeTheUnicodeBlock) delete TheUnicodeBlock;
  }
};

class TFontCharacterMappings : public TObjectEx {
public:
  TFontCharacterMappings() = default;
  TFontCharacterMappings(const TFontCharacterMappings&) = delete;
  TFontCharacterMappings& operator=(const TFontCharacterMappings&) = delete;

  // Result codes of the loaders.
  static constexpr int kSucceeded = 0;
  static constexpr int kNoCmap = -2;
  static constexpr int kCmapReadFailed = -3;
  static constexpr int kNoFontData = -4;

  // Finds an installed face by its face name and style: the file and the
  // collection member (0 for a single font). The installed-font list of the
  // font file subsystem sets it; without one no installed font is found.
  using TInstalledFaceFinder = std::function<bool(const std::string& aFontName, bool aIsBold, bool aIsItalic,
                                                  std::string& aFileName, int& aFaceIndex)>;
  static void SetInstalledFaceFinder(TInstalledFaceFinder aFinder);

  void Clear();
  // Copies the cmap table of the installed face named aFontName in that style
  // (found by the installed-face finder, else through fontconfig);
  // kNoFontData when there is no such face.
  int GetFontDataMappings(const std::string& aFontName, bool aIsBold, bool aIsItalic);
  // Copies the cmap table of a font file (or of member aFaceIndex of a
  // collection) into TheMappingStream; on failure the stream stays empty.
  int GetFontDataMappingsFromStream(TStream& aFontData, int aFaceIndex = 0);
  int GetFontDataMappingsFromFile(const std::string& aFileName, int aFaceIndex = 0);

  TPreferredMapping GetPreferredMappingFromStream();
  TCharacterMappingInfo GetGlyphIndexFromStream(int64_t CharacterValue);
  // The character Offset mapped places after StartCharacterValue, with its glyph.
  TGlyphIndexAndCharMapping GetGlyphIndexFromGridUnicodeBlock(int64_t StartCharacterValue, int32_t Offset);

  TMemoryStream& TheMappingStream() { return fMappingStream; }
  int UnicodeBlockCount() const { return static_cast<int>(fAvailableUnicodeBlocks.size()); }
  TAvailableUnicodeBlock* UnicodeBlock(int aIndex) const { return fAvailableUnicodeBlocks.at(static_cast<size_t>(aIndex)).get(); }
  const TUnicodeBlocks& UnicodeBlocksExtended() const { return fUnicodeBlocksExtended; }

  bool IncludeAllUnicodeCharacters() const { return FIncludeAllUnicodeCharacters; }
  void SetIncludeAllUnicodeCharacters(bool aValue) { FIncludeAllUnicodeCharacters = aValue; }
  bool IsType1() const { return FIsType1; }
  int32_t PrefPlatformID() const { return FPrefPlatformID; }
  int32_t PrefPlatformSpecificEncodingID() const { return FPrefPlatformSpecificEncodingID; }

private:
  // The offset of the subtable for the chosen kind, or -1.
  int64_t SubtableOffset(TPreferredMapping aKind);

  TMemoryStream fMappingStream;  // the raw cmap table, big-endian
  std::vector<std::unique_ptr<TAvailableUnicodeBlock>> fAvailableUnicodeBlocks;
  TUnicodeBlocks fUnicodeBlocksExtended;
  bool FIncludeAllUnicodeCharacters = false;
  bool FIsType1 = false;
  int32_t FPrefPlatformID = -1;
  int32_t FPrefPlatformSpecificEncodingID = -1;
};

// Whether a code point cannot be given a glyph at all: it lies in no block,
// or in a block of listed characters without a record of its own (or as a
// control), or beyond the last listed character of a block given as a range.
bool IsUnusableCodePoint(int64_t aCodePoint);
bool IsUnusableCodePoint(int64_t aCodePoint, const TUnicodeBlocks* aBlocks, const TUnicodeNames& aNames);

}  // namespace vf
