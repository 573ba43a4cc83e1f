// The two kinds of glyph list: TGlyphListEx owns its glyphs (the font's glyph
// list, the glyphs removed during an update bracket); TGlyphContainerList
// only refers to glyphs that live elsewhere (the lists handed to listeners).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vf {

class TGlyphContainer;
class TFontContainer;

class TGlyphContainerList : public std::vector<TGlyphContainer*> {
public:
  using std::vector<TGlyphContainer*>::vector;

  int Count() const { return static_cast<int>(size()); }
  bool ValidIndex(int aIndex) const { return aIndex >= 0 && aIndex < Count(); }
  // Appends unless the glyph is listed already; true when it was added.
  bool AddUnique(TGlyphContainer* aGlyph);
  void AddUniqueRange(const std::vector<TGlyphContainer*>& aGlyphs);
  void Assign(const std::vector<TGlyphContainer*>& aList) { assign(aList.begin(), aList.end()); }
  // The same glyphs at the same positions.
  bool Matches(const std::vector<TGlyphContainer*>& aOther) const;

  // How many listed glyphs have that script (TGlyphContainer::GetScriptEnum).
  int ByScript(uint32_t aScript) const;

  // Reference counting of the listed glyphs (a glyph listed twice counts
  // twice); clearing sets the counters to 0 whoever else referenced them.
  void ReferenceGlyphs() const;
  void ClearReferences() const;
  bool IsReferenced() const;

  // Ascending, ties broken by glyph index. The metric sorts use the integer
  // values of the default master's layer.
  void SortByGlyphId();
  // Lowest code point, -1 for an unmapped glyph.
  void SortByCodePoint();
  void SortByAdvanceWidth();
  void SortByLSB();
  void SortByRSB();
  // By the recommended order's key, which it gives the listed glyphs after
  // clearing it on every glyph of the font.
  void SortByGlyphName(TFontContainer& aFontContainer);
};

class TGlyphListEx {
public:
  TGlyphListEx();
  ~TGlyphListEx();
  TGlyphListEx(const TGlyphListEx&) = delete;
  TGlyphListEx& operator=(const TGlyphListEx&) = delete;

  int Count() const { return static_cast<int>(fItems.size()); }
  // Raises EArgumentOutOfRangeException for an index outside the list.
  TGlyphContainer* Items(int aIndex) const;
  TGlyphContainer* operator[](int aIndex) const { return Items(aIndex); }

  // aIndex 0..Count(); a larger one raises as Items does.
  TGlyphContainer* Insert(int aIndex, std::unique_ptr<TGlyphContainer> aGlyph);
  TGlyphContainer* Add(std::unique_ptr<TGlyphContainer> aGlyph);
  // Takes the glyph out of the list without freeing it.
  std::unique_ptr<TGlyphContainer> Extract(int aIndex);
  void Clear();
  // The position of the glyph in this list, -1 when it is not there.
  int IndexOf(const TGlyphContainer* aGlyph) const;
  TGlyphContainerList References() const;

  // Identity search: brings the list into order of the glyph objects'
  // addresses (when it is not already) and searches it. aIndex receives the
  // glyph's position, or where it would be inserted.
  bool Find(const TGlyphContainer* aGlyph, int& aIndex);
  bool ExistsEx(const TGlyphContainer* aGlyph);
  // Inserts the glyph at its place in identity order unless it is there,
  // taking ownership when it adds it; true when it was added.
  bool AddUnique(TGlyphContainer* aGlyph);
  // Whether the list is in identity order; every ordinary addition clears it.
  bool Sorted() const { return fSorted; }

protected:
  std::vector<std::unique_ptr<TGlyphContainer>> fItems;
  bool fSorted = false;
};

}  // namespace vf
