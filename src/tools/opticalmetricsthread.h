// TOpticalMetricsThread: the automatic metrics' optical run. Over one engine
// it spaces the lowercase from itself, the uppercase from itself and the
// lowercase, the digits from themselves (equal advances for tabular
// figures), the punctuation from the basic letters, and the font's other
// Latin capitals and small letters from the basic ones, in that order, each
// step from the average bearing the step before it left; then it cleans the
// results up: bearings that would swallow most of a glyph's ink become 50
// units, and symmetric glyphs get equal bearings.
//
// The caller makes, configures and frees the engine (spacing factor, digit
// choice) and owns the result list; the worker only reads the font. Cancel
// makes the engine stop at its next pair: the list then keeps what the steps
// before had computed and is not cleaned up.
#pragma once

#include "foundation/progressthread.h"
#include "tools/fonttools.h"
#include "tools/opticalmetrics.h"

namespace vf {

class TOpticalMetricsThread : public TProgressThreadEx {
public:
  TOpticalMetricsThread();
  ~TOpticalMetricsThread() override;

  void Perform() override;
  // The same job directly on the calling thread.
  void ExecuteByPenmarrow();

  // Not owned; set both before the job starts.
  TOpticalMetrics* OpticalMetrics = nullptr;
  TCharMetricsObjectList* vCharMetricsList = nullptr;

  // U+0021 to U+002F, U+003A to U+0040, then the copyright and euro signs.
  static TCharList PunctuationSet();
  // The job's last step, over every entry whose glyph the engine has a
  // raster of: bearings that reach more than three quarters into the ink
  // become 50, and a symmetric glyph gets the mean of its two bearings on
  // both sides.
  void CleanUp();

private:
  void Job();
  // Whether the steps should stop.
  bool Stopping();
};

}  // namespace vf
