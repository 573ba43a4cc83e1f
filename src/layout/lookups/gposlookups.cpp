// Registration of the GPOS lookups with the feature set.
#include "layout/lookups/gposcontextlookup.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/lookupregistration.h"

namespace vf {

// Pairs seven lookup kinds with the classes that implement them, one template call per kind, so a
// class and its kind have to be changed together. No kind appears twice, and mark-to-base,
// mark-to-mark and mark-to-ligature go to three different classes.
void RegisterGPOSLookups() {
  RegisterLookupKind<TGPOSSingleLookup>(TLookupKind::lkSingleAdjustment);
  RegisterLookupKind<TGPOSPairLookup>(TLookupKind::lkPairAdjustment);
  RegisterLookupKind<TGPOSChainedContextLookup>(TLookupKind::lkChainedContextPositioning);
  RegisterLookupKind<TGPOSMarkToXXXLookup>(TLookupKind::lkMarkToBase);
  RegisterLookupKind<TGPOSMarkToMarkLookup>(TLookupKind::lkMarkToMark);
  RegisterLookupKind<TGPOSMarkToLigatureLookup>(TLookupKind::lkMarkToLigature);
  RegisterLookupKind<TGPOSCursiveLookup>(TLookupKind::lkCursiveAttachment);
}

}  // namespace vf
