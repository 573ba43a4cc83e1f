/*
 * Turns a GPOS lookup type number into a new lookup object of the matching class, owned by the
 * caller.
 */
#include "layout/lookups/gposcontextlookup.h"

#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"

namespace vf {

// The attachment types 3 to 6 have classes of their own here. Numbers outside 1 to 8, such as 9,
// give the placeholder, so the result is never null and the extension reader can test IsUnknown on
// it.
std::unique_ptr<TAbstractFeatureSetLookup> CreateGPOSLookupForType(TOpenTypeFeatureSet* aFeatureSet, uint16_t aType) {
  switch (aType) {
    case 1:
      return std::make_unique<TGPOSSingleLookup>(aFeatureSet);
    case 2:
      return std::make_unique<TGPOSPairLookup>(aFeatureSet);
    case 3:
      return std::make_unique<TGPOSCursiveLookup>(aFeatureSet);
    case 4:
      return std::make_unique<TGPOSMarkToXXXLookup>(aFeatureSet);
    case 5:
      return std::make_unique<TGPOSMarkToLigatureLookup>(aFeatureSet);
    case 6:
      return std::make_unique<TGPOSMarkToMarkLookup>(aFeatureSet);
    case 7:
      return std::make_unique<TGPOSContextLookup>(aFeatureSet);
    case 8:
      return std::make_unique<TGPOSChainedContextLookup>(aFeatureSet);
    default:
      return std::make_unique<TGPOSUnknownLookup>(aFeatureSet);
  }
}

}  // namespace vf
