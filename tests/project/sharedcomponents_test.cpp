// A font whose composites share their components (lattice_font.py: glyph
// "l0" is two copies of "l1", each of which is two copies of "l2", and so
// on down 30 links, so that "l0" decomposes into 2^30 triangles). Opening
// its project and exporting it as TrueType take the time of its component
// graph, not of its decomposition; a CFF export, which must decompose,
// fails naming the first glyph (in glyph order) too large for an outline.
// What reads the decomposed outline stops at the decomposition budget.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "layout/glyphrun.h"
#include "layout/opentypefeatureset.h"
#include "outline/outlinebase.h"
#include "platform/drawing.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/unicodedata.h"
#include "vfpaths.h"

namespace vf::test {
namespace {

constexpr int kDepth = 30;

std::string Driver() { return std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio"; }

TEST(SharedComponents, ALatticeOpensAsAProjectExportsAsTrueTypeAndIsRefusedAsCFF) {
  const TScratch scratch("shared_components");
  const std::string font = scratch.fPath + "/lattice.ttf", project = scratch.fPath + "/lattice.vfp";
  ASSERT_EQ(MakeFixtureFont("lattice_font.py", {std::to_string(kDepth)}, font), "");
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

// Each way into l0's decomposed outline stops at the decomposition budget:
// its ink box, drawing and hit tests are those of an empty outline, its
// decomposed counts are taken once for each component glyph, the glyph run
// shapes "ab" as HarfBuzz does, decomposing it fails naming it and leaves it
// as it was (also when the triangle at the bottom is made empty, so that no
// point is ever appended, and then it has no outlines), and the release name of l1 (mapped to no code point, as none of
// the glyphs below it is) is the one its own name gives, or within a post
// table's length without one.
TEST(SharedComponents, WhatReadsALatticeDecomposedStopsAtTheBudget) {
  const TScratch scratch("shared_components_budget");
  const std::string path = scratch.fPath + "/lattice.ttf";
  ASSERT_EQ(MakeFixtureFont("lattice_font.py", {std::to_string(kDepth)}, path), "");
  LoadUnicodeScriptData();
  TFontContainer font;
  TOpenTypeImporter importer(font);
  importer.ImportFromFile(path);
  TGlyphContainer* l0 = nullptr;
  ASSERT_TRUE(font.GlyphByName("l0", l0));
  TOutlineBase& outline = *l0->MainOutline();
  const struct {
    const char* Name;
    std::function<void()> Check;
  } cases[] = {
      {"the ink box",
       [&] {
         const TDoubleRect ink = outline.BoundingBoxInk();
         EXPECT_EQ(ink.Left, 0);
         EXPECT_EQ(ink.Top, 0);
         EXPECT_EQ(ink.Right, 0);
         EXPECT_EQ(ink.Bottom, 0);
       }},
      {"the drawing and hit tests",
       [&] {
         TPathData closed, open;
         outline.Elements().AddToPath(closed, open, kIdentityCM, TOutlineDrawOptions{});
         EXPECT_TRUE(closed.IsEmpty());
         EXPECT_TRUE(open.IsEmpty());
         const TOutlineElement& member = *outline.Elements()[0];
         const TDoubleRect box = member.VisualBoundingBox();
         EXPECT_EQ(box.Right - box.Left, 0);
         EXPECT_EQ(member.PointInElement({50, 10}, 1), nullptr);
       }},
      {"the glyph run",
       [&] {
         TGlyphRun run(&font.LayoutFont());
         run.AddString("ab", nullptr);
         run.Prepare(0);
         TOpenTypeFeatureTagRecList tags;
         tags.AddDefaultFeatures();
         run.Shape(font.GetFeatureSet(), tags);
         const TProcessResult peer = HbShape(path, "ab");
         ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
         EXPECT_EQ(run.ToHarfBuzzText() + "\n", peer.Output);
       }},
      {"the decomposed counts",
       [&] {
         EXPECT_EQ(outline.NumberOfCompositePoints(), std::numeric_limits<int32_t>::max());
         EXPECT_EQ(outline.NumberOfCompositeContours(), 1 << kDepth);
         EXPECT_EQ(outline.NumberOfComponentDepth(), kDepth);
         EXPECT_FALSE(outline.AllowValidation());
       }},
      {"decomposing",
       [&] {
         try {
           outline.Decompose();
           ADD_FAILURE() << "decomposed";
         } catch (const EDecompositionTooLarge& e) {
           EXPECT_STREQ(e.what(), "The glyph \"l0\" decomposes into more than 200000 points.");
         }
         EXPECT_EQ(outline.GlyphType(), TGlyphType::gtComposite);
         EXPECT_EQ(outline.Elements().Count(), 2);
         EXPECT_EQ(outline.Elements().ComponentCount(), 2);
       }},
      {"decomposing over an empty base",
       [&] {
         TGlyphContainer* a = nullptr;
         ASSERT_TRUE(font.GlyphByName("a", a));
         a->MainOutline()->Clear();
         try {
           outline.Decompose();
           ADD_FAILURE() << "decomposed";
         } catch (const EDecompositionTooLarge& e) {
           EXPECT_STREQ(e.what(), "The glyph \"l0\" decomposes into more than 200000 component placements.");
         }
         EXPECT_EQ(outline.Elements().ComponentCount(), 2);
       }},
      {"whether it has outlines over an empty base", [&] { EXPECT_FALSE(outline.HasOutlines()); }},
      {"the release name",
       [&] {
         TGlyphContainer* l1 = nullptr;
         ASSERT_TRUE(font.GlyphByName("l1", l1));
         EXPECT_EQ(l1->ReleaseName(), "l1");
         for (int32_t i = 0; i < font.Count(); ++i)
           if (font.Items(i)->fName != "a") font.Items(i)->fName.clear();
         EXPECT_LE(l1->ReleaseName().size(), 255u);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Check();
  }
  ClearUnicodeScriptData();
}

// A component outline found too large to decompose is known to be so: l0
// drawn again, a glyph using it drawn again, a member's box and a probe of
// the outline stop at once, without running through the budget again, and
// read as before. Once a glyph below changes through the font (l10 made one
// copy of "a", so that l0 is 2^10 triangles), each is worked out again and
// reads what the outline now decomposes into.
TEST(SharedComponents, AnOutlineFoundTooLargeStaysSoUntilAGlyphBelowChanges) {
  const TScratch scratch("shared_components_known");
  const std::string path = scratch.fPath + "/lattice.ttf";
  ASSERT_EQ(MakeFixtureFont("lattice_font.py", {std::to_string(kDepth)}, path), "");
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path);
  TGlyphContainer *l0 = nullptr, *l10 = nullptr, *a = nullptr;
  ASSERT_TRUE(font.GlyphByName("l0", l0));
  ASSERT_TRUE(font.GlyphByName("l10", l10));
  ASSERT_TRUE(font.GlyphByName("a", a));
  font.BeginUpdate();
  TGlyphContainer* user = font.AddGlyph();
  user->SetName("user");
  ASSERT_TRUE(user->MainOutline()->AddGlyphMember(a));
  ASSERT_TRUE(user->MainOutline()->AddGlyphMember(l0));
  font.EndUpdate();
  TOutlineBase& outline = *l0->MainOutline();
  const auto drawn = [](TOutlineBase& aOutline) {
    TPathData closed, open;
    aOutline.Elements().AddToPath(closed, open, kIdentityCM, TOutlineDrawOptions{});
    return static_cast<int64_t>(closed.Points().size() + open.Points().size());
  };
  const auto decomposed = [](TOutlineBase& aOutline) {
    TOutlineContours contours;
    aOutline.ConvertToSimple(contours);
    int64_t points = 0;
    for (int32_t i = 0; i < contours.Count(); ++i) points += contours[i]->Count();
    return points;
  };
  const struct {
    const char* Name;
    std::function<int64_t()> Read;
    int64_t Before;
    std::function<int64_t()> After;
  } reads[] = {
      {"drawing l0", [&] { return drawn(outline); }, 0, [&] { return decomposed(outline); }},
      {"drawing a glyph using it", [&] { return drawn(*user->MainOutline()); }, 3,
       [&] { return decomposed(*user->MainOutline()); }},
      // l1 moved by one unit spans the triangle moved by up to nine more.
      {"a member's box",
       [&] {
         const TDoubleRect box = outline.Elements()[0]->VisualBoundingBox();
         return static_cast<int64_t>(box.Right - box.Left);
       },
       0, [] { return int64_t{109}; }},
      {"a probe across the outline",
       [&] {
         TCoordinatePoint p;
         return int64_t{outline.HasPointOnOutlineMostLeft(50, p)};
       },
       0, [] { return int64_t{1}; }},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(r.Read(), r.Before);
    const int64_t ranOut = TDecompositionBudget::RanOutCount();
    EXPECT_EQ(r.Read(), r.Before);
    EXPECT_EQ(TDecompositionBudget::RanOutCount(), ranOut);
  }
  font.BeginUpdate();
  TOutlineBase& link = *l10->MainOutline();
  link.Clear();
  ASSERT_TRUE(link.AddGlyphMember(a));
  font.EndUpdate();
  const int64_t ranOut = TDecompositionBudget::RanOutCount();
  for (const auto& r : reads) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(r.Read(), r.After());
  }
  EXPECT_EQ(drawn(outline), 3 << 10);
  EXPECT_EQ(TDecompositionBudget::RanOutCount(), ranOut);
}

// Outlines are drawn from several threads at once (the glyph list paints
// its cells on every core). A thread walking a component that another
// thread walks at the same time must not take that for a cycle of its own
// and draw the component as nothing: every draw of a lattice of 2^8
// triangles, on every thread, draws all of them.
TEST(SharedComponents, ALatticeDrawnOnManyThreadsAtOnceIsWholeOnEach) {
  const TScratch scratch("shared_components_threads");
  const std::string path = scratch.fPath + "/lattice.ttf";
  ASSERT_EQ(MakeFixtureFont("lattice_font.py", {"8"}, path), "");
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path);
  TGlyphContainer* l0 = nullptr;
  ASSERT_TRUE(font.GlyphByName("l0", l0));
  TOutlineBase& outline = *l0->MainOutline();
  const auto drawn = [&] {
    TPathData closed, open;
    outline.Elements().AddToPath(closed, open, kIdentityCM, TOutlineDrawOptions{});
    return closed.Points().size() + open.Points().size();
  };
  const size_t whole = drawn();
  ASSERT_GT(whole, 0u);
  constexpr int kThreads = 8, kDraws = 200;
  std::vector<int> partial(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kDraws; ++i)
        if (drawn() != whole) ++partial[static_cast<size_t>(t)];
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(partial[static_cast<size_t>(t)], 0) << "thread " << t;
}

}  // namespace
}  // namespace vf::test
