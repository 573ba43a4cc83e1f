/*
 * Works out which substitution kind a placeholder lookup has and hands its entries over to another
 * lookup. CombineCompilerItemType is the shared step: it folds entry kinds into a subtable's kind,
 * and subtable kinds into the lookup's.
 */
#include "featurecode/compilerutils.h"

namespace vf {

using T = TGSUBSimpleItemType;

// sitInvalid in aResult means "nothing yet" on entry but "conflict" after a false return, so
// callers must stop at the first false. Example: single, alternate, single gives alternate.
bool CombineCompilerItemType(TGSUBSimpleItemType& aResult, TGSUBSimpleItemType aNext) {
  switch (aNext) {
    case T::sitInvalid: aResult = T::sitInvalid; return false;
    case T::sitSingle:
      if (aResult == T::sitInvalid) aResult = T::sitSingle;
      return true;
    default:
      if (aResult == T::sitInvalid || aResult == T::sitSingle || aResult == aNext) {
        aResult = aNext;
        return true;
      }
      aResult = T::sitInvalid;
      return false;
  }
}

TGSUBSimpleItemType TCompilerLookupSub::DetermineItemType() const {
  // Returning sitInvalid here would make the whole lookup invalid because of one empty subtable.
  if (fItems->Count() == 0) return T::sitSingle;
  T result = T::sitInvalid;
  for (const auto& item : fItems->Items())
    if (!CombineCompilerItemType(result, item->GetItemType())) return T::sitInvalid;
  return result;
}

TGSUBSimpleItemType TCompilerLookup::DetermineItemType() const {
  T result = T::sitInvalid;
  for (const auto& sub : fSubTables->Items()) {
    const auto* compilerSub = dynamic_cast<const TCompilerLookupSub*>(sub.get());
    // A subtable of any other class counts as invalid and so decides the result for the whole
    // lookup.
    const T kind = compilerSub ? compilerSub->DetermineItemType() : T::sitInvalid;
    if (!CombineCompilerItemType(result, kind)) return T::sitInvalid;
  }
  return result;
}

void TCompilerLookup::AssignTo(TAbstractGSUBSimpleLookup& aLookup) {
  aLookup.Clear();
  aLookup.fFlags = fFlags;
  for (const auto& sub : fSubTables->Items()) {
    auto* target = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(aLookup.AddSubTable(sub->fName));
    auto* source = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(sub.get());
    if (target && source) target->Items().AssignMove(source->Items());
  }
}

}  // namespace vf
