// TOpticalKerningThread: the automatic kerning worker. Over one optical
// metrics engine it either builds kerning classes and class pairs for a new
// pair lookup (glyphs that kern alike on a side share a class) or measures
// again the pairs an existing lookup has.
//
// A new-lookup run: the font's Latin letters (digits only with the engine's
// Figures) are grouped into left classes ("Kern_First…") and right classes
// ("Kern_Second…") of similar glyphs, the classes join the feature set, each
// pair of a left and a right class gets the optical distance of the classes'
// first glyphs less the glyphs' current bearings as the first glyph's X
// advance, pairs below the trim value are dropped, and classes no pair uses
// are removed again. A run that fails or is cancelled removes every class it
// added and empties the lookup, so the feature set is as before.
//
// A recompute run writes the measured value into the default master's value
// of each pair's first glyph; a stopped run keeps what it wrote.
//
// The launcher makes and frees the engine and the lookup and configures both
// (spacing factor, exclusions, trim value); the run happens inside the font
// container's update bracket, under the progress dialog. Cancel makes the run
// stop at its next pair.
#pragma once

#include <vector>

#include "foundation/progressthread.h"
#include "tools/opticalmetrics.h"

namespace vf {

class TGlyphClass;
class TGPOSPairLookup;
class TOpenTypeFeatureSet;

class TOpticalKerningThread : public TProgressThreadEx {
public:
  TOpticalKerningThread();
  ~TOpticalKerningThread() override;

  void Perform() override;
  // The same job directly on the calling thread.
  void Run();

  // false: build classes and pairs into Lookup; true: recompute its pairs.
  bool PerformOnExistingLookup = false;
  // Not owned; Lookup has at least one subtable.
  TGPOSPairLookup* Lookup = nullptr;
  TOpticalMetrics* OpticalMetrics = nullptr;

private:
  void NewLookupRun(TOpenTypeFeatureSet& aFeatureSet);
  void RecomputeRun();
  // Reports and, when the run should stop, raises the aborted state.
  void Progress(int32_t aCodePoint, double aPercentage);
  // Removes the classes the run added and the pairs it made.
  void Undo(TOpenTypeFeatureSet& aFeatureSet);

  std::vector<TGlyphClass*> fAddedClasses;
};

}  // namespace vf
