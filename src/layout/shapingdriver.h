// The working data of one language system's application to a script
// segment: the requested tags, the alternate index, one record per feature
// of the language system (its substitute and the lookups to apply) and the
// lookups not yet applied by an earlier stage of the same table.
//
// The stages of full shaping, in order: rvrn; ltrm or rtlm; ltra or rtla;
// then for the complex scripts locl ccmp nukt akhn, rkrf abvf blwf half pstf
// vatu cjct, one stage each for rphf pref isol fina fin2 fin3 medi med2
// init, and abvs blws calt clig haln liga pres psts rclt rlig rand with the
// requested features; for the other scripts locl ccmp calt clig liga rclt
// rlig rand with the requested features. Positioning runs last in one stage
// (curs dist kern mark abvm blwm mkmk for complex scripts, dist kern mark mkmk
// for the others, each with the requested features). Within a stage lookups
// run in lookup-list order, each at most once; a lookup applied by a stage
// is not applied again by a later one.
//
// Feature variations are looked up for each table: the variation that
// applies at the segment's location for GSUB redirects the substitution
// stages, the one that applies for GPOS the positioning stage.
#pragma once

#include <cstdint>
#include <vector>

#include "fontdata/opentypetags.h"
#include "layout/opentypefeature.h"

namespace vf {

class TFeatureSetLookupList;
class TAbstractFeatureSetLookup;

struct TShapingPass {
  TShapingPass(TOpenTypeFeatureSet* aFeatureSet, const TFeatureSetLookupList& aLookups, TScriptSegment& aSegment,
               int aAlternateIndex)
      : Lookups(aLookups), Segment(aSegment), AlternateIndex(aAlternateIndex), Features(aFeatureSet) {}

  const TFeatureSetLookupList& Lookups;
  TScriptSegment& Segment;
  int AlternateIndex;
  TOpenTypeFeatureTagRecList Tags;
  TOpenTypeFeatureExList Features;
  std::vector<TAbstractFeatureSetLookup*> Candidates;

  bool Requested(uint32_t aTag) const;
  // Every lookup of the list, in list order.
  void FillCandidates();
  // The lookup applied for the feature record: the segment knows the
  // feature, the debugger records both.
  void Apply(const TOpenTypeFeatureEx& aRecord, TAbstractFeatureSetLookup& aLookup);
};

// The fixed tag lists of the stages.
struct TShapingStages {
  static const std::vector<uint32_t>& Complex(int aStage);  // C1 .. C12
  static const std::vector<uint32_t>& Other();              // N1
  static const std::vector<uint32_t>& Positioning(bool aComplex);
};

}  // namespace vf
