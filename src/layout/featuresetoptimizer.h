// IFeatureSetOptimizer: the maintenance passes that the layout table code
// runs over a feature set after a font was read or feature code compiled,
// before the set is split into GSUB and GPOS, and before it is saved. The
// feature set calls them from its own passes; the layout table code
// registers its optimizer once at start-up, before any feature set is used.
// Without one the feature set's passes run their own steps only.
#pragma once

#include <memory>

namespace vf {

class TOpenTypeFeatureSet;

class IFeatureSetOptimizer {
public:
  virtual ~IFeatureSetOptimizer() = default;
  virtual void OptimizeAfterFontLoad(TOpenTypeFeatureSet& aFeatureSet) = 0;
  virtual void OptimizeAfterFontCompile(TOpenTypeFeatureSet& aFeatureSet) = 0;
  virtual void OptimizeBeforeSplit(TOpenTypeFeatureSet& aFeatureSet) = 0;
  virtual void OptimizeForSave(TOpenTypeFeatureSet& aFeatureSet) = 0;
  virtual void OptimizeGeneric(TOpenTypeFeatureSet& aFeatureSet) = 0;
};

// Takes the process-wide optimizer; nullptr removes it.
void RegisterFeatureSetOptimizer(std::unique_ptr<IFeatureSetOptimizer> aOptimizer);
IFeatureSetOptimizer* FeatureSetOptimizer();

}  // namespace vf
