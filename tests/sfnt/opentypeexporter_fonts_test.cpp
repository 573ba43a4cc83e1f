// Debian's fonts exported through vf-fontio convert and judged by the peers:
// the sanitizer passes the file, fontTools decompiles every table, FreeType
// loads its glyphs, the whole-file sum is 0xB1B0AFBA, every table is aligned
// and its record's checksum right, and hb-shape lays out a few hundred words
// of the font's script exactly as it does with the source (clusters,
// advances and offsets; glyph ids may differ). The 65,535-glyph CJK exports
// run under VF_FULL_SWEEP=1.
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "woffpeer.h"

namespace vf {
namespace {

std::vector<std::string> Lines(const std::string& aText) {
  std::vector<std::string> lines;
  std::istringstream in(aText);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

test::TProcessResult RunExporterPeer(const std::vector<std::string>& aArgs) {
  return test::RunPython(test::FixtureText("exporter_peer.py"), aArgs);
}

struct TExportCase {
  const char* Path;
  int Member;
  const char* Extension;  // ".ttf" or ".otf"
  const char* Script;     // the script of the sample text
  std::vector<std::string> Variations;  // hb-shape locations, "" the default
  bool Sweep = false;                   // only under VF_FULL_SWEEP=1
};

void PrintTo(const TExportCase& aCase, std::ostream* aOut) { *aOut << aCase.Path << aCase.Extension; }

class ExportedFont : public ::testing::TestWithParam<TExportCase> {};

TEST_P(ExportedFont, PassesThePeersAndShapesAsTheSource) {
  const TExportCase& c = GetParam();
  if (c.Sweep && !test::FullSweep()) GTEST_SKIP() << "VF_FULL_SWEEP=1 exports this font";
  const std::string source = test::SystemFont(c.Path);
  ASSERT_FALSE(source.empty()) << c.Path << " is not installed";
  const test::TScratch scratch("exporter_" + test::TestNameOf(std::string(c.Path) + c.Extension));
  const std::string out = scratch.fPath + "/export" + c.Extension;

  test::TProcessResult r = test::RunProcess({std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio", "convert", source, out,
                                             std::to_string(c.Member)});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;

  r = test::RunProcess({"ots-sanitize", out, scratch.fPath + "/clean.bin"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output << r.Errors;

  r = RunExporterPeer({"check", out});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  for (const char* line : {"checksum ok\n", "aligned\n", "tablesums ok\n"})
    EXPECT_NE(r.Output.find(line), std::string::npos) << line << r.Output;
  EXPECT_NE(r.Output.find(std::string("version ") + (std::string(c.Extension) == ".otf" ? "4F54544F" : "00010000")),
            std::string::npos);
  EXPECT_NE(r.Output.find("freetype "), std::string::npos);

  const std::string text = scratch.fPath + "/text.txt";
  r = RunExporterPeer({"text", c.Script, source, "300", "1", text});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  for (const std::string& location : c.Variations) {
    const test::TProcessResult original = RunExporterPeer({"shape", source, text, location});
    ASSERT_EQ(original.ExitCode, 0) << original.Errors;
    const test::TProcessResult exported = RunExporterPeer({"shape", out, text, location});
    ASSERT_EQ(exported.ExitCode, 0) << exported.Errors;
    EXPECT_EQ(test::LineDifference(Lines(original.Output), Lines(exported.Output)), "") << location;
  }
}

const char* const kDejaVu = "truetype/dejavu/DejaVuSans.ttf";
const char* const kNaskh = "truetype/noto/NotoNaskhArabic-Regular.ttf";
const char* const kSansArabic = "truetype/noto/NotoSansArabic-Regular.ttf";
const char* const kDevanagari = "truetype/noto/NotoSansDevanagari-Regular.ttf";
const char* const kCJK = "opentype/noto/NotoSansCJK-Regular.ttc";
const char* const kInter = "truetype/inter-vf/Inter.var.ttf";

INSTANTIATE_TEST_SUITE_P(
    Debian, ExportedFont,
    ::testing::Values(TExportCase{kDejaVu, 0, ".ttf", "latn", {""}}, TExportCase{kDejaVu, 0, ".otf", "latn", {""}},
                      TExportCase{kNaskh, 0, ".ttf", "arab", {""}}, TExportCase{kNaskh, 0, ".otf", "arab", {""}},
                      TExportCase{kDevanagari, 0, ".ttf", "deva", {""}},
                      TExportCase{kDevanagari, 0, ".otf", "deva", {""}},
                      // A variable font is written with TrueType outlines and
                      // shapes as the source at its corners and between them.
                      TExportCase{kInter, 0, ".ttf", "latn", {"", "wght=100", "wght=900", "wght=650,slnt=-5"}},
                      TExportCase{kCJK, 0, ".ttf", "hani", {""}, true},
                      // More glyph names than CFF string ids: written CID-keyed.
                      TExportCase{kCJK, 0, ".otf", "hani", {""}, true}),
    [](const auto& aInfo) { return test::TestNameOf(std::string(aInfo.param.Path) + aInfo.param.Extension); });

// Every component keeps its glyph, its placement (offsets, or the two point
// numbers of a point-matched one) and the flags that describe it, and every
// composite's points land where fontTools places the source's.
struct TComponentCase {
  const char* Name;
  int Components;  // in the source's composites
};

void PrintTo(const TComponentCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class ExportedComponents : public ::testing::TestWithParam<TComponentCase> {};

TEST_P(ExportedComponents, KeepTheSourceRecordsAndPlacement) {
  const TComponentCase& c = GetParam();
  const test::TScratch scratch("exporter_components_" + test::TestNameOf(c.Name));
  std::string source = test::SystemFont(kDejaVu);
  if (std::string(c.Name) == "pointmatched") {
    source = scratch.fPath + "/source.ttf";
    const test::TProcessResult made = RunExporterPeer({"pointmatched", source});
    ASSERT_EQ(made.ExitCode, 0) << made.Errors;
  }
  ASSERT_FALSE(source.empty());
  const std::string out = scratch.fPath + "/export.ttf";
  test::TProcessResult r =
      test::RunProcess({std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio", "convert", source, out});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  r = test::RunProcess({"ots-sanitize", out, scratch.fPath + "/clean.bin"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
  r = RunExporterPeer({"components", source, out});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, "components " + std::to_string(c.Components) + "\ndecomposed 0\n");
}

INSTANTIATE_TEST_SUITE_P(Fonts, ExportedComponents,
                         ::testing::Values(TComponentCase{"DejaVuSans", 5130}, TComponentCase{"pointmatched", 4}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// Noto Sans Arabic's ligatures carry mark anchors on more components than
// its substitutions give them (the 12 of U+FDFD, the 3 of the lam-alef forms,
// the 2 of U+FBFA), so every component must reach the export for marks to
// land where the source puts them.
TEST(ExportedLigatures, KeepTheMarkAnchorsOfEveryComponent) {
  const std::string source = test::SystemFont(kSansArabic);
  if (source.empty()) GTEST_SKIP() << kSansArabic << " is not installed";
  const test::TScratch scratch("exporter_ligature_components");
  const std::string text = scratch.fPath + "/text.txt";
  test::WriteFileText(text,
                      "\uFDFD\u064E\u064E\u064E \uFEF7\u0650\u0650\u0650\u064E \uFBFA\u065C "
                      "\uFEF9\u064E\u064E\u064E \uFEFB\u0651\u064E\u0650\n");
  const test::TProcessResult original = RunExporterPeer({"shape", source, text});
  ASSERT_EQ(original.ExitCode, 0) << original.Errors;
  for (const char* extension : {".ttf", ".otf"}) {
    const std::string out = scratch.fPath + "/export" + extension;
    const test::TProcessResult r =
        test::RunProcess({std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio", "convert", source, out});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    const test::TProcessResult exported = RunExporterPeer({"shape", out, text});
    ASSERT_EQ(exported.ExitCode, 0) << exported.Errors;
    EXPECT_EQ(test::LineDifference(Lines(original.Output), Lines(exported.Output)), "") << extension;
  }
}

// In these fonts a class-based context rule of abvs takes the i sign
// before any glyph of class 0; their class definitions put the dotted circle
// (and in Gujarati the independent vowels and the space) in a class no rule
// uses, so the rule must not fire before them. Written in the chaining
// form, class 0 has to leave those glyphs out: the runs name each glyph by
// its outline.
struct TContextClassCase {
  const char* Path;
  const char* Text;
};

void PrintTo(const TContextClassCase& aCase, std::ostream* aOut) { *aOut << aCase.Path; }

class ExportedContextClasses : public ::testing::TestWithParam<TContextClassCase> {};

TEST_P(ExportedContextClasses, ClassZeroKeepsOutTheClassesNoRuleUses) {
  const TContextClassCase& c = GetParam();
  const std::string source = test::SystemFont(c.Path);
  if (source.empty()) GTEST_SKIP() << c.Path << " is not installed";
  const test::TScratch scratch("exporter_context_classes_" + test::TestNameOf(c.Path));
  const std::string text = scratch.fPath + "/text.txt";
  test::WriteFileText(text, c.Text);
  const std::string out = scratch.fPath + "/export.ttf";
  const test::TProcessResult r =
      test::RunProcess({std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio", "convert", source, out});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  const test::TProcessResult original = RunExporterPeer({"shapeglyphs", source, text});
  ASSERT_EQ(original.ExitCode, 0) << original.Errors;
  const test::TProcessResult exported = RunExporterPeer({"shapeglyphs", out, text});
  ASSERT_EQ(exported.ExitCode, 0) << exported.Errors;
  EXPECT_EQ(test::LineDifference(Lines(original.Output), Lines(exported.Output)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, ExportedContextClasses,
    ::testing::Values(TContextClassCase{kDevanagari, "\u093F \u25CC\u093F \u0915\u093F\n"},
                      TContextClassCase{"truetype/noto/NotoSansGujarati-Regular.ttf",
                                        "\u0ABF \u25CC\u0ABF \u0A95\u0ABF \u0ABF\u0A87\n"}),
    [](const auto& aInfo) { return test::TestNameOf(aInfo.param.Path); });

TEST(VfFontioConvert, RefusesAnUnknownExtensionAndReportsAFailure) {
  const std::string source = test::SystemFont(kDejaVu);
  ASSERT_FALSE(source.empty());
  const test::TScratch scratch("exporter_convert_errors");
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  test::TProcessResult r = test::RunProcess({driver, "convert", source, scratch.fPath + "/x.pdf"});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_NE(r.Errors.find(".ttf, .otf, .woff, .woff2, .ufo, .designspace or .glyphs"), std::string::npos);
  r = test::RunProcess({driver, "convert", scratch.fPath + "/missing.ttf", scratch.fPath + "/x.ttf"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_FALSE(r.Errors.empty());
  r = test::RunProcess({driver, "convert", source, scratch.fPath + "/no/such/folder/x.ttf"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_FALSE(r.Errors.empty());
}

// A CFF export writes no charstring over 65,535 bytes: a glyph whose
// charstring would pass that is refused, naming it, and the target stays as
// it was; one just under it is written and the sanitizer passes the font.
// long_outline_font.py's "long" of 16,214 points takes 65,533 bytes, of
// 16,215 points 65,536; 30,000 points pass the limit by far, and two copies
// of 10,000 points pass it only once decomposed.
TEST(VfFontioConvert, RefusesACharstringOver65535BytesAndWritesOneJustUnder) {
  const test::TScratch scratch("exporter_charstring_limit");
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  const struct {
    const char* Name;
    int Points, Copies;
    const char* Refused;  // the glyph named, or nullptr when the font is written
    bool Previous;        // a file stands at the target before
  } cases[] = {
      {"30000", 30000, 0, "long", false},
      {"two_of_10000", 10000, 2, "copies", true},
      {"one_byte_over", 16215, 0, "long", false},
      {"just_under", 16214, 0, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string font = scratch.fPath + "/" + c.Name + ".ttf", out = scratch.fPath + "/" + c.Name + ".otf";
    const test::TProcessResult made = test::RunProcess(
        {test::DebianPython(), test::FixturePath("long_outline_font.py"), std::to_string(c.Points),
         std::to_string(c.Copies), font});
    ASSERT_EQ(made.ExitCode, 0) << made.Errors;
    if (c.Previous) test::WriteFileText(out, "previous");
    const test::TProcessResult r = test::RunProcess({driver, "convert", font, out});
    if (c.Refused) {
      EXPECT_EQ(r.ExitCode, 1) << r.Output;
      EXPECT_NE(r.Errors.find(std::string("The glyph \"") + c.Refused + "\" needs a charstring of "),
                std::string::npos)
          << r.Errors;
      EXPECT_NE(r.Errors.find("more than the 65535 a charstring can hold."), std::string::npos) << r.Errors;
      if (c.Previous)
        EXPECT_EQ(test::ReadFileText(out), "previous");
      else
        EXPECT_FALSE(std::filesystem::exists(out));
      continue;
    }
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    test::ExpectSanitized(out);
    const test::TProcessResult length = test::RunPython(R"PY(
import sys
from fontTools.ttLib import TTFont
cff = TTFont(sys.argv[1])["CFF "].cff
print(len(cff[cff.fontNames[0]].CharStrings["uni0061"].bytecode))
)PY",
                                                        {out});
    ASSERT_EQ(length.ExitCode, 0) << length.Errors;
    EXPECT_EQ(length.Output, "65533\n");
  }
}

}  // namespace
}  // namespace vf
