/*
 * Builds and searches the item list of the glyph and class pickers. BuildFromKerningSet empties
 * the list, adds the classes that pass the filters, then the glyphs that none of those classes
 * already stands for, and sorts the result. The items hold plain pointers to classes and glyphs
 * they do not own, so the list has to be built again after the feature set's classes or the font's
 * glyphs change. The lookup methods compare these pointers, not names, and give positions in the
 * sorted order.
 */
#include "ui/designer/kerning/kernlistboxview.h"

#include <algorithm>
#include <unordered_set>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "layout/glyphclass.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

// A null glyph passes whichever filter is set. A glyph whose type is not among the cases passes
// under fgtAll alone.
bool TypeMatches(TFilterGlyphType aFilter, const TGlyphContainer* aGlyph) {
  if (aFilter == TFilterGlyphType::fgtAll) return true;
  if (!aGlyph) return true;
  switch (aGlyph->OTTypeUsed()) {
    case TGlyphOpenTypeType::gotUnassigned: return aFilter == TFilterGlyphType::fgtUnassigned;
    case TGlyphOpenTypeType::gotBase: return aFilter == TFilterGlyphType::fgtBase;
    case TGlyphOpenTypeType::gotLigature: return aFilter == TFilterGlyphType::fgtLigature;
    case TGlyphOpenTypeType::gotMark: return aFilter == TFilterGlyphType::fgtMark;
    case TGlyphOpenTypeType::gotComponent: return aFilter == TFilterGlyphType::fgtComponent;
    default: return false;
  }
}

}  // namespace

std::string TKernListBoxItem::GetName() const {
  if (fClass) return fClass->GetDisplayName();
  return fGlyph ? fGlyph->Name() : std::string();
}

// An item for a class answers at once; an item for a glyph needs a search, and own stays null when
// that finds nothing.
TGlyphClass* TKernListBoxItem::ClassOf(TOpenTypeFeatureSet& aFeatureSet) const {
  if (fClass) return fClass;
  TGlyphClass* own = nullptr;
  if (fGlyph) aFeatureSet.GlyphClasses().FindByGlyph(fGlyph, own);
  return own;
}

TKernListBoxItem* TKernListBoxView::Items(int aIndex) const {
  // An index out of range gives null, so callers can pass a list box's -1 for no selection.
  return aIndex >= 0 && aIndex < Count() ? fItems[static_cast<size_t>(aIndex)].get() : nullptr;
}

void TKernListBoxView::BuildFromKerningSet(TFontContainer& aFontContainer, TOpenTypeFeatureSet& aFeatureSet,
                                           bool aAllowClass0, TFilterClassGlyph aFilterClassGlyph,
                                           TFilterGlyphType aFilterGlyphType, const std::string& aFilter) {
  Clear();
  TGlyphClassList& classes = aFeatureSet.GlyphClasses();
  // Holds the classes listed so far. The glyph loop reads it to leave out a glyph whose class is
  // already shown.
  std::unordered_set<const TGlyphClass*> added;
  auto classPasses = [&](TGlyphClass* aClass) {
    // Class 0 stands for the glyphs in no class; it holds none itself.
    if (!aClass || (aClass->fGlyphs.empty() && aClass != classes.Class0())) return false;
    if (aFilterClassGlyph == TFilterClassGlyph::fcgClasses && aClass->IsSingleClass()) return false;
    if (!aFilter.empty() && aClass->GetDisplayName().find(aFilter) == std::string::npos) return false;
    // Class 0 has to be settled before the next line, because front() on its empty glyph list
    // would be undefined. It has no glyph whose type could match, so it appears only without a
    // type filter.
    if (aClass == classes.Class0()) return aFilterGlyphType == TFilterGlyphType::fgtAll;
    return TypeMatches(aFilterGlyphType, aClass->fGlyphs.front());
  };
  if (aFilterClassGlyph != TFilterClassGlyph::fcgGlyphs) {
    if (aAllowClass0 && classPasses(classes.Class0())) {
      fItems.push_back(std::make_unique<TKernListBoxItem>(classes.Class0()));
      added.insert(classes.Class0());
    }
    for (int i = 0; i < classes.Count(); ++i)
      if (classPasses(classes[i])) {
        fItems.push_back(std::make_unique<TKernListBoxItem>(classes[i]));
        added.insert(classes[i]);
      }
  }
  if (aFilterClassGlyph != TFilterClassGlyph::fcgClasses) {
    for (int i = 0; i < aFontContainer.Count(); ++i) {
      TGlyphContainer* glyph = aFontContainer.Items(i);
      if (!glyph) continue;
      TGlyphClass* own = nullptr;
      // A glyph is left out only when its class really got into the list. If the class was
      // filtered away, the glyph is still tested on its own name and type.
      if (!added.empty() && classes.FindByGlyph(glyph, own) && added.count(own)) continue;
      if (!aFilter.empty() && glyph->Name().find(aFilter) == std::string::npos) continue;
      if (!TypeMatches(aFilterGlyphType, glyph)) continue;
      fItems.push_back(std::make_unique<TKernListBoxItem>(glyph));
    }
  }
  // Classes first, by primary glyph and then the larger first; glyphs by index.
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
    if ((a->fClass != nullptr) != (b->fClass != nullptr)) return a->fClass != nullptr;
    if (a->fClass) {
      const int ia = a->fClass->PrimaryGlyphIndex(), ib = b->fClass->PrimaryGlyphIndex();
      if (ia != ib) return ia < ib;
      // With the same primary glyph, a class of 9 glyphs comes before one of 5.
      return a->fClass->Count() > b->fClass->Count();
    }
    return a->fGlyph->GlyphIndex() < b->fGlyph->GlyphIndex();
  });
}

int TKernListBoxView::IndexOfClass(const TGlyphClass* aClass) const {
  if (!aClass) return -1;
  for (int i = 0; i < Count(); ++i)
    if (fItems[static_cast<size_t>(i)]->fClass == aClass) return i;
  // In a list without the class itself, a single-glyph class is found through its glyph's item.
  if (aClass->IsSingleClass() && !aClass->fGlyphs.empty())
    for (int i = 0; i < Count(); ++i)
      if (fItems[static_cast<size_t>(i)]->fGlyph == aClass->fGlyphs.front()) return i;
  return -1;
}

TKernListBoxItem* TKernListBoxView::ItemByClass(const TGlyphClass* aClass) const {
  for (const auto& item : fItems)
    if (item->fClass == aClass) return item.get();
  return nullptr;
}

int TKernListBoxView::IndexOfSame(const TKernListBoxItem& aItem) const {
  for (int i = 0; i < Count(); ++i) {
    const TKernListBoxItem& item = *fItems[static_cast<size_t>(i)];
    if (item.fClass == aItem.fClass && item.fGlyph == aItem.fGlyph) return i;
  }
  return -1;
}

}  // namespace vf
