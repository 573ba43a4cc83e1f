// The variation tables our writers make, in copies of real fonts, judged by
// the sanitizer: HVAR around a rewritten item variation store, and avar.
#include <gtest/gtest.h>

#include "fontdata/sfnttables.h"
#include "fontdata/streamprimitives.h"
#include "fonttablebytes.h"
#include "foundation/stream.h"
#include "support/fixtures.h"
#include "support/sanitizer.h"
#include "variation/itemvariationstore.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

using TBytes = std::vector<uint8_t>;

TVariationAxes AxesOf(const std::string& aFont) {
  TBytes fvar;
  if (!test::ReadSfntTable(aFont, "fvar", fvar)) throw std::runtime_error("no fvar in " + aFont);
  TReadOnlyMemoryStream s(fvar.data(), static_cast<int64_t>(fvar.size()));
  TVariationAxes axes;
  test::ReadAxes(s, axes);
  return axes;
}

// Inter's HVAR with its item variation store read and written by us; the
// advance mapping stays the font's.
TEST(SanitizedVariationTables, HvarWithTheWrittenStore) {
  const std::string font = test::SystemFont("truetype/inter-vf/Inter.var.ttf");
  if (font.empty()) GTEST_SKIP() << "Inter is not installed";
  const TVariationAxes axes = AxesOf(font);
  TBytes hvar;
  ASSERT_TRUE(test::ReadSfntTable(font, "HVAR", hvar));
  const uint32_t storeAt = test::Be(hvar, 4, 4), mapAt = test::Be(hvar, 8, 4);
  ASSERT_GT(mapAt, storeAt);  // the map follows the store
  ASSERT_EQ(test::Be(hvar, 12, 4) | test::Be(hvar, 16, 4), 0u);
  TReadOnlyMemoryStream in(hvar.data() + storeAt, static_cast<int64_t>(mapAt - storeAt));
  TItemVariationStore store;
  store.LoadFromStream(in, axes.Count());
  TMemoryStream out;
  WriteBigEndianCardinal(out, 0x00010000);
  WriteBigEndianCardinal(out, 20);
  WriteBigEndianCardinal(out, 0);  // the map's offset, known after the store
  WriteBigEndianCardinal(out, 0);
  WriteBigEndianCardinal(out, 0);
  store.SaveToStream(out, axes);
  const int64_t newMapAt = out.Size();
  out.WriteBuffer(hvar.data() + mapAt, hvar.size() - mapAt);
  out.SetPosition(8);
  WriteBigEndianCardinal(out, static_cast<uint32_t>(newMapAt));

  const test::TScratch folder("hvar_sanitized");
  const test::TProcessResult r = test::SanitizeWithTables(font, {{"HVAR", out.Bytes()}}, folder.fPath);
  EXPECT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
}

// The segment maps of the font the axis-map fixture builds, read and written.
TEST(SanitizedVariationTables, AvarSegmentMaps) {
  const auto script = test::ReadFileBytes(test::FixturePath("variation_axis_maps.py"));
  const test::TScratch folder("avar_sanitized");
  const std::string font = folder.fPath + "/maps.ttf";
  const auto built = test::RunPython(std::string(script.begin(), script.end()), {"--build", font});
  ASSERT_EQ(built.ExitCode, 0) << built.Errors;
  TVariationAxes axes = AxesOf(font);
  TBytes avar;
  ASSERT_TRUE(test::ReadSfntTable(font, "avar", avar));
  TReadOnlyMemoryStream in(avar.data() + 8, static_cast<int64_t>(avar.size() - 8));
  TMemoryStream out;
  WriteBigEndianCardinal(out, 0x00010000);
  WriteBigEndianWord(out, 0);
  WriteBigEndianWord(out, static_cast<uint16_t>(axes.Count()));
  for (int i = 0; i < axes.Count(); ++i) {
    axes[i].LoadValueMapsFromStream(in);
    axes[i].SaveValueMapsToStream(out);
  }
  ASSERT_EQ(in.Remaining(), 0);
  const test::TProcessResult r = test::SanitizeWithTables(font, {{"avar", out.Bytes()}}, folder.fPath);
  EXPECT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
}

}  // namespace
}  // namespace vf
