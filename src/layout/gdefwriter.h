// TGDEFOpenTypeFeatureSetWriter: the GDEF table of a font from its feature
// set and glyphs. Glyph classes come from each glyph's OpenType type as used,
// ligature carets from the glyphs' anchors of the anchor class "caret" (one
// CaretValue per anchor of the default master, sharing equal LigGlyph
// tables), mark glyph sets from the feature set's filter classes (which the
// GSUB and GPOS writer fills with the classes its lookups name, in index
// order) and the item variation store of a variable font. Version 1.3 when
// the store holds data, else 1.2 when there are filter classes, else 1.0.
//
// Mark attachment classes are never written as a class definition: the
// model keeps a lookup's mark attachment class as its filter class, which
// is written as a mark glyph set. The attachment point list is not written.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

class TStream;
class TOpenTypeFeatureSet;
class TOTClassDef;

class TGDEFOpenTypeFeatureSetWriter : public TObjectEx {
public:
  explicit TGDEFOpenTypeFeatureSetWriter(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}

  TExceptionClass ExceptionClass() const override;

  TOpenTypeFeatureSet* fFeatureSet;  // not owned
  // Where the table begins; its header offsets count from here.
  int64_t fStartPos = 0;
  // Compact placement of the ligature caret list's child tables.
  bool fCompressOTLF = false;

  // Writes the table at the stream's position and leaves the stream behind
  // it. The header is written last: a failure leaves it unwritten.
  void SaveToStream(TStream& aStream);

  // Puts the glyph into class aClass (1 base, 2 ligature, 3 mark, 4
  // component) of the glyph classes by glyph id in aClassOf (0: none yet).
  // A glyph already in class 1 or 2 moves, one in class 3 stays, and one in
  // class 4 raises.
  void AddGlyphClass(std::vector<uint8_t>& aClassOf, int aGlyphId, int aClass) const;

private:
  void BuildLigCaretList(TStream& aCarets);
  // Whether any glyph received a class.
  bool BuildGlyphClassDef(TOTClassDef& aClassDef) const;
};

}  // namespace vf
