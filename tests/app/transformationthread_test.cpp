// The glyph transformer's worker, made by the shell's font tools and run by
// the controller's Transform with the job filled in by the test: scripts
// over every glyph of DejaVu Sans and every master of Inter's variable font
// undo and redo to the same font block bytes; the record of a small run;
// ranges, inserted glyphs and characters; the italic step's font-wide
// metrics, read back by fontTools from an export; cancelled, aborted and
// failing runs leave the font as it was and file no step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/fontdocumentservices.h"
#include "app/transformationthread.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "geometry/contour.h"
#include "outline/outlineelements.h"
#include "fontdata/characterselection.h"
#include "foundation/codepointnotation.h"
#include "fontdata/namerecords.h"
#include "foundation/integerlist.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "platform/mainthreadqueue.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/transformrecord.h"
#include "project/truetypefontmanager.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "support/fixtures.h"
#include "support/fontblock.h"
#include "support/peers.h"
#include "support/undostep.h"
#include "tools/transformmetrics.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

// The shell's tools with the transform wizard answered by the test.
class TScriptedTools : public TShellFontTools {
public:
  bool fAnswerOK = true;
  int fWorkers = 0;
  std::string fProgram;
  bool fUseRangeSelection = false;
  TSelectionTarget fTarget = TSelectionTarget::stAllLayers;
  bool ShowTransformForm(TFontContainer&, int32_t, TTransformationJob& aJob) override {
    aJob.TransformProgram = fProgram;
    aJob.UseRangeSelection = fUseRangeSelection;
    aJob.Target = fTarget;
    return fAnswerOK;
  }
  std::unique_ptr<TProgressThreadEx> NewTransformationThread(TTrueTypeFontManager& aManager,
                                                             TTransformationJob& aJob) override {
    ++fWorkers;
    return TShellFontTools::NewTransformationThread(aManager, aJob);
  }
};

std::string Script(const std::vector<std::unique_ptr<TBaseTransformFeature>>& aSteps) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DATA>\r\n  <TransformScript>\r\n";
  for (const auto& step : aSteps) {
    text += "    <" + step->GetName() + ">\r\n";
    text = step->AddToXMLString(text);
    text += "    </" + step->GetName() + ">\r\n";
  }
  return text + "  </TransformScript>\r\n</DATA>\r\n";
}

template <class T, class F>
std::unique_ptr<TBaseTransformFeature> Step(F aSet) {
  auto step = std::make_unique<T>();
  aSet(*step);
  return step;
}

std::unique_ptr<TBaseTransformFeature> Move(int32_t aX, int32_t aY) {
  return Step<TTransformFeatureOutlineMove>([&](auto& s) {
    s.SetHorizontal(aX);
    s.SetVertical(aY);
  });
}

std::unique_ptr<TBaseTransformFeature> Italic(bool aUpdateMetrics) {
  return Step<TTransformFeatureEffectsItalic>([&](auto& s) { s.SetUpdateMetrics(aUpdateMetrics); });
}

template <class... T>
std::string ScriptOf(T&&... aSteps) {
  std::vector<std::unique_ptr<TBaseTransformFeature>> steps;
  (steps.push_back(std::forward<T>(aSteps)), ...);
  return Script(steps);
}

// What the progress dialog would see: a runner that starts the worker,
// waits for it, keeps its reports and its failure text, and asks it to stop
// when a report reaches fCancelAt.
struct TRecordingRunner {
  int fCancelAt = 1000;
  std::vector<std::pair<std::string, int>> fReports;
  std::string fFailure;
  void Install() {
    TTrueTypeFontManager::SetProgressWorkerRunner(
        [this](TProgressThreadEx& aWorker, const std::string&, TActionStatus& aStatus) {
          aWorker.SetOnProgress([this, &aWorker](TProgressThreadEx*, const std::string& aTitle, int aPercentage) {
            fReports.emplace_back(aTitle, aPercentage);
            if (aPercentage >= fCancelAt) {
              aWorker.Abort();
              aWorker.Terminate();
            }
          });
          aWorker.Init();
          aWorker.Start();
          aWorker.WaitFor();
          switch (aWorker.FinishedState()) {
            case TProgressThreadState::tfCompleted: aStatus.Success(); break;
            case TProgressThreadState::tfAbortedByUser: aStatus.Abort(); break;
            default:
              fFailure = aWorker.FinishedText();
              aStatus.Error(fFailure);
          }
        });
  }
  ~TRecordingRunner() { TTrueTypeFontManager::SetProgressWorkerRunner(nullptr); }
};

class TransformationThread : public ::testing::Test {
protected:
  void SetUp() override {
    TMainThreadQueue::SetMainThread();
    auto tools = std::make_unique<TScriptedTools>();
    fTools = tools.get();
    fSavedTools = SetFontTools(std::move(tools));
  }
  void TearDown() override {
    fManager.reset();
    SetFontTools(std::move(fSavedTools));
  }
  void Open(const std::string& aRelativePath) {
    fManager = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    fManager->LoadFontFromFileEx(test::SystemFont(aRelativePath), status);
    ASSERT_TRUE(status.IsSuccessful()) << aRelativePath << ": " << status.fInfo;
  }
  // A font of aCount glyphs g0, g1, ..., each a box on the default master.
  void MakeSmallFont(int32_t aCount) {
    fManager = std::make_unique<TTrueTypeFontManager>();
    Font().Init(false, 0);
    while (Font().Count() < aCount) Font().AddGlyph();
    for (int32_t i = 0; i < Font().Count(); ++i) {
      TGlyphContainer& g = *Font().Items(i);
      g.SetName("g" + std::to_string(i));
      TContour& c = g.Layers().DefaultMaster()->Outline().Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
      for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.0, 500.0}, {300.0, 500.0}, {300.0, 0.0}})
        c.AddNewPointDouble(x, y, true);
      g.Layers().DefaultMaster()->Outline().Changed();
      g.Layers().DefaultMaster()->Metrics().InitSB(50, 50);
    }
  }
  TFontContainer& Font() { return fManager->FontContainer(); }
  std::vector<uint8_t> Block() { return test::FontBlockBytes(Font()); }
  double InkLeft(int32_t aGlyph) {
    return Font().Items(aGlyph)->Layers().DefaultMaster()->Outline().BoundingBoxInk().Left;
  }
  // Runs the worker directly on a job, as the controller does, without
  // filing or rolling back anything.
  TProgressThreadState RunWorker(TTransformationJob& aJob) {
    std::unique_ptr<TProgressThreadEx> worker = FontTools().NewTransformationThread(*fManager, aJob);
    worker->Init();
    worker->Start();
    worker->WaitFor();
    return worker->FinishedState();
  }
  // The script run, undone, redone and undone again: the font block is the
  // same bytes as before after each undo, and as after the run after the redo.
  void ExpectUndoAndRedoByteForByte() {
    const std::vector<uint8_t> before = Block();
    const int32_t count = Font().Count();
    ASSERT_TRUE(fManager->Transform());
    ASSERT_EQ(fManager->UndoRedoRepeat().UndoCount(), 1);
    EXPECT_EQ(test::NewestUndoStep(*fManager).Caption, "Glyph Transformer");
    const std::vector<uint8_t> after = Block();
    const int32_t countAfter = Font().Count();
    ASSERT_NE(after, before) << "the script changed nothing";
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      fManager->PerformUndo();
      EXPECT_EQ(Font().Count(), count);
      EXPECT_TRUE(Block() == before) << "undo left other bytes";
      fManager->PerformRedo();
      EXPECT_EQ(Font().Count(), countAfter);
      EXPECT_TRUE(Block() == after) << "redo left other bytes";
    }
    fManager->PerformUndo();
    EXPECT_TRUE(Block() == before);
  }

  std::unique_ptr<TTrueTypeFontManager> fManager;
  TScriptedTools* fTools = nullptr;

private:
  std::unique_ptr<TFontTools> fSavedTools;
};

TEST_F(TransformationThread, ScriptOverEveryGlyphOfDejaVuSansUndoesAndRedoes) {
  ASSERT_NO_FATAL_FAILURE(Open("truetype/dejavu/DejaVuSans.ttf"));
  fTools->fProgram = ScriptOf(
      Move(13, -7), Italic(true),
      Step<TTransformFeatureMetricsWidth>([](auto& s) {
        s.SetWidthType(1);
        s.SetWidth(20);
      }),
      Step<TTransformFeatureGlyphInsertGlyphs>([](auto& s) { s.SetGlyphNames("vf.one vf.two\r\nA"); }),
      Move(5, 5));
  ExpectUndoAndRedoByteForByte();
}

TEST_F(TransformationThread, ScriptOverEveryMasterOfInterUndoesAndRedoes) {
  ASSERT_NO_FATAL_FAILURE(Open("truetype/inter-vf/Inter-roman.var.ttf"));
  ASSERT_GT(Font().FontMasters().Count(), 1);
  fTools->fProgram = ScriptOf(
      Move(-3, 11), Italic(true),
      Step<TTransformFeatureGlyphInsertCharacters>([](auto& s) {
        s.SetCharacters(CodePointRangeToStr(0xE000, 0xE002));
        s.SetOverrideRange(true);
      }),
      Step<TTransformFeatureMetricsWidth>([](auto& s) { s.SetWidth(640); }));
  ExpectUndoAndRedoByteForByte();
}

TEST_F(TransformationThread, RecordOfAMoveOnTwoSelectedGlyphs) {
  MakeSmallFont(5);
  TSelectedGlyphList range;
  range.SetSelected(1, true);
  range.SetSelected(3, true);
  TMemoryStream record;
  TTransformationJob job;
  job.TransformProgram = ScriptOf(Move(10, 0));
  job.UseRangeSelection = true;
  job.Target = TSelectionTarget::stActiveLayer;
  job.Layer = Font().FontMasters().DefaultMaster();
  job.SelectedGlyphList = &range;
  job.Stream = &record;
  ASSERT_EQ(RunWorker(job), TProgressThreadState::tfCompleted);
  record.SetPosition(0);
  const TTransformRecordHeader header = ReadTransformHeader(record);
  EXPECT_TRUE(header.Added);
  EXPECT_EQ(header.AddedCount, 0);
  EXPECT_EQ(header.Characters, 0);
  EXPECT_EQ(header.AddedGlyphs, 0);
  EXPECT_EQ(header.Masters, cTransformHeaderSize);
  record.SetPosition(header.Masters);
  TIntegerList masters;
  masters.LoadFromStream(record);
  EXPECT_EQ(masters.ToCommaSeparated(), "0");
  record.SetPosition(header.Glyphs);
  TIntegerList glyphs;
  glyphs.LoadFromStream(record);
  EXPECT_EQ(glyphs.ToCommaSeparated(), "1,3");
  // Each glyph's entry: its index, its flag, one layer, its anchors; the
  // entries end where the range before the run starts.
  EXPECT_LT(header.GlyphData, header.SelectionA);
  EXPECT_LT(header.SelectionA, header.SelectionB);
  EXPECT_EQ(header.SelectionB + 12, record.Size());  // count and two indexes
  EXPECT_DOUBLE_EQ(InkLeft(1), 60);
  EXPECT_DOUBLE_EQ(InkLeft(2), 50);
  EXPECT_EQ(range.Indexes(), (std::vector<int32_t>{1, 3}));
}

TEST_F(TransformationThread, RangesInsertedGlyphsAndCharacters) {
  MakeSmallFont(4);
  fManager->SelectedGlyphList().SetSelected(0, true);
  fTools->fUseRangeSelection = true;
  // Two glyphs inserted by name and moved: the range is exactly the two,
  // the undo takes both away and the redo brings them back moved.
  fTools->fProgram = ScriptOf(
      Step<TTransformFeatureGlyphInsertGlyphs>([](auto& s) { s.SetGlyphNames("new.one\r\nnew.two\r\ng1"); }),
      Move(7, 0));
  ASSERT_TRUE(fManager->Transform());
  ASSERT_EQ(Font().Count(), 6);
  EXPECT_EQ(fManager->SelectedGlyphList().Indexes(), (std::vector<int32_t>{4, 5}));
  EXPECT_DOUBLE_EQ(InkLeft(0), 50);
  const double movedLeft = InkLeft(4);
  fManager->PerformUndo();
  EXPECT_EQ(Font().Count(), 4);
  EXPECT_EQ(fManager->SelectedGlyphList().Indexes(), (std::vector<int32_t>{0}));
  fManager->PerformRedo();
  ASSERT_EQ(Font().Count(), 6);
  EXPECT_EQ(Font().Items(5)->Name(), "new.two");
  EXPECT_DOUBLE_EQ(InkLeft(4), movedLeft);

  // Characters inserted without overriding the range: the move still goes
  // to the range before, the glyph selected.
  MakeSmallFont(4);
  fManager->SelectedGlyphList().SetSelected(2, true);
  fTools->fProgram = ScriptOf(
      Step<TTransformFeatureGlyphInsertCharacters>([](auto& s) { s.SetCharacters(CodePointRangeToStr(0x41, 0x42)); }), Move(9, 0));
  ASSERT_TRUE(fManager->Transform());
  ASSERT_EQ(Font().Count(), 6);
  EXPECT_GE(Font().GlyphIndexByCodepoint(0x41), 4);
  EXPECT_DOUBLE_EQ(InkLeft(2), 59);
  EXPECT_DOUBLE_EQ(InkLeft(1), 50);
  fManager->PerformUndo();
  EXPECT_EQ(Font().Count(), 4);
  EXPECT_LT(Font().GlyphIndexByCodepoint(0x41), 0);

  // Ranges by code points and by names; a range matching nothing makes the
  // later steps do nothing.
  MakeSmallFont(4);
  Font().AddCharacter(0x61, 1);
  Font().AddCharacter(0x62, 3);
  fTools->fUseRangeSelection = false;
  fTools->fProgram =
      ScriptOf(Step<TTransformFeatureGlyphOverrideRangeByCodepoints>([](auto& s) { s.SetCharacters(CodePointToStr(0x62) + ", " + CodePointToStr(0x63)); }),
               Move(1, 0),
               Step<TTransformFeatureGlyphOverrideRangeByGlyphNames>([](auto& s) { s.SetGlyphNames("g0, g1\r\ng2 missing"); }),
               Move(100, 0),
               Step<TTransformFeatureGlyphOverrideRangeByGlyphNames>([](auto& s) { s.SetGlyphNames("nothing"); }),
               Move(1000, 0));
  ASSERT_TRUE(fManager->Transform());
  EXPECT_DOUBLE_EQ(InkLeft(0), 150);
  EXPECT_DOUBLE_EQ(InkLeft(1), 150);
  EXPECT_DOUBLE_EQ(InkLeft(2), 150);
  EXPECT_DOUBLE_EQ(InkLeft(3), 51);
  EXPECT_TRUE(fManager->SelectedGlyphList().Indexes().empty());
}

TEST_F(TransformationThread, ItalicUpdatesAngleCaretSlopeAndStyleNames) {
  ASSERT_NO_FATAL_FAILURE(Open("truetype/inter-vf/Inter-roman.var.ttf"));
  TFontMasters& masters = Font().FontMasters();
  ASSERT_GE(masters.Count(), 3);
  // Named as the cases need: a regular, a bold and one already italic.
  std::vector<std::string> names = {"Regular", "Bold", "Bold Italic"};
  for (int i = 0; i < masters.Count(); ++i) masters[i].SetName(names[static_cast<size_t>(std::min(i, 2))]);
  TFontMaster& primary = *masters.DefaultMaster();
  fTools->fProgram = ScriptOf(Italic(true));  // the typed -12
  ASSERT_TRUE(fManager->Transform());
  EXPECT_DOUBLE_EQ(primary.MetricsEx().fItalicAngle, -12);
  EXPECT_GT(primary.Metrics().f_hcrn, 0);
  EXPECT_GT(primary.Metrics().f_hcrs, primary.Metrics().f_hcrn);
  std::vector<std::string> want = {"Italic", "Bold Italic", "Bold Italic"};
  for (int i = 0; i < masters.Count(); ++i)
    EXPECT_EQ(masters[i].GetName(), want[static_cast<size_t>(std::min(i, 2))]) << i;
  int italicInstances = 0;
  for (int i = 0; i < Font().VarInstances().Count(); ++i)
    italicInstances += Font().VarInstances()[i].StyleName().GetDefaultName().find("Italic") != std::string::npos;
  EXPECT_GE(italicInstances, 1) << "the instance at the default master";

  // fontTools reads the same caret slope from an export.
  const test::TScratch folder("transformitalic");
  const std::string file = folder.fPath + "/italic.ttf";
  TCustomTTFExportOptions options;
  options.ExistingFiles = TExistingFileAction::efaOverwrite;
  TOpenTypeExporter(Font(), options, nullptr).ExportToFile(file);
  const test::TProcessResult read = test::RunPython(
      "import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
      "print(f['hhea'].caretSlopeRise, f['hhea'].caretSlopeRun, f['post'].italicAngle)\n",
      {file});
  ASSERT_EQ(read.ExitCode, 0) << read.Errors;
  int rise = 0, run = 0;
  double angle = 0;
  ASSERT_EQ(std::sscanf(read.Output.c_str(), "%d %d %lf", &rise, &run, &angle), 3) << read.Output;
  EXPECT_EQ(rise, primary.Metrics().f_hcrs);
  EXPECT_EQ(run, primary.Metrics().f_hcrn);
  EXPECT_DOUBLE_EQ(angle, -12);

  // Undo puts angle, slope and names back.
  fManager->PerformUndo();
  EXPECT_DOUBLE_EQ(primary.MetricsEx().fItalicAngle, 0);
  EXPECT_EQ(masters[0].GetName(), "Regular");
}

TEST_F(TransformationThread, ProgressOfTheSecondOfTwoStepsStartsAtHalf) {
  MakeSmallFont(10);
  TRecordingRunner runner;
  runner.Install();
  fTools->fProgram = ScriptOf(Move(1, 0), Move(0, 1));
  ASSERT_TRUE(fManager->Transform());
  ASSERT_FALSE(runner.fReports.empty());
  EXPECT_EQ(runner.fReports.front(), (std::pair<std::string, int>{"Preparing the glyphs", 0}));
  bool half = false;
  for (const auto& [title, percentage] : runner.fReports) half |= title == "Transforming glyphs" && percentage == 50;
  EXPECT_TRUE(half);
  EXPECT_EQ(runner.fReports.back().second, 95);
}

// The controller's half with the real worker: a cancelled wizard starts no
// worker; a run stopped or failing half-way, after it changed glyphs, leaves
// the font block as it was and files no step.
TEST_F(TransformationThread, CancelledAbortedOrFailingRunsLeaveNoStep) {
  ASSERT_NO_FATAL_FAILURE(Open("truetype/dejavu/DejaVuSans.ttf"));
  const std::vector<uint8_t> before = Block();
  const int32_t count = Font().Count();
  TRecordingRunner runner;
  runner.Install();
  struct TCase {
    const char* What;
    bool AnswerOK;
    int CancelAt;
    std::string Program;
    int Workers;
    std::string Failure;
  } const cases[] = {
      {"wizard cancelled", false, 1000, ScriptOf(Move(1, 1)), 0, ""},
      {"cancelled half-way", true, 30,
       ScriptOf(Step<TTransformFeatureGlyphInsertCharacters>([](auto& s) { s.SetCharacters(CodePointToStr(0xE000)); }),
                Move(1, 1), Italic(true), Move(2, 2), Move(3, 3)),
       1, ""},
      {"a malformed character text after a step changed every glyph", true, 1000,
       ScriptOf(Move(4, 4),
                Step<TTransformFeatureGlyphInsertCharacters>([](auto& s) { s.SetCharacters(CodePointToStr(0xE000)); }),
                Step<TTransformFeatureGlyphOverrideRangeByCodepoints>([](auto& s) { s.SetCharacters("0041-zz"); })),
       1, "*"},
      {"a program that cannot be read", true, 1000, "<DATA><TransformScript><OutlineMove><Depth>1</Depth>", 1,
       "*"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    fTools->fAnswerOK = c.AnswerOK;
    fTools->fWorkers = 0;
    fTools->fProgram = c.Program;
    runner.fCancelAt = c.CancelAt;
    runner.fFailure.clear();
    EXPECT_FALSE(fManager->Transform());
    EXPECT_EQ(fTools->fWorkers, c.Workers);
    EXPECT_EQ(fManager->UndoRedoRepeat().UndoCount(), 0);
    EXPECT_EQ(Font().Count(), count);
    EXPECT_TRUE(Block() == before) << "the font changed";
    if (!c.Failure.empty()) { EXPECT_FALSE(runner.fFailure.empty()); }
  }
}

// A malformed character text fails with the character parser's own message.
TEST_F(TransformationThread, AMalformedCharacterTextFailsWithTheParsersMessage) {
  MakeSmallFont(3);
  TRecordingRunner runner;
  runner.Install();
  fTools->fProgram =
      ScriptOf(Step<TTransformFeatureGlyphOverrideRangeByCodepoints>([](auto& s) { s.SetCharacters("0041-zz"); }));
  const std::string parser = test::ExceptionMessage([] {
    TCharacterSelection characters;
    characters.AssignCharactersEx("0041-zz");
  });
  ASSERT_FALSE(parser.empty());
  EXPECT_FALSE(fManager->Transform());
  EXPECT_EQ(runner.fFailure, parser);
}

}  // namespace
}  // namespace vf
