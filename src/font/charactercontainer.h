// The character map: TCharacterContainer maps one code point to a glyph;
// TCharacterList holds the entries of a font, sorted by code point lazily
// (bulk producers append in any order, the first Find sorts once) and
// searched by binary search. A code point may appear in several adjacent
// entries until duplicates are removed. Every entry keeps its glyph's own
// code-point list in step: one occurrence per non-negative entry.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vf {

class TFontContainer;
class TGlyphContainer;

class TCharacterContainer {
public:
  // Appends the code point to the glyph's list and marks the glyph changed.
  TCharacterContainer(int32_t aCodepoint, TGlyphContainer* aGlyph);
  // Takes a non-negative code point off the glyph's list.
  ~TCharacterContainer();
  TCharacterContainer(const TCharacterContainer&) = delete;
  TCharacterContainer& operator=(const TCharacterContainer&) = delete;

  int64_t Codepoint() const { return fCodepoint; }
  // -1 takes the entry off its glyph.
  void SetCodepoint(int64_t aValue);
  TGlyphContainer* Glyph() const { return fGlyph; }
  void MarkForDeletion() { fMarkedForDeletion = true; }
  bool MarkedForDeletion() const { return fMarkedForDeletion; }

  // Cached, recomputed on first read after a change.
  bool IsInvalid();
  bool IsUndefined();
  bool IsNonVisual();
  // The glyph is expected to carry ink.
  bool MissingOutlines() { return !IsNonVisual(); }
  bool IsIncomplete();
  bool IsOvercomplete();

private:
  friend class TCharacterList;  // Clear takes every entry off its glyph at once
  void Update();
  void Touch();

  int64_t fCodepoint;
  TGlyphContainer* fGlyph;
  bool fUpdateRequired = true;
  bool fIsNonVisualChar = false;
  bool fIsInvalid = false;
  bool fIsUndefined = false;
  bool fMarkedForDeletion = false;
};

class TCharacterList {
public:
  explicit TCharacterList(TFontContainer* aFontContainer);
  ~TCharacterList();
  TCharacterList(const TCharacterList&) = delete;
  TCharacterList& operator=(const TCharacterList&) = delete;

  int Count() const { return static_cast<int>(fCharacterList.size()); }
  // Raises EArgumentOutOfRangeException for a bad index (First and Last on
  // an empty list too).
  TCharacterContainer* Items(int aIndex) const;
  TCharacterContainer* operator[](int aIndex) const { return Items(aIndex); }
  TCharacterContainer* First() const { return Items(0); }
  TCharacterContainer* Last() const { return Items(Count() - 1); }
  bool SortedByCodepoint() const { return fSortedByCodepoint; }
  // For code that rewrites code points in place.
  void MarkUnsorted() { fSortedByCodepoint = false; }

  // Frees every entry; the list counts as sorted. Each glyph's code-point
  // list loses the entries' code points in one pass, so the time stays
  // linear in the entries however many a glyph has.
  void Clear();
  // Frees every entry and leaves the glyphs' code-point lists as they are:
  // for the end of a font, whose glyphs are freed next.
  void ClearLeavingGlyphs();
  // Unsorted: appends. Sorted: appends after a smaller last code point,
  // else inserts where Find puts it. Returns the position.
  int Add(std::unique_ptr<TCharacterContainer> aValue);
  // The entry for the font's glyph at aGlyphIndex (a bad index raises).
  int Add(int32_t aCodepoint, int32_t aGlyphIndex);
  void Assign(const TCharacterList& aSource);
  // Sorts first when needed; true and the first entry of the code point,
  // else false and the insertion position.
  bool Find(int32_t aCodepoint, int& aIndex);
  void QuickSort();
  void DeleteMarkedForDeletion();
  // Frees the entries whose glyph is in gsDeletePending.
  void DeleteMarkedGlyphs();
  // Keeps the first entry of every code point (entries of -1 go too).
  bool RemoveDuplicates();
  // The two primitives: out of the list without freeing, and freed.
  std::unique_ptr<TCharacterContainer> Extract(int aIndex);
  void Delete(int aIndex);

private:
  TFontContainer* fFontContainer;
  std::vector<std::unique_ptr<TCharacterContainer>> fCharacterList;
  bool fSortedByCodepoint = false;
};

}  // namespace vf
