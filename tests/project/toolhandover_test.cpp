// The controller's dialog launchers with fake dialogs: the designer's
// temporary glyph names come back however the dialog ends, the dialogs of
// real fonts get a copy equal to the font's feature set, anchors included, a
// changed copy is one undo step that undoes and redoes exactly, and deleted
// raw tables, tags and variation sequences are recorded the same way.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/rawtablelists.h"
#include "font/univarsequences.h"
#include "foundation/appsettings.h"
#include "fontdata/fonttable.h"
#include "fontdata/tag.h"
#include "fontdata/tagsettings.h"
#include "layout/opentypefeatureset.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "support/peers.h"
#include "support/undostep.h"
#include "tools/fonttools.h"
#include "ui/designer/designerforms.h"

namespace vf {
namespace {

// What a fake dialog does when shown: edit what it was given and answer.
using THandoverDialogScript = std::function<bool(TOpenTypeFeatureSet* aFeatureSet, TUniVarSequences* aSequences)>;

// Runs the test's script in place of the designer dialog. The script edits the very set the
// launcher passed in, by reference, so the set must outlive the form and nothing is copied back on
// OK. It gets null for the sequences and must not touch them.
class THandoverFakeDesigner : public TOpenTypeDesignerForm {
public:
  THandoverFakeDesigner(TOpenTypeFeatureSet& aSet, THandoverDialogScript aScript)
      : fSet(aSet), fScript(std::move(aScript)) {}
  void Initialize() override {}
  bool ShowModal() override { return fScript(&fSet, nullptr); }
  void Finalize() override {}

private:
  TOpenTypeFeatureSet& fSet;
  THandoverDialogScript fScript;
};

// Unlike the designer fake, this one receives its set in Initialize, so the launcher must call
// that before ShowModal or the script is handed null.
class THandoverFakeAnchorManager : public TAnchorManagerForm {
public:
  explicit THandoverFakeAnchorManager(THandoverDialogScript aScript) : fScript(std::move(aScript)) {}
  void Initialize(TOpenTypeFeatureSet& aFeatureSet) override { fSet = &aFeatureSet; }
  bool ShowModal() override { return fScript(fSet, nullptr); }
  void Finalize() override {}

private:
  TOpenTypeFeatureSet* fSet = nullptr;
  THandoverDialogScript fScript;
};

class THandoverFakeUVS : public TUVSForm {
public:
  explicit THandoverFakeUVS(THandoverDialogScript aScript) : fScript(std::move(aScript)) {}
  void Initialize() override {}
  // The sequences come from a member inherited from TUVSForm, which this class never sets. The
  // feature set is null here, so a script for this dialog may use only its second argument.
  bool ShowModal() override { return fScript(nullptr, fUniVarSequences); }
  void Finalize() override {}

private:
  THandoverDialogScript fScript;
};

// Builds a new fake for each launch and copies fScript into it at that moment. A test therefore
// sets fScript before calling the launcher, and a later change affects only the next dialog.
class THandoverFakeForms : public TDesignerForms {
public:
  THandoverDialogScript fScript;
  bool fStartAutoKernSeen = false;
  std::unique_ptr<TOpenTypeDesignerForm> NewOpenTypeDesignerForm(TOpenTypeFeatureSet& aFeatureSet,
                                                                 TTrueTypeFontManager&) override {
    return std::make_unique<THandoverFakeDesigner>(aFeatureSet, fScript);
  }
  std::unique_ptr<TAnchorManagerForm> NewAnchorManagerForm() override {
    return std::make_unique<THandoverFakeAnchorManager>(fScript);
  }
  std::unique_ptr<TUVSForm> NewUVSForm(TFontContainer&) override { return std::make_unique<THandoverFakeUVS>(fScript); }
};

// The font information and tags dialogs.
class THandoverFakeTools : public TFontTools {
public:
  bool fAnswerOK = true;
  std::vector<TTag> fDelete;
  int32_t fSelect = -1;
  std::function<void(TTagSettings&)> fEditTags;
  // The deletions and the selected glyph are handed out even when the answer is false, so a test
  // can show that the launcher ignores them after Cancel.
  bool ShowFontPropertiesForm(TFontContainer&, const std::string&, std::vector<TTag>& aDeletedTableTags,
                              int32_t& aSelectGlyphIndex) override {
    aDeletedTableTags = fDelete;
    aSelectGlyphIndex = fSelect;
    return fAnswerOK;
  }
  bool ShowTagsForm(TFontContainer&, TTagSettings& aTags) override {
    // An empty std::function throws when called, so the edit is optional. It runs before the
    // answer is given, as a user's edits come before OK or Cancel.
    if (fEditTags) fEditTags(aTags);
    return fAnswerOK;
  }
};

// Names are listed in glyph order, duplicates and empty ones included, so comparing two lists also
// catches names that came back on the wrong glyph.
std::vector<std::string> HandoverGlyphNames(TFontContainer& aFont) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < aFont.Count(); ++i) names.push_back(aFont.Items(i)->Name());
  return names;
}

// Swaps the process-wide dialog factories and document hooks for fakes around each test and puts
// the former ones back afterwards. Tests set up the fakes through fForms and fTools, launch
// through fManager and read reported errors from fErrors.
class ToolHandoverTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto forms = std::make_unique<THandoverFakeForms>();
    // The raw pointer is taken before the move, because ownership then passes to the installed
    // factory. It stays valid only as long as this fake remains installed.
    fForms = forms.get();
    fSavedForms = SetDesignerForms(std::move(forms));
    auto tools = std::make_unique<THandoverFakeTools>();
    fTools = tools.get();
    fSavedTools = SetFontTools(std::move(tools));
    fSavedHooks = TTrueTypeFontManager::FontDocumentHooks();
    TFontDocumentHooks hooks;
    // Starting from default hooks leaves the error callback as the only one set here, and messages
    // are collected instead of shown. The lambda captures the fixture, so the hook must be
    // replaced before the fixture is destroyed.
    hooks.fShowError = [this](const std::string& aMessage) { fErrors.push_back(aMessage); };
    TTrueTypeFontManager::SetFontDocumentHooks(hooks);
    fManager = std::make_unique<TTrueTypeFontManager>();
    Font().Init(false, 0);
    // Duplicate and empty names, which the designer cannot work with.
    const std::vector<std::string> names = {".notdef", "a", "a", "", "b", ""};
    while (Font().Count() < static_cast<int32_t>(names.size())) Font().AddGlyph();
    for (int32_t i = 0; i < Font().Count(); ++i) Font().Items(i)->SetName(names[i]);
    // If SetName made names unique or filled in empty ones, the designer test would have nothing
    // to restore and would pass without proving anything.
    ASSERT_EQ(HandoverGlyphNames(Font()), names);
  }
  void TearDown() override {
    // The manager goes first, while the fakes and hooks it was created with are still installed.
    fManager.reset();
    SetDesignerForms(std::move(fSavedForms));
    SetFontTools(std::move(fSavedTools));
    TTrueTypeFontManager::SetFontDocumentHooks(fSavedHooks);
  }

  TFontContainer& Font() { return fManager->FontContainer(); }
  int UndoCount() { return fManager->UndoRedoRepeat().UndoCount(); }
  // Serializes the whole feature set, so that equality before and after an undo is checked byte
  // for byte rather than through selected properties.
  std::vector<uint8_t> FeatureSetBytes() {
    TMemoryStream s;
    Font().GetFeatureSet().SaveToProjectStreamRecent(s);
    return s.Bytes();
  }

  std::unique_ptr<TTrueTypeFontManager> fManager;
  THandoverFakeForms* fForms = nullptr;
  THandoverFakeTools* fTools = nullptr;
  std::vector<std::string> fErrors;

private:
  std::unique_ptr<TDesignerForms> fSavedForms;
  std::unique_ptr<TFontTools> fSavedTools;
  TFontDocumentHooks fSavedHooks;
};

TEST_F(ToolHandoverTest, DesignerNamesComeBackHoweverTheDialogEnds) {
  const std::vector<std::string> before = HandoverGlyphNames(Font());
  struct TCase {
    const char* What;
    bool AnswerOK;
    bool Throws;
  } const cases[] = {{"OK without change", true, false}, {"Cancel", false, false}, {"exception", true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    bool uniqueWhileShown = false;
    // The script runs while the dialog is open, so it sees the temporary names. The fixture's six
    // names have only four distinct values (".notdef", "a", "" and "b"), so the sizes match only
    // if the launcher has renamed glyphs.
    fForms->fScript = [&](TOpenTypeFeatureSet*, TUniVarSequences*) {
      const std::vector<std::string> shown = HandoverGlyphNames(Font());
      const std::set<std::string> distinct(shown.begin(), shown.end());
      uniqueWhileShown = distinct.size() == shown.size() && !distinct.count("");
      if (c.Throws) throw std::runtime_error("designer failed");
      return c.AnswerOK;
    };
    if (c.Throws)
      EXPECT_THROW(fManager->ShowOpenTypeDesigner(false), std::runtime_error);
    else
      EXPECT_FALSE(fManager->ShowOpenTypeDesigner(false));
    // Without this check, a launcher that never renamed anything would also pass the comparison
    // with the names from before.
    EXPECT_TRUE(uniqueWhileShown);
    EXPECT_EQ(HandoverGlyphNames(Font()), before);
    // Renaming and restoring are internal to the launch, so they must leave no undo step.
    EXPECT_EQ(UndoCount(), 0);
  }
}

TEST_F(ToolHandoverTest, ChangedFeatureSetIsOneStepThatUndoesAndRedoes) {
  const std::vector<std::string> names = HandoverGlyphNames(Font());
  fForms->fScript = [](TOpenTypeFeatureSet* aSet, TUniVarSequences*) {
    aSet->AddScript(TTag('l', 'a', 't', 'n').ToCardinal());
    return true;
  };
  using TLauncher = bool (TTrueTypeFontManager::*)();
  // Both launchers work on the same font in turn. The last undo in the loop brings back the
  // starting set, so adding the same script is a real change for the second launcher too.
  for (const TLauncher launcher : {&TTrueTypeFontManager::ShowAutoKern, &TTrueTypeFontManager::ShowAnchorManager}) {
    const std::vector<uint8_t> before = FeatureSetBytes();
    // The pointer to member is applied to the raw pointer because unique_ptr has no such operator.
    ASSERT_TRUE((fManager.get()->*launcher)());
    const std::vector<uint8_t> after = FeatureSetBytes();
    EXPECT_NE(after, before);
    EXPECT_EQ(test::NewestUndoStep(*fManager).Caption, "OpenType Designer Changes");
    EXPECT_EQ(HandoverGlyphNames(Font()), names);
    fManager->PerformUndo();
    EXPECT_EQ(FeatureSetBytes(), before);
    fManager->PerformRedo();
    // Redo must reproduce the same bytes as the first application, not merely an equivalent set.
    EXPECT_EQ(FeatureSetBytes(), after);
    fManager->PerformUndo();
    EXPECT_EQ(FeatureSetBytes(), before);
  }
}

// The copy holds the GPOS values over the font's masters and the anchors in
// a store of its own: unedited it equals the font's set, so OK changes
// nothing; edited, it is applied with the font's anchors kept, and undone
// exactly.
TEST_F(ToolHandoverTest, RealFontsGiveTheDialogsACopyEqualToTheirSet) {
  const struct {
    const char* Path;
    int Member;
  } fonts[] = {{"truetype/dejavu/DejaVuSans.ttf", 0},
               {"truetype/noto/NotoSans-Regular.ttf", 0},
               {"truetype/inter-vf/Inter.var.ttf", 0},
               {"opentype/noto/NotoSansCJK-Regular.ttc", 0},
               {"truetype/scheherazade/Scheherazade-Regular.ttf", 0}};
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.Path);
    const std::string path = test::SystemFont(f.Path);
    ASSERT_FALSE(path.empty()) << f.Path << " is not installed";
    TOpenTypeImporter(Font()).ImportFromFile(path, f.Member);
    ASSERT_GT(Font().GetFeatureSet().Lookups().Count(), 0);
    int shown = 0;
    fForms->fScript = [&](TOpenTypeFeatureSet* aCopy, TUniVarSequences*) {
      ++shown;
      // The comparison runs inside the dialog, against the font's live set, so it tests the copy
      // as handed over, before anything could edit it.
      EXPECT_TRUE(aCopy->EqualContent(Font().GetFeatureSet()));
      return true;
    };
    // The dialog answers OK, yet the launcher returns false: the result says whether the font
    // changed, not which button was pressed.
    EXPECT_FALSE(fManager->ShowOpenTypeDesigner(false));
    EXPECT_FALSE(fManager->ShowAnchorManager());
    // One call from each launcher. Without the count, the false results could also mean that no
    // dialog had opened.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(UndoCount(), 0);
  }
  // The last font, an Arabic one, places its marks by anchors.
  ASSERT_TRUE(Font().GetFeatureSet().fAnchors && !Font().GetFeatureSet().fAnchors->IsEmpty());
  // Anchors are serialized on their own because the set's bytes are expected to change with the
  // added script, which would hide a lost or altered anchor.
  const auto anchorBytes = [this] {
    TMemoryStream s;
    Font().GetFeatureSet().fAnchors->SaveToProjectStream(s);
    return s.Bytes();
  };
  const std::vector<uint8_t> anchors = anchorBytes(), before = FeatureSetBytes();
  fForms->fScript = [](TOpenTypeFeatureSet* aCopy, TUniVarSequences*) {
    aCopy->AddScript(TTag('g', 'r', 'e', 'k').ToCardinal());
    return true;
  };
  ASSERT_TRUE(fManager->ShowAnchorManager());
  EXPECT_EQ(anchorBytes(), anchors);
  EXPECT_NE(FeatureSetBytes(), before);
  fManager->PerformUndo();
  EXPECT_EQ(FeatureSetBytes(), before);
}

TEST_F(ToolHandoverTest, DeletingTwoRawTablesIsOneStep) {
  const TTag kept('k', 'e', 'e', 'p'), first('D', 'S', 'I', 'G'), second('L', 'T', 'S', 'H');
  // The table to keep lies between the two to delete, so removing the first shifts the position of
  // the second. Each table's content is its own four tag letters, which lets the restored data be
  // matched to its tag.
  for (const TTag& tag : {first, kept, second}) {
    TTableUnknown& table = Font().UnknownTables().Add(tag);
    table.Stream().WriteBuffer(tag.c.data(), 4);
  }
  auto tableBytes = [this] {
    std::vector<std::vector<uint8_t>> all;
    for (int i = 0; i < Font().UnknownTables().Count(); ++i) all.push_back(Font().UnknownTables().Items(i).Stream().Bytes());
    return all;
  };
  const auto before = tableBytes();
  fTools->fAnswerOK = false;
  fTools->fDelete = {first, second};
  // Cancel comes with both deletions filled in, and still nothing is removed or recorded.
  EXPECT_EQ(fManager->ShowProperties(), -1);
  EXPECT_EQ(UndoCount(), 0);
  fTools->fAnswerOK = true;
  fTools->fSelect = 3;
  // The glyph index chosen in the dialog is returned to the caller even though tables were deleted
  // in the same visit.
  EXPECT_EQ(fManager->ShowProperties(), 3);
  ASSERT_EQ(UndoCount(), 1);
  EXPECT_EQ(test::NewestUndoStep(*fManager).Caption, "Delete Tables");
  ASSERT_EQ(Font().UnknownTables().Count(), 1);
  EXPECT_EQ(Font().UnknownTables().Items(0).TableTag(), kept);
  fManager->PerformUndo();
  ASSERT_EQ(Font().UnknownTables().Count(), 3);
  // Restored tables are looked up by tag, so this check does not depend on the positions at which
  // undo puts them back.
  for (const TTag& tag : {first, second}) {
    const TTableUnknown* table = Font().UnknownTables().TableByTag(tag);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Stream().Bytes(), std::vector<uint8_t>(tag.c.begin(), tag.c.end()));
  }
  fManager->PerformRedo();
  EXPECT_EQ(Font().UnknownTables().Count(), 1);
  // A second round shows that the step still holds both tables' data after it has been undone and
  // redone once.
  fManager->PerformUndo();
  EXPECT_EQ(Font().UnknownTables().Count(), 3);
  EXPECT_EQ(tableBytes().size(), before.size());
}

TEST_F(ToolHandoverTest, TagsAndVariationSequencesAreRecordedWhenChanged) {
  // Tags: the dialog recolours the first tag.
  const TAlphaColor oldColor = Font().Tags().TagColor(0);
  // The edit goes to the settings object the dialog was given. Only the launcher's OK path makes
  // it show in the font's tags, which are read afterwards.
  fTools->fEditTags = [](TTagSettings& aTags) { aTags.Items(0).SetTagColor(0xFF123456); };
  ASSERT_TRUE(fManager->ShowTagsForm());
  EXPECT_EQ(test::NewestUndoStep(*fManager).Caption, "Change Tags");
  EXPECT_EQ(Font().Tags().TagColor(0), 0xFF123456u);
  fManager->PerformUndo();
  EXPECT_EQ(Font().Tags().TagColor(0), oldColor);
  fManager->PerformRedo();
  EXPECT_EQ(Font().Tags().TagColor(0), 0xFF123456u);

  // Variation sequences: unchanged records nothing; an added one is a step.
  const int steps = UndoCount();
  fForms->fScript = [](TOpenTypeFeatureSet*, TUniVarSequences*) { return true; };
  EXPECT_FALSE(fManager->ShowUVS());
  // The baseline count already includes the redone tag step, so equality means that this visit
  // added none.
  EXPECT_EQ(UndoCount(), steps);
  fForms->fScript = [this](TOpenTypeFeatureSet*, TUniVarSequences* aSequences) {
    aSequences->AddSequence(0x8FBB, 0xE0100, Font().Items(1));
    return true;
  };
  ASSERT_TRUE(fManager->ShowUVS());
  EXPECT_EQ(test::NewestUndoStep(*fManager).Caption, "Unicode Variation Sequences");
  ASSERT_EQ(Font().UniVarSequences().Count(), 1);
  // Compared by pointer: the applied sequence must refer to the font's own glyph 1, not to a copy
  // of it.
  EXPECT_EQ(Font().UniVarSequences().Items(0).Glyph, Font().Items(1));
  fManager->PerformUndo();
  EXPECT_EQ(Font().UniVarSequences().Count(), 0);
  fManager->PerformRedo();
  EXPECT_EQ(Font().UniVarSequences().Count(), 1);
}

TEST_F(ToolHandoverTest, MissingDialogsAreReportedAndChangeNothing) {
  // The installed fakes are handed back here and dropped, so fForms and fTools must not be used
  // for the rest of this test.
  SetDesignerForms(nullptr);
  SetFontTools(nullptr);
  const std::vector<std::string> names = HandoverGlyphNames(Font());
  EXPECT_FALSE(fManager->ShowOpenTypeDesigner(false));
  EXPECT_FALSE(fManager->ShowAnchorManager());
  EXPECT_FALSE(fManager->ShowUVS());
  EXPECT_EQ(fManager->ShowProperties(), -1);
  EXPECT_FALSE(fManager->ShowTagsForm());
  // One message for each of the five launches above, so no launcher fails silently or reports
  // twice.
  EXPECT_EQ(fErrors.size(), 5u);
  // The designer launcher works with temporary names, so a missing dialog must not leave any of
  // them behind.
  EXPECT_EQ(HandoverGlyphNames(Font()), names);
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(ToolHandoverTest, ImportImageAsksForOneFileAndKeepsItsFolder) {
  TAppSettings& settings = AppSettings();
  const std::string savedFolder = settings.OpenDialogInitialDirImportImage;
  settings.OpenDialogInitialDirImportImage = "/start";
  std::string title, filter, initial;
  int filterIndex = 0;
  bool answer = false;
  // Starting from the current hooks keeps the fixture's error collector while adding the file
  // chooser. The chooser captures locals by reference, so it must not be called once the test body
  // has ended.
  TFontDocumentHooks hooks = TTrueTypeFontManager::FontDocumentHooks();
  hooks.fChooseOpenFile = [&](const std::string& aTitle, const std::string& aFilter, int aFilterIndex,
                              const std::string& aInitialDir, std::string& aFileName) {
    title = aTitle, filter = aFilter, filterIndex = aFilterIndex, initial = aInitialDir;
    // The name is filled in even when the answer is false, which lets the test show that a
    // cancelled choice does not change the remembered folder.
    aFileName = "/nowhere/images/missing.svg";
    return answer;
  };
  TTrueTypeFontManager::SetFontDocumentHooks(hooks);
  EXPECT_FALSE(fManager->ImportImage());
  EXPECT_EQ(title, "Open image file");
  EXPECT_EQ(filterIndex, 2);
  EXPECT_EQ(initial, "/start");
  // Searching backwards from position 0 can match only at the start, so this tests the filter's
  // prefix and leaves the rest of the list open.
  EXPECT_EQ(filter.rfind("All Files (*.*)|*.*|All Image Files|", 0), 0u);
  EXPECT_EQ(settings.OpenDialogInitialDirImportImage, "/start");
  EXPECT_EQ(UndoCount(), 0);
  // The chooser reads this variable by reference, so changing it turns Cancel into OK without
  // installing the hooks again.
  answer = true;
  try {
    fManager->ImportImage();
  } catch (const std::exception&) {
    // The file does not exist; only the folder matters here.
  }
  // The folder part of the chosen path is remembered although the file cannot be loaded.
  EXPECT_EQ(settings.OpenDialogInitialDirImportImage, "/nowhere/images");
  // The settings object is shared beyond this test and the fixture does not restore it, so the old
  // folder is put back here.
  settings.OpenDialogInitialDirImportImage = savedFolder;
}

}  // namespace
}  // namespace vf
