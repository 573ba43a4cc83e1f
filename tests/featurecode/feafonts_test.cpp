// FEA glyph classes on Debian's fonts judged by feaLib, and the vf-fea
// driver: its output, and what oversized input costs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "vfpaths.h"

#include "featurecode/opentypecompiler.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/glyphnameranges.h"
#include "layout/opentypefeatureset.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// Compiles one-class FEA texts against installed fonts and compares the glyphs with feaLib's
// reading, then runs the vf-fea program as a child process and judges what it prints and costs.
// For the ranges, a fixed table and pairs drawn from the font's own names form one list of bodies.
// A Python script answers with one verdict line per body, and the same body is compiled here and
// compared by index. The driver tests write their scripts into a scratch folder and check exit
// codes, located messages, peak memory and CPU time against a small baseline run.
const char* const kFEAFonts[] = {"truetype/noto/NotoSans-Regular.ttf", "truetype/dejavu/DejaVuSans.ttf"};

// One class body compiled against a font: the glyph names, or empty with
// the first error.
struct TFEABodyResult {
  // Stays false until both a feature set and the class C exist, so an early return reports failure
  // without further work.
  bool ok = false;
  std::vector<std::string> glyphs;
  std::string error;
};

// Wraps the body as "@C = [body];" and reads class C back from the resulting set. The names are
// copied as strings because the set, a local here, is gone once the function returns.
TFEABodyResult CompileFEABody(TFontContainer& aFont, const std::string& aBody) {
  TFEABodyResult result;
  TOpenTypeCompiler compiler(&aFont.GetFeatureSet());
  compiler.fOutput.SetOnMessage([&](TCompilerMessageLevel l, const std::string& m, int32_t, int32_t) {
    // Only the first error is kept, and warnings are dropped; a body that compiles with warnings
    // still counts as ok.
    if (l == TCompilerMessageLevel::cmlError && result.error.empty()) result.error = m;
  });
  std::unique_ptr<TOpenTypeFeatureSet> set;
  compiler.CompileFeatureSet(TOpenTypeCompilerType::octFEA, "@C = [" + aBody + "];", set);
  if (!set) return result;
  const TGlyphClass* glyphClass = set->fGlyphClasses.GetClassByName("C");
  if (!glyphClass) return result;
  result.ok = true;
  // Class order and repeats are preserved, since the caller compares the joined names as one
  // string.
  for (const TGlyphContainer* g : glyphClass->fGlyphs) result.glyphs.push_back(g->Name());
  return result;
}

std::string JoinFEANames(const std::vector<std::string>& aNames) {
  std::string out;
  for (const std::string& n : aNames) out += (out.empty() ? "" : " ") + n;
  return out;
}

// Pairs of the font's names near each other in glyph order that a range
// analysis (feaLib's or ours) may accept, their reverses now and then, and
// pairs of one length that neither accepts.
std::vector<std::string> FEARangeCandidates(const std::vector<std::string>& aNames) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  // Drops repeated bodies by exact text while keeping the order in which they first appear. "a -
  // c" and "a-c" count as two bodies, as they are tokenized differently.
  auto add = [&](const std::string& aBody) {
    if (seen.insert(aBody).second) out.push_back(aBody);
  };
  const int n = static_cast<int>(aNames.size());
  for (int i = 0; i < n; ++i) {
    // Each name is paired with at most the 23 names after it, so the work grows with the glyph
    // count and not with its square.
    for (int j = i + 1; j < std::min(n, i + 24); ++j) {
      const std::string& a = aNames[i];
      const std::string& b = aNames[j];
      TLoopInfo loop;
      // The loop is only counted when the analysis accepted the pair. The limit of 80 names keeps
      // each expansion short; a longer range falls through to the equal-length branch.
      const bool range = GlyphRangeToLoopInfo(a, b, loop, true) && loop.Count() <= 80;
      if (range) {
        add(a + " - " + b);
        if (i % 7 == 0) add(b + " - " + a);
        if (i % 5 == 0) add(a + "-" + b);
      } else if (a.size() == b.size() && (j - i) % 11 == 1) {
        // With distances from 1 to 23, the remainder test picks those of 1, 12 and 23.
        add(a + " - " + b);
      }
    }
  }
  // An even sample of at most 1,500, in glyph order.
  constexpr size_t kMax = 1500;
  if (out.size() <= kMax) return out;
  std::vector<std::string> sample;
  // Multiplying before dividing spreads the picks over the whole list: of 3,000 bodies, k = 1
  // takes number 2 and k = 1499 takes number 2998. Dividing first would turn 2,000 bodies into a
  // step of 1 and leave out the last 500.
  for (size_t k = 0; k < kMax; ++k) sample.push_back(out[k * out.size() / kMax]);
  return sample;
}

// A form whose verdict is recorded: feaLib's (checked against feaLib live)
// and ours; own marks the forms we read where feaLib refuses.
struct TFEARangeRow {
  // The text between the brackets. It is sent to the Python script as one line, so it must not
  // contain a line break.
  const char* body;
  bool feaLib;
  bool ours;
  const char* own;  // why ours differs, or empty
};

// The rows run against every installed font of kFEAFonts, so an expectation has to hold for each
// of them. A row that ours reads and feaLib refuses needs a reason in its last field, or the test
// reports it as unmarked.
const TFEARangeRow kFEARangeTable[] = {
    {"a - c", true, true, ""},
    {"a-c", true, true, ""},  // no glyph "a-c": split into a range
    {"A - Z", true, true, ""},
    {"a - z", true, true, ""},
    {"c - a", false, false, ""},
    {"a - Z", false, false, ""},
    {"uni0410 - uni0419", true, true, ""},
    {"uni0409 - uni0411", true, true, ""},  // three names, decimal: feaLib's reading
    {"uni0430 - uni0439", true, true, ""},
    {"a - uni0410", false, false, ""},
    {"zero - three", false, true, "digit names (names of different lengths)"},
    {"one - two", false, true, "digit names"},
    {"zero - nine", false, true, "digit names"},
    {"uni0410 - uni041F", false, true, "hexadecimal code point names"},
    {"uni0041 - uni0043", false, true, "names resolved by code point (the font has no glyph uni0041)"},
    {"f - f", false, true, "a range of one glyph"},
};

TEST(FEAFonts, RangesAgreeWithFeaLib) {
  for (const char* relative : kFEAFonts) {
    SCOPED_TRACE(relative);
    const std::string path = test::SystemFont(relative);
    if (path.empty()) {
      std::cout << relative << " is not installed; skipped\n";
      continue;
    }
    TFontContainer font;
    TOpenTypeImporter(font).ImportFromFile(path);
    std::vector<std::string> names;
    for (int i = 0; i < font.Count(); ++i) names.push_back(font.Items(i)->Name());
    std::vector<std::string> cases;
    for (const TFEARangeRow& row : kFEARangeTable) cases.push_back(row.body);
    // Table rows come first in the list, so an index below this count is also an index into
    // kFEARangeTable. Adding the candidates earlier would break that match.
    const size_t tableRows = cases.size();
    for (const std::string& c : FEARangeCandidates(names)) cases.push_back(c);

    test::TScratch scratch("fea-ranges");
    std::string namesText, casesText;
    for (const std::string& n : names) namesText += n + "\n";
    for (const std::string& c : cases) casesText += c + "\n";
    test::WriteFileText(scratch.fPath + "/names.txt", namesText);
    test::WriteFileText(scratch.fPath + "/cases.txt", casesText);
    const test::TProcessResult peer = test::RunPython(test::FixtureText("fea_ranges_peer.py"),
                                                      {scratch.fPath + "/names.txt", scratch.fPath + "/cases.txt"});
    ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
    std::vector<std::string> verdicts;
    std::istringstream lines(peer.Output);
    for (std::string line; std::getline(lines, line);) verdicts.push_back(line);
    // Verdicts are matched to bodies by position alone, so a missing or extra line would shift all
    // that follow; it also keeps verdicts[i] within range.
    ASSERT_EQ(verdicts.size(), cases.size());

    int agreed = 0, bothRefused = 0;
    std::map<std::string, int> own;
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i]);
      const std::string& verdict = verdicts[i];
      // Tests for the prefix "ok ", whose three characters are cut off below: "ok a b c" leaves "a
      // b c" to compare with our joined names.
      const bool feaLibOk = verdict.rfind("ok ", 0) == 0;
      const TFEABodyResult ours = CompileFEABody(font, cases[i]);
      if (i < tableRows) {
        const TFEARangeRow& row = kFEARangeTable[i];
        EXPECT_EQ(feaLibOk, row.feaLib) << verdict;
        EXPECT_EQ(ours.ok, row.ours) << ours.error;
      }
      if (feaLibOk) {
        // A form feaLib expands gives feaLib's glyphs.
        EXPECT_TRUE(ours.ok) << ours.error;
        EXPECT_EQ(JoinFEANames(ours.glyphs), verdict.substr(3));
        ++agreed;
      } else if (!ours.ok) {
        ++bothRefused;
      } else {
        // An own form: feaLib refuses what ours reads.
        TLoopInfo loop;
        // Splits at the first hyphen and trims the spaces around it, so "a - c" and "a-c" both
        // give the ends "a" and "c".
        const size_t dash = cases[i].find('-');
        std::string first = cases[i].substr(0, dash), last = cases[i].substr(dash + 1);
        first.erase(first.find_last_not_of(' ') + 1);
        last.erase(0, last.find_first_not_of(' '));
        GlyphRangeToLoopInfo(first, last, loop, true);
        // Indexed by the numeric value of vLoopType, so the order must follow that enumeration,
        // and a new loop type needs an entry here.
        const char* kinds[] = {"none", "char", "digit", "number", "hex"};
        // A verdict about missing names takes precedence over the loop type when the form is
        // counted.
        const bool byCodePoint = verdict.rfind("missing ", 0) == 0 ||
                                 verdict.find("missing from the glyph set") != std::string::npos;
        const std::string kind = byCodePoint ? "ends or names by code point" : kinds[static_cast<int>(loop.vLoopType)];
        ++own[kind];
        if (i < tableRows) {
          EXPECT_NE(*kFEARangeTable[i].own, 0) << "unmarked own form";
        }
      }
    }
    std::cout << relative << ": " << cases.size() << " forms, " << agreed << " expanded alike, " << bothRefused
              << " refused by both";
    for (const auto& [kind, count] : own) std::cout << ", " << count << " own (" << kind << ")";
    std::cout << "\n";
    // Lower bounds, so that a run in which hardly any range was expanded or refused cannot pass as
    // agreement.
    EXPECT_GT(agreed, 100);
    EXPECT_GT(bothRefused, 50);
  }
}

// --- the driver

std::string VfFeaDriver() { return std::string(VF_BINARY_TESTS_DIR) + "/vf-fea"; }

TEST(FEADriver, PrintsLocatedMessagesAndTheStatus) {
  const std::string font = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (font.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  test::TScratch scratch("vf-fea");
  test::WriteFileText(scratch.fPath + "/x.fea", "@M = [d e];\n");
  // The expected columns follow from this line: the two languagesystem statements with their
  // spaces fill columns 1 to 51, so "@L" starts at 52, its name at 53, and the include statement
  // at 66. Any edit here moves them.
  test::WriteFileText(scratch.fPath + "/main.fea",
                      "languagesystem DFLT dflt; languagesystem latn TRK; @L = [a - c]; include(x.fea);\n");
  test::TProcessResult run = test::RunProcess({VfFeaDriver(), "check", font, scratch.fPath + "/main.fea"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
  const std::vector<std::string> lines = test::NonEmptyLines(run.Output);
  // Stops the test on a different count, because the lines are indexed next.
  ASSERT_EQ(lines.size(), 7u) << run.Output;
  EXPECT_EQ(lines[0], "0:0: status: Compile script");
  EXPECT_EQ(lines[1], "1:66: hint: processing include file: " + scratch.fPath + "/x.fea");
  // The parser base's class check; the included class is located in its file.
  EXPECT_EQ(lines[2], "1:53: warning: Unreferenced class \"L\"");
  EXPECT_EQ(lines[3], "1:2: warning: " + scratch.fPath + "/x.fea: Unreferenced class \"M\"");
  // Only the beginning is compared, as the measured time differs from run to run.
  EXPECT_EQ(lines[4].rfind("0:0: info: Elapsed time: ", 0), 0u);
  EXPECT_EQ(lines[5], "0:0: status: Succeeded");
  EXPECT_EQ(lines[6], "status: succeeded");
  EXPECT_NE(run.Errors.find("peak: "), std::string::npos);

  // The unknown name starts at column 11 of the second line, after "@L = [a - ", which gives the
  // 2:11 expected below.
  test::WriteFileText(scratch.fPath + "/bad.fea", "languagesystem DFLT dflt;\n@L = [a - nosuchglyph];\n");
  run = test::RunProcess({VfFeaDriver(), "check", font, scratch.fPath + "/bad.fea"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Output.find("2:11: error: Syntax error: Glyph \"nosuchglyph\" not found\n"), std::string::npos)
      << run.Output;
  // The leading line break requires the status to start its own line, which a located "0:0:
  // status:" message does not.
  EXPECT_NE(run.Output.find("\nstatus: failed\n"), std::string::npos) << run.Output;

  // Without a script argument the exit code is 2; a script that cannot be found gives 1, like a
  // failed compilation, with text on the error output.
  run = test::RunProcess({VfFeaDriver(), "check", font});
  EXPECT_EQ(run.ExitCode, 2);
  run = test::RunProcess({VfFeaDriver(), "check", font, scratch.fPath + "/none.fea"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_FALSE(run.Errors.empty());
}

// Oversized input stops at a located error; the time and memory it costs
// stay near those of a trivial text.
TEST(FEADriver, OversizedInputCostsLittle) {
  const std::string dejavu = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (dejavu.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  test::TScratch scratch("vf-fea-oversized");
  const std::string folder = scratch.fPath + "/";
  // A font whose two glyphs end a range of a billion names.
  const test::TProcessResult built = test::RunPython(R"PY(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
names = [".notdef", ".null", "nonmarkingreturn", "g000000001", "g999999999"]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(names)
fb.setupCharacterMap({})
glyphs = {n: TTGlyphPen(None).glyph() for n in names}
fb.setupGlyf(glyphs)
fb.setupHorizontalMetrics({n: (500, 0) for n in names})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Range", "styleName": "Regular"})
fb.setupOS2()
fb.setupPost()
fb.save(sys.argv[1])
)PY",
                                                     {folder + "range.ttf"});
  ASSERT_EQ(built.ExitCode, 0) << built.Errors;

  test::WriteFileText(folder + "trivial.fea", "languagesystem DFLT dflt;\n@x = [a];\n");
  // Each class names the one before it twice, so @A1 has 4 glyphs and @A30 would have 2^31, over
  // two billion, from 31 short lines.
  std::string doubling = "@A0 = [a b];\n";
  for (int i = 1; i <= 30; ++i)
    doubling += "@A" + std::to_string(i) + " = [@A" + std::to_string(i - 1) + " @A" + std::to_string(i - 1) + "];\n";
  test::WriteFileText(folder + "doubling.fea", doubling);
  test::WriteFileText(folder + "range.fea", "@B = [g000000001 - g999999999];\n");
  test::WriteFileText(folder + "include.fea", "languagesystem DFLT dflt;\ninclude(big.fea);\n");
  {
    std::FILE* file = std::fopen((folder + "big.fea").c_str(), "wb");
    ASSERT_TRUE(file);
    // The line is 40 bytes long, so the loop writes it 2,621,440 times to reach exactly 100 MiB.
    const std::string line = "@x = [a b c d e f g h i j k l m n o p];\n";
    for (size_t written = 0; written < (size_t{100} << 20); written += line.size())
      std::fwrite(line.data(), 1, line.size(), file);
    // Closing flushes the buffered rest, so the driver run below sees the file at its full size.
    std::fclose(file);
  }
  // The baseline loads DejaVu Sans as well, so the cost of reading that font is part of the figure
  // the oversized runs are measured against.
  const test::TProcessResult base = test::RunProcess({VfFeaDriver(), "check", dejavu, folder + "trivial.fea"});
  ASSERT_EQ(base.ExitCode, 0) << base.Output << base.Errors;
  // The driver's own peak (the wait's figure is at least the test's size).
  auto peakKB = [](const test::TProcessResult& aRun) {
    const size_t at = aRun.Errors.rfind("peak: ");
    return at == std::string::npos ? -1L : std::stol(aRun.Errors.substr(at + 6));
  };
  const long basePeak = peakKB(base);
  ASSERT_GT(basePeak, 0) << base.Errors;
  struct Case {
    const char* font;
    const char* file;
    const char* message;
  } const cases[] = {
      {"dejavu", "doubling.fea", ": error: Syntax error: Glyph classes too large: more than "},
      {"range", "range.fea", "1:7: error: Syntax error: Glyph range \"g000000001 - g999999999\" spans 999999999 names"},
      {"dejavu", "include.fea", "2:1: error: Syntax error: Include file too large: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The comparison goes through std::string because comparing two const char pointers would
    // compare addresses and not text.
    const std::string font = std::string(c.font) == "range" ? folder + "range.ttf" : dejavu;
    const test::TProcessResult run = test::RunProcess({VfFeaDriver(), "check", font, folder + c.file});
    EXPECT_EQ(run.ExitCode, 1) << run.Output << run.Errors;
    EXPECT_NE(run.Output.find(c.message), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("status: failed"), std::string::npos);
    const long peak = peakKB(run);
    std::cout << c.file << ": " << run.CpuSeconds << " s, " << peak << " KB (a trivial text: " << base.CpuSeconds
              << " s, " << basePeak << " KB)\n";
    // A run without a peak figure yields -1, which would pass the upper limit below, so it has to
    // be ruled out first.
    ASSERT_GT(peak, 0) << run.Errors;
    // The glyph budget of a small text and this font is some 4.6 million
    // glyphs, 37 MB of glyph references at most.
    EXPECT_LT(peak, basePeak + 96 * 1024);
    // CPU time is compared rather than elapsed time, so waiting on a busy machine does not count
    // against the driver.
    EXPECT_LT(run.CpuSeconds, base.CpuSeconds + 3.0);
  }
}

}  // namespace
}  // namespace vf
