// The designer's import and export commands on Linux Libertine: bad files
// refused with an error that names them and a feature file with errors
// leaving the copy as it was; the copy exported in each language and
// imported again gives the same GSUB and GPOS (fontTools' dump of the
// exported fonts); VOLT text in ASCII with a warning that names the
// characters it cannot hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "designerharness.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "outline/anchorclasses.h"
#include "outline/anchorlayers.h"
#include "outline/glyphanchors.h"
#include "support/featuresetcompare.h"
#include "support/unicodedata.h"
#include "variation/fontmasters.h"
#include "ui/codeeditor/codeeditorform.h"
#include "ui/designer/tree/featuresetitemdialogs.h"

namespace vf {
namespace {

class DesignerCommands : public test::DesignerTest {
protected:
  static void SetUpTestSuite() { test::LoadUnicodeScriptData(); }

  std::string WriteFile(const std::string& aName, const std::string& aText) {
    const std::string path = fHome.fPath + "/" + aName;
    std::ofstream(path, std::ios::binary) << aText;
    return path;
  }
  // Message boxes are answered with OK (their texts kept); the code editor
  // with OK, and with Cancel when it stays open (a failed compile).
  test::TModalAnswerer Answerer() {
    return test::TModalAnswerer([this](QWidget& aWidget) {
      if (auto* box = qobject_cast<QMessageBox*>(&aWidget)) {
        fMessages.push_back(box->text().toStdString());
        QAbstractButton* button = box->buttons().value(0);
        QMetaObject::invokeMethod(button, [button] { button->click(); }, Qt::QueuedConnection);
      } else if (auto* editor = qobject_cast<TCodeEditorForm*>(&aWidget)) {
        QMetaObject::invokeMethod(
            editor,
            [this, editor] {
              ++fEditorsShown;
              editor->accept();
              if (editor->isVisible()) {
                // A failed compile: its output joins the messages.
                for (int i = 0; i < editor->lbOutput->count() && i < 5; ++i)
                  fMessages.push_back(editor->lbOutput->item(i)->text().toStdString());
                editor->reject();
              }
            },
            Qt::QueuedConnection);
      }
      return false;
    });
  }
  std::unique_ptr<TOpenTypeFeatureSet> Snapshot() {
    std::unique_ptr<TOpenTypeFeatureSet> copy = NewStagedFeatureSet(Font());
    copy->AssignVX14(*fCopy);
    return copy;
  }
  // The font with the copy applied, exported.
  std::string ExportedFont(const std::string& aName) {
    fManager->ApplyChangesOpenTypeDesigner(*fCopy);
    const std::string out = fHome.fPath + "/" + aName;
    TCustomTTFExportOptions options;
    TOpenTypeExporter(Font(), options, nullptr).ExportToFile(out);
    return out;
  }
  // fontTools' normalised dump of one layout table of the font.
  static std::string LayoutDump(const std::string& aFont, const char* aTable) {
    const test::TProcessResult result = test::LayoutTableDump(aFont, aTable);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return result.Output;
  }

  std::vector<std::string> fMessages;
  int fEditorsShown = 0;
};

TEST_F(DesignerCommands, ImportRefusesBadFilesAndAFileWithErrorsLeavesTheCopy) {
  Load(test::cLibertine);
  Open();
  const std::unique_ptr<TOpenTypeFeatureSet> before = Snapshot();
  const std::string big = fHome.fPath + "/big.fea";
  { std::ofstream(big, std::ios::binary).put('#'); }
  std::filesystem::resize_file(big, kMaxCodeEditorFileSize + 1);
  const std::vector<std::pair<std::string, std::string>> refused = {
      {WriteFile("binary.fea", std::string("feature\0\x01\x02", 10)), "not a text file"},
      {big, "too large"},
      // UTF-16 without a byte-order mark reads as no text.
      {WriteFile("wide.fea", std::string("f\0e\0a\0t\0u\0r\0e\0", 14)), "not a text file"},
  };
  {
    test::TModalAnswerer answerer = Answerer();
    for (const auto& [file, says] : refused) {
      fMessages.clear();
      fForm->OpenInCodeEditor(file);
      ASSERT_EQ(fMessages.size(), 1u) << file;
      EXPECT_NE(fMessages[0].find(says), std::string::npos) << fMessages[0];
      EXPECT_NE(fMessages[0].find(file), std::string::npos) << fMessages[0];
    }
    EXPECT_EQ(fEditorsShown, 0);
    // A file that does not compile, or is cut short: the editor says so and
    // the copy stays.
    for (const std::string& text : {std::string("feature liga {\n  sub f i by nosuchglyph;\n} liga;\n"),
                                    std::string("languagesystem DFLT dflt;\nfeature liga {\n  sub f f i by")}) {
      fMessages.clear();
      fForm->OpenInCodeEditor(WriteFile("errors.fea", text));
      ASSERT_FALSE(fMessages.empty()) << text;
      EXPECT_EQ(fMessages.front(), "Failed to compile the code. See the output for more information.");
      EXPECT_NE(std::find_if(fMessages.begin(), fMessages.end(),
                             [](const std::string& aLine) { return aLine.rfind("[Error]", 0) == 0; }),
                fMessages.end())
          << testing::PrintToString(fMessages);
    }
    EXPECT_EQ(fEditorsShown, 2);
  }
  EXPECT_TRUE(fCopy->EqualContent(*before));
  EXPECT_TRUE(Font().GetFeatureSet().EqualContent(*before));
  // Import asks before it overwrites a set that is not empty; No ends it.
  fMessages.clear();
  {
    test::TModalAnswerer no(test::TModalAnswerer::Boxes(fMessages, QMessageBox::No));
    fForm->ImportClick();
  }
  ASSERT_EQ(fMessages.size(), 1u);
  EXPECT_EQ(fMessages[0].rfind("This will overwrite all your existing scripts", 0), 0u);
  EXPECT_TRUE(fCopy->EqualContent(*before));
}

// Each language's export compiles back without a message and shapes as the
// copy did. OTLFD gives GSUB and GPOS back whole (fontTools' normalised
// dump), VOLT too once both fonts are in the shape a VOLT project states
// layout in (NormaliseVoltLayout: each context its own definition with its
// substitution inside, so one rule a subtable, an input no wider than that
// substitution and shared lookups as copies). FEA lists aalt in more
// language systems, merges two duplicate feature records and gives GSUB
// GPOS's "math" script.
TEST_F(DesignerCommands, ExportThenImportInEachLanguageGivesTheLayoutBack) {
  Load(test::cLibertine);
  Open();
  const std::string original = ExportedFont("original.otf");
  const std::string layout = LayoutDump(original, "GSUB");
  const std::string positions = LayoutDump(original, "GPOS");
  const std::string voltShaped = fHome.fPath + "/original_volt.otf";
  const test::TProcessResult normalised = test::NormaliseVoltLayout(original, voltShaped);
  ASSERT_EQ(normalised.ExitCode, 0) << normalised.Errors;
  const char* const samples[][2] = {{"ffi office", ""}, {"Quiz 1/2", "--features=smcp,frac"}};
  for (const char* extension : {"fea", "otlfd", "vtp"}) {
    SCOPED_TRACE(extension);
    Load(test::cLibertine);
    Open();
    const std::string file = fHome.fPath + "/features." + extension;
    fMessages.clear();
    {
      test::TModalAnswerer answerer = Answerer();
      ASSERT_TRUE(fForm->ExportToFile(file));
      fMessages.clear();
      fForm->OpenInCodeEditor(file);
    }
    EXPECT_EQ(fEditorsShown, 1);
    fEditorsShown = 0;
    EXPECT_TRUE(fMessages.empty()) << testing::PrintToString(fMessages);
    const std::string back = ExportedFont(std::string("roundtrip_") + extension + ".otf");
    for (const auto& sample : samples) {
      const std::vector<std::string> options = *sample[1] ? std::vector<std::string>{sample[1]} : std::vector<std::string>{};
      EXPECT_EQ(test::HbShape(back, sample[0], options).Output, test::HbShape(original, sample[0], options).Output)
          << sample[0];
    }
    if (std::string(extension) == "otlfd") {
      EXPECT_EQ(LayoutDump(back, "GSUB"), layout);
      EXPECT_EQ(LayoutDump(back, "GPOS"), positions);
    } else if (std::string(extension) == "vtp") {
      const std::string shaped = fHome.fPath + "/roundtrip_volt.otf";
      const test::TProcessResult made = test::NormaliseVoltLayout(back, shaped);
      ASSERT_EQ(made.ExitCode, 0) << made.Errors;
      for (const char* table : {"GSUB", "GPOS"}) EXPECT_EQ(LayoutDump(shaped, table), LayoutDump(voltShaped, table)) << table;
    }
  }
}

// The copy's own anchors are what the designer exports: a base anchor the
// copy has emptied (the font's still has coordinates) stays empty through
// an export and import in OTLFD and then in VOLT, and its neighbour keeps
// its coordinates.
TEST_F(DesignerCommands, AnAnchorEmptiedInTheCopyStaysEmptyThroughExportAndImport) {
  Load(test::cLibertine);
  Open();
  TGlyphAccess* emptied = nullptr;
  TGlyphAccess* kept = nullptr;
  ASSERT_TRUE(Font().GlyphByName("B", emptied) && Font().GlyphByName("C", kept));
  // The copy's anchor of aGlyph in the class "Anchor_1", nullptr when it has none.
  auto anchorOf = [this](TGlyphAccess* aGlyph) -> const TOTGPOSAnchor* {
    TAnchorClass* anchorClass = fCopy->AnchorClasses().FindClass("Anchor_1");
    TVarAnchorSet* set = anchorClass ? fCopy->fLayoutFont->GlyphAnchors()->FindAnchorSetBase(aGlyph, anchorClass) : nullptr;
    TVarAnchorLayerPrimary* layer = set ? set->Layers().FindByMaster(Font().FontMasters().DefaultMaster()) : nullptr;
    const TOTGPOSAnchor* anchor = layer ? layer->Anchors().FindAnchor(0) : nullptr;
    return anchor && anchor->Exists() ? anchor : nullptr;
  };
  ASSERT_NE(anchorOf(emptied), nullptr);
  const TOTGPOSAnchor* neighbour = anchorOf(kept);
  ASSERT_NE(neighbour, nullptr);
  const std::pair<int, int> position{neighbour->fXCoord, neighbour->fYCoord};
  const_cast<TOTGPOSAnchor*>(anchorOf(emptied))->fIsNULL = true;
  for (const char* extension : {"otlfd", "vtp"}) {
    SCOPED_TRACE(extension);
    const std::string file = fHome.fPath + "/emptied." + extension;
    {
      test::TModalAnswerer answerer = Answerer();
      ASSERT_TRUE(fForm->ExportToFile(file));
      fForm->OpenInCodeEditor(file);
    }
    EXPECT_EQ(anchorOf(emptied), nullptr);
    ASSERT_NE(anchorOf(kept), nullptr);
    EXPECT_EQ((std::pair<int, int>{anchorOf(kept)->fXCoord, anchorOf(kept)->fYCoord}), position);
  }
}

// FEA exported and imported again gives the copy's GSUB and GPOS, aalt
// left out on both sides (test::WithoutAalt says why) and the copy's
// ligature of one glyph in a lookup of its own, as FEA writes it
// (test::OneGlyphLigaturesApart). The fault mended: the export wrote the
// copy's mark lookups empty, as the writers took the anchors from the font
// instead of the copy.
TEST_F(DesignerCommands, FEAExportThenImportGivesTheTablesBackWithoutAalt) {
  Load(test::cLibertine);
  Open();
  const std::string file = fHome.fPath + "/features.fea";
  {
    test::TModalAnswerer answerer = Answerer();
    ASSERT_TRUE(fForm->ExportToFile(file));
  }
  test::WithoutAalt(*fCopy);
  test::OneGlyphLigaturesApart(*fCopy);
  const std::string original = ExportedFont("original.otf");
  fMessages.clear();
  {
    test::TModalAnswerer answerer = Answerer();
    fForm->OpenInCodeEditor(file);
  }
  EXPECT_TRUE(fMessages.empty()) << testing::PrintToString(fMessages);
  test::WithoutAalt(*fCopy);
  const std::string back = ExportedFont("back.otf");
  for (const char* table : {"GSUB", "GPOS"}) {
    SCOPED_TRACE(table);
    const std::string expected = LayoutDump(original, table), actual = LayoutDump(back, table);
    EXPECT_TRUE(actual == expected)
        << test::LineDifference(test::NonEmptyLines(expected), test::NonEmptyLines(actual)).substr(0, 3000);
  }
}

TEST_F(DesignerCommands, VoltInCapitalsIsAsciiWithAWarningNamingWhatItCannotHold) {
  Load(test::cLibertine);
  Open();
  TAbstractFeatureSetLookup* lookup = fCopy->Lookups().FindByName(fCopy->Lookups()[0]->fName);
  ASSERT_NE(lookup, nullptr);
  lookup->fName = "ligatures_\xC3\xA9t\xC3\xA9_\xE2\x80\x94";
  const std::string file = fHome.fPath + "/features.VTP";
  {
    test::TModalAnswerer answerer = Answerer();
    ASSERT_TRUE(fForm->ExportToFile(file));
  }
  ASSERT_FALSE(fMessages.empty());
  const std::string& warning = fMessages.back();
  EXPECT_NE(warning.find("\xC3\xA9 (U+00E9)"), std::string::npos) << warning;
  EXPECT_NE(warning.find("\xE2\x80\x94 (U+2014)"), std::string::npos) << warning;
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("DEF_LOOKUP"), std::string::npos);
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  EXPECT_NE(text.find("\r\n"), std::string::npos);
}

// One lookup in the code editor: a lookup without subtables opens nothing,
// one with subtables is replaced in its place by the compiled lookup, which
// the designer then shows; the subtable manager's changes reach the combo.
// The font's own set stays as it was.
TEST_F(DesignerCommands, OneLookupInTheCodeEditorAndTheSubtableManager) {
  Load(test::cLibertine);
  Open();
  const std::unique_ptr<TOpenTypeFeatureSet> own = Snapshot();
  std::unique_ptr<TAbstractFeatureSetLookup> bare = fCopy->CreateLookup(TLookupKind::lkSingleSubstitution);
  bare->fName = "bare";
  TAbstractFeatureSetLookup* empty = fCopy->Lookups().Add(std::move(bare));
  TAbstractFeatureSetLookup* lookup = FirstOfKind(*fCopy, TLookupKind::lkLigature);
  ASSERT_NE(lookup, nullptr);
  ASSERT_GT(lookup->SubTables().Count(), 0);
  const std::string name = lookup->fName;
  const int index = fCopy->Lookups().IndexOf(lookup);
  {
    test::TModalAnswerer answerer = Answerer();
    fForm->EditLookupInCodeEditor(empty, true);
    EXPECT_EQ(fEditorsShown, 0);
    fForm->EditLookupInCodeEditor(lookup, true);
    EXPECT_EQ(fEditorsShown, 1);
  }
  EXPECT_TRUE(fMessages.empty()) << testing::PrintToString(fMessages);
  TAbstractFeatureSetLookup* made = fCopy->Lookups()[index];
  EXPECT_EQ(made->fName, name);
  EXPECT_EQ(fCopy->Lookups().Count(), own->Lookups().Count() + 1);
  EXPECT_EQ(fForm->ActiveLookup(), made);
  ASSERT_GT(made->SubTables().Count(), 0);

  // The subtable manager on the shown lookup: a subtable added there is in
  // the combo afterwards.
  const int subtables = made->SubTables().Count();
  {
    test::TModalAnswerer answerer([](QWidget& aWidget) {
      if (auto* prompt = qobject_cast<TBasicEditForm*>(&aWidget)) {
        QMetaObject::invokeMethod(prompt, [prompt] { prompt->btnOK->click(); }, Qt::QueuedConnection);
      } else if (auto* manager = qobject_cast<TSubLookupMgr*>(&aWidget)) {
        QMetaObject::invokeMethod(
            manager,
            [manager] {
              manager->acNewLookup->trigger();
              manager->accept();
            },
            Qt::QueuedConnection);
      }
      return false;
    });
    fForm->spbManageSubtables->click();
  }
  EXPECT_EQ(made->SubTables().Count(), subtables + 1);
  EXPECT_EQ(fForm->cmbSubTable->count(), subtables + 1);
  EXPECT_TRUE(Font().GetFeatureSet().EqualContent(*own));
}

}  // namespace
}  // namespace vf
