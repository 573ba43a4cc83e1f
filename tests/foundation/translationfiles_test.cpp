/*
 * Tests the text format of translation files, from single lines through whole files to the choice
 * of plural forms. A line is split into an element, an optional property and a text, and the
 * loader gathers lines of the same element into one item. Writing is checked by reading the result
 * back. Plural rules are compared with stored gettext results for the counts 0 to 10000.
 */
#include "foundation/translationfiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/fixtures.h"

namespace vf {
namespace {

std::string TextOfBytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }


// For a line expected to be invalid, the three text fields are not compared.
struct TLineCase {
  const char* fLine;
  bool fValid;
  const char* fElement;
  const char* fProperty;
  const char* fText;
};

TEST(TranslationLine, SplitsKeysPropertiesAndEscapes) {
  // The last part of a key becomes a property only if it is known: Hint, Text, Items[n] and
  // Columns[n] split off, Caption does not. Under Snippets and NumberSnippets a final Hint belongs
  // to the element, while Forms[n] still splits off. In the text, an unknown escape such as \q
  // vanishes with its letter, \n becomes CR LF, a raw tab is dropped, and inner quotes need no
  // escape. The closing quote must be followed by a semicolon and nothing but blanks.
  const TLineCase cases[] = {
      {"Forms.Main.btnOk = \"OK\";", true, "Forms.Main.btnOk", "", "OK"},
      {"  Forms.Main.btnOk.Hint   =   \"Press\";  ", true, "Forms.Main.btnOk", "Hint", "Press"},
      {"Forms.Main.lst.Items[7] = \"x\";", true, "Forms.Main.lst", "Items[7]", "x"},
      {"Forms.Main.lv.Columns[0] = \"c\";", true, "Forms.Main.lv", "Columns[0]", "c"},
      {"Forms.Main.btnOk.Caption = \"c\";", true, "Forms.Main.btnOk.Caption", "", "c"},
      {"Snippets.A.Hint = \"h\";", true, "Snippets.A.Hint", "", "h"},
      {"NumberSnippets.A.Hint = \"h\";", true, "NumberSnippets.A.Hint", "", "h"},
      {"NumberSnippets.A.Forms[1] = \"f\";", true, "NumberSnippets.A", "Forms[1]", "f"},
      {"Forms.X.Text = \"t\";", true, "Forms.X", "Text", "t"},
      {"K = \"a\\qb\";", true, "K", "", "ab"},
      {"K = \"a\\\\nb\";", true, "K", "", "a\\nb"},
      {"K = \"a\\nb\";", true, "K", "", "a\r\nb"},
      {"K = \"a\tb\";", true, "K", "", "ab"},
      {"K = \"say \"hi\" now\";", true, "K", "", "say \"hi\" now"},
      {"K = \"\";", true, "K", "", ""},
      {"K = \"x\"; // note", false, "", "", ""},
      {"  ; K = \"x\";", false, "", "", ""},
      {"# K = \"x\";", false, "", "", ""},
      {"/* K = \"x\";", false, "", "", ""},
      {"= \"x\";", false, "", "", ""},
      {" = \"x\";", false, "", "", ""},
      {"K = x;", false, "", "", ""},
      {"K = \"\"", false, "", "", ""},
      {"[Section]", false, "", "", ""},
      {"", false, "", "", ""},
  };
  for (const TLineCase& c : cases) {
    TTranslationLine line;
    bool valid = SplitTranslationLine(c.fLine, line);
    ASSERT_EQ(valid, c.fValid) << c.fLine;
    if (!valid) continue;
    EXPECT_EQ(line.fElement, c.fElement) << c.fLine;
    EXPECT_EQ(line.fProperty, c.fProperty) << c.fLine;
    EXPECT_EQ(line.fText, c.fText) << c.fLine;
  }
}

TEST(TranslationLine, WrittenTextsReadBack) {
  const std::string texts[] = {"plain", "two\r\nlines", "quote \" and \\ back", "tab\tdropped", "end break\n"};
  // The round trip loses two things: tabs and a line break at the very end.
  const std::string expected[] = {"plain", "two\r\nlines", "quote \" and \\ back", "tabdropped", "end break"};
  for (size_t i = 0; i < std::size(texts); ++i) {
    TTranslationLine line;
    ASSERT_TRUE(SplitTranslationLine(FormatTranslationLine(MakeTranslationKey("Snippets.A b=c"), texts[i]), line));
    // Blanks and equal signs would confuse the splitting of a line, so the key gets dots in their
    // place.
    EXPECT_EQ(line.fElement, "Snippets.A.b.c");
    EXPECT_EQ(line.fText, expected[i]);
  }
  // LF, CR and CR LF each count as one break; the CR LF pair does not give two.
  EXPECT_EQ(EscapeMultiLine("a\nb\rc\r\nd"), "a\\nb\\nc\\nd");
}

TEST(TranslationFile, ReadsMetaItemsAndLists) {
  // The input mixes CR LF, LF and a lone CR as line ends, and starts with a UTF-8 byte order mark
  // that must not become part of the first key. The section line and the empty line carry no item
  // and are skipped.
  auto t = TTranslation::LoadFromBytes(
      "\xEF\xBB\xBF_meta.locale = \"de\";\r\n"
      "_meta.language = \"Deutsch\";\n"
      "_meta.pluralforms = \"form3e\";\r"
      "[Forms]\n"
      "\n"
      "Forms.Main = \"Hauptfenster\";\n"
      "Forms.Main.cb.Items[7] = \"eins\";\n"
      "Forms.Main.cb.Items[3] = \"zwei\";\n"
      "Forms.Main.cb.Hint = \"alt\";\n"
      "Forms.Main.cb.Hint = \"neu\";\n"
      "Forms.Main.lv.Columns[0] = \"Name\";\n"
      "NumberSnippets.G.N.Forms[0] = \"%d Glyphe\";\n"
      "NumberSnippets.G.N.Forms[1] = \"%d Glyphen\";\n"
      "Globals.btnOk = \"OK!\";\n");
  EXPECT_EQ(t->fLocale, "de");
  EXPECT_EQ(t->Description(), "Deutsch (de)");
  EXPECT_EQ(t->fPluralForms, TPluralForms::Form3e);
  const TDetailedTranslationItem* cb = t->FindTranslation("Forms.Main.cb");
  ASSERT_TRUE(cb);
  // List entries are taken in file order and their numbers are not used: Items[7] comes first in
  // the file and so lands at index 0.
  EXPECT_EQ(cb->fItems, (std::vector<std::string>{"eins", "zwei"}));
  // A repeated property replaces the earlier one, unlike list entries, which add up.
  EXPECT_EQ(cb->fHint, "neu");
  EXPECT_FALSE(cb->Has(TItemPropertyType::Text));
  EXPECT_EQ(t->FindTranslation("Forms.Main.lv")->fColumns, std::vector<std::string>{"Name"});
  EXPECT_EQ(t->FindTranslation("NumberSnippets.G.N")->fItems.size(), 2u);
  // Forms.Other has no btnOk of its own, so the lookup falls back to Globals.btnOk.
  EXPECT_EQ(t->FindTranslation("Forms.Other", "btnOk")->fText, "OK!");
  EXPECT_EQ(t->FindTranslation("Forms", "Main")->fText, "Hauptfenster");
  EXPECT_EQ(t->FindTranslation("Forms.Other", "missing"), nullptr);

  auto other = TTranslation::LoadFromBytes("_meta.pluralforms = \"form9\";");
  // An unknown rule name does not fail the load but gives Form2a.
  EXPECT_EQ(other->fPluralForms, TPluralForms::Form2a);
  EXPECT_EQ(other->fLocale, "");
}

TEST(TranslationFile, ReadsUtf16WithByteOrderMark) {
  const std::string text = "_meta.locale = \"ru\";\r\nSnippets.A = \"\xD0\x94\xF0\x9F\x98\x80\";";
  // The second character lies above U+FFFF and takes two UTF-16 units, which the reader must join
  // into one four-byte UTF-8 sequence.
  std::u16string units = u"_meta.locale = \"ru\";\r\nSnippets.A = \"\u0414\U0001F600\";";
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  // The bytes are split by hand, so the test data does not depend on the byte order of the
  // machine.
  for (char16_t u : units) {
    le += static_cast<char>(u & 0xFF);
    le += static_cast<char>(u >> 8);
    be += static_cast<char>(u >> 8);
    be += static_cast<char>(u & 0xFF);
  }
  for (const std::string& bytes : {le, be}) {
    auto t = TTranslation::LoadFromBytes(bytes);
    EXPECT_EQ(t->fLocale, "ru");
    EXPECT_EQ(t->FindTranslation("Snippets.A")->fText, "\xD0\x94\xF0\x9F\x98\x80");
  }
}

TEST(TranslationFile, RefusesTruncatedMalformedAndOversizedInput) {
  // The UTF-16 samples contain zero bytes, so their lengths are given; without them the string
  // would end at the first zero.
  const std::string bad[] = {
      "_meta.locale = \"de\";\nSnippets.A = \"\xC3",   // ends inside a UTF-8 sequence
      "Snippets.A = \"\xC0\xAF\";",                    // overlong form
      "Snippets.A = \"\xED\xA0\x80\";",                // surrogate in UTF-8
      std::string("\xFF\xFE\x41\x00\x42", 5),          // UTF-16 cut in a code unit
      std::string("\xFF\xFE\x00\xD8\x41\x00", 6),      // unpaired surrogate
  };
  for (const std::string& b : bad) EXPECT_THROW(TTranslation::LoadFromBytes(b), ETranslationFileError);

  const std::string folder = test::MakeScratchFolder("translationfile");
  const std::string big = folder + "/lang.big";
  {
    std::ofstream f(big, std::ios::binary);
    // Seeking to the limit and writing one byte makes a file exactly one byte too large without
    // writing out its content.
    f.seekp(static_cast<std::streamoff>(TTranslation::kMaxFileSize));
    f.put('x');
  }
  try {
    TTranslation::LoadFromFile(big);
    FAIL();
  } catch (const ETranslationFileError& e) {
    // The message is checked because other refusals raise the same exception type.
    EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << e.what();
  }
  EXPECT_THROW(TTranslation::LoadFromFile(folder + "/missing"), ETranslationFileError);
}

TEST(TranslationFile, WritesUtf8LinesWithCrLfAndNoFinalBreak) {
  const std::string folder = test::MakeScratchFolder("translationwrite");
  const std::string path = folder + "/lang.de";
  WriteTextFileLines(path, {FormatTranslationLine("_meta.locale", "de"), "", FormatTranslationLine("K", "\xC3\xA4")});
  // The breaks stand between lines, so the empty entry gives two in a row and the last line ends
  // at its semicolon.
  EXPECT_EQ(TextOfBytes(test::ReadFileBytes(path)), "_meta.locale = \"de\";\r\n\r\nK = \"\xC3\xA4\";");
  EXPECT_EQ(TTranslation::LoadFromFile(path)->FindTranslation("K")->fText, "\xC3\xA4");
}

struct TPluralCase {
  TPluralForms fRule;
  int64_t fN;
  int fIndex;
};

TEST(PluralForms, NamedCases) {
  using P = TPluralForms;
  // Form4 goes by the last two digits: 101, 102 and 103 give 0, 1 and 2, and 111 gives 3. Form6 at
  // 100 to 102 gives 5, while 103 gives 3 and 111 gives 4. Negative counts have no form and give
  // -1, even under Form1.
  const TPluralCase cases[] = {
      {P::Form3a, 0, 2},   {P::Form3a, 1, 0},   {P::Form3a, 21, 0},  {P::Form3a, 11, 1}, {P::Form4, 101, 0},
      {P::Form4, 102, 1},  {P::Form4, 103, 2},  {P::Form4, 111, 3},  {P::Form6, 100, 5}, {P::Form6, 101, 5},
      {P::Form6, 102, 5},  {P::Form6, 111, 4},  {P::Form6, 103, 3},  {P::Form2a, -1, -1}, {P::Form1, -5, -1},
  };
  for (const TPluralCase& c : cases) EXPECT_EQ(PluralFormIndex(c.fRule, c.fN), c.fIndex) << int(c.fRule) << " " << c.fN;
  EXPECT_EQ(PluralFormIndex(static_cast<TPluralForms>(12), 3), -1);
}

// The fixture holds GNU gettext's answers, computed by Python's gettext.c2py
// from the plural expressions of each language family (gettext_plurals.py).
TEST(PluralForms, AgreeWithGettextUpTo10000) {
  // A line holds a rule name followed by runs written as value*count. For example "1*1 0*1 1*9999"
  // means index 1 for n = 0, index 0 for n = 1, and index 1 for the next 9999 counts.
  std::istringstream in(TextOfBytes(test::ReadFileBytes(test::FixturePath("gettext_plurals.txt"))));
  std::string line;
  int rules = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, run;
    words >> name;
    TPluralForms rule = PluralFormsFromName(name);
    // An unknown name would silently turn into Form2a, so the name is converted back and compared
    // before the rule is trusted.
    ASSERT_EQ(PluralFormsName(rule), name);
    int64_t n = 0;
    while (words >> run) {
      int value = std::stoi(run.substr(0, run.find('*')));
      int count = std::stoi(run.substr(run.find('*') + 1));
      ASSERT_LT(value, PluralFormCount(rule)) << name;
      // The count n runs on across the runs of a line, so every run starts where the last one
      // ended.
      for (int k = 0; k < count; ++k, ++n) ASSERT_EQ(PluralFormIndex(rule, n), value) << name << " n=" << n;
    }
    // Counts 0 to 10000 make 10001 values; fewer would mean that a fixture line is cut short.
    EXPECT_EQ(n, 10001) << name;
    ++rules;
  }
  // Also fails when the fixture is empty, in which case the loop above would check nothing.
  EXPECT_EQ(rules, 12);
}

}  // namespace
}  // namespace vf
