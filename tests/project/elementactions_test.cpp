// The element actions on DejaVu Sans: adding, duplicating, deleting and
// importing (with fake outline readers that return fixed contours), the
// fitting of imported vector outlines, transforms, stacking order,
// distribution, member replacement, masks, and a sweep that undoes every
// action over a sample of the font's glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/anchors.h"
#include "outline/glyphanchors.h"
#include "fontdata/globalmetrics.h"
#include "foundation/appsettings.h"
#include "foundation/stream.h"
#include "foundation/systemutils.h"
#include "geometry/contour.h"
#include "geometry/outlinecontours.h"
#include "interchange/interchangeformats.h"
#include "interchange/programinterchangeformats.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/elementactions.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

// Runs the undoable outline actions on one font that is imported once for the suite, and judges
// most results by comparing a layer's saved bytes before and after. A test selects glyphs and
// elements, performs an action through Run or Import, checks the layer, and often undoes and
// redoes it. SetUp installs fake file readers whose rectangles have known sizes; two tests put the
// program's own readers in their place. Because the font outlives each test, TearDown undoes
// whatever is on the undo stack, while a change made outside an action has to be put back by the
// test that made it.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The corners run lower left, upper left, upper right, lower right, which is clockwise with y
// pointing up. The contour is closed by its flag, so the first point is not repeated.
void AddRect(TOutlineContours& aContours, double aLeft, double aBottom, double aRight, double aTop) {
  auto contour = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
  contour->AddNewPointDouble(aLeft, aBottom, true);
  contour->AddNewPointDouble(aLeft, aTop, true);
  contour->AddNewPointDouble(aRight, aTop, true);
  contour->AddNewPointDouble(aRight, aBottom, true);
  contour->SetClosed(true);
  aContours.Add(std::move(contour));
}

// "one.svg" is a rectangle 100 wide, "two.svg" 200, "three.svg" 300, all
// 400 high with their lower left corner at (100, 600); a name holding "bad"
// cannot be read.
class FakeSVG : public TSVGConverter {
public:
  void LoadFromFile(const std::string& aFileName) override {
    // The exception stands for an unreadable file. The tests expect it to lead to the import
    // failure question.
    if (aFileName.find("bad") != std::string::npos) throw std::runtime_error("unreadable file");
    // Any name without "two" or "three" gets the width 100. At the calibration of SetUp, which
    // scales by 4, the widths 100 and 300 arrive in the font as 400 and 1200.
    const double width = aFileName.find("three") != std::string::npos ? 300
                         : aFileName.find("two") != std::string::npos ? 200
                                                                      : 100;
    AddRect(fContours, 100, 600, 100 + width, 1000);
  }
  void LoadFromStream(TMemoryStream&) override {}
};

class FakeEPS : public TEPSDocument {
public:
  // Loading succeeds but reports no bounding box, which the import has to treat as invalid vector
  // data.
  void LoadFromFile(const std::string&) override { TheBoundingBoxValid = false; }
  void LoadFromStream(TMemoryStream&) override {}
  TMemoryStream& ContentsStream() override { return fContents; }
  TMemoryStream fContents;
};

// "page.pdf" has 40 bytes of page content, "art.ai" 40 bytes of
// Illustrator data (which the EPS reader finds no bounding box in).
class FakePDF : public TPSDocument {
public:
  // The file name decides which of the two streams gets bytes; the other stays empty. That is how
  // the tests steer the import towards page content or Illustrator data. The bytes are plain
  // spaces, since the fake conversion does not read them.
  void LoadFromFile(const std::string& aFileName) override {
    TheBoundingBoxValid = true;
    const std::vector<uint8_t> bytes(40, ' ');
    (aFileName.find("page") != std::string::npos ? fContents : fIllustrator).WriteBuffer(bytes.data(), bytes.size());
  }
  TMemoryStream& ContentsStream() override { return fContents; }
  TMemoryStream& IllustratorStream() override { return fIllustrator; }
  TMemoryStream fContents, fIllustrator;
};

// The GLIF reader gives one 50 by 50 square at the origin.
class FakeUFOImporter : public TUFOImporter {
public:
  // The square goes straight into the element list as font outlines, so its width of 50 is
  // expected to come through without the scaling that the vector images get.
  void ProcessSingleGlyph(TOutlineElements& aElements, int32_t, const std::string&) override {
    TOutlineContours square;
    AddRect(square, 0, 0, 50, 50);
    aElements.AddContours(square);
  }
  void ReorderGlyphsFromFile(const std::string&) override {}
};

class FakeFormats : public TInterchangeFormats {
public:
  std::unique_ptr<TSVGConverter> NewSVGConverter() override { return std::make_unique<FakeSVG>(); }
  std::unique_ptr<TEPSDocument> NewEPSDocument() override { return std::make_unique<FakeEPS>(); }
  std::unique_ptr<TPSDocument> NewPSDocument() override { return std::make_unique<FakePDF>(); }
  std::unique_ptr<TUFOImporter> NewUFOImporter(TFontContainer&) override { return std::make_unique<FakeUFOImporter>(); }
  // Page content becomes the "one.svg" rectangle.
  void ContentStreamToContours(TMemoryStream&, TOutlineContours& aContours, const TDoubleRect&, bool) override {
    AddRect(aContours, 100, 600, 200, 1000);
  }
};

// The project form of a layer is this file's measure of "unchanged": two layer states count as
// equal when these bytes are equal. The selection is compared separately through Selected.
std::vector<uint8_t> LayerBytes(TGlyphLayerMaster& aLayer) {
  TMemoryStream s;
  aLayer.SaveToStreamVX14(s);
  return s.Bytes();
}

// In these boxes Top is the smaller y value and Bottom the larger one. A height is therefore
// Bottom - Top, and an upright shape standing on the baseline has Top 0.
TDoubleRect Box(TBaseGlyphLayer& aLayer, int32_t aElement) {
  return aLayer.Outline().Elements()[aElement]->VisualBoundingBox();
}

// Gives the element indexes in the order in which the selection holds them, which need not be the
// order in which a test added them.
std::vector<int32_t> Selected(TBaseGlyphLayer& aLayer) {
  std::vector<int32_t> r;
  for (const auto& item : aLayer.GetSelection().ElementSelection().Items()) r.push_back(item.ElementIndex);
  return r;
}

// The manager and its font are shared by the tests of the suite, while the questions, errors and
// opened addresses are collected anew for each test, as gtest builds a new fixture object every
// time.
class ElementActionsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    RegisterElementActionClasses();
    fManager = new TTrueTypeFontManager();
    TOpenTypeImporter(fManager->FontContainer()).ImportFromFile(kDejaVu);
    // Every outline action drops the hinting of what it changes; without
    // any, a layer left alone keeps its project form.
    TFontContainer& font = fManager->FontContainer();
    // This happens once, before any test takes its "before" bytes. A glyph without a default
    // master has nothing to strip and is skipped.
    for (int32_t g = 0; g < font.Count(); ++g)
      if (TGlyphLayerMaster* layer = font.Items(g)->Layers().DefaultMaster()) layer->Outline().RemoveHintingData();
  }
  static void TearDownTestSuite() {
    delete fManager;
    fManager = nullptr;
  }
  void SetUp() override {
    // Another suite of this executable may have bound a test class.
    RegisterElementActionClasses();
    // The settings are global and some tests change them: an import after a reset clears the reset
    // flag, and another test sets the pixels per em to 0. Each test therefore starts by writing
    // the values it relies on.
    AppSettings().EditAcrossLayers = false;
    AppSettings().VectorImageEPSReset = false;
    // With 2048 units per em, 512 pixels per em give a scale of 2048 / 512 = 4. The origin (100,
    // 600) is the lower left corner of the fake rectangles.
    AppSettings().VectorImageEPSPixelsPerEm = 512;
    AppSettings().VectorImageEPSOriginX = 100;
    AppSettings().VectorImageEPSOriginY = 600;
    AppSettings().VectorImageEPSForceRepositioning = true;
    // The earlier formats are kept here so that TearDown can hand them back.
    fPrevious = SetInterchangeFormats(std::make_unique<FakeFormats>());
    // The callbacks capture the fixture object, so TearDown has to remove them before that object
    // is destroyed. The answer is read when the question comes, so a test can change it between
    // two imports.
    SetImportFailureQuestion([this](const std::string& aMessage) {
      fQuestions.push_back(aMessage);
      return fAnswerYes;
    });
    SetSupportForumOpener([this](const std::string& aAddress) { fOpened.push_back(aAddress); });
    TSystemUtils::SetErrorMessageProc([this](const std::string& aMessage) { fErrors.push_back(aMessage); });
  }
  void TearDown() override {
    // Every test leaves the shared font as it found it.
    while (fManager->UndoRedoRepeat().CanUndo()) fManager->PerformUndo();
    // Clearing has to follow the undo loop: with the steps gone first, the changes would remain in
    // the shared font.
    fManager->UndoRedoRepeat().Clear();
    SetInterchangeFormats(std::move(fPrevious));
    SetImportFailureQuestion(nullptr);
    SetSupportForumOpener(nullptr);
    TSystemUtils::SetErrorMessageProc(nullptr);
  }

  TFontContainer& Font() { return fManager->FontContainer(); }
  // A linear search by name. A missing glyph marks the test as failed but still returns 0, so the
  // caller goes on with a valid index instead of running out of range.
  int Glyph(const std::string& aName) {
    for (int i = 0; i < Font().Count(); ++i)
      if (Font().Items(i)->Name() == aName) return i;
    ADD_FAILURE() << "no glyph " << aName;
    return 0;
  }
  // The glyph must have a default master, because the pointer is dereferenced without a check. The
  // test that deletes a master asks the glyph container directly for that reason.
  TGlyphLayerMaster& Layer(int aGlyph) { return *Font().Items(aGlyph)->Layers().DefaultMaster(); }
  TGlyphLayerMaster& Layer(const std::string& aName) { return Layer(Glyph(aName)); }
  // Replaces the glyph selection, which decides the glyphs an action works on.
  void Select(const std::vector<int>& aGlyphs) {
    fManager->SelectedGlyphList().Clear();
    for (int g : aGlyphs) fManager->SelectedGlyphList().SetSelected(g, true);
  }
  // Replaces the element selection of one layer. An empty list means different things to the
  // actions: duplicate, align and distribute then take the whole outline, while delete and
  // transform change nothing.
  void SelectElements(TBaseGlyphLayer& aLayer, const std::vector<int32_t>& aElements) {
    aLayer.GetSelection().Clear();
    for (int32_t e : aElements) aLayer.GetSelection().AddElementSelection(e);
  }
  // Creates the action by its type, lets the caller fill in its fields, and only then performs it.
  // False means either an action of an unexpected class or a refusal by the manager. True does not
  // mean that the layer changed: deleting with nothing selected returns true as well.
  template <class T>
  bool Run(TActionType aType, const std::function<void(T&)>& aSetup = {},
           TSelectionTarget aTarget = TSelectionTarget::stActiveLayer) {
    std::unique_ptr<TActionBase> action = fManager->CreateAction(aType, aTarget);
    // Checks that the class registered for this action type is the one the test names, before its
    // fields are touched.
    T* typed = dynamic_cast<T*>(action.get());
    EXPECT_NE(typed, nullptr);
    if (!typed) return false;
    if (aSetup) aSetup(*typed);
    return fManager->PerformSelectionAction(*action);
  }
  // Through the controller's command, as the Import Image command runs it.
  bool Import(const std::vector<std::string>& aFiles, bool aOnePerLayer) {
    return fManager->ActionOutlineImportFromFiles(aFiles, aOnePerLayer, false);
  }

  static TTrueTypeFontManager* fManager;
  // Owns the formats that were active before the test for as long as the fakes are installed.
  std::unique_ptr<TInterchangeFormats> fPrevious;
  std::vector<std::string> fQuestions;
  std::vector<std::string> fErrors;
  std::vector<std::string> fOpened;
  // The default answer is No, so a test that wants the forum opened has to set this.
  bool fAnswerYes = false;
};

TTrueTypeFontManager* ElementActionsTest::fManager = nullptr;

// --- adding, duplicating, deleting

TEST_F(ElementActionsTest, AddingSelectsExactlyTheNewElementsAndAnEmptyListRecordsFalse) {
  TGlyphLayerMaster& layer = Layer("o");
  const std::vector<uint8_t> before = LayerBytes(layer);
  Select({Glyph("o")});
  // An action with an empty list still runs and returns true; the layer keeps its bytes and
  // nothing becomes selected.
  TOutlineElements empty(&layer.Outline());
  ASSERT_TRUE(Run<TActionOutlineAddElements>(TActionType::atOutlineAddElements,
                                             [&](TActionOutlineAddElements& a) { a.fOutlineElements = &empty; }));
  EXPECT_EQ(LayerBytes(layer), before);
  EXPECT_TRUE(Selected(layer).empty());

  TOutlineElements two(&layer.Outline());
  TOutlineContours rects;
  AddRect(rects, 0, 0, 10, 10);
  AddRect(rects, 20, 0, 30, 10);
  two.AddContours(rects);
  // Element 0 is selected beforehand to show that adding replaces the selection instead of
  // extending it.
  SelectElements(layer, {0});
  ASSERT_TRUE(Run<TActionOutlineAddElements>(TActionType::atOutlineAddElements,
                                             [&](TActionOutlineAddElements& a) { a.fOutlineElements = &two; }));
  EXPECT_EQ(layer.Outline().Elements().Count(), 4);
  // The glyph starts with two contours, 0 and 1, so the two rectangles are appended as 2 and 3.
  EXPECT_EQ(Selected(layer), (std::vector<int32_t>{2, 3}));
  const std::vector<uint8_t> added = LayerBytes(layer);
  fManager->PerformUndo();
  EXPECT_EQ(LayerBytes(layer), before);
  // Undo leaves nothing selected, not even element 0 from before the action, while redo selects
  // the new elements again.
  EXPECT_TRUE(Selected(layer).empty());
  fManager->PerformRedo();
  EXPECT_EQ(LayerBytes(layer), added);
  EXPECT_EQ(Selected(layer), (std::vector<int32_t>{2, 3}));
}

TEST_F(ElementActionsTest, DuplicateWithNothingSelectedCopiesAllAndDeleteWithNothingSelectedDeletesNothing) {
  TGlyphLayerMaster& layer = Layer("o");
  Select({Glyph("o")});
  // Taken before the action: element 2 will be the copy of element 0, so its box must be this one
  // moved by the offset.
  const TDoubleRect outer = Box(layer, 0);
  SelectElements(layer, {});
  ASSERT_TRUE(Run<TActionOutlineDuplicateElements>(TActionType::atOutlineDuplicateElements,
                                                   [](TActionOutlineDuplicateElements& a) { a.fOffset = {50, -20}; }));
  ASSERT_EQ(layer.Outline().Elements().Count(), 4);
  EXPECT_EQ(Selected(layer), (std::vector<int32_t>{2, 3}));
  EXPECT_DOUBLE_EQ(Box(layer, 2).Left, outer.Left + 50);
  EXPECT_DOUBLE_EQ(Box(layer, 2).Top, outer.Top - 20);

  const std::vector<uint8_t> duplicated = LayerBytes(layer);
  SelectElements(layer, {});
  // Shows that a deletion without a selection still takes up one undo step although the bytes stay
  // the same.
  const int undoCount = fManager->UndoRedoRepeat().UndoCount();
  ASSERT_TRUE(Run<TActionOutlineDeleteElements>(TActionType::atOutlineDeleteElements));
  EXPECT_EQ(LayerBytes(layer), duplicated);
  EXPECT_EQ(fManager->UndoRedoRepeat().UndoCount(), undoCount + 1);

  // The indexes are given out of order and are not adjacent. Undo has to put each element back at
  // its own place, and the selection then reads 0, 3.
  SelectElements(layer, {3, 0});
  ASSERT_TRUE(Run<TActionOutlineDeleteElements>(TActionType::atOutlineDeleteElements));
  EXPECT_EQ(layer.Outline().Elements().Count(), 2);
  fManager->PerformUndo();
  EXPECT_EQ(LayerBytes(layer), duplicated);
  EXPECT_EQ(Selected(layer), (std::vector<int32_t>{0, 3}));
}

// --- importing

TEST_F(ElementActionsTest, FirstImportAfterAResetTakesTheCapHeightAtTheOrigin) {
  TFontMaster& master = *Font().FontMasters().DefaultMaster();
  const int32_t capHeight = master.Metrics().CapHeight();
  // A cap height of 0 would not do here, because the fitting then falls back to the pixels per em,
  // as the calibration test shows.
  ASSERT_GT(capHeight, 0);
  TGlyphLayerMaster& space = Layer("space");
  TGlyphLayerMaster& nbsp = Layer("nonbreakingspace");
  AppSettings().VectorImageEPSReset = true;
  Select({Glyph("space")});
  ASSERT_TRUE(Import({"one.svg"}, false));
  ASSERT_EQ(space.Outline().Elements().Count(), 1);
  const TDoubleRect first = Box(space, 0);
  // The rectangle is 400 high, so the scale is the cap height divided by 400 and the width of 100
  // becomes a quarter of the cap height.
  EXPECT_NEAR(first.Bottom - first.Top, capHeight, 1e-6);
  EXPECT_NEAR(first.Left, 0, 1e-6);
  EXPECT_NEAR(first.Top, 0, 1e-6);
  // The reset applies to one import only. The import below must reuse the calibration that this
  // one stored, and so give the same box in another glyph.
  EXPECT_FALSE(AppSettings().VectorImageEPSReset);
  Select({Glyph("nonbreakingspace")});
  ASSERT_TRUE(Import({"one.svg"}, false));
  const TDoubleRect second = Box(nbsp, 0);
  EXPECT_NEAR(second.Left, first.Left, 1e-6);
  EXPECT_NEAR(second.Right, first.Right, 1e-6);
  EXPECT_NEAR(second.Top, first.Top, 1e-6);
  EXPECT_NEAR(second.Bottom, first.Bottom, 1e-6);
}

TEST_F(ElementActionsTest, ACalibrationOfZeroKeepsTheResetScale) {
  // Units per em / 512 = 4: the 400 units high rectangle becomes 1600 high.
  TFontMaster& master = *Font().FontMasters().DefaultMaster();
  const int32_t capHeight = master.Metrics().f_cpht;
  // The first case asks for a reset but has no cap height to scale to; the second has no reset but
  // a calibration of 0 pixels per em. Both must end up with the scale 4, which also turns the
  // width of 100 into 400.
  struct Case {
    bool Reset;
    int32_t CapHeight;
    double PixelsPerEm;
  } cases[] = {{true, 0, 512}, {false, capHeight, 0}};
  for (const Case& c : cases) {
    AppSettings().VectorImageEPSReset = c.Reset;
    AppSettings().VectorImageEPSPixelsPerEm = c.PixelsPerEm;
    // The metric is written directly and not through an action, so no undo brings it back; the
    // last statement of the test does.
    master.Metrics().f_cpht = c.CapHeight;
    TOutlineContours contours;
    AddRect(contours, 100, 600, 200, 1000);
    FitVectorImageContours(contours, Font().GlobalMetrics().fUnitsPerEm, master.Metrics().CapHeight());
    TDoubleRect box{};
    ASSERT_TRUE(contours.VisualBoundingBoxRange(box, 0, 0));
    EXPECT_NEAR(box.Bottom - box.Top, 1600, 1e-6) << c.Reset;
    EXPECT_NEAR(box.Right - box.Left, 400, 1e-6) << c.Reset;
  }
  master.Metrics().f_cpht = capHeight;
}

TEST_F(ElementActionsTest, OneFilePerLayerStaysPairedWhenAGlyphLacksTheShownMaster) {
  const int a = Glyph("space"), b = Glyph("nonbreakingspace"), c = Glyph("uni2002");
  // The second glyph loses its only layer for the test (and gets it back).
  TGlyphContainer& middle = *Font().Items(b);
  // Deleting the master is not an undoable action here, so TearDown could not restore it. The
  // layers are saved to memory first and loaded again at the end.
  TMemoryStream saved;
  middle.Layers().SaveToStreamVX14(saved);
  middle.Layers().DeleteMaster(Font().FontMasters().DefaultMaster());
  ASSERT_EQ(middle.Layers().DefaultMaster(), nullptr);
  Select({a, b, c});
  ASSERT_TRUE(Import({"one.svg", "two.svg", "three.svg"}, true));
  ASSERT_EQ(Layer(a).Outline().Elements().Count(), 1);
  ASSERT_EQ(Layer(c).Outline().Elements().Count(), 1);
  EXPECT_NEAR(Box(Layer(a), 0).Right - Box(Layer(a), 0).Left, 400, 1e-6);
  // The files are paired with the selected glyphs by position, and "two.svg" falls away together
  // with the glyph that has no layer. If the pairing slipped, this glyph would get the 200 wide
  // rectangle and measure 800 instead of 300 * 4 = 1200.
  EXPECT_NEAR(Box(Layer(c), 0).Right - Box(Layer(c), 0).Left, 1200, 1e-6);
  // Undone while the middle glyph still lacks its layer, which is the state in which the import
  // ran.
  fManager->PerformUndo();
  EXPECT_EQ(Layer(a).Outline().Elements().Count(), 0);
  // Saving left the position at the end of the stream, so it has to go back to the start before
  // loading.
  saved.SetPosition(0);
  middle.Layers().LoadGlyphFromStreamVX14(saved, 10);
  ASSERT_NE(middle.Layers().DefaultMaster(), nullptr);
}

TEST_F(ElementActionsTest, AFailingFileAddsNothingToItsLayerNorToLaterOnes) {
  const int a = Glyph("space"), b = Glyph("nonbreakingspace");
  Select({a, b});
  // Without one file per layer, each selected layer is meant to get all three files. "one.svg" can
  // be read, but it must not be left behind alone when the next file fails.
  Import({"one.svg", "bad.svg", "three.svg"}, false);
  EXPECT_EQ(Layer(a).Outline().Elements().Count(), 0);
  EXPECT_EQ(Layer(b).Outline().Elements().Count(), 0);
  // Two layers are selected but only one question comes: the import stops at the first failure and
  // does not try again for the second layer.
  ASSERT_EQ(fQuestions.size(), 1u);
  EXPECT_NE(fQuestions[0].find("not able to import image bad.svg. Please make sure"), std::string::npos);
  EXPECT_NE(fQuestions[0].find("Would you like to visit our forum"), std::string::npos);
  EXPECT_TRUE(fOpened.empty());
  // The forum opens only on Yes; a single failing file in one-per-layer mode
  // fails the same way.
  fAnswerYes = true;
  Select({a});
  Import({"bad.svg"}, true);
  EXPECT_EQ(fOpened, (std::vector<std::string>{kSupportForumAddress}));
  EXPECT_EQ(Layer(a).Outline().Elements().Count(), 0);
}

TEST_F(ElementActionsTest, AligningLeftPutsEveryLeftEdgeOnTheSelectionsEdge) {
  TGlyphLayerMaster& layer = Layer("B");
  const std::vector<uint8_t> before = LayerBytes(layer);
  Select({Glyph("B")});
  // Finds the leftmost of the three elements. On a tie the lowest index stays, because the
  // comparison is strict.
  int outer = 0;
  for (int i = 1; i < 3; ++i)
    if (Box(layer, i).Left < Box(layer, outer).Left) outer = i;
  const double edge = Box(layer, outer).Left;
  const TDoubleRect outerBox = Box(layer, outer);
  SelectElements(layer, {});
  // No setup is given, so the action runs with its default alignment, which is left. With nothing
  // selected it takes all three elements.
  ASSERT_TRUE(Run<TActionOutlineElementsAlign>(TActionType::atOutlineElementsAlign));
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(Box(layer, i).Left, edge) << i;
  // The element that defines the edge stays where it is.
  EXPECT_DOUBLE_EQ(Box(layer, outer).Right, outerBox.Right);
  EXPECT_DOUBLE_EQ(Box(layer, outer).Top, outerBox.Top);
  fManager->PerformUndo();
  EXPECT_EQ(LayerBytes(layer), before);
}

TEST_F(ElementActionsTest, AnEPSWithoutABoundingBoxLeavesTheLayerUnchanged) {
  TGlyphLayerMaster& layer = Layer("o");
  const std::vector<uint8_t> before = LayerBytes(layer);
  Select({Glyph("o")});
  Import({"drawing.eps"}, false);
  EXPECT_EQ(LayerBytes(layer), before);
  // Comparing the whole list checks the text and also that exactly one message was shown. This
  // failure is reported as an error and does not raise the forum question.
  EXPECT_EQ(fErrors, (std::vector<std::string>{
                         "Vector data format is either not valid or contains unsupported features."}));
  EXPECT_TRUE(fQuestions.empty());
}

TEST_F(ElementActionsTest, GlifAndPdfFilesImportByTheirKind) {
  const int a = Glyph("space");
  TGlyphLayerMaster& layer = Layer(a);
  Select({a});
  // The GLIF square keeps its width of 50, while the PDF page's rectangle of 100 is scaled by 4 to
  // 400. The Illustrator file adds nothing and must give one error message instead.
  struct Case {
    const char* File;
    int Elements;
    double Width;  // of the last element
  } cases[] = {{"glyph.glif", 1, 50}, {"page.pdf", 1, 400}, {"art.ai", 0, 0}};
  for (const Case& c : cases) {
    fErrors.clear();
    Import({c.File}, false);
    ASSERT_EQ(layer.Outline().Elements().Count(), c.Elements) << c.File;
    if (c.Elements > 0) {
      EXPECT_NEAR(Box(layer, c.Elements - 1).Right - Box(layer, c.Elements - 1).Left, c.Width, 1e-6) << c.File;
      // Empties the layer again so that the next case counts its elements from zero. The case
      // without elements has nothing to take back.
      fManager->PerformUndo();
    } else {
      EXPECT_EQ(fErrors, (std::vector<std::string>{"Vector data format not supported."}));
    }
  }
  EXPECT_TRUE(fQuestions.empty());
}

TEST_F(ElementActionsTest, AGlifFileImportsThroughTheProgramsReader) {
  // This replaces the fakes that SetUp installed. The formats from before the test are still held
  // in fPrevious, so TearDown restores the right ones.
  SetInterchangeFormats(std::make_unique<TProgramInterchangeFormats>());
  test::TScratch scratch("element_actions_glif");
  const std::string file = scratch.fPath + "/bar.glif";
  test::WriteFileText(file,
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"bar\" format=\"2\">\n<outline>\n"
                      "<contour><point x=\"0\" y=\"0\" type=\"line\"/><point x=\"0\" y=\"300\" type=\"line\"/>"
                      "<point x=\"40\" y=\"300\" type=\"line\"/><point x=\"40\" y=\"0\" type=\"line\"/></contour>\n"
                      "<component base=\"o\"/>\n</outline>\n</glyph>\n");
  const int a = Glyph("space");
  TGlyphLayerMaster& layer = Layer(a);
  Select({a});
  ASSERT_TRUE(Import({file}, false));
  // The component names a glyph the single file cannot know: only the contour comes.
  ASSERT_EQ(layer.Outline().Elements().Count(), 1);
  // The contour is 40 wide in the file and 40 in the layer: GLIF coordinates are taken as font
  // units.
  EXPECT_NEAR(Box(layer, 0).Right - Box(layer, 0).Left, 40, 1e-6);
  EXPECT_TRUE(fErrors.empty());
  fManager->PerformUndo();
  EXPECT_EQ(layer.Outline().Elements().Count(), 0);

  // A damaged file gets the reader's own verdict, naming it, and changes nothing.
  const std::string cut = scratch.fPath + "/cut.glif";
  // The text breaks off inside the outline tag, so it is not well-formed XML.
  test::WriteFileText(cut, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"bar\" format=\"2\">\n<outl");
  Import({cut}, false);
  EXPECT_TRUE(fQuestions.empty());
  ASSERT_EQ(fErrors.size(), 1u);
  EXPECT_NE(fErrors[0].find("cut.glif"), std::string::npos) << fErrors[0];
  EXPECT_EQ(fErrors[0].find("Sorry"), std::string::npos) << fErrors[0];
  EXPECT_EQ(layer.Outline().Elements().Count(), 0);
}

TEST_F(ElementActionsTest, PdfIllustratorAndEpsFilesImportThroughTheProgramsReaders) {
  SetInterchangeFormats(std::make_unique<TProgramInterchangeFormats>());
  const int a = Glyph("space");
  TGlyphLayerMaster& layer = Layer(a);
  Select({a});
  // The page's contours, the Illustrator data's, and each EPS drawing's.
  const struct {
    const char* File;
    int32_t Elements;
  } cases[] = {{"classic.pdf", 5}, {"illustrator.ai", 5}, {"relative.eps", 3}, {"cairo.eps", 4}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Import({test::FixturePath(std::string("vector/") + c.File)}, false)) << c.File;
    EXPECT_EQ(layer.Outline().Elements().Count(), c.Elements) << c.File;
    // Each file must start from an empty layer, or its elements would add to the count of the one
    // before.
    fManager->PerformUndo();
    EXPECT_EQ(layer.Outline().Elements().Count(), 0) << c.File;
  }
  EXPECT_TRUE(fErrors.empty());
  EXPECT_TRUE(fQuestions.empty());
  // A damaged file is neither PDF nor EPS: the layer stays as it was.
  test::TScratch scratch("element_actions_pdf");
  const std::string cut = scratch.fPath + "/cut.pdf";
  const std::string pdf = test::ReadFileText(test::FixturePath("vector/classic.pdf"));
  // Keeps the first half of a readable PDF, so the cut file still begins like the original but
  // loses its end.
  test::WriteFileText(cut, pdf.substr(0, pdf.size() / 2));
  Import({cut}, false);
  EXPECT_EQ(layer.Outline().Elements().Count(), 0);
  EXPECT_EQ(fErrors, (std::vector<std::string>{
                         "Vector data format is either not valid or contains unsupported features."}));
}

// --- transforming and arranging

TEST_F(ElementActionsTest, ASingularTransformStoresTheElementsThemselves) {
  TGlyphLayerMaster& layer = Layer("o");
  const std::vector<uint8_t> before = LayerBytes(layer);
  Select({Glyph("o")});
  SelectElements(layer, {0, 1});
  ASSERT_TRUE(Run<TActionOutlineTransformElements>(TActionType::atOutlineTransformElements,
                                                   [](TActionOutlineTransformElements& a) {
                                                     // The matrix is written row by row. With its scale
                                                     // terms all 0 it sends each point to (0, 0), and it
                                                     // has no inverse, so undo cannot work by calculating
                                                     // backwards and needs the stored elements.
                                                     a.fMatrix = {0, 0, 0, 0, 1, 0, 0, 0, 1};
                                                   }));
  EXPECT_NEAR(Box(layer, 0).Right - Box(layer, 0).Left, 0, 1e-9);
  const std::vector<uint8_t> collapsed = LayerBytes(layer);
  // A second round shows that undo and redo leave the stored states intact and can be repeated.
  for (int round = 0; round < 2; ++round) {
    fManager->PerformUndo();
    EXPECT_EQ(LayerBytes(layer), before);
    fManager->PerformRedo();
    EXPECT_EQ(LayerBytes(layer), collapsed);
  }
  // Nothing selected: nothing moves.
  SelectElements(layer, {});
  ASSERT_TRUE(Run<TActionOutlineTransformElements>(TActionType::atOutlineTransformElements,
                                                   [](TActionOutlineTransformElements& a) {
                                                     // This matrix would double the outline and shift it
                                                     // by 5 units, so unchanged bytes prove that it was
                                                     // not applied.
                                                     a.fMatrix = {2, 0, 5, 0, 2, 5, 0, 0, 1};
                                                   }));
  EXPECT_EQ(LayerBytes(layer), collapsed);
}

TEST_F(ElementActionsTest, SelectedAnchorsMoveUnlessAutomaticallyAttached) {
  const int a = Glyph("a");
  TGlyphContainer& glyph = *Font().Items(a);
  TGlyphLayerMaster& layer = Layer(a);
  // Two base anchors of the glyph from the font's mark attachment.
  std::vector<int32_t> classes;
  // Tries the class numbers 0 to 63 and stops at the second anchor found. An exception from the
  // lookup ends the search, and what was found so far decides whether the test can run.
  for (int32_t id = 0; id < 64 && classes.size() < 2; ++id) {
    TOTGPOSAnchor* anchor = nullptr;
    try {
      anchor = Font().GlyphAnchors().FindAnchor(&glyph, id, false, 0, layer.BaseLayer());
    } catch (const std::exception&) {
      break;
    }
    if (AnchorExists(anchor)) classes.push_back(id);
  }
  if (classes.size() < 2) GTEST_SKIP() << "the glyph has fewer than two base anchors";
  // These are references to the font's live anchors, while the copies below keep the old
  // coordinates for comparison.
  TOTGPOSAnchor& free = *Font().GlyphAnchors().FindAnchor(&glyph, classes[0], false, 0, layer.BaseLayer());
  TOTGPOSAnchor& attached = *Font().GlyphAnchors().FindAnchor(&glyph, classes[1], false, 0, layer.BaseLayer());
  const TOTGPOSAnchor freeBefore = free, attachedBefore = attached;
  // After this call the second anchor must stay where it is, although it is selected just like the
  // first.
  attached.AutoAttached();
  Select({a});
  // No outline element is selected, so the transform has only the anchors to move and the layer's
  // bytes must not change.
  SelectElements(layer, {});
  glyph.GetAnchorSelection().ClearItems();
  glyph.GetAnchorSelection().AddSelection(classes[0], false, 0);
  glyph.GetAnchorSelection().AddSelection(classes[1], false, 0);
  const std::vector<uint8_t> outline = LayerBytes(layer);
  ASSERT_TRUE(Run<TActionOutlineTransformElements>(TActionType::atOutlineTransformElements,
                                                   [](TActionOutlineTransformElements& t) {
                                                     // The third and sixth values are the shift: 30 to
                                                     // the right and 40 down.
                                                     t.fMatrix = {1, 0, 30, 0, 1, -40, 0, 0, 1};
                                                   }));
  EXPECT_EQ(free.fXCoord, freeBefore.fXCoord + 30);
  EXPECT_EQ(free.fYCoord, freeBefore.fYCoord - 40);
  EXPECT_EQ(attached.fXCoord, attachedBefore.fXCoord);
  EXPECT_EQ(attached.fYCoord, attachedBefore.fYCoord);
  EXPECT_EQ(LayerBytes(layer), outline);
  fManager->PerformUndo();
  EXPECT_EQ(free.fXCoord, freeBefore.fXCoord);
  EXPECT_EQ(free.fYCoord, freeBefore.fYCoord);
  // The anchor selection belongs to the shared glyph and is set outside any action, so the test
  // clears it itself.
  glyph.GetAnchorSelection().ClearItems();
}

TEST_F(ElementActionsTest, SendToBackAndBringForward) {
  TGlyphLayerMaster& layer = Layer("o");
  Select({Glyph("o")});
  SelectElements(layer, {});
  // The copies are moved 3000 units to the right so that their boxes differ from those of the
  // originals; the boxes are how the elements are recognised later.
  ASSERT_TRUE(Run<TActionOutlineDuplicateElements>(TActionType::atOutlineDuplicateElements,
                                                   [](TActionOutlineDuplicateElements& a) { a.fOffset = {3000, 0}; }));
  std::vector<TDoubleRect> boxes;
  for (int i = 0; i < 4; ++i) boxes.push_back(Box(layer, i));
  // Gives, for each position in the list, the original index of the element that now stands there,
  // found by its left and top edges. Two elements with the same edges would make the result longer
  // than four entries and fail the comparison.
  auto order = [&] {
    std::vector<int> r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        if (Box(layer, i).Left == boxes[j].Left && Box(layer, i).Top == boxes[j].Top) r.push_back(j);
    return r;
  };
  SelectElements(layer, {1, 0});
  ASSERT_TRUE(Run<TActionOutlineElementsOrder>(
      TActionType::atOutlineElementsOrder, [](TActionOutlineElementsOrder& a) { a.fOrderAction = TOrderAction::oaSendToBack; }));
  // The back is the end of the list. The selected elements 0 and 1 go there in their own order,
  // although they were selected as 1, 0.
  EXPECT_EQ(order(), (std::vector<int>{2, 3, 0, 1}));
  EXPECT_EQ(Selected(layer), (std::vector<int32_t>{2, 3}));
  fManager->PerformUndo();
  EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(Selected(layer), (std::vector<int32_t>{0, 1}));
  fManager->PerformRedo();
  EXPECT_EQ(order(), (std::vector<int>{2, 3, 0, 1}));

  fManager->PerformUndo();
  SelectElements(layer, {0, 2});
  ASSERT_TRUE(Run<TActionOutlineElementsOrder>(TActionType::atOutlineElementsOrder, [](TActionOutlineElementsOrder& a) {
    a.fOrderAction = TOrderAction::oaBringForward;
  }));
  // Forward is towards the start of the list. Element 0 is already first and stays, while element
  // 2 changes places with element 1; the selection follows them to positions 0 and 1.
  EXPECT_EQ(order(), (std::vector<int>{0, 2, 1, 3}));
  EXPECT_EQ(Selected(layer), (std::vector<int32_t>{0, 1}));
}

TEST_F(ElementActionsTest, DistributingThreeMovesOnlyTheMiddleOne) {
  TGlyphLayerMaster& layer = Layer("B");
  ASSERT_EQ(layer.Outline().Elements().Count(), 3);
  const std::vector<uint8_t> before = LayerBytes(layer);
  Select({Glyph("B")});
  // The vertical centre of an element as it is at the time of the call, so it reads the new
  // position after the action.
  auto centre = [&](int i) { return (Box(layer, i).Top + Box(layer, i).Bottom) / 2; };
  std::vector<TDoubleRect> boxes{Box(layer, 0), Box(layer, 1), Box(layer, 2)};
  SelectElements(layer, {});
  ASSERT_TRUE(Run<TActionOutlineElementsDistribute>(TActionType::atOutlineElementsDistribute,
                                                    [](TActionOutlineElementsDistribute& a) {
                                                      a.fDistributeAction = TDistributeAction::daVertically;
                                                    }));
  std::vector<int> moved;
  // An exact comparison: the two outer elements must keep their edges to the last bit, not just
  // approximately.
  for (int i = 0; i < 3; ++i)
    if (Box(layer, i).Top != boxes[i].Top) moved.push_back(i);
  ASSERT_EQ(moved.size(), 1u);
  double others = 0;
  for (int i = 0; i < 3; ++i)
    if (i != moved[0]) others += centre(i);
  // With three elements, even spacing puts the middle centre halfway between the other two.
  // Centres at 0, 300 and 1000, for example, would move the 300 to 500.
  EXPECT_NEAR(centre(moved[0]), others / 2, 1e-3);
  fManager->PerformUndo();
  EXPECT_EQ(LayerBytes(layer), before);

  // One selected element has no spacing: nothing moves.
  SelectElements(layer, {1});
  ASSERT_TRUE(Run<TActionOutlineElementsDistribute>(TActionType::atOutlineElementsDistribute));
  EXPECT_EQ(LayerBytes(layer), before);
  fManager->PerformUndo();
  EXPECT_EQ(LayerBytes(layer), before);
}

TEST_F(ElementActionsTest, ReplacingAMemberAlternatesOnUndoAndRedo) {
  TGlyphLayerMaster& layer = Layer("Aacute");
  const int a = Glyph("A"), b = Glyph("B");
  Select({Glyph("Aacute")});
  // Returns the index of the glyph that element 0 refers to. If that element is no component, the
  // expectation fails and -1 is returned, so no null pointer is followed.
  auto member = [&] {
    TOutlineComponent* component = nullptr;
    EXPECT_TRUE(layer.Outline().Elements().ElementAsComponent(0, component));
    return component ? component->Component().GetGlyph()->GetGlyphIndex() : -1;
  };
  ASSERT_EQ(member(), a);
  ASSERT_TRUE(Run<TActionOutlineReplaceGlyphMember>(TActionType::atOutlineReplaceGlyphMember,
                                                    [&](TActionOutlineReplaceGlyphMember& r) {
                                                      r.fGlyphIndex = b;
                                                      r.fMemberIndex = 0;
                                                    }));
  EXPECT_EQ(member(), b);
  // The action swaps the two members back and forth, so it is undone twice with a redo between:
  // the second undo has to find A again after the redo put B in.
  fManager->PerformUndo();
  EXPECT_EQ(member(), a);
  fManager->PerformRedo();
  EXPECT_EQ(member(), b);
  fManager->PerformUndo();
  EXPECT_EQ(member(), a);

  // An index naming no component leaves the layer out.
  const std::vector<uint8_t> before = LayerBytes(layer);
  // One index lies below the range and one beyond the elements of the glyph. Only the bytes are
  // checked, not whether the action reports success.
  for (int32_t index : {-1, 7}) {
    Run<TActionOutlineReplaceGlyphMember>(TActionType::atOutlineReplaceGlyphMember,
                                          [&](TActionOutlineReplaceGlyphMember& r) {
                                            r.fGlyphIndex = b;
                                            r.fMemberIndex = index;
                                          });
    EXPECT_EQ(LayerBytes(layer), before) << index;
  }
}

TEST_F(ElementActionsTest, SwapWithMaskTwiceChangesNothing) {
  TGlyphLayerMaster& layer = Layer("o");
  const std::vector<uint8_t> before = LayerBytes(layer);
  Select({Glyph("o")});
  ASSERT_TRUE(Run<TActionOutlineSwapWithMask>(TActionType::atOutlineSwapWithMask));
  // The glyph had no mask, so the swap leaves its outline empty.
  EXPECT_EQ(layer.Outline().Elements().Count(), 0);
  const std::vector<uint8_t> swapped = LayerBytes(layer);
  ASSERT_TRUE(Run<TActionOutlineSwapWithMask>(TActionType::atOutlineSwapWithMask));
  EXPECT_EQ(LayerBytes(layer), before);
  fManager->PerformUndo();
  // Undoing the second swap must lead to the state between the two, not to the original one.
  EXPECT_EQ(LayerBytes(layer), swapped);
}

// --- every undo over the font

TEST_F(ElementActionsTest, EveryUndoRestoresTheLayersProjectForm) {
  // Setting the variable to any value, even an empty one, checks each glyph that has a default
  // master. Otherwise the sweep takes the glyph indexes 0, 61, 122 and so on.
  const bool full = std::getenv("VF_FULL_SWEEP") != nullptr;
  std::vector<int> glyphs;
  for (int g = 0; g < Font().Count(); g += full ? 1 : 61)
    if (Font().Items(g)->Layers().DefaultMaster()) glyphs.push_back(g);
  struct Step {
    const char* Name;
    TActionType Type;
    // Takes the base class so that one list can hold different actions. The casts to a reference
    // throw if the created action is not of the expected class.
    std::function<void(TActionBase&)> Setup;
  };
  // Steps without a setup run with the action's default values. The "singular" matrix has the
  // determinant 1 * 4 - 2 * 2 = 0, so this step also depends on stored elements for its undo.
  const std::vector<Step> steps{
      {"duplicate", TActionType::atOutlineDuplicateElements,
       [](TActionBase& a) { dynamic_cast<TActionOutlineDuplicateElements&>(a).fOffset = {13, -7}; }},
      {"delete", TActionType::atOutlineDeleteElements, {}},
      {"transform", TActionType::atOutlineTransformElements,
       [](TActionBase& a) { dynamic_cast<TActionOutlineTransformElements&>(a).fMatrix = {0.5, 0.3, 10, -0.2, 1.5, 4, 0, 0, 1}; }},
      {"singular", TActionType::atOutlineTransformElements,
       [](TActionBase& a) { dynamic_cast<TActionOutlineTransformElements&>(a).fMatrix = {1, 2, 0, 2, 4, 0, 0, 0, 1}; }},
      {"back", TActionType::atOutlineElementsOrder,
       [](TActionBase& a) { dynamic_cast<TActionOutlineElementsOrder&>(a).fOrderAction = TOrderAction::oaSendToBack; }},
      {"forward", TActionType::atOutlineElementsOrder,
       [](TActionBase& a) { dynamic_cast<TActionOutlineElementsOrder&>(a).fOrderAction = TOrderAction::oaBringForward; }},
      {"align", TActionType::atOutlineElementsAlign,
       [](TActionBase& a) { dynamic_cast<TActionOutlineElementsAlign&>(a).fAlignAction = TAlignAction::aaAlignMiddle; }},
      {"distribute", TActionType::atOutlineElementsDistribute, {}},
      {"set mask", TActionType::atOutlineSetAsMask, {}},
      {"add to mask", TActionType::atOutlineAddToMask, {}},
      {"swap", TActionType::atOutlineSwapWithMask, {}},
      {"empty", TActionType::atOutlineMakeEmpty, {}},
      {"decompose", TActionType::atOutlineDecompose, {}},
  };
  // Taken once for the whole sweep. Each step must return to these same bytes, so a remainder left
  // by one step cannot slip into the baseline of the next.
  std::vector<std::vector<uint8_t>> before;
  for (int g : glyphs) before.push_back(LayerBytes(Layer(g)));
  Select(glyphs);
  for (const TSelectionTarget target : {TSelectionTarget::stActiveLayer, TSelectionTarget::stGlyphs})
  for (const Step& step : steps) {
    // First, middle and last element selected.
    for (int g : glyphs) {
      TGlyphLayerMaster& layer = Layer(g);
      // Five elements give 0, 2, 4; two give 0, 1, 1; and one gives 0 three times, so repeated
      // indexes are passed too. An empty outline needs its own case, as n - 1 would be -1. The
      // selection is set anew for each step because actions and undo change it.
      const int32_t n = layer.Outline().Elements().Count();
      SelectElements(layer, n == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{0, n / 2, n - 1});
    }
    std::unique_ptr<TActionBase> action = fManager->CreateAction(step.Type, target);
    if (step.Setup) step.Setup(*action);
    ASSERT_TRUE(fManager->PerformSelectionAction(*action)) << step.Name;
    fManager->PerformUndo();
    // The second undo starts from the state that redo rebuilt, so a redo that stored its undo data
    // wrongly shows up in the comparison below.
    fManager->PerformRedo();
    fManager->PerformUndo();
    for (size_t i = 0; i < glyphs.size(); ++i)
      ASSERT_EQ(LayerBytes(Layer(glyphs[i])), before[i])
          << step.Name << " glyph " << glyphs[i] << " target " << static_cast<int>(target);
  }
}

}  // namespace
}  // namespace vf
