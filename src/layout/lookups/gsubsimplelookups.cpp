// Registration of the simple substitution lookups with the feature set.
#include "layout/lookups/gsubligaturelookup.h"
#include "layout/lookups/gsubmultiplelookup.h"
#include "layout/lookups/gsubsinglelookup.h"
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

void RegisterGSUBSimpleLookups() {
  Register<TGSUBSingleLookup>(TLookupKind::lkSingleSubstitution);
  Register<TGSUBMultipleLookup>(TLookupKind::lkMultipleSubstitution);
  Register<TGSUBAlternateLookup>(TLookupKind::lkAlternate);
  Register<TGSUBLigatureLookup>(TLookupKind::lkLigature);
}

}  // namespace vf
