// The outline report of a layer and the validation panel over it: findings
// and headers, the fontTools-reversed contour found and repaired, clean real
// fonts, the saved report and the panel's states.
#include "ui/glyphedit/validationframe.h"

#include <QAction>
#include <QApplication>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/progressthread.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "platform/mainthreadqueue.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "support/fixtures.h"
#include "support/layerpoints.h"
#include "support/peers.h"
#include "ui/glyphedit/freetypeglyphraster.h"
#include "panelgrab.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/problemreport.h"
#include "ui/overview/fontpanels.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

// Checks outline validation on real installed fonts, first through TProblemReportBuilder alone and
// then through the panel. A typical test loads a font, damages one layer in memory, invalidates
// its issues, reads the report as a tree of headers, findings and details, then repairs the layer
// and reports again. The panel tests reach the same findings by selecting a glyph in an overview
// and handing the panel a TActiveFormInfo. The application settings and the validation limits are
// shared by the whole process, so tests that change them must put them back. A load that fails is
// recorded as a test failure, but the manager is still returned.
std::unique_ptr<TTrueTypeFontManager> LoadValidationFont(const std::string& aPath) {
  TMainThreadQueue::SetMainThread();
  auto manager = std::make_unique<TTrueTypeFontManager>();
  TActionStatus status;
  manager->LoadFontFromFileEx(aPath, status);
  EXPECT_TRUE(status.IsSuccessful()) << aPath << ": " << status.fInfo;
  return manager;
}

// The glyph must be in the font: the check only records a failure, and the index is used right
// after it. The returned layer belongs to the manager's font, so the manager must outlive the
// reference.
TGlyphLayerMaster& ValidationLayerOf(TTrueTypeFontManager& aManager, const std::string& aGlyph) {
  const int32_t index = aManager.FontContainer().GlyphIndexByName(aGlyph);
  EXPECT_GE(index, 0) << aGlyph;
  return *aManager.FontContainer().Items(index)->Layers().DefaultMaster();
}

// A composite with its first component twice more.
void TripleFirstComponent(TGlyphLayerMaster& aLayer) {
  // Agrave goes from 2 elements to 4 this way. The first occurrence counts as the original, which
  // is why the finding reads "Duplicate components (2)" and not 3.
  TOutlineElements& elements = aLayer.Outline().Elements();
  elements.AddElement(*elements.Items(0));
  elements.AddElement(*elements.Items(0));
  // The outline was changed directly, so issues worked out earlier must be dropped before the next
  // report.
  aLayer.Issues().Invalidate();
}

// The panel's captions carry the display name, which need not equal the name used for the lookup;
// comparing with this keeps the tests independent of how names are shown.
std::string GlyphShown(TTrueTypeFontManager& aManager, const std::string& aGlyph) {
  return aManager.FontContainer().Items(aManager.FontContainer().GlyphIndexByName(aGlyph))->DisplayName();
}

// Relative, as SystemFont expects; it answers with an empty path when the font is not installed.
const std::string kDejaVuSans = "truetype/dejavu/DejaVuSans.ttf";

TEST(ProblemReport, DuplicateComponentsGetOneFindingUnderTheGlyphHeaderAndTheReportSavesAsIndentedUtf16) {
  const std::string sans = test::SystemFont(kDejaVuSans);
  if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  auto manager = LoadValidationFont(sans);
  // An untouched composite comes first as the control: it adds nothing to the report, so the
  // single entry counted later can only be Agrave's.
  TGlyphLayerMaster& clean = ValidationLayerOf(*manager, "Aacute");
  TProblemReportBuilder builder(&manager->FontContainer());
  TRecurReportList report;
  builder.AddLayerReport(clean, report);
  EXPECT_EQ(report.Count(), 0);  // no findings, no header

  TGlyphLayerMaster& layer = ValidationLayerOf(*manager, "Agrave");
  // The counts below rest on this: 2 elements, 4 once tripled, and 2 again after the repair.
  ASSERT_EQ(layer.Outline().Elements().Count(), 2);
  TripleFirstComponent(layer);
  builder.AddLayerReport(layer, report);
  ASSERT_EQ(report.Count(), 1);
  const TRecurReportList& glyph = *report.Get(0);
  EXPECT_EQ(glyph.fValidationReportType, TValidationReportType::vrtGlyph);
  EXPECT_EQ(glyph.DisplayString(),
            "Composite glyph index: " + std::to_string(layer.GlyphIndex()) + " - Name: Agrave");
  // At least one, since the added copies may call for further findings; the duplicates are
  // expected first.
  ASSERT_GE(glyph.Count(), 1);
  const TRecurReportList& finding = *glyph.Get(0);
  EXPECT_EQ(finding.DisplayString(), "Duplicate components (2)");
  EXPECT_EQ(finding.ImageIndex(), 117);
  EXPECT_EQ(finding.Get(0)->HasValidData, TValidationDetailType::dtElement);
  // Get checks its range, and the index equal to the count is the first one outside it.
  EXPECT_THROW(finding.Get(finding.Count()), std::out_of_range);

  // Switched off, the repair changes nothing; on, the copies go.
  EXPECT_FALSE(builder.FixLayer(layer));
  // FixLayer answers whether it changed anything, so the false above and the unchanged count
  // belong together.
  EXPECT_EQ(layer.Outline().Elements().Count(), 4);
  builder.FixValidations = true;
  EXPECT_TRUE(builder.FixLayer(layer));
  EXPECT_EQ(layer.Outline().Elements().Count(), 2);

  // One glyph header, one finding, one detail: three lines indented 0, 2, 4,
  // UTF-16LE with a byte-order mark and CR LF.
  TRecurReportList small;
  // Add returns the new entry, so the chain nests each one under the one before. The finding's
  // "(1)" in the expected text is its number of details and is not part of the caption given here.
  small.Add(3, "Simple glyph index: 3 - Name: \u00e9", TValidationReportType::vrtGlyph)
      ->Add(3, "Redundant points", TValidationReportType::vrtRedundantPoints)
      ->Add(-1, "Contour index 0; point index 4", 4, 0, TValidationReportType::vrtNone);
  // Qt needs the application object before any widget is made.
  test::PanelTestApp();
  TFrameValidation frame(nullptr);
  // The panel hands out its report as const only. Swapping the lists plants a hand-made tree in
  // it, so saving is tested without a font or a validation run.
  const_cast<TRecurReportList&>(frame.ProblemReport()).TheList.swap(small.TheList);
  test::TScratch scratch("validationreport");
  const std::string target = scratch.fPath + "/report.txt";
  std::string error;
  ASSERT_TRUE(frame.SaveReportToFile(target, error)) << error;
  const std::string expected = "Simple glyph index: 3 - Name: \u00e9\r\n  Redundant points (1)\r\n"
                               "    Contour index 0; point index 4\r\n";
  // The conversion is given the byte length and yields UTF-16 units: the accented letter is two
  // bytes in UTF-8 but one unit here.
  const std::u16string wide = QString::fromUtf8(expected.data(), static_cast<int>(expected.size())).toStdU16String();
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : wide) {
    // Low byte first, as the mark FF FE announces: U+00E9 becomes E9 00.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  EXPECT_EQ(test::ReadFileText(target), bytes);

  // An unwritable folder: a clear error and no file, partial or whole.
  const std::string locked = scratch.fPath + "/locked";
  std::filesystem::create_directory(locked);
  ::chmod(locked.c_str(), 0500);
  // Root may write in spite of the folder's mode, so the failure can't be provoked when running as
  // root.
  if (::geteuid() != 0) {
    EXPECT_FALSE(frame.SaveReportToFile(locked + "/report.txt", error));
    EXPECT_NE(error.find("could not be saved"), std::string::npos) << error;
    // Mode 0500 still allows listing, so a leftover temporary file would be noticed here.
    EXPECT_TRUE(std::filesystem::is_empty(locked));
  }
  ::chmod(locked.c_str(), 0700);
}

TEST(ProblemReport, AContourReversedByFontToolsIsFlaggedAndRepairedToTheOriginal) {
  const std::string sans = test::SystemFont(kDejaVuSans);
  if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  test::TScratch scratch("validationreverse");
  const std::string reversed = scratch.fPath + "/reversed.ttf";
  // Reverses the contour at index 1 of "o" in a copy of the font; the finding below must name that
  // same index.
  const test::TProcessResult peer = test::ReverseGlyphContour(sans, reversed, "o", 1);
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;

  // The shipped font is loaded beside the reversed one to give the points the repair must arrive
  // at.
  auto original = LoadValidationFont(sans);
  auto manager = LoadValidationFont(reversed);
  TGlyphLayerMaster& layer = ValidationLayerOf(*manager, "o");
  TProblemReportBuilder builder(&manager->FontContainer());
  TRecurReportList report;
  builder.AddLayerReport(layer, report);
  ASSERT_EQ(report.Count(), 1);
  ASSERT_GE(report.Get(0)->Count(), 1);
  const TRecurReportList& finding = *report.Get(0)->Get(0);
  EXPECT_EQ(finding.DisplayString(), "Contours with incorrect direction (1)");
  EXPECT_EQ(finding.ImageIndex(), 123);
  // Exactly one detail: the contour left alone must not be reported along with the reversed one.
  ASSERT_EQ(finding.Count(), 1);
  EXPECT_EQ(finding.Get(0)->fCaption, "Element index 1");
  EXPECT_EQ(finding.Get(0)->ElementIndex, 1);

  builder.FixValidations = true;
  EXPECT_TRUE(builder.FixLayer(layer));
  // Stricter than a direction check: the repaired points must equal the shipped ones, not merely
  // run the right way round.
  EXPECT_EQ(test::LayerContourPoints(layer), test::LayerContourPoints(ValidationLayerOf(*original, "o")));
  // The builder adds to the list it is given, so the old finding has to go before the count can
  // prove anything.
  report.Clear();
  layer.Issues().Invalidate();
  builder.AddLayerReport(layer, report);
  EXPECT_EQ(report.Count(), 0);
}

// Layer headers come only with two or more masters, under the glyph header.
TEST(ProblemReport, LayerHeadersAppearOnlyInFontsWithTwoOrMoreMasters) {
  const std::string sans = test::SystemFont(kDejaVuSans);
  const std::string inter = test::SystemFont("truetype/inter-vf/Inter-roman.var.ttf");
  if (sans.empty() || inter.empty()) GTEST_SKIP() << "fonts-dejavu-core and fonts-inter-variable are needed";
  // The same damage is done to a font with one master and to one with several; only the nesting of
  // the report may differ.
  for (const std::string& path : {sans, inter}) {
    auto manager = LoadValidationFont(path);
    TGlyphContainer* found = nullptr;
    ASSERT_TRUE(manager->FontContainer().GlyphByCodepoint('o', found)) << path;
    TGlyphContainer& glyph = *found;
    TGlyphLayers& layers = glyph.Layers();
    // The last layer. With several masters this also shows that layers beyond the first are
    // examined.
    TGlyphLayerMaster& layer = layers.Items(layers.Count() - 1);
    TOutlineElements& elements = layer.Outline().Elements();
    // Element 0 is a contour here, not a component, so one further copy gives "Duplicate contours
    // (1)".
    elements.AddElement(*elements.Items(0));
    layer.Issues().Invalidate();
    TProblemReportBuilder builder(&manager->FontContainer());
    TRecurReportList report;
    builder.AddGlyphReport(glyph, report);
    ASSERT_EQ(report.Count(), 1) << path;
    const TRecurReportList& header = *report.Get(0);
    // One child in both fonts, but of a different kind: the finding itself in DejaVu Sans, the
    // header of the damaged layer in Inter.
    ASSERT_EQ(header.Count(), 1);
    const TRecurReportList* finding = header.Get(0);
    if (path == inter) {
      EXPECT_GT(manager->FontContainer().FontMasters().Count(), 1);
      EXPECT_EQ(finding->fValidationReportType, TValidationReportType::vrtLayer);
      EXPECT_EQ(finding->DisplayString(), layer.DisplayName());
      EXPECT_EQ(finding->ImageIndex(), -1);
      ASSERT_GE(finding->Count(), 1);
      // Steps down one level to the layer's last finding, so that the check after the branch looks
      // at a finding for both fonts.
      finding = finding->Get(finding->Count() - 1);
    }
    std::string lines;
    for (const std::string& line : report.ReportLines()) lines += line + "\n";
    EXPECT_NE(lines.find("Duplicate contours (1)"), std::string::npos) << path << "\n" << lines;
    EXPECT_EQ(finding->fValidationReportType, TValidationReportType::vrtDuplicateContour) << lines;
  }
}

// Real, well-made fonts: no contour runs the wrong way and nothing is doubled.
TEST(ProblemReport, DejaVuSansAndNotoSansHaveNoDirectionOrDuplicateFindings) {
  for (const char* path : {"truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSans-Regular.ttf"}) {
    const std::string file = test::SystemFont(path);
    if (file.empty()) {
      // A missing font fails here instead of skipping, and the loop goes on so that the other font
      // is still checked.
      ADD_FAILURE() << path << " is not installed";
      continue;
    }
    auto manager = LoadValidationFont(file);
    TProblemReportBuilder builder(&manager->FontContainer());
    // The checks switched off here and in the next two lines can find things in well-made fonts
    // too; with them on, an empty report could not be expected.
    builder.TestEmptyComponents = builder.fTestScaledComponents = builder.TestContoursWithOneOrTwoPoints = false;
    builder.TestOffCurveExtremeCoordinates = builder.TestRedundantPoints = builder.TestSuspiciousPoints = false;
    builder.TestDuplicateKnots = builder.TestIntersectingComponents = builder.TestIntersectingContours = false;
    TRecurReportList report;
    TFontContainer& font = manager->FontContainer();
    // All glyphs add to one report, so its count is the number of glyphs with findings.
    for (int32_t g = 0; g < font.Count(); ++g) builder.AddGlyphReport(*font.Items(g), report);
    std::string found;
    for (const std::string& line : report.ReportLines()) found += line + "\n";
    // The text is cut at 2000 characters to keep a failure over many glyphs readable.
    EXPECT_EQ(report.Count(), 0) << path << "\n" << found.substr(0, 2000);
  }
}

// The repair over real glyphs of DejaVu Sans, every mending switch on: none
// of what it mends is found again, and FreeType renders each repaired glyph
// of the exported font as the shipped one. A flat contour of three points
// added to "g" loses its middle point as redundant and then goes as a
// contour of two points; the bowl of uni2651 dips 0.04 unit below its
// on-curve point at (1064, 634), a turn that rounds onto the point itself;
// of the doubled first corner of "L" one point goes, not both; the first
// point of "o" repeated after its last curve is found and goes.
TEST(ProblemReport, TheRepairLeavesNothingItMendsAndRendersAsTheShippedGlyph) {
  const std::string sans = test::SystemFont(kDejaVuSans);
  if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  auto manager = LoadValidationFont(sans);
  // Tells the loop which change to make to a glyph before the repair; dmNone leaves the shipped
  // outline as it is.
  enum TDamage { dmNone, dmFlatContour, dmDoubledCorner, dmStartRepeated };
  // Each damaged glyph is first reported with redundant points.
  const struct {
    char32_t Char;
    const char* Glyph;
    TDamage Damage;
  } cases[] = {{U'g', "g", dmFlatContour},
               {U'\u2651', "uni2651", dmNone},
               {U'L', "L", dmDoubledCorner},
               {U'o', "o", dmStartRepeated}};
  TProblemReportBuilder builder(&manager->FontContainer());
  builder.FixValidations = true;
  // Must be on for the dip in uni2651, which is a local extreme and gets no added damage.
  builder.fLocalExtremeCoordinatesDetection = true;  // as the settings start
  // Reported only: scaled components, suspicious points and overlaps.
  builder.fTestScaledComponents = builder.TestSuspiciousPoints = false;
  builder.TestIntersectingComponents = builder.TestIntersectingContours = false;
  for (const auto& c : cases) {
    TGlyphLayerMaster& layer = ValidationLayerOf(*manager, c.Glyph);
    TOutlineElements& elements = layer.Outline().Elements();
    if (c.Damage == dmFlatContour) {
      TContour& flat = elements.AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
      for (double x : {100.0, 200.0, 300.0}) flat.AddNewPoint(x, 100, true);
      flat.SetClosed(true);
    } else if (c.Damage == dmDoubledCorner) {
      TContour& outline = elements.Items(0)->AsPath()->Contour();
      // Puts a second on-curve point with the same coordinate in front of the first one.
      outline.InsertNewCoordinatePoint(0, outline.Items(0)->Coordinate, true);
    } else if (c.Damage == dmStartRepeated) {
      TContour& outline = elements.Items(0)->AsPath()->Contour();
      // Guards the case itself: if the last point were on the curve, the repeat would end a
      // straight line and test something else.
      ASSERT_FALSE(outline.Items(outline.Count() - 1)->OnCurve);  // a curve runs into the repeat
      // Inserting at the count appends the point behind the last one.
      outline.InsertNewCoordinatePoint(outline.Count(), outline.Items(0)->Coordinate, true);
    }
    layer.Outline().Changed();
    layer.Issues().Invalidate();
    // uni2651 is left out, as nothing was added to it; that it needs mending shows in FixLayer
    // returning true.
    if (c.Damage != dmNone) {
      TRecurReportList damaged;
      builder.AddLayerReport(layer, damaged);
      bool redundant = false;
      // rfind with position 0 matches only at the start of the line. The two spaces are the indent
      // of a finding directly under the glyph header, as this font has no layer headers.
      for (const std::string& line : damaged.ReportLines()) redundant |= line.rfind("  Redundant points", 0) == 0;
      EXPECT_TRUE(redundant) << c.Glyph;
    }
    EXPECT_TRUE(builder.FixLayer(layer)) << c.Glyph;
    layer.Issues().Invalidate();
    // A fresh list, so that nothing from the report of the damage is counted.
    TRecurReportList report;
    builder.AddLayerReport(layer, report);
    std::string found;
    for (const std::string& line : report.ReportLines()) found += line + "\n";
    EXPECT_EQ(report.Count(), 0) << c.Glyph << "\n" << found;
  }
  test::TScratch scratch("validationrepair");
  const std::string repaired = scratch.fPath + "/repaired.ttf";
  TCustomTTFExportOptions options;
  options.ExistingFiles = TExistingFileAction::efaOverwrite;
  // Exported once after all four repairs, so one file serves every comparison below.
  TOpenTypeExporter(manager->FontContainer(), options, nullptr).ExportToFile(repaired);
  constexpr int kWidth = 240, kHeight = 280;
  for (const auto& c : cases) {
    // Both fonts are drawn with the same arguments, so byte i stands for the same pixel in both
    // buffers.
    const std::vector<uint8_t> before = test::FreeTypeCharCoverage(sans, c.Char, 0.1, 20, 210, kWidth, kHeight, false);
    const std::vector<uint8_t> after =
        test::FreeTypeCharCoverage(repaired, c.Char, 0.1, 20, 210, kWidth, kHeight, false);
    int inked = 0, differing = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      inked += before[i] > 64;
      // Small shifts in the smoothing of edges are let through: coverage 200 against 140 differs
      // by 60 and passes, 200 against 130 differs by 70 and counts.
      differing += std::abs(int(before[i]) - int(after[i])) > 64;
    }
    // Two blank pictures would also show no difference, so the shipped glyph must have left enough
    // ink first.
    EXPECT_GT(inked, 1000) << c.Glyph;
    EXPECT_EQ(differing, 0) << c.Glyph;
  }
}

// Gives each panel test an application, an overview to feed the panel from, and the two settings
// put back afterwards.
class ValidationFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::PanelTestApp();
    fSaved = {AppSettings().EnableGlyphProblemDetection, AppSettings().ShowIntersections};
  }
  // Runs after a failed or skipped test body too, so a changed setting does not leak into the next
  // test.
  void TearDown() override {
    AppSettings().EnableGlyphProblemDetection = fSaved.first;
    AppSettings().ShowIntersections = fSaved.second;
  }
  // The overview of aManager's font with aGlyph selected, fed to the panel.
  void Show(TTrueTypeFontManager& aManager, const std::string& aGlyph, TFrameValidation& aFrame) {
    // Each call makes a new overview and destroys the previous one, so fInfo has to be activated
    // on the new frame below before it is used again.
    fPanel = std::make_unique<TDockPanelFont>();
    TFrameFont& frame = test::ShowPanelOverview(*fPanel, aManager);
    aManager.SelectedGlyphList().SelectSingleGlyph(aManager.FontContainer().GlyphIndexByName(aGlyph));
    // The panels read the overview list's selection and not the controller's, so the selection
    // made above has to be carried over before fInfo is fed.
    test::SelectControllerGlyphsInOverview(frame);
    fInfo.Activate(&frame);
    fInfo.Invalidate();
    aFrame.SetData(fInfo);
  }
  // First the problem detection, then the intersections, in the order TearDown writes them back.
  std::pair<bool, bool> fSaved;
  std::unique_ptr<TDockPanelFont> fPanel;
  // Declared after fPanel and so destroyed before it, while the frame it was activated on still
  // exists.
  TActiveFormInfo fInfo;
};

TEST_F(ValidationFrameTest, RealTimeValidatesOnSetDataAndEnablesTheRepairsTheFindingsCallFor) {
  const std::string sans = test::SystemFont(kDejaVuSans);
  if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  auto manager = LoadValidationFont(sans);
  TFrameValidation frame(nullptr);
  EXPECT_EQ(frame.PanelCaption(), "Validation");
  EXPECT_EQ(frame.EmptyTreeText(), "");

  // Manual mode: feeding the panel only names the glyph, and validation waits for the Refresh
  // action.
  AppSettings().EnableGlyphProblemDetection = false;
  Show(*manager, "o", frame);
  EXPECT_EQ(frame.PanelCaption(), "Manual Validation (" + GlyphShown(*manager, "o") + ")");
  EXPECT_EQ(frame.EmptyTreeText(), "Click Auto or Refresh.");
  EXPECT_TRUE(frame.acRefresh->isEnabled());
  frame.acRefresh->trigger();
  EXPECT_TRUE(frame.Validated());
  EXPECT_EQ(frame.EmptyTreeText(), "No problems detected.");
  EXPECT_FALSE(frame.acSave->isEnabled());

  // Damaged while "o" is still the glyph shown, so the finding can only come from the next Show.
  TripleFirstComponent(ValidationLayerOf(*manager, "Agrave"));
  // Triggering toggles the action, and the new state is written to the application settings, where
  // later panels see it too.
  frame.acRealTime->trigger();  // on
  EXPECT_TRUE(AppSettings().EnableGlyphProblemDetection);
  Show(*manager, "Agrave", frame);
  EXPECT_EQ(frame.PanelCaption(), "Auto Validation (" + GlyphShown(*manager, "Agrave") + ")");
  // In auto mode the findings are up to date after SetData, so there is nothing to refresh by
  // hand.
  EXPECT_FALSE(frame.acRefresh->isEnabled());
  ASSERT_EQ(frame.Tree()->topLevelItemCount(), 1);
  QTreeWidgetItem* header = frame.Tree()->topLevelItem(0);
  ASSERT_GE(header->childCount(), 1);
  EXPECT_EQ(header->child(0)->text(0).toStdString(), "Duplicate components (2)");
  EXPECT_TRUE(header->child(0)->isExpanded() || header->child(0)->childCount() == 0);
  // Only repairs that match a finding are offered: duplicates are present, a wrong direction is
  // not.
  EXPECT_TRUE(frame.acRemoveDuplicates->isEnabled());
  EXPECT_FALSE(frame.acCorrectContourDirection->isEnabled());
  EXPECT_TRUE(frame.acSave->isEnabled());

  // The repair is one undoable step of the controller on the selected glyph.
  frame.acRemoveDuplicates->trigger();
  EXPECT_EQ(ValidationLayerOf(*manager, "Agrave").Outline().Elements().Count(), 2);
  // Feeding the panel again validates the repaired glyph, which must come out without findings.
  Show(*manager, "Agrave", frame);
  EXPECT_EQ(frame.EmptyTreeText(), "No problems detected.");

  // Over the validation limits the layer is not validated.
  TOutlineBase::SetValidationLimits(3, 1, 1);
  Show(*manager, "o", frame);
  // Put back before the checks, because the limits are static and TearDown does not restore them.
  TOutlineBase::SetValidationLimits(AppSettings().ValidationMaxNumberOfPoints,
                                    AppSettings().ValidationMaxNumberOfContours,
                                    AppSettings().ValidationMaxNumberOfCompositeGlyphMembers);
  EXPECT_EQ(frame.PanelCaption(), "Validation Skipped (too complex) (" + GlyphShown(*manager, "o") + ")");
  // Auto mode is still on, yet Refresh is enabled again, unlike after a normal automatic run.
  EXPECT_TRUE(frame.acRefresh->isEnabled());
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

// The docked panel with a finding, to look at (VF_GRAB_DIR names the folder).
TEST_F(ValidationFrameTest, TheDockedPanelIsGrabbedWhenAsked) {
  const std::string sans = test::SystemFont(kDejaVuSans);
  // Without a folder nothing could be written, so the font is not loaded at all.
  if (!test::PanelGrabFolder() || sans.empty()) GTEST_SKIP() << "set VF_GRAB_DIR to grab the panel";
  auto manager = LoadValidationFont(sans);
  TripleFirstComponent(ValidationLayerOf(*manager, "Agrave"));
  // Set before the panel is fed, so that SetData validates at once and the picture shows the
  // finding.
  AppSettings().EnableGlyphProblemDetection = true;
  // Both functions run twice, for the light and the dark picture, each time with a new panel. The
  // manager is shared, so the glyph is damaged only once, above.
  test::GrabDockedPanel(
      "validation", [](QWidget* aDock) { return new TFrameValidation(aDock); },
      [&](QWidget& aPanel) {
        // The cast is right because the function passed just before makes exactly this type.
        auto& frame = static_cast<TFrameValidation&>(aPanel);
        frame.StyleChanged();
        Show(*manager, "Agrave", frame);
      });
}

}  // namespace
}  // namespace vf
