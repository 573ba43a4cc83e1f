// The Preview panel shaping and drawing a 2,000-character text (Arabic in
// Noto Sans Arabic, Chinese in member 0 of Noto Sans CJK) at 32 points into
// a 1200 by 800 panel, beside HarfBuzz on the same text and font in the same
// run: its library shaping the text, and the hb-shape program doing it.
#include <benchmark/benchmark.h>
#include "vfpaths.h"
#include "benchharfbuzz.h"

#include <QApplication>
#include <QComboBox>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/previewpanel.h"
#include "foundation/appsettings.h"
#include "foundation/textconv.h"
#include "foundation/unicodereferencedata.h"
#include "layout/glyphrun.h"
#include "layout/unicodescripts.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"
#include "project/truetypefontmanager.h"
#include "support/peers.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/overview/fontpanels.h"

namespace {

// Two texts and three ways of shaping them make six benchmarks: the panel, HarfBuzz's library and
// the hb-shape program each take the Arabic and the Chinese text. The texts are built on first use
// and kept. The first panel to open sets up Qt and the Unicode tables for the whole process, and
// each panel benchmark then owns its font, overview and preview. The other two paths take the same
// font path, member number and UTF-8 text without opening a panel.
constexpr size_t kPreviewTextLength = 2000;  // code points
const char* const kPreviewArabicFont = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
const char* const kPreviewCjkFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Whole sentences are appended until the length is reached, then the surplus is cut. Working in
// UTF-32 makes the count one of code points and keeps the cut from splitting a UTF-8 sequence. The
// 30 code points of the Chinese sentence go in 67 times, giving 2,010, and the last 10 are
// dropped. An empty sentence would loop forever.
std::string PreviewBenchText(const std::u32string& aSentence) {
  std::u32string text;
  while (text.size() < kPreviewTextLength) text += aSentence;
  text.resize(kPreviewTextLength);
  return vf::Utf32ToUtf8(text);
}

// The sentence ends in a space so that its last word does not join the first word of the next
// copy.
const std::string& PreviewArabicText() {
  static const std::string text = PreviewBenchText(
      U"\u0628\u0650\u0633\u0652\u0645\u0650 \u0627\u0644\u0644\u0651\u0670\u0647\u0650 \u0645\u064f\u062d\u064e"
      U"\u0645\u0651\u064e\u062f \u0643\u062a\u0627\u0628 \u0639\u0631\u0628\u064a \u0633\u0644\u0627\u0645 ");
  return text;
}

const std::string& PreviewCjkText() {
  static const std::string text = PreviewBenchText(
      U"\u5929\u5730\u7384\u9EC4\uFF0C\u5B87\u5B99\u6D2A\u8352\u3002\u65E5\u6708\u76C8\u6603\uFF0C"
      U"\u8FB0\u5BBF\u5217\u5F20\u3002\u5BD2\u6765\u6691\u5F80\uFF0C\u79CB\u6536\u51AC\u85CF\u3002");
  return text;
}

void PreviewBenchApplication() {
  // The static's initializer runs once per process, so later calls return at once and the one
  // QApplication is never made twice.
  static const bool made = [] {
    // Set before the QApplication is constructed, which is when Qt chooses its platform. The final
    // 0 keeps a platform already set in the environment, while the 1 on the two folders below
    // replaces the user's own.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string home = (std::filesystem::temp_directory_path() / "vf-bench-preview").string();
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "bench_previewpanel";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    vf::TMainThreadQueue::SetMainThread();
    vf::InstallQtDrawing();
    const std::string folder = std::string(VF_BUILD_DATA_DIR) + "/Unicode";
    vf::LoadUnicodeReferenceData(folder);
    vf::MutableUnicodeScripts().LoadFromFile(folder + "/Scripts.txt");
    vf::MutableUnicodeOMPL().LoadFromFile(folder + "/BidiMirroring.txt");
    return true;
  }();
  (void)made;
}

// A preview over one open font.
struct TPreviewBench {
  // The order of the members matters: they are destroyed from last to first, so the preview goes
  // before the form info it was built on, and the panel before the font manager it points to.
  std::unique_ptr<vf::TTrueTypeFontManager> fManager;
  std::unique_ptr<vf::TDockPanelFont> fPanel;
  vf::TActiveFormInfo fInfo;
  std::unique_ptr<vf::TPreviewFrame> fPreview;
  // A negative aMember opens a plain font file, zero or more a member of a collection. On false no
  // panel or preview exists, so the caller must not touch them.
  bool Open(const char* aFont, int aMember) {
    PreviewBenchApplication();
    fManager = std::make_unique<vf::TTrueTypeFontManager>();
    vf::TActionStatus status;
    if (aMember >= 0)
      fManager->LoadFontFromCollection(aFont, aMember, status);
    else
      fManager->LoadFontFromFileEx(aFont, status);
    if (!status.IsSuccessful()) return false;
    fPanel = std::make_unique<vf::TDockPanelFont>();
    vf::TFrameFont& frame = fPanel->CreateFrameFont();
    fPanel->SetFontManager(fManager.get());
    fInfo.Activate(&frame);
    fPreview = std::make_unique<vf::TPreviewFrame>(fInfo, nullptr);
    fPreview->resize(1200, 860);
    fPreview->show();
    QApplication::processEvents();
    vf::AppSettings().PreviewSampleFontSize = 32;
    fPreview->SetData(vf::TModelChanges{vf::TModelChange::mcAny});
    return true;
  }
};

void PreviewShapeAndDraw(benchmark::State& aState, const char* aFont, int aMember, const std::string& aText) {
  TPreviewBench bench;
  if (!bench.Open(aFont, aMember)) {
    aState.SkipWithError("the font did not open");
    return;
  }
  // The text is set before the loop, so the measured time holds only the updates, not the opening
  // of the font or the edit.
  bench.fPreview->edPreviewText->setEditText(QString::fromStdString(aText));
  for (auto _ : aState) bench.fPreview->UpdatePreview(vf::TModelChanges{vf::TModelChange::mcAny});
  aState.counters["glyphs"] = static_cast<double>(bench.fPreview->GlyphRun()->Records().size());
  aState.counters["lines"] = bench.fPreview->GlyphRun()->LineCount();
  // Items are code points, not glyphs: 10 iterations count as 20,000 items.
  aState.SetItemsProcessed(static_cast<int64_t>(aState.iterations() * kPreviewTextLength));
}

void PreviewHarfBuzz(benchmark::State& aState, const char* aFont, int aMember, const std::string& aText) {
  // The -1 that marks a plain font file becomes face index 0, the only face such a file has.
  vf::bench::TimeHarfBuzzShaping(aState, aFont, static_cast<unsigned>(std::max(0, aMember)), aText, kPreviewTextLength);
}

// The hb-shape program on the same text, its process and font loading included.
void PreviewHbShapeProgram(benchmark::State& aState, const char* aFont, int aMember, const std::string& aText) {
  const std::string textFile = (std::filesystem::temp_directory_path() / "vf-bench-preview-text.txt").string();
  // The temporary stream is closed at the end of this statement, so the whole text is on disk
  // before hb-shape starts. Both texts use the same path, hence the fresh write for each benchmark
  // run.
  std::ofstream(textFile, std::ios::binary) << aText;
  for (auto _ : aState) {
    const auto start = std::chrono::steady_clock::now();
    const vf::test::TProcessResult run = vf::test::RunProcess(
        {"hb-shape", "--shapers=ot", "--no-glyph-names", "--face-index=" + std::to_string(std::max(0, aMember)),
         "--text-file=" + textFile, aFont});
    // With manual time the library counts only what is reported here, so every iteration has to
    // set it.
    aState.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (run.ExitCode != 0) {
      aState.SkipWithError("hb-shape failed");
      // SkipWithError only marks the run as failed; the return is what leaves the loop.
      return;
    }
  }
}

void BM_PreviewArabic(benchmark::State& aState) { PreviewShapeAndDraw(aState, kPreviewArabicFont, -1, PreviewArabicText()); }
void BM_HarfBuzzArabic(benchmark::State& aState) { PreviewHarfBuzz(aState, kPreviewArabicFont, -1, PreviewArabicText()); }
void BM_HbShapeProgramArabic(benchmark::State& aState) {
  PreviewHbShapeProgram(aState, kPreviewArabicFont, -1, PreviewArabicText());
}
void BM_PreviewCjk(benchmark::State& aState) { PreviewShapeAndDraw(aState, kPreviewCjkFont, 0, PreviewCjkText()); }
void BM_HarfBuzzCjk(benchmark::State& aState) { PreviewHarfBuzz(aState, kPreviewCjkFont, 0, PreviewCjkText()); }
void BM_HbShapeProgramCjk(benchmark::State& aState) { PreviewHbShapeProgram(aState, kPreviewCjkFont, 0, PreviewCjkText()); }

BENCHMARK(BM_PreviewArabic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HarfBuzzArabic)->Unit(benchmark::kMillisecond);
// The work happens in a child process, whose CPU time is not that of this thread, so the wall
// clock around the call is used instead.
BENCHMARK(BM_HbShapeProgramArabic)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewCjk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HarfBuzzCjk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HbShapeProgramCjk)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
