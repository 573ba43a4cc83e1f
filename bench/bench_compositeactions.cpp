// Completing composites through the font controller: every precomposed
// Latin and Cyrillic letter of DejaVu Sans that the anchor-based catalogue
// knows, emptied and completed by the automatic mode in one action (the
// composer places the anchors and builds the composites, the recipe file
// takes the rest), and the undo of that action. The counter gives the
// glyphs completed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/glyphnames.h"
#include "foundation/unicodereferencedata.h"
#include "layout/unicodescripts.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "project/compositeactions.h"
#include "project/compositecatalogues.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "vfpaths.h"

namespace {

using namespace vf;

// Imports a font, empties its composite letters, then times either the completing action or its
// undo. The two benchmarks share the setup but each builds its own manager. The manager's
// selection is both input and result of the action, so a private copy is taken after the setup and
// assigned back before another run. An iteration ends with the undo and an emptied undo list,
// which gives the next one the same emptied glyphs to work on.
const char* const kCompletedFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The static initializer runs the loading once per process, however many benchmarks call this. The
// action classes are registered here too, so call it before an action is created.
void LoadCompositeReferenceData() {
  static const bool loaded = [] {
    const std::string folder = std::string(VF_BUILD_DATA_DIR) + "/Unicode";
    LoadUnicodeReferenceData(folder);
    MutableUnicodeScripts().LoadFromFile(folder + "/Scripts.txt");
    auto standard = std::make_unique<TGlyphNames>();
    standard->LoadFromText(BuiltInStandardGlyphList);
    SetStandardGlyphNames(std::move(standard));
    TTrueTypeFontManager::RegisterBuiltInActionClasses();
    return true;
  }();
  (void)loaded;
}

// The font with its precomposed letters emptied and selected; their count.
int PrepareComposites(TTrueTypeFontManager& aManager) {
  TOpenTypeImporter(aManager.FontContainer()).ImportFromFile(kCompletedFont);
  TFontContainer& font = aManager.FontContainer();
  const TCommonCompositesInstance& recipes = TAnchorComposites::Instance();
  aManager.SelectedGlyphList().Clear();
  int count = 0;
  for (int i = 0; i < recipes.Count(); ++i) {
    TGlyphContainer* glyph = nullptr;
    // Recipes without a code point (negative) and letters the font does not map are skipped, so
    // the count stays below the number of recipes when either occurs.
    if (recipes.Get(i).CodePoint() < 0 || !font.GlyphByCodepoint(recipes.Get(i).CodePoint(), glyph)) continue;
    TOutlineBase& outline = glyph->Layers().DefaultMaster()->Outline();
    // The outline is emptied directly and not through an action, so no undo step is made for it
    // here: undoing the completion leads back to the empty outline.
    outline.Clear();
    outline.Changed();
    aManager.SelectedGlyphList().SetSelected(glyph->GlyphIndex(), true);
    ++count;
  }
  return count;
}

bool RunCompletion(TTrueTypeFontManager& aManager) {
  std::unique_ptr<TActionBase> action = aManager.CreateAction(TActionType::atFontCompleteComposites, TSelectionTarget::stFont);
  // The cast is unchecked and relies on the action type asked for above matching this class.
  static_cast<TActionFontCompleteComposites&>(*action).fAction = TCompleteCompositesAction::ccAuto;
  return aManager.PerformSelectionAction(*action);
}

void BM_CompleteComposites(benchmark::State& state) {
  LoadCompositeReferenceData();
  TTrueTypeFontManager manager;
  const int count = PrepareComposites(manager);
  TSelectedGlyphList selection;
  selection.Assign(manager.SelectedGlyphList());
  int completed = 0;
  for (auto _ : state) {
    RunCompletion(manager);
    state.PauseTiming();
    // Read before the undo and before the saved selection is assigned back, because the number
    // comes from the selection as the action left it.
    completed = manager.SelectedGlyphList().Count();
    manager.PerformUndo();
    manager.UndoRedoRepeat().Clear();
    manager.SelectedGlyphList().Assign(selection);
    state.ResumeTiming();
  }
  state.counters["selected"] = count;
  state.counters["completed"] = completed;
}
BENCHMARK(BM_CompleteComposites)->Unit(benchmark::kMillisecond);

void BM_CompleteCompositesUndo(benchmark::State& state) {
  LoadCompositeReferenceData();
  TTrueTypeFontManager manager;
  const int count = PrepareComposites(manager);
  TSelectedGlyphList selection;
  selection.Assign(manager.SelectedGlyphList());
  for (auto _ : state) {
    // The completion is only preparation here, so the clock runs for nothing but the undo.
    state.PauseTiming();
    manager.SelectedGlyphList().Assign(selection);
    RunCompletion(manager);
    state.ResumeTiming();
    manager.PerformUndo();
    state.PauseTiming();
    manager.UndoRedoRepeat().Clear();
    state.ResumeTiming();
  }
  state.counters["selected"] = count;
}
BENCHMARK(BM_CompleteCompositesUndo)->Unit(benchmark::kMillisecond);

}  // namespace
