// Registration of the GPOS lookups with the feature set.
#include "layout/lookups/gposcontextlookup.h"
#include "layout/lookups/gpospairlookup.h"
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
  Register<TGPOSPairLookup>(TLookupKind::lkPairAdjustment);
  Register<TGPOSChainedContextLookup>(TLookupKind::lkChainedContextPositioning);
}

}  // namespace vf
