// The kerning class file: the lines it reads and skips, its errors in strict
// and default mode, malformed and oversized input, and the writer, whose
// output must read back to the same classes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "layout/kerningclasses.h"
#include "layouttestfont.h"
#include "support/fixtures.h"
#include "support/mutation.h"

namespace vf {
namespace {

class KerningClasses : public ::testing::Test {
protected:
  // The comma separates members, the semicolon separates columns, the dollar sign opens a
  // hexadecimal code point, the at sign a class reference and the quote a quoted text. The eacute
  // tells the encodings apart, and U+1F600 lies beyond 16 bits.
  KerningClasses() : fFont({"A", "B", "C", "D", "O", "Q"}) {
    // Glyphs of characters the format gives a meaning, and one unmapped.
    for (const auto& [name, cp] : std::vector<std::pair<std::string, int32_t>>{
             {"comma", ','}, {"semicolon", ';'}, {"dollar", '$'}, {"at", '@'}, {"quotedbl", '"'},
             {"space", ' '}, {"eacute", 0xE9}, {"uni1F600", 0x1F600}})
      fFont.AddGlyph(name)->fCodepoints.Add(cp);
    // Has no code point, so the writer has no way to name it.
    fFont.AddGlyph("unmapped");
  }

  // Copies the text byte for byte, so a case can contain bytes that are not valid UTF-8.
  std::vector<uint8_t> Bytes(const std::string& aText) { return {aText.begin(), aText.end()}; }
  // Adds to the classes that aClasses already holds; a second call can refer to classes from the
  // first.
  void Read(TFontKerningClasses& aClasses, const std::string& aText) {
    TMemoryStream in(Bytes(aText));
    aClasses.LoadFromStream(in);
  }
  // "name/side/glyphs/@sub..." per class, separated by " | ".
  std::string Describe(const TFontKerningClasses& aClasses) {
    std::string text;
    for (int i = 0; i < aClasses.Count(); ++i) {
      const TFontKerningClass& c = aClasses[i];
      if (!text.empty()) text += " | ";
      // The side is used as an index into "BLR", so the order of the enum has to stay both, left,
      // right.
      text += c.fName + "/" + "BLR"[static_cast<int>(c.fDirection)] + "/";
      for (size_t g = 0; g < c.fGlyphs.size(); ++g) text += (g ? "," : "") + fFont.GlyphName(c.fGlyphs[g]);
      // References are printed after the glyphs wherever they stood in the file: "@caps,D" gives
      // "D/@caps".
      for (int s = 0; s < c.fSubClasses->Count(); ++s) text += "/@" + (*c.fSubClasses)[s].fName;
    }
    return text;
  }
  std::string ReadText(const std::string& aText, bool aStrict = false) {
    TFontKerningClasses classes(&fFont);
    classes.fStrict = aStrict;
    Read(classes, aText);
    return Describe(classes);
  }

  test::TTestFont fFont;
};

struct TReadCase {
  const char* Text;
  const char* Expected;
};

TEST_F(KerningClasses, ReadsLinesAndSkipsWhatIsNoClass) {
  // A class line has four columns, and the content of the last one is ignored. A class with a
  // single member is dropped, but one with none is kept. An unknown glyph is skipped unless it
  // comes first, in which case the class goes. Bytes are read as UTF-8 only after a byte order
  // mark: without it, \xC3\xA9 is two characters and names no glyph. An unknown or empty side
  // means both.
  const TReadCase cases[] = {
      {"caps;l;A,B,C;x", "caps/L/A,B,C"},
      {"round;R;$4F,$51;", "round/R/O,Q"},
      {"three;l;A,B", ""},
      {"five;l;A,B;x;y", ""},
      {"caps;l;A,B,C;x\nmix;b;@caps,D;", "caps/L/A,B,C | mix/B/D/@caps"},
      {"mix;b;@nothing,D;", ""},
      {"one;l;A;", ""},
      {"empty;L;;", "empty/L/"},
      {"spaced;r;A B,  C , D;", "spaced/R/A,B,C,D"},
      {"dupes;r;A,A,$41,B;", "dupes/R/A,B"},
      {"# comment;l;A,B;\n\n   \n  #x;l;A,B;\n  padded;l;A,B;  ", "padded/L/A,B"},
      {"\"a;b\";l;A,B;", "a;b/L/A,B"},
      {"quoted;l;A,\"B\",\"@\";", "quoted/L/A,B,at"},
      {"fieldquoted;l;\"\"\"A\"\",B\";", "fieldquoted/L/A,B"},
      {"unknown;l;A,ZZ,B;", "unknown/L/A,B"},
      {"first;l;ZZ,A,B;", ""},
      {"\xEF\xBB\xBFutf8;l;\xC3\xA9,A;", "utf8/L/eacute,A"},
      {"ansi;l;\xE9,A;", "ansi/L/eacute,A"},
      {"notdecoded;l;\xC3\xA9,A;", ""},
      {"astral;l;A,\xF0\x9F\x98\x80,$1F600;", "astral/L/A,uni1F600"},
      {"side;x;A,B;\nside2;;A,B;", "side/B/A,B | side2/B/A,B"},
      {"crlf;l;A,B;\r\nnext;r;C,D;\r\n", "crlf/L/A,B | next/R/C,D"},
  };
  for (const TReadCase& c : cases) EXPECT_EQ(ReadText(c.Text), c.Expected) << c.Text;
}

TEST_F(KerningClasses, FindsTheFirstClassOfANameAndKeepsClassesAlreadyRead) {
  TFontKerningClasses classes(&fFont);
  Read(classes, "x;l;A,B;\nx;r;C,D;");
  // The reference @x is resolved against the classes of the earlier Read and finds the first x;
  // names are compared with case.
  Read(classes, "y;l;@x,O;");
  EXPECT_EQ(Describe(classes), "x/L/A,B | x/R/C,D | y/L/O/@x");
  EXPECT_EQ(classes.FindByName("x"), &classes[0]);
  EXPECT_EQ(classes.FindByName("X"), nullptr);
}

struct TErrorCase {
  const char* Text;
  const char* Message;
};

TEST_F(KerningClasses, StrictModeRaisesTheFirstErrorAndDefaultModeWarns) {
  // The first row has a good line before the bad one, to show that line numbers count and that
  // earlier classes survive. In the last row, nine hexadecimal digits do not fit into 32 bits.
  const TErrorCase cases[] = {
      {"ok;l;A,B;\nx;l;A,B", "Line 2 does not contain the right amount of columns (3 found 4 expected)"},
      {"x;l;A,,B;", "Invalid fileformat! Empty item in members on line 1"},
      {"x;l;A,B,;", "Invalid fileformat! Empty item in members on line 1"},
      {"x;l;A,$ZZ,B;", "Invalid unicode value \"$ZZ\" on line 1"},
      {"x;l;A,$123456789,B;", "Invalid unicode value \"$123456789\" on line 1"},
  };
  for (const TErrorCase& c : cases) {
    TFontKerningClasses strict(&fFont);
    strict.fStrict = true;
    EXPECT_EQ(test::ExceptionMessage([&] { Read(strict, c.Text); }), c.Message) << c.Text;
    // What was read before the error stays.
    EXPECT_EQ(strict.Count(), std::string(c.Text).rfind("ok;", 0) == 0 ? 1 : 0) << c.Text;

    // The same text must pass without an exception when fStrict keeps its default.
    TFontKerningClasses lenient(&fFont);
    EXPECT_NO_THROW(Read(lenient, c.Text)) << c.Text;
  }
  // The bad members are skipped, the rest of the line read.
  EXPECT_EQ(ReadText("x;l;A,,B;"), "x/L/A,B");
}

TEST_F(KerningClasses, MalformedAndOversizedInputGivesClearErrors) {
  const std::string text = "caps;l;A,B,C;x\nround;R;$4F,$51;\n\"q;\"\"x\";r;D,\"@caps\",$E9;\n";
  // Both modes are run, as they take different paths on a bad member. A new class list per input
  // keeps one input from affecting the next.
  for (const bool strict : {false, true}) {
    test::ReadMutations(Bytes(text), 7, [&](const std::vector<uint8_t>& aBytes) {
      TFontKerningClasses classes(&fFont);
      classes.fStrict = strict;
      TMemoryStream in(aBytes);
      classes.LoadFromStream(in);
    });
  }
  // One byte over the limit, filled with '#'. As text it would be a single comment line without
  // any error, so the exception can come only from the size check.
  std::vector<uint8_t> huge(static_cast<size_t>(TFontKerningClasses::cMaxFileSize) + 1, '#');
  TFontKerningClasses classes(&fFont);
  TMemoryStream in(std::move(huge));
  EXPECT_EQ(test::ExceptionMessage([&] { classes.LoadFromStream(in); }),
            "The kerning class file is larger than 16777216 bytes.");
  const test::TScratch folder("kerningclasses_missing");
  EXPECT_EQ(test::ExceptionMessage([&] { classes.LoadFromFile(folder.fPath + "/none.txt"); }),
            "The kerning class file " + folder.fPath + "/none.txt cannot be read.");
}

TEST_F(KerningClasses, WrittenFileReadsBackToTheSameClasses) {
  TFontKerningClasses classes(&fFont);
  Read(classes, "caps;l;A,B,C;\n");
  // Returns the new class so that a reference can be attached in the same statement.
  const auto add = [&](const std::string& aName, TFontKernDirection aSide, const std::vector<std::string>& aGlyphs) {
    TFontKerningClass* c = classes.Add(aName, aSide);
    for (const std::string& g : aGlyphs) c->fGlyphs.push_back(fFont[g]);
    return c;
  };
  // These names and glyphs collide with the format: a semicolon in a name, a leading '#' that
  // would make the line a comment, outer spaces that would be trimmed, and quotes. The writer has
  // to quote or encode them for the comparison to hold.
  add("punct;uation", TFontKernDirection::fkdRight, {"comma", "semicolon", "dollar", "at", "quotedbl", "space"});
  add("#not a comment", TFontKernDirection::fkdBoth, {"eacute", "uni1F600", "O"});
  add(" \"spaced\" name ", TFontKernDirection::fkdLeft, {"Q", "D"})->fSubClasses->AddReference(&classes[0]);
  // Index 3 is the class with the spaced name, after caps, punct;uation and the '#' one. This
  // class has a reference but no glyphs of its own.
  add("refs", TFontKernDirection::fkdRight, {})->fSubClasses->AddReference(&classes[3]);
  add("empty", TFontKernDirection::fkdLeft, {});
  const std::string expected = Describe(classes);

  const test::TScratch folder("kerningclasses");
  const std::string path = folder.fPath + "/classes.txt";
  classes.SaveToFile(path);
  TFontKerningClasses back(&fFont);
  // In strict mode a member that the writer garbled raises an error instead of being skipped
  // quietly.
  back.fStrict = true;
  back.LoadFromFile(path);
  EXPECT_EQ(Describe(back), expected);

  // A glyph the format cannot name is left out; the others stay.
  add("partly", TFontKernDirection::fkdLeft, {"A", "unmapped", "B"});
  TMemoryStream out;
  classes.SaveToStream(out);
  // Writing leaves the position at the end, so it is set back before reading.
  out.SetPosition(0);
  TFontKerningClasses again(&fFont);
  again.LoadFromStream(out);
  EXPECT_EQ(again[again.Count() - 1].fName, "partly");
  EXPECT_EQ(again[again.Count() - 1].fGlyphs.size(), 2u);

  // The file holds one class per line, so a name with a line break is refused with an exception
  // instead of being written as two lines.
  add("line\nbreak", TFontKernDirection::fkdLeft, {"A", "B"});
  TMemoryStream refused;
  EXPECT_EQ(test::ExceptionMessage([&] { classes.SaveToStream(refused); }),
            "The kerning class name \"line\nbreak\" holds a line break and cannot be written.");
}

}  // namespace
}  // namespace vf
