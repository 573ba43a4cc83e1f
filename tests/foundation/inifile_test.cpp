/*
 * Checks INI text held in memory, once through plain strings and files and once through byte
 * streams. The string and file tests fill a list by parsing or by typed writes, then read it back
 * with defaults that differ from the stored value wherever the default must not win. The stream
 * tests compare exact bytes and then load them again. The two loaders differ on failure: a file
 * that cannot be loaded leaves the list without its old sections, while a refused stream leaves it
 * as it was.
 */
#include "foundation/inifile.h"
#include "foundation/stream.h"
#include "foundation/textconv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace vf {
namespace {

TEST(MemIniFile, ReadsSectionsAndKeysWithoutRegardToCase) {
  TMemIniFile ini;
  // The text mixes CRLF, LF and a lone CR as line ends, has a key before the first section, blanks
  // around a key and its value, and a line without an equals sign.
  ini.LoadFromText(
      "ignored=1\r\n[Options.TTF]\r\n; comment\r\n instances = 3 \r\nhinting=2\nno equals sign\r\n"
      "[options]\rautometrics=true\rautomodified=0\r\n[OPTIONS.ttf]\r\ninstances=4\r\n");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Options.TTF", "options"}));
  EXPECT_EQ(ini.ReadInteger("options.ttf", "INSTANCES", 0), 4);  // a repeated section adds to the first
  EXPECT_EQ(ini.ReadInteger("options.ttf", "hinting", 0), 2);
  EXPECT_EQ(ini.ReadInteger("options.ttf", "missing", 7), 7);
  EXPECT_FALSE(ini.ValueExists("options.ttf", "ignored"));
  EXPECT_TRUE(ini.ReadBool("options", "autometrics", false));
  EXPECT_FALSE(ini.ReadBool("options", "automodified", true));
  EXPECT_TRUE(ini.ReadBool("options", "missing", true));
}

// A number must parse as a whole, so 12x gives the default, while $1F and 0x10 read as hexadecimal
// 31 and 16. 99999999999 does not fit 32 bits, so ReadInteger gives the default and ReadInt64 the
// value. A key with nothing after the equals sign exists, so its empty text wins over the default.
TEST(MemIniFile, TypedReadsFallBackOnTextThatDoesNotParse) {
  TMemIniFile ini;
  ini.LoadFromText("[s]\na=12x\nb=$1F\nc=0x10\nd=-5\ne=99999999999\nf=yes\ng=\n");
  EXPECT_EQ(ini.ReadInteger("s", "a", -1), -1);
  EXPECT_EQ(ini.ReadInteger("s", "b", -1), 31);
  EXPECT_EQ(ini.ReadInteger("s", "c", -1), 16);
  EXPECT_EQ(ini.ReadInteger("s", "d", 0), -5);
  EXPECT_EQ(ini.ReadInteger("s", "e", -1), -1);
  EXPECT_EQ(ini.ReadInt64("s", "e", -1), 99999999999);
  EXPECT_TRUE(ini.ReadBool("s", "f", true));
  EXPECT_EQ(ini.ReadString("s", "g", "default"), "");
}

TEST(MemIniFile, WrittenTextReadsBack) {
  TMemIniFile ini;
  ini.WriteString("options.woff", "path", "/tmp/a b");
  ini.WriteInteger("options.woff", "versions", 2);
  ini.WriteBool("options", "autometrics", true);
  // Names match without regard to case, so this replaces the 2 written above and adds no second
  // key.
  ini.WriteString("OPTIONS.WOFF", "Versions", "1");
  TMemIniFile copy;
  copy.LoadFromText(ini.SaveToText());
  EXPECT_EQ(copy.SaveToText(), ini.SaveToText());
  EXPECT_EQ(copy.ReadInteger("options.woff", "versions", 0), 1);
  EXPECT_EQ(copy.ReadString("options.woff", "path", ""), "/tmp/a b");
  copy.DeleteKey("options.woff", "PATH");
  copy.EraseSection("Options");
  EXPECT_FALSE(copy.ValueExists("options.woff", "path"));
  EXPECT_FALSE(copy.SectionExists("options"));
}

TEST(MemIniFile, MissingOrOversizedFilesGiveNothing) {
  TMemIniFile ini;
  ini.WriteString("s", "k", "v");
  EXPECT_FALSE(ini.LoadFromFile("/nonexistent/folder/file.ini"));
  // The failed load has already dropped the section written before it.
  EXPECT_FALSE(ini.SectionExists("s"));
  const std::string name = testing::TempDir() + "/inifile_test_big.ini";
  {
    // The inner block closes the stream, so the bytes are on disk before the load opens the file.
    std::ofstream out(name, std::ios::binary);
    out << "\xEF\xBB\xBF[s]\nk=v\n";
  }
  EXPECT_TRUE(ini.LoadFromFile(name));
  EXPECT_EQ(ini.ReadString("s", "k", ""), "v");
  {
    std::ofstream out(name, std::ios::binary | std::ios::app);
    // Appends 17 * 1048576 blanks, so it is the size and not the content that makes the load fail.
    out << std::string(17 << 20, ' ');
  }
  EXPECT_FALSE(ini.LoadFromFile(name));
  std::remove(name.c_str());
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

// Copies by length, so the zero bytes inside UTF-16 text survive.
std::vector<uint8_t> StreamBytes(const std::string& aText) { return std::vector<uint8_t>(aText.begin(), aText.end()); }

TEST(IniStream, SavesUtf16LittleEndianBehindAMark) {
  TMemIniFile ini;
  ini.WriteString("options.ttf", "path", "/home/zo\xC3\xAB/\xF0\x9D\x84\x9E");  // ë and a surrogate pair
  TMemoryStream s;
  IniSaveToStream(ini, s);
  const std::string text = "[options.ttf]\r\npath=/home/zo\xC3\xAB/\xF0\x9D\x84\x9E\r\n\r\n";
  std::vector<uint8_t> expected{0xFF, 0xFE};
  for (const char16_t unit : Utf8ToUtf16(text)) {
    expected.push_back(static_cast<uint8_t>(unit & 0xFF));
    expected.push_back(static_cast<uint8_t>(unit >> 8));
  }
  EXPECT_EQ(s.Bytes(), expected);
  // The text ends in two CRLF pairs, 4 units or 8 bytes, so the low surrogate takes the 2 bytes
  // before them.
  EXPECT_EQ(expected[expected.size() - 10], 0x1E);  // the low surrogate DD1E, little-endian
  EXPECT_EQ(expected[expected.size() - 9], 0xDD);

  TMemIniFile back;
  s.SetPosition(0);
  IniLoadFromStream(back, s);
  EXPECT_EQ(back.SaveToText(), ini.SaveToText());
  EXPECT_EQ(IniSaveToText(back), text);
}

TEST(IniStream, ReadsUtf8AndRefusesBrokenText) {
  // Literals with zero bytes need their length spelled out: 2 bytes of mark and 7 units make 16.
  // The extra x leaves half a unit at the end, and the last case is one byte over 16 MiB.
  const struct {
    std::string fBytes;
    std::string fError;  // empty: reads as [a] k=v
  } cases[] = {
      {"[a]\nk=v\n", ""},
      {"\xEF\xBB\xBF[a]\r\nk=v", ""},
      {std::string("\xFF\xFE[\0a\0]\0\n\0k\0=\0v\0", 16), ""},
      {std::string("\xFF\xFE[\0a\0]\0", 8) + "x", "INI text is not valid UTF-16"},
      {std::string((16 << 20) + 1, ' '), "INI text is too large"},
  };
  for (const auto& c : cases) {
    TMemIniFile ini;
    // This key tells a replaced list from an untouched one.
    ini.WriteString("keep", "me", "1");
    const std::vector<uint8_t> bytes = StreamBytes(c.fBytes);
    TReadOnlyMemoryStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
    std::string error;
    try {
      IniLoadFromStream(ini, s);
    } catch (const EReadError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.fError) << c.fBytes.substr(0, 20);
    if (c.fError.empty()) {
      EXPECT_EQ(ini.ReadString("a", "k", ""), "v");
      EXPECT_FALSE(ini.SectionExists("keep"));
    } else {
      EXPECT_EQ(ini.ReadString("keep", "me", ""), "1") << "a refused text changes nothing";
    }
  }
}

}  // namespace
}  // namespace vf
