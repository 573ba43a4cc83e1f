/*
 * Checks how translations are loaded from a folder, chosen by locale and looked up with fallbacks.
 * The fixture resets the process-wide manager, writes small language files and loads them, and
 * each test then selects a language and reads texts through the manager or the snippet functions.
 * A text comes from the chosen translation, then from the English file, then from the record in
 * the code. Texts differ between these sources, as "Save (en)" in the file and "Save" in the
 * record, so a result shows where it came from.
 */
#include "foundation/languagemanager.h"

#include <gtest/gtest.h>

#include "foundation/snippets.h"
#include "platform/mainthreadqueue.h"
#include "support/fixtures.h"

namespace vf {
namespace {

// A record pairs a key with its English text. The files below store the same key behind
// "Snippets." or "NumberSnippets.".
constexpr TSnippetRec sSave{"Test.Save", "Save"};
constexpr TSnippetRec sEmpty{"Test.Empty", "Not empty"};
constexpr TSnippetRec sOnlyDe{"Test.OnlyDe", "Only German"};
// The blank and the equals sign cannot stand in a file key as they are. The German file has this
// one as Snippets.Test.With.blank.eq, with dots in their place.
constexpr TSnippetRec sBlank{"Test.With blank=eq", "Blank"};
constexpr TSnippetRec sCount{"Test.Count", "%d files"};
constexpr TSnippetRec sBroken{"Test.Broken", "%s broken"};
constexpr TNumberSnippetRec sGlyphs{"Test.Glyphs", "%d glyph", "%d glyphs"};
constexpr TNumberSnippetRec sArabic{"Test.Arabic", "%d item", "%d items"};
constexpr TNumberSnippetRec sBadForm{"Test.BadForm", "%d singular", "%d plural"};

// A language folder with English, German (de and de-AT), Arabic and files
// that must be skipped.
class LanguageManagerTest : public ::testing::Test {
protected:
  // The reset comes first because the manager outlives a single test. The locale provider is set
  // before the load, so the "auto" entry never depends on the machine that runs the test.
  void SetUp() override {
    ResetLanguageManagerForTesting();
    fFolder = test::MakeScratchFolder("lang");
    test::WriteFileText(fFolder + "/lang.en",
              "_meta.locale = \"en\";\n_meta.language = \"English\";\n"
              "Snippets.Test.Save = \"Save (en)\";\n"
              "Snippets.Test.Broken = \"%s broken\";\n"
              "Snippets.Test.EnOnly = \"English only\";\n");
    test::WriteFileText(fFolder + "/lang.de",
              "_meta.locale = \"de\";\n_meta.language = \"Deutsch\";\n"
              "Snippets.Test.Save = \"Speichern\";\n"
              "Snippets.Test.Empty = \"\";\n"
              "Snippets.Test.OnlyDe = \"Nur Deutsch\";\n"
              "Snippets.Test.With.blank.eq = \"Leer\";\n"
              "Snippets.Test.Count = \"%s Dateien\";\n"
              "Snippets.Test.Broken = \"%d kaputt %s\";\n"
              "NumberSnippets.Test.Glyphs.Forms[0] = \"%d Glyphe\";\n"
              "NumberSnippets.Test.Glyphs.Forms[1] = \"%d Glyphen\";\n"
              "NumberSnippets.Test.BadForm.Forms[0] = \"%s eins\";\n"
              "NumberSnippets.Test.BadForm.Forms[1] = \"%s viele\";\n");
    test::WriteFileText(fFolder + "/lang.deat",
              "_meta.locale = \"de-AT\";\n_meta.language = \"Deutsch (\xC3\x96sterreich)\";\n"
              "Snippets.Test.Save = \"Sichern\";\n");
    test::WriteFileText(fFolder + "/lang.ar",
              "_meta.locale = \"ar\";\n_meta.language = \"Arabic\";\n_meta.pluralforms = \"form6\";\n"
              "NumberSnippets.Test.Arabic.Forms[0] = \"zero\";\n"
              "NumberSnippets.Test.Arabic.Forms[1] = \"one\";\n"
              "NumberSnippets.Test.Arabic.Forms[2] = \"two\";\n");
    // Three files that must give no translation: one without a locale, one whose text is not valid
    // UTF-8, and one whose name does not begin with "lang.".
    test::WriteFileText(fFolder + "/lang.nolocale", "Snippets.Test.Save = \"nobody\";\n");
    test::WriteFileText(fFolder + "/lang.broken", "_meta.locale = \"xx\";\nSnippets.Test.Save = \"\xFF\";\n");
    test::WriteFileText(fFolder + "/other.de", "_meta.locale = \"fr\";\n");
    // The provider reads the member at the time of the call, so a test can change the system
    // locale later. It holds a pointer to the fixture, which is why TearDown must reset the
    // manager.
    Manager().SetSystemLocaleProvider([this] { return fSystemLocale; });
    Manager().Load(fFolder);
  }
  void TearDown() override { ResetLanguageManagerForTesting(); }

  static TLanguageManager& Manager() { return LanguageManager(); }
  std::vector<std::string> Locales() const {
    std::vector<std::string> l;
    for (size_t i = 0; i < Manager().TranslationCount(); ++i) l.push_back(Manager().Translation(i).fLocale);
    return l;
  }

  std::string fFolder;
  // Written with an underscore as a system may report it; the manager shows it as de-DE.
  std::string fSystemLocale = "de_DE";
};

TEST_F(LanguageManagerTest, LoadsSortsAndSkipsBadFiles) {
  // "auto" first, then by display description; the undecodable and the
  // locale-less files are gone.
  EXPECT_EQ(Locales(), (std::vector<std::string>{"auto", "ar", "de", "de-AT", "en"}));
  EXPECT_EQ(Manager().Translation(0).Description(), "System language (de-DE)");
  // The German file has six snippets and two number snippets, the English file three snippets.
  // Progress is a ratio to English and can exceed 1.
  EXPECT_DOUBLE_EQ(Manager().Translation(2).fTranslationProgress, 8.0 / 3.0);
}

TEST_F(LanguageManagerTest, EmptyFolderGivesBuiltInEnglish) {
  // Drops what SetUp loaded, so the empty folder is the sole source.
  ResetLanguageManagerForTesting();
  Manager().Load(test::MakeScratchFolder("lang-empty"));
  EXPECT_EQ(Locales(), (std::vector<std::string>{"auto", "en"}));
  EXPECT_EQ(Manager().Translation(1).Description(), "English (en)");
  // The built-in English has no "Save (en)", so the record's own text shows.
  EXPECT_EQ(GetSnippetText(sSave), "Save");
}

TEST_F(LanguageManagerTest, DuplicateLocalesOfThreeOrMoreCharactersAreDropped) {
  ResetLanguageManagerForTesting();
  const std::string folder = test::MakeScratchFolder("lang-dup");
  test::WriteFileText(folder + "/lang.a", "_meta.locale = \"pt-BR\";\n_meta.language = \"A\";\n");
  test::WriteFileText(folder + "/lang.b", "_meta.locale = \"pt-BR\";\n_meta.language = \"B\";\n");
  test::WriteFileText(folder + "/lang.c", "_meta.locale = \"de\";\n_meta.language = \"C\";\n");
  test::WriteFileText(folder + "/lang.d", "_meta.locale = \"de\";\n_meta.language = \"D\";\n");
  Manager().Load(folder);
  int ptBr = 0, de = 0;
  // Each comparison adds 0 or 1 to its counter. The five-character pt-BR must be found once, while
  // the two-character de keeps both of its files.
  for (const std::string& l : Locales()) ptBr += l == "pt-BR", de += l == "de";
  EXPECT_EQ(ptBr, 1);
  EXPECT_EQ(de, 2);
}

// The setting stays "auto" while the translation behind it is worked out from the system locale.
// de_DE has no country file, so the language file "de" serves; de_AT finds its country file, which
// wins over "de".
TEST_F(LanguageManagerTest, AutoFindsCountryThenLanguage) {
  EXPECT_TRUE(Manager().TrySetLang("auto", false));
  EXPECT_EQ(Manager().Lang(), "auto");
  EXPECT_EQ(Manager().Country(), nullptr);  // no de-DE file
  EXPECT_EQ(Manager().Language()->fLocale, "de");
  EXPECT_EQ(GetSnippetText(sSave), "Speichern");

  fSystemLocale = "de_AT";
  // The system locale is asked for again on this call, so choosing "auto" a second time picks up
  // the change.
  EXPECT_TRUE(Manager().TrySetLang("auto", false));
  EXPECT_EQ(Manager().Country()->fLocale, "de-AT");
  EXPECT_EQ(GetSnippetText(sSave), "Sichern");
}

// A failed switch returns false and keeps the setting "de", yet it still tells the subscribers
// once, with the kept name, and leaves no translation chosen. Texts therefore come from the
// records, not from the German or the English file.
TEST_F(LanguageManagerTest, UnknownLanguageKeepsSettingAndShowsEnglish) {
  ASSERT_TRUE(Manager().TrySetLang("de", false));
  int told = 0;
  Manager().Subscribe(this, [&](const std::string& aLang) {
    ++told;
    EXPECT_EQ(aLang, "de");
  });
  EXPECT_FALSE(Manager().TrySetLang("fi", false));
  EXPECT_EQ(Manager().Lang(), "de");
  EXPECT_EQ(told, 1);
  EXPECT_EQ(GetSnippetText(sSave), "Save");  // no translation chosen: the record's text
  // The callback refers to a local counter, so it has to go before the test returns.
  Manager().Unsubscribe(this);
}

TEST_F(LanguageManagerTest, SnippetLookupAndFallbacks) {
  ASSERT_TRUE(Manager().TrySetLang("de", false));
  EXPECT_EQ(GetSnippetText(sEmpty), "");  // an empty translation stays empty
  EXPECT_EQ(GetSnippetText(sBlank), "Leer");
  EXPECT_EQ(Manager().GetSnippet("Test", "OnlyDe"), "Nur Deutsch");
  // A key found nowhere comes back as its own text.
  EXPECT_EQ(Manager().GetSnippet("Test", "Unknown key"), "Unknown key");

  // A country translation that lacks a key goes to English, not to "de".
  ASSERT_TRUE(Manager().TrySetLang("de-AT", false));
  // The English file lacks this key too, so the record's text is the last resort.
  EXPECT_EQ(GetSnippetText(sOnlyDe), "Only German");
  EXPECT_EQ(GetSnippetText(sSave), "Sichern");
  ASSERT_TRUE(Manager().TrySetLang("ar", false));
  // The Arabic file has no such key but the English file has, and that comes before the record's
  // "Save".
  EXPECT_EQ(GetSnippetText(sSave), "Save (en)");
}

TEST_F(LanguageManagerTest, NumberSnippetsFollowThePluralRule) {
  ASSERT_TRUE(Manager().TrySetLang("de", false));
  EXPECT_EQ(FormatNumberSnippetCount(sGlyphs, 1), "1 Glyphe");
  EXPECT_EQ(FormatNumberSnippetCount(sGlyphs, 0), "0 Glyphen");
  EXPECT_EQ(FormatNumberSnippetCount(sGlyphs, 2), "2 Glyphen");
  // A negative count skips the German forms, although a plural exists, and takes the record's
  // English plural. This function returns the form with its placeholder still in it.
  EXPECT_EQ(GetNumberSnippetText(sGlyphs, -1), "%d glyphs");

  // Untranslated: English singular for 1, plural for everything else.
  EXPECT_EQ(FormatNumberSnippetCount(sArabic, 1), "1 item");
  for (int n : {0, 2, 5, -1, 1000}) EXPECT_EQ(GetNumberSnippetText(sArabic, n), "%d items") << n;

  // Arabic holds three of its six forms: 5 (form 3) falls back, 1 does not.
  ASSERT_TRUE(Manager().TrySetLang("ar", false));
  EXPECT_EQ(GetNumberSnippetText(sArabic, 0), "zero");
  EXPECT_EQ(GetNumberSnippetText(sArabic, 1), "one");
  EXPECT_EQ(GetNumberSnippetText(sArabic, 2), "two");
  // The missing form 3 gives way to the English plural, not to another Arabic form.
  EXPECT_EQ(GetNumberSnippetText(sArabic, 5), "%d items");
  EXPECT_EQ(GetNumberSnippetText(sArabic, -1), "%d items");
}

TEST_F(LanguageManagerTest, FormatErrorsFallBackToEnglish) {
  ASSERT_TRUE(Manager().TrySetLang("de", false));
  // The German "%s Dateien" cannot take an integer, so the English "%d files" is formatted with
  // the same argument.
  EXPECT_EQ(FormatSnippet(sCount, {3}), "3 files");         // "%s" with an integer
  // The German text wants two arguments and gets one, then the English "%s" meets an integer. With
  // both failed, a fixed word is returned and no exception leaves the call.
  EXPECT_EQ(FormatSnippet(sBroken, {3}), "FormatError");   // English has the same fault
  // A broken translated number form falls back to the English form of the
  // number, the singular only for 1.
  EXPECT_EQ(FormatNumberSnippetCount(sBadForm, 1), "1 singular");
  EXPECT_EQ(FormatNumberSnippetCount(sBadForm, 4), "4 plural");
  EXPECT_EQ(FormatNumberSnippetCount(sBadForm, 0), "0 plural");
}

TEST_F(LanguageManagerTest, BracketCheckMarksTexts) {
  ASSERT_TRUE(Manager().TrySetLang("en", false));
  Manager().TrySetLang(kBracketCheckLocale, false);  // no translation: the setting stays
  EXPECT_EQ(Manager().Lang(), "en");

  // The bracket locale is a translation of its own when a file names it.
  ResetLanguageManagerForTesting();
  test::WriteFileText(fFolder + "/lang.check", "_meta.locale = \"[--]\";\n");
  // Overwrites the English file from SetUp. It now holds a snippet and a form element with a hint,
  // so both kinds of lookup can be marked.
  test::WriteFileText(fFolder + "/lang.en",
            "_meta.locale = \"en\";\nSnippets.Test.Save = \"Save (en)\";\n"
            "Forms.Main.btn = \"Go\";\nForms.Main.btn.Hint = \"Go on\";\n");
  Manager().Load(fFolder);
  ASSERT_TRUE(Manager().TrySetLang(kBracketCheckLocale, false));
  // Square brackets mark a text found in the English file, exclamation marks one that had to come
  // from the record. The number snippet shows its singular even for 3.
  EXPECT_EQ(GetSnippetText(sSave), "[Save (en)]");
  EXPECT_EQ(GetSnippetText(sOnlyDe), "!Only German!");
  EXPECT_EQ(GetNumberSnippetText(sGlyphs, 3), "!%d glyph!");
  const TDetailedTranslationItem* item = Manager().FindElement("Forms.Main", "btn");
  // The keys "btn" and "btn.Hint" arrive as one item with a text and a hint.
  ASSERT_TRUE(item);
  EXPECT_EQ(item->fText, "[Go]");
  EXPECT_EQ(item->fHint, "[Go on]");
  EXPECT_EQ(Manager().FindElement("Forms.Main", "other"), nullptr);
}

// The form without a locale looks in the chosen translation alone, so the key that only the
// English file has is not found. The form with a locale ignores the current choice, and de-CH,
// which has no file, is served by "de".
TEST_F(LanguageManagerTest, TryGetTextHasNoEnglishFallback) {
  ASSERT_TRUE(Manager().TrySetLang("de-AT", false));
  std::string text;
  EXPECT_TRUE(Manager().TryGetText("Snippets.Test.Save", text));
  EXPECT_EQ(text, "Sichern");
  EXPECT_FALSE(Manager().TryGetText("Snippets.Test.EnOnly", text));
  EXPECT_TRUE(Manager().TryGetText("de", "Snippets.Test.Save", text));
  EXPECT_EQ(text, "Speichern");
  EXPECT_TRUE(Manager().TryGetText("de-CH", "Snippets.Test.Save", text));
  EXPECT_EQ(text, "Speichern");
}

TEST_F(LanguageManagerTest, DeferredSwitchRelocalizesFromTheMainThreadQueue) {
  int walks = 0;
  Manager().SetGlobalLocalizer([&] { ++walks; });
  // With true, the language changes now but the walk over the user interface waits in the main
  // thread's queue, so the counter stays at 0 until the queue is processed.
  EXPECT_TRUE(Manager().TrySetLang("de", true));
  EXPECT_EQ(walks, 0);
  TMainThreadQueue::ProcessPending();
  EXPECT_EQ(walks, 1);
  // A manager freed before the queue runs is not called.
  EXPECT_TRUE(Manager().TrySetLang("en", true));
  // Resets with a walk still queued. The count must stay at 1 when the queue runs.
  ResetLanguageManagerForTesting();
  TMainThreadQueue::ProcessPending();
  EXPECT_EQ(walks, 1);
}

TEST_F(LanguageManagerTest, ButtonCaptionsInButtonOrder) {
  ASSERT_TRUE(Manager().TrySetLang("en", false));
  auto captions = Manager().GetCustomButtonCaptions(
      {TMsgDlgBtn::mbHelp, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNoToAll});
  // The result follows a fixed button order, not the order of the request, which began with Help.
  EXPECT_EQ(captions, (std::vector<std::string>{"&Yes", "Cancel", "N&o to All", "&Help"}));
  // Declared at construction, so the translator tools know them.
  EXPECT_NE(Manager().Collector().FindElement("Snippets.GlobalMsgDlgClose"), nullptr);
}

}  // namespace
}  // namespace vf
