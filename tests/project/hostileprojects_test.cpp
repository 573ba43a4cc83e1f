// Hostile project files, made by a script at test time: blocks that inflate
// a thousandfold and more, directory entries sharing one block's bytes, a
// block claiming more than the file, masters whose locations do not match
// the axes. The driver opens each as the editor does, within a second and
// 256 MB, and refuses it with a message naming the file; the document and
// the file stay as they were. Saving removes the temporaries a killed save
// left behind, and the old file survives the kill.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#include "vfpaths.h"

#include <csignal>
#include <iostream>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "foundation/stream.h"
#include "project/vellumforgeproject.h"
#include "project/vellumforgeprojectfile.h"
#include "support/fixtures.h"
#include "support/mutation.h"
#include "support/peers.h"

namespace vf::test {
namespace hostileprojects {

using TBytes = std::vector<uint8_t>;

constexpr double kMaxSeconds = 1.0;
constexpr long kMaxPeakKB = 256 * 1024;

std::string Driver() { return std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio"; }

// Writes one of the script's cases; false when the script failed.
bool MakeFixture(const std::vector<std::string>& aArgs) {
  std::vector<std::string> args{DebianPython(), FixturePath("hostile_projects.py")};
  args.insert(args.end(), aArgs.begin(), aArgs.end());
  const TProcessResult made = RunProcess(args);
  EXPECT_EQ(made.ExitCode, 0) << made.Errors;
  return made.ExitCode == 0;
}

// Opens aFile in a font that already holds a font, as a document's reload
// would: the font and the settings must stay as they were; the message.
std::string RefusedInPlace(const std::string& aFile) {
  TFontContainer font;
  font.Init(false, 0);
  const int glyphs = font.Count();
  TVellumforgeProject project(&font);
  project.SetFileName(aFile);
  const std::string settings = project.ExportSettings().SaveToText();
  std::string message;
  bool ownError = false;
  try {
    project.LoadFromFile();
  } catch (const Exception& e) {
    ownError = true;
    message = e.what();
  } catch (const std::exception& e) {
    message = e.what();
  }
  EXPECT_TRUE(ownError) << aFile << ": " << message;
  EXPECT_EQ(font.Count(), glyphs) << aFile;
  EXPECT_FALSE(font.IsUpdating()) << aFile;
  EXPECT_EQ(project.ExportSettings().SaveToText(), settings) << aFile;
  return message;
}

// The project of the script's small variable font (two axes, three
// masters), saved by the driver; empty when that failed.
std::string VariableProject(const std::string& aFolder) {
  const std::string font = aFolder + "/var.ttf", project = aFolder + "/var.vfp";
  if (!MakeFixture({"varfont", font})) return {};
  const TProcessResult saved = RunProcess({Driver(), "save-project", font, project});
  EXPECT_EQ(saved.ExitCode, 0) << saved.Errors;
  return saved.ExitCode == 0 ? project : std::string();
}

TEST(HostileProjects, RefusedWithinASecondAnd256MBNamingTheFile) {
  TScratch scratch("hostile_projects");
  const std::string& dir = scratch.fPath;
  // The project whose first master the script changes.
  const std::string source = VariableProject(dir);
  ASSERT_FALSE(source.empty());
  const struct {
    const char* fName;
    std::vector<std::string> fArgs;  // the script's case; the file's name goes second
    const char* fMessage;
  } cases[] = {
      // 2 MB inflating to 2 GB of zeros: no FONT block's version.
      {"bomb.vfp", {"bomb", "", "2047"}, "Could not open font project"},
      // The same in a settings block, which holds a few kilobytes.
      {"metabomb.vfp", {"bomb", "", "2047", "META"}, "Could not open font project"},
      {"xprtbomb.vfp", {"bomb", "", "2047", "XPRT"}, "Could not open font project"},
      {"psetbomb.vfp", {"bomb", "", "2047", "PSET"}, "Could not open font project"},
      // A version that reads, then 2 GB of zeros: no section where the header says.
      {"padded.vfp", {"padded", "", "2047"}, "Could not open font project"},
      // Twelve entries over one block of 32 MB: read once, the others refused.
      {"shared.vfp", {"shared", "", "32"}, "Could not open font project"},
      {"claim.vfp", {"claim", ""}, "Substream offset is out of range"},
      {"more.vfp", {"masters", source, "", "1"}, "has 3 coordinates for 2 axes"},
      {"fewer.vfp", {"masters", source, "", "-1"}, "has 1 coordinates for 2 axes"},
  };
  for (const auto& c : cases) {
    const std::string file = dir + "/" + c.fName;
    std::vector<std::string> args = c.fArgs;
    for (std::string& a : args)
      if (a.empty()) a = file;
    ASSERT_TRUE(MakeFixture(args)) << c.fName;
    const TBytes before = ReadFileBytes(file);
    const TProcessResult r = RunProcess({Driver(), "info", file});
    EXPECT_EQ(r.ExitCode, 1) << c.fName << ": " << r.Output << r.Errors;
    EXPECT_EQ(r.TermSignal, 0) << c.fName;
    EXPECT_NE(r.Errors.find(file), std::string::npos) << c.fName << ": " << r.Errors;
    EXPECT_NE(r.Errors.find(c.fMessage), std::string::npos) << c.fName << ": " << r.Errors;
    EXPECT_EQ(r.Errors.find("vector::"), std::string::npos) << c.fName << ": " << r.Errors;
    EXPECT_LT(r.CpuSeconds, kMaxSeconds) << c.fName;
    EXPECT_LT(r.PeakResidentKB, kMaxPeakKB) << c.fName;
    std::cout << c.fName << ": " << before.size() << " bytes, " << r.CpuSeconds << " s, " << r.PeakResidentKB
              << " KB\n";
    RefusedInPlace(file);
    EXPECT_TRUE(ReadFileBytes(file) == before) << c.fName;
  }
}

// Damaged FONT blocks of a variable font (axes, masters, instances and the
// rest) are read or refused with the program's own errors, never a
// library's; and a project whose reader meets one names the file.
TEST(HostileProjects, DamagedVariableFontBlocksRaiseTheProgramsOwnErrors) {
  TScratch scratch("hostile_projects_mutations");
  const std::string source = VariableProject(scratch.fPath);
  ASSERT_FALSE(source.empty());
  TBytes block;
  {
    TVellumforgeProjectFile file;
    ASSERT_TRUE(file.LoadFromFile(source)) << file.LastError();
    TStream* s = file.GetStream(TBlockTagRec::FromName("FONT"));
    ASSERT_NE(s, nullptr);
    block.resize(static_cast<size_t>(s->Size()));
    s->ReadBuffer(block.data(), block.size());
    file.Close();
  }
  const int read = ReadMutations(block, 65, [](const TBytes& aBytes) {
    TFontContainer font;
    TReadOnlyMemoryStream s(aBytes.data(), static_cast<int64_t>(aBytes.size()));
    font.LoadFromProjectStreamEx(s);
    TMemoryStream again;
    font.SaveToProjectStreamEx(again);
  }, 64, 2000);
  EXPECT_GT(read, 0);
}

// --- the container's limits, block by block

TBytes Deflated(const TBytes& aData) {
  TMemoryStream out;
  TMemoryStream in(aData);
  TVellumforgeProjectFile file;
  file.AddFileFromStream(TBlockTagRec::FromName("FONT"), in);
  file.SaveToStream(out);
  file.Close();
  return out.Bytes();
}

struct TRead {
  bool fOk = false;
  std::string fLastError;
  std::vector<size_t> fChecked;  // the sizes the header check saw
  int64_t fSize = -1;            // the FONT block's data, when there is one
};

TRead Read(const TBytes& aContainer, bool aRefuse = false) {
  TRead r;
  TMemoryStream s(aContainer);
  TVellumforgeProjectFile file;
  file.SetBlockHeaderCheck([&](const TBlockTagRec&, const uint8_t*, size_t aSize) {
    r.fChecked.push_back(aSize);
    if (aRefuse) throw Exception("not a block of this kind");
  });
  r.fOk = file.LoadFromStream(s);
  r.fLastError = file.LastError();
  if (TStream* data = file.GetStream(TBlockTagRec::FromName("FONT"))) r.fSize = data->Size();
  file.Close();
  return r;
}

TEST(HostileProjects, ABlockInflatesOnceWithinAThousandTimesItsBytes) {
  // Zeros deflate about 1030 to 1: 8 MB of them are refused, text is read.
  const TRead zeros = Read(Deflated(TBytes(8u << 20, 0)));
  EXPECT_FALSE(zeros.fOk);
  EXPECT_EQ(zeros.fLastError, "The project file is corrupt.");
  EXPECT_EQ(zeros.fSize, -1) << "a refused block hands out nothing";
  // Small blocks may inflate to a megabyte whatever their ratio.
  EXPECT_EQ(Read(Deflated(TBytes(1u << 20, 0))).fSize, 1 << 20);
  TBytes text;
  while (text.size() < (3u << 20)) {
    const std::string line = "glyph " + std::to_string(text.size() % 9973) + " anchor kern\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  const TRead read = Read(Deflated(text));
  EXPECT_TRUE(read.fOk) << read.fLastError;
  EXPECT_EQ(read.fSize, static_cast<int64_t>(text.size()));
  // The check sees the first bytes once, or all of a shorter block.
  EXPECT_EQ(read.fChecked, std::vector<size_t>{TVellumforgeProjectFile::cBlockHeaderCheckSize});
  EXPECT_EQ(Read(Deflated(TBytes(10, 1))).fChecked, std::vector<size_t>{10});
  // A refusal drops the block.
  const TRead refused = Read(Deflated(text), true);
  EXPECT_FALSE(refused.fOk);
  EXPECT_EQ(refused.fSize, -1);
}

TEST(HostileProjects, EntriesSharingStoredBytesAreReadOnce) {
  const TBytes one = Deflated(TBytes(5000, 7));
  // A second entry with the first one's window, and one overlapping it by a byte.
  for (const int shift : {0, 1}) {
    TBytes two(one.begin(), one.begin() + 20);
    const uint32_t count = 2;
    std::memcpy(two.data() + 16, &count, 4);
    two.insert(two.end(), one.begin() + 20, one.begin() + 37);  // the entry
    two.insert(two.end(), one.begin() + 20, one.begin() + 37);
    two.insert(two.end(), one.begin() + 37, one.end());
    uint32_t offset = 0, size = 0;
    std::memcpy(&size, two.data() + 20 + 9, 4);
    offset = 20 + 2 * 17;
    std::memcpy(two.data() + 20 + 13, &offset, 4);
    const uint32_t second = offset + static_cast<uint32_t>(shift) * (size - 1);
    const uint32_t secondSize = shift == 0 ? size : 1;
    std::memcpy(two.data() + 37 + 9, &secondSize, 4);
    std::memcpy(two.data() + 37 + 13, &second, 4);
    two[37] = 'X';  // another tag, so that the first block's data is what GetStream finds
    const TRead r = Read(two);
    EXPECT_FALSE(r.fOk) << shift;
    EXPECT_EQ(r.fLastError, "The project file is corrupt.") << shift;
    EXPECT_EQ(r.fSize, 5000) << shift << ": the first block is read";
    EXPECT_EQ(r.fChecked.size(), 1u) << shift << ": and the other never inflated";
  }
}

// --- saving after a killed save

TEST(HostileProjects, AKilledSaveLeavesTheOldFileAndItsTemporaryGoesOnTheNextSave) {
  TScratch scratch("hostile_projects_save");
  const std::string& dir = scratch.fPath;
  const std::string file = dir + "/font.vfp";
  TFontContainer font;
  font.Init(false, 0);
  TVellumforgeProject project(&font);
  project.SetFileName(file);
  project.SaveToFile();
  const TBytes old = ReadFileBytes(file);

  // A save killed while writing its temporary file, holding its lock as a
  // writer does: the old file is whole, the temporary stays.
  static const char* const kKilledSave =
      "import fcntl, os, signal, sys\n"
      "fd = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)\n"
      "fcntl.flock(fd, fcntl.LOCK_EX)\n"
      "os.write(fd, b'\\x89VFP' + bytes(1 << 20))\n"
      "os.kill(os.getpid(), signal.SIGKILL)\n";
  const std::string stale = dir + "/.font.vfp.Kd9x2Q";
  const TProcessResult killed = RunPython(kKilledSave, {stale});
  EXPECT_EQ(killed.TermSignal, SIGKILL) << killed.Errors;
  EXPECT_TRUE(ReadFileBytes(file) == old);
  ASSERT_TRUE(std::filesystem::exists(stale));

  // A save in progress elsewhere holds its temporary file locked.
  const std::string live = dir + "/.font.vfp.L1ve00";
  const int liveFd = open(live.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(liveFd, 0);
  ASSERT_EQ(flock(liveFd, LOCK_EX), 0);
  // Names that are not this target's temporaries, and a link to a file elsewhere.
  const std::vector<std::string> others = {".other.vfp.Kd9x2Q", ".font.vfp.Kd9x2Qz", "font.vfp.Kd9x2Q",
                                           ".font.vfp.Kd9-2Q"};
  for (const std::string& name : others) WriteFileBytes(dir + "/" + name, {1, 2, 3});
  TScratch away("hostile_projects_away");
  WriteFileBytes(away.fPath + "/kept", {4, 5, 6});
  ASSERT_EQ(symlink((away.fPath + "/kept").c_str(), (dir + "/.font.vfp.L1nk00").c_str()), 0);

  project.ExportSettings().WriteInteger("options.ttf", "hinting", 0);
  EXPECT_TRUE(project.SaveToFile());
  EXPECT_FALSE(std::filesystem::exists(stale)) << "the killed save's temporary file goes";
  EXPECT_TRUE(std::filesystem::exists(live)) << "a save still writing keeps its file";
  for (const std::string& name : others) EXPECT_TRUE(std::filesystem::exists(dir + "/" + name)) << name;
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/.font.vfp.L1nk00"));
  EXPECT_TRUE(ReadFileBytes(away.fPath + "/kept") == (TBytes{4, 5, 6}));
  EXPECT_FALSE(ReadFileBytes(file) == old);
  TFontContainer again;
  TVellumforgeProject reopened(&again);
  reopened.SetFileName(file);
  reopened.LoadFromFile();
  EXPECT_EQ(reopened.ExportSettings().ReadInteger("options.ttf", "hinting", -1), 0);
  close(liveFd);
  // Once its writer is gone, the next save removes it too.
  EXPECT_TRUE(project.SaveToFile());
  EXPECT_FALSE(std::filesystem::exists(live));
}

}  // namespace hostileprojects
}  // namespace vf::test
