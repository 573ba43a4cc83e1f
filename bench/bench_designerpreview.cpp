// The designer's preview after one edit: Linux Libertine with a kerning
// lookup of 50,000 glyph pairs added to its kern feature, 2,000 characters of
// preview text at 32 points in the designer window; each iteration changes
// the selected pair's kerning inside the designer's update bracket, which
// reshapes both preview runs and repaints. Beside it, in the same run,
// HarfBuzz shapes the same text on the exported font (its library, and the
// hb-shape program with its start-up).
#include <benchmark/benchmark.h>
#include "vfpaths.h"
#include "benchharfbuzz.h"

#include <QApplication>
#include <QComboBox>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "fontdata/gposvalues.h"
#include "foundation/appsettings.h"
#include "foundation/unicodereferencedata.h"
#include "layout/featuresetlookup.h"
#include "layout/glyphclass.h"
#include "layout/glyphrun.h"
#include "layout/layoutservices.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "layout/unicodescripts.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"
#include "project/truetypefontmanager.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "support/peers.h"
#include "ui/designer/activedata.h"
#include "ui/designer/designerpreview.h"
#include "ui/designer/opentypedesignerform.h"
#include "ui/designer/tree/featuresettree.h"
#include "variation/fontmasters.h"

namespace {

// Builds one designer window over a font with many kerning pairs and measures how long it takes to
// follow an edit, next to HarfBuzz on the same text. The setup runs once, at the first benchmark
// that asks for it, and is shared by all three. The font is exported before the designer opens,
// and the designer edits a staged copy of the feature set, so the edits do not reach the file
// HarfBuzz reads. The edit benchmark checks that the designer is open on the right lookup before
// it starts the clock.
const char* const kLibertine = "/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf";
constexpr size_t kTextLength = 2000;
constexpr int kPairCount = 50000;

// The sentence has 68 characters, so 30 repetitions give 2,040, which are cut to 2,000. The text
// is plain ASCII, so bytes and characters are the same number and the cut cannot split a
// character.
const std::string& DesignerPreviewText() {
  static const std::string text = [] {
    const std::string sentence = "Waltz, bad nymph, for quick jigs vex. AVATAR office Typography 1/2. ";
    std::string t;
    while (t.size() < kTextLength) t += sentence;
    t.resize(kTextLength);
    return t;
  }();
  return text;
}

std::string Folder() { return (std::filesystem::temp_directory_path() / "vf-bench-designerpreview").string(); }

void BenchApplication() {
  static const bool made = [] {
    // The environment must be set before the application object is made. The platform keeps a
    // value the caller has already set (last argument 0), while the configuration and data folders
    // are always replaced, which keeps the user's own settings out of the run.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", (Folder() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (Folder() + "/data").c_str(), 1);
    // QApplication keeps references to argc and argv for its whole life, so they are static and
    // not locals of the lambda.
    static int argc = 1;
    static char name[] = "bench_designerpreview";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    vf::TMainThreadQueue::SetMainThread();
    vf::InstallQtDrawing();
    vf::RegisterLayoutServices();
    const std::string folder = std::string(VF_BUILD_DATA_DIR) + "/Unicode";
    vf::LoadUnicodeReferenceData(folder);
    return true;
  }();
  (void)made;
}

// The font with the big kerning lookup, its exported file, and a designer.
struct TDesignerBench {
  std::unique_ptr<vf::TTrueTypeFontManager> fManager;
  std::unique_ptr<vf::TOpenTypeFeatureSet> fCopy;
  std::unique_ptr<vf::TOpenTypeDesignerFrm> fForm;
  vf::TAbstractFeatureSetLookup* fLookup = nullptr;
  std::string fExported;

  // Each step needs the one before it: application, font, added pairs, export, staged copy,
  // window. The first failure returns false and leaves the form null, which is what the edit
  // benchmark tests for.
  bool Open() {
    BenchApplication();
    std::filesystem::create_directories(Folder());
    fManager = std::make_unique<vf::TTrueTypeFontManager>();
    vf::TActionStatus status;
    fManager->LoadFontFromFileEx(kLibertine, status);
    if (!status.IsSuccessful()) return false;
    vf::TFontContainer& font = fManager->FontContainer();
    vf::TOpenTypeFeatureSet& set = font.GetFeatureSet();
    // 50,000 glyph pairs among the first glyphs, in a new lookup of kern.
    vf::TOpenTypeFeature* kern = nullptr;
    for (int i = 0; i < set.Features().Count() && !kern; ++i)
      if (vf::FeatureTagToTrimmedString(set.Features()[i]->fTag) == "kern") kern = set.Features()[i];
    // The kern feature is only required to exist; the pairs are put into the lookup found next.
    if (!kern || set.Lookups().Count() == 0) return false;
    vf::TAbstractFeatureSetLookup* pairs = nullptr;
    // The search stops at the font's first pair adjustment lookup, and its first subtable takes
    // the new pairs.
    for (int i = 0; i < set.Lookups().Count() && !pairs; ++i)
      if (set.Lookups()[i]->GetLookupKind() == vf::TLookupKind::lkPairAdjustment) pairs = set.Lookups()[i];
    if (!pairs) return false;
    auto* sub = dynamic_cast<vf::TGPOSPairLookupSub*>(pairs->SubTables()[0]);
    if (!sub) return false;
    vf::TFontMaster* master = font.FontMasters().DefaultMaster();
    int added = 0;
    // The smallest square that holds the pairs: 224 times 224 is 50,176, while 223 times 223 is
    // only 49,729. The inner limit ends the last row early, after b = 48.
    const int side = 224;
    for (int a = 1; a <= side && added < kPairCount; ++a)
      for (int b = 1; b <= side && added < kPairCount; ++b) {
        auto pair = std::make_unique<vf::TGPOSPair>(&set, set.GlyphClasses().ForceByGlyphId(a),
                                                    set.GlyphClasses().ForceByGlyphId(b));
        // The advances run from 0 to -39 and vary from pair to pair: glyphs 1 and 2 get -3, glyphs
        // 20 and 20 get 0.
        pair->fLayersFirst->AddMaster(master).fValue.fXAdvance = static_cast<int16_t>(-((a + b) % 40));
        pair->fLayersSecond->AddMaster(master);
        sub->fItems->Add(std::move(pair));
        ++added;
      }
    // Exported once the pairs are in, so that HarfBuzz shapes with the same kerning the designer
    // starts from.
    fExported = Folder() + "/libertine-50000.otf";
    vf::TCustomTTFExportOptions options;
    options.ExportVar = vf::TExportVar::evSingleInstance;
    vf::TOpenTypeExporter(font, options, nullptr).ExportToFile(fExported);
    fCopy = vf::NewStagedFeatureSet(font);
    fCopy->AssignVX14(set);
    // Searched again in the copy, because the lookup found above belongs to the font's own set and
    // the designer shows the copy's.
    for (int i = 0; i < fCopy->Lookups().Count() && !fLookup; ++i)
      if (fCopy->Lookups()[i]->GetLookupKind() == vf::TLookupKind::lkPairAdjustment) fLookup = fCopy->Lookups()[i];
    // The size and text are set before the form is built, so that its preview can start with them.
    vf::AppSettings().OpenTypeDesignerPreviewSampleFontSize = 32;
    vf::AppSettings().OpenTypeDesignerPreviewSampleText = DesignerPreviewText();
    fForm = std::make_unique<vf::TOpenTypeDesignerFrm>(nullptr, *fCopy, *fManager);
    fForm->resize(1200, 860);
    fForm->Initialize();
    fForm->show();
    // Lets the window handle its pending events, such as the first show and layout, before a
    // lookup is chosen and before anything is timed.
    QApplication::processEvents();
    fForm->Tree().SetActiveLookupInLookupsCategory(fLookup);
    fForm->Preview().ChooseFeaturePreset(vf::TDesignerPreview::fpDefault);
    return fForm->ActiveLookup() == fLookup;
  }
};

// Kept to the end of the process: the program's singletons go first.
TDesignerBench& Bench() {
  static TDesignerBench* bench = [] {
    auto* made = new TDesignerBench;
    // The result is not looked at here; a benchmark that needs the window checks the form and its
    // active lookup itself.
    made->Open();
    return made;
  }();
  return *bench;
}

void BM_DesignerPreviewAfterOneEdit(benchmark::State& aState) {
  TDesignerBench& bench = Bench();
  if (!bench.fForm || bench.fForm->ActiveLookup() != bench.fLookup) {
    aState.SkipWithError("the designer did not open on the kerning");
    return;
  }
  // The unchecked cast relies on the pair tab's data being of this class.
  auto& data = static_cast<vf::TActiveGPOSPairData&>(bench.fForm->Data(vf::TOpenTypeDesignerFrm::tsPair));
  int16_t kerning = 0;
  for (auto _ : aState) {
    // Goes from 0 to -60, then -20, -60 and so on. The value differs from the previous one in
    // every iteration, so no edit is a change to the same number.
    kerning = static_cast<int16_t>(kerning == -60 ? -20 : -60);
    bench.fForm->BeginUpdate();
    data.SetValueLeftCoord(kerning, 0, 0, 0);
    bench.fForm->EndUpdate(true);
  }
  vf::TDesignerPreview& preview = bench.fForm->Preview();
  aState.counters["glyphs"] = static_cast<double>(preview.GlyphRunComplete().Records().size());
  aState.counters["pairs"] = static_cast<double>(data.ItemCount());
  // Counts the characters of the preview text, 2,000 for each edit, which gives a rate in
  // characters per second.
  aState.SetItemsProcessed(static_cast<int64_t>(aState.iterations() * kTextLength));
}
BENCHMARK(BM_DesignerPreviewAfterOneEdit)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_DesignerPreviewHarfBuzz(benchmark::State& aState) {
  TDesignerBench& bench = Bench();
  vf::bench::TimeHarfBuzzShaping(aState, bench.fExported.c_str(), 0, DesignerPreviewText(), kTextLength);
}
BENCHMARK(BM_DesignerPreviewHarfBuzz)->Unit(benchmark::kMillisecond)->MinTime(1);

// The hb-shape program on the same text and exported font, start-up included.
void BM_DesignerPreviewHbShapeProgram(benchmark::State& aState) {
  TDesignerBench& bench = Bench();
  const std::string textFile = Folder() + "/text.txt";
  // The temporary stream is destroyed at the end of this statement, which writes out and closes
  // the file before the program reads it.
  std::ofstream(textFile, std::ios::binary) << DesignerPreviewText();
  for (auto _ : aState) {
    const auto start = std::chrono::steady_clock::now();
    const vf::test::TProcessResult run = vf::test::RunProcess(
        {"hb-shape", "--shapers=ot", "--no-glyph-names", "--text-file=" + textFile, bench.fExported});
    // The time is taken by hand from just before the process is started until its result is back,
    // and handed over in seconds; the benchmark is registered for manual time to use it.
    aState.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (run.ExitCode != 0) {
      aState.SkipWithError("hb-shape failed");
      return;
    }
  }
}
BENCHMARK(BM_DesignerPreviewHbShapeProgram)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
