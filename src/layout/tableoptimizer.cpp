#include "layout/tableoptimizer.h"

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/gsubsimpleitem.h"
#include "layout/opentypecoveragetable.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

uint16_t PrimaryGlyph(const TGlyphClass* aClass) {
  const int index = aClass ? aClass->PrimaryGlyphIndex() : -1;
  return index < 0 ? 0 : static_cast<uint16_t>(index);
}

void CheckGlyphCount(int aCount, const char* aTable) {
  if (aCount > 0xFFFF) RaiseFontExceptionFmt("%s: %d glyphs do not fit", {std::string(aTable), aCount});
}

}  // namespace

TTableOptimizer::TTableOptimizer(TStream& aStream, bool aDummyMode)
    : fDummyMode(aDummyMode), fSubOffset(aStream.Position()), fStartOffset(fSubOffset) {}

uint16_t TTableOptimizer::OptStoreBytes(int64_t aOffsetPos, std::vector<uint8_t> aBytes) {
  const TOffsetField field{aOffsetPos, fSubOffset == fStartOffset ? -1 : fSubOffset};
  // Measuring shares as writing does, or it would find a larger size.
  const auto it = fShared.find(aBytes);
  if (it != fShared.end()) {
    fChildren[it->second].OffsetFields.push_back(field);
    return 0;
  }
  fShared.emplace(aBytes, fChildren.size());
  fChildren.push_back({std::move(aBytes), {field}});
  return 0;
}

uint16_t TTableOptimizer::OptStoreClassDefinition(TStream&, int64_t aOffsetPos, TOTClassDef& aClassDef, TOffsetFormat) {
  TMemoryStream child;
  aClassDef.SaveToStream(child);
  return OptStoreBytes(aOffsetPos, child.Bytes());
}

uint16_t TTableOptimizer::OptStoreVariationIndex(TStream&, int64_t aOffsetPos, const TVarValueRecord& aValueRecord,
                                                 TOffsetFormat) {
  TMemoryStream child;
  WriteBigEndianWord(child, aValueRecord.deltaSetOuterIndex);
  WriteBigEndianWord(child, aValueRecord.deltaSetInnerIndex);
  WriteBigEndianWord(child, 0x8000);
  return OptStoreBytes(aOffsetPos, child.Bytes());
}

uint16_t TTableOptimizer::OptStoreCoverage(TStream&, int64_t aOffsetPos, const TOpenTypeCoverageTable& aCoverage,
                                           TOffsetFormat) {
  TMemoryStream child;
  aCoverage.SaveToStream(child);
  return OptStoreBytes(aOffsetPos, child.Bytes());
}

uint16_t TTableOptimizer::OptStoreSequence(TStream&, int64_t aOffsetPos, const TGlyphClassReferenceList& aOutput,
                                           TOffsetFormat) {
  CheckGlyphCount(aOutput.Count(), "Sequence table");
  TMemoryStream child;
  WriteBigEndianWord(child, static_cast<uint16_t>(aOutput.Count()));
  for (const TGlyphClass* c : aOutput) WriteBigEndianWord(child, PrimaryGlyph(c));
  return OptStoreBytes(aOffsetPos, child.Bytes());
}

uint16_t TTableOptimizer::OptStoreAlternateSet(TStream&, int64_t aOffsetPos, const TGlyphClassReferenceList& aOutput,
                                               TOffsetFormat) {
  CheckGlyphCount(aOutput.GetTotalGlyphCount(), "AlternateSet table");
  TMemoryStream child;
  WriteBigEndianWord(child, static_cast<uint16_t>(aOutput.GetTotalGlyphCount()));
  for (const TGlyphClass* c : aOutput)
    for (const TGlyphContainer* g : c->fGlyphs) WriteBigEndianWord(child, static_cast<uint16_t>(c->Font().GlyphIndex(g)));
  return OptStoreBytes(aOffsetPos, child.Bytes());
}

uint16_t TTableOptimizer::OptStoreLigatureSet(TStream&, int64_t aOffsetPos,
                                              const TFeatureSetReferenceList<TGSUBSimpleItem>& aItems, TOffsetFormat) {
  CheckGlyphCount(aItems.Count(), "LigatureSet table");
  TMemoryStream child;
  WriteBigEndianWord(child, static_cast<uint16_t>(aItems.Count()));
  int64_t offset = 2 + 2 * static_cast<int64_t>(aItems.Count());
  for (const TGSUBSimpleItem* item : aItems) {
    if (offset > 0xFFFF) RaiseFontExceptionFmt("LigatureSet table: offset %d does not fit", {static_cast<int>(offset)});
    WriteBigEndianWord(child, static_cast<uint16_t>(offset));
    offset += 4 + 2 * static_cast<int64_t>(std::max(item->fInput->Count() - 1, 0));
  }
  for (const TGSUBSimpleItem* item : aItems) {
    const TGlyphClassReferenceList& input = *item->fInput;
    CheckGlyphCount(input.Count(), "Ligature table");
    WriteBigEndianWord(child, PrimaryGlyph(item->fOutput->Count() ? (*item->fOutput)[0] : nullptr));
    WriteBigEndianWord(child, static_cast<uint16_t>(input.Count()));
    for (int k = 1; k < input.Count(); ++k) WriteBigEndianWord(child, PrimaryGlyph(input[k]));
  }
  return OptStoreBytes(aOffsetPos, child.Bytes());
}

void TTableOptimizer::ProcessAll(TStream& aStream, int64_t aPosition) {
  aStream.Seek(0, TSeekOrigin::soEnd);
  for (const TChild& child : fChildren) {
    const int64_t at = aStream.Position();
    aStream.WriteBuffer(child.Bytes.data(), child.Bytes.size());
    const int64_t end = aStream.Position();
    for (const TOffsetField& field : child.OffsetFields) {
      const int64_t offset = at - (field.Base < 0 ? aPosition : field.Base);
      // Measuring places the tables only: an offset too far is the caller's
      // finding (the size), not an error.
      if (offset > 0xFFFF && fDummyMode) continue;
      if (offset > 0xFFFF)
        RaiseFontExceptionFmt("Child table offset %d does not fit into 16 bits", {static_cast<int>(offset)});
      aStream.SetPosition(field.Position);
      WriteBigEndianWord(aStream, static_cast<uint16_t>(offset));
    }
    aStream.SetPosition(end);
  }
  fChildren.clear();
  fShared.clear();
}

}  // namespace vf
