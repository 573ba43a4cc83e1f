/*
 * Tells the rule readers whether the current subtable fits the kind of rule at hand, judged by the
 * run-time class of fLookup and fLookupSub. The accessors store nothing and cast anew on each
 * call, so their answers follow whatever was last set in those two fields. DeleteLastSub changes
 * the current subtable, so a pointer obtained earlier should be fetched again after it.
 */
#include "featurecode/fea/activelookupdata.h"

#include "featurecode/compilerutils.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"

namespace vf {

TAbstractGSUBSimpleLookupSub* TActiveLookupData::LookupSimple() const {
  return dynamic_cast<TAbstractGSUBSimpleLookupSub*>(fLookupSub);
}

TAbstractContextBaseLookupSub* TActiveLookupData::LookupContext() const {
  return dynamic_cast<TAbstractContextBaseLookupSub*>(fLookupSub);
}

TGSUBRevChainingContextLookupSub* TActiveLookupData::LookupReverseContext() const {
  return dynamic_cast<TGSUBRevChainingContextLookupSub*>(fLookupSub);
}

TGPOSSingleLookupSub* TActiveLookupData::LookupSingle() const { return dynamic_cast<TGPOSSingleLookupSub*>(fLookupSub); }

TGPOSPairLookupSub* TActiveLookupData::LookupPair() const { return dynamic_cast<TGPOSPairLookupSub*>(fLookupSub); }

TGPOSCursiveLookupSub* TActiveLookupData::LookupCursive() const {
  return dynamic_cast<TGPOSCursiveLookupSub*>(fLookupSub);
}

TGPOSMarkToXXXLookupSub* TActiveLookupData::LookupMarkTo() const {
  // The lookup is tested as well as the subtable, because OfMarkType reads the mark type from the
  // lookup.
  if (!dynamic_cast<TGPOSMarkToXXXLookup*>(fLookup)) return nullptr;
  return dynamic_cast<TGPOSMarkToXXXLookupSub*>(fLookupSub);
}

namespace {

// Mark-to-base and mark-to-mark share one subtable class, so only the mark type of the lookup
// tells them apart.
TGPOSMarkToXXXLookupSub* OfMarkType(const TActiveLookupData& aData, TMarkType aType) {
  TGPOSMarkToXXXLookupSub* sub = aData.LookupMarkTo();
  // The static_cast relies on the test before it: a non-null sub means LookupMarkTo has already
  // found fLookup to be of this class.
  return sub && static_cast<TGPOSMarkToXXXLookup*>(aData.fLookup)->MarkType() == aType ? sub : nullptr;
}

}  // namespace

TGPOSMarkToXXXLookupSub* TActiveLookupData::LookupMarkToBase() const { return OfMarkType(*this, TMarkType::mtMarkToBase); }

TGPOSMarkToLigatureLookupSub* TActiveLookupData::LookupMarkToLigature() const {
  return dynamic_cast<TGPOSMarkToLigatureLookupSub*>(OfMarkType(*this, TMarkType::mtMarkToLigature));
}

TGPOSMarkToXXXLookupSub* TActiveLookupData::LookupMarkToMark() const { return OfMarkType(*this, TMarkType::mtMarkToMark); }

// True only for the compiler's contextual placeholder. While its table is ctUnknown, both this and
// IsLookupContextGSUB return false, so two false answers do not rule out a contextual lookup.
bool TActiveLookupData::IsLookupContextGPOS() const {
  const auto* context = dynamic_cast<const TCompilerLookupContext*>(fLookup);
  return context && context->fLookupContextType == TLookupContextType::ctGPOS;
}

bool TActiveLookupData::IsLookupContextGSUB() const {
  const auto* context = dynamic_cast<const TCompilerLookupContext*>(fLookup);
  return context && context->fLookupContextType == TLookupContextType::ctGSUB;
}

void TActiveLookupData::DeleteLastSub() {
  if (!fLookup || fLookup->fSubTables->Count() == 0) return;
  TFeatureSetLookupSubList& subs = *fLookup->fSubTables;
  subs.Delete(subs.Count() - 1);
  // fLookupSub must not keep pointing at the deleted subtable. Example: of three subtables the
  // second becomes current; if the only one goes, fLookupSub is null while fLookup stays, so
  // Available() remains true. The item kind and the subtable token are left as they were.
  fLookupSub = subs.Count() > 0 ? subs.Last() : nullptr;
}

}  // namespace vf
