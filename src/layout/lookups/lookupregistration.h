// The lookup classes of this folder register with the feature set by kind.
#pragma once

#include <memory>

#include "layout/opentypefeatureset.h"

namespace vf {

// The feature set creates a Lookup for aKind from now on.
template <class Lookup>
void RegisterLookupKind(TLookupKind aKind) {
  TOpenTypeFeatureSet::RegisterLookupClass(
      aKind, [](TOpenTypeFeatureSet* aSet) -> std::unique_ptr<TAbstractFeatureSetLookup> {
        return std::make_unique<Lookup>(aSet);
      });
}

}  // namespace vf
