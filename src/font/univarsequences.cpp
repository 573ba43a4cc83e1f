/*
 * Holds a font's variation sequences in a list and carries them to and from a binary stream and a
 * text file. Entries point at glyphs the list does not own, so both stored forms replace the
 * pointer: the stream by the glyph index, the text by the glyph name. The loaders look the glyph
 * up again in the font container and drop entries that find none. Reading a file runs from
 * LoadFromFile through LoadFromText to LoadLines. The stream form also serves the partial save of
 * marked glyphs and the comparison of two lists.
 */
#include "font/univarsequences.h"

#include <algorithm>
#include <cstring>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/codepointnotation.h"
#include "foundation/exceptions.h"
#include "foundation/integerlist.h"
#include "foundation/textconv.h"
#include "foundation/textlines.h"
#include "platform/files.h"

namespace vf {

namespace {

// Three 32-bit values, 3 * 4 bytes. WriteItems and LoadFromStream must keep to this size, as the
// length check relies on it.
constexpr int64_t kSequenceBytes = 12;

// A sequence without a glyph has no state, so it is neither deleted nor saved as marked.
bool HasState(const TGlyphContainer* aGlyph, TGlyphContainerState aState) {
  return aGlyph != nullptr && aGlyph->States().Contains(aState);
}

// A code point the file reader parses back whatever the notation.
std::string FileCodePointToStr(int32_t aCodePoint) {
  const std::string text = CodePointToStr(aCodePoint);
  // Without the prefix ParseCodePoint would take a bare "41" as decimal 41 instead of U+0041.
  return CurrentCodePointNotation() == cpnBareHex ? "0x" + text : text;
}

constexpr int32_t cMaxCodePoint = 0x10FFFF;

}  // namespace

int32_t TUniVarSequences::ParseCodePoint(std::string_view aText) {
  const std::string text = Trim(aText);
  int32_t value = -1;
  // Signs are refused before the conversion, so "+65" gives -1 while "65" and "0x41" both give 65.
  if (text.empty() || text[0] == '-' || text[0] == '+' || !TryStrToInt(text, value)) return -1;
  return value >= 0 && value <= cMaxCodePoint ? value : -1;
}

TUniVarSequence& TUniVarSequences::Items(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    throw EArgumentOutOfRangeException("Variation sequence index out of range (" + std::to_string(aIndex) + ")");
  return *fItems[static_cast<size_t>(aIndex)];
}

void TUniVarSequences::Delete(int aIndex) {
  // Called for its range check alone: it raises before erase could get an iterator outside the
  // list.
  Items(aIndex);
  fItems.erase(fItems.begin() + aIndex);
}

TUniVarSequence& TUniVarSequences::AddSequence(int32_t aBase, int32_t aSelector, TGlyphContainer* aGlyph) {
  // Each sequence has its own allocation, so the returned reference survives later additions and
  // sorting, until the entry itself is removed.
  fItems.push_back(std::make_unique<TUniVarSequence>(TUniVarSequence{aBase, aSelector, aGlyph}));
  return *fItems.back();
}

bool TUniVarSequences::Exists(int32_t aBase, int32_t aSelector) const {
  return std::any_of(fItems.begin(), fItems.end(), [&](const auto& s) { return s->IsSame(aBase, aSelector); });
}

bool TUniVarSequences::ImportSequence(int32_t aBase, int32_t aSelector, int32_t aGlyphIndex) {
  TGlyphContainer* glyph = nullptr;
  if (aGlyphIndex < 0) {
    // A default sequence stores the glyph its base maps to now; a later change of that mapping
    // does not reach the entry.
    if (!fFontContainer->GlyphByCodepoint(aBase, glyph)) return false;
  } else if (fFontContainer->ValidGlyphId(aGlyphIndex)) {
    glyph = fFontContainer->Items(aGlyphIndex);
  }
  // Still null when the index is not a glyph of the font.
  if (!glyph) return false;
  AddSequence(aBase, aSelector, glyph);
  return true;
}

// Reads the state through the glyph pointers, so it has to run while the marked glyphs still
// exist.
void TUniVarSequences::DeleteMarkedGlyphs() {
  std::erase_if(fItems, [](const auto& aItem) { return HasState(aItem->Glyph, TGlyphContainerState::gsDeletePending); });
}

void TUniVarSequences::SortByBase() {
  // Stable, so duplicates of a base and selector pair keep their order.
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
    return a->Base != b->Base ? a->Base < b->Base : a->Selector < b->Selector;
  });
}

void TUniVarSequences::Assign(const TUniVarSequences& aSource) {
  if (&aSource == this) return;
  // Built aside: when Items raises for an index this font lacks, the old list is still whole.
  std::vector<std::unique_ptr<TUniVarSequence>> items;
  for (const auto& s : aSource.fItems) {
    TGlyphContainer* glyph = s->Glyph ? fFontContainer->Items(s->Glyph->GlyphIndex()) : nullptr;
    items.push_back(std::make_unique<TUniVarSequence>(TUniVarSequence{s->Base, s->Selector, glyph}));
  }
  fItems = std::move(items);
}

// Compares the saved bytes, so order counts, and glyphs of two fonts are equal when their indexes
// are. The count is always written, so even empty lists compare four bytes.
bool TUniVarSequences::EqualsBinary(const TUniVarSequences& aSource) const {
  TMemoryStream mine, theirs;
  SaveToStream(mine);
  aSource.SaveToStream(theirs);
  return mine.Size() == theirs.Size() &&
         std::memcmp(mine.Memory(), theirs.Memory(), static_cast<size_t>(mine.Size())) == 0;
}

void TUniVarSequences::WriteItems(TStream& aStream, bool aMarkedOnly) const {
  const int64_t start = aStream.Position();
  // Holds the place of the count, which is known only after the marked entries have been picked
  // out.
  WriteBigEndianCardinal(aStream, 0);
  uint32_t count = 0;
  for (const auto& s : fItems) {
    if (aMarkedOnly && !HasState(s->Glyph, TGlyphContainerState::gsStoreDataForUndo)) continue;
    WriteBigEndianCardinal(aStream, static_cast<uint32_t>(s->Base));
    WriteBigEndianCardinal(aStream, static_cast<uint32_t>(s->Selector));
    // A missing glyph is written as -1, the bytes FF FF FF FF.
    WriteBigEndianCardinal(aStream, static_cast<uint32_t>(s->Glyph ? s->Glyph->GlyphIndex() : -1));
    ++count;
  }
  const int64_t end = aStream.Position();
  // Goes back to fill in the count, so the stream must be seekable, then returns to the end for
  // whatever is written next. Two sequences take 4 + 2 * 12 = 28 bytes.
  aStream.SetPosition(start);
  WriteBigEndianCardinal(aStream, count);
  aStream.SetPosition(end);
}

void TUniVarSequences::SaveToStream(TStream& aStream) const { WriteItems(aStream, false); }

void TUniVarSequences::SaveMarkedToStream(TStream& aStream) const { WriteItems(aStream, true); }

void TUniVarSequences::LoadFromStream(TStream& aStream, bool aAppend) {
  const int64_t start = aStream.Position();
  const uint32_t count = ReadBigEndianCardinal(aStream);
  // The product is taken in 64 bits, so a huge count cannot wrap round to a small size. A count of
  // 3 needs 36 bytes; with 30 left the position is put back and the read raises.
  if (static_cast<int64_t>(count) * kSequenceBytes > aStream.Remaining()) {
    aStream.SetPosition(start);
    TStream::RaiseReadError();
  }
  std::vector<std::unique_ptr<TUniVarSequence>> items;
  for (uint32_t i = 0; i < count; ++i) {
    const auto base = static_cast<int32_t>(ReadBigEndianCardinal(aStream));
    const auto selector = static_cast<int32_t>(ReadBigEndianCardinal(aStream));
    const auto glyphIndex = static_cast<int32_t>(ReadBigEndianCardinal(aStream));
    // Tested after all three values are read, so a dropped sequence leaves the stream at the start
    // of the next one.
    if (!fFontContainer->ValidGlyphId(glyphIndex)) continue;
    items.push_back(
        std::make_unique<TUniVarSequence>(TUniVarSequence{base, selector, fFontContainer->Items(glyphIndex)}));
  }
  // The old list goes only now, when every read has succeeded.
  if (!aAppend) fItems.clear();
  for (auto& s : items) fItems.push_back(std::move(s));
}

// A sequence without a glyph gets a line with an empty name, which LoadLines skips.
std::string TUniVarSequences::SaveToText() const {
  std::string text = "# Unicode Variation Sequences\n# Base Selector GlyphName\n";
  for (const auto& s : fItems)
    text += FileCodePointToStr(s->Base) + " " + FileCodePointToStr(s->Selector) + " " +
            (s->Glyph ? s->Glyph->Name() : std::string()) + "\n";
  return text;
}

void TUniVarSequences::LoadFromText(const std::string& aText) {
  // Each line names its glyph: the dictionary answers instead of a scan.
  fFontContainer->BeginFastGlyphNameSearch();
  try {
    LoadLines(aText);
  } catch (...) {
    // The fast search must be ended on this path too, or it would stay switched on after an
    // exception.
    fFontContainer->EndFastGlyphNameSearch();
    throw;
  }
  fFontContainer->EndFastGlyphNameSearch();
}

void TUniVarSequences::LoadLines(const std::string& aText) {
  // A byte-order mark chooses UTF-8 or UTF-16; without one the text is the
  // names' UTF-8 bytes, as the writer puts them.
  TReadOnlyMemoryStream bytes(aText.data(), static_cast<int64_t>(aText.size()));
  const std::vector<std::string> lines = ReadTextLines(bytes, TTextDefaultEncoding::tdeUtf8);
  // Cleared after decoding, so an exception from ReadTextLines leaves the list alone.
  fItems.clear();
  for (const std::string& text : lines) {
    const std::string_view line(text);
    // Pieces split at single blanks: two blanks in a row make an empty piece.
    const size_t first = line.find(' ');
    if (first == std::string_view::npos) continue;
    const std::string basePiece = Trim(line.substr(0, first));
    // A leading blank makes the first piece empty, so an indented line is skipped like a comment.
    if (basePiece.empty() || basePiece[0] == '#') continue;
    const size_t second = line.find(' ', first + 1);
    if (second == std::string_view::npos) continue;
    const int32_t base = ParseCodePoint(basePiece);
    // Two blanks after the base give an empty selector, which parses to -1 and drops the line.
    const int32_t selector = ParseCodePoint(line.substr(first + 1, second - first - 1));
    if (base < 0 || selector < 0) continue;
    std::string_view rest = line.substr(second + 1);
    // The name ends at the next blank or the line's end: "0x4E00 0xFE00 uni4E00 note" looks up
    // "uni4E00".
    const std::string name(rest.substr(0, rest.find(' ')));
    TGlyphContainer* glyph = nullptr;
    if (!name.empty() && fFontContainer->GlyphByName(name, glyph)) AddSequence(base, selector, glyph);
  }
}

void TUniVarSequences::SaveToFile(const std::string& aFileName) const {
  // Through a temporary file: a failed write leaves the old file as it was.
  WriteFileReplacing(aFileName, SaveToText());
}

void TUniVarSequences::LoadFromFile(const std::string& aFileName) {
  TFileStream file(aFileName, TFileMode::fmOpenRead);
  // Checked before the buffer is allocated. The limit is 16 * 1048576 = 16777216 bytes, and a file
  // of exactly that size is still read.
  if (file.Size() > cMaxFileSize)
    throw EReadError("The variation sequence file " + aFileName + " is larger than " +
                     std::to_string(cMaxFileSize) + " bytes.");
  std::string text(static_cast<size_t>(file.Size()), '\0');
  // An empty file skips the read but still goes through LoadFromText, which empties the list.
  if (!text.empty()) file.ReadBuffer(text.data(), text.size());
  LoadFromText(text);
}

}  // namespace vf
