/*
 * Turns a job's script into changes to a font while building the data that undoes them. Perform
 * resolves the target into a list of master indexes, saves old state into separate memory streams,
 * and has AssembleRecord join those streams into one record with a header of offsets. RunScript
 * then walks the steps. Range and insert steps edit the job's glyph list in place, so later steps
 * work on whatever range the earlier ones left. TouchGlyph has to run before any step that changes
 * an existing glyph, because it reads the old state from the live font.
 */
#include "app/transformationthread.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/glyphnameranges.h"
#include "fontdata/characterselection.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namerecords.h"
#include "fontdata/namingrules.h"
#include "fontdata/streamprimitives.h"
#include "foundation/snippets.h"
#include "foundation/textlines.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "project/selectedglyphlist.h"
#include "project/transformrecord.h"
#include "project/truetypefontmanager.h"
#include "tools/transformmetrics.h"
#include "variation/fontmasters.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

// The static local runs the declarations once per process, however many workers are made.
void DeclareTransformSnippets() {
  static const bool declared = [] {
    DeclareSnippet(sTransformPreparingGlyphs);
    DeclareSnippet(sTransformTransformingGlyphs);
    return true;
  }();
  (void)declared;
}

// Header offsets are 32-bit, so a position above 2147483647 raises an error instead of being cut
// short by the cast.
int32_t RecordOffset(TStream& aRecord) {
  const int64_t position = aRecord.Position();
  if (position > std::numeric_limits<int32_t>::max())
    throw EProgressThreadException("The transformation record is larger than 2 GB.");
  return static_cast<int32_t>(position);
}

// Copies the part's whole buffer, wherever its position stands, to the record's current position.
// The cast serves only the call to Size(); the part is not written to.
void Append(TStream& aRecord, const TMemoryStream& aPart) {
  aRecord.WriteBuffer(aPart.Memory(), static_cast<size_t>(const_cast<TMemoryStream&>(aPart).Size()));
}

}  // namespace

TTransformationThread::TTransformationThread(TTrueTypeFontManager& aFontManager, TTransformationJob& aJob)
    : TProgressThreadEx("TTransformationThread"),
      fFontManager(aFontManager),
      fFontContainer(aFontManager.FontContainer()),
      fJob(aJob) {
  // Checked before BeginUpdate: a constructor that throws never gets its destructor run, so an
  // update opened earlier would stay open.
  if (!aJob.SelectedGlyphList || !aJob.Stream)
    throw EProgressThreadException("The transformation has no glyph range or no record to write.");
  DeclareTransformSnippets();
  fFontContainer.BeginUpdate();
}

TTransformationThread::~TTransformationThread() {
  // The wait comes first because Perform uses the font and this class's members, which must
  // outlast it, and the update may close only once the worker has stopped changing glyphs.
  TerminateAndWait();
  fFontContainer.EndUpdate();
}

// Polled between steps and between glyphs, so a stop takes effect after the current glyph or
// whole-font step has finished.
bool TTransformationThread::Stopped() { return Terminated() || Aborted(); }

// Yields indexes into the font's masters. The active layer gives at most one, and none when the
// job has no layer or no master is found for it; any other target leaves the list empty.
void TTransformationThread::FillMasters() {
  TFontMasters& masters = fFontContainer.FontMasters();
  fMasters.Clear();
  switch (fJob.Target) {
    case TSelectionTarget::stActiveLayer: {
      TFontMaster* master = nullptr;
      if (fJob.Layer && masters.FindByLayer(fJob.Layer, master) && master)
        fMasters.Add(fFontContainer.MasterIndex(master));
      break;
    }
    case TSelectionTarget::stAllLayers:
      for (int i = 0; i < masters.Count(); ++i) fMasters.Add(i);
      break;
    case TSelectionTarget::stVisibleLayers:
      for (int i = 0; i < masters.Count(); ++i)
        if (masters[i].Visible()) fMasters.Add(i);
      break;
    default: break;
  }
}

void TTransformationThread::RecordMasters() {
  TFontMasters& masters = fFontContainer.FontMasters();
  TVarInstances& instances = fFontContainer.VarInstances();
  // The index list goes first, and the master states follow in the same order.
  fMasters.SaveToStream(fStreamMasters);
  for (int i = 0; i < fMasters.Count(); ++i) masters[fMasters[i]].SaveToUndoStream(fStreamMasters);
  // Covers every instance, whatever the target, since UpdateItalicMetrics may rename those that
  // share coordinates with a master.
  for (int i = 0; i < instances.Count(); ++i) instances[i].StyleName().SaveToStream(fStreamMasters);
}

void TTransformationThread::TouchGlyph(int32_t aGlyphIndex) {
  if (aGlyphIndex < 0 || aGlyphIndex >= fGlyphCountBefore) return;
  const size_t index = static_cast<size_t>(aGlyphIndex);
  if (fTouched[index]) return;
  TGlyphContainer& glyph = *fFontContainer.Items(aGlyphIndex);
  // Remembered so that a failure part way can cut the stream back to the end of the last complete
  // glyph.
  const int64_t start = fStreamGlyphLayers.Position();
  try {
    WriteInteger(fStreamGlyphLayers, aGlyphIndex);
    WriteBoolean(fStreamGlyphLayers, glyph.GetAutoAttach());
    TGlyphLayers& layers = glyph.Layers();
    for (int32_t l = 0; l < layers.Count(); ++l)
      if (fMasters.Contains(fFontContainer.MasterIndex(layers.Items(l).Master())))
        layers.Items(l).SaveToStreamVX14(fStreamGlyphLayers);
    fFontContainer.GlyphAnchors().SaveToUniversalStream(fStreamGlyphLayers, &glyph);
    // Added last inside the try block, so the index list and the glyph data keep the same glyphs
    // in the same order.
    fTouchedGlyphs.Add(aGlyphIndex);
  } catch (...) {
    // A glyph half recorded is not recorded; it has not been changed yet.
    fStreamGlyphLayers.SetSize(start);
    fStreamGlyphLayers.SetPosition(start);
    throw;
  }
  fTouched[index] = true;
}

// Relies on new glyphs being appended at the end: with 200 glyphs before and 203 after, aFirst is
// 200 and the range becomes 200 to 202. If nothing was added, the range ends up empty.
void TTransformationThread::SelectAppended(int32_t aFirst) {
  TSelectedGlyphList& range = *fJob.SelectedGlyphList;
  range.Clear();
  for (int32_t g = aFirst; g < fFontContainer.Count(); ++g) range.SetSelected(g, true);
}

void TTransformationThread::RunRangeByCodepoints(const std::string& aCharacters) {
  TSelectedGlyphList& range = *fJob.SelectedGlyphList;
  range.Clear();
  TCharacterSelection characters;
  characters.AssignCharactersEx(aCharacters);
  for (int i = 0; i < characters.Count(); ++i) {
    const int32_t glyph = fFontContainer.GlyphIndexByCodepoint(characters[i]);
    // Characters the font has no glyph for are skipped, so the range can end up empty and the
    // following glyph steps then do nothing.
    if (glyph >= 0) range.SetSelected(glyph, true);
  }
}

void TTransformationThread::RunRangeByGlyphNames(const std::string& aGlyphNames) {
  TSelectedGlyphList& range = *fJob.SelectedGlyphList;
  range.Clear();
  std::vector<std::string> names;
  ExpandGlyphNameList(SplitTextLines(aGlyphNames), names, true);
  for (const std::string& name : names) {
    TGlyphContainer* glyph = nullptr;
    if (fFontContainer.GlyphByName(name, glyph) && glyph) range.SetSelected(glyph->GlyphIndex(), true);
  }
}

void TTransformationThread::RunScript(const TTransformProgram& aProgram) {
  TSelectedGlyphList& range = *fJob.SelectedGlyphList;
  // Without a range selection, the job's own list is overwritten with every glyph; Perform has
  // saved its initial content by then.
  if (!fJob.UseRangeSelection) {
    range.Clear();
    for (int32_t g = 0; g < fFontContainer.Count(); ++g) range.SetSelected(g, true);
  }
  UpdateProgress(GetSnippetText(sTransformPreparingGlyphs), 0, true);
  const std::string transforming = GetSnippetText(sTransformTransformingGlyphs);
  const int32_t steps = aProgram.Count();
  for (int32_t i = 0; i < steps && !Stopped(); ++i) {
    TBaseTransformFeature& step = *aProgram.Items(i);
    switch (step.Feature()) {
      case TFeature::fGlyphOverrideRangeByCodepoints:
        RunRangeByCodepoints(static_cast<TTransformFeatureGlyphOverrideRangeByCodepoints&>(step).Characters());
        continue;
      case TFeature::fGlyphOverrideRangeByGlyphNames:
        RunRangeByGlyphNames(static_cast<TTransformFeatureGlyphOverrideRangeByGlyphNames&>(step).GlyphNames());
        continue;
      case TFeature::fGlyphInsertGlyphs: {
        const auto& insert = static_cast<TTransformFeatureGlyphInsertGlyphs&>(step);
        // Must be read before the insertion, as it marks where the new glyphs begin.
        const int32_t first = fFontContainer.Count();
        range.Clear();
        fFontManager.TransformGlyphInsertGlyphs(insert.GlyphNames(), insert.Ranges());
        SelectAppended(first);
        continue;
      }
      case TFeature::fGlyphInsertCharacters: {
        const auto& insert = static_cast<TTransformFeatureGlyphInsertCharacters&>(step);
        const int32_t first = fFontContainer.Count();
        // Without the override, the new glyphs are inserted but the range stays as it was.
        if (insert.OverrideRange()) range.Clear();
        fFontManager.TransformGlyphInsertCharacters(insert.Characters());
        if (insert.OverrideRange()) SelectAppended(first);
        continue;
      }
      case TFeature::fGlyphCompleteComposites:
        // This step runs on the whole font in one call rather than through the glyph loop, so
        // every glyph is recorded up front.
        for (int32_t g = 0; g < fFontContainer.Count(); ++g) TouchGlyph(g);
        fFontManager.TransformCompleteComposites(
            static_cast<TTransformFeatureGlyphCompleteComposites&>(step).Mechanism(), range);
        continue;
      case TFeature::fOtherComments: continue;
      case TFeature::fEffectsItalic: {
        const auto& italic = static_cast<TTransformFeatureEffectsItalic&>(step);
        // Only noted here; the metrics change after the script has finished. A later italic step
        // overwrites both values, so the last one counts. The sign flips: an angle of 12 is kept
        // as -12. The break lets the step still slant the glyphs below.
        fItalicUpdateMetrics = italic.UpdateMetrics();
        fItalicAngle = -italic.Angle();
        break;
      }
      default: break;
    }
    // A step on each glyph of the range, in range order.
    const std::vector<int32_t> glyphs = range.Indexes();
    const double m = static_cast<double>(glyphs.size());
    // Walks a copy of the indexes, so the loop does not depend on the list staying unchanged.
    // Progress spreads evenly over the steps: with 50 glyphs and 4 steps, glyph 10 of step 2 (both
    // from zero) gives (10 + 100) * 100 / 200 = 55. An empty range never reaches the division.
    for (size_t k = 0; k < glyphs.size() && !Stopped(); ++k) {
      UpdateProgress(transforming,
                     static_cast<int>(std::lround((static_cast<double>(k) + m * i) * 100 / (m * steps))));
      TouchGlyph(glyphs[k]);
      step.Perform(fFontContainer, glyphs[k], fJob.Target, fJob.Layer);
    }
  }
}

void TTransformationThread::UpdateItalicMetrics() {
  TFontMasters& masters = fFontContainer.FontMasters();
  TVarInstances& instances = fFontContainer.VarInstances();
  const int32_t capitalI = fFontContainer.GlyphIndexByCodepoint(0x49);
  for (int i = 0; i < fMasters.Count(); ++i) {
    TFontMaster& master = masters[fMasters[i]];
    // Angle, caret slope and caret offset are set on the primary master alone, and only if it is
    // among the masters worked on; the renaming below applies to each of those.
    if (master.IsPrimary()) {
      master.MetricsEx().fItalicAngle = fItalicAngle;
      int32_t rise = 1, run = 0;
      ItalicAngleToCaretSlope(fFontContainer.GlobalMetrics().fUnitsPerEm, rise, run, fItalicAngle);
      master.Metrics().f_hcrs = rise;
      master.Metrics().f_hcrn = run;
      if (capitalI >= 0) fFontContainer.CalcCaretOffset(master, *fFontContainer.Items(capitalI));
    }
    master.SetName(MakeItalicName(master.GetName()));
    TVarInstance* instance = nullptr;
    if (instances.FindByCoordinates(master.Coordinates(), instance) && instance)
      instance->StyleName().SetDefaultName(MakeItalicName(instance->StyleName().GetDefaultName()));
  }
  masters.InvalidateInstance();
  fFontContainer.ItalicAngleChanged();
}

void TTransformationThread::AssembleRecord() {
  TMemoryStream record;
  TTransformRecordHeader header;
  header.Added = true;
  // Reserves room for the header while its offsets are still unknown. It is written again over the
  // same bytes at the end, so both writes must have the same length.
  WriteTransformHeader(record, header);
  header.Masters = RecordOffset(record);
  Append(record, fStreamMasters);
  header.Glyphs = RecordOffset(record);
  fTouchedGlyphs.SaveToStream(record);
  header.AddedCount = std::max(0, fFontContainer.Count() - fGlyphCountBefore);
  header.GlyphData = RecordOffset(record);
  Append(record, fStreamGlyphLayers);
  TMemoryStream characters;
  fFontContainer.SaveCharactersToStream(characters);
  // The old characters are stored only if they differ from the current ones; otherwise the header
  // keeps its default offset. Sizes are compared first, so the byte comparison never reads past
  // the shorter stream.
  if (characters.Size() != fStreamCharacters.Size() ||
      !std::equal(characters.Memory(), characters.Memory() + characters.Size(), fStreamCharacters.Memory())) {
    header.Characters = RecordOffset(record);
    Append(record, fStreamCharacters);
  }
  header.SelectionA = RecordOffset(record);
  Append(record, fStreamSelInitial);
  header.SelectionB = RecordOffset(record);
  fJob.SelectedGlyphList->SaveToStream(record);
  // The result is not needed; the call checks that the end of the record is within the 32-bit
  // limit too.
  RecordOffset(record);
  record.SetPosition(0);
  WriteTransformHeader(record, header);
  // The stream changes only once the record is whole.
  fJob.Stream->Assign(record.Bytes());
  fJob.Stream->Seek(0, TSeekOrigin::soEnd);
}

void TTransformationThread::Perform() {
  fSuccess = false;
  fGlyphCountBefore = fFontContainer.Count();
  // One flag per glyph present before the run; glyphs appended later have an index beyond it and
  // are ignored by TouchGlyph.
  fTouched.assign(static_cast<size_t>(std::max(0, fGlyphCountBefore)), false);
  FillMasters();
  RecordMasters();
  fFontContainer.SaveCharactersToStream(fStreamCharacters);
  fJob.SelectedGlyphList->SaveToStream(fStreamSelInitial);
  // Complete before anything changes: the glyphs a step is about to change
  // are recorded as it goes, and the record is completed however the run
  // ends.
  AssembleRecord();
  try {
    TTransformProgram program;
    program.LoadFromText(fJob.TransformProgram, "The transform program");
    RunScript(program);
    // A stop requested during the last step still counts as a stopped run, and the italic metrics
    // are then left alone.
    fSuccess = !Stopped();
    if (fSuccess && fItalicUpdateMetrics) UpdateItalicMetrics();
    fFontContainer.FontSettingsChanged();
    fFontContainer.ForceSyncSelection();
  } catch (...) {
    // An error while completing the record is swallowed so that the one that ended the script is
    // what the caller gets.
    try {
      AssembleRecord();
    } catch (...) {
      // The record written before the run stays.
    }
    throw;
  }
  AssembleRecord();
  // Raised only after the record is complete, so a stopped run can be undone as well.
  if (!fSuccess) RaiseAborted();
}

}  // namespace vf
