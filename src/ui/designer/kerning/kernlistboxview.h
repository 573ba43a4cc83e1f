// TKernListBoxView: the items the glyph-and-class pickers show, a filtered,
// sorted list of a feature set's classes and a font's glyphs. A class that
// stands for one glyph (a single-glyph class) is the glyph: "Classes" leaves
// it out, "Glyphs" lists its glyph, and "Classes and Glyphs" lists it once,
// as a class, without its glyph again. Filters match names case-sensitively
// as parts of them; a type filter matches the glyph's OpenType type in use
// (a class by its primary glyph). Plain C++: the list boxes show the items
// through the glyph painters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vf {

class TFontContainer;
class TGlyphClass;
class TGlyphContainer;
class TOpenTypeFeatureSet;

enum class TFilterClassGlyph : uint8_t { fcgBoth, fcgClasses, fcgGlyphs };
enum class TFilterGlyphType : uint8_t { fgtAll, fgtUnassigned, fgtBase, fgtLigature, fgtMark, fgtComponent };

// One item: a class or a glyph, exactly one of them set.
class TKernListBoxItem {
public:
  explicit TKernListBoxItem(TGlyphClass* aClass) : fClass(aClass) {}
  explicit TKernListBoxItem(TGlyphContainer* aGlyph) : fGlyph(aGlyph) {}
  TGlyphClass* fClass = nullptr;
  TGlyphContainer* fGlyph = nullptr;
  // The class's display name or the glyph's name.
  std::string GetName() const;
  // The class, or the feature set's single-glyph class of the glyph (nil
  // when it has none).
  TGlyphClass* ClassOf(TOpenTypeFeatureSet& aFeatureSet) const;
};

class TKernListBoxView {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TKernListBoxItem* Items(int aIndex) const;
  void Clear() { fItems.clear(); }

  // Classes first when the kind lets them in (class 0 first when
  // aAllowClass0), then the glyphs; classes by their primary glyph's index,
  // the larger class first on a tie, glyphs by index.
  void BuildFromKerningSet(TFontContainer& aFontContainer, TOpenTypeFeatureSet& aFeatureSet, bool aAllowClass0,
                           TFilterClassGlyph aFilterClassGlyph, TFilterGlyphType aFilterGlyphType,
                           const std::string& aFilter);
  // The item of the class, or the glyph item of a single-glyph class's
  // primary glyph; -1 when none.
  int IndexOfClass(const TGlyphClass* aClass) const;
  // The item whose class is aClass, nil when none.
  TKernListBoxItem* ItemByClass(const TGlyphClass* aClass) const;
  // The item showing the same class or glyph as aItem; -1 when none.
  int IndexOfSame(const TKernListBoxItem& aItem) const;

private:
  std::vector<std::unique_ptr<TKernListBoxItem>> fItems;
};

}  // namespace vf
