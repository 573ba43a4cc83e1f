/*
 * Checks the glyphs of a font on a background thread, repairing outlines first if asked, and
 * collects the findings in a list the caller owns. Init opens the font's update bracket and the
 * destructor closes it, after the thread has ended. Perform repairs before it reports, so the
 * report describes the repaired outlines, and then flags the glyphs through a synchronized call.
 * The old state of each changed layer goes into a single undo record.
 */
#include "app/problemreportgeneratorthread.h"

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/appsettings.h"
#include "foundation/format.h"
#include "foundation/logging.h"
#include "foundation/rounding.h"
#include "foundation/snippets.h"
#include "foundation/stream.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/problemreport.h"

namespace vf {

namespace {

// Progress percentage of glyph aIndex of aCount over aSpan points from aBase.
int PassPercentage(int32_t aIndex, int32_t aCount, int aBase, int aSpan) {
  // The cast keeps the division from truncating to 0. Glyph 40 of 200 in the second half gives 50
  // + 0.2 * 50 = 60. Both passes call this only inside their loops, so aCount is above 0.
  return aBase + Round32(static_cast<double>(aIndex) / aCount * aSpan);
}

}  // namespace

TProblemReportGeneratorThreadEx::TProblemReportGeneratorThreadEx(TTrueTypeFontManager& aFontManager,
                                                                 TRecurReportList& aProblemReportList)
    : TProgressThreadEx("ProblemReportGenerator"),
      fFontManager(&aFontManager),
      fProblemReportList(&aProblemReportList),
      fProblemReportBuilder(std::make_unique<TProblemReportBuilder>(&aFontManager.FontContainer())),
      fProgressFormat(GetSnippetText(sValidationProgress)) {
  // The settings are copied once, so later changes do not reach a running check. FixValidations is
  // not among them, though Perform depends on it.
  const TAppSettings& settings = AppSettings();
  TProblemReportBuilder& builder = *fProblemReportBuilder;
  builder.AllowOnCurveDiagonals = settings.DiagonalRedundantOnCurvePointsDetection;
  builder.AllowOffCurveDiagonals = settings.DiagonalRedundantOffCurvePointsDetection;
  builder.TheMaximumRedundantOnCurvePointDistance = settings.MaximumRedundantOnCurvePointsDistance;
  builder.TheMaximumRedundantOffCurvePointDistance = settings.MaximumRedundantOffCurvePointsDistance;
  builder.fOpenContours = aFontManager.OpenContours();
}

TProblemReportGeneratorThreadEx::~TProblemReportGeneratorThreadEx() {
  // The worker has to be finished before the bracket closes, and an exception must not leave a
  // destructor, so a failure is only logged.
  TerminateAndWait();
  try {
    EndFontBracket();
  } catch (const std::exception& e) {
    LogError("TProblemReportGeneratorThreadEx: closing the font's update bracket failed: %s", {e.what()});
  }
}

void TProblemReportGeneratorThreadEx::Init() {
  if (fFontBracketOpen) return;
  fFontManager->FontBeginUpdate();
  // Set only once FontBeginUpdate has returned, so if that throws there is no bracket to close.
  fFontBracketOpen = true;
}

void TProblemReportGeneratorThreadEx::EndFontBracket() {
  if (!fFontBracketOpen) return;
  // Cleared before the call, so a bracket whose closing throws is not closed a second time.
  fFontBracketOpen = false;
  fFontManager->EndFontUpdate();
}

void TProblemReportGeneratorThreadEx::Perform() {
  const int32_t count = fFontManager->FontContainer().Count();
  fFixGlyphs = fFixLayers = 0;
  if (fProblemReportBuilder->FixValidations) RepairPass(count);
  ReportPass(count);
  // A stopped run skips this step and leaves the glyphs' earlier flags as they were.
  if (!Terminated()) Synchronize("FlagValidationIssues", [this] { FlagValidationIssues(); });
}

void TProblemReportGeneratorThreadEx::RepairPass(int32_t aGlyphCount) {
  TFontContainer& font = fFontManager->FontContainer();
  TProblemReportBuilder& builder = *fProblemReportBuilder;
  fFontManager->UndoBeginUpdate("Font Validation");
  TMemoryStream* record = nullptr;
  // Puts the layer count in front of the records and closes the group.
  auto close = [&] {
    // record is still null if AddUndoItem threw; the undo group is closed all the same.
    if (record) {
      const int64_t end = record->Size();
      record->SetPosition(0);
      WriteInteger(*record, fFixLayers);
      record->SetPosition(end);
    }
    fFontManager->UndoEndUpdate();
  };
  try {
    record = &fFontManager->AddUndoItem(&TTrueTypeFontManager::RestorePerformGenericOutlineOperation);
    // Holds the place of the layer count, which is known only at the end. Three changed layers
    // turn this 0 into 3, followed by three saved layers.
    WriteInteger(*record, 0);
    TMemoryStream scratch;
    // A stop request takes effect between glyphs, and close then writes the count reached so far,
    // so the record matches the layers already repaired.
    for (int32_t i = 0; i < aGlyphCount && !Terminated(); ++i) {
      UpdateProgress(SafeFormat("Preparing glyph with index %d out of %d glyphs", {i, aGlyphCount}),
                     PassPercentage(i, aGlyphCount, 0, 50));
      TGlyphLayers& layers = font.Items(i)->Layers();
      bool repaired = false;
      for (int32_t l = 0; l < layers.Count(); ++l) {
        TGlyphLayerMaster& layer = layers.Items(l);
        // The old state is saved first because FixLayer changes the layer in place. It stays in
        // the reused scratch stream and reaches the record only if something changed.
        scratch.Clear();
        fFontManager->WriteHeaderGlyphLayer(scratch, layer);
        layer.SaveOutlineToStream(scratch);
        bool changed;
        try {
          changed = builder.FixLayer(layer);
        } catch (...) {
          // A repair that failed half-way may have changed the layer: its
          // old state goes into the record all the same.
          record->WriteBuffer(scratch.Memory(), static_cast<size_t>(scratch.Size()));
          ++fFixLayers;
          throw;
        }
        if (!changed) continue;
        record->WriteBuffer(scratch.Memory(), static_cast<size_t>(scratch.Size()));
        // The selection was made on the old outline, so it is dropped once the outline has
        // changed.
        layer.GetSelection().Clear();
        ++fFixLayers;
        repaired = true;
      }
      if (repaired) ++fFixGlyphs;
    }
  } catch (...) {
    close();
    throw;
  }
  close();
}

void TProblemReportGeneratorThreadEx::ReportPass(int32_t aGlyphCount) {
  TFontContainer& font = fFontManager->FontContainer();
  const bool repairing = fProblemReportBuilder->FixValidations;
  for (int32_t i = 0; i < aGlyphCount && !Terminated(); ++i) {
    UpdateProgress(SafeFormat(fProgressFormat, {i, aGlyphCount}),
                   repairing ? PassPercentage(i, aGlyphCount, 50, 50) : PassPercentage(i, aGlyphCount, 0, 100));
    fProblemReportBuilder->AddGlyphReport(*font.Items(i), *fProblemReportList);
  }
}

void TProblemReportGeneratorThreadEx::FlagValidationIssues() {
  TFontContainer& font = fFontManager->FontContainer();
  font.BeginUpdate();
  try {
    // Old flags go first, so glyphs that no longer have a finding lose theirs. Several entries for
    // one glyph just set the same flag again.
    font.ClearValidationIssues();
    for (const auto& entry : fProblemReportList->TheList)
      if (font.ValidGlyphId(entry->GlyphIndex)) font.Items(entry->GlyphIndex)->fHasValidationIssues = true;
  } catch (...) {
    // Balances BeginUpdate on the failing path as well, before the exception goes on.
    font.EndUpdate(true);
    throw;
  }
  font.EndUpdate(true);
}

}  // namespace vf
