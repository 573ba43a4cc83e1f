// Malformed input against the variation readers: truncated and corrupted
// copies of Inter's gvar glyph data and shared tuples, HVAR's item variation
// store, fvar's instance records and STAT, of a built font's avar segment
// maps, and of the project streams our own writers produce. Each read either succeeds or
// raises; the sanitizer build catches what reads out of bounds.
#include <gtest/gtest.h>

#include "fontdata/sfnttables.h"
#include "fonttablebytes.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "outline/testlayers.h"
#include "support/allocationguard.inc"
#include "support/fixtures.h"
#include "support/glyfdata.h"
#include "support/mutation.h"
#include "support/peers.h"
#include "variation/itemvariationstore.h"
#include "variation/styleattributes.h"
#include "variation/tuplevariations.h"
#include "variation/variationaxes.h"
#include "variation/variationregion.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

using TBytes = std::vector<uint8_t>;
using test::Be;

// Returns a copy, so a read beyond the slice leaves its own allocation instead of landing
// unnoticed in the rest of the table. A range past the end throws, which tells a bad offset in the
// test apart from an error of the reader.
TBytes Slice(const TBytes& b, size_t aFrom, size_t aLength) {
  if (aFrom + aLength > b.size()) throw std::runtime_error("slice beyond the table");
  return TBytes(b.begin() + static_cast<std::ptrdiff_t>(aFrom), b.begin() + static_cast<std::ptrdiff_t>(aFrom + aLength));
}

// The stream is given a pointer and a length, so callers keep the bytes alive for as long as they
// use it.
TReadOnlyMemoryStream StreamOf(const TBytes& aBytes) {
  return TReadOnlyMemoryStream(aBytes.data(), static_cast<int64_t>(aBytes.size()));
}

// Empty when the font is not installed, in which case the tests skip themselves.
std::string Inter() { return test::SystemFont("truetype/inter-vf/Inter.var.ttf"); }

// A font's axes from fvar, and where its instance records lie.
struct TFontAxes {
  TVariationAxes fAxes;
  TBytes fFvar;
  int fInstanceCount = 0, fInstanceSize = 0;
  // Counted from the start of fFvar.
  size_t fInstancesAt = 0;

  // The axes are read first, and the header returned with them tells where the instance records
  // start, how many there are and how large each is. A font without fvar throws.
  explicit TFontAxes(const std::string& aFont) {
    if (!test::ReadSfntTable(aFont, "fvar", fFvar)) throw std::runtime_error("no fvar");
    TReadOnlyMemoryStream s = StreamOf(fFvar);
    const test::TFvarHeader header = test::ReadAxes(s, fAxes);
    fInstanceCount = header.fInstanceCount;
    fInstanceSize = header.fInstanceSize;
    fInstancesAt = static_cast<size_t>(header.fInstancesAt);
  }
};

// Reading a glyph's variation data needs the glyph's layers and the shared tuples, so the test
// first builds a small font from the outlines and then corrupts one input at a time: first the
// shared tuples, then the data of single glyphs against intact shared tuples.
TEST(MalformedVariation, GvarGlyphDataAndSharedTuples) {
  const std::string font = Inter();
  if (font.empty()) GTEST_SKIP() << "Inter variable font not installed";
  const test::TGlyfData glyf = test::ReadGlyfData(font);
  TBytes gvar;
  ASSERT_TRUE(test::ReadSfntTable(font, "gvar", gvar));
  test::TLayerFont layerFont;
  TReadOnlyMemoryStream glyfStream(glyf.Font.data() + glyf.GlyfOffset, static_cast<int64_t>(glyf.GlyfLength));
  // The first glyphs with variations, simple and composite.
  const int axisCount = static_cast<int>(Be(gvar, 4, 2));
  const uint32_t sharedCount = Be(gvar, 6, 2), sharedOffset = Be(gvar, 8, 4);
  const uint32_t flags = Be(gvar, 14, 2), dataOffset = Be(gvar, 16, 4);
  // Bit 0 of the flags selects 4-byte offsets. Otherwise they are 2 bytes and hold half the value,
  // so a stored 150 means 300.
  const auto offset = [&](uint32_t i) { return flags & 1 ? Be(gvar, 20 + 4 * i, 4) : 2 * Be(gvar, 20 + 2 * i, 2); };
  for (size_t gid = 0; gid + 1 < glyf.Loca.size() && gid < 200; ++gid) {
    // A glyph is added even when it has no outline, so that the position in fGlyphs stays equal to
    // the glyph id used below.
    test::TLayerTestGlyph* g = layerFont.Add("g" + std::to_string(gid));
    TGlyphLayerMaster& layer = g->fLayers.AddMaster(layerFont.fDesign.DefaultMaster());
    // Equal neighbouring offsets mean a glyph without data, for which there is nothing to load.
    if (glyf.Loca[gid + 1] > glyf.Loca[gid])
      layer.Outline().LoadFromGlyfStream(glyfStream, static_cast<int32_t>(gid), glyf.Loca[gid], glyf.Loca[gid + 1]);
  }

  // Each coordinate takes 2 bytes, so 10 tuples over 2 axes fill 40 bytes.
  const TBytes sharedBytes = Slice(gvar, sharedOffset, size_t{2} * sharedCount * static_cast<size_t>(axisCount));
  test::ReadMutations(sharedBytes, 11, [&](const TBytes& aBytes) {
    TReadOnlyMemoryStream s = StreamOf(aBytes);
    TVarTuples tuples;
    // The counts are the true ones, so with a shortened copy the reader has to notice by itself
    // that the data ends early.
    tuples.LoadFromStream(s, static_cast<int>(sharedCount), axisCount);
  });
  TVarTuples shared;
  TReadOnlyMemoryStream sharedStream = StreamOf(sharedBytes);
  shared.LoadFromStream(sharedStream, static_cast<int>(sharedCount), axisCount);

  int glyphs = 0;
  for (uint32_t gid = 0; gid < 200 && glyphs < 6; ++gid) {
    const uint32_t start = offset(gid), end = offset(gid + 1);
    // Equal offsets mean that the glyph has no variations, and it does not count towards the six.
    if (end <= start) continue;
    ++glyphs;
    const TBytes data = Slice(gvar, dataOffset + start, end - start);
    TGlyphLayers* layers = &layerFont.fGlyphs[gid]->fLayers;
    test::ReadMutations(data, 100 + gid, [&](const TBytes& aBytes) {
      TReadOnlyMemoryStream s = StreamOf(aBytes);
      // The headers are new for each copy, while the glyph's layers are the same throughout.
      TTupleVariationHeaders headers(layers);
      headers.LoadFromStream(s, shared, axisCount);
    }, 48, 150);
  }
  // Fails if fewer glyphs with variations were found, since the loop would then have tested less
  // than intended without a sign.
  EXPECT_EQ(glyphs, 6);
}

TEST(MalformedVariation, HvarItemVariationStore) {
  const std::string font = Inter();
  if (font.empty()) GTEST_SKIP() << "Inter variable font not installed";
  TBytes hvar;
  ASSERT_TRUE(test::ReadSfntTable(font, "HVAR", hvar));
  const TFontAxes axes(font);
  // In HVAR the offset of the store follows the 4-byte version.
  const uint32_t storeAt = Be(hvar, 4, 4);
  const TBytes store = Slice(hvar, storeAt, hvar.size() - storeAt);
  test::ReadMutations(store, 21, [&](const TBytes& aBytes) {
    TReadOnlyMemoryStream s = StreamOf(aBytes);
    TItemVariationStore ivs;
    // The font's real axis count is passed because a count that disagrees with the region list
    // makes the regions read as none, and their data would not be tested.
    ivs.LoadFromStream(s, axes.fAxes.Count());
  }, 64, 400);
}

TEST(MalformedVariation, FvarInstances) {
  const std::string font = Inter();
  if (font.empty()) GTEST_SKIP() << "Inter variable font not installed";
  TFontAxes axes(font);
  // Runs from the first record to the end of the table, so the header with the count and the
  // record size stays out of the mutation.
  const TBytes records = Slice(axes.fFvar, axes.fInstancesAt, axes.fFvar.size() - axes.fInstancesAt);
  test::ReadMutations(records, 31, [&](const TBytes& aBytes) {
    TReadOnlyMemoryStream s = StreamOf(aBytes);
    TVarInstances instances(axes.fAxes);
    // Count and size come from the intact header, so a shortened copy holds fewer bytes than they
    // promise.
    instances.LoadFromFontStream(s, axes.fInstanceCount, axes.fInstanceSize);
  });
}

TEST(MalformedVariation, Stat) {
  const std::string font = Inter();
  if (font.empty()) GTEST_SKIP() << "Inter variable font not installed";
  TFontAxes axes(font);
  TBytes stat;
  ASSERT_TRUE(test::ReadSfntTable(font, "STAT", stat));
  test::ReadMutations(stat, 41, [&](const TBytes& aBytes) {
    TReadOnlyMemoryStream s = StreamOf(aBytes);
    // Each copy is read into new attributes, so what one failed read leaves behind cannot affect
    // the next.
    TStyleAttributes attributes(axes.fAxes);
    attributes.LoadFromFontStream(s);
  }, 64, 400);
}

// The project forms of Inter's axes, instances and style attributes, as our
// writers put them.
TEST(MalformedVariation, ProjectStreams) {
  const std::string font = Inter();
  if (font.empty()) GTEST_SKIP() << "Inter variable font not installed";
  TFontAxes axes(font);
  TBytes stat;
  ASSERT_TRUE(test::ReadSfntTable(font, "STAT", stat));
  TVarInstances instances(axes.fAxes);
  TReadOnlyMemoryStream records = StreamOf(axes.fFvar);
  // The stream covers the whole fvar table here, so it is moved to the first instance record
  // before loading.
  records.SetPosition(static_cast<int64_t>(axes.fInstancesAt));
  instances.LoadFromFontStream(records, axes.fInstanceCount, axes.fInstanceSize);
  TStyleAttributes attributes(axes.fAxes);
  TReadOnlyMemoryStream statStream = StreamOf(stat);
  attributes.LoadFromFontStream(statStream);
  // The three forms are written from objects loaded from the intact font, so the mutations start
  // from streams that the writers really produce.
  TMemoryStream axesForm, instancesForm, attributesForm;
  axes.fAxes.SaveToProjectStream(axesForm);
  instances.SaveToProjectStream(instancesForm);
  attributes.SaveToProjectStream(attributesForm);
  test::ReadMutations(axesForm.Bytes(), 61, [&](const TBytes& aBytes) {
    TReadOnlyMemoryStream s = StreamOf(aBytes);
    TVariationAxes copy;
    copy.LoadFromProjectStream(s);
  });
  test::ReadMutations(instancesForm.Bytes(), 62, [&](const TBytes& aBytes) {
    TReadOnlyMemoryStream s = StreamOf(aBytes);
    // The copy is tied to the intact axes, which confines the damage to the instance stream.
    TVarInstances copy(axes.fAxes);
    copy.LoadFromProjectStream(s);
  });
  test::ReadMutations(attributesForm.Bytes(), 63, [&](const TBytes& aBytes) {
    TReadOnlyMemoryStream s = StreamOf(aBytes);
    TStyleAttributes copy(axes.fAxes);
    copy.LoadFromProjectStream(s);
  });
}

// Inter has no avar: the segment maps of a font fontTools builds with maps on
// three axes.
TEST(MalformedVariation, AvarSegmentMaps) {
  const auto script = test::ReadFileBytes(test::FixturePath("variation_axis_maps.py"));
  const std::string font = test::MakeScratchFolder("malformed_avar") + "/maps.ttf";
  // The fixture is passed to Python as source text, and its --build option makes it write the font
  // to the given path.
  const auto built = test::RunPython(std::string(script.begin(), script.end()), {"--build", font});
  ASSERT_EQ(built.ExitCode, 0) << built.Errors;
  TFontAxes axes(font);
  TBytes avar;
  ASSERT_TRUE(test::ReadSfntTable(font, "avar", avar));
  // The loop below reads one map for each fvar axis, so avar must hold just as many.
  ASSERT_EQ(static_cast<int>(Be(avar, 6, 2)), axes.fAxes.Count());
  // The segment maps follow the 8-byte avar header.
  const TBytes maps = Slice(avar, 8, avar.size() - 8);
  test::ReadMutations(maps, 51, [&](const TBytes& aBytes) {
    TReadOnlyMemoryStream s = StreamOf(aBytes);
    // The maps have no offsets: each starts where the one before it ended, so a damaged count in
    // one also shifts the reading of those that follow. The axes are reused, so each copy is
    // loaded over the maps left by the previous one.
    for (int i = 0; i < axes.fAxes.Count(); ++i) axes.fAxes[i].LoadValueMapsFromStream(s);
  });
}

}  // namespace
}  // namespace vf
