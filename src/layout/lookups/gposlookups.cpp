// Registration of the GPOS lookups with the feature set.
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

template <class Lookup>
void Register(TLookupKind aKind) {
  TOpenTypeFeatureSet::RegisterLookupClass(
      aKind, [](TOpenTypeFeatureSet* aSet) -> std::unique_ptr<TAbstractFeatureSetLookup> {
        return std::make_unique<Lookup>(aSet);
      });
}

}  // namespace

void RegisterGPOSLookups() {
  Register<TGPOSSingleLookup>(TLookupKind::lkSingleAdjustment);
  Register<TGPOSMarkToXXXLookup>(TLookupKind::lkMarkToBase);
  Register<TGPOSMarkToMarkLookup>(TLookupKind::lkMarkToMark);
  Register<TGPOSMarkToLigatureLookup>(TLookupKind::lkMarkToLigature);
  Register<TGPOSCursiveLookup>(TLookupKind::lkCursiveAttachment);
}

}  // namespace vf
