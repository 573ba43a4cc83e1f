#include "layout/layoutservices.h"

#include <memory>
#include <mutex>

#include "layout/featuresetoptimizer.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gposlookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"

namespace vf {

void RegisterLayoutServices() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterGSUBSimpleLookups();
    RegisterGSUBContextLookups();
    RegisterGPOSLookups();
    RegisterFeatureSetOptimizer(std::make_unique<TOpenTypeFeatureSetOptimizer>());
  });
}

}  // namespace vf
