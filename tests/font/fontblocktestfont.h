// A font model for the FONT block tests, filled from DejaVu Sans's glyph
// records (decoded by the outline reader), with a weight axis, a regular and
// a bold master, two named instances, STAT values, a small feature set,
// a palette with colour layers, an SVG document, variation sequences, gasp
// ranges, raw tables, tags, expressions and a variable-font subset.
#pragma once

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/gaspranges.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "font/rawtablelists.h"
#include "font/univarsequences.h"
#include "fontdata/fonttable.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/opentypetags.h"
#include "fontdata/tagsettings.h"
#include "foundation/stream.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/metricsexpression.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "realfontsample.h"
#include "support/fontblock.h"
#include "support/glyfdata.h"
#include "support/peers.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/variablefonts.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf::test {

// DejaVu Sans's glyph order and character map as fontTools reads them.
struct TDejaVuSample {
  std::string Path;
  std::vector<std::string> Names;
  std::vector<std::pair<int32_t, int32_t>> Cmap;  // code point, glyph index
  TGlyfData Glyf;
  std::vector<THorizontalMetric> Hmtx;
};

inline const TDejaVuSample& DejaVuSample() {
  static const TDejaVuSample sample = [] {
    TDejaVuSample s;
    s.Path = SystemFont("truetype/dejavu/DejaVuSans.ttf");
    if (s.Path.empty()) return s;
    const TProcessResult peer = RunPython(kGlyphOrderAndCmap, {s.Path});
    if (peer.ExitCode != 0) return TDejaVuSample{};
    std::istringstream lines(peer.Output);
    size_t count = 0;
    lines >> count;
    s.Names.resize(count);
    for (std::string& n : s.Names) lines >> n;
    int32_t cp = 0, gid = 0;
    while (lines >> cp >> gid) s.Cmap.emplace_back(cp, gid);
    s.Glyf = ReadGlyfData(s.Path);
    s.Hmtx = ReadHorizontalMetrics(s.Path);
    return s;
  }();
  return sample;
}

// DejaVu Sans's glyph records without fontTools: glyphs named after their
// index, the letters A to Z on the first glyphs past .notdef.
inline TDejaVuSample PlainDejaVuSample() {
  TDejaVuSample s;
  s.Path = SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (s.Path.empty()) return s;
  s.Glyf = ReadGlyfData(s.Path);
  s.Hmtx = ReadHorizontalMetrics(s.Path);
  for (size_t i = 0; i + 1 < s.Glyf.Loca.size(); ++i) s.Names.push_back("g" + std::to_string(i));
  for (int32_t i = 0; i < 26; ++i) s.Cmap.emplace_back(0x41 + i, i + 1);
  return s;
}

// The first aGlyphCount glyphs of the sample (all of them for -1), with
// their code points, in a two-master font with the rest of the model filled.
inline void FillModel(TFontContainer& aFont, const TDejaVuSample& dv, int aGlyphCount) {
  const int count = aGlyphCount < 0 ? static_cast<int>(dv.Names.size())
                                    : std::min<int>(aGlyphCount, static_cast<int>(dv.Names.size()));
  RegisterGSUBSimpleLookups();
  aFont.BeginUpdate();
  TVariationAxis& axis = aFont.VariationAxes().AddVariationAxis();
  axis.InitByTag(TTag("wght"));
  axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
  // The default master takes its location from the axes there are.
  TFontMaster& regular = aFont.FontMasters().AddDefault();
  regular.SetName("Regular");
  aFont.VarInstances().AddVariationAxis(0);
  TFontMaster& bold = aFont.FontMasters().AddMaster(TVarTuple{1});
  bold.SetName("Bold");
  TVarCoordinates coordinates;
  aFont.VariationAxes().DefaultCoordinates(coordinates);
  aFont.VarInstances().ForceInstance(coordinates).StyleName().SetDefaultName("Regular");
  TVarInstance& boldInstance = aFont.VarInstances().AddInstance();
  aFont.VariationAxes().SetCoordinates(boldInstance.Coordinates(), TVarTuple{1}, false);
  boldInstance.StyleName().SetDefaultName("Bold");
  for (double value : {400.0, 700.0}) {
    TStatAxisValue& v = aFont.StyleAttributes().StatAxisValues.AddStatAxisValue();
    v.AddAxisValue(&axis, value);
    v.ValueNames.SetDefaultName(value == 400 ? "Regular" : "Bold");
  }
  aFont.StyleAttributes().ElidedFallbackNames.SetDefaultName("Regular");
  aFont.GlobalMetrics().fUnitsPerEm = 2048;
  aFont.SetIncludesVertical(true);

  for (int i = 0; i < count; ++i) aFont.AddGlyph()->SetName(dv.Names[static_cast<size_t>(i)]);
  TReadOnlyMemoryStream glyf(dv.Glyf.Font.data() + dv.Glyf.GlyfOffset, static_cast<int64_t>(dv.Glyf.GlyfLength));
  for (int i = 0; i < count; ++i) {
    TGlyphContainer* g = aFont.Items(i);
    const auto at = static_cast<size_t>(i);
    for (TFontMaster* master : {&regular, &bold}) {
      TGlyphLayerMaster& layer = g->Layers().ForceMaster(master, false);
      if (dv.Glyf.Loca[at + 1] > dv.Glyf.Loca[at])
        layer.Outline().LoadFromGlyfStream(glyf, i, dv.Glyf.Loca[at], dv.Glyf.Loca[at + 1]);
      layer.Metrics().InitAW(dv.Hmtx[at].AdvanceWidth + (master == &bold ? 40 : 0));
    }
    g->fLastChange = 45000.25 + i;
  }
  for (const auto& [cp, gid] : dv.Cmap)
    if (gid < count) aFont.AddCharacter(cp, gid);
  aFont.InitCompositeConnections();

  // Glyph properties of every kind on a few glyphs.
  TGlyphContainer* a = aFont.Items(std::min(count - 1, 36));
  TGlyphContainer* b = aFont.Items(std::min(count - 1, 37));
  a->fGlyphNote = "a note";
  a->SetOTType(TGlyphOpenTypeType::gotBase);
  a->SetLigaCompCount(3);
  a->SetAutoAttach(true);
  a->SetExportOptions({TGlyphExportOption::eoDesktop});
  a->SetExpression(TExpressionDestination::edRSB, "=n");
  a->TagObject().SetTagType(TTagType::ttIndex);
  a->TagObject().SetTagIndex(1);
  b->TagObject().SetTagType(TTagType::ttCustom);
  b->TagObject().SetTagColor(0xFF336699);
  TFontPalette& palette = aFont.Palettes().Add();
  palette.Add(0xFF0000FF);
  palette.Add(0xFF00FF00);
  b->ColorGlyphs().Add(a, 1);
  b->ColorGlyphs().Add(aFont.Items(0), 0);
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  b->ColorSVGDocument().WriteBuffer(svg.data(), svg.size());

  // Layout: a glyph class and a single substitution in a feature.
  TOpenTypeFeatureSet& set = aFont.GetFeatureSet();
  TAbstractFeatureSetLookup* lookup = set.AddLookup(TLookupKind::lkSingleSubstitution);
  TGSUBSimpleItem* item = static_cast<TGSUBSingleLookupSub&>(*lookup->AddSubTable()).AddItem();
  item->fInput->Add(set.fGlyphClasses.ForceByGlyph(a));
  item->fOutput->Add(set.fGlyphClasses.ForceByGlyph(b));
  TOpenTypeFeature* smcp = set.AddFeature(OTTag("smcp"), false);
  smcp->fLookups.Add(lookup);
  set.fScripts.ForceByEnum(OTTag("latn"))->ForceLanguage(DefaultLanguageSystemTag)->fFeatures.Add(smcp);

  aFont.UniVarSequences().AddSequence(0x41, 0xFE00, b);
  aFont.GaspRanges().AddGaspRange(8, 2);
  aFont.GaspRanges().AddGaspRange(0xFFFF, 15);
  aFont.UnknownTables().Add(TTag("TEST")).Stream().WriteBuffer("abcd", 4);
  aFont.HintingTables().Add(TTag("prep")).Stream().WriteBuffer("\xB0\x01", 2);
  TVFVariableFont& vf = aFont.VariableFonts().Add();
  vf.SetName("Subset");
  vf.AddSubset().SetUserValue(500);
  aFont.EndUpdate();
}

inline void FillDejaVuModel(TFontContainer& aFont, int aGlyphCount) { FillModel(aFont, DejaVuSample(), aGlyphCount); }

}  // namespace vf::test
