// TVOLTLinkerData: the glyphs a VOLT project declares ("DEF_GLYPH"), each
// binding the project's glyph name, glyph ID, Unicode value, glyph type and
// ligature component count to the font glyph it resolved to. The parser
// finds glyphs, expands ranges in glyph-ID order and learns glyph types from
// it, and copies types, counts and names onto the font's glyphs once the
// whole compilation succeeded.
//
// Searches answer what a scan from the first entry would: the first entry
// of a name or glyph wins. They go through indexes (name, glyph, and the
// glyph-ID order for ranges), so a project of tens of thousands of glyphs
// costs no quadratic time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "layout/featuresetobject.h"

namespace vf {

class TGlyphContainer;
class TOpenTypeFeatureSet;

class TVOLTLinkerEntry : public TAbstractFeatureSetObject {
public:
  explicit TVOLTLinkerEntry(TOpenTypeFeatureSet* aFeatureSet) : TAbstractFeatureSetObject(aFeatureSet) {}

  TGlyphContainer* Glyph = nullptr;  // not owned; set through TVOLTLinkerData::SetGlyph
  int32_t VoltGlyphId = 0;
  std::string VoltName;
  int32_t VoltUnicode = 0;
  TGlyphOpenTypeType VoltType = TGlyphOpenTypeType::gotUnassigned;
  int32_t Components = 0;

  bool IsMarkGlyph() const { return VoltType == TGlyphOpenTypeType::gotMark; }
  bool IsLigatureGlyph() const { return VoltType == TGlyphOpenTypeType::gotLigature; }

private:
  friend class TVOLTLinkerData;
  size_t fOrder = 0;     // declaration position
  size_t fPosition = 0;  // position in the list
};

using TVOLTLinkerReferenceList = std::vector<TVOLTLinkerEntry*>;

class TVOLTLinkerData {
public:
  enum class TSortField : uint8_t { sfNone, sfGlyphId };

  explicit TVOLTLinkerData(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}

  int Count() const { return static_cast<int>(fItems.size()); }
  TVOLTLinkerEntry& operator[](int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  TSortField SortedField() const { return fSortedField; }

  // A new entry at the end, named aVoltName.
  TVOLTLinkerEntry& Add(const std::string& aVoltName);
  // Binds the entry to its font glyph.
  void SetGlyph(TVOLTLinkerEntry& aEntry, TGlyphContainer* aGlyph);

  bool FindByVoltName(const std::string& aVoltName, TVOLTLinkerEntry*& aEntry) const;
  bool FindByGlyph(const TGlyphContainer* aGlyph, TVOLTLinkerEntry*& aEntry) const;
  bool FindByFontName(const std::string& aName, TVOLTLinkerEntry*& aEntry) const;
  int IndexOfVoltName(const std::string& aVoltName) const;

  // By ascending glyph ID, ties in declaration order; once.
  void SortByGlyphId();
  // The entries from aFrom to aTo in glyph-ID order; false (nothing added)
  // when either is not declared or aTo comes before aFrom.
  bool GetRange(const std::string& aFrom, const std::string& aTo, TVOLTLinkerReferenceList& aItems);
  bool GetRange(const std::string& aFrom, const std::string& aTo, std::vector<std::string>& aNames);

  bool IsGlyphMarkGlyph(const TGlyphContainer* aGlyph) const;
  bool IsGlyphLigatureGlyph(const TGlyphContainer* aGlyph) const;
  bool IsGlyphMarkGlyphByFontName(const std::string& aName) const;
  bool IsGlyphMarkGlyphByVoltName(const std::string& aVoltName) const;

private:
  TOpenTypeFeatureSet* fFeatureSet;
  std::vector<std::unique_ptr<TVOLTLinkerEntry>> fItems;
  TSortField fSortedField = TSortField::sfNone;
  std::unordered_map<std::string, TVOLTLinkerEntry*> fByName;
  std::unordered_map<const TGlyphContainer*, TVOLTLinkerEntry*> fByGlyph;
};

}  // namespace vf
