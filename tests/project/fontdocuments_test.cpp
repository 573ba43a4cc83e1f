// The font controller's document operations on Debian's fonts and on
// documents fontTools, woff2_compress and the controller itself made: every
// kind of file opens, the export settings follow the loaded font, bad input
// gives a clear status, the exports pass the sanitizer and shape as the
// source under hb-shape, the desktop test hands a private copy to the font
// tools, ForceFont scales to 1000 units, and the encoding conversions are one
// undo step each. Sources go through fake interchange formats.
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/appsettings.h"
#include "foundation/stream.h"
#include "foundation/systemutils.h"
#include "interchange/interchangeformats.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "platform/folders.h"
#include "platform/mainthreadqueue.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "sfnt/woffimport.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "tools/fonttools.h"
#include "variation/fontmasters.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// Only the exact text "1" turns the long run on; an unset variable or a value such as "true"
// leaves it off. The null test comes first because a std::string cannot be built from a null
// pointer.
bool FullSweep() {
  const char* v = std::getenv("VF_FULL_SWEEP");
  return v && std::string(v) == "1";
}

// The font is looked up once, on the first call, and the returned reference stays valid for the
// rest of the run.
const std::string& DejaVu() {
  static const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  return path;
}

// The first argument picks the script's job, here "woff", "colour" or "unwoff"; the rest are its
// file names and options.
test::TProcessResult RunDocumentsPeer(const std::vector<std::string>& aArgs) {
  return test::RunPython(test::FixtureText("fontdocs_peer.py"), aArgs);
}

// The default "-" lets a test tell a key that was not written from one that holds "0".
std::string Ini(const TTrueTypeFontManager& aManager, const std::string& aSection, const std::string& aKey) {
  return aManager.Project().ExportSettings().ReadString(aSection, aKey, "-");
}

// The documents the tests open, each made when a test first asks for it.
class FontDocuments : public ::testing::Test {
protected:
  // Runs once before the suite's first test, so the tests share one scratch folder and a document
  // made for one of them serves the others.
  static void SetUpTestSuite() {
    TMainThreadQueue::SetMainThread();
    fScratch = new test::TScratch("fontdocuments");
  }
  static void TearDownTestSuite() {
    delete fScratch;
    fScratch = nullptr;
  }
  // Gives the name's path in the scratch folder and makes the file first if it is one of the known
  // documents. For another name nothing is made: the tests use that for missing files, for output
  // paths and for files they write themselves.
  static std::string Path(const std::string& aName) {
    const std::string d = fScratch->fPath, path = d + "/" + aName;
    // A file that exists is used as it is, so a slow conversion is done once for the suite.
    if (fs::exists(path)) return path;
    if (aName == "DejaVuSans.ttf") {
      fs::copy_file(DejaVu(), path);
    } else if (aName == "DejaVuSans.woff2") {
      // woff2_compress writes its result beside its input, so the source has to be copied into the
      // scratch folder first.
      Path("DejaVuSans.ttf");
      EXPECT_EQ(test::RunProcess({"woff2_compress", d + "/DejaVuSans.ttf"}).ExitCode, 0);
    } else if (aName == "DejaVuSans.woff") {
      EXPECT_EQ(RunDocumentsPeer({"woff", DejaVu(), path}).ExitCode, 0);
    } else if (aName == "colr.ttf" || aName == "svg.ttf" || aName == "svgcpal.ttf") {
      // The name without its four-character extension tells the script which colour form to add:
      // "svgcpal.ttf" passes "svgcpal".
      EXPECT_EQ(RunDocumentsPeer({"colour", DejaVu(), path, aName.substr(0, aName.size() - 4)}).ExitCode, 0);
    } else if (aName == "legacy.bak") {
      // A header whose second word is the font data's offset.
      std::vector<uint8_t> bak = {'V', 'X', 'B', 'K', 12, 0, 0, 0, 0, 0, 0, 0};
      const std::vector<uint8_t> font = test::ReadFileBytes(DejaVu());
      // The header is twelve bytes long and its second word holds 12, low byte first, so the
      // offset points at the first byte appended here.
      bak.insert(bak.end(), font.begin(), font.end());
      test::WriteFileBytes(path, bak);
    } else if (aName == "saved.vfp") {
      // A project the controller saved.
      TTrueTypeFontManager manager;
      TActionStatus status;
      manager.LoadFontFromFileEx(DejaVu(), status);
      EXPECT_TRUE(status.IsSuccessful()) << status.fInfo;
      // The project must know its file name before the save, because SaveFontToProject is given no
      // path.
      manager.Project().SetFileName(path);
      EXPECT_TRUE(manager.SaveFontToProject(false));
    } else if (aName == "saved.VFP" || aName == "older.Bck") {
      // The inner call makes saved.vfp if no test has asked for it yet. The contents stay the
      // same, so only the spelling of the extension is put to the test.
      fs::copy_file(Path("saved.vfp"), path);  // its names in mixed case
    }
    return path;
  }

  // Static because GoogleTest builds a new fixture object for each test, while the folder has to
  // last for the whole suite.
  static test::TScratch* fScratch;
};

test::TScratch* FontDocuments::fScratch = nullptr;

TEST_F(FontDocuments, OpensEveryKindOfFontFile) {
  // All seven files carry the same font, so the glyph and character counts checked below are the
  // same for each; only the project state tells a wrapped or plain font from a saved project.
  const struct {
    std::string Name;
    TVXProjectState State;
  } cases[] = {
      {"DejaVuSans.ttf", TVXProjectState::psProjectFromFont}, {"DejaVuSans.woff", TVXProjectState::psProjectFromFont},
      {"DejaVuSans.woff2", TVXProjectState::psProjectFromFont}, {"legacy.bak", TVXProjectState::psProjectFromFont},
      {"saved.vfp", TVXProjectState::psSavedProject},        {"saved.VFP", TVXProjectState::psSavedProject},
      {"older.Bck", TVXProjectState::psSavedProject},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTrueTypeFontManager manager;
    std::vector<std::string> renamed;
    // Set before the load, since the name change is announced while the file is being opened.
    manager.SetUpdateFileName([&](TObjectEx*, const std::string& aName) { renamed.push_back(aName); });
    TActionStatus status;
    manager.LoadFontFromFileEx(Path(c.Name), status);
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
    EXPECT_EQ(manager.FontContainer().Count(), 6253);
    EXPECT_EQ(manager.FontContainer().Characters().Count(), 5923);
    EXPECT_EQ(manager.Project().State(), c.State);
    EXPECT_EQ(manager.Filename(), Path(c.Name));
    // At least one announcement is required; how many come, and with which names, is left open.
    EXPECT_FALSE(renamed.empty());
    // Opening fills the font and its export settings, yet neither may count as a change the user
    // would be asked to save.
    EXPECT_FALSE(manager.Project().IsDirty());
    EXPECT_FALSE(manager.Project().ExportSettingsDirty());
  }
}

// The command-line driver opens through the controller too; the CJK member
// only under the full sweep.
TEST_F(FontDocuments, TheDriverOpensAndConvertsThroughTheController) {
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  // The third run writes converted.ttf, which the sanitizer reads after the loop. Path makes
  // nothing for that name, so the file can come only from the driver.
  std::vector<std::vector<std::string>> runs = {
      {"info", Path("legacy.bak")}, {"info", Path("DejaVuSans.woff2")},
      {"convert", Path("DejaVuSans.woff"), Path("converted.ttf")}};
  // The extra argument "2" picks the member of the collection.
  if (FullSweep())
    runs.push_back({"info", test::SystemFont("opentype/noto/NotoSansCJK-Regular.ttc"), "2"});
  for (std::vector<std::string> args : runs) {
    SCOPED_TRACE(args[1]);
    // From here args[0] is the driver, args[1] the command and args[3], where present, the output
    // file or the member index.
    args.insert(args.begin(), driver);
    const test::TProcessResult r = test::RunProcess(args);
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    // The command is tested before the length because a convert run also has four arguments:
    // driver, "convert", input and output. Of the info runs, the one with a member index has four
    // and expects 65535 glyphs, while those with three expect 6253.
    const std::string expected = args[1] == "convert"  ? "written: " + args[3] + "\n"
                                 : args.size() == 4 ? std::string("glyphs: 65535\n")
                                                    : std::string("glyphs: 6253\n");
    EXPECT_NE(r.Output.find(expected), std::string::npos) << r.Output;
  }
  const test::TProcessResult sanitized = test::RunProcess({"ots-sanitize", Path("converted.ttf")});
  EXPECT_EQ(sanitized.ExitCode, 0) << sanitized.Errors;
  // Nothing makes missing.woff, so the driver must end with code 1 and name the file on its error
  // output.
  const test::TProcessResult truncated = test::RunProcess({driver, "info", Path("missing.woff")});
  EXPECT_EQ(truncated.ExitCode, 1);
  EXPECT_EQ(truncated.Errors, "File not found: " + Path("missing.woff") + "\n");
}

TEST_F(FontDocuments, ExportSettingsFollowTheLoadedFont) {
  // The colour key is absent for the plain font and 1, 2 or 3 for the three colour fonts; the
  // kerning key is 1 for all four.
  const struct {
    std::string Name;
    std::string Kerning, Color;
  } cases[] = {
      {"DejaVuSans.ttf", "1", "-"}, {"colr.ttf", "1", "1"}, {"svg.ttf", "1", "2"}, {"svgcpal.ttf", "1", "3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTrueTypeFontManager manager;
    TActionStatus status;
    manager.LoadFontFromFileEx(Path(c.Name), status);
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
    EXPECT_EQ(Ini(manager, "options.ttf", "kerning"), c.Kerning);
    EXPECT_EQ(Ini(manager, "options.ttf", "contours"), "0");
    EXPECT_EQ(Ini(manager, "options.woff", "contours"), "0");
    EXPECT_EQ(Ini(manager, "options.ttf", "color"), c.Color);
    EXPECT_EQ(Ini(manager, "options.woff", "color"), c.Color);
    // No outline format is written for these TrueType fonts, whereas the collection test below
    // expects "1".
    EXPECT_EQ(Ini(manager, "options.ttf", "outlinefmt"), "-");
    // Compared with "0" rather than with a fixed value, so an absent key passes as well.
    EXPECT_NE(Ini(manager, "options.ttf", "psnames"), "0");  // DejaVu has glyph names
    EXPECT_FALSE(manager.Project().ExportSettingsDirty());
  }
}

// The CJK members take seconds each: member 2 by default, all of them under
// the full sweep.
TEST_F(FontDocuments, CollectionMembersKeepTheirOutlinesAndNames) {
  const std::string cjk = test::SystemFont("opentype/noto/NotoSansCJK-Regular.ttc");
  // An empty path means the font is not installed; stopping here gives one plain failure instead
  // of one for each member.
  ASSERT_FALSE(cjk.empty());
  std::vector<int> members = {2};
  if (FullSweep()) members = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (const int member : members) {
    SCOPED_TRACE(member);
    TTrueTypeFontManager manager;
    TActionStatus status;
    manager.LoadFontFromCollection(cjk, member, status);
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
    // The controller has to remember which member it opened, since the file name alone does not
    // identify the font.
    EXPECT_EQ(manager.FontIndex(), member);
    EXPECT_EQ(manager.FontContainer().Count(), 65535);
    EXPECT_EQ(manager.Project().State(), TVXProjectState::psProjectFromFont);
    // This font gives the opposite of DejaVu on three keys: no glyph names, an outline format of
    // "1" and no kerning key.
    EXPECT_EQ(Ini(manager, "options.ttf", "psnames"), "0");
    EXPECT_EQ(Ini(manager, "options.ttf", "outlinefmt"), "1");
    EXPECT_EQ(Ini(manager, "options.woff", "outlinefmt"), "1");
    EXPECT_EQ(Ini(manager, "options.ttf", "kerning"), "-");
    EXPECT_FALSE(manager.Project().ExportSettingsDirty());
  }
}

TEST_F(FontDocuments, BadInputGivesAClearStatus) {
  const std::string& d = fScratch->fPath;
  std::vector<uint8_t> font = test::ReadFileBytes(DejaVu());
  // An sfnt header takes 12 bytes and each table record 16, so 300 bytes have room for 18 records,
  // fewer than this font lists. The read therefore stops inside the directory.
  test::WriteFileBytes(d + "/truncated.ttf", std::vector<uint8_t>(font.begin(), font.begin() + 300));
  std::vector<uint8_t> bak = {'V', 'X', 'B', 'K', 0xFF, 0xFF, 0xFF, 0x00};
  // The header's second word, low byte first, is 0x00FFFFFF or 16777215, while the file ends after
  // 8 + 1000 = 1008 bytes.
  bak.insert(bak.end(), font.begin(), font.begin() + 1000);
  test::WriteFileBytes(d + "/far.bak", bak);
  // A collection of one member whose offset lies past the end.
  std::vector<uint8_t> ttc = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0x7F, 0, 0};
  // The member's offset is 0x007F0000 with its high byte first, or 8323072, far beyond the 400
  // bytes that the file is filled up to.
  ttc.resize(400, 0);
  test::WriteFileBytes(d + "/far.ttc", ttc);
  // A WOFF that claims a larger font than its tables make.
  std::vector<uint8_t> woff = test::ReadFileBytes(Path("DejaVuSans.woff"));
  // Byte 16 is the highest byte of the big-endian size. Setting its bit 0x40 adds 0x40000000, or
  // 1073741824 bytes, to the size the file claims.
  woff[16] ^= 0x40;  // totalSfntSize
  test::WriteFileBytes(d + "/false.woff", woff);
  std::string woffMessage;
  try {
    // The reader is called directly to learn its own message. The status below must repeat that
    // text after the file name, whatever its wording.
    TWOFFImporter reader;
    reader.LoadWOFFFromFile(d + "/false.woff");
  } catch (const std::exception& e) {
    woffMessage = e.what();
  }
  ASSERT_FALSE(woffMessage.empty()) << "the reader accepts the false sizes";
  // A folder that exists but holds nothing a font source would have.
  fs::create_directory(d + "/plain.folder");
  // Damaged files as a user meets them: a font cut short after its first
  // tables, a text named as a font, a font of an unknown flavour, empty files
  // and projects that are none or are cut short.
  const std::vector<uint8_t> noto = test::ReadFileBytes(test::SystemFont("truetype/noto/NotoSans-Regular.ttf"));
  // Checked before the copy, because an iterator moved past the end of a shorter file would be
  // undefined behaviour.
  ASSERT_GT(noto.size(), 3000u);
  // Unlike the 300 bytes of truncated.ttf, 3000 bytes keep the whole table directory, so the
  // failure comes later, at the first table found to lie beyond the end.
  test::WriteFileBytes(d + "/cut.ttf", std::vector<uint8_t>(noto.begin(), noto.begin() + 3000));
  test::WriteFileText(d + "/notes.otf", "This is a text file, not a font.\nIts second line.\n");
  std::vector<uint8_t> flavour = test::ReadFileBytes(test::SystemFont("opentype/cantarell/Cantarell-Regular.otf"));
  ASSERT_GT(flavour.size(), 12u);
  const uint8_t version2[4] = {0, 2, 0, 0};  // sfnt version 2.0 in place of "OTTO"
  // Only the first four bytes change; the tables behind them stay those of a complete font, so the
  // message must come from the version number.
  std::copy(version2, version2 + 4, flavour.begin());
  test::WriteFileBytes(d + "/flavour.otf", flavour);
  test::WriteFileBytes(d + "/empty.ttf", {});
  test::WriteFileBytes(d + "/empty.vfp", {});
  test::WriteFileText(d + "/notes.vfp", "This is a text file, not a project.\n");
  const std::vector<uint8_t> saved = test::ReadFileBytes(Path("saved.vfp"));
  // Thirty bytes are enough to be taken for a project but not to read one, which is why the
  // message differs from that of notes.vfp.
  test::WriteFileBytes(d + "/cut.vfp", std::vector<uint8_t>(saved.begin(), saved.begin() + 30));

  const struct {
    std::string Name;
    std::string Message;  // the status text, or its start when it ends with "*"
  } cases[] = {
      {"truncated.ttf", "Cannot open file " + d + "/truncated.ttf. The font's table directory is cut short."},
      {"cut.ttf", "Cannot open file " + d + "/cut.ttf. The font is cut short: its glyf table lies beyond the end of the file."},
      {"notes.otf", "Cannot open file " + d + "/notes.otf. The file is not a TrueType or OpenType font."},
      {"flavour.otf",
       "Cannot open file " + d + "/flavour.otf. The font contains an unknown sfnt version (version number 2.0)."},
      {"empty.ttf", "Cannot open file " + d + "/empty.ttf. Stream is empty!"},
      {"empty.vfp", "Cannot open file " + d + "/empty.vfp. Unexpected end of file"},
      {"cut.vfp", "Cannot open file " + d + "/cut.vfp. Unexpected end of file"},
      {"notes.vfp", "Cannot open file " + d + "/notes.vfp. File is not a Vellumforge Project File"},
      {"far.bak", "Cannot open file " + d + "/far.bak. The backup's font data offset 16777215 lies outside the file."},
      {"false.woff", "Cannot open file " + d + "/false.woff. " + woffMessage},
      {"missing.ttf", "File not found: " + d + "/missing.ttf"},
      {"plain.folder", d + "/plain.folder cannot be identified as a font folder."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTrueTypeFontManager manager;
    TActionStatus status;
    // The damaged files exist by now, so Path just returns their names; missing.ttf stays missing.
    manager.LoadFontFromFileEx(Path(c.Name), status);
    EXPECT_EQ(status.fResult, TActionResult::arError);
    if (c.Message.back() == '*')
      EXPECT_EQ(status.fInfo.substr(0, c.Message.size() - 1), c.Message.substr(0, c.Message.size() - 1))
          << status.fInfo;
    else
      EXPECT_EQ(status.fInfo, c.Message);
    // After a failure the controller must hold no half-read font.
    EXPECT_EQ(manager.FontContainer().Count(), 0);
  }
  // Under the progress dialog a worker's failure shows in the dialog, and the
  // status only says that it failed: the dialog's text names the file too.
  {
    std::string inDialog;
    // The runner belongs to the class, not to one controller, so it serves each manager made
    // below. It runs the worker to its end before returning and keeps the failure text itself, as
    // the dialog would.
    TTrueTypeFontManager::SetProgressWorkerRunner(
        [&](TProgressThreadEx& aWorker, const std::string&, TActionStatus& aStatus) {
          aWorker.Init();
          aWorker.Start();
          aWorker.WaitFor();
          if (aWorker.FinishedState() == TProgressThreadState::tfError) {
            inDialog = aWorker.FinishedText();
            aStatus.Failed();
          } else {
            aStatus.Success();
          }
        });
    struct TRunnerReset {
      // The runner refers to local variables of this block. Resetting it in a destructor takes it
      // away even when the block is left early, and before inDialog is destroyed.
      ~TRunnerReset() { TTrueTypeFontManager::SetProgressWorkerRunner(nullptr); }
    } reset;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Name + " under the dialog");
      // Otherwise the text of the case before could stand in for one that this case failed to
      // give.
      inDialog.clear();
      TTrueTypeFontManager manager;
      TActionStatus status;
      manager.LoadFontFromFileEx(Path(c.Name), status);
      // What the user reads: the dialog's text, or the message after it.
      const std::string shown = status.fResult == TActionResult::arError ? status.fInfo : inDialog;
      if (c.Message.back() == '*')
        EXPECT_EQ(shown.substr(0, c.Message.size() - 1), c.Message.substr(0, c.Message.size() - 1)) << shown;
      else
        EXPECT_EQ(shown, c.Message);
    }
  }

  const std::string cjk = test::SystemFont("opentype/noto/NotoSansCJK-Regular.ttc");
  // The CJK collection has members 0 to 9, so 10 and -1 are the nearest indexes outside it. The
  // other two rows ask for a member of a plain font and of a collection whose offset points
  // nowhere.
  const struct {
    std::string File;
    int Index;
    std::string Message;
  } members[] = {
      {cjk, 10, "Font collection index out of bounds 10"},
      {cjk, -1, "Font collection index out of bounds -1"},
      {DejaVu(), 1, "Failed to load font 1 from collection " + DejaVu() + "."},
      {d + "/far.ttc", 0, d + "/far.ttc cannot be identified as a font collection file."},
  };
  for (const auto& m : members) {
    SCOPED_TRACE(m.Message);
    TTrueTypeFontManager manager;
    TActionStatus status;
    manager.LoadFontFromCollection(m.File, m.Index, status);
    EXPECT_EQ(status.fResult, TActionResult::arError);
    EXPECT_EQ(status.fInfo, m.Message);
    // Asking for a wrong member leaves the controller as empty as a damaged file does.
    EXPECT_EQ(manager.FontContainer().Count(), 0);
  }
}

// --- sources through fake interchange formats

// Each fake worker notes what it was made for; the UFO one fills the font.
struct TMadeWorkers {
  std::vector<std::string> fLog;
};

// The inherited constructor takes the font and the folder, but the folder is not read: Perform
// makes an empty font whatever it holds.
class TFakeUFO : public TUFOImporterThread {
public:
  using TUFOImporterThread::TUFOImporterThread;
  void Perform() override {
    fFontContainer.Init(false, 8);
    // This flag leads to the "outlinefmt" of "1" that the test expects after a UFO import.
    fFontWasCFF = true;
  }
};

class TFakeGlyphs : public TGlyphsCompilerThread {
public:
  using TGlyphsCompilerThread::TGlyphsCompilerThread;
  // A font whose masters lost their default.
  void Perform() override {
    fFontContainer.Init(false, 8);
    // The worker itself succeeds; the load must notice the missing default afterwards and report
    // "has no default master."
    fFontContainer.FontMasters().SetDefaultMaster(nullptr);
  }
};

class TFakeDesignSpace : public TDesignSpaceImporterThread {
public:
  using TDesignSpaceImporterThread::TDesignSpaceImporterThread;
  // The text raised here must reach the status after the "Cannot open file" prefix and the file
  // name.
  void Perform() override { RaiseError("The designspace names no sources."); }
};

class TFakeFormats : public TInterchangeFormats {
public:
  // The log is held by reference, so it must outlive these formats; the test takes them out again
  // before its log goes out of scope.
  explicit TFakeFormats(TMadeWorkers& aMade) : fMade(aMade) {}
  std::unique_ptr<TUFOImporterThread> NewUFOImporterThread(TFontContainer& aFont, const std::string& aFolder) override {
    // The folder is noted as it arrives, which shows whether the controller passed the folder or
    // the file inside it.
    fMade.fLog.push_back("ufo " + aFolder);
    return TThreadEx::New<TFakeUFO>(aFont, aFolder);
  }
  std::unique_ptr<TDesignSpaceImporterThread> NewDesignSpaceImporterThread(TFontContainer& aFont,
                                                                           const std::string& aFile) override {
    fMade.fLog.push_back("designspace " + aFile);
    return TThreadEx::New<TFakeDesignSpace>(aFont, aFile);
  }
  std::unique_ptr<TGlyphsCompilerThread> NewGlyphsCompilerThread(TFontContainer& aFont) override {
    // This maker receives no path, so the entry is the bare word for a Glyphs file and for a
    // Glyphs package alike.
    fMade.fLog.push_back("glyphs");
    return TThreadEx::New<TFakeGlyphs>(aFont);
  }
  TMadeWorkers& fMade;
};

// A Glyphs source that imports, with errors in its feature code, reported
// on the main thread as the real worker reports them.
class TFakeGlyphsWithErrors : public TGlyphsCompilerThread {
public:
  using TGlyphsCompilerThread::TGlyphsCompilerThread;
  void Perform() override {
    fFontContainer.Init(false, 8);
    // The closure takes text by reference, so each message must have been delivered before the
    // loop moves to the next.
    for (const char* text : {"Feature code (1: 5): first", "Feature code (2: 7): second"})
      Synchronize("DoOnMessage", [&] { OnMessage(TCompilerMessageKind::cmkError, text, 0, 0); });
    // A message of another kind among the errors: the text shown to the user must leave it out.
    Synchronize("DoOnMessage", [&] { OnMessage(TCompilerMessageKind::cmkWarning, "left out", 0, 0); });
  }
};

// Only the Glyphs maker is replaced; the other formats keep what the base class does.
class TFakeGlyphsFormats : public TInterchangeFormats {
public:
  std::unique_ptr<TGlyphsCompilerThread> NewGlyphsCompilerThread(TFontContainer& aFont) override {
    return TThreadEx::New<TFakeGlyphsWithErrors>(aFont);
  }
};

TEST_F(FontDocuments, ASourcesErrorsAreShownTogetherAfterItsImport) {
  const std::string file = fScratch->fPath + "/Errors.glyphs";
  // The content does not matter, because the fake worker never reads it, but the file must exist
  // to be opened.
  std::ofstream(file) << "x";
  // The formats are shared by the whole program, so the ones in place are kept and put back after
  // the load.
  auto previous = SetInterchangeFormats(std::make_unique<TFakeGlyphsFormats>());
  std::vector<std::string> shown;
  TFontDocumentHooks hooks;
  hooks.fShowError = [&](const std::string& aMessage) { shown.push_back(aMessage); };
  TTrueTypeFontManager::SetFontDocumentHooks(std::move(hooks));
  TTrueTypeFontManager manager;
  TActionStatus status;
  manager.LoadFontFromFileEx(file, status);
  // The hook writes to the local list, so it is removed before that list goes out of scope, and
  // ahead of the assertion that could end the test early.
  TTrueTypeFontManager::SetFontDocumentHooks({});
  SetInterchangeFormats(std::move(previous));
  EXPECT_TRUE(status.IsSuccessful()) << status.fInfo;
  // Two errors were raised but the user sees one message, which joins them line by line under one
  // heading.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0],
            "The Glyphs source was opened, but parts of it have errors:\n[Error] : Feature code (1: 5): first\n"
            "[Error] : Feature code (2: 7): second");
  // Three messages were sent and two are kept, the same number as there were errors.
  EXPECT_EQ(manager.LoadWarnings().size(), 2u);
}

TEST_F(FontDocuments, PicksTheReaderByTheKindOfFileOrFolder) {
  const std::string& d = fScratch->fPath;
  // The folders come first because an output stream does not create them. Loose.ufo stays empty,
  // which is why it is refused later.
  for (const char* folder : {"/Sans.ufo", "/Sans.glyphspackage", "/Loose.ufo"}) fs::create_directory(d + folder);
  for (const char* file : {"/Sans.ufo/metainfo.plist", "/Sans.ufo/lib.plist", "/Sans.glyphspackage/fontinfo.plist",
                           "/Sans.GLYPHS", "/Sans.designspace"})
    std::ofstream(d + file) << "x";
  TMadeWorkers made;
  SetInterchangeFormats(std::make_unique<TFakeFormats>(made));
  // A file inside a UFO stands for its folder: opening Sans.ufo/lib.plist must hand the worker
  // Sans.ufo. The capitals in Sans.GLYPHS show that the case of the extension does not matter.
  const struct {
    std::string Path;
    std::string Worker;
    std::string Message;  // empty: success
  } cases[] = {
      {d + "/Sans.ufo", "ufo " + d + "/Sans.ufo", ""},
      {d + "/Sans.ufo/lib.plist", "ufo " + d + "/Sans.ufo", ""},
      {d + "/Sans.glyphspackage/fontinfo.plist", "glyphs", d + "/Sans.glyphspackage/fontinfo.plist has no default master."},
      {d + "/Sans.glyphspackage", "glyphs", d + "/Sans.glyphspackage has no default master."},
      {d + "/Sans.GLYPHS", "glyphs", d + "/Sans.GLYPHS has no default master."},
      {d + "/Sans.designspace", "designspace " + d + "/Sans.designspace",
       "Cannot open file " + d + "/Sans.designspace. The designspace names no sources."},
      {d + "/Loose.ufo", "", d + "/Loose.ufo cannot be identified as a font folder."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    // The log is shared by all the cases, so it is emptied to hold this case's worker alone.
    made.fLog.clear();
    TTrueTypeFontManager manager;
    TActionStatus status;
    manager.LoadFontFromFileEx(c.Path, status);
    // The whole log is compared, so a second worker tried after the first would fail the test; for
    // Loose.ufo no worker may be made.
    EXPECT_EQ(made.fLog, c.Worker.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Worker});
    EXPECT_EQ(status.fInfo, c.Message);
    EXPECT_EQ(status.IsSuccessful(), c.Message.empty());
    if (status.IsSuccessful()) {
      // The UFO held cubic outlines and no sub- or superscript sizes.
      EXPECT_EQ(Ini(manager, "options.ttf", "outlinefmt"), "1");
      EXPECT_EQ(Ini(manager, "options", "autometrics"), "1");
      // The controller keeps the path it was given, even where the worker received the folder
      // around it.
      EXPECT_EQ(manager.Filename(), c.Path);
    }
  }
  // Takes out the fakes, which refer to the local log, and sets up the checks below, where no
  // formats are present.
  SetInterchangeFormats(nullptr);
  // Without the formats a source is an error status, not an exception.
  TTrueTypeFontManager manager;
  TActionStatus status;
  manager.LoadFontFromFileEx(d + "/Sans.ufo", status);
  EXPECT_EQ(status.fResult, TActionResult::arError);
  EXPECT_EQ(status.fInfo, "UFO import is not available.");
  EXPECT_FALSE(manager.SaveFontToUFO(d + "/out.ufo"));
  std::string shown;
  TFontDocumentHooks hooks;
  // InstallFont returns nothing that is looked at here, so its message is caught through the hook.
  hooks.fShowError = [&](const std::string& aMessage) { shown = aMessage; };
  TTrueTypeFontManager::SetFontDocumentHooks(std::move(hooks));
  manager.InstallFont();
  TTrueTypeFontManager::SetFontDocumentHooks({});
  EXPECT_EQ(shown, "The font installation wizard is not available.");
  // The extension is compared without regard to case, and only the last one counts: "b.vfp.ttf" is
  // a font, not a project.
  EXPECT_TRUE(TTrueTypeFontManager::IsProjectFileName("/a/b.BcK"));
  EXPECT_FALSE(TTrueTypeFontManager::IsProjectFileName("/a/b.vfp.ttf"));
  EXPECT_FALSE(manager.SaveFontToGlyphs(d + "/out.glyphs"));
}

// --- exports

// The run without glyph ids: clusters, offsets and advances.
std::string RunShape(const std::string& aRun) {
  return std::regex_replace(aRun.substr(0, aRun.find('\n')), std::regex("[0-9]+=([0-9]+@)"), "$1");
}

// The extension includes its dot and must match fully, so ".woff" does not find a ".woff2" file.
// The result is empty if nothing matches; with several matches the last one listed is returned, so
// the folder should hold one.
std::string OnlyFileIn(const std::string& aFolder, const std::string& aExtension) {
  std::string found;
  for (const auto& entry : fs::directory_iterator(aFolder))
    if (entry.path().extension() == aExtension) found = entry.path().string();
  return found;
}

TEST_F(FontDocuments, ExportsPassTheSanitizerAndShapeAsTheSource) {
  TTrueTypeFontManager manager;
  TActionStatus status;
  manager.LoadFontFromFileEx(DejaVu(), status);
  ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
  // These names are unknown to Path, so it only joins them to the scratch folder; the folders are
  // made next.
  const std::string desktop = Path("desktop"), web = Path("web");
  fs::create_directory(desktop);
  fs::create_directory(web);
  // A reference into the project, so the values written here are those that the exports read.
  TMemIniFileEx& ini = manager.Project().ExportSettings();
  ini.WriteString("options.ttf", "path", desktop);
  ini.WriteString("options.woff", "path", web);
  // With this value the web export must write both a WOFF and a WOFF2 file, as the two searches
  // below require.
  ini.WriteInteger("options.woff", "versions", 0);
  // An export works on the open font, so the history is counted before and after to show that it
  // leaves no step behind.
  const int undoCount = manager.UndoRedoRepeat().UndoCount();
  ASSERT_TRUE(manager.ExportFontDesktop());
  ASSERT_TRUE(manager.ExportFontWoff());
  EXPECT_EQ(manager.UndoRedoRepeat().UndoCount(), undoCount);

  // The exporter chooses the file names, so the results are found by their extensions.
  const std::string ttf = OnlyFileIn(desktop, ".ttf"), woff = OnlyFileIn(web, ".woff"),
                    woff2 = OnlyFileIn(web, ".woff2");
  ASSERT_FALSE(ttf.empty());
  ASSERT_FALSE(woff.empty());
  ASSERT_FALSE(woff2.empty());
  ASSERT_EQ(RunDocumentsPeer({"unwoff", woff, web + "/from-woff.ttf"}).ExitCode, 0);
  ASSERT_EQ(test::RunProcess({"woff2_decompress", woff2}).ExitCode, 0);
  // woff2_decompress writes a .ttf beside its input; the six characters of ".woff2" are cut off to
  // build that name.
  const std::string fromWoff2 = woff2.substr(0, woff2.size() - 6) + ".ttf";
  // The text calls for kerning pairs, ligatures, a fraction and letters with marks, so a lost
  // layout table or mapping changes the run.
  const std::string text = "Quick zephyrs blow, vexing daft Jim. AVAWAY fi ffl 1/2 \u00C5ngstr\u00F6m \u0130stanbul";
  const std::string expected = RunShape(test::HbShape(DejaVu(), text).Output);
  // Two failed runs of hb-shape would both give an empty text and compare as equal.
  ASSERT_FALSE(expected.empty());
  for (const std::string& file : {ttf, woff, woff2}) {
    SCOPED_TRACE(file);
    const test::TProcessResult sanitized = test::RunProcess({"ots-sanitize", file});
    EXPECT_EQ(sanitized.ExitCode, 0) << sanitized.Output << sanitized.Errors;
  }
  // Shaping uses the unpacked fonts, while the sanitizer above was given the web files in their
  // packed form.
  for (const std::string& file : {ttf, web + "/from-woff.ttf", fromWoff2}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(RunShape(test::HbShape(file, text).Output), expected);
  }
}

// --- testing and converting through fake font tools

struct TToolCalls {
  std::vector<std::string> fLog;
  std::string fFile;
  bool fFileThere = false;
  mode_t fFolderMode = 0;
  std::vector<double> fScale;  // around type, horizontal, vertical per glyph
};

class TFakeScale : public TTransformFeatureOutlineScale {
public:
  explicit TFakeScale(TToolCalls& aCalls) : fCalls(aCalls) {}
  void Perform(TFontContainer&, int32_t aGlyphIndex) override {
    // The three settings are noted for glyph 0 alone, but each call adds a log entry, so the log's
    // length gives the number of glyphs visited. No outline is changed.
    if (aGlyphIndex == 0) fCalls.fScale = {static_cast<double>(fAroundType), fHorizontal, fVertical};
    fCalls.fLog.push_back("scale");
  }
  TToolCalls& fCalls;
};

class TFakeTools : public TFontTools {
public:
  explicit TFakeTools(TToolCalls& aCalls) : fCalls(aCalls) {}
  void AddFontResource(const std::string& aFileName) override {
    fCalls.fLog.push_back("add");
    fCalls.fFile = aFileName;
    // Measured now, because the file is expected to be gone by the time the test can look. A
    // missing file would make file_size throw.
    fCalls.fFileThere = fs::file_size(aFileName) > 1000;
    struct stat info {};
    // The mask leaves the permission bits without the file type. If stat fails, the mode stays 0
    // and the check for 0700 fails.
    if (stat(fs::path(aFileName).parent_path().c_str(), &info) == 0) fCalls.fFolderMode = info.st_mode & 0777;
  }
  void RemoveFontResource(const std::string& aFileName) override {
    // Removing a path other than the one added gives a different entry, so the log comparison
    // catches a mismatch.
    fCalls.fLog.push_back(aFileName == fCalls.fFile ? "remove" : "remove another");
  }
  void ShowFontTestForm(const std::string& aCaption, const std::string& aFontName, bool aColor) override {
    fCalls.fLog.push_back("show " + aCaption + "/" + aFontName + (aColor ? " colour" : ""));
  }
  std::unique_ptr<TTransformFeatureOutlineScale> NewOutlineScaleTransform() override {
    return std::make_unique<TFakeScale>(fCalls);
  }
  TToolCalls& fCalls;
};

TEST_F(FontDocuments, TestFontDesktopHandsAPrivateCopyToTheTools) {
  // The test copy goes into a subfolder of this one, which therefore has to exist before the
  // controller is asked for it.
  ASSERT_TRUE(ForcePrivateFolder(RuntimeFolder()));
  TToolCalls calls;
  SetFontTools(std::make_unique<TFakeTools>(calls));
  for (const char* file : {"DejaVuSans.ttf", "colr.ttf"}) {
    SCOPED_TRACE(file);
    // Assigning to the same object keeps the reference inside the installed tools valid while
    // emptying the log for the next font.
    calls = {};
    TTrueTypeFontManager manager;
    TActionStatus status;
    manager.LoadFontFromFileEx(Path(file), status);
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
    manager.FontContainer().GlobalMetrics().fFontName.SetDefaultName("Forty Characters Of A Family Name For Tests");
    // Read before the call, because the test raises the counter and names the font after the new
    // value.
    const int32_t before = AppSettings().FontTestID;
    status = manager.TestFontDesktop();
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
    // The family name is cut to its first 26 characters and the number, 10000 plus the raised
    // counter, is put behind it. A counter of 0 gives "Forty Characters Of A Fami10001", 31
    // characters in all.
    const std::string name = "Forty Characters Of A Fami" + std::to_string(before + 1 + 10000);
    const bool colour = std::string(file) == "colr.ttf";
    // The order matters: the font has to be added before the form can show it, and is removed once
    // the form returns.
    EXPECT_EQ(calls.fLog,
              (std::vector<std::string>{"add", "show " + name + "/" + name + (colour ? " colour" : ""), "remove"}));
    EXPECT_EQ(manager.LastTestFontName(), name);
    EXPECT_TRUE(calls.fFileThere);
    EXPECT_EQ(calls.fFolderMode, 0700u);
    EXPECT_EQ(fs::path(calls.fFile).filename().string(), "VX" + std::to_string(before + 10001) + ".ttf");
    EXPECT_EQ(fs::path(calls.fFile).parent_path().parent_path().string(), RuntimeFolder());
    // The private folder goes together with the font, so repeated tests leave nothing behind.
    EXPECT_FALSE(fs::exists(fs::path(calls.fFile).parent_path()));
  }
  SetFontTools(nullptr);
  // Without the tools the export is cleaned away and the status says why.
  TTrueTypeFontManager manager;
  TActionStatus status;
  manager.LoadFontFromFileEx(DejaVu(), status);
  status = manager.TestFontDesktop();
  EXPECT_EQ(status.fInfo, "Adding a font for testing is not available.");
  size_t left = 0;
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix; each match adds one to the count.
  for (const auto& entry : fs::directory_iterator(RuntimeFolder()))
    left += entry.path().filename().string().rfind("vellumforge-test-", 0) == 0;
  EXPECT_EQ(left, 0u);
}

TEST_F(FontDocuments, TestFontWOFFOpensAPageWithTheNameEscaped) {
  ASSERT_TRUE(ForcePrivateFolder(RuntimeFolder()));
  const std::string data = TSystemUtils::GetSettingsFolder() + "WOFFTest";
  fs::create_directories(data);
  // The page, its script and its style sheet are taken from the data folder afresh, so older
  // copies in the settings folder cannot affect the result.
  for (const char* name : {"wofftest.html", "wofftest.js", "wofftest.css"})
    fs::copy_file(std::string(VF_DATA_DIR) + "/WOFFTest/" + name, data + "/" + name,
                  fs::copy_options::overwrite_existing);
  std::string opened;
  TFontDocumentHooks hooks;
  // Catches the address in place of a browser, which also tells the test where the page was
  // written.
  hooks.fOpenAddress = [&](const std::string& aAddress) { opened = aAddress; };
  TTrueTypeFontManager::SetFontDocumentHooks(std::move(hooks));
  TTrueTypeFontManager manager;
  TActionStatus status;
  manager.LoadFontFromFileEx(Path("DejaVuSans.ttf"), status);
  ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
  manager.Project().ExportSettings().WriteBool("options", "autocalcnaming", false);
  // The quote could end an attribute, the closing tag could end a script block and the line break
  // could split a string, so one name tries several places in the page.
  manager.FontContainer().GlobalMetrics().fFontName.SetDefaultName("Odd \"</script><b>\n Sans");
  status = manager.TestFontWOFF();
  TTrueTypeFontManager::SetFontDocumentHooks({});
  ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
  ASSERT_EQ(opened.rfind("file://" + RuntimeFolder() + "/vellumforge-test-", 0), 0u) << opened;
  const std::string page = opened.substr(7);
  const std::string folder = fs::path(page).parent_path().string();
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Both web fonts lie beside the page under the same stem, so changing the extension finds them.
  EXPECT_GT(fs::file_size(fs::path(page).replace_extension(".woff")), 1000u);
  EXPECT_GT(fs::file_size(fs::path(page).replace_extension(".woff2")), 1000u);
  const std::vector<uint8_t> bytes = test::ReadFileBytes(page);
  const std::string html(bytes.begin(), bytes.end());
  // The raw markup must be gone from the page, and the check after it shows that the name was
  // escaped rather than dropped.
  EXPECT_EQ(html.find("</script><b>"), std::string::npos);
  EXPECT_NE(html.find("Odd &quot;&lt;/script&gt;&lt;b&gt;"), std::string::npos);
  // The page has to remain after TestFontWOFF returns so that it can be viewed, so the test clears
  // it away itself. The desktop test counts the folders with this prefix and expects none.
  fs::remove_all(folder);
}

TEST_F(FontDocuments, ForceFontScalesTheTemplateToAThousandUnits) {
  const std::string liberation = test::SystemFont("truetype/liberation2/LiberationSans-Regular.ttf");
  ASSERT_FALSE(liberation.empty());
  TToolCalls calls;
  SetFontTools(std::make_unique<TFakeTools>(calls));
  {
    TTrueTypeFontManager manager;
    TMemoryStream stream;
    stream.LoadFromFile(liberation);
    manager.LoadFontFromStream(stream, TBezierCurve::bcCubicCFF, true);
    TFontContainer& font = manager.FontContainer();
    EXPECT_EQ(font.GlobalMetrics().fUnitsPerEm, 1000);
    // The scale is given in percent: 1000 / 2048 is 0.48828125, hence 48.828125 in both
    // directions.
    EXPECT_EQ(calls.fScale, (std::vector<double>{2, 48.828125, 48.828125}));
    // The scale ran once for each glyph and no other tool was called.
    EXPECT_EQ(static_cast<int>(calls.fLog.size()), font.Count());
    const TFontMaster& master = *font.FontMasters().DefaultMaster();
    // The fake transform changes nothing, so these metrics come from the load itself.
    EXPECT_EQ(master.Metrics().f_hasc, 750);
    EXPECT_EQ(master.Metrics().f_undo, -75);
    EXPECT_EQ(master.MetricsEx().fDescender, -250);
    EXPECT_EQ(Ini(manager, "options.ttf", "outlinefmt"), "1");
    EXPECT_EQ(Ini(manager, "options.woff", "outlinefmt"), "1");
    EXPECT_FALSE(manager.Project().IsDirty());
  }
  SetFontTools(nullptr);
  // The built-in transform: outlines and advances at 1000/2048.
  TTrueTypeFontManager manager, original;
  TMemoryStream stream;
  stream.LoadFromFile(liberation);
  original.LoadFontFromStream(stream, TBezierCurve::bcQuadraticTTF, true);
  // The first load moved the position, so the second has to start again from the beginning of the
  // font.
  stream.SetPosition(0);
  // The two loads differ only in the curve type: the quadratic one keeps 2048 units and serves as
  // the measure for the cubic one.
  manager.LoadFontFromStream(stream, TBezierCurve::bcCubicCFF, true);
  EXPECT_EQ(Ini(original, "options.ttf", "hinting"), "1");
  TGlyphContainer* scaled = manager.FontContainer().CharacterByCodepoint('H')->Glyph();
  TGlyphContainer* source = original.FontContainer().CharacterByCodepoint('H')->Glyph();
  const TDoubleRect a = scaled->Layers().DefaultMaster()->Outline().BoundingBox();
  const TDoubleRect b = source->Layers().DefaultMaster()->Outline().BoundingBox();
  // Half a unit leaves room for rounding to whole units: an advance of 1479 would become 722.17
  // and might be stored as 722.
  EXPECT_NEAR(a.Right, b.Right * 1000 / 2048, 0.5);
  EXPECT_NEAR(a.Top, b.Top * 1000 / 2048, 0.5);
  EXPECT_NEAR(scaled->Layers().DefaultMaster()->Metrics().ValueAW(),
              source->Layers().DefaultMaster()->Metrics().ValueAW() * 1000 / 2048, 0.5);
}

TEST_F(FontDocuments, EncodingConversionsAreOneUndoStepEach) {
  TTrueTypeFontManager manager;
  TActionStatus status;
  manager.LoadFontFromFileEx(Path("DejaVuSans.ttf"), status);
  ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
  TFontContainer& font = manager.FontContainer();
  TqscUndoRedoRepeatStreamer& undo = manager.UndoRedoRepeat();
  // Count, Panose and the glyph of "A" are noted before the conversion; undo must bring back all
  // three.
  const int unicodeCount = font.Characters().Count();
  const TPanose unicodePanose = font.VarInstances()[0].Panose();
  const int32_t glyphA = font.CharacterByCodepoint('A')->Glyph()->GlyphIndex();

  manager.ConvertToSymbol();
  ASSERT_TRUE(font.IsSymbol());
  EXPECT_EQ(undo.UndoCount(), 1);
  // The symbol encoding moves the character up by 0xF000, so 0x41 is found at 0xF041 and must
  // still lead to the same glyph.
  ASSERT_NE(font.CharacterByCodepoint(0xF041), nullptr);
  EXPECT_EQ(font.CharacterByCodepoint(0xF041)->Glyph()->GlyphIndex(), glyphA);
  const int symbolCount = font.Characters().Count();
  const TPanose symbolPanose = font.VarInstances()[0].Panose();
  EXPECT_NE(symbolPanose, unicodePanose);
  // A conversion with nothing to do must not add a step, or one undo would seem to have no effect.
  manager.ConvertToSymbol();  // already a symbol font
  EXPECT_EQ(undo.UndoCount(), 1);

  manager.PerformUndo(1);
  EXPECT_FALSE(font.IsSymbol());
  EXPECT_EQ(font.Characters().Count(), unicodeCount);
  EXPECT_EQ(font.CharacterByCodepoint('A')->Glyph()->GlyphIndex(), glyphA);
  EXPECT_EQ(font.VarInstances()[0].Panose(), unicodePanose);
  // Redo is compared with the values noted after the first conversion, not with fixed numbers, so
  // it must reproduce the same result.
  manager.PerformRedo(1);
  EXPECT_TRUE(font.IsSymbol());
  EXPECT_EQ(font.Characters().Count(), symbolCount);
  EXPECT_EQ(font.VarInstances()[0].Panose(), symbolPanose);

  manager.ConvertToUnicode();
  EXPECT_FALSE(font.IsSymbol());
  // The redo above put the first step back, so this conversion makes the second.
  EXPECT_EQ(undo.UndoCount(), 2);
  ASSERT_NE(font.CharacterByCodepoint('A'), nullptr);
  manager.PerformUndo(1);
  EXPECT_TRUE(font.IsSymbol());
  EXPECT_EQ(font.Characters().Count(), symbolCount);
  // One of the two steps is undone; the conversion to symbol still stands and can be undone in its
  // turn.
  EXPECT_EQ(undo.UndoCount(), 1);
}

TEST(FontDocumentsNewProject, NamesFilesDatesAndEmbeddingFollowTheSettings) {
  // Settings 1, 2 and 3 give the embedding values 8, 4 and 2. Both 0 and 7, which has no entry of
  // its own, give 0.
  const struct {
    int32_t Setting;
    int32_t Embedding;
  } embeddings[] = {{1, 8}, {2, 4}, {3, 2}, {0, 0}, {7, 0}};
  for (const auto& e : embeddings) {
    SCOPED_TRACE(e.Setting);
    AppSettings().DefaultPersFontEmbeddingItemIndex = e.Setting;
    TTrueTypeFontManager manager;
    manager.FontContainer().Init(false, 8);
    manager.InitializeNewProjectProperties("Sample", TFontSubfamilyStyle::fsfsBoldItalic);
    EXPECT_EQ(manager.FontContainer().GlobalMetrics().fFontEmbedding, e.Embedding);
  }
  AppSettings().DefaultPersFontEmbeddingItemIndex = 1;
  AppSettings().DefaultNamingCopyrightIncluded = true;
  // The two placeholders are replaced while the project is set up, so the text has to be in the
  // settings before that call.
  AppSettings().DefaultNamingCopyrightText = "(c) <YEAR> for <Font Family>";
  TTrueTypeFontManager manager;
  manager.FontContainer().Init(false, 8);
  manager.InitializeNewProjectProperties("Sample", TFontSubfamilyStyle::fsfsBold);
  AppSettings().DefaultNamingCopyrightIncluded = false;
  const TGlobalMetrics& metrics = manager.FontContainer().GlobalMetrics();
  // The font file and the project share the stem made of family and style, while the family name
  // itself stays without the style.
  EXPECT_EQ(manager.Filename(), "Sample Bold.ttf");
  EXPECT_EQ(manager.Project().FileName(), "Sample Bold.vfp");
  EXPECT_EQ(metrics.fFontName.GetDefaultName(), "Sample");
  // The revision is stored as 16.16, so 0x10000 is version 1.0.
  EXPECT_EQ(metrics.fFontRevision.Raw(), 0x10000u);
  // Font dates count seconds from the start of 1904 and Unix time from 1970. The 24107 days
  // between them, at 86400 seconds each, make 2082844800.
  const int64_t now1904 = static_cast<int64_t>(std::time(nullptr)) + 2082844800LL;
  // Five seconds allow for the time that passes between setting up the project and reading the
  // clock here.
  EXPECT_NEAR(static_cast<double>(metrics.fCreated), static_cast<double>(now1904), 5);
  EXPECT_EQ(metrics.fCreated, metrics.fModified);
  std::tm local{};
  const std::time_t now = std::time(nullptr);
  localtime_r(&now, &local);
  // The tm_year field counts from 1900, so the year is completed before it is compared with the
  // text that replaced the placeholder.
  EXPECT_EQ(metrics.fNameCopyright.GetDefaultName(), "(c) " + std::to_string(local.tm_year + 1900) + " for Sample");
  EXPECT_EQ(metrics.fNameDescription.GetDefaultName().rfind("This font was created using ", 0), 0u);
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

TEST(PreferredOutlineFormat, FollowsTheSettingAndForFourTheExportSettings) {
  TTrueTypeFontManager manager;
  // The setting is global; the value found here is put back at the end.
  const int32_t saved = AppSettings().ExchangeOutlineFormat;
  // Settings 0 to 3 decide alone: 2 gives quadratic although the export format is 1, and 3 gives
  // cubic although it is 0. Setting 4 follows the export format, 0 for quadratic and 1 for cubic,
  // while 5 gives the same answer as 0.
  const struct {
    int32_t Setting;
    int32_t OutlineFormat;
    TPreferredBezierCurve Expected;
  } cases[] = {{0, 0, TPreferredBezierCurve::pbcAsIsQuadratic}, {1, 0, TPreferredBezierCurve::pbcAsIsCubic},
               {2, 1, TPreferredBezierCurve::pbcQuadraticTTF},  {3, 0, TPreferredBezierCurve::pbcCubicCFF},
               {4, 0, TPreferredBezierCurve::pbcQuadraticTTF},  {4, 1, TPreferredBezierCurve::pbcCubicCFF},
               {5, 1, TPreferredBezierCurve::pbcAsIsQuadratic}};
  for (const auto& c : cases) {
    AppSettings().ExchangeOutlineFormat = c.Setting;
    manager.Project().ExportSettings().WriteInteger("options.ttf", "outlinefmt", c.OutlineFormat);
    EXPECT_EQ(manager.PreferredOutlineFormat(), c.Expected) << c.Setting << " " << c.OutlineFormat;
  }
  AppSettings().ExchangeOutlineFormat = saved;
}

}  // namespace
}  // namespace vf
