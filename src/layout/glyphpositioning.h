// TGlyphPositioning and TScriptSegment: the glyphs of a shaped text run as the
// shaping engine hands them out. This holds what smart text reads of them so
// far: the item each glyph was produced from, its script segment and its font
// glyph.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/lookuptypes.h"
#include "foundation/smarttext.h"

namespace vf {

class TGlyphContainer;
class TScriptSegment;
class TAbstractFeatureSetLookupSub;
class TGlyphClass;
class TGSUBSimpleItem;
class TAbstractFeatureSetObject;
class TAbstractFeatureSetLookup;
class TContextRule;
class TBaseLayer;
class TOpenTypeFeature;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureVariation;
class TVarFeatureSubstitution;
class TOpenTypeFeatureTagRecList;
class TOTGPOSValue;
class TOTGPOSAnchor;

class TGlyphPositioning : public IGlyphPositioning {
public:
  TSmartChar* fSmartChar = nullptr;          // not owned
  TScriptSegment* fScriptSegment = nullptr;  // the segment that holds this glyph
  TGlyphContainer* fGlyph = nullptr;         // not owned: the font owns its glyphs
  // The ligature this glyph is (or, for a mark, follows) and the component
  // of that ligature a mark belongs to; 0 for none.
  int32_t fLigatureIndex = 0;
  int32_t fComponentIndex = 0;
  bool fIncludeGSUB = true;
  // The glyph's OpenType class as the shaping engine assigned it.
  TGlyphOpenTypeType fOTType = TGlyphOpenTypeType::gotUnassigned;

  bool IncludeGSUB() const { return fIncludeGSUB; }
  bool ActsAsMark() const { return fOTType == TGlyphOpenTypeType::gotMark; }
  // Marks the glyphs matched by the input of the context rule being applied.
  bool fInSequence = false;
  // The advance and the placement offsets in font units, as the positioning
  // lookups leave them.
  int32_t fXAdvance = 0;
  int32_t fYAdvance = 0;
  int32_t fXPlacementVal = 0;
  int32_t fYPlacementVal = 0;
  // The glyph a pair adjustment positioned this one after (not owned).
  TGlyphPositioning* fPairedWith = nullptr;
  // The glyph's own advance width in font units, as the font gives it; the
  // advance the glyph takes in the run is this plus fXAdvance.
  int32_t fFontAdvance = 0;
  int32_t GetAdvanceWidth() const { return fFontAdvance + fXAdvance; }
  // The run position this glyph is attached to (-1: none): a mark to its
  // base, a cursive glyph to the neighbour it aligns with vertically.
  int fAttachTo = -1;
  bool fAttachCursive = false;

  TSmartChar* GetSmartChar() const override { return fSmartChar; }
  std::vector<IGlyphPositioning*> GetSegmentGlyphs() const override;
  ISmartTextGlyph* GetGlyph() const override;
};

// One script run of a shaped text: its glyphs in glyph order (owned).
class TScriptSegment {
public:
  int Count() const { return static_cast<int>(fGlyphs.size()); }
  TGlyphPositioning* Items(int aIndex) const { return fGlyphs.at(static_cast<size_t>(aIndex)); }
  // Appends a glyph that belongs to this segment from now on.
  TGlyphPositioning* Add(TSmartChar* aSmartChar, TGlyphContainer* aGlyph);

  // --- The run through the segment while a lookup is applied.
  virtual ~TScriptSegment() = default;

  // --- What the feature set's shaping reads of the segment.
  // The script tag of the segment's text (memory order, as feature tags).
  uint32_t fScript = 0;
  // The master or location the run is shaped at; nullptr for a font
  // without a design space.
  const TBaseLayer* fLayerInstance = nullptr;
  bool fLTR = true;
  bool GetLTR() const { return fLTR; }
  // The segment's OpenType preparation (normalization, mark checks, script
  // analysis) and the check of glyph types against the Unicode data.
  virtual void ScriptShapeOpenType() {}
  virtual void ValidateGlyphType() {}
  // The segment's own clear, include and exclude settings applied to the
  // requested feature tags.
  virtual void OverrideFeatureSettings(TOpenTypeFeatureTagRecList&) {}
  // The feature whose lookups are being applied; kept whether or not the
  // lookup debugger records anything, since positional features and
  // random alternates depend on it.
  void SetLastFeatureTag(uint32_t aTag) { fLastFeatureTag = aTag; }
  // Records of the lookup debugger; no effect on shaping.
  virtual void StoreScriptLanguage(const TOpenTypeFeatureScript*, const TOpenTypeFeatureLanguage*, uint32_t) {}
  virtual void StoreInstance() {}
  // With aCodePoints a character that maps to glyph 0 shows as its code point.
  virtual void StoreGlyphNames(const std::string& /*aTitle*/, bool /*aCodePoints*/) {}
  virtual void StoreFeature(const TOpenTypeFeature&) {}
  virtual void StoreVariation(const TOpenTypeFeatureVariation&) {}
  virtual void StoreVariationSubstitution(const TVarFeatureSubstitution&) {}

  // The glyph run's time budget: spent once the deadline has passed.
  void SetDeadline(std::chrono::steady_clock::time_point aDeadline) { fDeadline = aDeadline; }
  virtual bool GetOutOfTime() const { return std::chrono::steady_clock::now() >= fDeadline; }
  void SetRunMode(bool aReverse) { fRunReverse = aReverse; }
  // The run index to 0, or to the last position in reverse mode.
  void ResetRunIndex() { fRunIndex = fRunReverse ? Count() - 1 : 0; }
  bool Running() const { return fRunIndex >= 0 && fRunIndex < Count(); }
  void NextRunIndex() { fRunIndex += fRunReverse ? -1 : 1; }
  int RunIndex() const { return fRunIndex; }
  void SetRunIndex(int aIndex) { fRunIndex = aIndex; }
  // Whether the feature applies at the glyph: true except for the positional
  // features, whose glyph position test comes with the script analysis;
  // until then they apply everywhere.
  virtual bool DoProcess(uint32_t aFeatureTag, int aIndex);
  // The tag of the feature being applied (recorded by the lookup debugger);
  // 0 when none.
  uint32_t fLastFeatureTag = 0;
  uint32_t GetLastFeatureTag() const { return fLastFeatureTag; }
  // Records a subtable for the lookup debugger; no effect on shaping.
  virtual void StoreLookupSub(const TAbstractFeatureSetLookupSub&) {}
  // Resolves the vertical offsets of the cursive chains: each attached glyph
  // takes the offset of the glyph it hangs on, so that every chain's root
  // stays on the baseline; marks move with the glyphs they are attached to.
  virtual void AlignCursive();

  // --- Run operations of the substitution kinds.
  // True when the lookup debugger wants the run to stop here.
  virtual bool AtBreakPoint() const { return false; }
  // The glyph is skipped under the lookup flags and mark filtering class.
  bool IgnoreGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const;
  // The next position after aIndex that is not skipped; -1 when none.
  int GetNextCompGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const;
  // The operate range of a nested lookup (inactive at 0).
  int fOperateRangeLength = 0;
  bool GetOperateRangeActive() const { return fOperateRangeLength > 0; }
  bool ValidInputCount(int aCount) const {
    return aCount > 0 && (!GetOperateRangeActive() || aCount <= fOperateRangeLength);
  }
  bool ValidInputCountExact(int aCount) const {
    return aCount > 0 && (!GetOperateRangeActive() || aCount == fOperateRangeLength);
  }
  // The glyph at the index replaced; the record keeps its ligature data.
  void StoreSubstitutionSingle(int aIndex, const TGSUBSimpleItem& aItem, TGlyphContainer* aOutput,
                               TGlyphContainer* aInput);
  // The glyph replaced by one glyph per output class (glyph aInputIndex of
  // a class that has it, else its first); deleted without output classes.
  void StoreSubstitutionMultiple(int aIndex, const TGSUBSimpleItem& aItem, int aInputIndex);
  // The records (the first at aIndex) replaced by the ligature glyph; marks
  // skipped between them join the new ligature at their component.
  void StoreSubstitutionLigature(int aIndex, const TGSUBSimpleItem& aItem, TGlyphContainer* aOutput, bool aAllMarks,
                                 const std::vector<int>& aRecords);
  // The lookup debugger's warnings about the run.
  virtual void StoreWarning(const std::string& aText) { fWarnings.push_back(aText); }
  std::vector<std::string> fWarnings;

  // --- Run operations of the positioning kinds.
  // The value's placements and advances added to the glyph at the index.
  void StoreSingle(int aIndex, const TAbstractFeatureSetObject& aItem, TGlyphContainer* aGlyph,
                   const TOTGPOSValue& aValue);
  // The first value added to the glyph at aIndex, the second to the glyph at
  // aNextIndex, which is linked to the first; the run index moves on to
  // aNextIndex when the second value is present, else stays at aIndex.
  void StorePair(int aIndex, int aNextIndex, bool aSecondValuePresent, const TOTGPOSValue& aSecondValue,
                 const TOTGPOSValue& aFirstValue, TGlyphContainer* aSecondGlyph, TGlyphContainer* aFirstGlyph,
                 const TAbstractFeatureSetObject& aPairItem);
  // Records for the lookup debugger; no effect on shaping.
  virtual void StoreInfo(const std::string&) {}
  // Searching back from aIndex - 1 over glyphs the flags do not skip: the
  // glyph a glyph of that lookup kind attaches to (kinds 3 and 7: the first
  // that is not a mark; 4: the directly preceding one when it is a mark; 6:
  // the first ligature or unassigned glyph); -1 when there is none.
  int GetPrecedingBaseGlyph(int aIndex, uint16_t aLookupFlags, TLookupKind aKind, const TGlyphClass* aFilterClass) const;
  // Attaches the glyph at aNextIndex to the glyph at aIndex so that the
  // second anchor meets the first. A mark gets the placement that puts it
  // there (without a base anchor it stays as it is; a missing mark anchor
  // counts as (0, 0)); a cursive pair (both anchors
  // needed) joins the first glyph's exit to the second's entry along the
  // line and hangs the second glyph on the first vertically, or the first
  // on the second when aVerticalAdjustFirst.
  void StoreMark(int aIndex, int aNextIndex, const TGlyphClass* aBase, const TGlyphClass* aMark,
                 TGlyphContainer* aGlyphFirst, TGlyphContainer* aGlyphSecond, int aComponentIndex,
                 const TOTGPOSAnchor* aAnchorFirst, const TOTGPOSAnchor* aAnchorSecond, bool aIsCursive,
                 bool aVerticalAdjustFirst);

  // --- Run operations of the context rules.
  // The nesting counter of rule applications, shared by nested lookups;
  // 0 while no rule is being applied.
  int fDepth = 0;
  // The previous position before aIndex that is not skipped; -1 when none.
  int GetPrevCompGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const;
  // The in-sequence marks of the matched input.
  void ResetSequence();
  void InSequence(int aIndex) { Items(aIndex)->fInSequence = true; }
  // The run index of the n-th (0-based) marked glyph; -1 when fewer are marked.
  int SequenceIndex(int aNumber) const;
  // Records for the lookup debugger; no effect on shaping.
  virtual void StoreBeginContextRule(const TContextRule&) {}
  virtual void StoreEndContextRule() {}
  virtual void StoreRuleMatch(const std::string&) {}
  virtual void StoreLookup(const TAbstractFeatureSetLookup&, int /*aSequence*/) {}
  virtual void StoreLookupDone(const TAbstractFeatureSetLookup&) {}
  virtual void StoreError(const std::string& aText) { fErrors.push_back(aText); }
  std::vector<std::string> fErrors;
  // Random alternates: a seedable generator.
  void SeedRandom(uint32_t aSeed) { fRandom.emplace(aSeed); }
  int RandomBelow(int aCount);

private:
  std::chrono::steady_clock::time_point fDeadline = std::chrono::steady_clock::time_point::max();
  bool fRunReverse = false;
  int fRunIndex = 0;
  int32_t fLastLigatureIndex = 0;
  // Seeded on first use (0x5EED unless SeedRandom came first): most runs
  // never draw, and seeding writes the generator's whole state.
  std::optional<std::mt19937> fRandom;

  // A record of the segment's store: a copy of aSource, else a new one.
  TGlyphPositioning* NewRecord(const TGlyphPositioning* aSource);

  // The glyphs in run order. Their records are allocated in blocks that
  // never move, so that a run of text does not allocate once per glyph; a
  // glyph taken out of the run keeps its record until the segment goes.
  std::vector<TGlyphPositioning*> fGlyphs;
  std::vector<std::unique_ptr<TGlyphPositioning[]>> fRecordBlocks;
  size_t fRecordBlockSize = 0;
  size_t fRecordBlockUsed = 0;
};

}  // namespace vf
