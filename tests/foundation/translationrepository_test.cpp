#include "foundation/translationrepository.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/fixtures.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// Reads raw bytes, so the CR LF breaks stay visible to the comparisons.
std::string ReadFile(const std::string& aPath) {
  auto b = test::ReadFileBytes(aPath);
  return std::string(b.begin(), b.end());
}

// The size is given as height, width and scale, and is stored unscaled: 30 / 1.5 is 20 high and
// 120 / 1.5 is 80 wide. Tests that compare sizes rely on these two numbers.
TLocalizationProperties Props(const std::string& aText, std::vector<std::string> aItems = {}) {
  TLocalizationProperties p;
  p.AddText(aText);
  p.AddSize(30, 120, 1.5);
  for (const std::string& i : aItems) p.AddItem(i);
  return p;
}

constexpr TNumberSnippetRec sRepositoryGlyphs{"GlobalText.GlyphsNumber", "%d glyph", "%d glyphs"};
constexpr TSnippetRec sCancelling{"GlobalText.Cancelling", "Cancelling..."};

// A repository with a German (form3e) and a French (form2b) language.
class RepositoryTest : public ::testing::Test {
protected:
  void SetUp() override {
    fFolder = test::MakeScratchFolder("repo");
    fRepo.fApplication = "Vellumforge";
    fRepo.fAuthor = "Tester";
    // The order matters, since tests address the languages by index: 2 is French, 3 the excluded
    // Italian. French has no description, which lets a test see what stands in for it.
    fRepo.fLanguageDefinitions.push_back({"en", "English", TPluralForms::Form2a, "", TLangSetState::Default});
    fRepo.fLanguageDefinitions.push_back({"de", "Deutsch", TPluralForms::Form3e, "A, B", TLangSetState::Included});
    fRepo.fLanguageDefinitions.push_back({"fr", "", TPluralForms::Form2b, "", TLangSetState::Included});
    fRepo.fLanguageDefinitions.push_back({"it", "Italiano", TPluralForms::Form2a, "", TLangSetState::Excluded});
  }
  TTranslationRepository fRepo;
  std::string fFolder;
};

TEST_F(RepositoryTest, CollectUpdatesOnlyOnFirstAccess) {
  fRepo.Collect("Forms.Main.cb", Props("Choose", {"a", "b", "c"}));
  fRepo.Collect("Forms.Main.cb", Props("Changed", {"x"}));
  const TTranslationElement* e = fRepo.FindElement("forms.main.CB");
  ASSERT_TRUE(e);
  // The second call only raises the counter; the text and size of the first one stay. The lookup
  // also ignores case.
  EXPECT_EQ(e->fTouched, 2);
  EXPECT_EQ(e->FindProperty("Text")->fText, "Choose");
  EXPECT_EQ(e->fWidth, 80u);
  EXPECT_EQ(e->fHeight, 20u);

  // Components without any text are not recorded.
  TLocalizationProperties sizeOnly;
  sizeOnly.AddSize(10, 10, 1);
  // A text of nothing but dots counts as no text, so the element still has nothing to translate.
  sizeOnly.AddText("...");
  fRepo.Collect("Forms.Main.empty", sizeOnly);
  EXPECT_EQ(fRepo.FindElement("Forms.Main.empty"), nullptr);
}

TEST_F(RepositoryTest, LostListEntriesBecomeUnusedAndAreNotDeployed) {
  fRepo.Collect("Forms.Main.cb", Props("Choose", {"a", "b", "c"}));
  const std::string master = fFolder + "/master.xml";
  fRepo.SaveToMasterFile(master);

  // A fresh repository starts with untouched elements, so the first Collect after loading counts
  // as a first access and updates the stored entries.
  TTranslationRepository next;  // the next program run
  next.LoadFromMasterFile(master);
  next.Collect("Forms.Main.cb", Props("Choose", {"a", "b"}));
  const TTranslationElement* e = next.FindElement("Forms.Main.cb");
  EXPECT_EQ(e->FindProperty("Items[1]")->fItemState, TItemState::Used);
  // The third entry was loaded but not collected again. It is kept and marked unused, which
  // preserves its translations while keeping it out of the deployed file.
  EXPECT_EQ(e->FindProperty("Items[2]")->fItemState, TItemState::Unused);
  next.Deploy(fFolder);
  const std::string en = ReadFile(fFolder + "/lang.en");
  EXPECT_NE(en.find("Forms.Main.cb.Items[1] = \"b\";"), std::string::npos);
  EXPECT_EQ(en.find("Items[2]"), std::string::npos);
}

TEST_F(RepositoryTest, ExcludedKeysStayIgnored) {
  // An exclude line may be a full translation line or a bare key. Comment lines and _meta keys are
  // passed over.
  test::WriteFileText(fFolder + "/excludes.txt", "// comment\n_meta.locale = \"x\";\n  Forms.Main.lbl = \"\";\nSnippets.X\n");
  fRepo.LoadExcludesFromFile(fFolder + "/excludes.txt");
  // A missing exclude file is accepted silently.
  fRepo.LoadExcludesFromFile(fFolder + "/missing.txt");
  fRepo.Collect("Forms.Main.lbl", Props("Label"));
  fRepo.Collect("Forms.Main.btn", Props("Button"));
  // Collecting the element after the excludes were loaded does not bring it back into use.
  EXPECT_EQ(fRepo.FindElement("Forms.Main.lbl")->fItemState, TItemState::Ignored);
  EXPECT_EQ(fRepo.FindElement("Snippets.X")->fItemState, TItemState::Ignored);
  EXPECT_EQ(fRepo.FindElement("_meta.locale"), nullptr);
  fRepo.Deploy(fFolder);
  fRepo.ExportPendingTranslations(fFolder);
  EXPECT_EQ(ReadFile(fFolder + "/lang.en").find("lbl"), std::string::npos);
  EXPECT_EQ(ReadFile(fFolder + "/todo.de").find("lbl"), std::string::npos);
  EXPECT_NE(ReadFile(fFolder + "/todo.de").find("Forms.Main.btn = \"Button\";"), std::string::npos);
}

TEST_F(RepositoryTest, DeployWritesTranslationFilesTheProgramReads) {
  fRepo.CollectNumberSnippet(sRepositoryGlyphs);
  fRepo.CollectSnippet(sCancelling);
  std::vector<std::string> items;
  // Twelve entries take the indices to two digits. Sorted as plain text, Items[10] would be
  // written before Items[2], and since the loader takes entries in file order, the list would come
  // back shuffled.
  for (int i = 0; i < 12; ++i) items.push_back("item " + std::to_string(i));
  fRepo.Collect("Forms.Main.cb", Props("Choose", items));
  fRepo.Collect("Globals.btnOk", Props("OK"));
  auto* cb = fRepo.FindElement("Forms.Main.cb");
  for (int i = 0; i < 12; ++i) cb->ForceProperty("Items[" + std::to_string(i) + "]").SetTranslation("de", "Eintrag " + std::to_string(i));
  auto* glyphs = fRepo.FindElement("NumberSnippets.GlobalText.GlyphsNumber");
  // Six forms are translated on purpose, though German uses three; the surplus must not reach the
  // file.
  for (int i = 0; i < 6; ++i) glyphs->ForceProperty("Forms[" + std::to_string(i) + "]").SetTranslation("de", "de form " + std::to_string(i));
  fRepo.FindElement("Snippets.GlobalText.Cancelling")->FindProperty("Text")->SetTranslation("de", "Abbrechen \"jetzt\"\nbitte");
  fRepo.Deploy(fFolder);

  EXPECT_FALSE(fs::exists(fFolder + "/lang.it"));  // excluded
  EXPECT_FALSE(fs::exists(fFolder + "/lang.fr"));  // nothing translated
  const std::string de = ReadFile(fFolder + "/lang.de");
  // A search with rfind from position 0 matches only at the very start, so this also fixes the
  // order of the header lines.
  EXPECT_EQ(de.rfind("_meta.for = \"Vellumforge\";\r\n_meta.author = \"Tester\";\r\n_meta.contributors = \"A, B\";\r\n", 0), 0u);
  EXPECT_NE(de.find("_meta.pluralforms = \"form3e\";"), std::string::npos);
  EXPECT_NE(de.find("NumberSnippets.GlobalText.GlyphsNumber.Forms[2]"), std::string::npos);
  EXPECT_EQ(de.find("Forms[3]"), std::string::npos);  // form3e has three forms

  auto t = TTranslation::LoadFromFile(fFolder + "/lang.de");
  EXPECT_EQ(t->fLocale, "de");
  EXPECT_EQ(t->fDescription, "Deutsch");
  EXPECT_EQ(t->fPluralForms, TPluralForms::Form3e);
  ASSERT_EQ(t->FindTranslation("Forms.Main.cb")->fItems.size(), 12u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(t->FindTranslation("Forms.Main.cb")->fItems[i], "Eintrag " + std::to_string(i));
  // The single LF set above comes back as CR LF, the break the loader produces for an escaped one.
  EXPECT_EQ(t->FindTranslation("Snippets.GlobalText.Cancelling")->fText, "Abbrechen \"jetzt\"\r\nbitte");

  auto en = TTranslation::LoadFromFile(fFolder + "/lang.en");
  // Globals.btnOk was collected last, so its first place comes from the sorting and not from the
  // order of collection.
  EXPECT_EQ(en->Item(0).fElement, "Globals.btnOk");  // Globals first
  EXPECT_EQ(en->FindTranslation("NumberSnippets.GlobalText.GlyphsNumber")->fItems.size(), 2u);
}

TEST_F(RepositoryTest, PendingAndCompletedTranslations) {
  fRepo.CollectNumberSnippet(sRepositoryGlyphs);
  fRepo.Collect("Forms.Main.btn", Props("Go"));
  fRepo.FindElement("Forms.Main.btn")->FindProperty("Text")->SetTranslation("fr", "Aller");
  fRepo.fLanguageDefinitions[2].fPluralForms = TPluralForms::Form6;
  fRepo.ExportPendingTranslations(fFolder);

  const std::string todo = ReadFile(fFolder + "/todo.de");
  EXPECT_NE(todo.find("into Deutsch, leaving"), std::string::npos);
  // English has two forms but German needs three, so the third is offered with the plural text as
  // its source.
  EXPECT_NE(todo.find("Forms[2] = \"%d glyphs\";"), std::string::npos);
  EXPECT_EQ(todo.find("Forms[3]"), std::string::npos);
  EXPECT_TRUE(fs::exists(fFolder + "/done.de"));
  EXPECT_EQ(fs::file_size(fFolder + "/done.de"), 0u);
  EXPECT_FALSE(fs::exists(fFolder + "/todo.it"));
  const std::string todoFr = ReadFile(fFolder + "/todo.fr");
  EXPECT_NE(todoFr.find("Plural-Forms: nplurals=6;"), std::string::npos);
  // Without a description the language code is used in the instructions.
  EXPECT_NE(todoFr.find("into fr, leaving"), std::string::npos);
  // The button already has its French text, so it is not pending; the glyph forms still are.
  EXPECT_EQ(todoFr.find("Forms.Main.btn"), std::string::npos);

  // The translator fills in the done file; reading it back completes German.
  test::WriteFileText(fFolder + "/done.de",
            "_meta.locale = \"de\";\nForms.Main.btn = \"Los\";\nForms.Unknown = \"x\";\n"
            "NumberSnippets.GlobalText.GlyphsNumber.Forms[0] = \"%d Glyphe\";\n"
            "NumberSnippets.GlobalText.GlyphsNumber.Forms[1] = \"%d Glyphen\";\n"
            "NumberSnippets.GlobalText.GlyphsNumber.Forms[2] = \"%d Glyphen\";\n");
  // Forms.Unknown was never collected, so its line is skipped and does not create an element.
  fRepo.LoadCompletedTranslations(fFolder);
  EXPECT_EQ(fRepo.FindElement("Forms.Main.btn")->FindProperty("Text")->FindTranslation("de")->fText, "Los");
  EXPECT_EQ(fRepo.FindElement("Forms.Unknown"), nullptr);
  fRepo.ExportPendingTranslations(fFolder);
  // The button and the three glyph forms were what German lacked.
  EXPECT_FALSE(fs::exists(fFolder + "/todo.de"));  // all done: the old one is deleted

  // An undecodable done file raises and changes nothing.
  test::WriteFileText(fFolder + "/done.de", "Forms.Main.btn = \"Kaputt\xC3\";");
  EXPECT_THROW(fRepo.LoadCompletedTranslations(fFolder), ETranslationFileError);
  EXPECT_EQ(fRepo.FindElement("Forms.Main.btn")->FindProperty("Text")->FindTranslation("de")->fText, "Los");
}

TEST_F(RepositoryTest, MasterFileRoundTrip) {
  TLocalizationProperties wrap = Props("A long label");
  wrap.AddWordWrap();
  wrap.AddHint("Hint <&> \"quoted\"");
  fRepo.Collect("Forms.Main.lbl", wrap);
  fRepo.CollectSnippet(sCancelling);
  auto* lbl = fRepo.FindElement("Forms.Main.lbl");
  // An XML reader turns a plain CR LF into LF, so the CR has to be written in a form that survives
  // reading.
  lbl->FindProperty("Text")->SetTranslation("de", "Ein langes\r\nEtikett");
  lbl->FindProperty("Hint")->fItemState = TItemState::Unused;
  // No language "xx" is defined. After the round trip it appears as a fifth definition marked
  // dangling, so a translation without a known language is not lost.
  fRepo.FindElement("Snippets.GlobalText.Cancelling")->FindProperty("Text")->SetTranslation("xx", "?");
  fRepo.Collect("Forms.Main.gone", Props("x"));
  fRepo.FindElement("Forms.Main.gone")->fItemState = TItemState::Ignored;
  const std::string master = fFolder + "/master.xml";
  fRepo.SaveToMasterFile(master);

  const std::string xml = ReadFile(master);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  EXPECT_NE(xml.find("<tool>Quillstone Translation Manager</tool>"), std::string::npos);
  EXPECT_NE(xml.find("pluralforms=\"form3e\""), std::string::npos);
  EXPECT_NE(xml.find("wordwrap=\"true\""), std::string::npos);

  TTranslationRepository back;
  back.LoadFromMasterFile(master);
  EXPECT_EQ(back.fApplication, "Vellumforge");
  // Compared as text, so that precision finer than the text shows does not matter.
  EXPECT_EQ(RepositoryTimeToText(back.fCreationTimestamp), RepositoryTimeToText(fRepo.fCreationTimestamp));
  // Fatal, since the lines below index into the list.
  ASSERT_EQ(back.fLanguageDefinitions.size(), 5u);
  EXPECT_EQ(back.fLanguageDefinitions[1].fContributors, "A, B");
  EXPECT_EQ(back.fLanguageDefinitions[3].fState, TLangSetState::Excluded);
  EXPECT_EQ(back.fLanguageDefinitions[4].fLang, "xx");
  EXPECT_EQ(back.fLanguageDefinitions[4].fState, TLangSetState::Dangling);
  const TTranslationElement* e = back.FindElement("Forms.Main.lbl");
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->fWordWrap);
  // Still 80 and not 120: the width was unscaled when collected and is not scaled again by saving
  // or loading.
  EXPECT_EQ(e->fWidth, 80u);
  EXPECT_EQ(e->FindProperty("Hint")->fText, "Hint <&> \"quoted\"");
  EXPECT_EQ(e->FindProperty("Hint")->fItemState, TItemState::Unused);
  EXPECT_EQ(e->FindProperty("Text")->FindTranslation("de")->fText, "Ein langes\r\nEtikett");
  EXPECT_EQ(back.FindElement("Forms.Main.gone")->fItemState, TItemState::Ignored);
}

TEST_F(RepositoryTest, MasterFileReaderRefusesBadDocumentsAndKeepsWhatItHas) {
  fRepo.Collect("Forms.Main.btn", Props("Go"));
  const std::string path = fFolder + "/bad.xml";
  // The property carries no name attribute and is loaded as Text. The root element is in capitals,
  // unlike in some of the bad samples.
  const std::string good =
      "<DATA><meta><application>App</application></meta><project><langsets/>"
      "<items><item name=\"Forms.New\"><properties><property><value>New</value></property></properties></item>"
      "</items></project></DATA>";
  // The entity sample is refused as a whole because it declares an external entity; the empty
  // string stands for an empty file.
  const std::string bad[] = {
      good.substr(0, good.size() / 2),                                  // truncated
      "<data><meta></data>",                                            // malformed
      "<other/>",                                                       // not a master file
      "<!DOCTYPE data [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><data>&x;</data>",
      "",
  };
  for (const std::string& b : bad) {
    test::WriteFileText(path, b);
    EXPECT_THROW(fRepo.LoadFromMasterFile(path), ETranslationRepositoryError) << b;
    // A refused document must leave no partial result, so the element count and the application
    // name are compared after each attempt.
    EXPECT_EQ(fRepo.Count(), 1u);
    EXPECT_EQ(fRepo.fApplication, "Vellumforge");
  }
  {
    std::ofstream big(path, std::ios::binary | std::ios::trunc);
    // The file ends one byte beyond the size limit, without its content being written out.
    big.seekp(static_cast<std::streamoff>(TTranslationRepository::kMaxMasterFileSize));
    big.put(' ');
  }
  EXPECT_THROW(fRepo.LoadFromMasterFile(path), ETranslationRepositoryError);
  test::WriteFileText(path, good);
  fRepo.LoadFromMasterFile(path);  // DATA in capitals loads
  EXPECT_EQ(fRepo.FindElement("Forms.New")->FindProperty("Text")->fText, "New");
  // Loading replaces the application name but merges the elements: Forms.Main.btn was there
  // before, so together with Forms.New the count is 2.
  EXPECT_EQ(fRepo.fApplication, "App");
  // A missing master file changes nothing and does not raise, unlike an unreadable one.
  fRepo.LoadFromMasterFile(fFolder + "/missing.xml");
  EXPECT_EQ(fRepo.Count(), 2u);
}

TEST_F(RepositoryTest, OverflowedTranslations) {
  TLocalizationProperties p = Props("Go");  // 80 x 20 at 96 dpi
  fRepo.Collect("Forms.Main.btn", p);
  fRepo.Collect("Forms.Main.ok", Props("OK"));
  auto* btn = fRepo.FindElement("Forms.Main.btn")->FindProperty("Text");
  btn->SetTranslation("de", "Eine viel zu lange Beschriftung");
  btn->SetTranslation("fr", "Aller");
  fRepo.FindElement("Forms.Main.ok")->FindProperty("Text")->SetTranslation("de", "OK");
  // Every character is 8 pixels wide and 16 high, on one line.
  auto measure = [](const std::string& aText, bool, int, int) {
    // The wrap flag and the other two arguments are ignored, so a width follows from the length
    // alone: 31 characters give 248, which exceeds the 80 available, while "Aller" needs 40 and
    // fits.
    return TTextExtent{static_cast<int>(aText.size()) * 8, 16};
  };
  fRepo.ExportOverflowedTranslations(fFolder, measure);
  // The entry lists the English box first, then the measured size of the translation that does not
  // fit. French and the OK button fit and are left out.
  EXPECT_EQ(ReadFile(fFolder + "/lang.nofit"),
            "Forms.Main.btn = \"Go\";\r\n// en 80 20 -> Go\r\n// de 248 16 -> Eine viel zu lange Beschriftung\r\n");
  btn->SetTranslation("de", "Los");
  fRepo.ExportOverflowedTranslations(fFolder, measure);
  // "Los" needs 24 pixels, so nothing overflows any more and the report of the earlier export is
  // deleted.
  EXPECT_FALSE(fs::exists(fFolder + "/lang.nofit"));
}

TEST(TranslationKeyOrder, ListIndicesCompareByNumber) {
  // As plain text "10" sorts before "2"; the index is compared as a number instead.
  EXPECT_TRUE(TranslationKeyLess("A.Items[2]", "A.Items[10]"));
  EXPECT_FALSE(TranslationKeyLess("A.Items[10]", "A.Items[2]"));
  EXPECT_TRUE(TranslationKeyLess("A.B", "A.C"));
  // The key before the index decides first, so a high number does not move A behind B.
  EXPECT_TRUE(TranslationKeyLess("A.Items[10]", "B"));
}

}  // namespace
}  // namespace vf
