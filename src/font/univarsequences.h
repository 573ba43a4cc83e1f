// The Unicode variation sequences of a font: base and selector code points
// mapped to a glyph of the font, with their project stream form and the
// plain-text file of the sequence dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vf {

class TFontContainer;
class TGlyphContainer;
class TStream;

struct TUniVarSequence {
  int32_t Base = 0;
  int32_t Selector = 0;
  TGlyphContainer* Glyph = nullptr;  // not owned
  bool IsSame(int32_t aBase, int32_t aSelector) const { return Base == aBase && Selector == aSelector; }
};

class TUniVarSequences {
public:
  explicit TUniVarSequences(TFontContainer* aFontContainer) : fFontContainer(aFontContainer) {}

  int Count() const { return static_cast<int>(fItems.size()); }
  // Raises EArgumentOutOfRangeException outside 0..Count()-1.
  TUniVarSequence& Items(int aIndex) const;
  void Clear() { fItems.clear(); }
  void Delete(int aIndex);

  // Appends even when the pair exists already; callers ask Exists first.
  TUniVarSequence& AddSequence(int32_t aBase, int32_t aSelector, TGlyphContainer* aGlyph);
  bool Exists(int32_t aBase, int32_t aSelector) const;
  // One sequence of a font file's cmap: aGlyphIndex < 0 is a default
  // sequence, which takes the glyph its base is mapped to; any other index
  // must be a glyph of the font. Answers whether the sequence was added.
  bool ImportSequence(int32_t aBase, int32_t aSelector, int32_t aGlyphIndex);
  // Drops the sequences whose glyph is in gsDeletePending.
  void DeleteMarkedGlyphs();
  void SortByBase();
  // The source's sequences on this font's glyphs of the same indexes; a
  // source glyph index beyond this font's glyphs raises.
  void Assign(const TUniVarSequences& aSource);
  bool EqualsBinary(const TUniVarSequences& aSource) const;

  // Count, then base, selector and glyph index per sequence, all 32-bit
  // big-endian.
  void SaveToStream(TStream& aStream) const;
  // The sequences of aStream's form; aAppend false replaces the list. A
  // sequence on a glyph index the font lacks is dropped. A count beyond the
  // remaining data raises EReadError and leaves the list as it was.
  void LoadFromStream(TStream& aStream, bool aAppend);
  // Only the sequences whose glyph is in gsStoreDataForUndo.
  void SaveMarkedToStream(TStream& aStream) const;

  // The text file: two comment lines, then "base selector glyphname" per
  // sequence with the code points in the program-wide notation (bare
  // hexadecimal gets a "0x" prefix so that the reader takes it as hex).
  void SaveToFile(const std::string& aFileName) const;
  // Replaces the list; lines that do not parse, hold a code point above
  // U+10FFFF or name no glyph of the font are skipped. A UTF-8 or UTF-16
  // byte-order mark is honoured. Raises EFOpenError when the file cannot be
  // opened and EReadError, with the list unchanged, for a file larger than
  // cMaxFileSize.
  void LoadFromFile(const std::string& aFileName);
  void LoadFromText(const std::string& aText);
  static constexpr int64_t cMaxFileSize = 16 << 20;
  // A code point as the file and the sequence dialog take it: the trimmed
  // text in decimal, or hexadecimal after "$" or "0x", from 0 to U+10FFFF;
  // -1 for anything else.
  static int32_t ParseCodePoint(std::string_view aText);
  std::string SaveToText() const;

private:
  void WriteItems(TStream& aStream, bool aMarkedOnly) const;
  void LoadLines(const std::string& aText);
  TFontContainer* fFontContainer;
  std::vector<std::unique_ptr<TUniVarSequence>> fItems;
};

}  // namespace vf
