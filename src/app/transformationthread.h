// TTransformationThread: the glyph transformer's worker. It runs a
// transform script over a font under the modal progress dialog: the steps in
// order, on a glyph range (every glyph, or the selected ones, replaced by the
// range and insert steps as the script goes) and on the layers of the
// masters the job's target names. Before it changes anything it records the
// old state of what the run can change (the masters worked on, the style
// names of the instances, the characters, the range) and of each glyph just
// before a step first changes it; its undo record, in the job's stream, is
// complete before the first change and completed again however the run
// ends, so that the controller can always take the run back with it.
//
// The worker opens the font's update bracket when it is made and closes it
// when it is freed, both on the main thread, so the run's change events
// reach the listeners once, after the run.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/integerlist.h"
#include "foundation/progressthread.h"
#include "foundation/stream.h"
#include "tools/fonttools.h"

namespace vf {

class TBaseTransformFeature;
class TFontContainer;
class TTransformProgram;
class TTrueTypeFontManager;

inline constexpr TSnippetRec sTransformPreparingGlyphs{"Transform.PreparingGlyphs", "Preparing the glyphs"};
inline constexpr TSnippetRec sTransformTransformingGlyphs{"Transform.TransformingGlyphs", "Transforming glyphs"};

class TTransformationThread : public TProgressThreadEx {
public:
  // The job (its lists and stream) belongs to the caller and outlives the
  // worker.
  TTransformationThread(TTrueTypeFontManager& aFontManager, TTransformationJob& aJob);
  ~TTransformationThread() override;

  void Perform() override;

  // The script ran to its end without being stopped.
  bool Success() const { return fSuccess; }
  // The range after the last step.
  TSelectedGlyphList& SelectedGlyphList() const { return *fJob.SelectedGlyphList; }
  // The undo record.
  TMemoryStream& Stream() const { return *fJob.Stream; }

private:
  bool Stopped();
  void FillMasters();
  void RecordMasters();
  // Records the glyph's layers on the masters worked on and its anchors,
  // once; glyphs the run appended have no old state and are not recorded.
  void TouchGlyph(int32_t aGlyphIndex);
  void RunScript(const TTransformProgram& aProgram);
  void RunRangeByCodepoints(const std::string& aCharacters);
  void RunRangeByGlyphNames(const std::string& aGlyphNames);
  // The glyphs from aFirst to the last become the range.
  void SelectAppended(int32_t aFirst);
  void UpdateItalicMetrics();
  // Writes the record of what was recorded so far into the job's stream.
  void AssembleRecord();

  TTrueTypeFontManager& fFontManager;
  TFontContainer& fFontContainer;
  TTransformationJob& fJob;
  bool fSuccess = false;
  int32_t fGlyphCountBefore = 0;
  TIntegerList fMasters;
  TIntegerList fTouchedGlyphs;
  std::vector<bool> fTouched;  // by glyph index, below fGlyphCountBefore
  TMemoryStream fStreamMasters;
  TMemoryStream fStreamGlyphLayers;
  TMemoryStream fStreamCharacters;
  TMemoryStream fStreamSelInitial;
  // What the italic steps left for the font-wide metrics.
  bool fItalicUpdateMetrics = false;
  double fItalicAngle = 0;
};

}  // namespace vf
