// Registration of the GPOS lookups with the feature set.
#include "layout/lookups/gposcontextlookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/lookupregistration.h"

namespace vf {

void RegisterGPOSLookups() {
  RegisterLookupKind<TGPOSSingleLookup>(TLookupKind::lkSingleAdjustment);
  RegisterLookupKind<TGPOSPairLookup>(TLookupKind::lkPairAdjustment);
  RegisterLookupKind<TGPOSChainedContextLookup>(TLookupKind::lkChainedContextPositioning);
}

}  // namespace vf
