/*
 * Lays out a font's GDEF table in the stream: a zeroed header first, then the parts, and last the
 * real header over the zeros. SaveToStream drives this. It has the caret list built in a memory
 * stream of its own, chooses the minor version, and notes where a part begins as it appends it.
 * Glyph classes or carets without content are left out and their header offsets stay 0. The
 * feature set's filter classes have to be complete before the call, since their order numbers the
 * mark glyph sets.
 */
#include "layout/gdefwriter.h"

#include <string>

#include "fontdata/classdefs.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "layout/glyphclass.h"
#include "layout/layoutfont.h"
#include "layout/opentypecoveragetable.h"
#include "layout/opentypefeatureset.h"
#include "layout/tableoptimizer.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "variation/itemvariationstore.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

// An offset of 65535 still passes and 65536 raises. Without the check the cast would keep the low
// 16 bits and the header would point at the wrong bytes.
uint16_t HeaderOffset(const TGDEFOpenTypeFeatureSetWriter& aWriter, int64_t aOffset, const char* aWhat) {
  if (aOffset > 0xFFFF)
    aWriter.RaiseError("GDEF table: the %s lies %d bytes from the table's start, beyond a 16-bit offset",
                       {std::string(aWhat), aOffset});
  return static_cast<uint16_t>(aOffset);
}

}  // namespace

TExceptionClass TGDEFOpenTypeFeatureSetWriter::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

void TGDEFOpenTypeFeatureSetWriter::AddGlyphClass(std::vector<uint8_t>& aClassOf, int aGlyphId, int aClass) const {
  if (aGlyphId < 0) return;
  // The list grows just far enough: glyph 7 on an empty list makes eight entries, 0 to 6 of them
  // without a class. It must grow before the reference below is taken, because resizing may move
  // the entries.
  if (static_cast<size_t>(aGlyphId) >= aClassOf.size()) aClassOf.resize(static_cast<size_t>(aGlyphId) + 1, 0);
  uint8_t& earlier = aClassOf[static_cast<size_t>(aGlyphId)];
  if (earlier == 0 || earlier == 1 || earlier == 2) {
    earlier = static_cast<uint8_t>(aClass);
    return;
  }
  if (earlier == 3) return;
  RaiseError("Cannot add glyphid \"%d\" to class \"%d\" because it is already defined in class \"%d\"",
             {aGlyphId, aClass, static_cast<int>(earlier)});
}

// Gathers the classes by glyph id first and then hands them to aClassDef in ascending glyph order.
// Glyphs of other types, and those beyond the last classified glyph, get no entry. A false result
// makes SaveToStream leave the definition out.
bool TGDEFOpenTypeFeatureSetWriter::BuildGlyphClassDef(TOTClassDef& aClassDef) const {
  const ILayoutFont* font = fFeatureSet->fLayoutFont;
  if (!font) return false;
  std::vector<uint8_t> classOf;
  for (int i = 0; i < font->GlyphCount(); ++i) {
    const TGlyphOpenTypeType type = font->GlyphOTTypeUsed(font->Glyph(i));
    switch (type) {
      case TGlyphOpenTypeType::gotBase:
      case TGlyphOpenTypeType::gotLigature:
      case TGlyphOpenTypeType::gotMark:
      case TGlyphOpenTypeType::gotComponent:
        // The enumerator's value is written as the class number, so the values of these four types
        // must stay equal to the class numbers of the format.
        AddGlyphClass(classOf, i, static_cast<int>(type));
        break;
      default:
        break;
    }
  }
  bool any = false;
  aClassDef.Clear();
  for (size_t g = 0; g < classOf.size(); ++g)
    if (classOf[g]) {
      aClassDef.AddSingle(classOf[g], static_cast<GlyphID>(g));
      any = true;
    }
  return any;
}

// Leaves aCarets empty when there is no font, no anchor store, no caret class or no glyph with
// carets; SaveToStream takes the empty stream as the sign to omit the list.
void TGDEFOpenTypeFeatureSetWriter::BuildLigCaretList(TStream& aCarets) {
  const ILayoutFont* font = fFeatureSet->fLayoutFont;
  TGlyphAnchors* anchors = font ? font->GlyphAnchors() : nullptr;
  if (!anchors) return;
  const TAnchorClass* caret = anchors->AnchorClasses().FindClass("caret");
  if (!caret) return;
  TFontAccess& glyphs = anchors->Font().Glyphs();
  TOpenTypeCoverageTable coverage(fFeatureSet);
  std::vector<const TVarAnchorSet*> sets;
  for (int i = 0; i < font->GlyphCount() && glyphs.ValidGlyphId(i); ++i)
    if (const TVarAnchorSet* set = anchors->FindAnchorSet(glyphs.GlyphAt(i), caret, false)) {
      // Coverage and sets grow together in ascending glyph order, so the glyph with coverage index
      // k is the one whose carets are in sets[k]. The offsets written below rely on that pairing.
      coverage.Add(static_cast<GlyphID>(i));
      sets.push_back(set);
    }
  if (sets.empty()) return;
  if (sets.size() > 0xFFFF) RaiseError("GDEF table: %d glyphs with ligature carets do not fit", {sets.size()});
  TTableOptimizer optimizer(aCarets, aCarets.Position());
  optimizer.fCompressOTLF = fCompressOTLF;
  WriteBigEndianWord(aCarets, static_cast<uint16_t>(optimizer.OptStoreCoverage(aCarets, aCarets.Position(), coverage)));
  WriteBigEndianWord(aCarets, static_cast<uint16_t>(sets.size()));
  for (const TVarAnchorSet* set : sets)
    WriteBigEndianWord(aCarets, static_cast<uint16_t>(optimizer.OptStoreLigatureGlyph(aCarets, aCarets.Position(), *set,
                                                                                      *fFeatureSet)));
  // Runs after the whole head is written, when the optimizer has been given the coverage and every
  // ligature glyph together with the position of its offset word.
  optimizer.ProcessAll(aCarets);
}

void TGDEFOpenTypeFeatureSetWriter::SaveToStream(TStream& aStream) {
  fStartPos = aStream.Position();
  // Offsets in the caret list count from its own start, so the finished block can be copied to
  // wherever it falls in the table.
  TMemoryStream carets;
  BuildLigCaretList(carets);

  const ILayoutFont* font = fFeatureSet->fLayoutFont;
  const TItemVariationStore* store = font ? font->ItemVariationStore() : nullptr;
  const TVariationAxes* axes = font ? font->VariationAxes() : nullptr;
  const bool withStore = store && !store->IsEmpty() && axes;
  // A filled variation store gives 3 even without filter classes, and the mark glyph set list is
  // then written with a count of 0. One filter class and no store give 2.
  const int minor = withStore ? 3 : fFeatureSet->fFilterClasses.Count() > 0 ? 2 : 0;
  // Two version words and four offset words take 12 bytes, the mark glyph set offset makes it 14,
  // and the 32-bit store offset 18.
  const int headerSize = minor == 3 ? 18 : minor == 2 ? 14 : 12;

  aStream.SetPosition(fStartPos);
  for (int i = 0; i < headerSize; ++i) aStream.WriteBuffer("\0", 1);
  uint16_t glyphClassDef = 0, ligCaretList = 0, markGlyphSetsDef = 0;
  uint32_t itemVarStore = 0;

  TOTClassDef classDef;
  if (BuildGlyphClassDef(classDef)) {
    glyphClassDef = HeaderOffset(*this, aStream.Position() - fStartPos, "glyph class definition");
    classDef.SaveToStream(aStream);
  }
  if (carets.Size() > 0) {
    ligCaretList = HeaderOffset(*this, aStream.Position() - fStartPos, "ligature caret list");
    aStream.WriteBuffer(carets.Memory(), static_cast<size_t>(carets.Size()));
  }
  if (minor >= 2) {
    const int64_t sets = aStream.Position();
    markGlyphSetsDef = HeaderOffset(*this, sets - fStartPos, "mark glyph set list");
    const TGlyphClassReferenceList& filters = fFeatureSet->fFilterClasses;
    if (filters.Count() > 0xFFFF) RaiseError("GDEF table: %d mark glyph sets do not fit", {filters.Count()});
    WriteBigEndianWord(aStream, 1);
    WriteBigEndianWord(aStream, static_cast<uint16_t>(filters.Count()));
    const int64_t offsets = aStream.Position();
    for (int i = 0; i < filters.Count(); ++i) WriteBigEndianCardinal(aStream, 0);
    for (int i = 0; i < filters.Count(); ++i) {
      const int64_t at = aStream.Position();
      TOpenTypeCoverageTable coverage(fFeatureSet);
      // A null entry still gets an empty coverage table, so that the sets after it keep their
      // index.
      if (const TGlyphClass* c = filters[i]) c->BuildCoverageTable(coverage);
      coverage.SortByGlyphIndex();
      coverage.SaveToStream(aStream);
      const int64_t end = aStream.Position();
      aStream.SetPosition(offsets + 4 * static_cast<int64_t>(i));
      // Set offsets count from the start of this list, not of the table. With two sets the head
      // takes 4 + 8 bytes, so the first coverage lies at 12.
      WriteBigEndianCardinal(aStream, static_cast<uint32_t>(at - sets));
      aStream.SetPosition(end);
    }
  }
  if (minor == 3) {
    const int64_t at = aStream.Position() - fStartPos;
    if (at > 0xFFFFFFFF) RaiseError("GDEF table too large for its item variation store offset");
    itemVarStore = static_cast<uint32_t>(at);
    store->SaveToStream(aStream, *axes);
  }
  const int64_t end = aStream.Position();
  aStream.SetPosition(fStartPos);
  WriteBigEndianWord(aStream, 1);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(minor));
  WriteBigEndianWord(aStream, glyphClassDef);
  WriteBigEndianWord(aStream, 0);
  WriteBigEndianWord(aStream, ligCaretList);
  WriteBigEndianWord(aStream, 0);
  if (minor >= 2) WriteBigEndianWord(aStream, markGlyphSetsDef);
  if (minor >= 3) WriteBigEndianCardinal(aStream, itemVarStore);
  aStream.SetPosition(end);
}

}  // namespace vf
