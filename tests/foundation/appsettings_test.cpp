/*
 * Checks the settings file round trip, then the two layers below it: Base64 text and in-place zlib
 * compression. The fixture points the settings and documents folders at a scratch folder before
 * each test body, so WriteSettings, ReadSettings and the settings objects work on the same file.
 * Tests save or write a file, load it into another object and compare; saved JSON is parsed after
 * skipping the three bytes of the UTF-8 mark that saving puts first. The Base64 and compression
 * tests use plain TEST, as they need no settings folder.
 */
#include "foundation/appsettings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "foundation/base64.h"
#include "foundation/streamcompression.h"
#include "foundation/systemutils.h"
#include "support/fixtures.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// Every test has its own settings folder. Loading makes a folder beside the
// test program, which every test process shares, so the tests of this suite
// hold a lock while they run (ctest runs them as parallel processes).
class AppSettings : public ::testing::Test {
protected:
  int fLock = -1;
  void SetUp() override {
    fLock = open((TSystemUtils::AppPath() + ".appsettings-test.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    // Waits here until another test process lets go; the lock belongs to the open file, so it
    // lasts until the descriptor is closed.
    if (fLock >= 0) flock(fLock, LOCK_EX);
    const std::string home = test::MakeScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Must be set before the test body asks for a settings path; the 1 replaces a value inherited
    // from the environment.
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home + "/docs").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing. It runs before the close
    // below, which releases the lock and lets the next process use the same path.
    fs::remove(TSystemUtils::AppPath() + "Transform", ignored);  // made by loading, beside the test program
    if (fLock >= 0) close(fLock);
  }
  static void WriteSettings(const std::string& aText) {
    fs::create_directories(TSystemUtils::GetSettingsFolder());
    std::ofstream(TBaseAppSettings::SettingsFileName(), std::ios::binary) << aText;
  }
  static std::string ReadSettings() {
    std::ifstream in(TBaseAppSettings::SettingsFileName(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(AppSettings, DefaultsAreThoseOfAFreshInstall) {
  TAppSettings s;
  EXPECT_EQ(s.UpdateCheckInterval, 7);
  EXPECT_TRUE(s.OnStartupShowWelcome);
  EXPECT_FALSE(s.FontEnableOpenContours);
  EXPECT_EQ(s.PreviewSampleText, "The quick brown fox.");
  EXPECT_EQ(s.DefaultPersVendorIDText, "QS  ");
  EXPECT_EQ(s.DefaultNamingCopyrightText, "Typeface \xC2\xA9 (your company). <year>. All Rights Reserved");
  EXPECT_EQ(s.KerningColorGridLines, 0xFFC0C0C0u);
  EXPECT_EQ(s.GlyphDrawMode, 2);          // gdmColorIfAvailable
  EXPECT_EQ(s.TransformWorkingPoint, 8);  // wpCenter
  EXPECT_EQ(s.ExportGlyphPropertiesDelimiter, U'\t');
  EXPECT_EQ(s.OverviewCategoryWidth, -250);
  EXPECT_DOUBLE_EQ(s.MaximumRedundantOnCurvePointsDistance, 0.8);
  EXPECT_TRUE(s.OpenTypeGeneratorIncludeLiga);
  EXPECT_FALSE(s.OpenTypeGeneratorIncludeFractionsAdv);
  EXPECT_EQ(s.Recents().Fonts().Max(), 26);
  EXPECT_EQ(s.Recents().Projects().Max(), 10);
}

TEST_F(AppSettings, SavingWritesEveryMemberAndLoadingRestoresThem) {
  TAppSettings s;
  s.Language = "de";
  s.FactoryDefaults = true;
  // The top bit is set, so this value only survives the trip if the signed number in the file
  // turns back into the same 32 bits.
  s.KerningColorBackground = 0x80123456;
  s.ExportGlyphPropertiesDelimiter = U'\u00A6';
  s.ActiveTheme = static_cast<int32_t>(TSupportedThemes::fvtDream);
  s.LastUpdateCheck = 45000.25;
  s.Recents().Fonts().Force("/fonts/Caf\xC3\xA9.ttc", 1);
  s.Recents().Projects().Force("/work/a.vfp", 0);
  s.SaveToFile();

  const std::string text = ReadSettings();
  ASSERT_EQ(text.rfind("\xEF\xBB\xBF{", 0), 0u);
  // ordered_json keeps the members in file order, which the check of the first key needs; plain
  // json would sort them by name.
  const auto json = nlohmann::ordered_json::parse(text.substr(3));
  // Pins the number of members written; adding or removing a saved setting changes it.
  EXPECT_EQ(json.size(), 304u);
  EXPECT_EQ(json.begin().key(), "UpdateCheckInterval");
  EXPECT_EQ(json["FactoryDefaults"], false);
  EXPECT_TRUE(s.FactoryDefaults);  // the run's reset request outlives a save
  // Colours are written as signed 32-bit numbers: 0xFFC0C0C0 is 4290822336, and less 4294967296
  // that gives -4144960.
  EXPECT_EQ(json["KerningColorGridLines"], -4144960);
  EXPECT_EQ(json["ExportGlyphPropertiesDelimiter"], "\xC2\xA6");
  EXPECT_EQ(json["ActiveTheme"], 2);
  // One entry in the folder means that saving left no other file beside the settings.
  EXPECT_EQ(std::distance(fs::directory_iterator(TSystemUtils::GetSettingsFolder()), fs::directory_iterator()), 1);

  TAppSettings loaded;
  loaded.LoadFromFile();
  EXPECT_EQ(loaded.Language, "de");
  EXPECT_EQ(loaded.KerningColorBackground, 0x80123456u);
  EXPECT_EQ(loaded.ExportGlyphPropertiesDelimiter, U'\u00A6');
  EXPECT_DOUBLE_EQ(loaded.LastUpdateCheck, 45000.25);
  ASSERT_EQ(loaded.Recents().Fonts().Count(), 1u);
  EXPECT_EQ(loaded.Recents().Fonts()[0].FileName, "/fonts/Caf\xC3\xA9.ttc");
  EXPECT_EQ(loaded.Recents().Fonts()[0].FontIndex, 1);
  // Start-up loads more than once: the lists are not doubled.
  loaded.LoadFromFile();
  EXPECT_EQ(loaded.Recents().Fonts().Count(), 1u);
  EXPECT_EQ(loaded.Recents().Projects().Count(), 1u);
}

TEST_F(AppSettings, PartialUnknownAndMistypedMembersLoadWhatFits) {
  // Each member is one case. An unknown name, text for a number, a 17 that GlyphDrawMode refuses,
  // and 4294967296 (2 to the 32nd), which does not fit 32 bits, leave the defaults. 4278190335 is
  // 0xFF0000FF written unsigned, accepted as well as the signed form that saving uses.
  WriteSettings("\xEF\xBB\xBF{\"Language\": \"fr\", \"NoSuchMember\": [1, 2], \"PreviewFontSize\": \"big\","
                " \"GlyphDrawMode\": 17, \"ThemeIndex\": 4294967296, \"KerningColorBaseLine\": 4278190335,"
                " \"ShowRulers\": false}");
  TAppSettings s;
  s.LoadFromFile();
  EXPECT_EQ(s.Language, "fr");
  EXPECT_EQ(s.PreviewFontSize, 24);
  EXPECT_EQ(s.GlyphDrawMode, 2);
  EXPECT_EQ(s.ThemeIndex, 3);
  EXPECT_EQ(s.KerningColorBaseLine, 0xFF0000FFu);
  EXPECT_FALSE(s.ShowRulers);
  EXPECT_TRUE(s.ShowScrollbars);
}

// The optical spacing factor is a percentage; files from before, which held a
// Boolean there, load with the factor at its default and everything else read.
TEST_F(AppSettings, TheOpticalFactorIsAPercentageAndOldBooleanFilesStillLoad) {
  TAppSettings s;
  s.AutoMetricsOpticalFactor = 25;
  s.SaveToFile();
  EXPECT_EQ(nlohmann::json::parse(ReadSettings().substr(3))["AutoMetricsOpticalFactor"], 25);
  TAppSettings loaded;
  loaded.LoadFromFile();
  EXPECT_EQ(loaded.AutoMetricsOpticalFactor, 25);
  // A stored false loads as 0 and true as 1, and the member after it is still read. These texts
  // have no byte mark, which loading does not demand.
  for (const auto& [old, factor] : {std::pair{"false", 0}, std::pair{"true", 1}}) {
    WriteSettings(std::string("{\"AutoMetricsOpticalFactor\": ") + old + ", \"Language\": \"fr\"}");
    TAppSettings fromOld;
    fromOld.LoadFromFile();
    EXPECT_EQ(fromOld.AutoMetricsOpticalFactor, factor) << old;
    EXPECT_EQ(fromOld.Language, "fr") << old;
  }
}

TEST_F(AppSettings, AMalformedFileKeepsTheDefaults) {
  // The cases are a missing brace, no text, a mark with nothing after it, an array instead of an
  // object, a number for a string, and the byte mark of UTF-16. The fifth is valid JSON, so there
  // only the mistyped member is passed over.
  for (const char* text : {"{\"Language\": \"fr\"", "", "\xEF\xBB\xBF", "[1,2,3]", "{\"Language\": 5}", "\xFF\xFE{}"}) {
    WriteSettings(text);
    TAppSettings s;
    s.LoadFromFile();
    EXPECT_EQ(s.Language, "") << text;
    EXPECT_EQ(s.PreviewFontSize, 24) << text;
  }
}

TEST_F(AppSettings, BadRecentFilesDataEmptiesTheLists) {
  TAppSettings good;
  good.Recents().Fonts().Force("/a.ttf", 0);
  nlohmann::json json = nlohmann::json::parse(good.SaveToJsonText().substr(3));
  const std::string recents = json["Recents64B"];
  TMemoryStream truncated;
  good.Recents().SaveToStream(truncated);
  std::vector<uint8_t> bytes = truncated.Bytes();
  bytes.resize(bytes.size() - 3);
  // Three depths of damage: text outside Base64, Base64 one character short, and correct Base64
  // whose data ends three bytes early, so that the failure comes only when the lists are read.
  for (const std::string& bad : {std::string("not base64!"), recents.substr(0, recents.size() - 1),
                                 EncodeBase64(bytes)}) {
    json["Recents64B"] = bad;
    WriteSettings(json.dump());
    TAppSettings s;
    // Without an entry beforehand, a count of 0 would not tell emptied lists from untouched ones.
    s.Recents().Fonts().Force("/stale.ttf", 0);
    s.LoadFromFile();
    EXPECT_EQ(s.Recents().Fonts().Count(), 0u) << bad;
    EXPECT_EQ(s.Recents().Projects().Count(), 0u) << bad;
  }
}

TEST_F(AppSettings, UpdateChecksAreDueOncePerInterval) {
  TAppSettings s;
  // The first call finds a check due, stamps LastUpdateCheck and saves the settings; all three are
  // tested before the second call.
  EXPECT_TRUE(s.NeedsUpdateCheck());
  EXPECT_GT(s.LastUpdateCheck, 40000.0);
  EXPECT_TRUE(fs::exists(TBaseAppSettings::SettingsFileName()));
  fs::remove(TBaseAppSettings::SettingsFileName());
  EXPECT_FALSE(s.NeedsUpdateCheck());
  EXPECT_FALSE(fs::exists(TBaseAppSettings::SettingsFileName()));  // not saved

  TAppSettings never;
  // An interval of 0 turns checks off, and the stamp is not touched either.
  never.UpdateCheckInterval = 0;
  EXPECT_FALSE(never.NeedsUpdateCheck());
  EXPECT_EQ(never.LastUpdateCheck, 0.0);
}

TEST_F(AppSettings, EmptyFolderMembersGetTheirDefaultFolders) {
  TAppSettings s;
  s.LoadFromFile();  // no file: the after-load step still runs
  EXPECT_EQ(s.OpenDialogInitialDir, TSystemUtils::PersonalFontsFolder());
  EXPECT_TRUE(fs::is_directory(s.OpenDialogInitialDir));
  EXPECT_EQ(s.OpenDialogInitialDirTransform, TSystemUtils::AppPath() + "Transform");
  EXPECT_TRUE(fs::is_directory(s.OpenDialogInitialDirTransform));
  fs::remove(TSystemUtils::AppPath() + "Transform");

  // A file in the way: the folder cannot be made and the member stays empty.
  std::ofstream(TSystemUtils::AppPath() + "Transform") << "in the way";
  TAppSettings blocked;
  blocked.LoadFromFile();
  EXPECT_EQ(blocked.OpenDialogInitialDirTransform, "");
}

TEST(Base64, StandardAlphabetPaddingAndLines) {
  const std::pair<const char*, const char*> cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="}, {"\xFB\xFF", "+/8="}};
  for (auto [plain, text] : cases) {
    const std::vector<uint8_t> bytes(plain, plain + std::strlen(plain));
    EXPECT_EQ(EncodeBase64(bytes), text);
    std::vector<uint8_t> back;
    EXPECT_TRUE(TryDecodeBase64(text, back));
    EXPECT_EQ(back, bytes);
  }
  // 100 bytes make 34 groups of three, the last one padded, so 136 characters; one line break
  // after 76 adds two, and none follows the last line.
  const std::string wrapped = EncodeBase64(std::vector<uint8_t>(100, 'x'), 76);
  EXPECT_EQ(wrapped.find("\r\n"), 76u);
  EXPECT_EQ(wrapped.size(), 136u + 2);
  std::vector<uint8_t> back;
  EXPECT_TRUE(TryDecodeBase64(wrapped, back));
  EXPECT_EQ(back.size(), 100u);
  for (const char* bad : {"Zg=", "Z===", "Zg=a", "Zm9v!A==", "=Zm9"}) EXPECT_FALSE(TryDecodeBase64(bad, back)) << bad;
}

TEST(StreamCompression, CompressesInPlaceAndRefusesBadData) {
  TMemoryStream empty;
  CompressStreamInPlace(empty);
  // Four bytes of little-endian plain size come first, then a zlib stream: header 78 01, an empty
  // final block 03 00 and the checksum 1 that Adler-32 gives for no data.
  EXPECT_EQ(empty.Bytes(), (std::vector<uint8_t>{0, 0, 0, 0, 0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
  DecompressStreamInPlace(empty);
  EXPECT_EQ(empty.Size(), 0);

  TMemoryStream text(std::vector<uint8_t>(5000, 'a'));
  CompressStreamInPlace(text);
  EXPECT_LT(text.Size(), 100);
  DecompressStreamInPlace(text);
  EXPECT_EQ(text.Bytes(), std::vector<uint8_t>(5000, 'a'));
  EXPECT_EQ(text.Position(), 0);

  // The size word 5 agrees with the five letters, so the refusal comes from the data: 'h' and 'e'
  // form 0x6865, which is not a multiple of 31 as a zlib header must be.
  TMemoryStream notCompressed(std::vector<uint8_t>{5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'});
  EXPECT_THROW(DecompressStreamInPlace(notCompressed), EZDecompressionError);
  // A stated size far beyond the data fails instead of allocating it.
  TMemoryStream small(std::vector<uint8_t>(10, 'b'));
  CompressStreamInPlace(small);
  std::vector<uint8_t> lying = small.Bytes();
  lying[3] = 0x7F;
  TMemoryStream lie(lying);
  EXPECT_THROW(DecompressStreamInPlace(lie), EZDecompressionError);
}

// Sizes about the windows the compressor picks (it fits the window to the
// data): every stored form has the full window's header, reads back whole,
// and as the plain zlib stream it is.
TEST(StreamCompression, EverySizeReadsBackWithTheFullWindowsHeader) {
  for (const size_t size : {size_t{255}, size_t{256}, size_t{511 - 262}, size_t{512 - 262}, size_t{4096},
                            size_t{32768 - 262}, size_t{32768}, size_t{100000}}) {
    // Text with repeats both near and a window's length apart.
    std::vector<uint8_t> plain(size);
    // A fixed seed gives the same bytes on every run, and the unsigned arithmetic may wrap.
    uint32_t state = 7;
    for (size_t i = 0; i < size; ++i) {
      state = state * 1103515245u + 12345u;
      // The first 200 bytes are pseudo-random letters; after that about two in three copy an
      // earlier byte, either 200 back or just over half way back. At 200 these are positions 0 and
      // 99, so the source is already filled.
      plain[i] = i >= 200 && (state >> 16) % 3 != 0 ? plain[i - ((state >> 8) % 2 ? 200 : i / 2 + 1)]
                                                    : static_cast<uint8_t>('a' + (state >> 16) % 26);
    }
    TMemoryStream stream(plain);
    CompressStreamInPlace(stream);
    const std::vector<uint8_t> stored = stream.Bytes();
    ASSERT_GT(stored.size(), 6u);
    EXPECT_EQ(stored[4], 0x78) << size;
    EXPECT_EQ(stored[5], 0x01) << size;
    std::vector<uint8_t> inflated;
    InflateBounded(stored.data() + 4, stored.size() - 4, size, inflated);
    EXPECT_EQ(inflated, plain) << size;
    DecompressStreamInPlace(stream);
    EXPECT_EQ(stream.Bytes(), plain) << size;
  }
}

TEST(StreamCompression, TheBoundedInflateStopsAtItsLimit) {
  // A zlib stream of 5000 "a" (the in-place form after its size word).
  TMemoryStream packed(std::vector<uint8_t>(5000, 'a'));
  CompressStreamInPlace(packed);
  const std::vector<uint8_t> whole = packed.Bytes();
  const std::vector<uint8_t> zlib(whole.begin() + 4, whole.end());
  // The byte already present shows that inflating appends to the output, hence 1 + 5000 bytes
  // afterwards.
  std::vector<uint8_t> out{'x'};
  InflateBounded(zlib.data(), zlib.size(), 5000, out);
  ASSERT_EQ(out.size(), 5001u);
  EXPECT_EQ(out[0], 'x');
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 1, out.end()), std::vector<uint8_t>(5000, 'a'));
  // One byte beyond the limit, data cut short, damaged data: the error, and
  // the output as it was.
  const struct {
    const char* Name;
    std::vector<uint8_t> Data;
    size_t Limit;
    const char* Message;
  } refused[] = {
      {"beyond the limit", zlib, 4999, "The compressed data inflates beyond 4999 bytes."},
      {"cut short", std::vector<uint8_t>(zlib.begin(), zlib.end() - 3), 10000, "The compressed data ends early."},
      {"damaged", {0x78, 0x9C, 0xFF, 0xFF, 0xFF}, 10000, "The compressed data is damaged."},
  };
  // Cutting three bytes leaves the four-byte checksum incomplete although the data for all 5000
  // letters is there; the 10000 in the last two cases keeps the limit from being the cause.
  for (const auto& c : refused) {
    out = {'x'};
    try {
      InflateBounded(c.Data.data(), c.Data.size(), c.Limit, out);
      ADD_FAILURE() << c.Name;
    } catch (const EZDecompressionError& e) {
      EXPECT_STREQ(e.what(), c.Message) << c.Name;
    }
    EXPECT_EQ(out, std::vector<uint8_t>{'x'}) << c.Name;
  }
  // A gzip stream when asked for one; bytes after the stream are not read.
  const std::vector<uint8_t> gzip = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0x03, 0x4B, 0x4C, 0x4A, 0x06,
                                     0x00, 0xC2, 0x41, 0x24, 0x35, 0x03, 0, 0, 0, 'z', 'z'};
  out.clear();
  InflateBounded(gzip.data(), gzip.size(), 3, out, true);
  EXPECT_EQ(out, (std::vector<uint8_t>{'a', 'b', 'c'}));
}

}  // namespace
}  // namespace vf
