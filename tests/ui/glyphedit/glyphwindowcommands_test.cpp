// The glyph window's commands on real fonts (DejaVu Sans, quadratic, and
// Cantarell, cubic CFF), headless: each is one undo step on the window's
// glyph, fontTools judges the outline after it, and its undo brings back
// exactly the outline fontTools reads from the file.
#include "ui/glyphedit/controllerglyph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <tuple>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "layout/opentypefeature.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "platform/qt/qtdrawing.h"
#include "project/clipboardaccess.h"
#include "project/guidelinesettings.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/mapclipboard.h"
#include "support/peers.h"
#include "support/undostep.h"
#include "tools/fonttools.h"
#include "ui/glyphedit/fakeglyphhost.h"
#include "ui/glyphedit/glyphgeometrypeer.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"
#include "ui/glyphedit/recordingglyphcommands.h"
#include "ui/overview/searchquery.h"

namespace vf {
namespace {

using TWcMode = TElementSelectionMode;

// One outline point: contour, x, y, on-curve.
using TWinCmdPoint = std::tuple<int, double, double, bool>;

// fontTools' points of a glyph as it draws (tests/fixtures/glyph_geometry_peer.py).
std::vector<TWinCmdPoint> WinCmdPeerPoints(const std::string& aFont, const std::string& aGlyph) {
  std::vector<TWinCmdPoint> points;
  for (const std::string& line : test::GlyphGeometryPeer(aFont, aGlyph, "penpoints")) {
    std::istringstream s(line);
    int contour = 0, on = 0;
    double x = 0, y = 0;
    s >> contour >> x >> y >> on;
    points.emplace_back(contour, x, y, on != 0);
  }
  std::sort(points.begin(), points.end());
  return points;
}

// fontTools' bounds of the glyph drawn through the transform of aCase.
std::vector<double> WinCmdPeerBounds(const std::string& aFont, const std::string& aGlyph, const std::string& aCase) {
  const std::vector<std::string> lines = test::GlyphGeometryPeer(aFont, aGlyph, "transform", {aCase});
  return lines.size() < 2 ? std::vector<double>{} : test::GlyphPeerNumbers(lines[1]);
}

class GlyphWindowCommandsTest : public ::testing::Test {
public:
  void SetUp() override { InstallQtDrawing(); }
  void TearDown() override { fController.reset(); }

  bool Load(const std::string& aRelativePath) {
    fFont = test::SystemFont(aRelativePath);
    if (fFont.empty()) return false;
    TOpenTypeImporter(fManager.FontContainer()).ImportFromFile(fFont);
    return true;
  }
  TControllerGlyph& Open(const std::string& aName) {
    fHelper = std::make_unique<TGlyphSelectionHelper>(fManager);
    fController = std::make_unique<TControllerGlyph>(&fFontHost, &fHost, &fManager, fHelper.get(), nullptr);
    fHost.fController = fController.get();
    EXPECT_TRUE(fController->JumpToGlyph(fManager.FontContainer().GlyphIndexByName(aName))) << aName;
    fManager.UndoRedoRepeat().Clear();
    return *fController;
  }
  TBaseGlyphLayer& Layer() { return *fController->ActiveLayer(); }
  TGlyphLayerSelection& Selection() { return Layer().Selection(); }
  TContour& ContourAt(int32_t aElement) {
    TOutlinePath* path = nullptr;
    EXPECT_TRUE(Layer().Outline().Elements().ElementAsPath(aElement, path));
    return path->Contour();
  }
  // Our outline's points in the peer's form, sorted.
  std::vector<TWinCmdPoint> OwnPoints() {
    std::vector<TWinCmdPoint> points;
    TOutlineElements& elements = Layer().Outline().Elements();
    for (int32_t e = 0; e < elements.Count(); ++e) {
      TOutlinePath* path = nullptr;
      if (!elements.ElementAsPath(e, path)) continue;
      const TContour& contour = path->Contour();
      for (int32_t i = 0; i < contour.Count(); ++i)
        points.emplace_back(e, contour.Items(i)->Coordinate.X, contour.Items(i)->Coordinate.Y,
                            contour.Items(i)->OnCurve);
    }
    std::sort(points.begin(), points.end());
    return points;
  }
  void SelectPoints(const std::vector<std::pair<int32_t, int32_t>>& aPoints) {
    Layer().SetSelectionMode(TWcMode::smPoint);
    Selection().Clear();
    for (const auto& [element, point] : aPoints) Selection().AddPointSelection(element, point);
  }
  void SelectAllPoints() {
    Layer().SetSelectionMode(TWcMode::smPoint);
    Selection().Clear();
    Selection().SelectAllPoints();
  }
  std::vector<double> InkBounds() {
    const TDoubleRect b = Layer().Outline().BoundingBoxInk();
    return {b.Left, b.Top, b.Right, b.Bottom};
  }
  int UndoCount() { return fManager.UndoRedoRepeat().UndoCount(); }

  std::string fFont;
  TTrueTypeFontManager fManager;
  test::TFakeFontHost fFontHost;
  test::TFakeGlyphHost fHost;
  std::unique_ptr<TGlyphSelectionHelper> fHelper;
  std::unique_ptr<TControllerGlyph> fController;
};

void ExpectSamePoints(const std::vector<TWinCmdPoint>& aOwn, const std::vector<TWinCmdPoint>& aPeer,
                      double aTolerance = 1e-6) {
  ASSERT_EQ(aOwn.size(), aPeer.size());
  for (size_t i = 0; i < aOwn.size(); ++i) {
    EXPECT_EQ(std::get<0>(aOwn[i]), std::get<0>(aPeer[i])) << i;
    EXPECT_NEAR(std::get<1>(aOwn[i]), std::get<1>(aPeer[i]), aTolerance) << i;
    EXPECT_NEAR(std::get<2>(aOwn[i]), std::get<2>(aPeer[i]), aTolerance) << i;
    EXPECT_EQ(std::get<3>(aOwn[i]), std::get<3>(aPeer[i])) << i;
  }
}

std::vector<TWinCmdPoint> WinCmdOnCurve(const std::vector<TWinCmdPoint>& aPoints, bool aOnCurve) {
  std::vector<TWinCmdPoint> result;
  for (const TWinCmdPoint& p : aPoints)
    if (std::get<3>(p) == aOnCurve) result.push_back(p);
  return result;
}

// Flip and rotation about the selection's centre, with no selection meaning
// the whole outline, land where fontTools puts the glyph drawn through the
// same transform; one step each, undone back to the file's outline.
TEST_F(GlyphWindowCommandsTest, FlipAndRotationAboutTheSelectionCentreMatchFontToolsAndUndoToTheFile) {
  ASSERT_TRUE(Load("truetype/dejavu/DejaVuSans.ttf")) << "fonts-dejavu-core is needed";
  const std::vector<TWinCmdPoint> file = WinCmdPeerPoints(fFont, "b");
  struct TCase {
    std::function<void(TControllerGlyph&)> fRun;
    const char* fOperation;  // about the centre, in fontTools' terms
  };
  const std::vector<TCase> cases = {
      {[](TControllerGlyph& g) { g.FlipSelection(-1, 1); }, "scale -1 1"},
      {[](TControllerGlyph& g) { g.FlipSelection(1, -1); }, "scale 1 -1"},
      {[](TControllerGlyph& g) { g.RotateSelection(90); }, "rotate 1.5707963267948966"},
      {[](TControllerGlyph& g) { g.RotateSelection(-30); }, "rotate -0.5235987755982988"},
      // The quarter turns work on the selection as it is: everything here.
      {[](TControllerGlyph& g) {
         g.ActiveLayer()->Selection().SelectAllElements();
         g.ElementSelectionRotate90DegLeft();
       },
       "rotate 1.5707963705062866"},
      {[](TControllerGlyph& g) {
         g.ActiveLayer()->Selection().SelectAllElements();
         g.ElementSelectionRotate90DegRight();
       },
       "rotate 4.71238899230957"},
  };
  for (const TCase& c : cases) {
    TControllerGlyph& g = Open("b");
    Layer().SetSelectionMode(TWcMode::smElement);
    Selection().Clear();
    g.RotateSelection(0);  // selects everything: the centre is the whole outline's
    fManager.UndoRedoRepeat().Clear();
    const TDoubleRect box = g.SelectionBoundingBoxUnitsElements();
    const double cx = (box.Left + box.Right) / 2, cy = (box.Top + box.Bottom) / 2;
    Selection().Clear();
    c.fRun(g);
    EXPECT_EQ(UndoCount(), 1) << c.fOperation;
    const std::vector<double> peer = WinCmdPeerBounds(
        fFont, "b",
        "translate " + test::GlyphPeerNumberText(cx) + " " + test::GlyphPeerNumberText(cy) + ";" + c.fOperation + ";translate " +
            test::GlyphPeerNumberText(-cx) + " " + test::GlyphPeerNumberText(-cy));
    ASSERT_EQ(peer.size(), 4u);
    const std::vector<double> own = InkBounds();
    EXPECT_NEAR(own[0], peer[0], 0.01) << c.fOperation;
    EXPECT_NEAR(own[1], peer[1], 0.01) << c.fOperation;
    EXPECT_NEAR(own[2], peer[2], 0.01) << c.fOperation;
    EXPECT_NEAR(own[3], peer[3], 0.01) << c.fOperation;
    fManager.PerformUndo(1);
    ExpectSamePoints(OwnPoints(), file);
  }
}

// Join and split go by the selected points: two points on the two contours
// of "o" make one contour, two points of one contour make two; Make Empty
// leaves nothing. fontTools counts the file's contours.
TEST_F(GlyphWindowCommandsTest, JoinSplitAndMakeEmptyChangeTheContourCountAsOneStepEach) {
  ASSERT_TRUE(Load("truetype/dejavu/DejaVuSans.ttf")) << "fonts-dejavu-core is needed";
  const std::vector<TWinCmdPoint> file = WinCmdPeerPoints(fFont, "o");
  ASSERT_FALSE(file.empty());
  const int fileContours = std::get<0>(file.back()) + 1;
  ASSERT_EQ(fileContours, 2);
  struct TCase {
    const char* fName;
    const char* fGlyph;
    std::function<void(GlyphWindowCommandsTest&, TControllerGlyph&)> fRun;
    int fContours;
    TGlyphType fType;
  };
  const std::vector<TCase> cases = {
      // The dot and the stem of "i" are straight: their corners can join.
      {"join", "i",
       [](GlyphWindowCommandsTest& t, TControllerGlyph& g) {
         t.SelectPoints({{0, 0}, {1, 0}});
         g.JoinPoints();
       },
       fileContours - 1, TGlyphType::gtSimple},
      {"split", "o",
       [](GlyphWindowCommandsTest& t, TControllerGlyph& g) {
         // Two on-curve points of the outer contour, half way round apart.
         const TContour& outer = t.ContourAt(0);
         std::vector<int32_t> on;
         for (int32_t i = 0; i < outer.Count(); ++i)
           if (outer.Items(i)->OnCurve) on.push_back(i);
         ASSERT_GE(on.size(), 4u);
         t.SelectPoints({{0, on[0]}, {0, on[on.size() / 2]}});
         g.SplitPoints();
       },
       fileContours + 1, TGlyphType::gtSimple},
      {"make empty", "o", [](GlyphWindowCommandsTest&, TControllerGlyph& g) { g.MakeEmpty(); }, 0, TGlyphType::gtEmpty},
  };
  for (const TCase& c : cases) {
    const std::vector<TWinCmdPoint> glyphFile = WinCmdPeerPoints(fFont, c.fGlyph);
    ASSERT_EQ(std::get<0>(glyphFile.back()) + 1, fileContours) << c.fGlyph;
    TControllerGlyph& g = Open(c.fGlyph);
    c.fRun(*this, g);
    EXPECT_EQ(UndoCount(), 1) << c.fName;
    EXPECT_EQ(Layer().Outline().NumberOfContours(), c.fContours) << c.fName;
    EXPECT_EQ(g.ActiveLayerOutlineType(), c.fType) << c.fName;
    fManager.PerformUndo(1);
    ExpectSamePoints(OwnPoints(), glyphFile);
  }
}

// Round brings points moved off the grid back onto the file's whole units
// in one step.
TEST_F(GlyphWindowCommandsTest, RoundBringsMovedPointsBackOntoTheFilesWholeUnits) {
  ASSERT_TRUE(Load("truetype/dejavu/DejaVuSans.ttf")) << "fonts-dejavu-core is needed";
  const std::vector<TWinCmdPoint> file = WinCmdPeerPoints(fFont, "o");
  TControllerGlyph& g = Open("o");
  SelectAllPoints();
  // Off the grid by less than half a unit everywhere.
  g.ApplyScale(1.0003, 1.0002, TCoordinatePoint{0, 0});
  ASSERT_EQ(UndoCount(), 1);
  EXPECT_NE(OwnPoints(), file);
  g.SelectedPointsRound();
  EXPECT_EQ(UndoCount(), 2);
  ExpectSamePoints(OwnPoints(), file, 0);
}

// On a cubic font, smoothing keeps the on-curve points where fontTools
// reads them and harmonising keeps the handles; each is one step.
TEST_F(GlyphWindowCommandsTest, SmoothingCubicPointsKeepsTheNodesAndHarmonisingKeepsTheHandles) {
  if (!Load("opentype/cantarell/Cantarell-Regular.otf")) GTEST_SKIP() << "fonts-cantarell is needed";
  const std::string cantarell = fFont;
  const std::vector<TWinCmdPoint> file = WinCmdPeerPoints(cantarell, "o");
  struct TCase {
    const char* fName;
    std::function<void(TControllerGlyph&)> fRun;
    bool fKeepsOnCurve;
  };
  const std::vector<TCase> cases = {
      {"smooth", [](TControllerGlyph& g) { g.SelectedPointsForceG1(); }, true},
      {"smooth and align", [](TControllerGlyph& g) { g.SelectedPointsForceAlign(); }, true},
      {"harmonise", [](TControllerGlyph& g) { g.SelectedPointsHarmonize(); }, false},
  };
  for (const TCase& c : cases) {
    TControllerGlyph& g = Open("o");
    ExpectSamePoints(OwnPoints(), file);
    SelectAllPoints();
    c.fRun(g);
    EXPECT_EQ(UndoCount(), 1) << c.fName;
    const std::vector<TWinCmdPoint> own = OwnPoints();
    ASSERT_EQ(own.size(), file.size()) << c.fName;
    ExpectSamePoints(WinCmdOnCurve(own, c.fKeepsOnCurve), WinCmdOnCurve(file, c.fKeepsOnCurve), 1e-6);
    fManager.PerformUndo(1);
    ExpectSamePoints(OwnPoints(), file);
  }
}

// The mask commands each record one step, and undo takes them back.
TEST_F(GlyphWindowCommandsTest, MaskCommandsAreOneStepEachOnTheWindowsGlyph) {
  ASSERT_TRUE(Load("truetype/dejavu/DejaVuSans.ttf")) << "fonts-dejavu-core is needed";
  const std::vector<TWinCmdPoint> file = WinCmdPeerPoints(fFont, "o");
  TControllerGlyph& g = Open("o");
  g.SetAsMask();
  EXPECT_EQ(UndoCount(), 1);
  g.AddToMask();
  EXPECT_EQ(UndoCount(), 2);
  g.SwapWithMask();
  EXPECT_EQ(UndoCount(), 3);
  g.ClearMask();
  EXPECT_EQ(UndoCount(), 4);
  for (int i = 0; i < 4; ++i) fManager.PerformUndo(1);
  ExpectSamePoints(OwnPoints(), file);
}

// Bounding guidelines: one point gives a vertical and a horizontal line,
// two points on one vertical line one vertical line, two points on no
// common line one diagonal, elements their box's four sides.
TEST_F(GlyphWindowCommandsTest, BoundingGuidelinesFollowTheSelection) {
  ASSERT_TRUE(Load("truetype/dejavu/DejaVuSans.ttf")) << "fonts-dejavu-core is needed";
  TControllerGlyph& g = Open("l");
  TGuideLineSettings& guides = fManager.Project().GuideLines();
  const TContour& stem = ContourAt(0);
  ASSERT_EQ(stem.Count(), 4);
  int32_t sameX = -1, other = -1;
  for (int32_t i = 1; i < stem.Count(); ++i) {
    if (stem.Items(i)->Coordinate.X == stem.Items(0)->Coordinate.X) sameX = i;
    if (stem.Items(i)->Coordinate.X != stem.Items(0)->Coordinate.X &&
        stem.Items(i)->Coordinate.Y != stem.Items(0)->Coordinate.Y)
      other = i;
  }
  ASSERT_GE(sameX, 0);
  ASSERT_GE(other, 0);
  struct TCase {
    std::function<void()> fSelect;
    int fVertical, fHorizontal, fDiagonal;
  };
  const std::vector<TCase> cases = {
      {[&] { SelectPoints({{0, 0}}); }, 1, 1, 0},
      {[&] { SelectPoints({{0, 0}, {0, sameX}}); }, 1, 0, 0},
      {[&] { SelectPoints({{0, 0}, {0, other}}); }, 0, 0, 1},
      {[&] {
         Layer().SetSelectionMode(TWcMode::smElement);
         Selection().Clear();
         Selection().SelectAllElements();
       },
       2, 2, 0},
  };
  for (const TCase& c : cases) {
    guides.GuidelinesVertical().Clear();
    guides.GuidelinesHorizontal().Clear();
    guides.GuidelinesDiagonal().Clear();
    c.fSelect();
    const int updates = fFontHost.fUpdates;
    g.AddBoundingGuidelines();
    EXPECT_EQ(guides.GuidelinesVertical().Count(), c.fVertical);
    EXPECT_EQ(guides.GuidelinesHorizontal().Count(), c.fHorizontal);
    EXPECT_EQ(guides.GuidelinesDiagonal().Count(), c.fDiagonal);
    EXPECT_EQ(fFontHost.fUpdates, updates + 1);
  }
  EXPECT_EQ(guides.GuidelinesVertical().Get(0)->XValue(), std::round(Layer().Outline().BoundingBoxInk().Left));
}

// Selection state as the main window's enabling reads it.
TEST_F(GlyphWindowCommandsTest, SelectionStateCountsTheActiveModesSelection) {
  ASSERT_TRUE(Load("truetype/dejavu/DejaVuSans.ttf")) << "fonts-dejavu-core is needed";
  TControllerGlyph& g = Open("o");
  EXPECT_FALSE(g.HasSelection());
  SelectPoints({{0, 0}, {0, 3}});
  TGlyphWindowSelection s = g.SelectionState();
  EXPECT_EQ(s.fElementCount, 2);
  EXPECT_EQ(s.fSelectedPoints, 2);
  EXPECT_TRUE(s.fPointsOnOneContour);
  EXPECT_TRUE(g.HasSelection());
  SelectPoints({{0, 0}, {1, 0}});
  EXPECT_FALSE(g.SelectionState().fPointsOnOneContour);
  Layer().SetSelectionMode(TWcMode::smElement);
  Selection().Clear();
  Selection().AddElementSelection(1);
  s = g.SelectionState();
  EXPECT_EQ(s.fSelectedElements, 1);
  EXPECT_EQ(s.fSelectedElementIndex, 1);
  EXPECT_EQ(s.fSelectedPoints, 0);
  EXPECT_TRUE(g.CanEditContours());
  EXPECT_EQ(g.GetSelectedGlyphMember(), nullptr);
}

// Find Next past the last match asks to restart; No ends quietly, Yes
// finds the first match.
TEST_F(GlyphWindowCommandsTest, FindNextAtTheLastMatchAsksToRestartAndNoEndsQuietly) {
  ASSERT_TRUE(Load("truetype/dejavu/DejaVuSans.ttf")) << "fonts-dejavu-core is needed";
  const TFontDocumentHooks saved = TTrueTypeFontManager::FontDocumentHooks();
  std::vector<std::string> questions, messages;
  bool answer = false;
  TFontDocumentHooks hooks;
  hooks.fAskYesNo = [&](const std::string& aText) {
    questions.push_back(aText);
    return answer;
  };
  hooks.fShowInformation = [&](const std::string& aText) { messages.push_back(aText); };
  TTrueTypeFontManager::SetFontDocumentHooks(hooks);
  // "o" names one glyph only: the match is also the last one.
  TControllerGlyph& g = Open("o");
  const int32_t match = g.GlyphIndex();
  g.Find("o", sfiGlyphName, sflWholeWords, TSearchPerformAction::spaFindNext);
  EXPECT_EQ(g.GlyphIndex(), match);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "Could not find next occurrence of \"o\". Do you want to restart from the beginning?");
  EXPECT_TRUE(messages.empty());
  g.JumpToGlyph(0);
  answer = true;
  g.Find("o", sfiGlyphName, sflWholeWords, TSearchPerformAction::spaFindPrevious);
  EXPECT_EQ(g.GlyphIndex(), match);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[1], "Could not find previous occurrence of \"o\". Do you want to restart from the end?");
  g.Find("no such glyph", sfiGlyphName, sflWholeWords, TSearchPerformAction::spaFindFirst);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Could not find \"no such glyph\".");
  TTrueTypeFontManager::SetFontDocumentHooks(saved);
}

// The used-by dialog's stand-in: it records the glyphs asked about and
// answers with a glyph to jump to.
class TWinCmdUsedByTools final : public TFontTools {
public:
  int32_t ShowUsedByForm(TFontContainer&, const TSelectedGlyphList& aList) override {
    fAsked.clear();
    for (int i = 0; i < aList.Count(); ++i) fAsked.push_back(aList.Items(i));
    return fAnswer;
  }
  std::vector<int32_t> fAsked;
  int32_t fAnswer = -1;
};

// Used By asks about the glyphs of the selected components (fontTools
// names them), or about the window's own glyph without one, and jumps to
// the glyph the dialog chose.
TEST_F(GlyphWindowCommandsTest, UsedByAsksAboutTheSelectedComponentsGlyphsOrTheWindowsOwn) {
  ASSERT_TRUE(Load("truetype/dejavu/DejaVuSans.ttf")) << "fonts-dejavu-core is needed";
  const test::TProcessResult peer = test::RunPython(
      "import sys\nfrom fontTools.ttLib import TTFont\n"
      "print(' '.join(c.glyphName for c in TTFont(sys.argv[1])['glyf']['aacute'].components))\n",
      {fFont});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::vector<int32_t> components;
  std::istringstream names(peer.Output);
  for (std::string name; names >> name;) components.push_back(fManager.FontContainer().GlyphIndexByName(name));
  std::sort(components.begin(), components.end());
  ASSERT_EQ(components.size(), 2u);
  auto* tools = new TWinCmdUsedByTools;
  std::unique_ptr<TFontTools> saved = SetFontTools(std::unique_ptr<TFontTools>(tools));
  TControllerGlyph& g = Open("aacute");
  const int32_t own = g.GlyphIndex();
  Layer().SetSelectionMode(TWcMode::smElement);
  Selection().Clear();
  g.ShowUsedBy();
  EXPECT_EQ(tools->fAsked, std::vector<int32_t>{own});
  EXPECT_EQ(g.GlyphIndex(), own);
  Selection().SelectAllElements();
  tools->fAnswer = components[0];
  g.ShowUsedBy();
  std::vector<int32_t> asked = tools->fAsked;
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, components);
  EXPECT_EQ(g.GlyphIndex(), components[0]);
  SetFontTools(std::move(saved));
}

// A drop sorts fonts from other files: a font dropped with an image imports
// the image only; fonts alone are handed back for opening; a sample glyph
// dropped adds its default master's contours, except in colour editing.
TEST_F(GlyphWindowCommandsTest, DroppedFontsAreHandedBackAndTheRestIsImported) {
  ASSERT_TRUE(Load("truetype/dejavu/DejaVuSans.ttf")) << "fonts-dejavu-core is needed";
  test::TRecordingGlyphController recorder(fManager);
  TGlyphSelectionHelper helper(fManager, &recorder);
  TControllerGlyph g(&fFontHost, &fHost, &fManager, &helper, nullptr);
  fHost.fController = &g;
  ASSERT_TRUE(g.JumpToGlyph(fManager.FontContainer().GlyphIndexByName("o")));
  std::vector<std::string> fonts;
  EXPECT_TRUE(g.DropFiles({"/tmp/a.ttf", "/tmp/shape.png"}, fonts));
  ASSERT_EQ(recorder.fCalls.size(), 1u);
  EXPECT_EQ(recorder.fCalls[0].fText, "ActionOutlineImportFromFiles([/tmp/shape.png], false, false)");
  EXPECT_EQ(fonts, std::vector<std::string>{"/tmp/a.ttf"});
  EXPECT_FALSE(g.DropFiles({"/tmp/a.otf", "/tmp/b.woff2"}, fonts));
  EXPECT_EQ(recorder.fCalls.size(), 1u);
  EXPECT_EQ(fonts, (std::vector<std::string>{"/tmp/a.otf", "/tmp/b.woff2"}));
  TGlyphContainer* sample = fManager.FontContainer().Items(fManager.FontContainer().GlyphIndexByName("b"));
  g.DropSampleGlyph(nullptr);
  g.DropSampleGlyph(sample);
  ASSERT_EQ(recorder.fCalls.size(), 2u);
  EXPECT_NE(recorder.fCalls[1].fText.find("\"Drag Sample\""), std::string::npos) << recorder.fCalls[1].fText;
  g.ActiveLayer()->SetSelectionMode(TWcMode::smColorCOLR);
  g.DropSampleGlyph(sample);
  EXPECT_EQ(recorder.fCalls.size(), 2u);
}

// Edit SVG takes a well-formed SVG document as one step; malformed text or
// a document of another kind shows an error and leaves the glyph alone.
TEST_F(GlyphWindowCommandsTest, EditedSvgTextMustBeAnSvgDocument) {
  ASSERT_TRUE(Load("truetype/dejavu/DejaVuSans.ttf")) << "fonts-dejavu-core is needed";
  const TFontDocumentHooks saved = TTrueTypeFontManager::FontDocumentHooks();
  std::vector<std::string> errors;
  TFontDocumentHooks hooks;
  hooks.fShowError = [&](const std::string& aText) { errors.push_back(aText); };
  TTrueTypeFontManager::SetFontDocumentHooks(hooks);
  TControllerGlyph& g = Open("o");
  const std::string good = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"5\" height=\"5\"/></svg>";
  EXPECT_TRUE(g.SetColorSVGText(good));
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_EQ(g.ColorSVGText(), good);
  for (const std::string& bad : std::vector<std::string>{"<svg><rect></svg>", "<html/>", good.substr(0, 30)}) {
    EXPECT_FALSE(g.SetColorSVGText(bad)) << bad;
    EXPECT_EQ(g.ColorSVGText(), good);
  }
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_EQ(errors.size(), 3u);
  TTrueTypeFontManager::SetFontDocumentHooks(saved);
}

// In colour editing copy puts the glyph's SVG document on the clipboard and
// paste brings it back, instead of the outline's contours.
TEST_F(GlyphWindowCommandsTest, ColourEditingCopiesAndPastesTheSvgDocument) {
  ASSERT_TRUE(Load("truetype/dejavu/DejaVuSans.ttf")) << "fonts-dejavu-core is needed";
  test::TMapClipboard clipboard;
  TTrueTypeFontManager::SetClipboard(&clipboard);
  TControllerGlyph& g = Open("o");
  const std::string first = "<svg xmlns=\"http://www.w3.org/2000/svg\"><circle r=\"4\"/></svg>";
  ASSERT_TRUE(g.SetColorSVGText(first));
  Layer().SetSelectionMode(TWcMode::smColorSVG);
  g.CopySelection();
  EXPECT_TRUE(clipboard.HasFormat(kMimeSVG));
  EXPECT_FALSE(clipboard.HasFormat(kMimeContourData));
  ASSERT_TRUE(g.SetColorSVGText("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
  g.PasteSelection();
  EXPECT_EQ(g.ColorSVGText(), first);
  TTrueTypeFontManager::SetClipboard(nullptr);
}

}  // namespace
}  // namespace vf
