// The insert characters dialog under the offscreen platform: cells and code
// points across blocks and planes, DejaVu Sans as the display font with its
// covered cells judged by FreeType's FT_Get_Char_Index (python3-freetype),
// glyphs drawn by index into the cells, the navigation, the search, the
// collected code points and their refusals, a display font that is missing
// or has no character map, the settings kept on Cancel, the controller's
// insertion in one undo step, and grabs (VF_SHELL_GRAB_DIR).
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/addcharactersform.h"
#include "app/fontdocumentservices.h"
#include "app/shelltest.h"
#include "app/themes.h"
#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/glyphnames.h"
#include "foundation/appsettings.h"
#include "foundation/codepointnotation.h"
#include "foundation/ui/advancedglyphdrawgrid.h"
#include "foundation/unicodeblocks.h"
#include "foundation/unicodereferencedata.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/undostep.h"
#include "support/unicodedata.h"
#include "tools/enumfonts.h"
#include "tools/fonttools.h"
#include "vfpaths.h"

namespace vf {
namespace {

const char* const kCharSans = "truetype/dejavu/DejaVuSans.ttf";

class AddCharacters : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    test::EnsureShellApplication();
    TMainThreadQueue::SetMainThread();
    test::LoadUnicodeDataAndStandardGlyphNames();
  }
  static void TearDownTestSuite() { SetStandardGlyphNames(nullptr); }
  void SetUp() override {
    SetCurrentCodePointNotation(cpnDollarHex);
    AppSettings().AddCharactersSelectedFont = "DejaVu Sans";
    AppSettings().AddCharactersSelectedCharacter = 0;
    fForm = std::make_unique<TAddCharactersForm>();
    fForm->fShowMessage = [this](const std::string& aMessage, TMsgDlgType) { fShown.push_back(aMessage); };
    fForm->TheFontContainer = &fFont;
  }
  // The cell's background in the middle of its top row of pixels.
  QRgb Background(int32_t aCodePoint, bool aSelected = false) {
    const QImage image = fForm->CellImage(fForm->CodePointToCell(aCodePoint), QSize(36, 36), 1, aSelected);
    return image.pixel(18, 0);
  }
  // Pixels of the cell darker than mid grey.
  int InkPixels(int32_t aCodePoint) {
    const QImage image = fForm->CellImage(fForm->CodePointToCell(aCodePoint), QSize(36, 36), 1, false);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return ink;
  }

  TFontContainer fFont;
  std::unique_ptr<TAddCharactersForm> fForm;
  std::vector<std::string> fShown;
};

TEST_F(AddCharacters, CellsMapToCodePointsAcrossBlocksAndPlanes) {
  fForm->Initialize(0);
  const TUnicodeBlocks& blocks = UnicodeBlocks();
  ASSERT_GT(blocks.Count(), 100);
  int64_t start = 0;
  for (int i = 0; i < blocks.Count(); ++i) {
    const TUnicodeBlock& block = *blocks.Items(i);
    EXPECT_EQ(fForm->CellToCodePoint(start), block.StartCode) << block.BlockName;
    EXPECT_EQ(fForm->CodePointToCell(block.StartCode), start) << block.BlockName;
    EXPECT_EQ(fForm->CellToCodePoint(start + block.BlockSize() - 1), block.EndCode) << block.BlockName;
    start += block.BlockSize();
  }
  EXPECT_EQ(fForm->CellCount(), start);
  EXPECT_EQ(fForm->dgCharacters->RowCount(), (start + 15) / 16);
  EXPECT_EQ(fForm->CellToCodePoint(start), -1);
  EXPECT_EQ(fForm->CellToCodePoint(-1), -1);
  // A code point between two blocks has no cell; one of plane 1 has its own.
  EXPECT_EQ(fForm->CodePointToCell(0xE0080), -1);
  const int64_t bold = fForm->CodePointToCell(0x1D400);
  ASSERT_GE(bold, 0);
  EXPECT_EQ(fForm->CellToCodePoint(bold), 0x1D400);
  // Going there shows the block and its plane in the header.
  ASSERT_TRUE(fForm->GoToCodePoint(0x1D400));
  EXPECT_EQ(fForm->dgCharacters->Row() * 16 + fForm->dgCharacters->Col(), bold);
  EXPECT_EQ(fForm->dgCharacters->rowAt(0), bold / 16);
  const QString title = fForm->gbCharacters->title();
  EXPECT_EQ(title.toStdString(), " Supplementary Multilingual Plane - Mathematical Alphanumeric Symbols [" +
                                     CodePointToStr(0x1D400) + ".." + CodePointToStr(0x1D7FF) + "] - 1024 Characters ");
  EXPECT_EQ(fForm->cbUnicodeBlock->currentText(), "Mathematical Alphanumeric Symbols");
  EXPECT_EQ(fForm->lbRows[0]->text(), QString::fromStdString(CodePointToStr(fForm->CellToCodePoint(bold / 16 * 16))));
  EXPECT_TRUE(fForm->btnPlaneBack->isEnabled());
}

TEST_F(AddCharacters, CoveredCellsOfDejaVuSansAreWhatFreeTypeMaps) {
  const std::string path = test::SystemFont(kCharSans);
  ASSERT_FALSE(path.empty()) << "DejaVu Sans is not installed";
  fForm->Initialize(0);
  ASSERT_EQ(fForm->DisplayFontName(), "DejaVu Sans");
  ASSERT_EQ(fForm->DisplayFontStatus(), TFontCharacterMappings::kSucceeded);
  // Blocks of both planes: Latin, Greek, Cyrillic, arrows, box drawing,
  // mathematical alphanumerics, and a block DejaVu lacks.
  const std::vector<std::pair<int32_t, int32_t>> ranges = {
      {0x0000, 0x05FF}, {0x1E00, 0x1FFF}, {0x2190, 0x257F}, {0x4DC0, 0x4DFF}, {0x1D400, 0x1D7FF}, {0x1F000, 0x1F0FF}};
  std::vector<std::string> arguments{path};
  for (const auto& [first, last] : ranges) {
    char text[32];
    std::snprintf(text, sizeof text, "%X-%X", static_cast<unsigned>(first), static_cast<unsigned>(last));
    arguments.push_back(text);
  }
  const test::TProcessResult peer = test::RunPython(test::FixtureText("charindex_peer.py"), arguments);
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::set<int32_t> mapped;
  for (const std::string& line : test::NonEmptyLines(peer.Output)) mapped.insert(std::stoi(line, nullptr, 16));
  ASSERT_GT(mapped.size(), 1000u);
  int covered = 0;
  for (const auto& [first, last] : ranges)
    for (int32_t code = first; code <= last; ++code) {
      if (fForm->CodePointToCell(code) < 0) continue;
      const bool shown = Background(code) != qRgb(240, 245, 240);
      EXPECT_EQ(shown, mapped.count(code) == 1) << std::hex << code;
      EXPECT_EQ(fForm->DisplayGlyphIndex(code) > 0, mapped.count(code) == 1) << std::hex << code;
      covered += shown ? 1 : 0;
    }
  EXPECT_EQ(covered, static_cast<int>(mapped.size()));
  // Covered cells carry their glyph, drawn by index; the others only their background.
  EXPECT_GT(InkPixels(U'A'), 20);
  EXPECT_GT(InkPixels(0x1D538), 20);  // double-struck A
  EXPECT_EQ(InkPixels(0x1F000), 0);
  // The open font's own characters are light green, the selected cell navy or green.
  EXPECT_EQ(Background(U'A'), qRgb(255, 255, 255));
  fFont.AddCharacter(U'A', fFont.InsertGlyph(0)->GlyphIndex());
  EXPECT_EQ(Background(U'A'), qRgb(220, 255, 220));
  EXPECT_EQ(Background(U'A', true), qRgb(0, 128, 0));
  EXPECT_EQ(Background(U'B', true), qRgb(0, 0, 128));
}

TEST_F(AddCharacters, AMissingDisplayFontOrOneWithoutACharacterMapLeavesTheCellsEmpty) {
  fForm->Initialize(0);
  fForm->cbDisplayFont->addItem("No Such Font Family 7");
  ASSERT_TRUE(fForm->SelectDisplayFont("No Such Font Family 7"));
  EXPECT_EQ(fForm->DisplayFontStatus(), TFontCharacterMappings::kNoFontData);
  EXPECT_EQ(InkPixels(U'A'), 0);
  EXPECT_EQ(Background(U'A'), qRgb(240, 245, 240));
  // DejaVu Sans without its cmap, made by fontTools and found under a name of its own.
  test::TScratch scratch("addcharacters-nocmap");
  const std::string noCmap = scratch.fPath + "/nocmap.ttf";
  const test::TProcessResult made = test::RunPython(R"PY(
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
del font["cmap"]
font.save(sys.argv[2])
)PY",
                                                    {test::SystemFont(kCharSans), noCmap});
  ASSERT_EQ(made.ExitCode, 0) << made.Errors;
  TFontCharacterMappings::SetInstalledFaceFinder(
      [noCmap](const std::string& aName, bool, bool, std::string& aFile, int& aIndex) {
        if (aName != "No Cmap Sans") return false;
        aFile = noCmap;
        aIndex = 0;
        return true;
      });
  fForm->cbDisplayFont->addItem("No Cmap Sans");
  ASSERT_TRUE(fForm->SelectDisplayFont("No Cmap Sans"));
  EXPECT_EQ(fForm->DisplayFontStatus(), TFontCharacterMappings::kNoCmap);
  EXPECT_EQ(InkPixels(U'A'), 0);
  ASSERT_TRUE(fForm->GoToCodePoint(U'A'));
  fForm->show();
  QTest::qWait(20);
  fForm->hide();
  TFontCharacterMappings::SetInstalledFaceFinder(nullptr);
}

TEST_F(AddCharacters, NavigationAndSearchFindTheirCodePoints) {
  fForm->Initialize(0x0416);
  EXPECT_EQ(fForm->SelectedCharacter(), 0x0416);
  EXPECT_EQ(fForm->CurrentBlock()->BlockName, "Cyrillic");
  EXPECT_TRUE(fForm->lbCharacterName->text().startsWith(QString::fromStdString(CodePointToStr(0x416) + " - CYRILLIC CAPITAL LETTER ZHE")))
      << fForm->lbCharacterName->text().toStdString();
  fForm->BlockForward();
  EXPECT_EQ(fForm->SelectedCharacter(), 0x0500);
  fForm->BlockBack();
  fForm->BlockBack();
  EXPECT_EQ(fForm->CurrentBlock()->BlockName, "Greek and Coptic");
  fForm->PlaneForward();
  EXPECT_EQ(fForm->SelectedCharacter(), 0x10000);
  fForm->PlaneBack();
  EXPECT_EQ(fForm->SelectedCharacter(), 0);
  EXPECT_FALSE(fForm->btnPlaneBack->isEnabled());
  EXPECT_FALSE(fForm->btnBlockBack->isEnabled());
  // "Go" in the code-point notation; to no block: the message, no selection, Add off.
  fForm->edGoTo->setText("$20AC");
  fForm->btnGoClick();
  EXPECT_EQ(fForm->SelectedCharacter(), 0x20AC);
  EXPECT_TRUE(fForm->btnAdd->isEnabled());
  fForm->edGoTo->setText("$E0080");
  fForm->btnGoClick();
  EXPECT_EQ(fShown, std::vector<std::string>{"Vellumforge has finished searching."});
  EXPECT_EQ(fForm->SelectedCharacter(), -1);
  EXPECT_FALSE(fForm->btnAdd->isEnabled());
  EXPECT_FALSE(fForm->miAdd->isEnabled());
  EXPECT_TRUE(fForm->lbCharacterName->text().isEmpty());
  fForm->edGoTo->setText("not a code point");
  fForm->btnGoClick();
  EXPECT_EQ(fShown.size(), 2u);
  // One character goes straight to itself, also outside the BMP; a name part
  // finds the next code point after the selection.
  fForm->edFind->setText("\xC3\xA9");
  fForm->btnFindNextClick();
  EXPECT_EQ(fForm->SelectedCharacter(), 0xE9);
  fForm->edFind->setText("\xF0\x9D\x90\x80");
  fForm->btnFindNextClick();
  EXPECT_EQ(fForm->SelectedCharacter(), 0x1D400);
  fForm->GoToCodePoint(0xE9);
  fForm->edFind->setText("acute");
  fForm->btnFindNextClick();
  const int32_t next = fForm->SelectedCharacter();
  EXPECT_GT(next, 0xE9);
  EXPECT_LE(next, 0xFD);
  fForm->edFind->setText("no character is called this");
  QTest::keyClick(fForm->edFind, Qt::Key_Return);
  EXPECT_EQ(fShown.back(), "Vellumforge has finished searching.");
  EXPECT_EQ(fForm->SelectedCharacter(), -1);
  // Sorting the block list keeps the block shown.
  fForm->GoToCodePoint(0x0416);
  fForm->btnSort->setChecked(true);
  fForm->ToggleSort();
  EXPECT_EQ(fForm->cbUnicodeBlock->currentText(), "Cyrillic");
  EXPECT_LT(fForm->cbUnicodeBlock->itemText(0).compare(fForm->cbUnicodeBlock->itemText(1), Qt::CaseInsensitive), 0);
}

TEST_F(AddCharacters, CollectedCodePointsBecomeTheSelection) {
  fForm->Initialize(0);
  // Add for U+0041, then a Shift double click on U+005A: a range.
  fForm->GoToCodePoint(0x41);
  fForm->btnAddClick();
  fForm->GoToCodePoint(0x5A);
  fForm->CellDoubleClick(true);
  EXPECT_EQ(fForm->edCodePoints->text().toStdString(), CodePointToStr(0x41) + "-" + CodePointToStr(0x5A));
  fForm->GoToCodePoint(0x41);
  fForm->CellDoubleClick(false);
  fForm->btnOKClick();
  ASSERT_EQ(fForm->result(), QDialog::Accepted);
  EXPECT_EQ(fForm->TheCharacterSelection().Count(), 26);
  // A character the font maps: the error, the field unchanged.
  fFont.AddCharacter(U'Q', fFont.InsertGlyph(0)->GlyphIndex());
  fForm->GoToCodePoint(U'Q');
  EXPECT_FALSE(fForm->btnAdd->isEnabled());
  EXPECT_EQ(fForm->CurrentGlyphIndex(), 0);
  const QString before = fForm->edCodePoints->text();
  fForm->CellDoubleClick(false);
  EXPECT_EQ(fShown.back(), "Can't add this character because the font already contains a mapping to this character.");
  EXPECT_EQ(fForm->edCodePoints->text(), before);
  // Refusals keep the dialog open.
  TAddCharactersForm empty;
  std::vector<std::string> shown;
  empty.fShowMessage = [&](const std::string& aMessage, TMsgDlgType) { shown.push_back(aMessage); };
  empty.Initialize(0);
  empty.btnOKClick();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("No characters selected.", 0), 0u);
  empty.edCodePoints->setText("$0041, xyz");
  empty.btnOKClick();
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_NE(empty.result(), QDialog::Accepted);
  empty.edCodePoints->setText("$20AC, $20AC");
  empty.btnOKClick();
  EXPECT_EQ(empty.result(), QDialog::Accepted);
  EXPECT_EQ(empty.TheCharacterSelection().Count(), 1);
  // Copy: the character as UTF-16, a pair outside the BMP, in the display font.
  std::u16string copied;
  std::string copiedFont;
  fForm->fCopyToClipboard = [&](const std::u16string& aText, const std::string& aFont, bool, bool) {
    copied = aText;
    copiedFont = aFont;
  };
  fForm->GoToCodePoint(0x1D400);
  fForm->miCopy->trigger();
  EXPECT_EQ(copied, std::u16string(u"\U0001D400"));
  EXPECT_EQ(copiedFont, fForm->DisplayFontName());
}

// The font list is the installed fonts list's families, and "Copy to
// Clipboard" puts the character there as rich text in the display font at
// 12 points, beside the plain text.
TEST_F(AddCharacters, TheFontsAreTheInstalledFamiliesAndACopyIsRichText) {
  fForm->Initialize(0x20AC);
  const TEnumFonts installed;
  std::vector<std::string> families;
  for (int i = 0; i < installed.FontCount(); ++i)
    if (families.empty() || families.back() != installed.EnumFont(i).FaceName)
      families.push_back(installed.EnumFont(i).FaceName);
  std::vector<std::string> listed;
  for (int i = 0; i < fForm->cbDisplayFont->count(); ++i) listed.push_back(fForm->cbDisplayFont->itemText(i).toStdString());
  EXPECT_EQ(listed, families);
  fForm->btnBold->setChecked(true);
  fForm->miCopy->trigger();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text().toStdString(), "\u20AC");
  const QByteArray rtf = data->data("text/rtf");
  EXPECT_EQ(std::string(rtf.constData(), static_cast<size_t>(rtf.size())),
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 " + fForm->DisplayFontName() +
                ";}}\r\n\\pard\\b\\f0\\fs24 \\u8364\\'3f}");
  EXPECT_TRUE(fShown.empty());
}

TEST_F(AddCharacters, CancelStillStoresTheDisplayFontAndTheLastCodePoint) {
  fForm->Initialize(0x263A);
  fForm->GoToCodePoint(0x2603);
  fForm->reject();
  const std::string font = fForm->DisplayFontName();
  fForm.reset();
  EXPECT_EQ(AppSettings().AddCharactersSelectedFont, font);
  EXPECT_EQ(AppSettings().AddCharactersSelectedCharacter, 0x2603);
  TAddCharactersForm again;
  again.Initialize(0);
  EXPECT_EQ(again.SelectedCharacter(), 0x2603);
}

TEST_F(AddCharacters, TheControllerAddsTheNewCharactersInOneStep) {
  std::unique_ptr<TFontTools> previous = SetFontTools(std::make_unique<TShellFontTools>());
  TTrueTypeFontManager manager;
  TFontContainer& font = manager.FontContainer();
  const int32_t count = font.Count();
  std::string shown;
  QTimer::singleShot(0, [&] {
    if (auto* form = qobject_cast<TAddCharactersForm*>(QApplication::activeModalWidget())) {
      shown = form->windowTitle().toStdString();
      form->edCodePoints->setText("$0041-$0043, $20AC");
      form->btnOK->click();
    }
  });
  EXPECT_TRUE(manager.ShowAddCharacter(0));
  EXPECT_EQ(shown, "Insert Characters");
  EXPECT_EQ(font.Count(), count + 4);
  for (const char32_t code : {U'A', U'B', U'C', U'\u20AC'}) {
    const TCharacterContainer* character = font.CharacterByCodepoint(static_cast<int32_t>(code));
    ASSERT_NE(character, nullptr) << static_cast<int>(code);
    EXPECT_NE(character->Glyph(), nullptr);
  }
  EXPECT_EQ(test::NewestUndoStep(manager).Caption, "Insert Characters");
  SetFontTools(std::move(previous));
}

TEST_F(AddCharacters, GrabsInEveryLook) {
  if (!test::InChildRun() && !test::GrabsWanted()) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the dialog";
  const std::string look = test::RunForEveryLook();
  if (look.empty()) return;
  TdmMedia media{QDBusConnection("none")};
  media.HandleThemes(look == "dark" ? 2 : 1);
  fFont.AddCharacter(U'B', fFont.InsertGlyph(0)->GlyphIndex());
  fForm->Initialize(0x41);
  fForm->edCodePoints->setText("$0041-$005A, $20AC");
  test::GrabShownForLook(*fForm, "addcharacters", look);
  fForm->GoToCodePoint(0x1D400);
  test::GrabShownForLook(*fForm, "addcharacters-plane1", look);
}

}  // namespace
}  // namespace vf
