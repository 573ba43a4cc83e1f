// The outline geometry steps: the stated cases on small glyphs, and on every
// glyph of DejaVu Sans against fontTools' TransformPointPen with the same
// matrix and python3-booleanoperations' union for Join Contours; the
// decomposed composites of DejaVu Sans and Noto Sans against fontTools'
// DecomposingRecordingPen; the mark anchors of Noto Naskh Arabic after
// each step, read back by fontTools from the export.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <iterator>
#include <cstdio>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "geometry/contour.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "support/contourarea.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "tools/transformmetrics.h"
#include "tools/transformoutline.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

// Adds one contour to whatever the outline already holds. The points run bottom left, top left,
// top right, bottom right, so index 1 is the top left corner, which the skew test relies on.
void AddBox(TOutlineBase& aOutline, double aLeft, double aBottom, double aRight, double aTop,
            TBezierCurve aCurve = TBezierCurve::bcQuadraticTTF) {
  TContour& c = aOutline.Elements().AddPath(aCurve)->Contour();
  c.AddNewPointDouble(aLeft, aBottom, true);
  c.AddNewPointDouble(aLeft, aTop, true);
  c.AddNewPointDouble(aRight, aTop, true);
  c.AddNewPointDouble(aRight, aBottom, true);
  aOutline.Changed();
}

// A font of one glyph: a box from (40, 0) to (140, 100), bearings 40 and 60.
struct TBoxFont {
  // The box is drawn at x = 40 already, so its place agrees with the left bearing set last; the
  // advance is 40 + 100 + 60 = 200.
  TBoxFont() {
    Font.Init(false, 8);
    Glyph = Font.AddGlyph();
    Index = Font.Count() - 1;
    Glyph->SetName("box");
    AddBox(Outline(), 40, 0, 140, 100);
    Layer().Metrics().InitSB(40, 60);
  }
  TGlyphLayerMaster& Layer() { return *Glyph->Layers().DefaultMaster(); }
  TOutlineBase& Outline() { return Layer().Outline(); }
  // In this rectangle Top is the smaller y and Bottom the larger, so heights are taken as Bottom -
  // Top.
  TDoubleRect Ink() { return Outline().BoundingBoxInk(); }
  // Uses at(), so a contour that a step has removed raises an exception instead of reading past
  // the end.
  TContour& Contour(int i = 0) { return *Outline().Elements().OutlineContours().at(static_cast<size_t>(i)); }
  // Leaves target and master to Perform's defaults; the target test below passes them explicitly.
  void Run(TBaseTransformFeature& aStep) { aStep.Perform(Font, Index); }
  TFontContainer Font;
  TGlyphContainer* Glyph = nullptr;
  int32_t Index = 0;
};

TEST(TransformOutline, PositionMovesTheChosenCornerToTheGivenPlace) {
  TBoxFont f;
  f.Outline().MoveOutline(-20, 0);  // ink from x = 20
  TTransformFeatureOutlinePosition position;
  // Coverage 1 applies the horizontal value alone. The vertical value is set to 999 so that the
  // check on the lower edge would notice if it were used.
  position.SetCoverage(1);
  position.SetAroundCorner(TCornerKind::ckLeftBottom);
  position.SetHorizontal(50);
  position.SetVertical(999);
  f.Run(position);
  EXPECT_DOUBLE_EQ(f.Ink().Left, 50);
  EXPECT_DOUBLE_EQ(f.Ink().Top, 0);  // the lower edge: not moved vertically
}

TEST(TransformOutline, RotateTurnsAboutTheFixedPointAndLeavesComponents) {
  TBoxFont f;
  // Added after the fixture has taken its index, so Index still names the box glyph.
  TGlyphContainer* other = f.Font.AddGlyph();
  AddBox(other->Layers().DefaultMaster()->Outline(), 0, 0, 10, 10);
  TCompositeMember& member = f.Outline().Elements().AddComponent()->Component();
  member.SetGlyph(other);
  // The matrix is stored row by row, so element 2 is the horizontal offset of the component.
  member.SetMatrix({1, 0, 300, 0, 1, 0, 0, 0, 1});
  // A fifth point on the x axis makes the turn easy to read: a quarter turn counterclockwise about
  // (0, 0) takes (100, 0) to (0, 100).
  f.Contour().AddNewPointDouble(100, 0, true);
  TTransformFeatureOutlineRotate rotate;
  // The stored angle has the opposite sign of the one shown: -90 turns counterclockwise and the
  // summary prints 90.00.
  rotate.SetAngle(-90);  // typed as 90
  rotate.SetAroundType(2);
  f.Run(rotate);
  const TTrueTypePoint* p = f.Contour()[f.Contour().Count() - 1];
  EXPECT_NEAR(p->Coordinate.X, 0, 1e-9);
  EXPECT_NEAR(p->Coordinate.Y, 100, 1e-9);
  // Had the component been turned along, its offset (300, 0) would have become (0, 300).
  EXPECT_EQ(member.GetMatrix()[2], 300);
  EXPECT_EQ(rotate.ToFullString(), "Rotate 90.00 deg. (0, 0)");
}

TEST(TransformOutline, ScaleAndMirrorSetTheBearings) {
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TBaseTransformFeature>()> Step;
    int Lsb, Rsb;
    double InkWidth, InkHeight;
  };
  // Without preserving, the bearings shrink with the ink: 40 and 60 at 50 % become 20 and 30. A
  // horizontal mirror swaps them, since the left edge becomes the right one; a vertical mirror
  // keeps them. Where a scale sets no vertical value the height stays at 100.
  const TCase cases[] = {
      {"scale 50 % preserving",
       [] {
         auto s = std::make_unique<TTransformFeatureOutlineScale>();
         s->SetAroundType(1);
         s->SetHorizontal(50);
         s->SetVertical(50);
         s->SetPreserveBearings(true);
         return s;
       },
       40, 60, 50, 50},
      {"scale 50 %",
       [] {
         auto s = std::make_unique<TTransformFeatureOutlineScale>();
         s->SetAroundType(1);
         s->SetHorizontal(50);
         s->SetVertical(50);
         return s;
       },
       20, 30, 50, 50},
      {"scale each contour",
       [] {
         auto s = std::make_unique<TTransformFeatureOutlineScale>();
         s->SetAroundType(3);
         s->SetHorizontal(200);
         s->SetPreserveBearings(true);
         return s;
       },
       40, 60, 200, 100},
      {"mirror horizontal", [] { return std::make_unique<TTransformFeatureOutlineMirror>(); }, 60, 40, 100, 100},
      {"mirror vertical",
       [] {
         auto m = std::make_unique<TTransformFeatureOutlineMirror>();
         m->SetHorizontal(false);
         m->SetVertical(true);
         return m;
       },
       40, 60, 100, 100},
  };
  for (const TCase& c : cases) {
    TBoxFont f;
    f.Layer().Metrics().InitSB(40, 60);
    // The temporary pointer lives to the end of the full expression, so the step exists for the
    // whole run.
    f.Run(*c.Step());
    EXPECT_EQ(f.Layer().Metrics().IntValueLSB(), c.Lsb) << c.Name;
    EXPECT_EQ(f.Layer().Metrics().IntValueRSB(), c.Rsb) << c.Name;
    EXPECT_DOUBLE_EQ(f.Ink().Right - f.Ink().Left, c.InkWidth) << c.Name;
    EXPECT_DOUBLE_EQ(f.Ink().Bottom - f.Ink().Top, c.InkHeight) << c.Name;
  }
}

TEST(TransformOutline, SkewAnglesAreLimitedWhenApplied) {
  const struct {
    double Angle, Applied;
  } cases[] = {{350, -10}, {85, 80}, {-100, -80}, {20, 20}};
  for (const auto& c : cases) {
    TBoxFont f;
    TTransformFeatureOutlineSkew skew;
    // Type 2 skews about a given point. None is set, and the expected value counts the full height
    // of 100, so the pivot is at y = 0.
    skew.SetAroundType(2);
    skew.ReadXMLProperties(pugi::xml_node());  // no properties: the angle stays as stored below
    pugi::xml_document doc;
    // The angle goes in through the XML reader, as from a saved program, so the limit has to come
    // from the step when it is applied. to_string writes six decimals, which loses nothing for
    // these whole numbers.
    doc.load_string(("<s><Horizontal3>" + std::to_string(c.Angle) + "</Horizontal3></s>").c_str());
    skew.ReadXMLProperties(doc.child("s"));
    f.Run(skew);
    // The box's corner (40, 100) moves by tan(angle) x 100.
    const TTrueTypePoint* p = f.Contour()[1];
    // For 350 the applied angle is -10: tan(-10 degrees) x 100 is about -17.63, so the corner goes
    // from 40 to about 22.37.
    EXPECT_NEAR(p->Coordinate.X, 40 + std::tan(c.Applied * std::numbers::pi / 180) * 100, 1e-9) << c.Angle;
    EXPECT_NEAR(p->Coordinate.Y, 100, 1e-9) << c.Angle;
  }
}

TEST(TransformOutline, OnOffCurveJoinAndRound) {
  TBoxFont f;
  // The second contour is cubic and serves as the counterexample: the step turns the points of the
  // quadratic contour off the curve and leaves the cubic ones on it.
  AddBox(f.Outline(), 0, 0, 10, 10, TBezierCurve::bcCubicCFF);
  TTransformFeatureOutlineOnOffCurve off;
  f.Run(off);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(f.Contour(0)[i]->OnCurve);
    EXPECT_TRUE(f.Contour(1)[i]->OnCurve);
  }
  // Two overlapping squares become one contour.
  TBoxFont j;
  AddBox(j.Outline(), 90, 50, 190.4, 150.6);
  TTransformFeatureOutlineJoinContours join;
  j.Run(join);
  ASSERT_EQ(j.Outline().Elements().OutlineContours().size(), 1u);
  // The overlap runs from 90 to 140 and from 50 to 100, 2500 units that must count once: 10000 +
  // 10100.24 - 2500 = 17600.24. The absolute value makes the check independent of the direction in
  // which the united contour runs.
  EXPECT_NEAR(std::fabs(test::SignedArea(j.Contour())), 10000 + 100.4 * 100.6 - 2500, 1e-6);
  // The joined contour still has corners at 190.4 and 150.6, so there is something left to round.
  TTransformFeatureOutlineRound round;
  j.Run(round);
  for (int i = 0; i < j.Contour().Count(); ++i)
    EXPECT_EQ(j.Contour()[i]->Coordinate.X, std::round(j.Contour()[i]->Coordinate.X));
  // Nothing to unite: the layer is left alone.
  TBoxFont e;
  e.Outline().Elements().ClearPaths();
  e.Run(join);
  EXPECT_EQ(e.Outline().Elements().Count(), 0);
}

// One font goes through all the calls, so the positions build on each other: the left edge stays
// at 40 for the first three calls, then goes to 50 and 60. A new call in between shifts the later
// expectations.
TEST(TransformOutline, PerformRunsOnTheLayersTheTargetNames) {
  TBoxFont f;
  TFontMaster* master = f.Font.FontMasters().DefaultMaster();
  master->SetVisible(false);
  TTransformFeatureOutlineMove move;
  move.SetHorizontal(10);
  // The active layer is the one of the master passed in; with a null master there is none, and the
  // outline stays put.
  move.Perform(f.Font, f.Index, TSelectionTarget::stActiveLayer, nullptr);
  EXPECT_DOUBLE_EQ(f.Ink().Left, 40);
  move.Perform(f.Font, f.Index, TSelectionTarget::stGlyphs, nullptr);
  EXPECT_DOUBLE_EQ(f.Ink().Left, 40);
  move.Perform(f.Font, f.Index, TSelectionTarget::stVisibleLayers, nullptr);
  EXPECT_DOUBLE_EQ(f.Ink().Left, 40);  // the master is hidden
  master->SetVisible(true);
  move.Perform(f.Font, f.Index, TSelectionTarget::stVisibleLayers, nullptr);
  EXPECT_DOUBLE_EQ(f.Ink().Left, 50);
  // The same target as in the first call, now with a master, so this time the layer moves.
  move.Perform(f.Font, f.Index, TSelectionTarget::stActiveLayer, master);
  EXPECT_DOUBLE_EQ(f.Ink().Left, 60);
  // Indices end at Count() - 1, so Count() itself is the first one that must be refused.
  EXPECT_THROW(move.Perform(f.Font, f.Font.Count()), Exception);
}

// fontTools transforms the glyph as the glyf table stores it; for each line
// "kind name x y x y ..." of ours it prints the glyphs that differ. Scale
// and mirror may add one horizontal shift per glyph (the bearings).
const char* kTransformScript = R"PY(
import math, sys
from fontTools.ttLib import TTFont
from fontTools.misc.transform import Transform
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.recordingPen import RecordingPen, RecordingPointPen, replayRecording
from fontTools.pens.transformPen import TransformPointPen
font = TTFont(sys.argv[1]); glyf = font['glyf']
bad = []; seen = 0
for line in open(sys.argv[2]):
    kind, name, *rest = line.split()
    ours = [(float(rest[i]), float(rest[i + 1])) for i in range(0, len(rest), 2)]
    if kind == 'rotate': t = Transform().translate(37, -11).rotate(math.radians(30)).translate(-37, 11)
    elif kind == 'skew': t = Transform().translate(37, -11).skew(math.radians(20), math.radians(-5)).translate(-37, 11)
    elif kind == 'scale': t = Transform().scale(0.625, 1.5)
    else:
        # The ink box: lone points and lines (markers some glyphs carry) have no ink.
        rec = RecordingPen(); glyf[name].draw(rec, glyf); b = BoundsPen(glyf); contour = []
        for op in rec.value:
            contour.append(op)
            if op[0] in ('closePath', 'endPath'):
                if sum(len(o[1]) for o in contour) > 2: replayRecording(contour, b)
                contour = []
        if b.bounds is None: seen += 1; continue  # no ink at all
        cx, cy = (b.bounds[0] + b.bounds[2]) / 2, (b.bounds[1] + b.bounds[3]) / 2
        t = Transform().translate(cx, cy).scale(-1, -1).translate(-cx, -cy)
    rec = RecordingPointPen()
    glyf[name].drawPoints(TransformPointPen(rec, t), glyf)
    peer = [v[1][0] for v in rec.value if v[0] == 'addPoint']
    seen += 1
    if len(peer) != len(ours): bad.append((kind, name, 'count')); continue
    dx = ours[0][0] - peer[0][0] if kind in ('scale', 'mirror') else 0
    off = max(max(abs(o[0] - p[0] - dx), abs(o[1] - p[1])) for o, p in zip(ours, peer))
    if off > 0.001: bad.append((kind, name, round(off, 4)))
print('OK %d' % seen if not bad else 'BAD %d %r' % (len(bad), bad[:3] + bad[-3:]))
)PY";

// Each step has to match the matrix the script builds for the same kind, so change both together.
// The signs differ in places: angle -30 here is rotate(30) there, and the vertical skew 5 is -5.
// Percentages become factors: 62.5 and 150 are 0.625 and 1.5. Any other kind falls through to the
// mirror.
std::unique_ptr<TBaseTransformFeature> PeerStep(const std::string& aKind) {
  if (aKind == "rotate") {
    auto s = std::make_unique<TTransformFeatureOutlineRotate>();
    s->SetAroundType(2);
    s->SetAroundPoint({37, -11});
    s->SetAngle(-30);
    return s;
  }
  if (aKind == "skew") {
    auto s = std::make_unique<TTransformFeatureOutlineSkew>();
    s->SetAroundType(2);
    s->SetAroundPoint({37, -11});
    s->SetHorizontal(20);
    s->SetVertical(5);
    return s;
  }
  if (aKind == "scale") {
    auto s = std::make_unique<TTransformFeatureOutlineScale>();
    s->SetAroundType(2);
    s->SetHorizontal(62.5);
    s->SetVertical(150);
    return s;
  }
  auto m = std::make_unique<TTransformFeatureOutlineMirror>();
  // The horizontal mirror is on by default, so with the vertical one added the outline is mirrored
  // both ways about the centre of its ink, the script's scale(-1, -1).
  m->SetVertical(true);
  return m;
}

TEST(TransformOutline, DejaVuSansAgreesWithFontToolsTransformPen) {
  const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(path.empty()) << "fonts-dejavu-core is needed";
  test::TScratch scratch("transformoutline");
  const std::string listing = scratch.fPath + "/points.txt";
  std::ofstream out(listing);
  // The default of six digits would print 1234.5678 as 1234.57, an error of about 0.002 and more
  // than the 0.001 the script allows.
  out.precision(12);
  int glyphs = 0;
  for (const char* kind : {"rotate", "skew", "scale", "mirror"}) {
    // Imported again for each kind, so a step starts from the stored outlines and not from the
    // result of the previous one.
    TFontContainer font;
    TOpenTypeImporter(font).ImportFromFile(path);
    const std::unique_ptr<TBaseTransformFeature> step = PeerStep(kind);
    for (int32_t g = 0; g < font.Count(); ++g) {
      TOutlineBase& outline = font.Items(g)->Layers().DefaultMaster()->Outline();
      // Composites are left out because the lines list contour points alone, and glyphs without
      // contours because the script needs a first point to compare.
      if (outline.HasComposites() || !outline.HasContours()) continue;
      step->Perform(font, g);
      out << kind << ' ' << font.Items(g)->GetGlyphName();
      for (const TContour* c : outline.Elements().OutlineContours())
        for (int32_t i = 0; i < c->Count(); ++i) out << ' ' << (*c)[i]->Coordinate.X << ' ' << (*c)[i]->Coordinate.Y;
      out << '\n';
      ++glyphs;
    }
  }
  // Closing flushes the buffer; otherwise the script could read a listing with its end missing.
  out.close();
  // Four kinds with more than 2000 glyphs each: an import that yields few glyphs must not pass as
  // agreement.
  ASSERT_GT(glyphs, 4 * 2000);
  const test::TProcessResult r = test::RunPython(kTransformScript, {path, listing});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  // The script reports how many lines it has seen, so a listing read only in part fails as well.
  EXPECT_EQ(r.Output, "OK " + std::to_string(glyphs) + "\n");
}

// The mark attachment anchors of a font exported after the step, as
// gposmark_peer.py reads them: "<kind> <glyph id> ... x,y" lines, one file
// per subtable, keyed by everything but the position.
std::map<std::string, std::pair<int, int>> PeerAnchors(const std::string& aFont, const std::string& aDump) {
  const test::TProcessResult r =
      test::RunProcess({test::DebianPython(), test::FixturePath("gposmark_peer.py"), "dump", aFont, aDump});
  // An ASSERT cannot be used in a function that returns a value; after a failure the map may come
  // back empty, and the callers check its size.
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  std::map<std::string, std::pair<int, int>> anchors;
  std::ifstream list(aDump);
  int subtables = 0;
  // The comparison yields 0 or 1, so this counts the subtable lines, and with them the numbered
  // files to open.
  for (std::string line; std::getline(list, line);) subtables += line.starts_with("sub ");
  for (int k = 0; k < subtables; ++k) {
    std::ifstream in(aDump + "." + std::to_string(k));
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      // Splits the line at white space; the empty braces stand for the end iterator.
      std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
      // Cursive entries have two positions (entry, exit); the others one, last.
      for (size_t i = 2; i < w.size(); ++i) {
        int x = 0, y = 0;
        // Words that are not a pair of numbers stay part of the key and get no entry of their own.
        if (std::sscanf(w[i].c_str(), "%d,%d", &x, &y) != 2) continue;
        // The word at hand becomes "@" and any other position "#". In subtable 0 the words "k 7
        // 10,20 30,40" give the key "0 k 7 @ #" for (10, 20) and "0 k 7 # @" for (30, 40). No
        // coordinates enter the key, so it is the same before and after a step.
        std::string key = std::to_string(k);
        for (size_t j = 0; j < w.size(); ++j)
          key += ' ' + (j == i ? std::string("@") : w[j].find(',') != std::string::npos ? std::string("#") : w[j]);
        anchors[key] = {x, y};
      }
    }
  }
  return anchors;
}

// The steps that transform the whole outline take the glyph's anchors
// along, so that marks stay where they sit on it; rotate and skew turn the
// contours alone, leaving components and anchors. Every mark, base,
// ligature and cursive anchor of Noto Naskh Arabic, exported after the step
// over every glyph, is the anchor exported before it moved by the step's
// matrix about its pivot (within the rounding of whole units).
TEST(TransformOutline, StepsThatTransformTheOutlineTakeTheAnchorsOfNotoNaskhArabicAlong) {
  const std::string path = test::SystemFont("truetype/noto/NotoNaskhArabic-Regular.ttf");
  ASSERT_FALSE(path.empty()) << "fonts-noto-core is needed";
  const double deg = std::numbers::pi / 180;
  enum class TPivot { Point, CapHeight };
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TBaseTransformFeature>()> Step;
    // The identity with no offset stands for anchors that must stay where they are, as in the
    // rotate and skew cases; the values set on those steps then play no part in the expectation.
    double Xx, Yx, Xy, Yy;  // x' = Xx x + Xy y + Tx, y' = Yx x + Yy y + Ty about the pivot
    double Tx, Ty;
    TPivot Pivot;  // this point, or (0, half the cap height)
    double Px, Py;
  };
  // The italic case has tan 12 degrees as Xy, so an anchor 100 units above the pivot height moves
  // about 21.26 to the right and keeps its height.
  const TCase cases[] = {
      {"move (30, -20)",
       [] {
         auto s = std::make_unique<TTransformFeatureOutlineMove>();
         s->SetHorizontal(30);
         s->SetVertical(-20);
         return s;
       },
       1, 0, 0, 1, 30, -20, TPivot::Point, 0, 0},
      {"italic 12 degrees",
       [] {
         auto s = std::make_unique<TTransformFeatureEffectsItalic>();
         s->SetAngle(12);
         return s;
       },
       1, 0, std::tan(12 * deg), 1, 0, 0, TPivot::CapHeight, 0, 0},
      {"rotate 30 about (100, 200) leaves them",
       [] {
         auto s = std::make_unique<TTransformFeatureOutlineRotate>();
         s->SetAroundType(2);
         s->SetAroundPoint({100, 200});
         s->SetAngle(-30);
         return s;
       },
       1, 0, 0, 1, 0, 0, TPivot::Point, 0, 0},
      {"skew (12, 5) about (-40, 300) leaves them",
       [] {
         auto s = std::make_unique<TTransformFeatureOutlineSkew>();
         s->SetAroundType(2);
         s->SetAroundPoint({-40, 300});
         s->SetHorizontal(12);
         s->SetVertical(5);
         return s;
       },
       1, 0, 0, 1, 0, 0, TPivot::Point, 0, 0},
  };
  test::TScratch scratch("transformanchors");
  TCustomTTFExportOptions options;
  // The cases write to the same step.ttf one after the other, so an existing file has to be
  // replaced.
  options.ExistingFiles = TExistingFileAction::efaOverwrite;
  // Imports the font anew each time, so steps do not add up. A null step exports the font as
  // imported, which gives the baseline with the same rounding and tables.
  auto exportFont = [&](TBaseTransformFeature* aStep, const std::string& aTarget) {
    TFontContainer font;
    TOpenTypeImporter(font).ImportFromFile(path);
    if (aStep)
      for (int32_t g = 0; g < font.Count(); ++g) aStep->Perform(font, g);
    TOpenTypeExporter(font, options, nullptr).ExportToFile(aTarget);
  };
  const std::string base = scratch.fPath + "/base.ttf";
  exportFont(nullptr, base);
  const auto before = PeerAnchors(base, scratch.fPath + "/base");
  // Also keeps the loop over the anchors below from passing because there was nothing to compare.
  ASSERT_GT(before.size(), 2000u);
  // The pivot height comes from the exported baseline rather than from a constant, so it belongs
  // to the font the anchors are read from.
  const test::TProcessResult os2 = test::TtxTableDump(base, "OS/2");
  ASSERT_EQ(os2.ExitCode, 0) << os2.Errors;
  const size_t capAt = os2.Output.find("<sCapHeight value=\"");
  ASSERT_NE(capAt, std::string::npos);
  // 19 is the length of the text searched for, so the conversion starts at the first digit and
  // stops at the closing quote.
  const int capHeight = std::stoi(os2.Output.substr(capAt + 19));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::unique_ptr<TBaseTransformFeature> step = c.Step();
    const std::string out = scratch.fPath + "/step.ttf";
    exportFont(step.get(), out);
    const auto after = PeerAnchors(out, scratch.fPath + "/step");
    // Together with the lookup by key this catches anchors that a step has dropped or added.
    ASSERT_EQ(after.size(), before.size());
    int wrong = 0;
    std::string first;
    for (const auto& [key, at] : before) {
      const double px = c.Pivot == TPivot::CapHeight ? 0 : c.Px;
      // The division is between integers, so an odd cap height loses half a unit. Times tan 12
      // degrees that is about 0.1 sideways, well within the tolerance of 1.
      const double py = c.Pivot == TPivot::CapHeight ? capHeight / 2 : c.Py;
      const double x = at.first - px, y = at.second - py;
      // Moves the anchor into the pivot's frame, applies the matrix, then adds the pivot and the
      // offset again. For the italic, (500, py + 100) gives about (521.26, py + 100).
      const double wx = c.Xx * x + c.Xy * y + px + c.Tx, wy = c.Yx * x + c.Yy * y + py + c.Ty;
      const auto got = after.find(key);
      // The positions before and after the step are both whole numbers, each rounded by itself,
      // hence one unit of slack on each axis.
      if (got != after.end() && std::fabs(got->second.first - wx) <= 1 && std::fabs(got->second.second - wy) <= 1)
        continue;
      // Counts each miss but describes just the first. A key that is absent after the step counts
      // too, though it has no position to print.
      if (!wrong++ && got != after.end())
        first = key + ": " + std::to_string(got->second.first) + "," + std::to_string(got->second.second) +
                " for " + std::to_string(wx) + "," + std::to_string(wy);
    }
    EXPECT_EQ(wrong, 0) << first;
  }
}

// Every composite glyph of the font, decomposed, against fontTools'
// DecomposingRecordingPen: the same contours in the same order, each with the
// same points, on- and off-curve, in the same direction (the start may differ).
const char* kDecomposeScript = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.pointPen import SegmentToPointPen
from fontTools.pens.recordingPen import DecomposingRecordingPen, RecordingPointPen
font = TTFont(sys.argv[1]); glyf = font['glyf']
class Outlines:
    """The glyf outlines as stored. A component is placed by its offset
    alone: the base glyph's own left side bearing moves it only where it is
    drawn by itself (as FreeType, HarfBuzz and fontTools' getCoordinates do;
    the glyph set of older fontTools also shifts components by lsb - xMin)."""
    class Glyph:
        def __init__(self, name): self.name = name
        def draw(self, pen): glyf[self.name].draw(pen, glyf)
    def __getitem__(self, name): return Outlines.Glyph(name)
    def __contains__(self, name): return name in glyf
glyph_set = Outlines()
def cycles(contours):
    return [[(round(x, 6), round(y, 6), on) for x, y, on in c] for c in contours]
def same_cycle(a, b):
    return len(a) == len(b) and (not a or any(a[i:] + a[:i] == b for i in range(len(a))))
bad = []; seen = 0
for line in open(sys.argv[2]):
    name, *rest = line.split()
    ours, at = [], 0
    while at < len(rest):
        n = int(rest[at]); at += 1
        ours.append([(float(rest[at + 3 * k]), float(rest[at + 3 * k + 1]), rest[at + 3 * k + 2] == '1') for k in range(n)])
        at += 3 * n
    rec = DecomposingRecordingPen(glyph_set); glyph_set[name].draw(rec)
    points = RecordingPointPen(); rec.replay(SegmentToPointPen(points))
    peer, contour = [], None
    for op, args, kwargs in points.value:
        if op == 'beginPath': contour = []
        elif op == 'addPoint': contour.append((args[0][0], args[0][1], args[1] is not None))
        elif op == 'endPath': peer.append(contour)
    seen += 1
    a, b = cycles(ours), cycles(peer)
    if len(a) != len(b) or not all(same_cycle(x, y) for x, y in zip(a, b)): bad.append(name)
print('OK %d' % seen if not bad else 'BAD %d %r' % (len(bad), bad[:8]))
)PY";

// DejaVu Sans places its components by offsets alone (some nested, some
// drawn from glyphs whose side bearing is not their left edge); Noto Sans
// also scales, turns and mirrors them.
TEST(TransformOutline, DecomposedCompositesMatchFontTools) {
  for (const char* file : {"truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSans-Regular.ttf"}) {
    // Puts the font file into the failure messages, since both fonts run through the same checks.
    SCOPED_TRACE(file);
    const std::string path = test::SystemFont(file);
    ASSERT_FALSE(path.empty()) << "fonts-dejavu-core and fonts-noto-core are needed";
    // The font is declared inside the loop, so the second file is not imported on top of the
    // first.
    TFontContainer font;
    TOpenTypeImporter(font).ImportFromFile(path);
    test::TScratch scratch("decomposecomposites");
    const std::string listing = scratch.fPath + "/points.txt";
    std::ofstream out(listing);
    out.precision(12);
    int glyphs = 0;
    for (int32_t g = 0; g < font.Count(); ++g) {
      TOutlineBase& outline = font.Items(g)->Layers().DefaultMaster()->Outline();
      if (!outline.HasComposites()) continue;
      // Works in place while later glyphs may still use this one as a component. The test relies
      // on decomposing to keep the shape, so the order of the glyphs does not matter.
      outline.Decompose();
      ASSERT_FALSE(outline.HasComposites()) << font.Items(g)->GetGlyphName();
      out << font.Items(g)->GetGlyphName();
      for (const TContour* c : outline.Elements().OutlineContours()) {
        // The script needs the number of points to find where a contour ends: a square is written
        // as 4 followed by four groups of x, y and a 1 or 0 for on or off the curve, 13 words
        // together.
        out << ' ' << c->Count();
        for (int32_t i = 0; i < c->Count(); ++i)
          out << ' ' << (*c)[i]->Coordinate.X << ' ' << (*c)[i]->Coordinate.Y << ' ' << ((*c)[i]->OnCurve ? 1 : 0);
      }
      out << '\n';
      ++glyphs;
    }
    out.close();
    // A font from which hardly any composites were read would otherwise agree without testing
    // much.
    EXPECT_GT(glyphs, 1000);
    const test::TProcessResult r = test::RunPython(kDecomposeScript, {path, listing});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    // The count has to match as well, so each line written must also have been read by the script.
    EXPECT_EQ(r.Output, "OK " + std::to_string(glyphs) + "\n");
  }
}

// The glyphs of geometry_boolean_areas.txt, each united with a copy of itself
// moved by (37, 22.2), fill the area python3-booleanoperations gives.
TEST(TransformOutline, JoinContoursOfDejaVuSansFillsThePeersArea) {
  const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(path.empty()) << "fonts-dejavu-core is needed";
  std::map<std::string, double> expected;
  // The fixture is plain text with a glyph name and an area in turn; the loop ends at the first
  // pair that cannot be read.
  std::istringstream in(test::FixtureText("geometry_boolean_areas.txt"));
  std::string name;
  double area;
  while (in >> name >> area) expected[name] = area;
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path);
  // The composites are decomposed before any glyph is joined: joining first
  // would change the glyphs they are drawn from.
  for (int32_t g = 0; g < font.Count(); ++g) {
    TOutlineBase& outline = font.Items(g)->Layers().DefaultMaster()->Outline();
    // Glyphs outside the fixture are left as they are, also when they are composites, because they
    // are skipped below.
    if (expected.count(font.Items(g)->GetGlyphName()) && outline.HasComposites()) outline.Decompose();
  }
  TTransformFeatureOutlineJoinContours join;
  int compared = 0, merged = 0;
  std::string off;
  for (int32_t g = 0; g < font.Count(); ++g) {
    const auto it = expected.find(font.Items(g)->GetGlyphName());
    if (it == expected.end()) continue;
    TOutlineBase& outline = font.Items(g)->Layers().DefaultMaster()->Outline();
    // Taken before the copies are added: without any union the outline would end up with twice
    // this number of contours.
    const size_t before = outline.Elements().OutlineContours().size();
    // The loop below appends to the outline it reads from. Walking this separate list of pointers
    // keeps it to the original contours and away from a container that grows under it.
    std::vector<const TContour*> originals(outline.Elements().OutlineContours().begin(),
                                           outline.Elements().OutlineContours().end());
    for (const TContour* c : originals) {
      auto copy = std::make_unique<TContour>(c->BezierCurve());
      copy->Assign(*c);
      copy->MovePoints(37, 22.2);
      // Hands the copy over to the outline, so it must not be used after this line.
      outline.Elements().AddPath(std::move(copy));
    }
    outline.Changed();
    join.Perform(font, g);
    double joined = 0;
    // Adds the areas with their signs, so a hole, which runs the other way, takes away from the
    // contour around it. The absolute value is taken once, of the sum; taking it for each contour
    // would count holes as filled.
    for (const TContour* c : outline.Elements().OutlineContours()) joined += test::SignedArea(*c);
    // A single contour whose copy overlaps it goes from 2 back to 1 and counts as merged.
    if (outline.Elements().OutlineContours().size() < 2 * before) ++merged;
    ++compared;
    // The tolerance is relative, a thousandth of the expected area: an area of 1000000 may be off
    // by 1000.
    if (std::fabs(std::fabs(joined) - it->second) > 0.001 * it->second)
      off += " " + it->first + " (" + std::to_string(joined) + " against " + std::to_string(it->second) + ")";
  }
  // Fails when a name in the fixture has no glyph in the font, which the loop would otherwise pass
  // over in silence.
  EXPECT_EQ(compared, static_cast<int>(expected.size()));
  // The areas alone do not show that contours were united into fewer ones, so a good number of
  // glyphs must have lost some.
  EXPECT_GT(merged, 300);
  EXPECT_TRUE(off.empty()) << off;
}

}  // namespace
}  // namespace vf
