#include "layout/glyphpositioning.h"

#include <algorithm>

// Only the glyph's declaration is used: the pointer conversion to the
// interface it implements, no code of the font library.
#include "font/glyphcontainer.h"
#include "fontdata/anchors.h"
#include "fontdata/gposvalues.h"
#include "fontdata/lookuptypes.h"
#include "foundation/format.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gsubsimpleitem.h"

namespace vf {

std::vector<IGlyphPositioning*> TGlyphPositioning::GetSegmentGlyphs() const {
  if (!fScriptSegment) return {const_cast<TGlyphPositioning*>(this)};
  std::vector<IGlyphPositioning*> glyphs;
  for (int i = 0; i < fScriptSegment->Count(); ++i) glyphs.push_back(fScriptSegment->Items(i));
  return glyphs;
}

TGlyphPositioning* TScriptSegment::NewRecord(const TGlyphPositioning* aSource) {
  if (fRecordBlockUsed == fRecordBlockSize) {
    // Blocks double up to a size that wastes little on a long run.
    fRecordBlockSize = std::clamp<size_t>(2 * fRecordBlockSize, 32, 1024);
    fRecordBlocks.push_back(std::make_unique<TGlyphPositioning[]>(fRecordBlockSize));
    fRecordBlockUsed = 0;
  }
  TGlyphPositioning* record = &fRecordBlocks.back()[fRecordBlockUsed++];
  if (aSource) *record = *aSource;
  return record;
}

TGlyphPositioning* TScriptSegment::Add(TSmartChar* aSmartChar, TGlyphContainer* aGlyph) {
  TGlyphPositioning* glyph = NewRecord(nullptr);
  glyph->fSmartChar = aSmartChar;
  glyph->fScriptSegment = this;
  glyph->fGlyph = aGlyph;
  fGlyphs.push_back(glyph);
  return glyph;
}

ISmartTextGlyph* TGlyphPositioning::GetGlyph() const { return fGlyph; }

bool TScriptSegment::DoProcess(uint32_t, int) { return true; }

}  // namespace vf

// --- run operations

namespace vf {

bool TScriptSegment::IgnoreGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const {
  const TGlyphPositioning& p = *Items(aIndex);
  switch (p.fOTType) {
    case TGlyphOpenTypeType::gotBase:
      return (aLookupFlags & cLookupFlagIgnoreBaseGlyphs) != 0;
    case TGlyphOpenTypeType::gotLigature:
      return (aLookupFlags & cLookupFlagIgnoreLigatures) != 0;
    case TGlyphOpenTypeType::gotMark:
      if (aLookupFlags & cLookupFlagIgnoreMarks) return true;
      if ((aLookupFlags & cLookupFlagUseMarkFilteringSet) && aFilterClass) return !aFilterClass->ContainsGlyph(p.fGlyph);
      return false;
    default:
      return false;
  }
}

int TScriptSegment::GetNextCompGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const {
  for (int i = aIndex + 1; i < Count(); ++i)
    if (!IgnoreGlyph(i, aLookupFlags, aFilterClass)) return i;
  return -1;
}

int TScriptSegment::GetPrevCompGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const {
  for (int i = std::min(aIndex, Count()) - 1; i >= 0; --i)
    if (!IgnoreGlyph(i, aLookupFlags, aFilterClass)) return i;
  return -1;
}

void TScriptSegment::ResetSequence() {
  for (auto& glyph : fGlyphs) glyph->fInSequence = false;
}

int TScriptSegment::SequenceIndex(int aNumber) const {
  if (aNumber < 0) return -1;
  for (int i = 0; i < Count(); ++i)
    if (fGlyphs[static_cast<size_t>(i)]->fInSequence && aNumber-- == 0) return i;
  return -1;
}

void TScriptSegment::StoreSubstitutionSingle(int aIndex, const TGSUBSimpleItem&, TGlyphContainer* aOutput,
                                             TGlyphContainer*) {
  Items(aIndex)->fGlyph = aOutput;
}

void TScriptSegment::StoreSubstitutionMultiple(int aIndex, const TGSUBSimpleItem& aItem, int aInputIndex) {
  const TGlyphClassReferenceList& output = *aItem.fOutput;
  if (output.Count() == 0) {
    StoreWarning(SafeFormat("Substitution (index %d - %s) is used as delete which is strongly discouraged",
                            {aIndex, aItem.fInput->Description()}));
    fGlyphs.erase(fGlyphs.begin() + aIndex);
    SetRunIndex(aIndex - 1);
    return;
  }
  const TGlyphPositioning source = *Items(aIndex);
  std::vector<TGlyphPositioning*> created;
  for (const TGlyphClass* c : output) {
    if (c->Count() == 0) continue;
    TGlyphPositioning* p = NewRecord(&source);
    p->fGlyph = c->Count() > aInputIndex ? c->fGlyphs[static_cast<size_t>(aInputIndex)] : c->fGlyphs.front();
    created.push_back(p);
  }
  fGlyphs.erase(fGlyphs.begin() + aIndex);
  const int n = static_cast<int>(created.size());
  fGlyphs.insert(fGlyphs.begin() + aIndex, created.begin(), created.end());
  // The run goes on behind the new glyphs.
  SetRunIndex(aIndex + n - 1);
}

void TScriptSegment::StoreSubstitutionLigature(int aIndex, const TGSUBSimpleItem&, TGlyphContainer* aOutput,
                                               bool aAllMarks, const std::vector<int>& aRecords) {
  TGlyphPositioning& lig = *Items(aIndex);
  lig.fGlyph = aOutput;
  if (!aAllMarks) {
    lig.fLigatureIndex = ++fLastLigatureIndex;
    lig.fComponentIndex = 0;
    lig.fOTType = TGlyphOpenTypeType::gotLigature;
  }
  // Marks between the components now belong to the component before them.
  const int last = aRecords.empty() ? aIndex : aRecords.back();
  int component = 0;
  size_t next = 1;
  for (int i = aIndex + 1; i <= last; ++i) {
    if (next < aRecords.size() && aRecords[next] == i) {
      ++component;
      ++next;
      continue;
    }
    if (!aAllMarks && Items(i)->ActsAsMark()) {
      Items(i)->fLigatureIndex = lig.fLigatureIndex;
      Items(i)->fComponentIndex = component + 1;
    }
  }
  for (size_t k = aRecords.size(); k-- > 1;) fGlyphs.erase(fGlyphs.begin() + aRecords[k]);
}

int TScriptSegment::RandomBelow(int aCount) {
  if (aCount <= 0) return 0;
  if (!fRandom) fRandom.emplace(0x5EED);
  return std::uniform_int_distribution<int>(0, aCount - 1)(*fRandom);
}

}  // namespace vf

// --- run operations of the positioning kinds

namespace vf {

namespace {

void AddValue(TGlyphPositioning& aGlyph, const TOTGPOSValue& aValue) {
  aGlyph.fXPlacementVal += aValue.fXPlacement;
  aGlyph.fYPlacementVal += aValue.fYPlacement;
  aGlyph.fXAdvance += aValue.fXAdvance;
  aGlyph.fYAdvance += aValue.fYAdvance;
}

}  // namespace

void TScriptSegment::StoreSingle(int aIndex, const TAbstractFeatureSetObject&, TGlyphContainer*,
                                 const TOTGPOSValue& aValue) {
  AddValue(*Items(aIndex), aValue);
}

void TScriptSegment::StorePair(int aIndex, int aNextIndex, bool aSecondValuePresent, const TOTGPOSValue& aSecondValue,
                               const TOTGPOSValue& aFirstValue, TGlyphContainer*, TGlyphContainer*,
                               const TAbstractFeatureSetObject&) {
  AddValue(*Items(aIndex), aFirstValue);
  AddValue(*Items(aNextIndex), aSecondValue);
  Items(aNextIndex)->fPairedWith = Items(aIndex);
  if (aFirstValue.Empty() && aSecondValue.Empty()) StoreInfo("no change");
  const int next = aSecondValuePresent ? aNextIndex : aIndex;
  if (next < fRunIndex) {
    StoreError("Illegal run index update!");
    return;
  }
  fRunIndex = next;
}

int TScriptSegment::GetPrecedingBaseGlyph(int aIndex, uint16_t aLookupFlags, TLookupKind aKind,
                                          const TGlyphClass* aFilterClass) const {
  for (int i = std::min(aIndex, Count()) - 1; i >= 0; --i) {
    if (IgnoreGlyph(i, aLookupFlags, aFilterClass)) continue;
    const TGlyphOpenTypeType type = Items(i)->fOTType;
    switch (aKind) {
      case TLookupKind::lkMarkToMark:
        return type == TGlyphOpenTypeType::gotMark ? i : -1;
      case TLookupKind::lkMarkToLigature:
        if (type == TGlyphOpenTypeType::gotLigature || type == TGlyphOpenTypeType::gotUnassigned) return i;
        break;
      default:
        if (type != TGlyphOpenTypeType::gotMark) return i;
        break;
    }
  }
  return -1;
}

namespace {

int16_t Coord(const TOTGPOSAnchor* aAnchor, bool aX) {
  if (!aAnchor || !aAnchor->Exists()) return 0;
  return aX ? aAnchor->fXCoord : aAnchor->fYCoord;
}

}  // namespace

void TScriptSegment::StoreMark(int aIndex, int aNextIndex, const TGlyphClass*, const TGlyphClass*, TGlyphContainer*,
                               TGlyphContainer*, int, const TOTGPOSAnchor* aAnchorFirst,
                               const TOTGPOSAnchor* aAnchorSecond, bool aIsCursive, bool aVerticalAdjustFirst) {
  TGlyphPositioning& first = *Items(aIndex);
  TGlyphPositioning& second = *Items(aNextIndex);
  if (!aIsCursive) {
    // Without a base anchor the mark stays where it is; a mark without its
    // own anchor attaches at its origin.
    if (!AnchorExists(aAnchorFirst)) return;
    // The mark's placement counts from its own pen position: back over the
    // advances between the base and the mark (in the direction of the run).
    int32_t between = 0;
    if (GetLTR())
      for (int k = aIndex; k < aNextIndex; ++k) between -= Items(k)->GetAdvanceWidth();
    else
      for (int k = aIndex + 1; k <= aNextIndex; ++k) between += Items(k)->GetAdvanceWidth();
    second.fXPlacementVal = first.fXPlacementVal + Coord(aAnchorFirst, true) - Coord(aAnchorSecond, true) + between;
    second.fYPlacementVal = first.fYPlacementVal + Coord(aAnchorFirst, false) - Coord(aAnchorSecond, false);
    second.fAttachTo = aIndex;
    second.fAttachCursive = false;
    return;
  }
  if (!AnchorExists(aAnchorFirst) || !AnchorExists(aAnchorSecond)) return;
  const int32_t exitX = aAnchorFirst->fXCoord, exitY = aAnchorFirst->fYCoord;
  const int32_t entryX = aAnchorSecond->fXCoord, entryY = aAnchorSecond->fYCoord;
  // Along the line: the first glyph ends at its exit, the second starts at
  // its entry.
  if (GetLTR()) {
    first.fXAdvance = exitX + first.fXPlacementVal - first.fFontAdvance;
    const int32_t d = entryX + second.fXPlacementVal;
    second.fXAdvance -= d;
    second.fXPlacementVal -= d;
  } else {
    const int32_t d = exitX + first.fXPlacementVal;
    first.fXAdvance -= d;
    first.fXPlacementVal -= d;
    second.fXAdvance = entryX + second.fXPlacementVal - second.fFontAdvance;
  }
  // Across the line: the child hangs on its parent.
  TGlyphPositioning& child = aVerticalAdjustFirst ? first : second;
  const int parent = aVerticalAdjustFirst ? aNextIndex : aIndex;
  child.fYPlacementVal = aVerticalAdjustFirst ? entryY - exitY : exitY - entryY;
  child.fAttachTo = parent;
  child.fAttachCursive = true;
  // A parent that hung on this child lets go, so that chains stay trees.
  TGlyphPositioning& other = *Items(parent);
  if (other.fAttachCursive && other.fAttachTo == (aVerticalAdjustFirst ? aIndex : aNextIndex)) {
    other.fAttachTo = -1;
    other.fAttachCursive = false;
    other.fYPlacementVal = 0;
  }
}

void TScriptSegment::AlignCursive() {
  // Resolved in order of the chains: a glyph's offset is final once its
  // parent's is. Depth-first with a guard against cycles.
  std::vector<int> state(fGlyphs.size(), 0);  // 0 open, 1 in progress, 2 done
  std::vector<int32_t> before(fGlyphs.size());
  for (size_t i = 0; i < fGlyphs.size(); ++i) before[i] = fGlyphs[i]->fYPlacementVal;
  const auto resolve = [&](auto&& aSelf, int aIndex) -> int32_t {
    TGlyphPositioning& g = *Items(aIndex);
    if (state[static_cast<size_t>(aIndex)] == 2 || !g.fAttachCursive || g.fAttachTo < 0 || g.fAttachTo >= Count()) {
      state[static_cast<size_t>(aIndex)] = 2;
      return g.fYPlacementVal;
    }
    if (state[static_cast<size_t>(aIndex)] == 1) return 0;
    state[static_cast<size_t>(aIndex)] = 1;
    g.fYPlacementVal += aSelf(aSelf, g.fAttachTo);
    state[static_cast<size_t>(aIndex)] = 2;
    return g.fYPlacementVal;
  };
  for (int i = 0; i < Count(); ++i) resolve(resolve, i);
  // Marks move with the glyph they are attached to (bases come first).
  std::vector<int32_t> moved(fGlyphs.size());
  for (int i = 0; i < Count(); ++i) {
    TGlyphPositioning& g = *Items(i);
    const auto at = static_cast<size_t>(i);
    if (!g.fAttachCursive && g.fAttachTo >= 0 && g.fAttachTo < i) {
      moved[at] = moved[static_cast<size_t>(g.fAttachTo)];
      g.fYPlacementVal += moved[at];
    } else {
      moved[at] = g.fYPlacementVal - before[at];
    }
  }
}

}  // namespace vf
