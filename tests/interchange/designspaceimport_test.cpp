// Designspace files imported whole: designspaceLib's Inter document over
// three masters against designspaceLib's own reading and fontmake's build,
// the placement of sources and instances, the rules, the library keys, and
// the refusals of bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "designspacepeer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "fontdata/opentypetags.h"
#include "interchange/programinterchangeformats.h"
#include "interchange/ufo/designspaceimporter.h"
#include "layout/featurevariations.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/variablefonts.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"
#include "vfpaths.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

std::string TempPath(const std::string& aName) {
  static test::TScratch scratch("designspace_import");
  return scratch.fPath + "/" + aName;
}

std::string G(double aValue) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", aValue);
  return text;
}

// The font in designspace_peer.py's dump notation: axes, maps and labels,
// global labels, the included instances, the rules' condition sets (design
// space) and substitutions, and the variable fonts.
std::string DumpDesignSpace(TFontContainer& aFont) {
  std::vector<std::string> out;
  const TVariationAxes& axes = aFont.VariationAxes();
  const TStatAxisValues& values = aFont.StyleAttributes().StatAxisValues;
  for (int a = 0; a < axes.Count(); ++a) {
    const TVariationAxis& axis = axes[a];
    if (!axis.axisUsed) continue;
    const std::string tag = axis.AxisTag.ToString();
    out.push_back("axis " + tag + " " + axis.InternalName() + " " + G(axis.minValue) + " " + G(axis.defaultValue) +
                  " " + G(axis.maxValue) + (axis.axisHidden ? " hidden" : " visible"));
    for (int m = 0; m < axis.AxisValueMaps.Count(); ++m)
      out.push_back("map " + tag + " " + G(axis.AxisValueMaps[m].fromCoordinate) + " " +
                    G(axis.AxisValueMaps[m].toCoordinate));
    for (int v = 0; v < values.Count(); ++v) {
      const TStatAxisValue& value = values[v];
      if (value.format > 3 || value.axisCombinations.Count() == 0 || value.axisCombinations[0].axis != &axis)
        continue;
      std::string line = "label " + tag + " " + value.ValueNames.GetDefaultName() + " " +
                         G(value.axisCombinations[0].value);
      if (value.format == 2)
        line += " range " + G(value.rangeMinValue.ToDouble()) + " " + G(value.rangeMaxValue.ToDouble());
      if (value.format == 3) line += " linked " + G(value.linkedValue);
      if (value.Elidable()) line += " elidable";
      if (value.OlderSiblingFont()) line += " older";
      out.push_back(line);
    }
  }
  for (int v = 0; v < values.Count(); ++v) {
    const TStatAxisValue& value = values[v];
    if (value.format != 4) continue;
    std::string line = "globallabel " + value.ValueNames.GetDefaultName();
    for (int a = 0; a < axes.Count(); ++a)
      if (const TAxisItem* item = value.axisCombinations.FindByTag(axes[a].AxisTag))
        line += " " + axes[a].AxisTag.ToString() + "=" + G(axes[a].UserToDesignSpace(item->value));
    if (value.Elidable()) line += " elidable";
    if (value.OlderSiblingFont()) line += " older";
    out.push_back(line);
  }
  const TVarInstances& instances = aFont.VarInstances();
  for (int i = 0; i < instances.Count(); ++i) {
    if (!instances[i].Include()) continue;
    std::string line = "instance " + instances[i].StyleName().GetDefaultName();
    for (int c = 0; c < instances[i].Coordinates().Count(); ++c) line += " " + G(instances[i].Coordinates()[c]);
    out.push_back(line);
  }
  TOpenTypeFeatureSet& features = aFont.GetFeatureSet();
  const TOpenTypeFeatureVariationList& variations = features.Variations();
  for (int v = 0; v < variations.Count(); ++v) {
    const TOpenTypeFeatureVariation& variation = *variations[v];
    std::string line = "conditionset";
    for (int c = 0; c < variation.fConditions.Count(); ++c) {
      const TVarCondition& condition = *variation.fConditions[c];
      line += " " + condition.fAxis->InternalName() + "=" + G(condition.fAxis->UserToDesignSpace(condition.fMin)) +
              ":" + G(condition.fAxis->UserToDesignSpace(condition.fMax));
    }
    out.push_back(line);
    // A rule's substitutions follow its last condition set.
    TOpenTypeFeature* substitute = variation.fSubstitutions[0]->fFeatureTo;
    if (v + 1 < variations.Count() && (*variations[v + 1]).fSubstitutions[0]->fFeatureTo == substitute) continue;
    for (int l = 0; l < substitute->fLookups.Count(); ++l) {
      auto* lookup = static_cast<TGSUBSingleLookup*>(substitute->fLookups[l]);
      auto& sub = static_cast<TGSUBSingleLookupSub&>(*lookup->SubTables()[0]);
      for (int i = 0; i < sub.Items().Count(); ++i)
        out.push_back("sub " + sub.Items()[i]->fInput->FirstGlyph()->Name() + " " +
                      sub.Items()[i]->fOutput->FirstGlyph()->Name());
    }
  }
  const TVFVariableFonts& fonts = aFont.VariableFonts();
  for (int f = 0; f < fonts.Count(); ++f) {
    out.push_back("variablefont " + fonts.Get(f).Name() + " " + fonts.Get(f).FileName());
    for (int s = 0; s < fonts.Get(f).Count(); ++s) {
      const TVFSubset& subset = fonts.Get(f).Get(s);
      std::string line = "subset " + subset.Name();
      if (subset.Includes().Contains(TVFSubsetInclude::siUserValue)) line += " user " + G(subset.UserValue());
      if (subset.Includes().Contains(TVFSubsetInclude::siUserMinimum)) line += " min " + G(subset.UserMinimum());
      if (subset.Includes().Contains(TVFSubsetInclude::siUserDefault)) line += " default " + G(subset.UserDefault());
      if (subset.Includes().Contains(TVFSubsetInclude::siUserMaximum)) line += " max " + G(subset.UserMaximum());
      out.push_back(line);
    }
  }
  std::string text;
  for (const std::string& l : out) text += l + "\n";
  return text;
}

std::unique_ptr<TDesignSpaceImporterThread> RunDesignSpaceWorker(
    TFontContainer& aFont, const std::string& aFile,
    const std::function<void(TDesignSpaceImporterThread&)>& aBeforeStart = {}) {
  auto worker = TProgramInterchangeFormats().NewDesignSpaceImporterThread(aFont, aFile);
  if (aBeforeStart) aBeforeStart(*worker);
  worker->Start();
  worker->WaitFor();
  return worker;
}

TEST(DesignSpaceImport, InterOpensOnTheWorkerAsDesignspaceLibReadsIt) {
  const std::string folder = test::PeerInterDesignSpaceFolder();
  ASSERT_FALSE(folder.empty());
  const std::string file = folder + "/Inter.designspace";
  TFontContainer font;
  int lastPercentage = -1;
  auto worker = RunDesignSpaceWorker(font, file, [&](TDesignSpaceImporterThread& aWorker) {
    aWorker.SetOnProgress([&](TProgressThreadEx*, const std::string&, int aPercentage) {
      EXPECT_GE(aPercentage, lastPercentage);
      EXPECT_LE(aPercentage, 100);
      lastPercentage = aPercentage;
    });
  });
  ASSERT_EQ(worker->FinishedState(), TProgressThreadState::tfCompleted) << worker->FinishedText();
  EXPECT_GT(lastPercentage, 60);
  const std::vector<std::string> ours = test::NonEmptyLines(DumpDesignSpace(font));
  const std::vector<std::string> peer = test::NonEmptyLines(test::PeerDesignSpaceDump(file));
  ASSERT_FALSE(peer.empty());
  for (size_t i = 0; i < std::min(ours.size(), peer.size()); ++i) EXPECT_EQ(ours[i], peer[i]) << "line " << i;
  EXPECT_EQ(ours.size(), peer.size());
  // One master per source, the Regular one (at the default) first.
  const TFontMasters& masters = font.FontMasters();
  ASSERT_EQ(masters.Count(), 3);
  EXPECT_EQ(masters.DefaultMaster()->GetName(), "Regular");
  std::map<std::string, double> placed;
  for (int m = 0; m < masters.Count(); ++m) placed[masters[m].GetName()] = masters[m].Coordinates()[0];
  EXPECT_EQ(placed, (std::map<std::string, double>{{"Black", 200}, {"Regular", 80}, {"Thin", 20}}));
  EXPECT_GT(font.Count(), 150);
  // The localized axis names and the elided fallback name.
  const TVariationAxis& weight = font.VariationAxes()[0];
  EXPECT_EQ(weight.Names.NameByLanguage(1036), "Graisse");
  EXPECT_EQ(weight.Names.GetDefaultName(), "Weight");
  EXPECT_EQ(font.StyleAttributes().ElidedFallbackNames.GetDefaultName(), "Regular");
  EXPECT_TRUE(worker->fWarnings.empty());
}


// The variable font the driver exports passes the sanitizer, holds the
// variation tables and named instances, and shapes as fontmake's build of
// the same document at each master and between them (kerning and the rule
// included).
TEST(DesignSpaceImport, TheDriverExportsTheVariableFontAsFontmakeBuildsIt) {
  const std::string folder = test::PeerInterDesignSpaceFolder();
  ASSERT_FALSE(folder.empty());
  const std::string peer = test::PeerInterFontmakeBuild();
  ASSERT_FALSE(peer.empty());
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  const std::string ours = TempPath("InterVF.ttf");
  const test::TProcessResult convert = test::RunProcess({driver, "convert", folder + "/Inter.designspace", ours});
  ASSERT_EQ(convert.ExitCode, 0) << convert.Errors;
  const test::TProcessResult ots = test::RunProcess({"ots-sanitize", ours, ours + ".clean"});
  EXPECT_EQ(ots.ExitCode, 0) << ots.Output << ots.Errors;
  const test::TProcessResult fvar = test::TtxTableDump(ours, "fvar");
  ASSERT_EQ(fvar.ExitCode, 0) << fvar.Errors;
  size_t named = 0;
  for (size_t at = fvar.Output.find("<NamedInstance"); at != std::string::npos;
       at = fvar.Output.find("<NamedInstance", at + 1))
    ++named;
  EXPECT_EQ(named, 6u);
  EXPECT_EQ(test::TtxTableDump(ours, "gvar").ExitCode, 0);
  const std::string text = "AVATAR $Toy Wa, \xC3\xA4\xC3\xB6 fi";
  std::vector<std::vector<test::THbGlyph>> runs;
  for (const char* weight : {"100", "400", "700", "900"}) {
    SCOPED_TRACE(weight);
    const std::vector<std::string> options = {std::string("--variations=wght=") + weight};
    const std::vector<test::THbGlyph> a = test::HbShapeGlyphs(ours, text, options);
    const std::vector<test::THbGlyph> b = test::HbShapeGlyphs(peer, text, options);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].Gid, b[i].Gid) << "glyph " << i;
      EXPECT_EQ(a[i].XAdvance, b[i].XAdvance) << "glyph " << i;
      EXPECT_EQ(a[i].XOffset, b[i].XOffset) << "glyph " << i;
      EXPECT_EQ(a[i].YOffset, b[i].YOffset) << "glyph " << i;
    }
    runs.push_back(a);
  }
  // The rule swaps the dollar from weight 700 on; the advances vary.
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0][7].Gid, runs[1][7].Gid);
  EXPECT_NE(runs[1][7].Gid, runs[2][7].Gid);
  EXPECT_NE(runs[0][0].XAdvance, runs[3][0].XAdvance);
  // vf-fontio info summarizes the document.
  const test::TProcessResult info = test::RunProcess({driver, "info", folder + "/Inter.designspace"});
  ASSERT_EQ(info.ExitCode, 0) << info.Errors;
  EXPECT_NE(info.Output.find("axes: 1\n  axis wght 100 400 900\n"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("masters: 3\n"), std::string::npos) << info.Output;
}

// --- small documents over small UFOs

// A UFO 3 folder whose glyph A has the advance aWidth and a square outline,
// and whose glyph B is a component of aComponentBase (none: a square too).
std::string SmallUFO(const std::string& aName, int aWidth, const std::string& aComponentBase = {}) {
  const std::string ufo = TempPath(aName);
  fs::remove_all(ufo);
  fs::create_directories(ufo + "/glyphs");
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
  test::WriteFileText(ufo + "/metainfo.plist", head + "<dict><key>creator</key><string>test</string>"
                                                      "<key>formatVersion</key><integer>3</integer></dict></plist>");
  test::WriteFileText(ufo + "/layercontents.plist",
                      head + "<array><array><string>public.default</string><string>glyphs</string></array>"
                             "</array></plist>");
  test::WriteFileText(ufo + "/glyphs/contents.plist", head +
                                                          "<dict><key>A</key><string>A_.glif</string>"
                                                          "<key>B</key><string>B_.glif</string></dict></plist>");
  const std::string square =
      "<outline><contour><point x=\"0\" y=\"0\" type=\"line\"/><point x=\"0\" y=\"" + std::to_string(aWidth) +
      "\" type=\"line\"/><point x=\"" + std::to_string(aWidth) + "\" y=\"" + std::to_string(aWidth) +
      "\" type=\"line\"/></contour></outline>";
  test::WriteFileText(ufo + "/glyphs/A_.glif", "<?xml version=\"1.0\"?><glyph name=\"A\" format=\"2\"><advance width=\"" +
                                                   std::to_string(aWidth) + "\"/><unicode hex=\"0041\"/>" + square +
                                                   "</glyph>");
  test::WriteFileText(ufo + "/glyphs/B_.glif",
                      "<?xml version=\"1.0\"?><glyph name=\"B\" format=\"2\"><advance width=\"500\"/>" +
                          (aComponentBase.empty() ? square
                                                  : "<outline><component base=\"" + aComponentBase + "\"/></outline>") +
                          "</glyph>");
  return ufo;
}

// The three small UFOs l.ufo, r.ufo and h.ufo (A's advance 100, 200, 300)
// beside the designspace file aName with the text given.
std::string SmallDesignSpace(const std::string& aName, const std::string& aBody) {
  static const bool made = [] {
    SmallUFO("l.ufo", 100);
    SmallUFO("r.ufo", 200);
    SmallUFO("h.ufo", 300);
    return true;
  }();
  (void)made;
  const std::string file = TempPath(aName + ".designspace");
  test::WriteFileText(file, "<?xml version='1.0' encoding='UTF-8'?>\n<designspace format=\"5.0\">\n" + aBody +
                                "\n</designspace>\n");
  return file;
}

// The weight axis 100..900 mapped to 20..200 through 400 -> 80.
const char* const kWeightAxis =
    "<axes><axis tag=\"wght\" name=\"Weight\" minimum=\"100\" maximum=\"900\" default=\"400\">"
    "<map input=\"100\" output=\"20\"/><map input=\"400\" output=\"80\"/><map input=\"900\" output=\"200\"/>"
    "</axis></axes>";

std::string Source(const std::string& aFile, const std::string& aName, const std::string& aLocation) {
  return "<source filename=\"" + aFile + "\" name=\"" + aName + "\">" + aLocation + "</source>";
}

std::string At(double aDesign) {
  return "<location><dimension name=\"Weight\" xvalue=\"" + G(aDesign) + "\"/></location>";
}

// A's advance in each master, in master order; the default master first.
std::vector<int> MasterWidths(TFontContainer& aFont) {
  std::vector<int> widths;
  TGlyphContainer* a = nullptr;
  if (!aFont.GlyphByName("A", a)) return widths;
  const TFontMasters& masters = aFont.FontMasters();
  for (int m = 0; m < masters.Count(); ++m) {
    TGlyphLayerMaster* layer = a->Layers().FindByMaster(&masters[m]);
    widths.push_back(layer ? layer->Metrics().IntValueAW() : -1);
  }
  return widths;
}

TEST(DesignSpaceImport, TheFirstSourceAtTheDefaultIsTheDefaultMaster) {
  struct TCase {
    const char* Name;
    std::string Sources;
    std::vector<int> Widths;  // in master order; the default first
  };
  const std::vector<TCase> cases = {
      {"second at the default", Source("l.ufo", "L", At(20)) + Source("r.ufo", "R", At(80)) + Source("h.ufo", "H", At(200)),
       {200, 100, 300}},
      {"none at the default", Source("l.ufo", "L", At(20)) + Source("h.ufo", "H", At(200)), {100, 300}},
      {"no location is the default", Source("l.ufo", "L", At(20)) + Source("r.ufo", "R", ""), {200, 100}},
      // Two sources of one name are two masters.
      {"names repeat", Source("l.ufo", "S", At(20)) + Source("r.ufo", "S", At(80)), {200, 100}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFontContainer font;
    TDesignSpaceImporter(font, SmallDesignSpace("sources", std::string(kWeightAxis) + "<sources>" + c.Sources +
                                                               "</sources>"))
        .Import();
    EXPECT_EQ(MasterWidths(font), c.Widths);
    ASSERT_NE(font.FontMasters().DefaultMaster(), nullptr);
    EXPECT_EQ(font.FontMasters().DefaultMaster(), &font.FontMasters()[0]);
  }
}
}  // namespace
}  // namespace vf
