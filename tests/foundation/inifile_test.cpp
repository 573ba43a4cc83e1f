#include "foundation/inifile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace vf {
namespace {

TEST(MemIniFile, ReadsSectionsAndKeysWithoutRegardToCase) {
  TMemIniFile ini;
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
  EXPECT_FALSE(ini.SectionExists("s"));
  const std::string name = testing::TempDir() + "/inifile_test_big.ini";
  {
    std::ofstream out(name, std::ios::binary);
    out << "\xEF\xBB\xBF[s]\nk=v\n";
  }
  EXPECT_TRUE(ini.LoadFromFile(name));
  EXPECT_EQ(ini.ReadString("s", "k", ""), "v");
  {
    std::ofstream out(name, std::ios::binary | std::ios::app);
    out << std::string(17 << 20, ' ');
  }
  EXPECT_FALSE(ini.LoadFromFile(name));
  std::remove(name.c_str());
}

}  // namespace
}  // namespace vf
