// The two kinds of glyph list: TGlyphListEx owns its glyphs (the font's glyph
// list, the glyphs removed during an update bracket); TGlyphContainerList
// only refers to glyphs that live elsewhere (the lists handed to listeners).
#pragma once

#include <memory>
#include <vector>

namespace vf {

class TGlyphContainer;

class TGlyphContainerList : public std::vector<TGlyphContainer*> {};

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

protected:
  std::vector<std::unique_ptr<TGlyphContainer>> fItems;
};

}  // namespace vf
