// The project document: real fonts saved as project files and read back on
// the load and save workers, judged by an independent Python reader of the
// container and its INI blocks; older projects read through the font
// importer; projects that cannot be read or written, which change nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include "vfpaths.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "foundation/inifile.h"
#include "foundation/stream.h"
#include "foundation/systemutils.h"
#include "foundation/textlines.h"
#include "platform/mainthreadqueue.h"
#include "project/vellumforgeproject.h"
#include "project/vellumforgeprojectfile.h"
#include "project/vellumforgeprojectsettings.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/fontblock.h"
#include "support/mutation.h"
#include "support/peers.h"
#include "variation/fontmasters.h"

namespace vf::test {
namespace {

using TBytes = std::vector<uint8_t>;

// Drives TVellumforgeProject through SaveToFile, LoadFromFile and their worker threads, then
// compares what lands on disk with what the project holds in memory. A project works on a
// TFontContainer handed to it by pointer, so the tests declare the font first and it outlives the
// project. Input files come from ContainerBytes and SmallProjectBytes, and some tests patch single
// fields of those bytes at fixed offsets. StoredBlock and DirectoryCrc read parts of a saved file
// back. After loads that finish, fail or are aborted, the tests look for two things left open: the
// font's update bracket and the file descriptor.
TBlockTagRec Tag(const char* aName) { return TBlockTagRec::FromName(aName); }

// Makes the calling thread the main one for the queue, waits up to 120 seconds for the job, then
// runs the calls still queued for the main thread, so their effects are there when the caller
// checks. A failed ASSERT leaves only this function, so callers test FinishedState themselves.
void RunJob(TProgressThreadEx& aJob) {
  TMainThreadQueue::SetMainThread();
  aJob.Start();
  ASSERT_TRUE(aJob.WaitFor(120000));
  TMainThreadQueue::ProcessPending();
}

// The data of a block of a project file, as the container reads it.
TBytes StoredBlock(const std::string& aFile, const char* aTag) {
  TVellumforgeProjectFile file;
  EXPECT_TRUE(file.LoadFromFile(aFile)) << file.LastError();
  TBytes bytes;
  // A missing block gives no stream and thus the same empty result as a block without data. The
  // bytes are copied out before Close.
  if (TStream* s = file.GetStream(Tag(aTag))) {
    bytes.resize(static_cast<size_t>(s->Size()));
    if (!bytes.empty()) s->ReadBuffer(bytes.data(), bytes.size());
  }
  file.Close();
  return bytes;
}

// The CRC-32 field of the directory entry at aIndex.
uint32_t DirectoryCrc(const std::string& aFile, int aIndex) {
  TFileStream file(aFile, TFileMode::fmOpenRead);
  uint8_t entry[17] = {};
  // The directory follows a 20-byte header and has 17 bytes for each entry, with the CRC at byte 4
  // of the entry. For index 1 the entry starts at 20 + 17 = 37 and its CRC at 41.
  file.SetPosition(20 + 17 * aIndex);
  file.ReadBuffer(entry, sizeof entry);
  uint32_t crc = 0;
  std::memcpy(&crc, entry + 4, 4);
  return crc;
}

uint32_t Crc32(const TBytes& aBytes) {
  TReadOnlyMemoryStream s(aBytes.data(), static_cast<int64_t>(aBytes.size()));
  return StreamCrc32(&s);
}

// Gives the settings in the form the PSET block stores them, so the result serves both to compare
// two projects and to check the block in a saved file.
TBytes SettingsBytes(const TVellumforgeProject& aProject) {
  TMemoryStream s;
  aProject.Settings().SaveToStream(s);
  return s.Bytes();
}

// Whether this process holds a descriptor open on aPath.
bool FileIsOpen(const std::string& aPath) {
  // The links under /proc/self/fd hold resolved absolute paths, so aPath is resolved in the same
  // way before comparing. The weak form also accepts a path whose file does not exist.
  const std::filesystem::path target = std::filesystem::weakly_canonical(aPath);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(entry.path(), error);
    // An entry whose link cannot be read is passed over instead of ending the search with an
    // exception.
    if (!error && link == target) return true;
  }
  return false;
}

// Sorted because a directory is listed in no fixed order. Hidden names are included, so a leftover
// temporary file shows up whatever it is called.
std::vector<std::string> FolderEntries(const std::string& aFolder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(aFolder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Checks the three separate flags as well as IsDirty, so a failure tells which part of the project
// is still marked as changed.
void ExpectClean(const TVellumforgeProject& aProject) {
  EXPECT_FALSE(aProject.IsDirty());
  EXPECT_FALSE(aProject.FontDirty());
  EXPECT_FALSE(aProject.SettingsDirty());
  EXPECT_FALSE(aProject.ExportSettingsDirty());
}

// A container of the blocks, in order, with format major aFormat.
TBytes ContainerBytes(const std::vector<std::pair<const char*, TBytes>>& aBlocks, uint16_t aFormat = 20) {
  std::vector<std::unique_ptr<TMemoryStream>> sources;
  TVellumforgeProjectFile file;
  for (const auto& [tag, data] : aBlocks) {
    // Each stream sits behind its own pointer, so growth of the vector does not move it, and it
    // stays alive until the container has been written.
    sources.push_back(std::make_unique<TMemoryStream>(data));
    file.AddFileFromStream(Tag(tag), *sources.back());
  }
  TMemoryStream out;
  file.SaveToStream(out);
  file.Close();
  TBytes bytes = out.Bytes();
  // The format major is the two bytes at offset 12. It is overwritten after saving, so a container
  // of an older format has the same layout as a current one apart from this number.
  std::memcpy(bytes.data() + 12, &aFormat, 2);
  return bytes;
}

TBytes IniBytes(const TMemIniFile& aIni) {
  TMemoryStream s;
  IniSaveToStream(aIni, s);
  return s.Bytes();
}

// A new font of two glyphs saved as a project file.
TBytes SmallProjectBytes(const std::string& aFile) {
  // The file stays at aFile after its bytes are returned. The abort test depends on that: it
  // ignores the result and loads the file.
  TFontContainer font;
  font.Init(false, 0);
  TVellumforgeProject project(&font);
  project.SetFileName(aFile);
  project.SaveToFile();
  return ReadFileBytes(aFile);
}

// --- round trips of real fonts

struct TRoundTripCase {
  const char* fName;
  const char* fPath;
  int fMember;
  bool fHeavy;  // the 65,535-glyph font: fewer extra checks, and only under VF_FULL_SWEEP=1
};

// GoogleTest finds this function through the argument's namespace and prints the case by its name
// instead of as raw bytes.
void PrintTo(const TRoundTripCase& aCase, std::ostream* aOut) { *aOut << aCase.fName; }

class ProjectRoundTrip : public ::testing::TestWithParam<TRoundTripCase> {};

TEST_P(ProjectRoundTrip, SavedAndReopenedOnTheWorkers) {
  const TRoundTripCase& c = GetParam();
  const std::string path = SystemFont(c.fPath);
  ASSERT_FALSE(path.empty()) << c.fPath << " is not installed";
  const char* sweep = std::getenv("VF_FULL_SWEEP");
  // The check for the installed font comes before this one, so a missing heavy font fails the test
  // even in runs that would skip it.
  if (c.fHeavy && !(sweep && std::string(sweep) == "1")) GTEST_SKIP() << "runs under VF_FULL_SWEEP=1";
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path, c.fMember);
  TScratch scratch(std::string("project_roundtrip_") + c.fName);
  const std::string file = scratch.fPath + "/font.vfp";

  TVellumforgeProject project(&font);
  // Starts from a state other than psSavedProject, so the state checked after saving must have
  // been set by the save.
  project.SetState(TVXProjectState::psProjectFromFont);
  project.SetFileName(file);
  // The path ends in an accented word in UTF-8, so the export settings must carry text beyond
  // ASCII through their UTF-16 form and back.
  project.ExportSettings().WriteString("options.ttf", "path", scratch.fPath + "/export/\xC3\xA9t\xC3\xA9");
  project.Grid().SetMinGridPixel(7);
  // Marks the project as changed, so that ExpectClean after the save proves the flags were cleared
  // and not merely never set.
  project.FontDirtyChanged(true);
  ASSERT_TRUE(project.IsDirty());
  std::vector<int> percents;
  {
    auto saver = TThreadEx::New<TProjectSaveThread>(project);
    saver->SetOnProgress([&](TProgressThreadEx*, const std::string&, int aPercent) { percents.push_back(aPercent); });
    RunJob(*saver);
    ASSERT_EQ(saver->FinishedState(), TProgressThreadState::tfCompleted) << saver->FinishedText();
    EXPECT_TRUE(saver->Saved());
  }
  ExpectClean(project);
  EXPECT_EQ(project.State(), TVXProjectState::psSavedProject);
  EXPECT_EQ(project.Progress(), 100);
  // Percentages may repeat but must not fall: 5, 5, 40 passes, while 40, 5 does not.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  // Must come before the Python reader runs, because that reader puts its extracted blocks into
  // the same folder.
  EXPECT_EQ(FolderEntries(scratch.fPath), std::vector<std::string>{"font.vfp"}) << "no temporary file is left";

  // A second, empty font and its own project, so everything compared below has come from the file
  // and not from memory shared with the first project.
  TFontContainer loaded;
  TVellumforgeProject reopened(&loaded);
  reopened.SetFileName(file);
  {
    auto loader = TThreadEx::New<TProjectLoadThread>(reopened);
    RunJob(*loader);
    ASSERT_EQ(loader->FinishedState(), TProgressThreadState::tfCompleted) << loader->FinishedText();
  }
  EXPECT_FALSE(loaded.IsUpdating());
  EXPECT_FALSE(reopened.ProjectIsLoading());
  EXPECT_FALSE(FileIsOpen(file));
  EXPECT_EQ(reopened.State(), TVXProjectState::psSavedProject);
  EXPECT_EQ(reopened.Name(), "font");
  ExpectClean(reopened);
  ASSERT_EQ(loaded.Count(), font.Count());
  // The reopened font's FONT form against the CRC-32 the directory holds of
  // the stored one, and for the smaller fonts byte for byte against the
  // stored form and the original font's.
  const TBytes reread = FontBlockBytes(loaded);
  // Entry 1 is the FONT block, as a save writes META first; the Python reader confirms that order
  // further down. Comparing checksums avoids reading the stored block a second time, which is all
  // the heavy font gets.
  EXPECT_EQ(Crc32(reread), DirectoryCrc(file, 1)) << "the reopened font's FONT form differs from the stored one";
  if (!c.fHeavy) {
    const TBytes stored = StoredBlock(file, "FONT");
    EXPECT_TRUE(reread == stored) << "the reopened font's FONT form differs from the stored one";
    EXPECT_TRUE(FontBlockBytes(font) == stored) << "the stored FONT form is not the font's";
  }
  EXPECT_EQ(reopened.ExportSettings().SaveToText(), project.ExportSettings().SaveToText());
  EXPECT_EQ(SettingsBytes(reopened), SettingsBytes(project));
  EXPECT_EQ(reopened.Grid().MinGridPixel(), 7);
  EXPECT_EQ(reopened.Meta().Ini().SaveToText(), project.Meta().Ini().SaveToText());
  if (c.fHeavy) return;

  // The independent reader: four blocks in order, good CRCs, and META and
  // XPRT as UTF-16 INI texts with the entries the project holds.
  const TProcessResult r = RunPython(FixtureText("projectfile_peer.py"), {file, scratch.fPath});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_NE(r.Output.find("format 20.0 blocks 4"), std::string::npos) << r.Output;
  EXPECT_EQ(r.Output.find("crc-bad"), std::string::npos) << r.Output;
  for (const char* line : {"0 META 1 ", "1 FONT 1 ", "2 XPRT 0 ", "3 PSET 0 "})
    EXPECT_NE(r.Output.find(line), std::string::npos) << line << "\n" << r.Output;
  // The reader has written each block to the folder as its index and tag, here 3_PSET.bin, so this
  // comparison does not go through the project's own container code.
  EXPECT_EQ(ReadFileBytes(scratch.fPath + "/3_PSET.bin"), SettingsBytes(project));
  const TProcessResult ini = RunPython(FixtureText("projectini_peer.py"),
                                       {scratch.fPath + "/0_META.bin", scratch.fPath + "/2_XPRT.bin"});
  ASSERT_EQ(ini.ExitCode, 0) << ini.Errors;
  std::vector<std::string> expected;
  // The index matches the order of the two files given to the script: 0 for META, 1 for XPRT. An
  // entry metaversion of 1 in section initial is expected as the line "0 [initial] metaversion=1".
  for (int i = 0; i < 2; ++i) {
    const TMemIniFile& source = i == 0 ? project.Meta().Ini() : project.ExportSettings();
    for (const std::string& section : source.ReadSections())
      for (const std::string& key : source.ReadSection(section))
        expected.push_back(std::to_string(i) + " [" + section + "] " + key + "=" + source.ReadString(section, key, ""));
  }
  std::vector<std::string> actual;
  for (const std::string& line : SplitTextLines(ini.Output))
    if (!line.empty()) actual.push_back(line);
  EXPECT_EQ(LineDifference(expected, actual), "");
  for (const char* section : {"initial", "current"}) {
    // The defaults, 0 here and empty text below, differ from what is expected, so a missing key
    // fails just as a wrong value does.
    EXPECT_EQ(project.Meta().Ini().ReadInteger(section, "metaversion", 0), 1) << section;
    EXPECT_EQ(project.Meta().Ini().ReadString(section, "vxversion", ""), TSystemUtils::AppVersion()) << section;
    EXPECT_NE(project.Meta().Ini().ReadString(section, "saved", ""), "") << section;
  }
}

// The last argument turns fName into part of the test's name, where GoogleTest accepts only
// letters, digits and underscores. New cases need a unique name of that kind.
INSTANTIATE_TEST_SUITE_P(Fonts, ProjectRoundTrip,
                         ::testing::Values(TRoundTripCase{"DejaVuSans", "truetype/dejavu/DejaVuSans.ttf", 0, false},
                                           TRoundTripCase{"InterVariable", "truetype/inter-vf/Inter.var.ttf", 0, false},
                                           TRoundTripCase{"NotoSansCJK0", "opentype/noto/NotoSansCJK-Regular.ttc", 0,
                                                          true}),
                         [](const auto& aInfo) { return std::string(aInfo.param.fName); });

// --- older projects

TEST(Project, Format14OpensThroughTheImporterWithUpgradedExportSettings) {
  const TBytes sfnt = ReadFileBytes(SystemFont("truetype/dejavu/DejaVuSansMono.ttf"));
  ASSERT_FALSE(sfnt.empty()) << "fonts-dejavu-core is not installed";
  TMemIniFile xprt;
  for (const char* section : {"options.ttf", "options.woff"}) {
    // Both sections get old-style values: a path that ends in a file name, and numbers that the
    // load is expected to convert, except psnames, which must come through unchanged.
    xprt.WriteString(section, "path", std::string("/home/u/fonts/") + section + "/Mono.ttf");
    xprt.WriteInteger(section, "components", 0);
    xprt.WriteInteger(section, "contours", 1);
    xprt.WriteInteger(section, "files", 1);
    xprt.WriteInteger(section, "psnames", 0);
  }
  const std::string note = "Drawn in 2009 by Z\xE9 \r\nsecond line\r\n";  // Windows-1252 text
  TScratch scratch("project_format14");
  const std::string file = scratch.fPath + "/old.vfp";
  // In this older format the FONT block holds a whole TrueType file, not the FONT form that
  // current projects store. That is why a direct import of the same font can serve as the
  // reference below.
  WriteFileBytes(file, ContainerBytes({{"FONT", sfnt}, {"XPRT", IniBytes(xprt)}, {"NOTE", TBytes(note.begin(), note.end())}}, 14));

  TFontContainer expected;
  TOpenTypeImporter(expected).ImportFromFile(SystemFont("truetype/dejavu/DejaVuSansMono.ttf"));
  TFontContainer font;
  TVellumforgeProject project(&font);
  const std::string initial = project.Meta().Ini().SaveToText();
  project.SetFileName(file);
  {
    auto loader = TThreadEx::New<TProjectLoadThread>(project);
    RunJob(*loader);
    ASSERT_EQ(loader->FinishedState(), TProgressThreadState::tfCompleted) << loader->FinishedText();
  }
  EXPECT_EQ(project.State(), TVXProjectState::psOlderProject);
  EXPECT_EQ(font.Count(), expected.Count());
  EXPECT_EQ(font.Characters().Count(), expected.Characters().Count());
  EXPECT_FALSE(font.IsUpdating());
  EXPECT_FALSE(FileIsOpen(file));
  for (const char* section : {"options.ttf", "options.woff"}) {
    const TMemIniFileEx& ex = project.ExportSettings();
    // The upgrade cuts the file name, so "/home/u/fonts/options.ttf/Mono.ttf" becomes
    // "/home/u/fonts/options.ttf". In the same pass components goes from 0 to 2, while contours
    // and files go from 1 to 0. Reading with -1 as default exposes a key that was dropped.
    EXPECT_EQ(ex.ReadString(section, "path", ""), std::string("/home/u/fonts/") + section) << section;
    EXPECT_EQ(ex.ReadInteger(section, "components", -1), 2) << section;
    EXPECT_EQ(ex.ReadInteger(section, "contours", -1), 0) << section;
    EXPECT_EQ(ex.ReadInteger(section, "files", -1), 0) << section;
    EXPECT_EQ(ex.ReadInteger(section, "psnames", -1), 0) << section << ": the other keys stay";
  }
  EXPECT_TRUE(project.ExportSettingsDirty()) << "the upgraded settings are not saved yet";
  // The single byte E9 becomes the two UTF-8 bytes C3 A9. The space before the first line break is
  // kept, and the final break adds no empty third line. The default master's note holds the same
  // text with plain line feeds.
  EXPECT_EQ(project.UserNotesLegacy(), (std::vector<std::string>{"Drawn in 2009 by Z\xC3\xA9 ", "second line"}));
  EXPECT_EQ(font.FontMasters().DefaultMaster()->Note(), "Drawn in 2009 by Z\xC3\xA9 \nsecond line\n");
  EXPECT_EQ(project.Meta().Ini().SaveToText(), initial) << "without a META block the meta keeps its own start";
}

TEST(Project, FormatVersionsBelow20AreOlderProjects) {
  TScratch scratch("project_format19");
  const std::string file = scratch.fPath + "/small.vfp";
  TBytes bytes = SmallProjectBytes(file);
  const struct {
    uint16_t fFormat;
    TVXProjectState fState;
  } cases[] = {{20, TVXProjectState::psSavedProject}, {19, TVXProjectState::psOlderProject},
               {15, TVXProjectState::psOlderProject}};
  for (const auto& c : cases) {
    // Only the two format bytes change from case to case, so a difference in State can come from
    // nothing else.
    std::memcpy(bytes.data() + 12, &c.fFormat, 2);
    WriteFileBytes(file, bytes);
    TFontContainer font;
    TVellumforgeProject project(&font);
    project.SetFileName(file);
    project.LoadFromFile();
    EXPECT_EQ(project.State(), c.fState) << c.fFormat;
    EXPECT_EQ(font.Count(), 2) << c.fFormat;
    EXPECT_FALSE(project.ExportSettingsDirty()) << c.fFormat << ": no upgrade from format 15 on";
  }
}

// --- input that cannot be read

TEST(Project, UnreadableProjectsChangeNothing) {
  TScratch scratch("project_bad");
  const std::string small = scratch.fPath + "/small.vfp";
  const TBytes good = SmallProjectBytes(small);
  // Keeps just the 20-byte header and clears its last four bytes, the block count.
  TBytes zeroBlocks(good.begin(), good.begin() + 20);
  std::memset(zeroBlocks.data() + 16, 0, 4);
  TBytes badChunk = good;  // the FONT block's first chunk index past the chunk count
  uint32_t fontOffset = 0, chunks = 0;
  // The FONT entry is the second one, at 20 + 17 = 37, and its data offset is stored 13 bytes
  // further on, at 50. The data starts with the chunk count, and the first chunk index follows 8
  // bytes in; setting it equal to the count puts it just out of range.
  std::memcpy(&fontOffset, badChunk.data() + 20 + 17 + 13, 4);
  std::memcpy(&chunks, badChunk.data() + fontOffset, 4);
  std::memcpy(badChunk.data() + fontOffset + 8, &chunks, 4);
  TBytes oddIni = IniBytes(TMemIniFile());
  // UTF-16 text is made of two-byte units, so one extra byte gives a length that cannot be valid.
  oddIni.push_back('x');
  const TBytes fontBlock = StoredBlock(small, "FONT");

  const std::string file = scratch.fPath + "/bad.vfp";
  const struct {
    const char* fWhat;
    TBytes fBytes;
    std::string fError;
  } cases[] = {
      {"no container", TBytes(20, 0), "File is not a Vellumforge Project File"},
      {"no blocks", zeroBlocks, "Could not open font project " + file},
      {"a damaged block", badChunk, "Could not open font project " + file},
      {"no FONT block", ContainerBytes({{"META", IniBytes(TMemIniFile())}}), "Project does not contain a valid font!"},
      {"broken export settings", ContainerBytes({{"FONT", fontBlock}, {"XPRT", oddIni}}), "INI text is not valid UTF-16"},
      {"a FONT block cut short", ContainerBytes({{"FONT", TBytes(fontBlock.begin(), fontBlock.begin() + 100)}}), ""},
  };
  for (const auto& c : cases) {
    WriteFileBytes(file, c.fBytes);
    TFontContainer font;
    TVellumforgeProject project(&font);
    project.SetFileName(file);
    const std::string before = project.ExportSettings().SaveToText();
    // Only Exception is caught. An exception of an unrelated type would leave the test body, and
    // GoogleTest would report it as a failure.
    bool ownError = false;
    std::string message;
    try {
      project.LoadFromFile();
    } catch (const Exception& e) {
      ownError = true;
      message = e.what();
    }
    EXPECT_TRUE(ownError) << c.fWhat;
    // An empty fError accepts any message: for the block cut short, the test asks only that the
    // load fails with an Exception.
    if (!c.fError.empty()) {
      EXPECT_EQ(message, c.fError) << c.fWhat;
    }
    // The case with broken export settings has a good FONT block, so this also requires that a
    // failure in a different block leaves the font empty.
    EXPECT_EQ(font.Count(), 0) << c.fWhat;
    EXPECT_FALSE(font.IsUpdating()) << c.fWhat;
    EXPECT_FALSE(project.ProjectIsLoading()) << c.fWhat;
    EXPECT_FALSE(FileIsOpen(file)) << c.fWhat;
    EXPECT_EQ(project.ExportSettings().SaveToText(), before) << c.fWhat;
  }
  // A missing file is refused by its name.
  TFontContainer font;
  TVellumforgeProject project(&font);
  project.SetFileName(scratch.fPath + "/missing.vfp");
  EXPECT_NE(ExceptionMessage([&] { project.LoadFromFile(); }).find("missing.vfp"), std::string::npos);
}

TEST(Project, TruncatedAndCorruptedProjects) {
  TScratch scratch("project_mutations");
  const std::string file = scratch.fPath + "/small.vfp";
  const TBytes good = SmallProjectBytes(file);
  const int read = ReadMutations(good, 40, [&](const TBytes& aBytes) {
    WriteFileBytes(file, aBytes);
    TFontContainer font;
    TVellumforgeProject project(&font);
    project.SetFileName(file);
    // The checks sit in a destructor so that they run both when LoadFromFile returns and when it
    // throws. Being declared last, check is destroyed first, while the font and the project still
    // exist.
    struct TCheck {
      TFontContainer& fFont;
      const std::string& fFile;
      ~TCheck() {
        EXPECT_FALSE(fFont.IsUpdating());
        EXPECT_FALSE(FileIsOpen(fFile));
      }
    } check{font, file};
    project.LoadFromFile();
  }, 64, 200);
  EXPECT_GT(read, 0);
}

TEST(Project, AnAbortMidLoadClosesTheBracketAndTheFile) {
  TScratch scratch("project_abort");
  const std::string file = scratch.fPath + "/small.vfp";
  SmallProjectBytes(file);
  {
    TFontContainer font;
    TVellumforgeProject project(&font);
    project.SetFileName(file);
    bool aborted = false;
    project.SetOnProgress([&](TVellumforgeProject& aSender, const std::string& aText, bool, int aPercent) {
      // Picks one moment in the middle of the load at which the update bracket and the file are
      // both open, as the next two checks confirm. Changing the progress texts or percentages of
      // the load means changing this condition too.
      if (aText != "Processing" || aPercent != 5) return;
      EXPECT_TRUE(font.IsUpdating());
      EXPECT_TRUE(FileIsOpen(file));
      aSender.LoadAbort();
      aborted = true;
    });
    project.LoadFromFile();
    // Without this check, a load that never reported the chosen moment would run to its end and
    // still pass everything below.
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(font.IsUpdating());
    EXPECT_FALSE(FileIsOpen(file));
    EXPECT_FALSE(project.ProjectIsLoading());
    EXPECT_EQ(font.Count(), 2) << "the font as read so far";
  }
  // The worker aborted before it starts ends as aborted, with both closed;
  // it gives the project's own progress sink back, and the next load of the
  // project runs in full.
  TFontContainer font;
  TVellumforgeProject project(&font);
  project.SetFileName(file);
  int last = 0;
  project.SetOnProgress([&](TVellumforgeProject&, const std::string&, bool, int aPercent) { last = aPercent; });
  {
    auto loader = TThreadEx::New<TProjectLoadThread>(project);
    loader->Abort();
    RunJob(*loader);
    EXPECT_EQ(loader->FinishedState(), TProgressThreadState::tfAbortedByUser);
  }
  EXPECT_EQ(last, 0) << "the worker was the sink while it ran";
  EXPECT_FALSE(font.IsUpdating());
  EXPECT_FALSE(FileIsOpen(file));
  // A fresh container, so the two glyphs counted at the end can only come from this load. The
  // final value of last shows that progress reaches the project's own sink again.
  TFontContainer again;
  project.SetFontContainer(&again);
  project.LoadFromFile();
  EXPECT_EQ(last, 100);
  EXPECT_EQ(again.Count(), 2);
}

// --- saving

// Sets the largest file this process may write for its lifetime.
struct TFileSizeLimit {
  explicit TFileSizeLimit(rlim_t aBytes) {
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error that the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &fOld);
    rlimit limit = fOld;
    // Only the soft limit is lowered. The hard limit stays, which lets the destructor raise the
    // soft one again without special rights.
    limit.rlim_cur = aBytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &fOld); }
  rlimit fOld{};
};

TEST(Project, AFailedSaveLeavesTheOldFileAndMakesNoBackup) {
  TScratch scratch("project_save");
  TScratch temp("project_save_tmp");
  const std::string file = scratch.fPath + "/font.vfp";
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(SystemFont("truetype/dejavu/DejaVuSansMono.ttf"));
  TVellumforgeProject project(&font);
  project.SetFileName(file);
  const char* oldTmp = std::getenv("TMPDIR");
  // Copied into a string because the text returned by getenv may not survive the setenv below.
  // Afterwards oldTmp serves only to tell whether the variable was set.
  const std::string keepTmp = oldTmp ? oldTmp : "";
  // Points the shared temporary folder at an empty one of the test's own, so the check near the
  // end can see whether any save left something there.
  setenv("TMPDIR", temp.fPath.c_str(), 1);
  project.SaveToFile();
  const TBytes first = ReadFileBytes(file);
  ASSERT_GT(first.size(), 4096u);

  // A file that cannot be written in full: an error, the old file as it
  // was, no temporary file and no backup left behind, and still dirty.
  project.ExportSettings().WriteInteger("options.ttf", "hinting", 0);
  project.CreateBackup();
  std::string message;
  {
    // Half the size of the first save, while the project has changed by only one setting, so the
    // write must break off partway. The limit holds for the whole process, hence the narrow scope
    // around the save.
    TFileSizeLimit limit(first.size() / 2);
    message = ExceptionMessage([&] { project.SaveToFile(); });
  }
  EXPECT_NE(message.find("Cannot write"), std::string::npos) << message;
  EXPECT_TRUE(ReadFileBytes(file) == first);
  EXPECT_EQ(FolderEntries(scratch.fPath), std::vector<std::string>{"font.vfp"});
  EXPECT_TRUE(project.IsDirty());
  // A folder that is not there.
  project.SetFileName(scratch.fPath + "/gone/font.vfp");
  // The message shows that the save begins by creating its temporary file in the target's folder,
  // so a missing folder is noticed at that step.
  EXPECT_NE(ExceptionMessage([&] { project.SaveToFile(); }).find("Cannot create a temporary file"), std::string::npos);
  project.SetFileName(file);

  // With a backup asked for, the old file becomes font.bck once the new one is complete.
  project.CreateBackup();
  EXPECT_TRUE(project.SaveToFile());
  // A completed save uses up the request, which is why the later save leaves font.bck alone.
  EXPECT_FALSE(project.BackupRequested());
  EXPECT_EQ(FolderEntries(scratch.fPath), (std::vector<std::string>{"font.bck", "font.vfp"}));
  EXPECT_TRUE(ReadFileBytes(scratch.fPath + "/font.bck") == first);
  EXPECT_EQ(StoredBlock(file, "XPRT"), IniBytes(project.ExportSettings()));
  ExpectClean(project);
  // Without one, the backup stays as it was.
  project.ExportSettings().WriteInteger("options.ttf", "hinting", 1);
  project.SaveToFile();
  EXPECT_TRUE(ReadFileBytes(scratch.fPath + "/font.bck") == first);
  EXPECT_EQ(FolderEntries(temp.fPath), std::vector<std::string>{}) << "nothing is written to the shared temporary folder";
  if (oldTmp) {
    setenv("TMPDIR", keepTmp.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST(Project, ExportSettingWritesMakeTheProjectDirty) {
  // Export settings and dirty flags work without a font container; saving is what needs one, as
  // the last check shows.
  TVellumforgeProject project(nullptr);
  ExpectClean(project);
  TMemIniFileEx& ex = project.ExportSettings();
  ex.BeginUpdate();
  ex.WriteInteger("options.ttf", "opencontours", 1);
  // Ending the update this way keeps the written value but sends no change notice, so the project
  // stays clean. The plain write further down does notify and marks it dirty.
  ex.EndUpdateNoNotify();
  EXPECT_FALSE(project.IsDirty());
  EXPECT_EQ(project.OpenContours(), 1);
  ex.WriteInteger("options.ttf", "opencontours", 0);
  EXPECT_TRUE(project.ExportSettingsDirty());
  EXPECT_TRUE(project.IsDirty());
  project.ClearDirtyAfterLoad();
  ExpectClean(project);
  EXPECT_EQ(ExceptionMessage([&] { project.SaveToFile(); }), "Internal Error: FontContainer not assigned");
}

// --- the command-line driver

TEST(ProjectDriver, SavesAndDescribesAProject) {
  const std::string font = SystemFont("truetype/dejavu/DejaVuSansMono.ttf");
  ASSERT_FALSE(font.empty());
  TScratch scratch("project_driver");
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  const std::string file = scratch.fPath + "/mono.vfp";
  const TProcessResult saved = RunProcess({driver, "save-project", font, file});
  ASSERT_EQ(saved.ExitCode, 0) << saved.Errors;
  EXPECT_NE(saved.Output.find("written: " + file), std::string::npos) << saved.Output;
  const TProcessResult project = RunProcess({driver, "info", file});
  ASSERT_EQ(project.ExitCode, 0) << project.Errors;
  const TProcessResult direct = RunProcess({driver, "info", font});
  ASSERT_EQ(direct.ExitCode, 0) << direct.Errors;
  EXPECT_NE(project.Output.find("project: current\n"), std::string::npos) << project.Output;
  // The summary lines that do not name the file or its tables agree.
  auto summary = [](const std::string& aOutput) {
    std::vector<std::string> lines;
    for (const std::string& line : SplitTextLines(aOutput))
      if (line.rfind("glyphs:", 0) == 0 || line.rfind("cmap:", 0) == 0 || line.rfind("masters:", 0) == 0 ||
          line.rfind("lookups:", 0) == 0 || line.rfind("axes:", 0) == 0 || line.rfind("instances:", 0) == 0)
        lines.push_back(line);
    return lines;
  };
  EXPECT_EQ(summary(project.Output), summary(direct.Output));
  // Six prefixes and six lines: this rules out two summaries that agree only because both are
  // empty or lack the same line.
  EXPECT_EQ(summary(project.Output).size(), 6u);
  // The driver separates its failures by exit code: 2 for a project target named mono.ttf, 1 for
  // an input file that does not exist.
  const TProcessResult bad = RunProcess({driver, "save-project", font, scratch.fPath + "/mono.ttf"});
  EXPECT_EQ(bad.ExitCode, 2);
  const TProcessResult missing = RunProcess({driver, "info", scratch.fPath + "/none.vfp"});
  EXPECT_EQ(missing.ExitCode, 1);
}

}  // namespace
}  // namespace vf::test
