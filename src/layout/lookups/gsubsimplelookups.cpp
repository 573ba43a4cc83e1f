// Registration of the simple substitution lookups with the feature set.
#include "layout/lookups/gsubligaturelookup.h"
#include "layout/lookups/gsubmultiplelookup.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layout/lookups/lookupregistration.h"

namespace vf {

void RegisterGSUBSimpleLookups() {
  RegisterLookupKind<TGSUBSingleLookup>(TLookupKind::lkSingleSubstitution);
  RegisterLookupKind<TGSUBMultipleLookup>(TLookupKind::lkMultipleSubstitution);
  RegisterLookupKind<TGSUBAlternateLookup>(TLookupKind::lkAlternate);
  RegisterLookupKind<TGSUBLigatureLookup>(TLookupKind::lkLigature);
}

}  // namespace vf
