// The feature-code editor on DejaVu Sans' feature set: the set and one lookup
// written out as code and compiled back on the compiler thread, errors moving
// the caret, files read with their includes beside them, bad files refused
// with the reading error, only the newest compiled lookup kept in the set,
// the declined language switch, the text size limits and the search. An
// image of the window goes to VF_GRAB_DIR when it is set.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QPointer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/stagedlayoutdata.h"
#include "foundation/appsettings.h"
#include "layout/featuresetlookup.h"
#include "fontdata/opentypetags.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "tree/featuretreeharness.h"
#include "ui/codeeditor/codeeditorform.h"
#include "ui/codeeditor/codesettings.h"

namespace vf {
namespace {

// Each test gets its own font manager with DejaVu Sans loaded and its own staged copy of the
// feature set. The editors are built on that copy, so a test can compare the copy, the editor's
// output and the font. A test sets the compiler type, file name or active lookup first and then
// calls Initialize, which fills the window from them.
class CodeEditor : public ::testing::Test {
protected:
  void SetUp() override {
    test::FeatureTreeApplication();
    TMainThreadQueue::SetMainThread();
    // Settings paths that follow XDG_CONFIG_HOME land in the scratch folder, away from the user's
    // own configuration.
    setenv("XDG_CONFIG_HOME", (fHome.fPath + "/config").c_str(), 1);
    // Taken before the next lines change the settings. TearDown loads this text back, so a test
    // may set the compiler type freely.
    fSavedSettings = AppSettings().SaveToJsonText();
    // Type 1 is FEA, as the first test's syntax box shows; tests that need 0 or 2 set it before
    // they make an editor.
    AppSettings().OpenTypeCompilerType = 1;
    AppSettings().OTLFEditorSettings.clear();
    fManager = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    fManager->LoadFontFromFileEx(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"), status);
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
    fCopy = NewStagedFeatureSet(fManager->FontContainer());
    fCopy->AssignVX14(fManager->FontContainer().GetFeatureSet());
    // The search state is shared by all editors, so text, options and history left by one test
    // would otherwise reach the next.
    CodeSearchState() = {};
  }
  void TearDown() override {
    // The copy was staged from the manager's font container, so it goes before the manager does.
    fCopy.reset();
    fManager.reset();
    AppSettings().LoadFromJsonText(fSavedSettings);
  }
  // Each call makes a new, uninitialized window on the same copy and manager. The window must go
  // before TearDown resets them, which holds as the tests keep it in a local.
  std::unique_ptr<TCodeEditorForm> Editor() { return std::make_unique<TCodeEditorForm>(nullptr, *fCopy, *fManager); }
  // Binary mode keeps byte-order marks and zero bytes exactly as given. The stream is a temporary,
  // closed at the end of its statement, so the file is complete when the path is returned.
  std::string WriteFile(const std::string& aName, const std::string& aText) {
    const std::string path = fHome.fPath + "/" + aName;
    std::ofstream(path, std::ios::binary) << aText;
    return path;
  }
  // The copy's first lookup of the kind that has subtables.
  TAbstractFeatureSetLookup* FirstLookupOf(TLookupKind aKind) {
    for (int i = 0; i < fCopy->fLookups.Count(); ++i)
      if (fCopy->fLookups[i]->SubTables().Count() > 0 && fCopy->fLookups[i]->GetLookupKind() == aKind)
        return fCopy->fLookups[i];
    // Null when the font has no such lookup; the callers assert on it before use.
    return nullptr;
  }
  std::string MakeFolder(const std::string& aName) {
    const std::string path = fHome.fPath + "/" + aName;
    std::filesystem::create_directories(path);
    return path;
  }
  // The output list's rows from top to bottom, mostly printed when a compile fails unexpectedly.
  std::vector<std::string> Output(TCodeEditorForm& aEditor) {
    std::vector<std::string> lines;
    for (int i = 0; i < aEditor.lbOutput->count(); ++i) lines.push_back(aEditor.lbOutput->item(i)->text().toStdString());
    return lines;
  }

  // Declared first and so destroyed last, after the members that may still refer to files in it.
  test::TScratch fHome{"codeeditor-home"};
  std::string fSavedSettings;
  std::unique_ptr<TTrueTypeFontManager> fManager;
  std::unique_ptr<TOpenTypeFeatureSet> fCopy;
  // Texts of the message boxes answered during a test. They add up over the whole test, so checks
  // look at the last one or at the total.
  std::vector<std::string> fMessages;
};

TEST_F(CodeEditor, TheWholeSetShowsAsCodeAndCompilesBack) {
  auto editor = Editor();
  editor->Initialize();
  EXPECT_EQ(editor->windowTitle(), "OpenType Layout Feature Code Editor - FEA");
  EXPECT_EQ(editor->cbCompilerSyntax->currentText(), "FEA");
  const std::string text = editor->mmoSource->text().toStdString();
  EXPECT_NE(text.find("feature liga"), std::string::npos);
  // Filling the window with generated code must not count as an edit by the user.
  EXPECT_FALSE(editor->mmoSource->isModified());
  // The completion list: glyphs with their code points, then classes.
  ASSERT_FALSE(editor->CompletionEntries().empty());
  // Searching backwards from position 0 can only match at the start, so this asks for a prefix:
  // the fourth entry begins with "space (".
  EXPECT_EQ(editor->CompletionEntries()[3].rfind("space (", 0), 0u) << editor->CompletionEntries()[3];
  // True only checks the text, false also produces a result to take.
  EXPECT_TRUE(editor->RunJob(true));
  EXPECT_EQ(editor->TakeFeatureSetOutput(), nullptr);  // a check hands out nothing
  ASSERT_TRUE(editor->RunJob(false)) << testing::PrintToString(Output(*editor));
  std::unique_ptr<TOpenTypeFeatureSet> output = editor->TakeFeatureSetOutput();
  ASSERT_NE(output, nullptr);
  EXPECT_GT(output->fLookups.Count(), 0);
  // A feature can be listed more than once in a set, so the tags are compared as a set, without
  // order or repeats.
  auto tags = [](TOpenTypeFeatureSet& aSet) {
    std::set<uint32_t> result;
    for (int i = 0; i < aSet.fFeatures.Count(); ++i) result.insert(aSet.fFeatures[i]->fTag);
    return result;
  };
  // The output is the set of the text the window shows.
  editor->mmoSource->setText(
      "languagesystem DFLT dflt;\nfeature liga { sub f i by fi; } liga;\nfeature kern { pos A V -80; } kern;\n");
  ASSERT_TRUE(editor->RunJob(false)) << testing::PrintToString(Output(*editor));
  output = editor->TakeFeatureSetOutput();
  ASSERT_NE(output, nullptr);
  // Exact equality, so no feature of the font's own set may be left over from the compile before.
  EXPECT_EQ(tags(*output), (std::set<uint32_t>{OTTag("liga"), OTTag("kern")}));
  if (const char* folder = std::getenv("VF_GRAB_DIR"); folder && *folder) {
    editor->resize(900, 640);
    editor->show();
    // Lets the window lay itself out and paint before the image is taken.
    QApplication::processEvents();
    editor->grab().save(QString::fromStdString(std::string(folder) + "/code_editor.png"));
  }
}

TEST_F(CodeEditor, AnErrorMovesTheCaretAndOnlyLinesWithAPositionJump) {
  auto editor = Editor();
  editor->Initialize();
  // The unknown glyph is on the third line. The caret counts lines from 0 and reports 2, while the
  // output messages count from 1 and contain "(3:".
  editor->mmoSource->setText("languagesystem DFLT dflt;\nfeature liga {\n  sub f i by nosuchglyph;\n} liga;\n");
  EXPECT_FALSE(editor->RunJob(true));
  int line = -1, index = -1;
  editor->mmoSource->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 2) << testing::PrintToString(Output(*editor));
  // The conditional below picks which of the two variables receives the row, so each ends up with
  // the last row of its kind, or -1 if there is none.
  int withPosition = -1, without = -1;
  for (int row = 0; row < editor->lbOutput->count(); ++row)
    (editor->lbOutput->item(row)->text().contains("(3:") ? withPosition : without) = row;
  ASSERT_GE(withPosition, 0);
  ASSERT_GE(without, 0);
  // Back to the top, so that both a jump that must not happen and one that must can be seen in the
  // caret.
  editor->mmoSource->setCursorPosition(0, 0);
  EXPECT_FALSE(editor->JumpToOutputLine(without));
  editor->mmoSource->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 0);
  EXPECT_TRUE(editor->JumpToOutputLine(withPosition));
  editor->mmoSource->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 2);
  // OK after a failed compile keeps the window open with the message.
  test::TModalAnswerer answerer(test::TModalAnswerer::Boxes(fMessages, QMessageBox::Ok));
  // The window has to be shown first, or the visibility check after OK would fail whatever OK did.
  editor->show();
  editor->btnOK->click();
  EXPECT_TRUE(editor->isVisible());
  ASSERT_FALSE(fMessages.empty());
  EXPECT_EQ(fMessages.back(), "Failed to compile the code. See the output for more information.");
}

TEST_F(CodeEditor, AFileReadsItsIncludesBesideItAndBadFilesAreRefused) {
  WriteFile("inc.fea", "feature liga {\n  sub f i by fi;\n} liga;\n");
  // The setting is not FEA here, so the FEA type expected below must come from the file, whose
  // extension is in capitals.
  AppSettings().OpenTypeCompilerType = 0;
  auto editor = Editor();
  // The file begins with the three bytes of the UTF-8 byte-order mark, which must not appear in
  // the editor's text. The include names its file without a folder, so it is found only if looked
  // up beside this one.
  editor->fFilename = WriteFile("main.FEA", "\xEF\xBB\xBFlanguagesystem DFLT dflt;\ninclude(inc.fea);\n");
  editor->Initialize();
  EXPECT_EQ(editor->CompilerType(), TOpenTypeCompilerType::octFEA);
  // Asked relative to the editor because the window itself is never shown; plain isVisible would
  // be false in any case.
  EXPECT_FALSE(editor->cbCompilerSyntax->isVisibleTo(editor.get()));
  EXPECT_EQ(editor->mmoSource->text().toStdString(), "languagesystem DFLT dflt;\ninclude(inc.fea);\n");
  ASSERT_TRUE(editor->RunJob(false)) << testing::PrintToString(Output(*editor));
  EXPECT_NE(editor->TakeFeatureSetOutput(), nullptr);

  const std::string big = fHome.fPath + "/big.fea";
  { std::ofstream(big, std::ios::binary).put('#'); }
  // One byte above the limit. The file is grown rather than written out, after the block above has
  // closed its stream.
  std::filesystem::resize_file(big, kMaxCodeEditorFileSize + 1);
  // Each file is paired with words its error must contain. The binary text is built with its
  // length, 7 letters and 3 control bytes, since a plain C string would end at the zero byte.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {fHome.fPath + "/missing.fea", "missing.fea"},
      {WriteFile("binary.fea", std::string("feature\0\x01\x02", 10)), "not a text file"},
      {big, "too large"},
      // A folder opens but does not read: the reading error names it.
      {MakeFolder("folder.fea"), "folder.fea"},
  };
  for (const auto& [file, says] : bad) {
    auto other = Editor();
    other->fFilename = file;
    // Initialize reports a file it can't read by throwing. Returning normally is the failure here,
    // and the message must name the full path as well as the reason.
    try {
      other->Initialize();
      ADD_FAILURE() << file << " was read";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
  }
  // A UTF-16 file with its byte-order mark reads as its text.
  auto utf16 = Editor();
  // Little-endian UTF-16: the mark FF FE, then "#" and "a" with a zero byte after each, 6 bytes in
  // all. The length is given because of the zeros.
  utf16->fFilename = WriteFile("wide.fea", std::string("\xFF\xFE#\0a\0", 6));
  utf16->Initialize();
  EXPECT_EQ(utf16->mmoSource->text().toStdString(), "#a");
}

TEST_F(CodeEditor, OnlyTheNewestCompiledLookupStaysAndCancelLeavesNone) {
  TAbstractFeatureSetLookup* lookup = FirstLookupOf(TLookupKind::lkLigature);
  ASSERT_NE(lookup, nullptr);
  const int before = fCopy->fLookups.Count();
  auto editor = Editor();
  editor->fActiveLookup = lookup;
  editor->Initialize();
  EXPECT_FALSE(editor->mmoSource->text().isEmpty());
  ASSERT_TRUE(editor->RunJob(false)) << testing::PrintToString(Output(*editor));
  ASSERT_TRUE(editor->RunJob(false));
  // Two compiles, but one lookup more than before: the second result replaces the first in the
  // set.
  EXPECT_EQ(fCopy->fLookups.Count(), before + 1);
  ASSERT_NE(editor->LookupOutput(), nullptr);
  editor->show();
  editor->btnCancel->click();
  // Cancel takes the remaining compiled lookup out too, so the count is back at its starting
  // value.
  EXPECT_EQ(fCopy->fLookups.Count(), before);
}

TEST_F(CodeEditor, ACompiledLookupsAnchorsWaitForTheResultAndCancelDropsThem) {
  AppSettings().OpenTypeCompilerType = 1;
  TAbstractFeatureSetLookup* lookup = FirstLookupOf(TLookupKind::lkMarkToBase);
  ASSERT_NE(lookup, nullptr);
  // The lookup's text places a mark class of its own, which the font lacks.
  const std::string text = "lookup " + lookup->fName + " {\n  markClass [gravecomb] <anchor 0 1400> @VF_TOP;\n" +
                           "  pos base [A] <anchor 612 1543> mark @VF_TOP;\n} " + lookup->fName + ";\n";
  TFontContainer& font = fManager->FontContainer();
  // Looks the class up afresh in the font itself, not in the staged copy, at each call.
  auto fontHasIt = [&] { return font.GlyphAnchors().AnchorClasses().FindClass("VF_TOP") != nullptr; };
  ASSERT_FALSE(fontHasIt());
  // Cancel goes first because the other pass ends by changing the font, after which the class
  // would be found from the start.
  for (const bool cancel : {true, false}) {
    auto editor = Editor();
    editor->fActiveLookup = lookup;
    editor->Initialize();
    editor->mmoSource->setText(QString::fromStdString(text));
    ASSERT_TRUE(editor->RunJob(false)) << testing::PrintToString(Output(*editor));
    ASSERT_TRUE(editor->RunJob(false));
    // Compiled twice: the font is untouched while the editor is open.
    EXPECT_FALSE(fontHasIt());
    if (cancel) {
      editor->show();
      editor->btnCancel->click();
      EXPECT_EQ(editor->TakeLookupStaging(), nullptr);
    } else {
      // The result carries the anchors; the font gets them when the caller
      // applies them.
      std::unique_ptr<TStagedLayoutData> staging = editor->TakeLookupStaging();
      ASSERT_NE(staging, nullptr);
      EXPECT_GT(staging->Anchors().Count(), 0);
      EXPECT_FALSE(fontHasIt());
      staging->ApplyToFont();
    }
    // Checked after the staging object is gone: the class is absent after Cancel and stays in the
    // font once applied.
    EXPECT_EQ(fontHasIt(), !cancel);
  }
}

TEST_F(CodeEditor, AVoltLookupCompileFailsWithTheInternalErrorAndLeavesTheSet) {
  // Type 2 is VOLT, which compiles whole sets but not a single lookup.
  AppSettings().OpenTypeCompilerType = 2;
  TAbstractFeatureSetLookup* lookup = FirstLookupOf(TLookupKind::lkLigature);
  ASSERT_NE(lookup, nullptr);
  const int before = fCopy->fLookups.Count();
  // The progress dialog keeps the job's error until its button (now
  // "Close") is clicked.
  test::TModalAnswerer answerer(test::TModalAnswerer::Boxes(fMessages, QMessageBox::Ok, [](QWidget& aDialog) {
    // The pointer turns null when the dialog is destroyed, and the timer is the dialog's child, so
    // polling ends with it.
    QPointer<QWidget> dialog(&aDialog);
    auto* timer = new QTimer(&aDialog);
    // The button reads "Close" only once the job has ended, so the dialog is polled every 5 ms.
    // Testing the text keeps the timer from pressing a button that still says something else.
    QObject::connect(timer, &QTimer::timeout, [dialog] {
      if (!dialog) return;
      for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isEnabled() && button->text().contains("Close")) button->click();
    });
    timer->start(5);
  }));
  auto editor = Editor();
  editor->fActiveLookup = lookup;
  editor->Initialize();
  ASSERT_EQ(editor->CompilerType(), TOpenTypeCompilerType::octVOLT);
  EXPECT_FALSE(editor->RunJob(false));
  const std::vector<std::string> output = Output(*editor);
  EXPECT_TRUE(std::any_of(output.begin(), output.end(), [](const std::string& aLine) {
    return aLine.find("Compiling single lookups is not supported for VOLT scripts") != std::string::npos;
  })) << testing::PrintToString(output) << testing::PrintToString(fMessages);
  EXPECT_EQ(editor->LookupOutput(), nullptr);
  EXPECT_EQ(editor->TakeLookupStaging(), nullptr);
  // A failed compile must not leave a half-made lookup behind in the set.
  EXPECT_EQ(fCopy->fLookups.Count(), before);
}

TEST_F(CodeEditor, AHundredThousandLineFileOpensWholeAndUnwrapped) {
  TOpenTypeFeatureEditorSettings settings;
  settings.LoadFromSettings();
  // Wrapping is switched on in the stored settings, so that finding it off for the long file is
  // the editor's own decision.
  settings.fUseLineWrapping = true;
  settings.SaveToSettings();
  std::string text = "languagesystem DFLT dflt;\n";
  // The first line plus 99999 more make 100000. The final line break opens one empty line after
  // them, hence the 100001 expected below.
  for (int i = 1; i < 100000; ++i) text += i % 10 == 0 ? "# note\n" : "  pos A V -" + std::to_string(i % 97) + ";\n";
  auto editor = Editor();
  editor->fFilename = WriteFile("long.fea", text);
  editor->Initialize();
  EXPECT_EQ(editor->mmoSource->lines(), 100001);
  // Index 99999 is the last line with text. 99999 is no multiple of 10, so it is a kerning line,
  // and 99999 % 97 is 89, giving "  pos A V -89;".
  EXPECT_EQ(editor->mmoSource->text(99999).toStdString(), "  pos A V -" + std::to_string(99999 % 97) + ";\n");
  // Wrapping so long a text would make it slow to open; a short one wraps.
  EXPECT_EQ(editor->mmoSource->wrapMode(), QsciScintilla::WrapNone);
  auto shortOne = Editor();
  // The cut may fall inside a line, which doesn't matter because this text is only opened and not
  // compiled.
  shortOne->fFilename = WriteFile("short.fea", text.substr(0, 2000));
  shortOne->Initialize();
  EXPECT_EQ(shortOne->mmoSource->wrapMode(), QsciScintilla::WrapWord);
}

TEST_F(CodeEditor, ADeclinedSwitchKeepsTextAndLanguage) {
  for (int start : {0, 1, 2}) {
    AppSettings().OpenTypeCompilerType = start;
    auto editor = Editor();
    editor->Initialize();
    // The user's own addition, which would be lost if the declined switch still rewrote the text.
    editor->mmoSource->append("\n# mine");
    const QString text = editor->mmoSource->text();
    test::TModalAnswerer answerer(test::TModalAnswerer::Boxes(fMessages, QMessageBox::No));
    editor->cbCompilerSyntax->setCurrentIndex((start + 1) % 3);
    // Qt sends activated only when a user picks an item, so setting the index in code has to be
    // followed by the signal. The targets are 1, 2 and 0 for the starts 0, 1 and 2.
    emit editor->cbCompilerSyntax->activated((start + 1) % 3);
    EXPECT_EQ(editor->mmoSource->text(), text);
    EXPECT_EQ(editor->cbCompilerSyntax->currentIndex(), start);
    EXPECT_EQ(static_cast<int>(editor->CompilerType()), start);
  }
  // One question for each of the three starts: putting the box back to its old index must not ask
  // again.
  ASSERT_EQ(fMessages.size(), 3u);
  EXPECT_EQ(fMessages[0].rfind("When you switch to another syntax", 0), 0u);
}

TEST_F(CodeEditor, TheWheelSizeStaysWithinFiveAndSixtyThree) {
  auto editor = Editor();
  editor->Initialize();
  // Stores a start size, opens a new editor that reads it, turns the wheel one step and reads the
  // stored size again. This covers both the limits and the saving of the new size.
  auto sizeAfter = [&](int aStart, bool aUp) {
    TOpenTypeFeatureEditorSettings settings;
    settings.LoadFromSettings();
    TEditorFont font = settings.EditorFont();
    font.Size = aStart;
    settings.SetEditorFont(font);
    settings.SaveToSettings();
    auto other = Editor();
    other->Initialize();
    other->WheelZoom(aUp);
    TOpenTypeFeatureEditorSettings stored;
    stored.LoadFromSettings();
    return stored.EditorFont().Size;
  };
  // At either limit a further step changes nothing; between them a step is one point.
  EXPECT_EQ(sizeAfter(63, true), 63);
  EXPECT_EQ(sizeAfter(5, false), 5);
  EXPECT_EQ(sizeAfter(10, true), 11);
  EXPECT_EQ(sizeAfter(10, false), 9);
}

TEST_F(CodeEditor, SearchFindsReplacesAndSaysWhatItDidNotFind) {
  auto editor = Editor();
  editor->Initialize();
  editor->mmoSource->setText("sub a by b;\nsub c by d;\n");
  auto fill = [](QWidget& aWidget) {
    if (auto* dialog = qobject_cast<TTextSearchDialog*>(&aWidget)) {
      // The pattern matches "sub" only as a regular expression, since the text holds no literal
      // "s[u]b". A find thus proves that the option reached the search.
      dialog->cbSearchText->setEditText("s[u]b");
      dialog->cbRegularExpression->setChecked(true);
      // The replacement box may be null, so the same handler can fill a dialog that has none.
      if (dialog->cbReplaceText) dialog->cbReplaceText->setEditText("pos");
      // Queued, so that the dialog is accepted from its own event loop and not while it is still
      // being handled here.
      QMetaObject::invokeMethod(dialog, [dialog] { dialog->accept(); }, Qt::QueuedConnection);
    }
  };
  {
    // The block ends this answerer before the next one, with a different reply, is made.
    test::TModalAnswerer answerer(test::TModalAnswerer::Boxes(fMessages, QMessageBox::Ok, fill));
    editor->mmoSource->setCursorPosition(0, 0);
    editor->ShowSearch(false);
    EXPECT_EQ(editor->mmoSource->selectedText(), "sub");
    EXPECT_EQ(CodeSearchState().SearchTextHistory, "s[u]b");
  }
  {
    // Replace asks at the first match; "All" replaces the rest unasked.
    test::TModalAnswerer answerer(test::TModalAnswerer::Boxes(fMessages, QMessageBox::YesToAll, fill));
    // The search starts at the caret, so it returns to the top to let the first "sub" be replaced
    // as well.
    editor->mmoSource->setCursorPosition(0, 0);
    editor->ShowSearch(true);
    EXPECT_EQ(editor->mmoSource->text(), "pos a by b;\npos c by d;\n");
  }
  test::TModalAnswerer answerer(test::TModalAnswerer::Boxes(fMessages, QMessageBox::Ok));
  // SearchAgain opens no dialog and works from the shared state, which is therefore set directly.
  // The option is turned off because the searches above left it on.
  CodeSearchState().SearchText = "zzz";
  CodeSearchState().RegularExpression = false;
  editor->SearchAgain(false);
  ASSERT_FALSE(fMessages.empty());
  EXPECT_EQ(fMessages.back(), "Search string 'zzz' not found.");
  // An unclosed group, which can't be compiled as an expression. Only the start of the message is
  // compared.
  CodeSearchState().SearchText = "(";
  CodeSearchState().RegularExpression = true;
  editor->SearchAgain(false);
  EXPECT_EQ(fMessages.back().rfind("Invalid regular expression '('", 0), 0u) << fMessages.back();
}

}  // namespace
}  // namespace vf
