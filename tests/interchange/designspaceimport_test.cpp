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

// The scratch folder is a function-local static, made on the first call and shared by all tests of
// the process. A name used twice is therefore the same file: "small" and "sources" are rewritten
// for each import, while the small UFOs stay in place for later documents.
std::string TempPath(const std::string& aName) {
  static test::TScratch scratch("designspace_import");
  return scratch.fPath + "/" + aName;
}

// Numbers are compared as text, so their form matters: %g keeps six significant digits and drops
// trailing zeros. 400.0 becomes "400" and 139.904 stays "139.904", while rounding noise beyond the
// sixth digit disappears instead of failing a line comparison. The same text goes into the XML
// that At builds.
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
    // An axis can exist without being used for variation, such as the Italic one that the statmake
    // key adds. Such an axis gets no axis, map or label lines.
    if (!axis.axisUsed) continue;
    const std::string tag = axis.AxisTag.ToString();
    out.push_back("axis " + tag + " " + axis.InternalName() + " " + G(axis.minValue) + " " + G(axis.defaultValue) +
                  " " + G(axis.maxValue) + (axis.axisHidden ? " hidden" : " visible"));
    // The maps are written in stored order, user coordinate first and design coordinate second, so
    // a change of order shows up as a difference too.
    for (int m = 0; m < axis.AxisValueMaps.Count(); ++m)
      out.push_back("map " + tag + " " + G(axis.AxisValueMaps[m].fromCoordinate) + " " +
                    G(axis.AxisValueMaps[m].toCoordinate));
    for (int v = 0; v < values.Count(); ++v) {
      const TStatAxisValue& value = values[v];
      // Formats 1 to 3 describe one axis, held in the first combination; the count is tested
      // before that element is read. The axis is matched by address, so values must point at the
      // entries of this font's own axis list. Format 4 values are left for the loop after the
      // axes.
      if (value.format > 3 || value.axisCombinations.Count() == 0 || value.axisCombinations[0].axis != &axis)
        continue;
      std::string line = "label " + tag + " " + value.ValueNames.GetDefaultName() + " " +
                         G(value.axisCombinations[0].value);
      // The format decides which extra fields have a meaning: a range for 2, a linked value for 3.
      // Printing them for other formats would put unrelated numbers into the dump.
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
    // The outer walk is over the font's axes and not over the value's own combinations, so the
    // coordinates come out in axis order however they were stored. An axis that the label doesn't
    // mention is left out. The stored user coordinate is converted, because the dump gives these
    // locations in design space.
    for (int a = 0; a < axes.Count(); ++a)
      if (const TAxisItem* item = value.axisCombinations.FindByTag(axes[a].AxisTag))
        line += " " + axes[a].AxisTag.ToString() + "=" + G(axes[a].UserToDesignSpace(item->value));
    if (value.Elidable()) line += " elidable";
    if (value.OlderSiblingFont()) line += " older";
    out.push_back(line);
  }
  const TVarInstances& instances = aFont.VarInstances();
  for (int i = 0; i < instances.Count(); ++i) {
    // The list may hold instances that are not marked for inclusion; those are passed over, so a
    // count of "instance" lines can be smaller than the list.
    if (!instances[i].Include()) continue;
    std::string line = "instance " + instances[i].StyleName().GetDefaultName();
    // Instance coordinates are held in design space already and are printed without conversion,
    // unlike the global labels above.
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
      // Condition limits are held in user space. On the test axis a stored minimum of 650 prints
      // as 80 + (650 - 400) * 120 / 500 = 140, the design value that the document gave.
      line += " " + condition.fAxis->InternalName() + "=" + G(condition.fAxis->UserToDesignSpace(condition.fMin)) +
              ":" + G(condition.fAxis->UserToDesignSpace(condition.fMax));
    }
    out.push_back(line);
    // A rule's substitutions follow its last condition set.
    TOpenTypeFeature* substitute = variation.fSubstitutions[0]->fFeatureTo;
    // Condition sets of one rule are recognized by the feature they substitute, compared by
    // address with that of the next variation. Two sets of one rule thus print two "conditionset"
    // lines and then one group of "sub" lines. This relies on a rule's variations being neighbours
    // in the list.
    if (v + 1 < variations.Count() && (*variations[v + 1]).fSubstitutions[0]->fFeatureTo == substitute) continue;
    for (int l = 0; l < substitute->fLookups.Count(); ++l) {
      // The casts are unchecked: they hold as long as the substituted features contain nothing but
      // single substitution lookups. Just the first subtable and the first glyph of each class are
      // read, so a rule stored in another shape would need this loop changed.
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
      // Each limit is printed when its flag is in the include set, so a limit that was never given
      // is absent from the line instead of appearing as zero.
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

// Runs an import on its own thread and returns when it has ended. The hook is called between
// construction and Start, so a progress callback is installed before the thread can report. After
// WaitFor the caller can read the state, the warnings and the font without racing the worker. The
// worker was built on a reference to aFont; callers declare the font first so that it outlives the
// worker.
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
  // Starting below zero lets a first report of 0 pass the check that progress doesn't go
  // backwards. The callback writes this variable by reference, and the test reads it again after
  // the worker has ended.
  int lastPercentage = -1;
  auto worker = RunDesignSpaceWorker(font, file, [&](TDesignSpaceImporterThread& aWorker) {
    aWorker.SetOnProgress([&](TProgressThreadEx*, const std::string&, int aPercentage) {
      EXPECT_GE(aPercentage, lastPercentage);
      EXPECT_LE(aPercentage, 100);
      lastPercentage = aPercentage;
    });
  });
  ASSERT_EQ(worker->FinishedState(), TProgressThreadState::tfCompleted) << worker->FinishedText();
  // Guards against a worker that completes without reporting, in which case the checks inside the
  // callback would pass by not running.
  EXPECT_GT(lastPercentage, 60);
  const std::vector<std::string> ours = test::NonEmptyLines(DumpDesignSpace(font));
  const std::vector<std::string> peer = test::NonEmptyLines(test::PeerDesignSpaceDump(file));
  // An empty peer dump would leave the loop below nothing to compare, hence the hard stop here.
  ASSERT_FALSE(peer.empty());
  // The shared length is compared line by line before the sizes, so a missing or extra line shows
  // where the two readings part and not just that their counts differ.
  for (size_t i = 0; i < std::min(ours.size(), peer.size()); ++i) EXPECT_EQ(ours[i], peer[i]) << "line " << i;
  EXPECT_EQ(ours.size(), peer.size());
  // One master per source, the Regular one (at the default) first.
  const TFontMasters& masters = font.FontMasters();
  ASSERT_EQ(masters.Count(), 3);
  // The default master is checked by name, while the map below is keyed by name and so says
  // nothing about order. Two masters of one name would collapse in the map, which is why their
  // count is checked beforehand.
  EXPECT_EQ(masters.DefaultMaster()->GetName(), "Regular");
  std::map<std::string, double> placed;
  for (int m = 0; m < masters.Count(); ++m) placed[masters[m].GetName()] = masters[m].Coordinates()[0];
  EXPECT_EQ(placed, (std::map<std::string, double>{{"Black", 200}, {"Regular", 80}, {"Thin", 20}}));
  EXPECT_GT(font.Count(), 150);
  // The localized axis names and the elided fallback name.
  const TVariationAxis& weight = font.VariationAxes()[0];
  // 1036 is the Windows language identifier for French (France), so this reads the localized axis
  // name; GetDefaultName below reads the unlocalized one.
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
  // The sanitizer rejects a font it can't parse through its exit code; the second path is where it
  // writes its own copy, which is not used further.
  const test::TProcessResult ots = test::RunProcess({"ots-sanitize", ours, ours + ".clean"});
  EXPECT_EQ(ots.ExitCode, 0) << ots.Output << ots.Errors;
  const test::TProcessResult fvar = test::TtxTableDump(ours, "fvar");
  ASSERT_EQ(fvar.ExitCode, 0) << fvar.Errors;
  size_t named = 0;
  // Counts the opening tags in the table's XML dump. A closing tag has a slash after the bracket
  // and so isn't matched, and starting the next search at one past the last hit keeps the loop
  // moving.
  for (size_t at = fvar.Output.find("<NamedInstance"); at != std::string::npos;
       at = fvar.Output.find("<NamedInstance", at + 1))
    ++named;
  EXPECT_EQ(named, 6u);
  EXPECT_EQ(test::TtxTableDump(ours, "gvar").ExitCode, 0);
  // The text mixes kerning pairs such as "AV" and "To", the dollar that the rule replaces, two
  // accented letters written as UTF-8 bytes, and "fi". The dollar is at index 7, after "AVATAR"
  // and a space; the checks on runs rely on that position, so text added before it would break
  // them.
  const std::string text = "AVATAR $Toy Wa, \xC3\xA4\xC3\xB6 fi";
  std::vector<std::vector<test::THbGlyph>> runs;
  // 100, 400 and 900 are the places of the three masters. 700 lies between two of them, at design
  // coordinate 80 + 300 * 120 / 500 = 152, and so tests interpolation as well as the rule.
  for (const char* weight : {"100", "400", "700", "900"}) {
    SCOPED_TRACE(weight);
    const std::vector<std::string> options = {std::string("--variations=wght=") + weight};
    const std::vector<test::THbGlyph> a = test::HbShapeGlyphs(ours, text, options);
    const std::vector<test::THbGlyph> b = test::HbShapeGlyphs(peer, text, options);
    // Both checks stop the test: equal lengths make indexing b by a's positions valid, and a
    // non-empty run is needed for the glyphs looked at after the loop.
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
  // The glyph at index 7 is the same at 100 and 400 and another one at 700, which places the
  // switch between those two weights. The advance of the first A is then compared between the
  // extremes, so a font whose outlines didn't vary would fail.
  EXPECT_EQ(runs[0][7].Gid, runs[1][7].Gid);
  EXPECT_NE(runs[1][7].Gid, runs[2][7].Gid);
  EXPECT_NE(runs[0][0].XAdvance, runs[3][0].XAdvance);
  // vf-fontio info summarizes the document.
  const test::TProcessResult info = test::RunProcess({driver, "info", folder + "/Inter.designspace"});
  ASSERT_EQ(info.ExitCode, 0) << info.Errors;
  // The newlines are part of the searched text: the axis line must directly follow a count of one.
  EXPECT_NE(info.Output.find("axes: 1\n  axis wght 100 400 900\n"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("masters: 3\n"), std::string::npos) << info.Output;
}

// --- small documents over small UFOs

// A UFO 3 folder whose glyph A has the advance aWidth and a square outline,
// and whose glyph B is a component of aComponentBase (none: a square too).
std::string SmallUFO(const std::string& aName, int aWidth, const std::string& aComponentBase = {}) {
  const std::string ufo = TempPath(aName);
  // Any earlier folder of this name is removed first, so files left by a previous call can't take
  // part in the new UFO.
  fs::remove_all(ufo);
  fs::create_directories(ufo + "/glyphs");
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
  test::WriteFileText(ufo + "/metainfo.plist", head + "<dict><key>creator</key><string>test</string>"
                                                      "<key>formatVersion</key><integer>3</integer></dict></plist>");
  test::WriteFileText(ufo + "/layercontents.plist",
                      head + "<array><array><string>public.default</string><string>glyphs</string></array>"
                             "</array></plist>");
  // The reader finds glyphs through this list of names and file names, so a .glif file without an
  // entry here would not be seen.
  test::WriteFileText(ufo + "/glyphs/contents.plist", head +
                                                          "<dict><key>A</key><string>A_.glif</string>"
                                                          "<key>B</key><string>B_.glif</string></dict></plist>");
  const std::string square =
      "<outline><contour><point x=\"0\" y=\"0\" type=\"line\"/><point x=\"0\" y=\"" + std::to_string(aWidth) +
      "\" type=\"line\"/><point x=\"" + std::to_string(aWidth) + "\" y=\"" + std::to_string(aWidth) +
      "\" type=\"line\"/></contour></outline>";
  // The advance is the mark by which MasterWidths later tells the sources apart. A also carries
  // the code point U+0041, while B has none and is reachable by its name.
  test::WriteFileText(ufo + "/glyphs/A_.glif", "<?xml version=\"1.0\"?><glyph name=\"A\" format=\"2\"><advance width=\"" +
                                                   std::to_string(aWidth) + "\"/><unicode hex=\"0041\"/>" + square +
                                                   "</glyph>");
  // B's advance stays at 500 whatever aWidth is. A base that names no glyph of the UFO makes the
  // import warn, which the shared UFO test uses to count readings.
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
  // The initializer of a static runs once, so the three UFOs are written at the first call and
  // reused by every later document. A test that needs a damaged or different UFO has to make one
  // under another name, as changing these would affect the other tests.
  static const bool made = [] {
    SmallUFO("l.ufo", 100);
    SmallUFO("r.ufo", 200);
    SmallUFO("h.ufo", 300);
    return true;
  }();
  (void)made;
  // The document lies in the same folder as the UFOs, so a source can name its file as plain
  // "l.ufo". A second call with the same aName overwrites the first document; import it before
  // asking for another.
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

// The arguments go into the XML as they are, so they must not hold characters that need escaping.
// An empty aLocation gives a source without a location element, which is a case of its own in the
// tests.
std::string Source(const std::string& aFile, const std::string& aName, const std::string& aLocation) {
  return "<source filename=\"" + aFile + "\" name=\"" + aName + "\">" + aLocation + "</source>";
}

// The xvalue is a design coordinate, so the default of the weight axis is At(80) and not At(400).
// The dimension names the axis by its name "Weight", not by its tag.
std::string At(double aDesign) {
  return "<location><dimension name=\"Weight\" xvalue=\"" + G(aDesign) + "\"/></location>";
}

// A's advance in each master, in master order; the default master first.
std::vector<int> MasterWidths(TFontContainer& aFont) {
  // An empty result means that the font has no glyph A, and -1 stands for a master without a layer
  // of that glyph. Neither can be mistaken for the widths 100, 200 and 300 of the small UFOs.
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
  // Widths identify the sources. In the first case the source at 80 is second in the document and
  // is moved to the front, giving 200, 100, 300; the others keep their order. With no source at
  // 80, document order stays and the first source serves as default. The third case shows that a
  // source without a location counts as placed at the default.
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
    // Compared by address: the default master must be the first list entry itself, not merely one
    // with equal values.
    EXPECT_EQ(font.FontMasters().DefaultMaster(), &font.FontMasters()[0]);
  }
}

// The default font with the text given as its designspace (the sources l, r
// and h of SmallDesignSpace are there); the import's error text, empty when
// it went through.
std::string ImportSmall(TFontContainer& aFont, const std::string& aBody,
                        std::vector<std::string>* aWarnings = nullptr) {
  try {
    // The importer is built inside the try block, so errors from its constructor are returned like
    // those from Import. Callers compare the result with an empty string to see success.
    TDesignSpaceImporter importer(aFont, SmallDesignSpace("small", aBody));
    importer.Import();
    // Reached after a successful import; when an exception is thrown, the caller's vector keeps
    // what it held before.
    if (aWarnings) *aWarnings = importer.Warnings();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// The sources are at the design minimum, default and maximum of kWeightAxis. The default one is
// second, so a document with this block also goes through the reordering of masters.
const std::string kThreeSources =
    "<sources>" + Source("l.ufo", "L", At(20)) + Source("r.ufo", "R", At(80)) + Source("h.ufo", "H", At(200)) +
    "</sources>";

// aDimension is the attribute text itself, which lets a caller choose between uservalue and
// xvalue. aStyle must already be escaped for XML.
std::string Instance(const std::string& aStyle, const std::string& aDimension) {
  return "<instance familyname=\"F\" stylename=\"" + aStyle + "\"><location><dimension name=\"Weight\" " +
         aDimension + "/></location></instance>";
}

TEST(DesignSpaceImport, LocationsAxesAndInstancesAsTheDocumentGivesThem) {
  TFontContainer font;
  // Six instances go in and four are expected back: the one without a location is not among the
  // included ones, and the one without a style name is not kept at all. The instances stand before
  // the sources in the document, so their import can't depend on the element order.
  ASSERT_EQ(ImportSmall(font, std::string(kWeightAxis) + "<instances>" + Instance("User", "uservalue=\"400\"") +
                                  Instance("Design", "xvalue=\"140\"") + Instance("Mapped", "uservalue=\"649.6\"") +
                                  "<instance stylename=\"Unplaced\"/>"
                                  "<instance><location><dimension name=\"Weight\" xvalue=\"30\"/></location>"
                                  "</instance>"
                                  "<instance stylename=\"Elsewhere\"><location><dimension name=\"Width\" "
                                  "xvalue=\"3\"/><dimension name=\"Weight\" xvalue=\"30\"/></location>"
                                  "</instance>"
                                  "</instances>" + kThreeSources),
            "");
  std::map<std::string, std::pair<double, int>> placed;  // style: design coordinate, weight class
  const TVarInstances& instances = font.VarInstances();
  for (int i = 0; i < instances.Count(); ++i)
    if (instances[i].Include())
      placed[instances[i].StyleName().GetDefaultName()] = {instances[i].Coordinates()[0], instances[i].WeightClass()};
  // uservalue 400 maps to 80; a dimension of an unknown axis is passed
  // over; no style name, no instance.
  EXPECT_EQ(placed["User"].first, 80);
  EXPECT_EQ(placed["User"].second, 400);
  EXPECT_EQ(placed["Design"].first, 140);
  EXPECT_EQ(placed["Mapped"].second, 650);
  // The design coordinate is interpolated from the unrounded user value: 80 + 249.6 * 120 / 500 =
  // 139.904. The weight class checked above is the rounded one, 650. The float comparison allows
  // for the precision of the stored coordinate.
  EXPECT_FLOAT_EQ(placed["Mapped"].first, static_cast<float>(80 + (649.6 - 400) * 120 / 500));
  EXPECT_EQ(placed["Elsewhere"].first, 30);
  EXPECT_EQ(placed.count("Unplaced"), 0u);
  EXPECT_EQ(placed.size(), 4u);
  // This walks all instances, included or not, because an instance without a style name could
  // otherwise hide behind its include flag.
  for (int i = 0; i < instances.Count(); ++i) EXPECT_FALSE(instances[i].StyleName().GetDefaultName().empty());

  // A dimension without either value; discrete and hidden axes.
  TFontContainer bad;
  // The dimension names a known axis but gives neither xvalue nor uservalue. This is an error,
  // whereas a dimension of an unknown axis is skipped.
  EXPECT_EQ(ImportSmall(bad, std::string(kWeightAxis) + "<sources>" +
                                 Source("l.ufo", "L", "<location><dimension name=\"Weight\"/></location>") +
                                 "</sources>"),
            "xvalue not found");
  TFontContainer axes;
  // A discrete axis gives a list of values and no limits; its range is the smallest and largest
  // value, here 100 and 300 from an unsorted list. Of the two spellings of the hidden attribute,
  // "1" hides the axis and "true" doesn't. The document has no sources, which is accepted.
  ASSERT_EQ(ImportSmall(axes, "<axes><axis tag=\"wght\" name=\"Weight\" values=\"300 100 200\" default=\"100\" "
                              "hidden=\"true\"/><axis tag=\"ital\" name=\"Italic\" values=\"0 1\" default=\"0\" "
                              "hidden=\"1\"/></axes>"),
            "");
  ASSERT_EQ(axes.VariationAxes().Count(), 2);
  EXPECT_EQ(axes.VariationAxes()[0].minValue, 100);
  EXPECT_EQ(axes.VariationAxes()[0].maxValue, 300);
  EXPECT_FALSE(axes.VariationAxes()[0].axisHidden);
  EXPECT_TRUE(axes.VariationAxes()[1].axisHidden);
}

// Each rule: its condition sets in design space, on the axis of that name.
std::string Rule(const std::string& aConditions, const std::string& aSubs = "<sub name=\"A\" with=\"B\"/>") {
  // The default substitution uses A and B because both exist in every small UFO; a substitution
  // with an unknown glyph has its own case.
  return "<rule name=\"r\">" + aConditions + aSubs + "</rule>";
}

TEST(DesignSpaceImport, RulesBecomeFeatureVariations) {
  const std::string weightOnly = std::string(kWeightAxis) + kThreeSources;
  struct TCase {
    const char* Name;
    std::string Body;
    const char* Tag;
    std::string Dump;  // the condition sets and substitutions
    size_t Warnings;
  };
  // A bound left out takes the axis end in design space: a minimum of 140 gives 140:200 and a
  // maximum of 50 gives 20:50. The feature is rvrn unless processing is "last", which gives rclt,
  // or the library key names a tag, which wins here with calt. A condition that uses the tag
  // "wght" in place of the axis name loses its set with one warning, while the rule's other set
  // survives.
  const std::vector<TCase> cases = {
      {"design values and the axis ends",
       "<rules>" + Rule("<conditionset><condition name=\"Weight\" minimum=\"140\"/></conditionset>"
                        "<conditionset><condition name=\"Weight\" maximum=\"50\"/></conditionset>") +
           "</rules>",
       "rvrn", "conditionset Weight=140:200\nconditionset Weight=20:50\nsub A B\n", 0},
      {"conditions straight in the rule",
       "<rules processing=\"last\">" + Rule("<condition name=\"Weight\" minimum=\"30\" maximum=\"90\"/>") + "</rules>",
       "rclt", "conditionset Weight=30:90\nsub A B\n", 0},
      {"an unknown axis drops its set",
       "<rules>" + Rule("<conditionset><condition name=\"wght\" minimum=\"140\"/></conditionset>"
                        "<conditionset><condition name=\"Weight\" minimum=\"150\"/></conditionset>") +
           "</rules>",
       "rvrn", "conditionset Weight=150:200\nsub A B\n", 1},
      {"the library's feature tag",
       "<lib><dict><key>com.github.fonttools.varLib.featureVarsFeatureTag</key><string>calt</string></dict></lib>"
       "<rules>" + Rule("<conditionset><condition name=\"Weight\" minimum=\"140\"/></conditionset>") + "</rules>",
       "calt", "conditionset Weight=140:200\nsub A B\n", 0},
      {"missing glyphs make no variation",
       "<rules>" + Rule("<conditionset><condition name=\"Weight\" minimum=\"140\"/></conditionset>",
                        "<sub name=\"A\" with=\"Z\"/><sub name=\"Y\" with=\"B\"/>") + "</rules>",
       "rvrn", "", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFontContainer font;
    std::vector<std::string> warnings;
    ASSERT_EQ(ImportSmall(font, weightOnly + c.Body, &warnings), "");
    EXPECT_EQ(warnings.size(), c.Warnings);
    const std::string dump = DumpDesignSpace(font);
    // The axis, map and other lines come before the first condition set and are cut off. When
    // there is none, find returns npos, for which substr would throw; the minimum with the size
    // turns that into an empty rest, as the case with missing glyphs expects.
    EXPECT_EQ(dump.substr(std::min(dump.find("conditionset"), dump.size())), c.Dump);
    // A rule is one lookup and two features of the tag, the first in the
    // language systems.
    TOpenTypeFeatureSet& features = font.GetFeatureSet();
    // The count of two holds for the case with missing glyphs as well: its features exist although
    // no variation is made. It also holds for a rule with two condition sets, which share their
    // features.
    int tagged = 0;
    for (int f = 0; f < features.Features().Count(); ++f)
      if (features.Features()[f]->fTag == OTTag(c.Tag)) ++tagged;
    EXPECT_EQ(tagged, 2);
    ASSERT_GT(features.Scripts().Count(), 0);
    EXPECT_TRUE(features.Scripts()[0]->fDefaultLanguage->ContainsFeature(OTTag(c.Tag)));
  }
}

TEST(DesignSpaceImport, TheLibraryKeysTheProgramKnows) {
  TFontContainer font;
  // The list of glyphs not to export also holds "none", which no UFO has; such a name is passed
  // over without an error. The featureWriters entry is a dict and is therefore accepted, in
  // contrast to the last case of this test.
  ASSERT_EQ(ImportSmall(font, std::string(kWeightAxis) + kThreeSources +
                                  "<lib><dict><key>public.skipExportGlyphs</key><array><string>B</string>"
                                  "<string>none</string></array>"
                                  "<key>org.statmake.additionalLocations</key><dict><key>Italic</key>"
                                  "<integer>1</integer></dict>"
                                  "<key>com.github.googlei18n.ufo2ft.featureWriters</key><array><dict><key>class"
                                  "</key><string>KernFeatureWriter</string></dict></array></dict></lib>"),
            "");
  TGlyphContainer* b = nullptr;
  ASSERT_TRUE(font.GlyphByName("B", b));
  EXPECT_TRUE(b->ExportOptions().Contains(TGlyphExportOption::eoNone));
  ASSERT_EQ(font.VariationAxes().Count(), 2);
  const TVariationAxis& italic = font.VariationAxes()[1];
  // The extra location gives the font an Italic axis for its style attributes alone: it isn't used
  // for variation, and the single format 1 value named "Italic" belongs to it.
  EXPECT_FALSE(italic.axisUsed);
  EXPECT_EQ(italic.AxisTag, TTag("ital"));
  const TStatAxisValues& values = font.StyleAttributes().StatAxisValues;
  ASSERT_EQ(values.Count(), 1);
  EXPECT_EQ(values[0].format, 1);
  EXPECT_EQ(values[0].ValueNames.GetDefaultName(), "Italic");
  // 0.5 is neither roman nor italic; a writer that is no dict is refused.
  TFontContainer half;
  ASSERT_EQ(ImportSmall(half, std::string(kWeightAxis) +
                                  "<lib><dict><key>org.statmake.additionalLocations</key><dict><key>Italic</key>"
                                  "<real>0.5</real></dict></dict></lib>"),
            "");
  // Just the weight axis is there: a value that can't be classified adds no axis, yet the import
  // goes through.
  EXPECT_EQ(half.VariationAxes().Count(), 1);
  TFontContainer refused;
  EXPECT_EQ(ImportSmall(refused, std::string(kWeightAxis) +
                                     "<lib><dict><key>com.github.googlei18n.ufo2ft.featureWriters</key><array>"
                                     "<string>x</string></array></dict></lib>"),
            "dict not found");
}

TEST(DesignSpaceImport, BadInputIsRefusedNamingTheFile) {
  // A UFO that is complete but for its metainfo.plist, and below a plain file with a .ufo name, so
  // that the cases tell a broken folder from something that is no folder.
  SmallUFO("noinfo.ufo", 100);
  fs::remove(TempPath("noinfo.ufo/metainfo.plist"));
  test::WriteFileText(TempPath("plain.ufo"), "not a folder");
  struct TCase {
    const char* Name;
    std::string Body;
    std::vector<std::string> Named;  // what the error names
  };
  // In the case of the broken source the first source is good, so the error has to name the second
  // one and not merely the document. The fragments are searched for separately, which leaves the
  // rest of the wording free.
  const std::vector<TCase> cases = {
      {"a missing source", std::string(kWeightAxis) + "<sources>" + Source("missing.ufo", "M", At(80)) + "</sources>",
       {"missing.ufo", "not a UFO folder"}},
      {"a file for a source", std::string(kWeightAxis) + "<sources>" + Source("plain.ufo", "P", "") + "</sources>",
       {"plain.ufo", "not a UFO folder"}},
      {"a broken source", std::string(kWeightAxis) + "<sources>" + Source("r.ufo", "R", "") +
                              Source("noinfo.ufo", "N", At(20)) + "</sources>",
       {"noinfo.ufo", "metainfo.plist"}},
      {"a source without a file", std::string(kWeightAxis) + "<sources><source name=\"x\"/></sources>", {"filename"}},
      {"an axis without a tag", "<axes><axis name=\"Weight\" minimum=\"1\" maximum=\"2\" default=\"1\"/></axes>",
       {"tag not found"}},
      {"a number that is none", "<axes><axis tag=\"wght\" name=\"W\" minimum=\"1\" maximum=\"x2\" default=\"1\"/></axes>",
       {"'x2'"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFontContainer font;
    const std::string error = ImportSmall(font, c.Body);
    ASSERT_FALSE(error.empty());
    for (const std::string& named : c.Named) EXPECT_NE(error.find(named), std::string::npos) << error;
  }
  // The controller drops the font and names the source (vf-fontio convert).
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  // The source lies in a subfolder that doesn't exist, so the searches for "gone/missing.ufo"
  // demand the path as the document gives it and not just the last part.
  const std::string missing =
      SmallDesignSpace("missing", std::string(kWeightAxis) + "<sources>" + Source("gone/missing.ufo", "M", "") +
                                      "</sources>");
  const test::TProcessResult convert = test::RunProcess({driver, "convert", missing, TempPath("missing.ttf")});
  EXPECT_EQ(convert.ExitCode, 1);
  EXPECT_NE(convert.Errors.find("gone/missing.ufo"), std::string::npos) << convert.Errors;
  // A failed conversion must leave no output behind, since a caller could take the file for a
  // finished font.
  EXPECT_FALSE(fs::exists(TempPath("missing.ttf")));
  TFontContainer font;
  // The same document on the worker: the exception must not leave the thread but end it in the
  // error state, with the message as its finished text.
  auto worker = RunDesignSpaceWorker(font, missing);
  EXPECT_EQ(worker->FinishedState(), TProgressThreadState::tfError);
  EXPECT_NE(worker->FinishedText().find("gone/missing.ufo"), std::string::npos);
}

TEST(DesignSpaceImport, ADocumentCutShortOrNestedTooDeepIsRefused) {
  const std::string whole = test::ReadFileText(SmallDesignSpace(
      "whole", std::string(kWeightAxis) + "<instances>" + Instance("Bold", "uservalue=\"700\"") + "</instances>" +
                   kThreeSources));
  // The end is taken right after the closing tag and leaves out the final newline. Without that
  // newline the document is still complete, so a loop up to the full length would expect an error
  // where there is none.
  const size_t end = whole.rfind("</designspace>") + std::string("</designspace>").size();
  const std::string cut = TempPath("cut.designspace");
  // Every proper prefix is tried, from the empty file through cuts inside the XML declaration, a
  // tag or an attribute value. Each gets a new font, so nothing from an earlier attempt can
  // influence the next.
  for (size_t length = 0; length < end; ++length) {
    test::WriteFileText(cut, whole.substr(0, length));
    TFontContainer font;
    try {
      TDesignSpaceImporter(font, cut).Import();
      ADD_FAILURE() << "cut at " << length << " was read";
    } catch (const std::exception& e) {
      // All cuts must give the same message with the document's path. The assertion ends the test
      // at the first different one instead of repeating the failure for hundreds of lengths.
      ASSERT_EQ(std::string(e.what()), "Failed to import UFO " + cut) << "cut at " << length;
    }
  }
  test::WriteFileText(cut, whole.substr(0, end));
  TFontContainer font;
  // The counterpart of the loop: one character more than the longest cut, and the document is read
  // with its three masters.
  TDesignSpaceImporter(font, cut).Import();
  EXPECT_EQ(font.FontMasters().Count(), 3);
  // The wrong document element, and nesting past the cap.
  TFontContainer other;
  test::WriteFileText(cut, "<?xml version=\"1.0\"?><designspaces/>");
  // This document is well formed, so it gets past the parser and is refused for its element name,
  // with a message different from that of a document that can't be parsed.
  EXPECT_EQ(test::ExceptionMessage([&] { TDesignSpaceImporter(other, cut).Import(); }), "designspace not found");
  std::string deep = "<?xml version=\"1.0\"?><designspace><lib><dict><key>k</key>";
  // The 200 arrays are opened and closed in balance, so the depth alone is the reason for the
  // refusal.
  for (int i = 0; i < 200; ++i) deep += "<array>";
  for (int i = 0; i < 200; ++i) deep += "</array>";
  test::WriteFileText(cut, deep + "</dict></lib></designspace>");
  EXPECT_EQ(test::ExceptionMessage([&] { TDesignSpaceImporter(other, cut).Import(); }), "Failed to import UFO " + cut);
  // No document type is read.
  test::WriteFileText(cut, "<?xml version=\"1.0\"?><!DOCTYPE designspace [<!ENTITY x \"y\">]><designspace/>");
  EXPECT_EQ(test::ExceptionMessage([&] { TDesignSpaceImporter(other, cut).Import(); }), "Failed to import UFO " + cut);
}

TEST(DesignSpaceImport, TextsComeThroughUnchanged) {
  // The name holds quotes, a comma, an at sign, angle brackets, an ampersand, a backslash, a tab
  // and a line break. In the document the last two are written as character references, because an
  // XML parser turns a literal tab or line break in an attribute into a space.
  const std::string style = "Semi \"Bold\", @1 <a> & b\\c\td\ne";
  TFontContainer font;
  ASSERT_EQ(ImportSmall(font, std::string(kWeightAxis) + "<instances>" +
                                  Instance("Semi &quot;Bold&quot;, @1 &lt;a&gt; &amp; b\\c&#9;d&#10;e",
                                           "uservalue=\"700\"") +
                                  "</instances>" + kThreeSources),
            "");
  bool found = false;
  for (int i = 0; i < font.VarInstances().Count(); ++i)
    found = found || font.VarInstances()[i].StyleName().GetDefaultName() == style;
  EXPECT_TRUE(found);
}

// Sources that name one UFO share its reading: its warning comes once, and
// the work grows with the sources, not with the sources times the UFO.
TEST(DesignSpaceImport, TenThousandSourcesOfOneUFOReadItOnce) {
  // B refers to a glyph that isn't in the UFO, which gives one warning for each reading. The
  // number of warnings thus counts the readings, without any measurement of time.
  SmallUFO("shared.ufo", 100, "nothere");
  std::string sources = "<sources>";
  // The locations run from 0 to 99.99 in steps of 0.01, within the axis of 0 to 100. This axis has
  // no map, so design and user coordinates are equal, and the first source is the one at the
  // default.
  for (int i = 0; i < 10000; ++i) sources += Source("shared.ufo", "S" + std::to_string(i), At(i * 0.01));
  TFontContainer font;
  std::vector<std::string> warnings;
  ASSERT_EQ(ImportSmall(font,
                        "<axes><axis tag=\"wght\" name=\"Weight\" minimum=\"0\" maximum=\"100\" default=\"0\"/></axes>" +
                            sources + "</sources>",
                        &warnings),
            "");
  // Sharing the reading must not merge the sources: each still becomes a master of its own,
  // although the single warning shows one reading.
  EXPECT_EQ(font.FontMasters().Count(), 10000);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("nothere"), std::string::npos);
}

TEST(DesignSpaceImport, CancelEndsTheWorkerAsAborted) {
  TFontContainer font;
  auto worker = RunDesignSpaceWorker(
      font, SmallDesignSpace("cancelled", std::string(kWeightAxis) + kThreeSources),
      [](TDesignSpaceImporterThread& aWorker) {
        // Abort is called from within the progress callback, so the request comes while the import
        // is under way and not before Start.
        aWorker.SetOnProgress([](TProgressThreadEx* aSender, const std::string&, int) { aSender->Abort(); });
      });
  EXPECT_EQ(worker->FinishedState(), TProgressThreadState::tfAbortedByUser);
  // Fewer masters than sources shows that the import stopped early, and did not merely report an
  // abort after doing all the work.
  EXPECT_LT(font.FontMasters().Count(), 3);
}
}  // namespace
}  // namespace vf
