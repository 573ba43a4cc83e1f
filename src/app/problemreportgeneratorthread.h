// TProblemReportGeneratorThreadEx: the font validation run over every glyph
// of one open font, under the modal progress dialog.
//
// With the builder's FixValidations on, a repair pass comes first: it opens
// the undo group "Font Validation" with one record for the controller's
// generic outline restore procedure (i32 count N, then N times the
// glyph-layer header and the layer's outline in project form as it was
// before its repair, in glyph and layer order), repairs each layer by the
// builder's switches and keeps the old state of every layer it changed. The
// group is closed however the pass ends, so a cancelled run leaves its
// repairs covered by the record, which counts exactly the layers written.
// The report pass then adds each glyph's entries to the report list. When
// the run was not cancelled, one call on the main thread clears every
// glyph's validation mark and marks the glyphs the report names.
//
// Threads: the worker changes the font while the progress dialog blocks the
// user interface. Init (on the main thread) opens the font's update bracket
// and EndFontBracket (on the main thread, after the run; the destructor
// when nobody did) closes it, so the run's change events reach the font's
// listeners on the main thread, once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/progressthread.h"

namespace vf {

class TProblemReportBuilder;
class TRecurReportList;
class TTrueTypeFontManager;

class TProblemReportGeneratorThreadEx : public TProgressThreadEx {
public:
  // The builder takes the settings' redundant-point switches and distances
  // and the controller's open-contour mode; the caller sets the tests.
  TProblemReportGeneratorThreadEx(TTrueTypeFontManager& aFontManager, TRecurReportList& aProblemReportList);
  ~TProblemReportGeneratorThreadEx() override;

  void Init() override;
  void Perform() override;
  void EndFontBracket();

  TProblemReportBuilder& ProblemReportBuilder() const { return *fProblemReportBuilder; }
  // Glyphs of which at least one layer was repaired, and those layers.
  int32_t FixGlyphs() const { return fFixGlyphs; }
  int32_t FixLayers() const { return fFixLayers; }

private:
  void RepairPass(int32_t aGlyphCount);
  void ReportPass(int32_t aGlyphCount);
  void FlagValidationIssues();

  TTrueTypeFontManager* fFontManager;
  TRecurReportList* fProblemReportList;
  std::unique_ptr<TProblemReportBuilder> fProblemReportBuilder;
  int32_t fFixGlyphs = 0;
  int32_t fFixLayers = 0;
  // The report pass's progress text, taken from the translation on the main
  // thread.
  std::string fProgressFormat;
  bool fFontBracketOpen = false;
};

}  // namespace vf
