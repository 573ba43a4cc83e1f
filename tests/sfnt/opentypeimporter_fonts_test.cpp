// Debian's fonts opened through the importer, judged by what fontTools reads
// of them (fixtures/fontimport_peer.py): glyph count, names, advances, the
// character map, the lookups of GSUB and GPOS and the outlines of a sample
// of glyphs; Inter's masters against varLib.instancer at their locations;
// and the vf-fontio driver over the same fonts. A sample by default, every
// font of the packages under VF_FULL_SWEEP=1.
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/lookuptypes.h"
#include "geometry/contour.h"
#include "layout/featuresetlookup.h"
#include "layout/opentypefeatureset.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/fontfiles.h"
#include "support/peers.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

constexpr int kImporterSweepShards = 6;

std::string Num(double aValue, bool aWhole = false) {
  const double r = aWhole ? std::nearbyint(aValue) : std::nearbyint(aValue * 100) / 100;
  char text[32];
  if (r == std::nearbyint(r))
    std::snprintf(text, sizeof text, "%.0f", r);
  else {
    std::snprintf(text, sizeof text, "%.2f", r);
    std::string s(text);
    while (s.back() == '0') s.pop_back();
    return s;
  }
  return text == std::string("-0") ? "0" : text;
}

// The peer's outline text for a layer's outline (see the peer's header).
std::string OutlineText(TOutlineBase& aOutline, bool aCubic, bool aWhole = false) {
  std::string contours, components;
  const TOutlineElements& elements = aOutline.Elements();
  bool first = true;
  for (int32_t e = 0; e < elements.Count(); ++e) {
    const TOutlineElement* element = elements.Items(e);
    if (const TOutlinePath* path = element->AsPath()) {
      std::vector<std::string> points;
      const int32_t n = path->Contour().Count();
      for (int32_t i = 0; i < n; ++i) {
        const TTrueTypePoint* p = path->Contour().PointNear(i, 0);
        points.push_back(Num(p->Coordinate.X, aWhole) + "," + Num(p->Coordinate.Y, aWhole) + "," +
                         (p->OnCurve ? "1" : "0"));
      }
      if (aCubic && points.size() > 1 && points.back() == points.front()) points.pop_back();
      if (!first) contours += "|";
      first = false;
      for (size_t i = 0; i < points.size(); ++i) contours += (i ? ";" : "") + points[i];
    } else if (const TOutlineComponent* component = element->AsComponent()) {
      const TCompositeMember& m = component->Component();
      components += " k " + m.GlyphName() + " " + Num(m.offsetX, aWhole) + " " + Num(m.offsetY, aWhole);
    }
  }
  return contours + components;
}

// Outline texts equal but for coordinates a unit apart: an interpolated
// point that lands on a half unit rounds either way, and the peer rounds
// halves differently from the model.
bool SameWithinAUnit(const std::string& aOurs, const std::string& aPeer) {
  const auto tokens = [](const std::string& aText) {
    std::vector<std::string> out(1);
    for (char c : aText) {
      if (c == ' ' || c == ',' || c == ';' || c == '|') {
        out.push_back(std::string(1, c));
        out.emplace_back();
      } else {
        out.back() += c;
      }
    }
    return out;
  };
  const std::vector<std::string> ours = tokens(aOurs), peer = tokens(aPeer);
  if (ours.size() != peer.size()) return false;
  for (size_t i = 0; i < ours.size(); ++i) {
    if (ours[i] == peer[i]) continue;
    char* endOurs = nullptr;
    char* endPeer = nullptr;
    const double a = std::strtod(ours[i].c_str(), &endOurs), b = std::strtod(peer[i].c_str(), &endPeer);
    if (ours[i].empty() || peer[i].empty() || *endOurs != '\0' || *endPeer != '\0' || std::abs(a - b) > 1)
      return false;
  }
  return true;
}

struct TPeerFont {
  int Glyphs = -1;
  std::map<int, std::string> Names, Outlines;
  std::map<int, int> Advances, Cmap;
  std::map<std::string, int> Lookups;
  std::vector<std::string> Axes, Instances;
};

TPeerFont ReadPeer(const std::string& aOutput) {
  TPeerFont p;
  std::istringstream in(aOutput);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "glyphs") {
      words >> p.Glyphs;
    } else if (kind == "name") {
      int g;
      words >> g >> p.Names[g];
    } else if (kind == "adv") {
      int g;
      words >> g >> p.Advances[g];
    } else if (kind == "cmap") {
      int cp;
      words >> cp >> p.Cmap[cp];
    } else if (kind == "lookups") {
      std::string table;
      words >> table >> p.Lookups[table];
    } else if (kind == "axis") {
      p.Axes.push_back(line.substr(5));
    } else if (kind == "instance") {
      p.Instances.push_back(line.substr(9));
    } else if (kind == "outline") {
      int g;
      words >> g;
      std::string rest;
      std::getline(words, rest);
      p.Outlines[g] = rest.empty() ? "" : rest.substr(1);
    }
  }
  return p;
}

std::string PeerScript() { return test::FixturePath("fontimport_peer.py"); }

test::TProcessResult RunPeer(const std::vector<std::string>& aArgs) {
  std::vector<std::string> args{test::DebianPython(), PeerScript()};
  args.insert(args.end(), aArgs.begin(), aArgs.end());
  return test::RunProcess(args);
}

// Compares and reports at most a few differences per kind.
class TDifferences {
public:
  void Add(const std::string& aKind, const std::string& aText) {
    if (++fCounts[aKind] <= 3) fText += aKind + ": " + aText + "\n";
  }
  std::string Text() const {
    std::string t = fText;
    for (const auto& [kind, count] : fCounts) t += kind + " differs " + std::to_string(count) + " times\n";
    return t;
  }

private:
  std::map<std::string, int> fCounts;
  std::string fText;
};

struct TFontCase {
  std::string Path;
  int Member = 0;
};

std::string CaseName(const TFontCase& aCase) {
  return aCase.Path.substr(aCase.Path.rfind('/') + 1) + "#" + std::to_string(aCase.Member);
}

// aLookups: compare the lookup counts too. The after-load pass drops only
// lookups without subtables, which these fonts do not have; the counts part
// where a lookup list names one lookup again and again: past the reader's
// budget of repeated lookups those entries stand for the lookup read first
// and add none (Noto Serif Devanagari Bold lists 213 lookups in 888
// entries, and reads as 277).
void CompareWithFontTools(const TFontCase& aCase, int aSampleGlyphs, bool aLookups = true) {
  const std::string path = test::SystemFont(aCase.Path);
  ASSERT_FALSE(path.empty()) << aCase.Path << " is not installed";
  TFontContainer font;
  TOpenTypeImporter importer(font);
  // Fonts with post names, and CFF fonts, keep their names.
  importer.FixGlyphNames = TFixGlyphNames::fgnAuto;
  importer.ImportFromFile(path, aCase.Member);
  const int stride = std::max(1, font.Count() / std::max(1, aSampleGlyphs));
  const test::TProcessResult r = RunPeer({"font", path, std::to_string(aCase.Member), std::to_string(stride)});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  const TPeerFont peer = ReadPeer(r.Output);

  ASSERT_EQ(font.Count(), peer.Glyphs);
  TDifferences diff;
  for (int i = 0; i < font.Count(); ++i) {
    const TGlyphContainer& glyph = *font[i];
    const std::string& name = peer.Names.at(i);
    // fontTools gives repeated names a "#n" suffix and unnamed glyphs a
    // name of its own making.
    // fontTools names CID-keyed glyphs "cid" with five digits.
    const bool cid = name.size() == 8 && name.compare(0, 3, "cid") == 0 &&
                     glyph.Name() == "cid" + std::to_string(std::atoi(name.c_str() + 3));
    if (glyph.Name() != name && !cid && name.find('#') == std::string::npos && !glyph.Name().empty())
      diff.Add("name", std::to_string(i) + " " + glyph.Name() + " / " + name);
    const TOutlineMetrics* metrics = glyph.DefaultMetrics();
    const int advance = metrics ? metrics->IntValueAW() : -1;
    if (advance != peer.Advances.at(i))
      diff.Add("advance", std::to_string(i) + " " + std::to_string(advance) + " / " +
                              std::to_string(peer.Advances.at(i)));
  }
  std::map<int, int> ours;
  for (int i = 0; i < font.Characters().Count(); ++i) {
    const TCharacterContainer& c = *font.Characters()[i];
    ours[static_cast<int>(c.Codepoint())] = c.Glyph()->GlyphIndex();
  }
  for (const auto& [cp, glyph] : peer.Cmap) {
    const auto it = ours.find(cp);
    // fontTools does not map to glyph 0; neither does the importer.
    if (glyph == 0) continue;
    if (it == ours.end())
      diff.Add("cmap", "missing U+" + std::to_string(cp));
    else if (it->second != glyph)
      diff.Add("cmap", "U+" + std::to_string(cp) + " " + std::to_string(it->second) + " / " + std::to_string(glyph));
  }
  // The Macintosh control codes join the map whatever the other subtables
  // hold; fontTools' best map leaves them out.
  const std::set<int> macControls{0, 8, 9, 13, 29};
  for (const auto& [cp, glyph] : ours)
    if (!peer.Cmap.count(cp) && !macControls.count(cp)) diff.Add("cmap", "extra U+" + std::to_string(cp));

  int gsub = 0, gpos = 0;
  for (const auto& lookup : font.GetFeatureSet().Lookups().Items()) {
    if (IsGSUBLookupType(lookup->GetLookupKind())) ++gsub;
    if (IsGPOSLookupType(lookup->GetLookupKind())) ++gpos;
  }
  const auto lookups = [&](const char* aTable) { return peer.Lookups.count(aTable) ? peer.Lookups.at(aTable) : 0; };
  if (aLookups) {
    EXPECT_EQ(gsub, lookups("GSUB"));
    EXPECT_EQ(gpos, lookups("GPOS"));
  }

  ASSERT_FALSE(peer.Outlines.empty());
  for (const auto& [g, text] : peer.Outlines) {
    const std::string mine = OutlineText(font[g]->Layers().DefaultMaster()->Outline(), importer.FontWasCFF());
    if (mine != text) diff.Add("outline", std::to_string(g) + "\n  ours " + mine.substr(0, 300) + "\n  peer " +
                                              text.substr(0, 300));
  }
  EXPECT_EQ(diff.Text(), "");

  // The command-line driver says the same.
  const test::TProcessResult driver = test::RunProcess(
      {std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio", "info", path, std::to_string(aCase.Member)});
  ASSERT_EQ(driver.ExitCode, 0) << driver.Errors;
  EXPECT_NE(driver.Output.find("glyphs: " + std::to_string(peer.Glyphs) + "\n"), std::string::npos) << driver.Output;
  EXPECT_NE(driver.Output.find("cmap: " + std::to_string(font.Characters().Count()) + "\n"), std::string::npos);
  EXPECT_NE(driver.Output.find("lookups: GSUB " + std::to_string(gsub) + " GPOS " + std::to_string(gpos) + "\n"),
            std::string::npos);
}

std::vector<TFontCase> DefaultCases() {
  return {{"truetype/dejavu/DejaVuSans.ttf"},           {"truetype/dejavu/DejaVuSerif-BoldItalic.ttf"},
          {"truetype/liberation2/LiberationSans-Regular.ttf"}, {"truetype/noto/NotoSans-Regular.ttf"},
          {"truetype/noto/NotoSansMongolian-Regular.ttf"},     {"opentype/cantarell/Cantarell-Regular.otf"},
          {"truetype/noto/NotoSansSymbols2-Regular.ttf"}};
}

class ImportedFonts : public ::testing::TestWithParam<TFontCase> {};

TEST_P(ImportedFonts, ReadAsFontToolsReadsThem) { CompareWithFontTools(GetParam(), 120); }

INSTANTIATE_TEST_SUITE_P(Debian, ImportedFonts, ::testing::ValuesIn(DefaultCases()),
                         [](const auto& aInfo) {
                           std::string n = CaseName(aInfo.param);
                           return test::TestNameOf(n);
                         });

// Every font of the packages, and every member of the CJK collection, in
// shards that run side by side.
class ImportedFontsSweep : public ::testing::TestWithParam<int> {};

TEST_P(ImportedFontsSweep, EveryFontOfThePackages) {
  if (!test::FullSweep()) GTEST_SKIP() << "set VF_FULL_SWEEP=1 to read every font";
  for (const test::TFontFileMember& f : test::Shard(test::ImporterSweepFonts(), GetParam(), kImporterSweepShards)) {
    const TFontCase c{f.Path.substr(17), f.Member};
    SCOPED_TRACE(CaseName(c));
    CompareWithFontTools(c, 400, false);
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, ImportedFontsSweep, ::testing::Range(0, kImporterSweepShards));

// Inter's axes and instances as fvar holds them, and each master's outlines
// as varLib.instancer gives them at the master's location.
TEST(ImportedVariableFont, InterHasFvarsAxesAndInstancesAndMastersEqualToTheInstancer) {
  const std::string path = test::SystemFont("truetype/inter-vf/Inter.var.ttf");
  ASSERT_FALSE(path.empty());
  TFontContainer font;
  TOpenTypeImporter importer(font);
  importer.ImportFromFile(path);
  const test::TProcessResult r = RunPeer({"font", path, "0", "100000"});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  const TPeerFont peer = ReadPeer(r.Output);

  const TVariationAxes& axes = font.VariationAxes();
  std::vector<std::string> ourAxes;
  for (int i = 0; i < axes.Count(); ++i)
    ourAxes.push_back(axes[i].AxisTag.ToString() + " " + Num(axes[i].minValue) + " " + Num(axes[i].defaultValue) +
                      " " + Num(axes[i].maxValue));
  EXPECT_EQ(ourAxes, peer.Axes);
  // Instances hold design coordinates after the import; Inter has no avar,
  // so they equal the user values fvar stores.
  std::multiset<std::string> ourInstances, peerInstances(peer.Instances.begin(), peer.Instances.end());
  for (int i = 0; i < font.VarInstances().Count(); ++i) {
    const TVarInstance& instance = font.VarInstances()[i];
    std::string text;
    for (int a = 0; a < instance.Coordinates().Count(); ++a) text += (a ? " " : "") + Num(instance.Coordinates()[a]);
    ourInstances.insert(text);
  }
  EXPECT_EQ(ourInstances, peerInstances);
  // Each instance's weight class follows its wght coordinate, and so does
  // the weight digit of its Latin-text PANOSE (2 below 150, one more per
  // further 100, 11 from 950).
  const int wght = [&] {
    for (int a = 0; a < axes.Count(); ++a)
      if (axes[a].AxisTag.ToString() == "wght") return axes[a].LocationIndex();
    return -1;
  }();
  ASSERT_GE(wght, 0);
  std::set<int> weights;
  for (int i = 0; i < font.VarInstances().Count(); ++i) {
    const TVarInstance& instance = font.VarInstances()[i];
    const int w = static_cast<int>(std::lround(instance.Coordinates()[wght]));
    weights.insert(instance.WeightClass());
    EXPECT_EQ(instance.WeightClass(), w) << i;
    ASSERT_EQ(instance.Panose().FamilyType, 2);
    EXPECT_EQ(instance.Panose().Weight, w < 150 ? 2 : std::min(11, 3 + (w - 150) / 100)) << i;
  }
  EXPECT_GT(weights.size(), 5u);

  const TFontMasters& masters = font.FontMasters();
  ASSERT_GT(masters.Count(), 1);
  // The masters on the slnt axis lean by their slnt value and, as Inter's
  // hhea has no caret offset, get one of their own.
  int slanted = 0;
  for (int m = 0; m < masters.Count(); ++m) {
    const TFontMaster& master = masters[m];
    if (!master.IsPrimary()) continue;
    const bool leans = std::abs(master.MetricsEx().fItalicAngle) > 1e-4;
    slanted += leans ? 1 : 0;
    EXPECT_EQ(master.Metrics().f_hcof != 0, leans) << m;
  }
  EXPECT_GT(slanted, 0);

  // A sample of glyphs, composites among them, and every master's location.
  std::vector<int> sample;
  for (int g = 0; g < font.Count(); g += test::FullSweep() ? 1 : 40) sample.push_back(g);
  std::vector<std::string> args{"instance", path, "0", ""};
  for (size_t i = 0; i < sample.size(); ++i) args[3] += (i ? "," : "") + std::to_string(sample[i]);
  std::vector<std::string> locations;
  for (int m = 0; m < masters.Count(); ++m) {
    std::string location;
    for (int a = 0; a < axes.Count(); ++a)
      location += (a ? "," : "") + axes[a].AxisTag.ToString() + "=" +
                  std::to_string(axes[a].NormalizedToUser(masters[m].GetTuple()[axes[a].LocationIndex()]));
    args.push_back(location);
    locations.push_back(location);
  }
  const test::TProcessResult inst = RunPeer(args);
  ASSERT_EQ(inst.ExitCode, 0) << inst.Errors;
  std::map<std::string, std::string> sections;
  {
    std::istringstream in(inst.Output);
    std::string at;
    for (std::string line; std::getline(in, line);)
      if (line.compare(0, 3, "at ") == 0)
        at = line.substr(3);
      else
        sections[at] += line + "\n";
  }
  int compared = 0;
  for (int m = 0; m < masters.Count(); ++m) {
    const TFontMaster& master = masters[m];
    const TPeerFont atMaster = ReadPeer(sections[locations[static_cast<size_t>(m)]]);
    TDifferences diff;
    for (int g : sample) {
      TGlyphLayerMaster* layer = font[g]->Layers().FindByMaster(&master);
      // A glyph without variations at a master has no layer there.
      if (!layer) continue;
      ++compared;
      const std::string mine = OutlineText(layer->Outline(), false, true);
      if (!SameWithinAUnit(mine, atMaster.Outlines.at(g)))
        diff.Add("outline", std::to_string(g) + "\n  ours " + mine.substr(0, 300) + "\n  peer " +
                                atMaster.Outlines.at(g).substr(0, 300));
    }
    EXPECT_EQ(diff.Text(), "") << "master " << m << " at " << locations[static_cast<size_t>(m)];
  }
  EXPECT_GT(compared, static_cast<int>(sample.size()));
}

// Each master of Inter's variable fonts is named as fvar names the instance
// at its location, and as STAT names that location: none is blank, none
// needs a number to tell it apart.
TEST(ImportedVariableFont, InterMastersAreNamedAsFvarAndSTATNameTheirLocations) {
  for (const char* file : {"truetype/inter-vf/Inter.var.ttf", "truetype/inter-vf/Inter-italic.var.ttf"}) {
    SCOPED_TRACE(file);
    const std::string path = test::SystemFont(file);
    ASSERT_FALSE(path.empty());
    TFontContainer font;
    TOpenTypeImporter(font).ImportFromFile(path);
    const TVariationAxes& axes = font.VariationAxes();
    const TFontMasters& masters = font.FontMasters();
    std::vector<std::string> args{"styles", path, "0"}, locations;
    for (int m = 0; m < masters.Count(); ++m) {
      std::string location;
      for (int a = 0; a < axes.Count(); ++a)
        location += (a ? "," : "") + axes[a].AxisTag.ToString() + "=" +
                    std::to_string(axes[a].NormalizedToUser(masters[m].GetTuple()[axes[a].LocationIndex()]));
      args.push_back(location);
      locations.push_back(location);
    }
    const test::TProcessResult r = RunPeer(args);
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    std::map<std::string, std::pair<std::string, std::string>> peer;
    std::istringstream in(r.Output);
    for (std::string line; std::getline(in, line);) {
      const size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
      ASSERT_NE(tab2, std::string::npos) << line;
      peer[line.substr(6, tab1 - 6)] = {line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)};
    }
    EXPECT_GE(masters.Count(), 3);
    for (int m = 0; m < masters.Count(); ++m) {
      const auto& [instance, stat] = peer[locations[static_cast<size_t>(m)]];
      EXPECT_EQ(masters[m].GetName(), instance) << locations[static_cast<size_t>(m)];
      EXPECT_EQ(masters[m].GetName(), stat) << locations[static_cast<size_t>(m)];
    }
  }
}

// What the peer's "facts" command tells of a font.
struct TPeerFacts {
  std::string Family, Style;
  std::set<int> MyMetrics;
  bool HasCaret = false;
  int Caret = 0;
};

TPeerFacts ReadFacts(const std::string& aPath) {
  const test::TProcessResult r = RunPeer({"facts", aPath, "0"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  TPeerFacts f;
  std::istringstream in(r.Output);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string kind = line.substr(0, space), rest = line.substr(space + 1);
    if (kind == "family") f.Family = rest;
    if (kind == "style") f.Style = rest;
    if (kind == "mymetrics") f.MyMetrics.insert(std::stoi(rest));
    if (kind == "caret") {
      f.HasCaret = true;
      f.Caret = std::stoi(rest);
    }
  }
  return f;
}

struct TImportedFont {
  TFontContainer Font;
  TPeerFacts Peer;
  explicit TImportedFont(const std::string& aRelativePath) {
    const std::string path = test::SystemFont(aRelativePath);
    EXPECT_FALSE(path.empty()) << aRelativePath << " is not installed";
    Peer = ReadFacts(path);
    TOpenTypeImporter importer(Font);
    importer.ImportFromFile(path);
  }
};

// The composites whose first component lends its metrics (the ones
// fontTools finds: same advance, no offset) take them through metric
// expressions, upright and italic fonts alike; the family and style come
// from the typographic or the style-map names, and the default master is
// named after the style; an italic font without a caret offset in hhea gets
// one from its "I".
TEST(ImportedFontSteps, MetricExpressionsNamesAndCaret) {
  // ExtraLight has typographic names that differ from its style-map ones.
  for (const char* file : {"truetype/dejavu/DejaVuSans-Oblique.ttf", "truetype/dejavu/DejaVuSans.ttf",
                           "truetype/dejavu/DejaVuSans-ExtraLight.ttf"}) {
    SCOPED_TRACE(file);
    TImportedFont in(file);
    const TFontContainer& font = in.Font;
    std::set<int> expressions;
    for (int i = 0; i < font.Count(); ++i)
      if (font[i]->Expression(TExpressionDestination::edAW) == "base()") {
        expressions.insert(i);
        EXPECT_EQ(font[i]->Expression(TExpressionDestination::edLSB), "base()") << i;
        EXPECT_EQ(font[i]->DefaultMetrics()->Target(TExpressionDestination::edAW), TExpressionTarget::etGlyph) << i;
      }
    EXPECT_FALSE(expressions.empty());
    EXPECT_EQ(expressions, in.Peer.MyMetrics);

    EXPECT_EQ(font.GlobalMetrics().fFontName.GetDefaultName(), in.Peer.Family);
    ASSERT_NE(font.GetDefaultVarInstance(), nullptr);
    EXPECT_EQ(font.GetDefaultVarInstance()->StyleName().GetDefaultName(), in.Peer.Style);
    EXPECT_EQ(font.FontMasters().DefaultMaster()->GetName(), in.Peer.Style);

    const int caret = font.FontMasters().DefaultMaster()->Metrics().f_hcof;
    if (in.Peer.HasCaret)
      EXPECT_NEAR(caret, in.Peer.Caret, 1);
    else
      EXPECT_EQ(caret, 0);
  }
}

// The metric expressions of an italic font measure along the slant, where
// bearings have fractions: after the import, with the expressions applied
// at the end of the bracket, every outline and advance is still the one
// the file holds.
TEST(ImportedFontSteps, ItalicCompositesStayWhereTheFileHasThem) {
  for (const char* file : {"truetype/dejavu/DejaVuSerif-BoldItalic.ttf", "truetype/dejavu/DejaVuSans-BoldOblique.ttf"}) {
    SCOPED_TRACE(file);
    CompareWithFontTools({file}, 100000);
  }
}

TEST(FontIODriver, FailsWithTheErrorText) {
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  const test::TProcessResult missing = test::RunProcess({driver, "info", "/nonexistent/font.ttf"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_NE(missing.Errors.find("/nonexistent/font.ttf"), std::string::npos) << missing.Errors;
  const test::TProcessResult member =
      test::RunProcess({driver, "info", test::SystemFont("truetype/dejavu/DejaVuSans.ttf"), "3"});
  EXPECT_EQ(member.ExitCode, 1);
  EXPECT_NE(member.Errors.find("Failed to load font 3 from collection"), std::string::npos) << member.Errors;
  EXPECT_EQ(test::RunProcess({driver, "dump"}).ExitCode, 2);
}

}  // namespace
}  // namespace vf
