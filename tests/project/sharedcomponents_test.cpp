// A font whose composites share their components (lattice_font.py: glyph
// "l0" is two copies of "l1", each of which is two copies of "l2", and so
// on down 30 links, so that "l0" decomposes into 2^30 triangles). Opening
// its project and exporting it as TrueType take the time of its component
// graph, not of its decomposition; a CFF export, which must decompose,
// fails naming the first glyph (in glyph order) too large for an outline.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/peers.h"
#include "vfpaths.h"

namespace vf::test {
namespace {

constexpr int kDepth = 30;

std::string Driver() { return std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio"; }

TEST(SharedComponents, ALatticeOpensAsAProjectExportsAsTrueTypeAndIsRefusedAsCFF) {
  const TScratch scratch("shared_components");
  const std::string font = scratch.fPath + "/lattice.ttf", project = scratch.fPath + "/lattice.vfp";
  const TProcessResult made =
      RunProcess({DebianPython(), FixturePath("lattice_font.py"), std::to_string(kDepth), font});
  ASSERT_EQ(made.ExitCode, 0) << made.Errors;
  const TProcessResult saved = RunProcess({Driver(), "save-project", font, project});
  ASSERT_EQ(saved.ExitCode, 0) << saved.Errors;
  const std::string ttf = scratch.fPath + "/out.ttf";
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    int ExitCode;
    const char* Says;
  } cases[] = {
      {"the project opens", {"info", project}, 0, "glyphs: 32"},
      {"the TrueType export", {"convert", font, ttf}, 0, "outlines: TrueType"},
      {"the CFF export", {"convert", font, scratch.fPath + "/out.otf"}, 1,
       "The glyph \"l0\" decomposes into more than 65535 points"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TProcessResult r = RunProcess([&] {
      std::vector<std::string> args{Driver()};
      args.insert(args.end(), c.Args.begin(), c.Args.end());
      return args;
    }());
    EXPECT_EQ(r.ExitCode, c.ExitCode) << r.Output << r.Errors;
    EXPECT_EQ(r.TermSignal, 0);
    EXPECT_NE((r.Output + r.Errors).find(c.Says), std::string::npos) << r.Output << r.Errors;
  }
  // fontTools reads the boxes written: link i spans the triangle moved by
  // up to 30 - i units, and the font's box is their union with .notdef's.
  const TProcessResult boxes = RunPython(R"PY(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
glyf = f["glyf"]
boxes = [(g.xMin, g.yMin, g.xMax, g.yMax) for g in (glyf[n] for n in f.getGlyphOrder()) if hasattr(g, "xMin")]
for b in boxes[1:]:
    print(*b)
h = f["head"]
union = [min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes)]
print("head", "is" if [h.xMin, h.yMin, h.xMax, h.yMax] == union else "is not", "the union")
)PY",
                                         {ttf});
  ASSERT_EQ(boxes.ExitCode, 0) << boxes.Errors;
  std::ostringstream want;
  want << "0 0 100 100\n";
  for (int i = 0; i < kDepth; ++i) want << "0 0 " << 100 + kDepth - i << " 100\n";
  want << "head is the union\n";
  EXPECT_EQ(boxes.Output, want.str());
}

}  // namespace
}  // namespace vf::test
