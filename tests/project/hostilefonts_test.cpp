// Small hostile font files (tests/fixtures/hostile_fonts.py) whose counts,
// offsets and lengths each look sound but together would cost seconds and
// gigabytes: the driver's info and open (the editor's File > Open) end within
// a second of CPU and 256 MB with the program's own message naming the file,
// and an open document and the file itself stay as they were.
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

struct THostileFont {
  const char* fName;
  // A part of the error; empty for a file that opens.
  const char* fError;
};

const THostileFont kHostileFonts[] = {
    {"cff-operations.otf", "CFF outlines exceed"},
    {"cff-points.otf", "CFF outlines exceed"},
    {"cff-empty-glyphs.otf", "CFF INDEX of 65535 items holds only 0 bytes"},
    {"cmap-all-code-points.ttf", ""},
    {"loca-one-glyph.ttf", "its glyphs share more glyf data than the table holds"},
    {"woff-inflated.woff", "The WOFF file claims 267386908 bytes of font data, more than its 259970 bytes can"},
    {"woff2-points.woff2", "The WOFF2 file claims 13107501 bytes of font data, more than its 196 bytes can"},
    {"woff2-glyph-points.woff2", "A glyph of the transformed glyf table has 80000 points"},
};

class HostileFonts : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    sScratch = new test::TScratch("hostilefonts");
    const test::TProcessResult made = test::RunPython(test::FixtureText("hostile_fonts.py"), {sScratch->fPath});
    ASSERT_EQ(made.ExitCode, 0) << made.Errors;
  }
  static void TearDownTestSuite() {
    delete sScratch;
    sScratch = nullptr;
  }
  static std::string Path(const char* aName) { return sScratch->fPath + "/" + aName; }
  static test::TScratch* sScratch;
};

test::TScratch* HostileFonts::sScratch = nullptr;

TEST_F(HostileFonts, TheDriverEndsWithinASecondAnd256MBWithTheFileNamed) {
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  for (const THostileFont& c : kHostileFonts) {
    const std::string path = Path(c.fName);
    for (const char* command : {"info", "open"}) {
      SCOPED_TRACE(std::string(command) + " " + c.fName);
      const test::TProcessResult r = test::RunProcess({driver, command, path});
      EXPECT_EQ(r.TermSignal, 0);
      EXPECT_LT(r.CpuSeconds, 1.0);
      EXPECT_LT(r.PeakResidentKB, 256 * 1024);
      if (*c.fError) {
        EXPECT_EQ(r.ExitCode, 1) << r.Output;
        EXPECT_EQ(r.Errors.rfind("Cannot open file " + path + ". ", 0), 0u) << r.Errors;
        EXPECT_NE(r.Errors.find(c.fError), std::string::npos) << r.Errors;
      } else {
        EXPECT_EQ(r.ExitCode, 0) << r.Errors;
      }
    }
  }
  // The format 13 subtable maps as many code points as the table allows:
  // 65,536, 256 a byte of its 76 bytes and 8 a glyph of its two.
  const test::TProcessResult cmap = test::RunProcess({driver, "info", Path("cmap-all-code-points.ttf")});
  EXPECT_NE(cmap.Output.find("cmap: 85008\n"), std::string::npos) << cmap.Output;
}

TEST_F(HostileFonts, AnOpenDocumentAndTheFilesStayAsTheyWere) {
  TMainThreadQueue::SetMainThread();
  const std::string dejavu = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(dejavu.empty());
  TTrueTypeFontManager open;
  TActionStatus status;
  open.LoadFontFromFileEx(dejavu, status);
  ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
  const int glyphs = open.FontContainer().Count();
  const std::string name = open.FontContainer()[3]->Name();
  for (const THostileFont& c : kHostileFonts) {
    SCOPED_TRACE(c.fName);
    const std::string path = Path(c.fName);
    const std::vector<uint8_t> before = test::ReadFileBytes(path);
    std::vector<std::unique_ptr<TTrueTypeFontManager>> managers;
    bool project = false;
    const TActionStatus opened = TTrueTypeFontManager::OpenFontDocument(path, -1, managers, project);
    EXPECT_EQ(opened.IsSuccessful(), !*c.fError) << opened.fInfo;
    EXPECT_EQ(managers.empty(), *c.fError != '\0');
    EXPECT_EQ(test::ReadFileBytes(path), before);
    EXPECT_EQ(open.FontContainer().Count(), glyphs);
    EXPECT_EQ(open.FontContainer()[3]->Name(), name);
  }
}

// A worker that runs out of memory reports it and ends the job as failed;
// the program goes on. Noto Sans CJK under a 250 MB address space runs out
// part of the way through its glyphs (it opens in about 200 MB, its outlines
// pending, so a larger limit may let it through).
TEST(FontLoadWorker, RunningOutOfMemoryIsAReportedFailure) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
  const std::string cjk = test::SystemFont("opentype/noto/NotoSansCJK-Regular.ttc");
  ASSERT_FALSE(cjk.empty());
  const test::TProcessResult r = test::RunProcess(
      {"prlimit", "--as=250000000", std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio", "info", cjk, "0"});
  EXPECT_EQ(r.TermSignal, 0);
  EXPECT_EQ(r.ExitCode, 1) << r.Output;
  EXPECT_EQ(r.Errors, "Cannot open file " + cjk +
                          ". The system is out of memory. Close some applications and try again.\n");
}

}  // namespace
}  // namespace vf
