// The controller's print commands, preview text and drawing options on DejaVu
// Sans: the properties page checked against fontTools' maxp, the dialogs'
// answers routed to the right printout, and the preview text's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/opencontours.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "foundation/appsettings.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "sfnt/opentypeimporter.h"
#include "support/peers.h"
#include "tools/fonttools.h"

namespace vf {
namespace {

const char* const kPrintTestFont = "truetype/dejavu/DejaVuSans.ttf";

// Answers the print dialogs as told and keeps what was printed.
class TRecordingPrintTools : public TFontTools {
public:
  bool fAnswerOK = true;
  TPrintFontWhat fWhat = TPrintFontWhat::pfwGlyphs;
  // What the user would like to tick; it counts only when the dialog is allowed to offer a
  // selection.
  bool fChooseSelection = false;
  // One item per dialog shown, so its size also tells how often the dialog was opened.
  std::vector<bool> fAllowSelectionSeen;
  std::string fTitle, fText, fFontFamily;
  int32_t fPointSize = 0;
  int fOverviews = 0;
  bool fOverviewSelection = false;

  // Fills in aWhat and the options even when answering "cancel", so a caller that ignored the
  // return value would print and be caught.
  bool ShowPrintFontDialog(bool aAllowSelection, TPrintFontWhat& aWhat, TPrintOverviewOptions& aOptions) override {
    fAllowSelectionSeen.push_back(aAllowSelection);
    aWhat = fWhat;
    aOptions.PrintSelection = fChooseSelection && aAllowSelection;
    return fAnswerOK;
  }
  void PrintTextDocument(const std::string& aTitle, const std::string& aText, const std::string& aFontFamily,
                         int32_t aPointSize) override {
    // Only the latest document is kept. A non-empty fText is how the tests tell that the
    // properties were printed.
    fTitle = aTitle, fText = aText, fFontFamily = aFontFamily, fPointSize = aPointSize;
  }
  void PrintFontOverview(TFontContainer&, const TSelectedGlyphList&, const std::string&,
                         const TPrintOverviewOptions& aOptions) override {
    ++fOverviews;
    fOverviewSelection = aOptions.PrintSelection;
  }
};

class PrintCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    fPath = test::SystemFont(kPrintTestFont);
    // A failure here skips the test body but TearDown still runs. fSavedTools is then null, which
    // selects the built-in tools.
    ASSERT_FALSE(fPath.empty()) << kPrintTestFont;
    fManager = std::make_unique<TTrueTypeFontManager>();
    TOpenTypeImporter(fManager->FontContainer()).ImportFromFile(fPath);
    auto tools = std::make_unique<TRecordingPrintTools>();
    // Taken before the move below hands the object over; the pointer is valid only while these
    // tools stay installed.
    fTools = tools.get();
    fSavedTools = SetFontTools(std::move(tools));
  }
  void TearDown() override {
    // The call returns the tools it replaces; dropping that result destroys the recorder, and
    // fTools must not be used after it.
    SetFontTools(std::move(fSavedTools));
    // A test may have installed a lambda that refers to its own local variables.
    TTrueTypeFontManager::SetFontDocumentHooks({});
  }
  TFontContainer& Font() { return fManager->FontContainer(); }
  // Gives -1 when the font maps no glyph to the code point. The tests ask only for 'a' and '/',
  // which DejaVu Sans has.
  int32_t GlyphOf(int32_t aCodePoint) {
    TGlyphContainer* glyph = nullptr;
    if (!Font().GlyphByCodepoint(aCodePoint, glyph) || !glyph) return -1;
    return Font().IndexOf(glyph);
  }

  std::string fPath;
  std::unique_ptr<TTrueTypeFontManager> fManager;
  // Not owned: the installed tools belong to whoever SetFontTools gave them to.
  TRecordingPrintTools* fTools = nullptr;
  // The tools in place before the test, held here until TearDown puts them back.
  std::unique_ptr<TFontTools> fSavedTools;
};

// The value after "label: " on the properties page; the label must be
// padded to 24 characters (or stand unpadded when longer).
std::string PrintedPropertyValue(const std::string& aText, const std::string& aLabel) {
  std::string label = aLabel;
  // The size test comes first because 24 minus a longer label would wrap around as an unsigned
  // number. "NumGlyphs" gets 15 spaces.
  if (label.size() < 24) label.append(24 - label.size(), ' ');
  std::istringstream lines(aText);
  // Takes the first line that begins with the padded label and ": ", so a label with the wrong
  // padding is treated as absent.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(label + ": ", 0) == 0) return line.substr(label.size() + 2);
  // Never equal to a number, so a missing row shows up plainly in the failure message.
  return "<missing>";
}

TEST_F(PrintCommandsTest, PropertiesPageAgreesWithFontToolsAndPadsShortLabelsOnly) {
  fTools->fWhat = TPrintFontWhat::pfwProperties;
  fManager->PrintFont();
  EXPECT_EQ(fTools->fTitle, "Font Properties - " + fManager->Filename());
  EXPECT_EQ(fTools->fFontFamily, "Courier New");
  EXPECT_EQ(fTools->fPointSize, 12);
  EXPECT_EQ(fTools->fOverviews, 0);

  // fontTools reads the same file on its own, so the page is checked against a second reader and
  // not against figures typed in here.
  const test::TProcessResult peer = test::RunPython(
      "import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
      "m = f['maxp']; h = f['head']\n"
      "print(m.numGlyphs, m.maxPoints, m.maxContours, m.maxComponentElements, h.xMin, h.xMax, h.yMin, h.yMax)\n",
      {fPath});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::istringstream expected(peer.Output);
  // The labels must stay in the order the script prints its values, as both are walked in step.
  for (const char* label : {"NumGlyphs", "MaxPoints", "MaxContours", "MaxComponentElements",
                            "X Minimum for all glyph bounding boxes", "X Maximum for all glyph bounding boxes",
                            "Y Minimum for all glyph bounding boxes", "Y Maximum for all glyph bounding boxes"}) {
    // Stays empty if the script printed too few numbers, and the comparison then fails.
    std::string value;
    expected >> value;
    EXPECT_EQ(PrintedPropertyValue(fTools->fText, label), value) << label << "\n" << fTools->fText;
  }
  // This label has 38 characters, beyond the width of 24, so the colon follows it directly.
  EXPECT_NE(fTools->fText.find("\nX Minimum for all glyph bounding boxes: "), std::string::npos);
  // 21 characters plus three spaces make 24.
  EXPECT_NE(fTools->fText.find("\nMaxSizeOfInstructions   : "), std::string::npos);
  // Fixes the number of line breaks on the page, so an added or lost row is noticed even if no
  // label above covers it.
  EXPECT_EQ(std::count(fTools->fText.begin(), fTools->fText.end(), '\n'), 18);
}

TEST_F(PrintCommandsTest, PrintFontRoutesTheDialogsAnswer) {
  // In the first row the user wants the selection but no glyph is selected, so the whole font is
  // printed. The third shows that choosing properties prints no overview, the last that cancelling
  // prints nothing.
  const struct {
    bool OK;
    TPrintFontWhat What;
    bool SelectSome, ChooseSelection;
    int Overviews;
    bool OverviewSelection;
    bool PropertiesPrinted;
  } cases[] = {
      {true, TPrintFontWhat::pfwGlyphs, false, true, 1, false, false},
      {true, TPrintFontWhat::pfwGlyphs, true, true, 1, true, false},
      {true, TPrintFontWhat::pfwProperties, true, true, 0, false, true},
      {false, TPrintFontWhat::pfwGlyphs, true, true, 0, false, false},
  };
  for (const auto& c : cases) {
    fTools->fAnswerOK = c.OK;
    fTools->fWhat = c.What;
    fTools->fChooseSelection = c.ChooseSelection;
    // The recorder lives through all cases, so its counters and texts are reset before each one.
    fTools->fOverviews = 0;
    fTools->fOverviewSelection = false;
    fTools->fText.clear();
    fTools->fAllowSelectionSeen.clear();
    fManager->SelectedGlyphList().Clear();
    if (c.SelectSome) fManager->SelectedGlyphList().SetSelected(5, true);
    fManager->PrintFont();
    // Checked before reading item 0, and proves that one PrintFont call opens one dialog.
    ASSERT_EQ(fTools->fAllowSelectionSeen.size(), 1u);
    // The dialog may offer "selection" only when at least one glyph is selected.
    EXPECT_EQ(fTools->fAllowSelectionSeen[0], c.SelectSome);
    EXPECT_EQ(fTools->fOverviews, c.Overviews);
    EXPECT_EQ(fTools->fOverviewSelection, c.OverviewSelection);
    EXPECT_EQ(!fTools->fText.empty(), c.PropertiesPrinted);
  }
}

TEST_F(PrintCommandsTest, AMissingPrintToolIsReportedNotThrown) {
  // Replacing the tools also destroys the recorder, so fTools cannot be used in the rest of this
  // test.
  SetFontTools(nullptr);  // the built-in tools: no printing in this build
  std::vector<std::string> errors;
  TFontDocumentHooks hooks;
  hooks.fShowError = [&](const std::string& aMessage) { errors.push_back(aMessage); };
  TTrueTypeFontManager::SetFontDocumentHooks(std::move(hooks));
  fManager->PrintFont();
  fManager->PrintFontProperties();
  fManager->PrintGlyph(*Font().Items(GlyphOf('a'))->Layers().DefaultMaster());
  // One message for each of the three calls: the first failure does not silence the later ones.
  EXPECT_EQ(errors, std::vector<std::string>(3, "Printing is not available."));
}

TEST_F(PrintCommandsTest, PreviewTextStopsAt255EntriesOfEncodedGlyphs) {
  // 300 glyphs are more than the limit of 255, so the text has to be cut.
  int selected = 0;
  for (int32_t g = 0; g < Font().Count() && selected < 300; ++g) {
    const int32_t cp = Font().Items(g)->FirstCodePoint();
    // Starts at 0x41 to leave out '/' (0x2F), and skips 0x7F and the control range 0x80 to 0x9F.
    // The chosen glyphs should therefore all appear as characters, not as names.
    if (cp >= 0x41 && cp != 0x7F && (cp < 0x80 || cp > 0x9F)) {
      fManager->SelectedGlyphList().SetSelected(g, true);
      ++selected;
    }
  }
  // Confirms the font supplied enough glyphs; with fewer, the limit might not be reached at all.
  ASSERT_EQ(selected, 300);
  const std::string text = fManager->SelectedGlyphsPreviewText();
  // Characters, not bytes: every byte but UTF-8 continuation bytes starts one.
  const auto characters = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
  EXPECT_EQ(characters, 255);
  // A slash introduces a glyph name, and none of the selected glyphs is the slash itself.
  EXPECT_EQ(text.find('/'), std::string::npos);
}

TEST_F(PrintCommandsTest, PreviewTextNamesGlyphsWithoutAPrintableCodePoint) {
  const int32_t slash = GlyphOf('/'), a = GlyphOf('a');
  // The last three glyphs of the font are borrowed, one for each special case.
  const int32_t unencoded = Font().Count() - 1, control = Font().Count() - 2, emoji = Font().Count() - 3;
  // Cleared first so that a code point they had before cannot decide how they are written.
  for (int32_t g : {unencoded, control, emoji}) Font().Items(g)->ClearCodePoints();
  // 0x85 is a control code, so this glyph must appear by name although it is encoded. The next one
  // lies above 0xFFFF and takes four bytes in UTF-8, yet is still a single character.
  Font().AddCharacter(0x85, control);
  Font().AddCharacter(0x1F600, emoji);
  for (int32_t g : {a, slash, unencoded, control, emoji}) fManager->SelectedGlyphList().SetSelected(g, true);
  std::string expected;
  // Follows the selection's own index order, not the order of the calls above. The slash lands in
  // the last branch: it has a printable code point but is written by name, as a bare '/' would
  // look like the start of one.
  for (int32_t g : fManager->SelectedGlyphList().Indexes()) {
    if (g == a) expected += "a";
    else if (g == emoji) expected += "\xF0\x9F\x98\x80";  // one character, U+1F600
    else expected += "/" + Font().Items(g)->Name();
  }
  EXPECT_EQ(fManager->SelectedGlyphsPreviewText(), expected);
}

TEST_F(PrintCommandsTest, OpenContourModeFollowsTheExportSetting) {
  // Single and double stroke are different export modes but are both drawn open. 9 is outside the
  // known values 0 to 3 and falls back to closing.
  const struct {
    int32_t Setting;
    TOpenContours Mode;
    TOpenContourMode DrawMode;
  } cases[] = {{0, TOpenContours::ocClose, TOpenContourMode::ocmClose},
               {1, TOpenContours::ocExclude, TOpenContourMode::ocmExclude},
               {2, TOpenContours::ocSingleStroke, TOpenContourMode::ocmOpen},
               {3, TOpenContours::ocDoubleStroke, TOpenContourMode::ocmOpen},
               {9, TOpenContours::ocClose, TOpenContourMode::ocmClose}};
  for (const auto& c : cases) {
    // Written to the same open project each time, so the mode must be read from the settings on
    // each call and not remembered.
    fManager->Project().ExportSettings().WriteInteger("options.ttf", "opencontours", c.Setting);
    EXPECT_EQ(fManager->OpenContours(), c.Mode) << c.Setting;
    TOutlineDrawOptions options;
    fManager->InitOutlineDrawOptions(options, 96, true);
    EXPECT_EQ(options.OpenContourMode, c.DrawMode) << c.Setting;
    // The drawing options must also take over the manager's outline mode, whichever contour mode
    // is set.
    EXPECT_EQ(options.GlyphOutlineMode, fManager->OutlineMode()) << c.Setting;
  }
}

TEST_F(PrintCommandsTest, ExchangeFormatFourWithoutAnExportKeyPrefersQuadratic) {
  // AppSettings is shared by the whole process, so the value is put back at the end. The check in
  // between is an EXPECT, which lets the test go on to that line even when it fails.
  const int32_t saved = AppSettings().ExchangeOutlineFormat;
  AppSettings().ExchangeOutlineFormat = 4;
  // With the key removed, the exchange format set above is left to decide the result.
  fManager->Project().ExportSettings().DeleteKey("options.ttf", "outlinefmt");
  EXPECT_EQ(fManager->PreferredOutlineFormat(), TPreferredBezierCurve::pbcQuadraticTTF);
  AppSettings().ExchangeOutlineFormat = saved;
}

}  // namespace
}  // namespace vf
