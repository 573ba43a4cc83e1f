// The view settings and their PSET block: defaults, the guideline lists
// (rounding, hits, angles, sorting), the stream forms of every version, the
// block's sections and its damaged forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "project/vellumforgeprojectsettings.h"
#include "support/fixtures.h"
#include "support/mutation.h"

namespace vf::test {
namespace {

using TBytes = std::vector<uint8_t>;

// Used as the yardstick of equality in these tests: two settings objects count as equal when their
// saved bytes match, which covers whatever SaveToStream writes without naming the fields.
TBytes SettingsBlock(TVellumforgeProjectSettings& aSettings) {
  TMemoryStream s;
  aSettings.SaveToStream(s);
  return s.Bytes();
}

struct TSection {
  std::string fTag;
  TBytes fData;
};

// Takes a block apart by its own count and sizes, with no bounds checks, so callers pass a block
// just written by SettingsBlock; damaged blocks go straight to Load instead. The results can be
// edited and put together again with BlockOf.
std::vector<TSection> Sections(const TBytes& aBlock) {
  std::vector<TSection> sections;
  // The first section follows two 32-bit values, the block version at 0 and the section count at
  // 4.
  size_t at = 8;
  for (uint32_t i = 0; i < Le32At(aBlock, 4); ++i) {
    const uint32_t size = Le32At(aBlock, at + 4);
    sections.push_back({std::string(reinterpret_cast<const char*>(aBlock.data() + at), 4),
                        TBytes(aBlock.begin() + static_cast<std::ptrdiff_t>(at + 8),
                               aBlock.begin() + static_cast<std::ptrdiff_t>(at + 8 + size))});
    // A section takes four bytes of tag, four of size, then its data. A METR section with 16 data
    // bytes therefore moves the offset by 24.
    at += 8 + size;
  }
  return sections;
}

// The inverse of Sections. A negative aCount writes the true number of sections; other values are
// written as given, so a test can announce 0 or 5 sections while four follow.
TBytes BlockOf(uint32_t aVersion, const std::vector<TSection>& aSections, int aCount = -1) {
  TMemoryStream s;
  WriteCardinal(s, aVersion);
  WriteCardinal(s, aCount < 0 ? static_cast<uint32_t>(aSections.size()) : static_cast<uint32_t>(aCount));
  for (const TSection& section : aSections) {
    s.WriteBuffer(section.fTag.data(), 4);
    WriteCardinal(s, static_cast<uint32_t>(section.fData.size()));
    // An empty section still gets its tag and a size of 0. The vector's data pointer may be null
    // then, so no write is attempted.
    if (!section.fData.empty()) s.WriteBuffer(section.fData.data(), section.fData.size());
  }
  return s.Bytes();
}

// Exceptions from the load pass through to the caller, which the damage tests rely on.
void Load(TVellumforgeProjectSettings& aSettings, const TBytes& aBlock) {
  TMemoryStream s(aBlock);
  aSettings.LoadFromStream(s);
}

// Settings far from the defaults.
void Customize(TVellumforgeProjectSettings& aSettings) {
  TGuideLineSettings& g = aSettings.GuideLines();
  g.SetSnapGuideLines(true);
  g.SetGuideLineStyle(TGuideLineStyle::glsDots);
  g.SetGuideColor(0x123456);
  // Two horizontal values and one vertical make the list lengths differ, so swapped lists would
  // show. The order 700, -200 matters too, because later checks read them by index.
  g.GuidelinesHorizontal().Add(700);
  g.GuidelinesHorizontal().Add(-200);
  g.GuidelinesVertical().Add(250);
  g.GuidelinesDiagonal().Add({10, 20}, {0, 0}, TGuideType::gtDiagonalAngle, 30);
  // The angle argument is 0, but the points run from the origin to the left, so the guideline
  // reports 180. That separates a derived angle from one merely copied from the argument.
  g.GuidelinesDiagonal().Add({0, 0}, {-100, 0}, TGuideType::gtDiagonalPoints, 0);
  aSettings.Metrics().SetLocked(true);
  aSettings.Metrics().SetLineStyle(2);
  aSettings.Grid().SetVisible(true);
  aSettings.Grid().SetSlanted(true);
  aSettings.Grid().SetMinGridUnits(50);
  aSettings.Anchors().SetColor(0xFF00);
  aSettings.Anchors().SetLocked(true);
}

TEST(ProjectSettings, Defaults) {
  TVellumforgeProjectSettings s;
  EXPECT_TRUE(s.GuideLines().ShowGuideLines());
  EXPECT_FALSE(s.GuideLines().SnapGuideLines());
  EXPECT_FALSE(s.GuideLines().LockGuideLines());
  EXPECT_EQ(s.GuideLines().GuideLineStyle(), TGuideLineStyle::glsLine);
  EXPECT_EQ(s.GuideLines().GuideColor(), 0u);
  // Counts are not negative, so a sum of 0 shows that the three lists are empty.
  EXPECT_EQ(s.GuideLines().GuidelinesHorizontal().Count() + s.GuideLines().GuidelinesVertical().Count() +
                s.GuideLines().GuidelinesDiagonal().Count(),
            0);
  EXPECT_TRUE(s.Metrics().Visible());
  EXPECT_FALSE(s.Metrics().Locked());
  // 4047 is 4095 - 48, so of the low twelve bits just bits 4 and 5 are clear. The checks that
  // follow name two members the default leaves out and one it keeps.
  EXPECT_EQ(s.Metrics().Lines().Bits(), 4047u);
  EXPECT_FALSE(s.Metrics().Lines().Contains(TMetricReferenceLine::mrlTypoAscender));
  EXPECT_FALSE(s.Metrics().Lines().Contains(TMetricReferenceLine::mrlTypoDescender));
  EXPECT_TRUE(s.Metrics().Lines().Contains(TMetricReferenceLine::mrlBottomSideBearing));
  EXPECT_EQ(s.Metrics().LineColor(), RGBToColor(223, 96, 2));
  EXPECT_EQ(s.Metrics().LineStyle(), 1);
  EXPECT_FALSE(s.Grid().Visible());
  EXPECT_EQ(s.Grid().LineColor(), RGBToColor(166, 166, 255));
  EXPECT_EQ(s.Grid().LineStyle(), 0);
  EXPECT_FALSE(s.Grid().Slanted());
  EXPECT_EQ(s.Grid().MinGridUnits(), 100);
  EXPECT_EQ(s.Grid().MinGridPixel(), 16);
  EXPECT_FALSE(s.Grid().SnapToGrid());
  EXPECT_EQ(s.Anchors().Color(), RGBToColor(128, 0, 0));
  EXPECT_FALSE(s.Anchors().Locked());
  EXPECT_TRUE(s.Anchors().Visible());
}

// Pins the stored layout byte by byte, because a round trip alone would still pass if saving and
// loading changed together and old blocks became unreadable.
TEST(ProjectSettings, BlockHasFourSectionsOfExactSizes) {
  TVellumforgeProjectSettings s;
  Customize(s);
  const TBytes block = SettingsBlock(s);
  EXPECT_EQ(Le32At(block, 0), 1u);
  EXPECT_EQ(Le32At(block, 4), 4u);
  const std::vector<TSection> sections = Sections(block);
  ASSERT_EQ(sections.size(), 4u);
  // The sums are split by field: GUID gives 127 bytes, METR 16, GRID 23 and ANCH 10. A new field
  // has to change its sum here, and probably the version beside it.
  const struct {
    const char* fTag;
    size_t fSize;
    uint32_t fVersion;
  } expected[] = {
      // 9 bytes of settings, two horizontal and one vertical value, two diagonal records
      {"GUID", 9 + 2 + 16 + 2 + 8 + 2 + 2 * 44, 1},
      {"METR", 4 + 1 + 2 + 4 + 4 + 1, 2},
      {"GRID", 4 + 1 + 4 * 4 + 2, 3},
      {"ANCH", 4 + 4 + 2, 1},
  };
  // Starts with the block header and adds eight bytes of tag and size per section: 8 + 4 * 8 + 176
  // = 216. Equality with the block size rules out stray bytes after the last section.
  size_t total = 8;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sections[i].fTag, expected[i].fTag);
    EXPECT_EQ(sections[i].fData.size(), expected[i].fSize) << expected[i].fTag;
    // The guideline section keeps its version in a single byte, while the other three begin with a
    // 32-bit little-endian version.
    const uint32_t version = i == 0 ? sections[i].fData[0] : Le32At(sections[i].fData, 0);
    EXPECT_EQ(version, expected[i].fVersion) << expected[i].fTag;
    total += 8 + sections[i].fData.size();
  }
  EXPECT_EQ(total, block.size());
  // The guideline counts are big-endian, the values native doubles.
  const TBytes& guid = sections[0].fData;
  // The horizontal count sits right after the nine bytes of settings; the bytes 0, 2 read high
  // byte first give 2.
  EXPECT_EQ(guid[9], 0);
  EXPECT_EQ(guid[10], 2);
  double y;
  // The first value starts at offset 11, which is not aligned for a double, so it is copied out
  // and not read through a cast pointer.
  std::memcpy(&y, guid.data() + 11, 8);
  EXPECT_EQ(y, 700);
  // The two-point guideline stores its direction angle and its type big-endian.
  const size_t diagonal = 9 + 2 + 16 + 2 + 8 + 2 + 44;
  double angle;
  // The second diagonal record starts at 83. Its angle takes record bytes 32 to 39, and the type
  // fills the last four of the 44, so byte 43 is the low byte of the type and also the final byte
  // of the section.
  std::memcpy(&angle, guid.data() + diagonal + 32, 8);
  EXPECT_EQ(angle, 180);
  EXPECT_EQ(guid[diagonal + 43], static_cast<uint8_t>(TGuideType::gtDiagonalPoints));
}

TEST(ProjectSettings, RoundTripWritesTheSameBlock) {
  TVellumforgeProjectSettings s;
  Customize(s);
  const TBytes block = SettingsBlock(s);
  TVellumforgeProjectSettings loaded;
  int changes = 0;
  // The listener is attached before the load, so a notification sent while fields are being filled
  // in would be counted.
  loaded.SetOnChange([&](TVellumforgeProjectSettings&) { ++changes; });
  Load(loaded, block);
  EXPECT_EQ(changes, 0) << "loading notifies nothing";
  // Equal bytes prove that nothing saved was lost. The getters checked afterwards make sure the
  // values also landed in the right properties.
  EXPECT_EQ(SettingsBlock(loaded), block);
  EXPECT_EQ(loaded.GuideLines().GuidelinesHorizontal().Get(1)->YValue(), -200);
  EXPECT_EQ(loaded.GuideLines().GuidelinesDiagonal().Get(1)->Angle(), 180);
  EXPECT_TRUE(loaded.Grid().Slanted());
  EXPECT_TRUE(loaded.Metrics().Locked());
  EXPECT_EQ(loaded.Anchors().Color(), 0xFF00u);
}

TEST(ProjectSettings, BlocksThatLoadNothing) {
  TVellumforgeProjectSettings custom;
  Customize(custom);
  const std::vector<TSection> sections = Sections(SettingsBlock(custom));
  // The first block has an unknown version, the second a count of 0 in front of four complete
  // sections. The sections carry customized values, so reading even one of them would make the
  // saved bytes differ from the defaults.
  for (const TBytes& block : {BlockOf(2, sections), BlockOf(1, sections, 0)}) {
    TVellumforgeProjectSettings s;
    const TBytes before = SettingsBlock(s);
    Load(s, block);
    EXPECT_EQ(SettingsBlock(s), before);
  }
}

TEST(ProjectSettings, UnknownSectionIsSkippedAndDroppedOnSave) {
  TVellumforgeProjectSettings custom;
  Customize(custom);
  std::vector<TSection> sections = Sections(SettingsBlock(custom));
  // The resulting order is GUID, ZZZZ, METR, grid, GRID, ANCH. Known sections follow both
  // strangers, so the loader has to step over 13 and 3 bytes by the stored sizes to find them.
  sections.insert(sections.begin() + 1, TSection{"ZZZZ", TBytes(13, 0xAB)});
  sections.insert(sections.begin() + 3, TSection{"grid", TBytes(3, 0)});  // tags are case-sensitive
  TVellumforgeProjectSettings s;
  Load(s, BlockOf(1, sections));
  EXPECT_EQ(SettingsBlock(s), SettingsBlock(custom));
  EXPECT_EQ(Sections(SettingsBlock(s)).size(), 4u);
}

TEST(ProjectSettings, DamagedBlocksRaiseOrKeepWhatWasRead) {
  TVellumforgeProjectSettings custom;
  Customize(custom);
  const TBytes good = SettingsBlock(custom);
  const std::vector<TSection> sections = Sections(good);
  // Truncated headers and sections past the block raise out of the load.
  const std::string outOfRange = "Substream offset is out of range";
  // Six bytes end in the middle of the section count. A count of 5 asks for a header after the
  // fourth section, where the block has ended. Without its last three bytes the block holds 7 of
  // the 10 bytes that ANCH announces.
  for (const TBytes& block : {TBytes(good.begin(), good.begin() + 6), BlockOf(1, sections, 5),
                              TBytes(good.begin(), good.end() - 3)}) {
    TVellumforgeProjectSettings s;
    EXPECT_THROW(Load(s, block), Exception);
  }
  {
    TVellumforgeProjectSettings s;
    EXPECT_EQ(ExceptionMessage([&] { Load(s, TBytes(good.begin(), good.end() - 3)); }), outOfRange);
  }
  // A grid section cut short: the fields read stay, the following section is read.
  std::vector<TSection> cut = sections;
  // Keeps 9 of the 23 bytes: version, visible flag and one 32-bit value. BlockOf writes the new
  // size, so the framing stays correct and just the inside of the section is short, which does not
  // raise out of the load.
  cut[2].fData.resize(4 + 1 + 4);
  TVellumforgeProjectSettings s;
  Load(s, BlockOf(1, cut));
  // Visible was read before the data ran out, so it has the customized value. The units and the
  // slanted flag come later and keep their defaults, 100 instead of the customized 50, and false.
  EXPECT_TRUE(s.Grid().Visible());
  EXPECT_EQ(s.Grid().MinGridUnits(), 100);
  EXPECT_FALSE(s.Grid().Slanted());
  EXPECT_TRUE(s.Anchors().Locked()) << "ANCH after the failed GRID is still read";
}

TEST(ProjectSettings, MutatedBlocksAreReadOrRefused) {
  TVellumforgeProjectSettings custom;
  Customize(custom);
  ReadMutations(SettingsBlock(custom), 181, [](const TBytes& aBytes) {
    // New settings for each input keep the remains of one load out of the next. Saving afterwards
    // checks that whatever a load accepted can still be written.
    TVellumforgeProjectSettings s;
    Load(s, aBytes);
    SettingsBlock(s);
  });
}

TEST(ProjectSettings, OlderAndNewerSectionVersions) {
  TVellumforgeProjectSettings s;
  s.Grid().SetSlanted(true);
  s.Grid().SetSnapToGrid(true);
  s.Metrics().SetLocked(true);
  // Filling with ones makes the expected values easy to tell: a flag reads as true and a 32-bit
  // field as 0x01010101, whatever the byte order.
  auto section = [](uint32_t aVersion, int aBytes) {
    TMemoryStream m;
    WriteCardinal(m, aVersion);
    for (int i = 0; i < aBytes; ++i) WriteByte(m, 1);
    return m.Bytes();
  };
  // Grid version 2: visible, style, colour, units, pixels, snap; slanted stays.
  Load(s, BlockOf(1, {{"GRID", section(2, 1 + 16 + 1)}, {"METR", section(1, 1 + 2 + 8)}}));
  // Version 2 carries no slanted flag, so the value set before the load has to survive. Fields
  // missing from an older section are left alone, not reset to defaults.
  EXPECT_TRUE(s.Grid().Slanted());
  EXPECT_EQ(s.Grid().MinGridUnits(), 0x01010101);
  EXPECT_TRUE(s.Metrics().Locked()) << "a version-1 metrics section leaves Locked";
  EXPECT_EQ(s.Metrics().LineStyle(), 0x01010101);
  // Grid version 1 has no snap flag; version 4 is refused whole.
  s.Grid().SetSnapToGrid(false);
  // Snap was switched off first because the filler would read as true: had the loader looked for a
  // snap flag in version 1, it could not have come out of the data as false.
  Load(s, BlockOf(1, {{"GRID", section(1, 1 + 16)}}));
  EXPECT_FALSE(s.Grid().SnapToGrid());
  const TBytes before = SettingsBlock(s);
  // The lengths are chosen so that only the version can be the reason for refusal: 30 bytes exceed
  // the 19 that follow the version in GRID version 3, and 6 are exactly what ANCH version 1 holds.
  Load(s, BlockOf(1, {{"GRID", section(4, 30)}, {"ANCH", section(2, 6)}}));
  EXPECT_EQ(SettingsBlock(s), before);
}

// Four of the first five calls change something, one in each kind of settings, so the count of 4
// also proves that the four parts are wired to the common listener.
TEST(ProjectSettings, ChangesReachTheListenerOncePerChange) {
  TVellumforgeProjectSettings s;
  int changes = 0;
  s.SetOnChange([&](TVellumforgeProjectSettings&) { ++changes; });
  s.Grid().SetVisible(true);
  s.Grid().SetVisible(true);  // unchanged
  s.Anchors().SetLocked(true);
  s.Metrics().SetLineColor(5);
  s.GuideLines().GuidelinesHorizontal().Add(10);
  EXPECT_EQ(changes, 4);
  s.BeginUpdate();
  s.Grid().SetVisible(false);
  s.GuideLines().SetLockGuideLines(true);
  // The inner pair must stay silent because an update is still open. The two changes made since
  // the outer begin are then reported together, taking the count from 4 to 5.
  s.BeginUpdate();
  s.EndUpdate();
  EXPECT_EQ(changes, 4);
  s.EndUpdate();
  EXPECT_EQ(changes, 5);
  s.BeginUpdate();
  s.EndUpdate();
  EXPECT_EQ(changes, 6) << "the outermost end reports whether or not anything changed";
}

// --- the guideline settings

TEST(GuideLineSettings, AssignCopiesWithNewObjectsAndOneChange) {
  TGuideLineSettings source;
  source.GuidelinesHorizontal().Add(700);
  source.GuidelinesHorizontal().Add(-200);
  source.SetGuideColor(77);
  TGuideLineSettings copy;
  int changes = 0;
  copy.SetOnChange([&](TGuideLineSettings&) { ++changes; });
  // Gives the copy a guideline the source lacks, so the check for an empty vertical list shows
  // that Assign replaces the lists and does not merge them. This addition notifies too, hence the
  // reset of the counter.
  copy.GuidelinesVertical().Add(5);
  changes = 0;
  copy.Assign(source);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(copy.GuidelinesHorizontal().Count(), 2);
  EXPECT_EQ(copy.GuidelinesHorizontal().Get(0)->YValue(), 700);
  EXPECT_EQ(copy.GuidelinesHorizontal().Get(1)->YValue(), -200);
  // Different pointers mean the copy has guidelines of its own, so editing or removing one leaves
  // the source as it was.
  EXPECT_NE(copy.GuidelinesHorizontal().Get(0), source.GuidelinesHorizontal().Get(0));
  EXPECT_EQ(copy.GuidelinesVertical().Count(), 0);
  EXPECT_EQ(copy.GuideColor(), 77u);
  // The copy's guidelines notify the copy.
  copy.GuidelinesHorizontal().Get(0)->SetYValue(701);
  EXPECT_EQ(changes, 2);
  copy.GuidelinesHorizontal().Get(0)->SetYValue(701);
  EXPECT_EQ(changes, 2);
}

TEST(GuideLineSettings, AddRoundsHalvesToEven) {
  TGuidelinesHorizontal list;
  const struct {
    double fIn;
    int32_t fOut;
  } cases[] = {{12.5, 12}, {13.5, 14}, {-2.5, -2}, {0.49, 0}, {1e20, 2147483647}, {-1e20, -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(list.Add(c.fIn)->YValue(), c.fOut) << c.fIn;
  EXPECT_EQ(list.Find(12)->YValue(), 12);
  // Find compares the value as given, without rounding. Add(12.5) stored 12, yet a search for 12.5
  // finds nothing.
  EXPECT_EQ(list.Find(12.5), nullptr);
  // Force returns the guideline already at that value, here the second one added, and adds a new
  // one when there is none, as for 99.
  EXPECT_EQ(list.Force(14), list.Get(1));
  EXPECT_EQ(list.Force(99)->YValue(), 99);
  // Converting a NaN to an integer is undefined in C++, so the rounding needs a defined answer for
  // it.
  EXPECT_EQ(RoundGuidelineValue(std::nan("")), 0);
}

TEST(GuideLineSettings, PositionAtGuideLineIsStrictAndTakesTheLast) {
  TGuidelinesHorizontal h;
  h.Add(150);
  h.Add(180);
  // Both 150 and 180 lie between the bounds, and the higher index wins. With the bounds at 150 and
  // 180 themselves, or with guidelines exactly on them, there is no hit and the result is -1.
  EXPECT_EQ(h.PositionAtGuideLine(100, 200), 1);
  EXPECT_EQ(h.PositionAtGuideLine(150, 180), -1);
  TGuidelinesHorizontal edges;
  edges.Add(100);
  edges.Add(200);
  EXPECT_EQ(edges.PositionAtGuideLine(100, 200), -1);
  EXPECT_EQ(TGuidelinesHorizontal().PositionAtGuideLine(-1e9, 1e9), -1);
  TGuidelinesVertical v;
  v.Add(10);
  EXPECT_EQ(v.PositionAtGuideLine(9, 11), 0);
}

TEST(GuideLineSettings, AnglesOfTwoPointGuidelines) {
  TGuidelinesDiagonal list;
  // Angles run counterclockwise from 0 up to 360, so a line down to the right is 315 and not -45.
  // Two equal points have no direction and give 90, the same as a vertical line.
  const struct {
    TIntPoint fTo;
    double fAngle;
  } cases[] = {{{0, 100}, 90}, {{-100, 0}, 180}, {{0, -100}, 270}, {{0, 0}, 90}, {{100, 100}, 45}, {{100, -100}, 315}};
  for (const auto& c : cases) {
    TGuidelineDiagonal* g = list.Add({0, 0}, c.fTo, TGuideType::gtDiagonalPoints, 0);
    EXPECT_NEAR(g->Angle(), c.fAngle, 1e-9) << c.fTo.X << "," << c.fTo.Y;
  }
  EXPECT_EQ(list.Get(0)->ToString(), "Diagonal: point1(0, 0) point2(0, 100)");
  EXPECT_EQ(list.Get(0)->LocationToStr(), "Point1(0, 0) Point2(0, 100)");
  TGuidelineDiagonal* g = list.Get(0);
  // Setting an angle turns a two-point guideline into an angle guideline: the first point stays as
  // the anchor and the text shows the angle in place of the second point.
  g->SetAngle(30);
  EXPECT_EQ(g->GuideType(), TGuideType::gtDiagonalAngle);
  EXPECT_EQ(g->ToString(), "Diagonal: point(0, 0) angle(30.000)");
  EXPECT_EQ(g->TypeToStr(), "Diagonal");
}

TEST(GuideLineSettings, LinesOfTheGuidelines) {
  TGuidelinesDiagonal list;
  TGuidelineDiagonal* g = list.Add({10, 10}, {0, 0}, TGuideType::gtDiagonalAngle, 90);
  // The line is given as the anchor and a second point one unit further along the direction. In
  // floating point the cosine of 90 degrees is a tiny number and not 0, so the exact comparison
  // holds because such values are flattened.
  const TLineDouble line = g->GetLine();
  EXPECT_EQ(line[0], (TCoordinatePoint{10, 10}));
  EXPECT_EQ(line[1], (TCoordinatePoint{10, 11})) << "a cosine below 1e-5 is taken as 0";
  TGuidelinesHorizontal h;
  EXPECT_EQ(h.Add(5)->GetLine()[1], (TCoordinatePoint{1, 5}));
  EXPECT_EQ(h.Get(0)->ToString(), "Horizontal: Y = 5");
  TGuidelinesVertical v;
  EXPECT_EQ(v.Add(-3)->GetLine()[1], (TCoordinatePoint{-3, 1}));
  EXPECT_EQ(v.Get(0)->LocationToStr(), "X = -3");
}

TEST(GuideLineSettings, CrossingsAndNearestPoints) {
  TGuidelinesDiagonal list;
  TGuidelineDiagonal* d = list.Add({0, 0}, {100, 100}, TGuideType::gtDiagonalPoints, 0);
  TCoordinatePoint p;
  // On the line y = x the first call is given a height and the second an x, and each result is
  // checked in the coordinate that was asked for.
  ASSERT_TRUE(d->HasNearestHorizontalOnGuideline(30, p));
  EXPECT_NEAR(p.Y, 30, 1e-9);
  ASSERT_TRUE(d->HasNearestVerticalOnGuideline(-40, p));
  EXPECT_NEAR(p.X, -40, 1e-9);
  // The perpendicular from (0, 100) meets y = x halfway, at (50, 50).
  const TCoordinatePoint foot = d->NearestPointOnGuideline({0, 100});
  EXPECT_NEAR(foot.X, 50, 1e-9);
  EXPECT_NEAR(foot.Y, 50, 1e-9);
  EXPECT_FALSE(d->CalcCrossPoint({TCoordinatePoint{0, 10}, TCoordinatePoint{10, 20}}, p)) << "parallel";
  EXPECT_FALSE(d->CalcCrossPoint({TCoordinatePoint{5, 5}, TCoordinatePoint{6, 6}}, p)) << "the same line";
  // Two equal points define no line to project onto, so the position asked about comes back
  // unchanged.
  TGuidelineDiagonal* point = list.Add({7, 7}, {7, 7}, TGuideType::gtDiagonalPoints, 0);
  EXPECT_EQ(point->NearestPointOnGuideline({1, 2}), (TCoordinatePoint{1, 2}));
  TGuidelinesHorizontal h;
  EXPECT_FALSE(h.Add(10)->HasNearestVerticalOnGuideline(3, p));
}

TEST(GuideLineSettings, DiagonalHitsPreferTheNearestThenTheEarlier) {
  TGuidelinesDiagonal list;
  list.Add({0, 10}, {100, 10}, TGuideType::gtDiagonalPoints, 0);  // y = 10
  list.Add({0, 0}, {0, 0}, TGuideType::gtDiagonalAngle, 0);       // y = 0
  list.Add({0, -10}, {100, -10}, TGuideType::gtDiagonalPoints, 0);  // y = -10
  // From (50, 8) the distances are 2, 8 and 18, so the first guideline wins. From (50, 5) the
  // first two tie at 5: with a limit of 6 the lower index is taken, with a limit of 5 neither
  // counts.
  EXPECT_EQ(list.PositionAtGuideLine({50, 8}, 5), 0);
  EXPECT_EQ(list.PositionAtGuideLine({50, 5}, 6), 0) << "equal distances: the earlier";
  EXPECT_EQ(list.PositionAtGuideLine({50, -4}, 5), 1);
  EXPECT_EQ(list.PositionAtGuideLine({50, 5}, 5), -1) << "strictly nearer than the limit";
  int index;
  TCoordinatePoint cross;
  // The distances are 17, 7 and 3, so the third guideline is hit, and the cross point is the foot
  // on it, not the position passed in. A miss resets the index to -1.
  ASSERT_TRUE(list.GuidelineAtPos({42, -7}, 5, index, cross));
  EXPECT_EQ(index, 2);
  EXPECT_NEAR(cross.X, 42, 1e-9);
  EXPECT_NEAR(cross.Y, -10, 1e-9);
  EXPECT_FALSE(list.GuidelineAtPos({0, 500}, 5, index, cross));
  EXPECT_EQ(index, -1);
  EXPECT_EQ(list.Duplicate(0)->Point2(), (TIntPoint{100, 10}));
  EXPECT_EQ(list.Count(), 4);
}

TEST(GuideLineSettings, SortByValue) {
  TGuidelinesHorizontal h;
  for (double y : {0.0, 700.0, 500.0}) h.Add(y);
  // Horizontal guidelines sort from the highest value down, vertical ones from the lowest up.
  h.SortByValue();
  EXPECT_EQ(h.Get(0)->YValue(), 700);
  EXPECT_EQ(h.Get(1)->YValue(), 500);
  EXPECT_EQ(h.Get(2)->YValue(), 0);
  TGuidelinesVertical v;
  v.Add(300);
  v.Add(-20);
  v.SortByValue();
  EXPECT_EQ(v.Get(0)->XValue(), -20);
  TGuidelinesDiagonal d;
  d.Add({5, 0}, {1, 1}, TGuideType::gtDiagonalPoints, 0);
  d.Add({5, 9}, {1, 1}, TGuideType::gtDiagonalPoints, 0);
  d.Add({0, 0}, {0, 0}, TGuideType::gtDiagonalAngle, 80);
  d.Add({0, 0}, {0, 0}, TGuideType::gtDiagonalAngle, 10);
  // Angle guidelines come first, by rising angle, then the two-point ones. Those point at about
  // 166 and 243 degrees, so ordering them by angle would put Point1.Y = 0 first; the check for 9
  // shows that another key is used.
  d.SortByValue();
  EXPECT_EQ(d.Get(0)->Angle(), 10);
  EXPECT_EQ(d.Get(1)->Angle(), 80);
  EXPECT_EQ(d.Get(2)->Point1().Y, 9) << "Point1.Y descending";
  EXPECT_EQ(d.Get(3)->Point1().Y, 0);
}

TEST(GuideLineSettings, ListsNotifyOncePerOperationAndRemoveFrees) {
  TGuideLineSettings s;
  int changes = 0;
  s.SetOnChange([&](TGuideLineSettings&) { ++changes; });
  TGuidelineHorizontal* a = s.GuidelinesHorizontal().Add(1);
  s.GuidelinesHorizontal().Add(2);
  TGuidelineVertical* v = s.GuidelinesVertical().Add(3);
  EXPECT_EQ(changes, 3);
  a->Move(0, 5);  // no notification
  EXPECT_EQ(a->YValue(), 6);
  EXPECT_EQ(changes, 3);
  // Removal through the settings finds the list that holds the guideline and notifies once. A
  // guideline in none of the lists is refused without a notification, so the count stands at 4
  // after the stray one.
  EXPECT_TRUE(s.RemoveGuideline(a));
  TGuidelineVertical stray(nullptr);
  EXPECT_FALSE(s.RemoveGuideline(&stray));
  stray.SetXValue(9);  // a free-standing guideline notifies nobody
  EXPECT_EQ(changes, 4);
  EXPECT_TRUE(s.GuidelinesVertical().Remove(v));
  // Remove brought the count to 5, and clearing adds a single notification for the settings as a
  // whole.
  s.Clear();
  EXPECT_EQ(changes, 6);
  EXPECT_EQ(s.GuidelinesHorizontal().Count(), 0);
}

TEST(GuideLineSettings, ACountBeyondTheDataLoadsWhatIsThere) {
  TMemoryStream m;
  // The first byte is the version; the single 0 is the show flag, the following ones include the
  // style. With the colour these make up the nine bytes ahead of the first count.
  for (uint8_t b : {1, 0, 1, 1, 1}) WriteByte(m, b);
  WriteCardinal(m, 0x10203);
  // Announces five horizontal values although two follow. The loader keeps those two, 200.5
  // becoming 200 by the same rounding as Add.
  WriteBigEndianWord(m, 5);
  WriteDouble(m, 100);
  WriteDouble(m, 200.5);
  m.SetPosition(0);
  TGuideLineSettings s;
  // These entries must disappear: the stream ends before the vertical and diagonal counts, and a
  // load replaces the lists even then.
  s.GuidelinesVertical().Add(1);
  s.GuidelinesDiagonal().Add({0, 0}, {1, 1}, TGuideType::gtDiagonalPoints, 0);
  s.LoadFromStream(m);
  ASSERT_EQ(s.GuidelinesHorizontal().Count(), 2);
  EXPECT_EQ(s.GuidelinesHorizontal().Get(1)->YValue(), 200);
  EXPECT_EQ(s.GuidelinesVertical().Count(), 0);
  EXPECT_EQ(s.GuidelinesDiagonal().Count(), 0);
  EXPECT_FALSE(s.ShowGuideLines());
  EXPECT_EQ(s.GuideLineStyle(), TGuideLineStyle::glsDots);
  EXPECT_EQ(s.GuideColor(), 0x10203u);
  // An empty stream changes nothing.
  TMemoryStream empty;
  TGuideLineSettings untouched;
  untouched.GuidelinesHorizontal().Add(3);
  untouched.LoadFromStream(empty);
  EXPECT_TRUE(untouched.ShowGuideLines());
  EXPECT_EQ(untouched.GuidelinesHorizontal().Count(), 0) << "a count that cannot be read is 0";
}

TEST(ViewSettings, AssignCopiesAndNotifiesOnce) {
  TGridSettings grid;
  grid.SetMinGridPixel(3);
  grid.SetSlanted(true);
  TGridSettings gridCopy;
  int changes = 0;
  gridCopy.SetOnChange([&](TGridSettings&) { ++changes; });
  // Two fields differ between the objects, yet one notification is expected, because the values
  // are taken over as one change.
  gridCopy.Assign(grid);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(gridCopy.MinGridPixel(), 3);
  EXPECT_TRUE(gridCopy.Slanted());
  TMetricsSettings metrics;
  metrics.SetLines(TMetricReferenceLines{TMetricReferenceLine::mrlBaseLine});
  TMetricsSettings metricsCopy;
  metricsCopy.Assign(metrics);
  // A mask of 1 shows that the base line is bit 0, and that the lines in the default mask were
  // replaced, not added to.
  EXPECT_EQ(metricsCopy.Lines().Bits(), 1u);
  TAnchorSettings anchors;
  anchors.SetVisible(false);
  TAnchorSettings anchorsCopy;
  anchorsCopy.Assign(anchors);
  EXPECT_FALSE(anchorsCopy.Visible());
}

}  // namespace
}  // namespace vf::test
