// The feature-code editor on a generated FEA file of 100,000 lines (lookups
// of single and ligature substitutions and pair positions, classes,
// comments, language systems): opening the file in the editor with every
// line coloured, and one keystroke in the middle of the text with the shown
// lines coloured again; each with the editor's line-wrapping setting on
// (its default, argument 1) and off (0). A text this long is shown
// unwrapped either way, so the two should take the same time. No peer does
// this work.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

#include <Qsci/qsciscintilla.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "font/fontcontainer.h"
#include "font/stagedlayoutdata.h"
#include "foundation/appsettings.h"
#include "layout/layoutservices.h"
#include "layout/opentypefeatureset.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "ui/codeeditor/codeeditorform.h"
#include "ui/codeeditor/codesettings.h"

namespace {

using namespace vf;

constexpr int kLines = 100000;

QApplication& CodeEditorBenchApplication() {
  static int argc = 1;
  static char name[] = "bench_codeeditor";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto* a = new QApplication(argc, argv);
    RegisterLayoutServices();
    TMainThreadQueue::SetMainThread();
    return a;
  }();
  return *app;
}

// kLines lines of FEA in blocks of ten.
std::string GeneratedFeaFile() {
  const std::string path = (std::filesystem::temp_directory_path() / "bench_codeeditor.fea").string();
  if (std::filesystem::exists(path)) return path;
  std::ofstream out(path, std::ios::binary);
  out << "languagesystem DFLT dflt;\n";
  for (int line = 1, block = 0; line < kLines; ++block) {
    const std::string n = std::to_string(block);
    const std::string lines[] = {
        "# block " + n + ": substitutions and kerning",
        "@Class" + n + " = [a b c d e f g h i j];",
        "lookup L" + n + " {",
        "  lookupflag IgnoreMarks;",
        "  sub f i by f_i;",
        "  sub [a b c]' lookup S" + n + " d;",
        "  pos A V -80;",
        "  pos @Class" + n + " [T Y] <0 0 -40 0>;",
        "} L" + n + ";",
        "",
    };
    for (const std::string& text : lines) {
      if (line++ >= kLines) break;
      out << text << '\n';
    }
  }
  return path;
}

struct TEditorBench {
  explicit TEditorBench(bool aWrap) {
    CodeEditorBenchApplication();
    AppSettings().OpenTypeCompilerType = 1;
    TOpenTypeFeatureEditorSettings settings;
    settings.LoadFromSettings();
    settings.fUseLineWrapping = aWrap;
    settings.SaveToSettings();
    TActionStatus status;
    manager.LoadFontFromFileEx("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", status);
    if (!status.IsSuccessful()) throw std::runtime_error(status.fInfo);
    copy = NewStagedFeatureSet(manager.FontContainer());
    copy->AssignVX14(manager.FontContainer().GetFeatureSet());
  }
  std::unique_ptr<TCodeEditorForm> Open(const std::string& aFile) {
    auto editor = std::make_unique<TCodeEditorForm>(nullptr, *copy, manager);
    editor->fFilename = aFile;
    editor->Initialize();
    // Every line coloured, not only the shown ones.
    editor->mmoSource->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    return editor;
  }
  TTrueTypeFontManager manager;
  std::unique_ptr<TOpenTypeFeatureSet> copy;
};

void BM_CodeEditorOpenAndHighlight(benchmark::State& aState) {
  TEditorBench bench(aState.range(0) != 0);
  const std::string file = GeneratedFeaFile();
  for (auto _ : aState) {
    std::unique_ptr<TCodeEditorForm> editor = bench.Open(file);
    benchmark::DoNotOptimize(editor->mmoSource->lines());
    aState.PauseTiming();
    editor.reset();
    aState.ResumeTiming();
  }
  aState.counters["lines"] = kLines;
}
BENCHMARK(BM_CodeEditorOpenAndHighlight)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_CodeEditorKeystroke(benchmark::State& aState) {
  TEditorBench bench(aState.range(0) != 0);
  std::unique_ptr<TCodeEditorForm> editor = bench.Open(GeneratedFeaFile());
  editor->resize(900, 640);
  editor->show();
  QsciScintilla& source = *editor->mmoSource;
  source.setCursorPosition(kLines / 2, 2);
  source.ensureCursorVisible();
  QApplication::processEvents();
  for (auto _ : aState) {
    // A typed letter; the shown lines are coloured and painted again.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(&source, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(&source, &release);
    source.viewport()->repaint();
  }
  aState.counters["lines"] = kLines;
}
BENCHMARK(BM_CodeEditorKeystroke)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
