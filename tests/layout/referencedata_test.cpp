// The start-up loading of the reference data, with the layout code's script
// list as the module's script object.
#include "fontdata/referencedata.h"
#include "vfpaths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fontdata/glyphnames.h"
#include "foundation/fontvendors.h"
#include "foundation/stream.h"
#include "foundation/systemutils.h"
#include "foundation/textconv.h"
#include "foundation/unicodereferencedata.h"
#include "foundation/unicodescript.h"
#include "layout/unicodescripts.h"
#include "support/fixtures.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

std::string DatabaseFile(const char* aName) { return std::string(VF_BUILD_DATA_DIR) + "/Unicode/" + aName; }

// The parent folders are made first because an ofstream does not create them. Binary mode keeps
// byte order marks and line ends as given, and the temporary stream closes at the end of the
// statement, so the file is complete before a loader opens it.
void WriteText(const fs::path& aPath, const std::string& aText) {
  fs::create_directories(aPath.parent_path());
  std::ofstream(aPath, std::ios::binary) << aText;
}

// Each test runs with its own settings folder and an empty folder beside the
// program (the test executable's "Unicode" sub-folder is removed afterwards).
// The folder beside the program is shared by the test processes that ctest
// runs side by side, so the tests take turns through a lock file.
class ReferenceData : public ::testing::Test {
protected:
  // The order matters: the lock is taken before the shared folder is looked at, and the
  // environment is set before the settings folder is asked for, so that paths built from it fall
  // inside this test's scratch home.
  void SetUp() override {
    // O_CLOEXEC keeps the descriptor out of programs started by the test, which could otherwise
    // hold the lock after this process has closed it.
    fLock = open((TSystemUtils::AppPath() + ".referencedata-test.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fLock, 0);
    ASSERT_EQ(flock(fLock, LOCK_EX), 0);
    const std::string home = test::MakeScratchFolder("referencedata");
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    fSettings = TSystemUtils::GetSettingsFolder();
    fBeside = TSystemUtils::AppPath();
    fs::create_directories(fSettings);
    // A leftover folder would act as a second data source and change the counts, so the test stops
    // here instead of failing later in a confusing way.
    ASSERT_FALSE(fs::exists(fs::path(fBeside) / "Unicode"));
  }
  // Runs even when SetUp fails an assertion, hence the check of fLock. The folder is removed
  // before the close, because closing releases the lock and lets the next process in.
  void TearDown() override {
    fs::remove_all(fs::path(fBeside) / "Unicode");
    if (fLock >= 0) close(fLock);
  }
  // Call it once per folder: copy_file throws when the target already exists.
  void CopyDatabase(const fs::path& aFolder) {
    fs::create_directories(aFolder / "Unicode");
    for (const char* name : {"UnicodeData.txt", "Blocks.txt", "Scripts.txt", "ArabicShaping.txt"})
      fs::copy_file(DatabaseFile(name), aFolder / "Unicode" / name);
  }
  int fLock = -1;
  fs::path fSettings, fBeside;
  // The module receives this list by reference. As a fixture member it outlives the modules, which
  // are locals of the test bodies.
  TUnicodeScripts fScripts;
};

TEST_F(ReferenceData, WithoutDataFilesTheBuiltInCopiesStandIn) {
  TdmGlobalNon module(fScripts);
  module.InitFontData();
  EXPECT_EQ(UnicodeNames().Count(), 0);
  EXPECT_EQ(UnicodeBlocks().Count(), 0);
  EXPECT_EQ(fScripts.Count(), 0);
  EXPECT_EQ(ArabicShapingEntries().Count(), 0);
  EXPECT_EQ(SuggestedGlyphNames()->GetCount(), 0);
  EXPECT_TRUE(module.fPreviewText.empty());
  // Mirror pairs, standard and legacy glyph names and vendors have built-in copies, so they are
  // filled here, while the lists above that depend on the database files stay empty without an
  // error.
  EXPECT_GT(UnicodeOMPL().Count(), 400);
  int64_t mirror = 0;
  EXPECT_TRUE(UnicodeOMPL().Exists('(', mirror));
  EXPECT_EQ(mirror, ')');
  EXPECT_GT(StandardGlyphNames()->GetCount(), 4000);
  EXPECT_EQ(StandardGlyphNames()->GetGlyphName(0xC5), "Aring");
  EXPECT_GT(LegacyGlyphNames()->Count(), 50);
  EXPECT_EQ(FontVendors().GetVendor("B&H "), "Bigelow & Holmes");
  EXPECT_EQ(FontVendors().GetVendor("QSTN"), "Quillstone");
  EXPECT_EQ(UnicodeScriptsLookup(), &fScripts);
}

TEST_F(ReferenceData, LoadsTheDatabaseAndSuggestsNames) {
  CopyDatabase(fSettings);
  WriteText(fSettings / "glyphnamesnew.dat", "0100;Amacron.new\n");
  // Covers a byte order mark, a comment line, an id shorter than four characters and two escaped
  // ampersands, of which only the first is decoded. QSTN also clashes with a fixed entry.
  WriteText(fSettings / "vendor.dat", "\xEF\xBB\xBF; test vendors\nABC\tFoo &amp; Bar &amp; Co\nQSTN\tSomeone else\n");
  // A hex escape takes in every hex digit that follows it. The H and the p end the escapes here;
  // text starting with a letter from A to F would need a split literal.
  WriteText(fSettings / "preview.txt", "\xEF\xBB\xBFHamburgefonstiv\n\xC3\x84pfel");
  TdmGlobalNon module(fScripts);
  module.InitFontData();
  EXPECT_GT(UnicodeNames().Count(), 30000);
  EXPECT_GT(UnicodeBlocks().Count(), 300);
  EXPECT_GT(fScripts.Count(), 2000);
  EXPECT_GT(ArabicShapingEntries().Count(), 500);
  const TGlyphNames& suggested = *SuggestedGlyphNames();
  // The one-line glyphnamesnew.dat supplies only U+0100. The other suggested names come from
  // elsewhere, so the file adds to or overrides suggestions and does not replace the whole list.
  EXPECT_GT(suggested.GetCount(), 30000);
  EXPECT_EQ(suggested.GetGlyphName(0x100), "Amacron.new");
  EXPECT_EQ(suggested.GetGlyphName(0x430), "a-cyrl");
  EXPECT_EQ(suggested.GetGlyphName(0x2460), "onecircled");
  EXPECT_EQ(FontVendors().GetVendor("ABC "), "Foo & Bar &amp; Co");
  EXPECT_EQ(FontVendors().GetVendor("QSTN"), "Quillstone");  // the fixed entries win
  EXPECT_EQ(FontVendors().IndexOf("ADBE") >= 0, true);       // fixed, though not in the file
  EXPECT_EQ(module.fPreviewText, (std::vector<std::string>{"Hamburgefonstiv", "\xC3\x84pfel"}));

  module.fPreviewText.push_back("third");
  module.SaveSettings();
  // Saving joins the lines with a line feed, writes no byte order mark and adds no line end after
  // the last line.
  EXPECT_EQ(test::ReadFileText(fSettings / "preview.txt"), "Hamburgefonstiv\n\xC3\x84pfel\nthird");
}

TEST_F(ReferenceData, TheUserFileWinsOverTheOneBesideTheProgram) {
  WriteText(fs::path(fBeside) / "Unicode" / "Blocks.txt", "0000..007F; Beside\n");
  WriteText(fSettings / "Unicode" / "Blocks.txt", "0000..007F; User\n0080..00FF; User Two\n");
  {
    TdmGlobalNon module(fScripts);
    module.InitFontData();
    // The user file has two blocks and the other has one, so the count tells which was read; 3
    // would mean the two were merged.
    ASSERT_EQ(UnicodeBlocks().Count(), 2);
  }
  fs::remove(fSettings / "Unicode" / "Blocks.txt");
  TdmGlobalNon module(fScripts);
  module.InitFontData();
  // The list still held two blocks from the first module. A count of 1 shows that loading replaces
  // the old content and that the file beside the program is now used.
  EXPECT_EQ(UnicodeBlocks().Count(), 1);
}

TEST_F(ReferenceData, DamagedFilesSpoilOnlyTheirOwnStep) {
  fs::create_directories(fSettings / "Unicode");
  // Oversized: refused before anything is read.
  WriteText(fSettings / "Unicode" / "UnicodeData.txt", "0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;\n");
  // Grows the file to one byte over the limit. The record at its start is well formed, so a count
  // of 0 below comes from the size and not from a parsing failure.
  fs::resize_file(fSettings / "Unicode" / "UnicodeData.txt", TdmGlobalNon::cMaxDataFileSize + 1);
  // Cut in the middle of a record, with garbage lines before it.
  WriteText(fSettings / "Unicode" / "Scripts.txt", "\x01\x02;;;\n0041..005A ; Latin\n0061..00");
  // The explicit length is needed because the text contains a zero byte. It also stops two
  // characters short of the literal's end, leaving "00" as a record that breaks off.
  WriteText(fSettings / "glyphlist.dat", std::string("\xFF\x00\x41;\n0041;A\n;\n0042", 16));
  // A line without a separator, a line with nothing but one, and an overlong line: its id is cut
  // to "xxxx" and its 600-character name to 255.
  WriteText(fSettings / "vendor.dat", "single\n\t\n" + std::string(600, 'x') + " " + std::string(600, 'y') + "\n");
  WriteText(fSettings / "preview.txt", "");
  TdmGlobalNon module(fScripts);
  module.InitFontData();
  EXPECT_EQ(UnicodeNames().Count(), 0);
  EXPECT_EQ(SuggestedGlyphNames()->GetCount(), 0);
  EXPECT_EQ(fScripts.Count(), 1);
  EXPECT_EQ(StandardGlyphNames()->GetGlyphName('A'), "A");
  // The result is used as an index below, so the assertion on it has to come first.
  const int long_ = FontVendors().IndexOf("xxxx");
  ASSERT_GE(long_, 0);
  EXPECT_EQ(FontVendors().Get(long_).Name.size(), 255u);
  EXPECT_EQ(FontVendors().IndexOf("sing"), -1);
  EXPECT_TRUE(module.fPreviewText.empty());
}

TEST_F(ReferenceData, SaveSettingsWithoutPreviewFileWritesNothing) {
  TdmGlobalNon module(fScripts);
  module.fPreviewText = {"text"};
  // Saving does not create preview.txt: the text is set, but neither folder has such a file to
  // update.
  module.SaveSettings();
  EXPECT_FALSE(fs::exists(fSettings / "preview.txt"));
  EXPECT_FALSE(fs::exists(fs::path(fBeside) / "preview.txt"));
}

TEST(FontVendors, ReadsTheVendorFileFormat) {
  const std::string text =
      "ABC\tFoo &amp; Bar &amp; Co\n"
      "XY Some Name\n"
      ";comment line\n"
      "lonely\n"
      "  zz1\t  padded name  \n"
      "ABCDEF\tCut to four\n"
      "XY \tLater name\n";
  TReadOnlyMemoryStream stream(text.data(), static_cast<int64_t>(text.size()));
  TFontVendors vendors;
  // Ids are cut or padded to four characters, so "XY" and "XY " become the same vendor and the
  // later line wins. A tab or a space separates id from name, and blanks around either are
  // dropped.
  vendors.LoadFromStream(stream);
  EXPECT_EQ(vendors.GetVendor("ABC "), "Foo & Bar &amp; Co");
  EXPECT_EQ(vendors.GetVendor("XY  "), "Later name");
  EXPECT_EQ(vendors.GetVendor("zz1 "), "padded name");
  EXPECT_EQ(vendors.GetVendor("ABCD"), "Cut to four");
  EXPECT_EQ(vendors.IndexOf(";com"), -1);
  EXPECT_EQ(vendors.IndexOf("lone"), -1);
  EXPECT_EQ(vendors.IndexOf("abc "), -1);  // ids match exactly
  // The order ignores case although lookups do not, so neighbours are compared in lower case.
  for (int i = 1; i < vendors.Count(); ++i)
    EXPECT_LE(LowerCaseAscii(vendors.Get(i - 1).Id), LowerCaseAscii(vendors.Get(i).Id));
  vendors.AddVendor("   ", "blank");
  vendors.AddVendor("Q", "Q vendor");
  EXPECT_EQ(vendors.GetVendor("Q   "), "Q vendor");
}

TEST(InlineResources, ReadTheirHeaderAndMarkDamagedData) {
  TqscResourceInline resource;
  resource.SetData("0041;A\n");
  TMemoryStream form;
  resource.WriteData(form);
  // A header of 64 bytes precedes the 7 bytes of text.
  EXPECT_EQ(form.Size(), 64 + 7);
  form.Seek(0, TSeekOrigin::soBeginning);
  TqscResourceInline copy;
  copy.ReadData(form);
  EXPECT_EQ(copy.Resource().Bytes(), "0041;A\n");
  EXPECT_EQ(copy.Resource().MemoryStream.Position(), 0);

  const std::string marker = std::string("\x16\x00", 2) + "Corrupt resource data.";
  // An empty stream, one of 10 bytes that is shorter than the header, and one of 81 bytes that is
  // long enough but has invalid content. Each yields the marker, with the position at its start.
  for (const std::string& damaged : {std::string(), std::string(10, 'Q'), std::string(1, '\x3F') + std::string(80, ' ')}) {
    TReadOnlyMemoryStream stream(damaged.data(), static_cast<int64_t>(damaged.size()));
    TqscResourceInline r;
    r.ReadData(stream);
    EXPECT_EQ(r.Resource().Bytes(), marker);
    EXPECT_EQ(r.Resource().MemoryStream.Position(), 0);
  }
}

}  // namespace
}  // namespace vf
