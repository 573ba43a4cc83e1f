/*
 * Fills a font container from a real TrueType file, combining what a fontTools script prints with
 * the file's outline and metrics data. The inputs are fetched and compared before the font is
 * touched, so an unreadable or inconsistent file raises with the container unchanged. After that
 * the work goes in passes over the glyphs, because composites refer to other glyphs.
 */
#include "truetypeglyphs.h"

#include <sstream>
#include <stdexcept>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/stream.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "realfontsample.h"
#include "support/glyfdata.h"
#include "support/peers.h"
#include "variation/fontmasters.h"
#include "variation/varinstances.h"

namespace vf::test {

void LoadTrueTypeGlyphs(TFontContainer& aFont, const std::string& aPath, int aUnitsPerEm) {
  const TProcessResult order = RunPython(kGlyphOrderAndCmap, {aPath});
  if (order.ExitCode != 0) throw std::runtime_error("fontTools cannot read " + aPath + ": " + order.Errors);
  const TGlyfData glyf = ReadGlyfData(aPath);
  const std::vector<THorizontalMetric> metrics = ReadHorizontalMetrics(aPath);
  std::istringstream lines(order.Output);
  size_t count = 0;
  lines >> count;
  // The loca table has one offset more than there are glyphs, since glyph n spans Loca[n] to
  // Loca[n + 1].
  if (count + 1 != glyf.Loca.size() || count != metrics.size())
    throw std::runtime_error("glyph counts of " + aPath + " disagree");

  aFont.BeginUpdate();
  aFont.GlobalMetrics().fUnitsPerEm = aUnitsPerEm;
  TFontMaster& master = aFont.FontMasters().AddDefault();
  aFont.VarInstances().ForceInstance(master.Coordinates());
  // Every glyph exists before a composite refers to it.
  for (size_t gid = 0; gid < count; ++gid) {
    std::string name;
    lines >> name;
    aFont.AddGlyph()->SetName(name);
  }
  // The stream begins at the glyf table, which is what the loca offsets count from.
  TReadOnlyMemoryStream stream(glyf.Font.data() + glyf.GlyfOffset, static_cast<int64_t>(glyf.GlyfLength));
  for (size_t gid = 0; gid < count; ++gid) {
    TGlyphLayerMaster& layer = *aFont.Items(static_cast<int>(gid))->Layers().DefaultMaster();
    // Equal offsets mean a glyph without an outline, such as a space; nothing is loaded into its
    // layer.
    if (glyf.Loca[gid + 1] > glyf.Loca[gid])
      layer.Outline().LoadFromGlyfStream(stream, static_cast<int32_t>(gid), glyf.Loca[gid], glyf.Loca[gid + 1]);
  }
  // Components refer to their glyphs once all are read; a composite's box
  // needs them.
  const auto layer = [&](size_t aGlyph) -> TGlyphLayerMaster& {
    return *aFont.Items(static_cast<int>(aGlyph))->Layers().DefaultMaster();
  };
  for (size_t gid = 0; gid < count; ++gid) layer(gid).Outline().InitCompositeConnections();
  for (size_t gid = 0; gid < count; ++gid)
    layer(gid).Metrics().InitHmtxMetrics(metrics[gid].LeftSideBearing, metrics[gid].AdvanceWidth);
  for (size_t gid = 0; gid < count; ++gid) layer(gid).ProcessHorDiff();
  // The count and the names have been consumed, so the rest of the output is pairs of code point
  // and glyph index up to its end.
  int64_t codepoint = 0, gid = 0;
  while (lines >> codepoint >> gid) aFont.AddCharacter(static_cast<int32_t>(codepoint), static_cast<int32_t>(gid));
  aFont.EndUpdate(false);
}

}  // namespace vf::test
