// Designspace documents written: Inter's variable font exported through the
// driver, read by designspaceLib and ufoLib2 and built by fontmake; rules,
// labels, axes, names and numbers of small fonts; names that would leave the
// folder; errors and Cancel, which leave the previous document in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "designspacepeer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/opentypetags.h"
#include "interchange/programinterchangeformats.h"
#include "interchange/ufo/designspaceexporter.h"
#include "layout/featurevariations.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ufopeer.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"
#include "vfpaths.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// The scratch folder is made at the first call and shared by the tests of this process, so tests
// must use different names. Only the path is built here; the file or folder need not exist, and a
// test can ask again for a path that an export has written.
std::string Scratch(const std::string& aName) {
  static test::TScratch scratch("designspace_export");
  return scratch.fPath + "/" + aName;
}

// A fresh folder in the scratch folder.
std::string FreshFolder(const std::string& aName) {
  const std::string folder = Scratch(aName);
  // Leftovers of an earlier call must go, or a file from that call could satisfy a check that this
  // export should fail. A folder that does not exist yet is no error for remove_all.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// designspaceexport_peer.py read: the lines, each split at its tabs.
std::vector<std::vector<std::string>> PeerRead(const std::string& aDesignspace) {
  // A failing script is reported but does not end the test, and the rows may then be empty.
  // Callers therefore assert the number of rows before they index into them.
  const test::TProcessResult r = test::RunPython(test::FixtureText("designspaceexport_peer.py"), {"read", aDesignspace});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : test::NonEmptyLines(r.Output)) {
    std::vector<std::string> fields;
    size_t start = 0;
    // The text after the last tab is added behind the loop, so a line with two tabs gives three
    // fields, empty ones included, and each row has at least its first field, the kind.
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    rows.push_back(std::move(fields));
  }
  return rows;
}

// Keeps the document's order and leaves the kind in field 0, so the data of a row starts at index
// 1. The order is what lets a test pair source i with ufo i.
std::vector<std::vector<std::string>> RowsOf(const std::vector<std::vector<std::string>>& aRows, const char* aKind) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& row : aRows)
    if (row[0] == aKind) rows.push_back(row);
  return rows;
}

// Finds aLine anywhere inside a single line, so a test can leave out the indentation or give just
// the start of a tag; "<rules" matches with and without attributes.
bool HasLine(const TStringList& aLines, const std::string& aLine) {
  return std::any_of(aLines.begin(), aLines.end(), [&](const std::string& l) { return l.find(aLine) != std::string::npos; });
}

// Counts lines, not occurrences: a line that holds the text twice counts once.
int CountLines(const TStringList& aLines, const std::string& aLine) {
  return static_cast<int>(
      std::count_if(aLines.begin(), aLines.end(), [&](const std::string& l) { return l.find(aLine) != std::string::npos; }));
}

// Exports on the worker thread and waits for its end, so the caller can read the finished state
// and text, and whatever the progress handler collected, without further waiting. The handler has
// to be set before Start, or the first reports could be missed.
std::unique_ptr<TDesignspaceExportThread> RunExportWorker(TFontContainer& aFont, const std::string& aFile,
                                                          const TNotifyProgressEvent& aProgress = {}) {
  auto worker = TProgramInterchangeFormats().NewDesignspaceExportThread(aFont, aFile, nullptr);
  if (aProgress) worker->SetOnProgress(aProgress);
  worker->Start();
  worker->WaitFor();
  return worker;
}

// hb-shape's advances of the text at a location of the font's axes.
std::vector<int> Advances(const std::string& aFont, const std::string& aText, const std::string& aVariations) {
  std::vector<int> advances;
  for (const test::THbGlyph& g : test::HbShapeGlyphs(aFont, aText, {"--variations=" + aVariations}))
    advances.push_back(g.XAdvance);
  return advances;
}

// The whole way round: a cut of Inter is converted by the driver, the document and its UFOs are
// read by other tools, fontmake builds a variable font from them, and its advances are compared
// with those of the cut.
TEST(DesignspaceExport, InterBecomesADesignspaceThatDesignspaceLibReadsAndFontmakeBuilds) {
  const std::string cut = Scratch("Inter-cut.ttf");
  // U+0020 to U+007E are 95 characters, which is where the least glyph count of 95 in each UFO
  // below comes from.
  const test::TProcessResult subset =
      test::SubsetFont(test::SystemFont("truetype/inter-vf/Inter.var.ttf"), cut, "U+0020-007E");
  ASSERT_EQ(subset.ExitCode, 0) << subset.Errors;
  const std::string folder = FreshFolder("inter");
  const std::string document = folder + "/Inter.designspace";
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  const test::TProcessResult converted = test::RunProcess({driver, "convert", cut, document});
  ASSERT_EQ(converted.ExitCode, 0) << converted.Errors;

  // Axes, STAT labels and instances as designspaceLib reads them.
  const std::vector<std::string> dump = test::NonEmptyLines(test::PeerDesignSpaceDump(document));
  // Compares whole lines, unlike HasLine, so a label with an extra "elidable" or "linked" would
  // not pass for one without.
  const auto has = [&](const std::string& aLine) { return std::find(dump.begin(), dump.end(), aLine) != dump.end(); };
  EXPECT_TRUE(has("axis wght Weight 100 400 900 visible"));
  EXPECT_TRUE(has("axis slnt Slant -10 0 0 visible"));
  EXPECT_TRUE(has("label wght Thin 100"));
  EXPECT_TRUE(has("label wght Regular 400 linked 700 elidable"));
  EXPECT_TRUE(has("label slnt Italic -10"));
  EXPECT_TRUE(has("instance Thin 100 0"));
  EXPECT_TRUE(has("instance Black Italic 900 -10"));
  // rfind with position 0 tests whether the line starts with the word.
  EXPECT_EQ(std::count_if(dump.begin(), dump.end(), [](const std::string& l) { return l.rfind("instance ", 0) == 0; }),
            18);

  // One source per master, each a UFO of its own in masters/ that ufoLib2
  // opens with the font's glyphs.
  const auto read = PeerRead(document);
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(read[0], (std::vector<std::string>{"format", "5.0"}));
  const auto sources = RowsOf(read, "source");
  const auto ufos = RowsOf(read, "ufo");
  ASSERT_GE(sources.size(), 4u);  // the corners of weight and slant at least
  // The loop indexes both lists with one counter, so their lengths must agree before it starts.
  ASSERT_EQ(ufos.size(), sources.size());
  std::set<std::string> files;
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string& file = sources[i][2];
    // The path must be relative to the document and use forward slashes, so that the folder can be
    // moved and read on other systems.
    EXPECT_EQ(file.rfind("masters/", 0), 0u) << file;
    EXPECT_EQ(file.find('\\'), std::string::npos) << file;
    // insert reports false for a name already in the set, which would mean two masters sharing one
    // UFO.
    EXPECT_TRUE(files.insert(file).second) << file;
    EXPECT_EQ(sources[i][3], "Inter");
    EXPECT_GE(std::stoi(ufos[i][2]), 95) << file;
  }
  const test::TProcessResult valid = test::RunUFOPeer({"validate", folder + "/" + sources[0][2]});
  EXPECT_EQ(valid.ExitCode, 0) << valid.Errors;

  // fontmake builds the variable font; it passes the sanitizer and gives the
  // input's advances across the design space.
  const std::string built = folder + "/built.ttf";
  const test::TProcessResult build =
      test::RunProcess({"fontmake", "-m", document, "-o", "variable", "--output-path", built});
  ASSERT_EQ(build.ExitCode, 0) << build.Errors;
  const test::TProcessResult ots = test::RunProcess({"ots-sanitize", built, built + ".clean"});
  EXPECT_EQ(ots.ExitCode, 0) << ots.Output << ots.Errors;
  const std::string text = "Hamburgefonstiv 0123 WAVE";
  // The first three locations lie at limits or defaults of the axes. The last is halfway between
  // on both, 650 between 400 and 900 and -5 between -10 and 0, so it also tests the interpolation.
  for (const char* at : {"wght=100,slnt=0", "wght=400,slnt=0", "wght=900,slnt=-10", "wght=650,slnt=-5"}) {
    const std::vector<int> expected = Advances(cut, text, at);
    // Without this, two failed shapings would compare as equal empty lists.
    ASSERT_FALSE(expected.empty()) << at;
    EXPECT_EQ(Advances(built, text, at), expected) << at;
  }

  // A folder that cannot be made: the driver fails with the file's error.
  const test::TProcessResult failed = test::RunProcess({driver, "convert", cut, "/proc/none/x.designspace"});
  EXPECT_EQ(failed.ExitCode, 1);
  EXPECT_NE(failed.Errors.find("/proc/none"), std::string::npos) << failed.Errors;
}

// A font built in code: one square glyph per name.
struct TSmallFont {
  // Names may repeat or be empty, which the test of unique glyph names makes use of. The changes
  // are bracketed by BeginUpdate and EndUpdate, as tests also do when they change the font
  // afterwards.
  explicit TSmallFont(std::initializer_list<const char*> aNames) {
    Font.Init(false, 8);
    Font.BeginUpdate();
    Font.GlobalMetrics().fFontName.SetDefaultName("Small & Co");
    for (const char* name : aNames) {
      TGlyphContainer* g = Font.AddGlyph();
      g->SetName(name);
      TContour& c =
          g->Layers().DefaultMaster()->Outline().Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
      // A square with a side of 100, on-curve points only. Naming std::pair in the first element
      // is enough for the compiler to deduce the type of the list.
      for (const auto& [x, y] : {std::pair{0, 0}, {0, 100}, {100, 100}, {100, 0}}) c.AddNewPoint(x, y, true);
      c.SetClosed(true);
      g->Layers().DefaultMaster()->Metrics().InitAW(500);
    }
    Font.EndUpdate();
  }
  // The limits are set after InitByTag, so the values given here are the ones that stay. Masters
  // and instances are then told of the axis by its index, which is Count() - 1 because it was
  // added last. Tests hold the returned reference while they add further axes.
  TVariationAxis& AddAxis(const char* aTag, double aMin, double aDefault, double aMax) {
    TVariationAxis& axis = Font.VariationAxes().AddVariationAxis();
    axis.InitByTag(TTag(aTag));
    axis.minValue = aMin, axis.defaultValue = aDefault, axis.maxValue = aMax;
    Font.FontMasters().AddVariationAxis(Font.VariationAxes().Count() - 1);
    Font.VarInstances().AddVariationAxis(Font.VariationAxes().Count() - 1);
    return axis;
  }
  // A weight axis of 100 to 900, and the default master's name.
  void AddWeight(const std::string& aDefaultName) {
    AddAxis("wght", 100, 400, 900);
    Font.VariationAxes().RebuildIds();
    Font.FontMasters().DefaultMaster()->SetName(aDefaultName);
  }
  // aTuple is normalized, one value per axis in axis order: on weight and width, {1.0, 0.0} is the
  // weight maximum at the default width, which the document gives as 900 and 100.
  TFontMaster& AddMaster(const TVarTuple& aTuple, const std::string& aName) {
    TFontMaster& master = Font.FontMasters().AddMaster(aTuple);
    master.SetName(aName);
    return master;
  }
  // The coordinates are axis values such as 350, not normalized ones as in AddMaster. The list is
  // cleared first, so that it holds just the values given, in axis order. With aInclude false the
  // instance stays in the font but out of the document.
  TVarInstance& AddInstance(const std::string& aName, std::initializer_list<float> aCoordinates, bool aInclude = true) {
    TVarInstance& instance = Font.VarInstances().AddInstance();
    instance.StyleName().SetDefaultName(aName);
    instance.Coordinates().Clear();
    for (float c : aCoordinates) instance.Coordinates().Add(c);
    instance.SetInclude(aInclude);
    return instance;
  }
  // Makes a label for one value on one axis. A label over several axes is built by hand in the
  // test, as it needs format 4 and more than one AddAxisValue.
  TStatAxisValue& AddLabel(TVariationAxis& aAxis, double aValue, const std::string& aName) {
    TStatAxisValue& value = Font.StyleAttributes().StatAxisValues.AddStatAxisValue();
    value.AddAxisValue(&aAxis, aValue);
    value.ValueNames.SetDefaultName(aName);
    return value;
  }
  // The document written with its masters into a fresh folder.
  TStringList Export(const std::string& aName) {
    // The folder is emptied first, so two exports whose files are both needed must have different
    // names. The lines come from the exporter's memory and are returned as a copy, which outlives
    // the exporter.
    const std::string folder = FreshFolder(aName);
    TDesignSpaceExporter exporter;
    exporter.ExportToFile(Font, folder + "/" + aName + ".designspace");
    return exporter.Lines();
  }
  TFontContainer Font;
};

// One font that has a case for each part of the document: a mapped, a discrete and an unused axis,
// labels on one and on two axes, an instance that is left out and a glyph that is not exported.
TEST(DesignspaceExport, AxesLabelsSourcesInstancesAndLibrary) {
  TSmallFont f({"A", "B", "C"});
  f.Font.BeginUpdate();
  TVariationAxis& weight = f.AddAxis("wght", 100, 400, 900);
  // User 400 becomes design 350 while both ends map to themselves, so user and design values
  // differ between the ends and a mix-up shows.
  weight.AddMap(100, 100), weight.AddMap(400, 350), weight.AddMap(900, 900);
  TVariationAxis& width = f.AddAxis("wdth", 75, 100, 100);
  // A discrete axis is written as a list of values and not as a range. The four masters lie at
  // widths 100, 100, 75 and 75, which must come out as "75 100".
  width.axisDiscrete = true;
  width.axisOrdering = 3;
  TVariationAxis& italic = f.AddAxis("ital", 0, 0, 1);
  // The axis gets no axis element, but the library entry checked below still gives it the location
  // 1, the value of its one label.
  italic.axisUsed = false;
  f.Font.VariationAxes().RebuildIds();
  f.Font.FontMasters().DefaultMaster()->SetName("Regular");
  // The tuples give weight and width and leave out the third axis, the unused one.
  f.AddMaster(TVarTuple{1.0, 0.0}, "Bold");
  f.AddMaster(TVarTuple{0.0, -1.0}, "Condensed");
  f.AddMaster(TVarTuple{1.0, -1.0}, "Bold Condensed");
  for (int m = 0; m < f.Font.FontMasters().Count(); ++m) f.Font.FontMasters()[m].RecalcCoordinates();
  // 0.1 has no exact float: the nearest is about 0.10000000149, written with ten digits as
  // 0.1000000015. It also lies below the axis minimum of 100 and is written unclamped. The
  // ampersand in the name checks the escaping.
  f.AddInstance("Light & Thin", {0.1f, 100});
  f.AddInstance("Left out", {350, 100}, false);
  f.AddLabel(weight, 400, "Regular").SetElidable(true);
  TStatAxisValue& bold = f.AddLabel(weight, 700, "Bold");
  // 1031 is the Windows language number of German and has to become xml:lang "de".
  bold.ValueNames.AddName(1031, "Fett");
  f.AddLabel(italic, 1, "Italic");
  TStatAxisValue& book = f.Font.StyleAttributes().StatAxisValues.AddStatAxisValue();
  // Format 4 is the STAT format that ties one name to values on several axes; it is written as a
  // location label and not among the labels of an axis.
  book.format = 4;
  book.AddAxisValue(&weight, 350);
  book.AddAxisValue(&width, 75);
  book.ValueNames.SetDefaultName("Book Narrow");
  f.Font.StyleAttributes().ElidedFallbackNames.SetDefaultName("Regular");
  TGlyphContainer* hidden = nullptr;
  ASSERT_TRUE(f.Font.GlyphByName("B", hidden));
  // With no export options set, B is still written to each UFO, and the library lists it among the
  // glyphs to skip.
  hidden->SetExportOptions({});
  f.Font.EndUpdate();

  const TStringList lines = f.Export("small");
  const std::string document = Scratch("small/small.designspace");
  EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_EQ(lines[1], "<designspace format=\"5.0\">");
  EXPECT_EQ(lines[2], "  <axes elidedfallbackname=\"Regular\">");
  EXPECT_TRUE(HasLine(lines, "<map input=\"400\" output=\"350\"/>"));
  // Discrete values are the masters' user values, each once.
  EXPECT_TRUE(HasLine(lines, "<axis tag=\"wdth\" default=\"100\" values=\"75 100\" name=\"Width\">"));
  EXPECT_FALSE(HasLine(lines, "tag=\"ital\""));  // not used
  // Single precision, and escaped in every attribute.
  EXPECT_TRUE(HasLine(lines, "<dimension name=\"Weight\" xvalue=\"0.1000000015\"/>"));
  EXPECT_TRUE(HasLine(lines, "<instance familyname=\"Small &amp; Co\" filename=\"instances/Light &amp; Thin.ufo\" "
                             "name=\"Light &amp; Thin\" stylename=\"Light &amp; Thin\">"));
  EXPECT_FALSE(HasLine(lines, "Left out"));
  EXPECT_TRUE(HasLine(lines, "<label uservalue=\"400\" name=\"Regular\" elidable=\"true\"/>"));
  EXPECT_TRUE(HasLine(lines, "<labelname xml:lang=\"de\">Fett</labelname>"));
  EXPECT_FALSE(HasLine(lines, "<rules"));
  // The width axis has no labels but an ordering of its own.
  EXPECT_TRUE(HasLine(lines, "<labels ordering=\"3\">"));
  // The file ends with its last tag, without a line break behind it.
  EXPECT_NE(test::ReadFileText(document).back(), '\n');

  const auto read = PeerRead(document);
  const auto sources = RowsOf(read, "source");
  ASSERT_EQ(sources.size(), 4u);
  // The fields are the kind, master name, file, family, style, and then the location on weight and
  // width.
  EXPECT_EQ(sources[1], (std::vector<std::string>{"source", "Bold", "masters/Bold.ufo", "Small & Co", "Bold", "900", "100"}));
  EXPECT_EQ(sources[3][2], "masters/Bold Condensed.ufo");
  // Every glyph in every master, so that their feature code compiles alike.
  const auto ufos = RowsOf(read, "ufo");
  ASSERT_EQ(ufos.size(), 4u);
  // The count includes B, although it is not exported.
  for (const auto& ufo : ufos) EXPECT_EQ(ufo[2], std::to_string(f.Font.Count())) << ufo[1];
  const auto lib = RowsOf(read, "lib");
  ASSERT_EQ(lib.size(), 2u);
  // The third field is the value of the entry as JSON text, hence the braces and quotes.
  EXPECT_EQ(lib[0], (std::vector<std::string>{"lib", "org.statmake.additionalLocations", "{\"Italic\": 1}"}));
  EXPECT_EQ(lib[1], (std::vector<std::string>{"lib", "public.skipExportGlyphs", "[\"B\"]"}));
  // The location label in user values, as designspaceLib asks.
  const test::TProcessResult r = test::RunPython(
      "import sys\nfrom fontTools.designspaceLib import DesignSpaceDocument\n"
      "d = DesignSpaceDocument.fromfile(sys.argv[1])\n"
      "print([(l.name, l.userLocation) for l in d.locationLabels])\n",
      {document});
  // The label must keep 350. Sent through the axis map, it would become 100 + 250 * 250 / 300,
  // about 308.33.
  EXPECT_EQ(r.Output, "[('Book Narrow', {'Weight': 350.0, 'Width': 75.0})]\n") << r.Errors;
}

// fontTools' font with overlapping feature variations on rvrn.
class DesignspaceRules : public ::testing::Test {
protected:
  // GoogleTest makes a new fixture for each test, so the font is built and imported anew and a
  // test may change its variations freely. A failed assertion here keeps the test body from
  // running.
  void SetUp() override {
    const std::string font = Scratch("fv.ttf");
    const test::TProcessResult r = test::RunPython(test::FixtureText("featurevariations_peer.py"), {"build", font});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    TOpenTypeImporter importer(fFont);
    // The rules are checked by glyph names such as a.bold and a.boldwide, so the import must leave
    // them as they are. The option has to be set before ImportFromFile.
    importer.FixGlyphNames = TFixGlyphNames::fgnNever;
    importer.ImportFromFile(font);
    // RulesFeature and several tests take element 0 of this list without looking.
    ASSERT_GT(fFont.GetFeatureSet().Variations().Count(), 0);
  }
  TStringList Export(const std::string& aName) {
    const std::string folder = FreshFolder(aName);
    TDesignSpaceExporter exporter;
    exporter.ExportToFile(fFont, folder + "/" + aName + ".designspace");
    return exporter.Lines();
  }
  // The feature that the first variation replaces, as a reference, so that a test can change its
  // tag in the font before it exports.
  TOpenTypeFeature& RulesFeature() {
    return *fFont.GetFeatureSet().Variations()[0]->fSubstitutions[0]->fFeatureFrom;
  }
  TFontContainer fFont;
};

TEST_F(DesignspaceRules, EachVariationBecomesARuleInDesignValues) {
  const TStringList lines = Export("rules");
  EXPECT_TRUE(HasLine(lines, "  <rules>"));
  // The font's variations are on rvrn, the default of fontTools, so no library entry has to name
  // the feature.
  EXPECT_FALSE(HasLine(lines, "featureVarsFeatureTag"));
  // fontTools split the overlapping boxes into four records of four
  // different substitution lists (normalized 0.5 weight is 650).
  EXPECT_EQ(CountLines(lines, "<rule>"), 4);
  const std::vector<std::string> dump =
      test::NonEmptyLines(test::PeerDesignSpaceDump(Scratch("rules/rules.designspace")));
  // The order matters: in OpenType the first record whose conditions hold is the one applied, so
  // the regions bounded on both axes stand before the wider ones on a single axis. With 650 at
  // normalized 0.5 and 900 at 1, the 775 is 0.75.
  const std::vector<std::string> expected = {
      "conditionset Width=106.25:125 Weight=775:900", "sub a a.bold", "sub a a.boldwide",
      "conditionset Width=75:87.5 Weight=650:775",    "sub a a.bold", "sub a a.wide",
      "conditionset Width=75:87.5",                   "sub a a.wide",
      "conditionset Weight=650:775",                  "sub a a.bold"};
  // Takes just the lines of the rules out of the dump, in their order.
  std::vector<std::string> rules;
  for (const std::string& line : dump)
    if (line.rfind("conditionset ", 0) == 0 || line.rfind("sub ", 0) == 0) rules.push_back(line);
  EXPECT_EQ(rules, expected);
}

// Adds a variation with the same substitutions as the last one but a condition of its own. The two
// must end as one rule with two condition sets, either of which turns it on.
TEST_F(DesignspaceRules, VariationsOfTheSameSubstitutionsShareOneRule) {
  TOpenTypeFeatureVariationList& variations = fFont.GetFeatureSet().Variations();
  // Taken before the new variation is added, since Count() - 1 would afterwards name the new one.
  const TOpenTypeFeatureVariation& last = *variations[variations.Count() - 1];
  TOpenTypeFeatureVariation& again = *variations.AddVariation();
  for (int s = 0; s < last.fSubstitutions.Count(); ++s)
    again.fSubstitutions.AddSubstitution(last.fSubstitutions[s]->fFeatureFrom, last.fSubstitutions[s]->fFeatureTo);
  // The limits are user values, and come back from the document as Width=115:125.
  again.fConditions.AddConditionUser(fFont.VariationAxes().FindByTag(TTag("wdth")), 115, 125);
  const TStringList lines = Export("groups");
  // Four rules as before, but five condition sets, because the fourth rule now holds two.
  EXPECT_EQ(CountLines(lines, "<rule>"), 4);
  EXPECT_EQ(CountLines(lines, "<conditionset>"), 5);
  const std::vector<std::string> dump =
      test::NonEmptyLines(test::PeerDesignSpaceDump(Scratch("groups/groups.designspace")));
  // The set of the former last variation is found by its text. The added set must follow at once
  // and the substitution come after both, which shows that they share one rule.
  const auto at = std::find(dump.begin(), dump.end(), "conditionset Weight=650:775");
  ASSERT_NE(at, dump.end());
  ASSERT_LT(at + 2, dump.end());
  EXPECT_EQ(*(at + 1), "conditionset Width=115:125");
  EXPECT_EQ(*(at + 2), "sub a a.bold");
}

TEST_F(DesignspaceRules, TheReplacedFeatureNamesTheRulesProcessingAndTheLibraryEntry) {
  // A feature that is neither rvrn nor rclt has to be named in the library, as the rules element
  // has no place for its tag. The value is JSON, so the tag stands in quotes.
  RulesFeature().fTag = OTTag("calt");
  TStringList lines = Export("calt");
  EXPECT_TRUE(HasLine(lines, "  <rules>"));
  const auto lib = RowsOf(PeerRead(Scratch("calt/calt.designspace")), "lib");
  ASSERT_EQ(lib.size(), 1u);
  EXPECT_EQ(lib[0], (std::vector<std::string>{"lib", "com.github.fonttools.varLib.featureVarsFeatureTag", "\"calt\""}));
  // rclt is expressed by processing="last" on the rules element and needs no library entry.
  RulesFeature().fTag = OTTag("rclt");
  lines = Export("rclt");
  EXPECT_TRUE(HasLine(lines, "  <rules processing=\"last\">"));
  EXPECT_FALSE(HasLine(lines, "featureVarsFeatureTag"));
}

TEST_F(DesignspaceRules, AConditionOverTheWholeAxisKeepsBothLimits) {
  // designspaceLib refuses a condition without a limit.
  TVarCondition& condition = *fFont.GetFeatureSet().Variations()[0]->fConditions[0];
  // The condition now limits nothing, which an exporter might be tempted to write without a
  // minimum or maximum.
  condition.fMin = condition.fAxis->minValue;
  condition.fMax = condition.fAxis->maxValue;
  const TStringList lines = Export("whole");
  const std::string name = condition.fAxis->Names.GetDefaultName();
  // The limits are cast to int because the document writes whole numbers without decimals; this
  // holds as long as the limits of the axis are whole.
  EXPECT_TRUE(HasLine(lines, "<condition name=\"" + name + "\" minimum=\"" +
                                 std::to_string(static_cast<int>(condition.fAxis->DesignSpaceMin())) + "\" maximum=\"" +
                                 std::to_string(static_cast<int>(condition.fAxis->DesignSpaceMax())) + "\"/>"));
  // An empty dump would mean that designspaceLib did not accept the document.
  EXPECT_FALSE(test::PeerDesignSpaceDump(Scratch("whole/whole.designspace")).empty());
}

// Two masters of one name, names that hold separators, dots, device names or
// nothing: each UFO has a name of its own inside the folder, and the
// document's filename says where.
TEST(DesignspaceExport, MasterAndInstanceNamesBecomeUniqueFileNamesInsideTheFolder) {
  TSmallFont f({"A"});
  f.Font.BeginUpdate();
  f.AddWeight("Bold");
  // "bold" differs from the default master "Bold" in case alone, so the two would collide on a
  // file system that ignores case.
  const char* names[] = {"bold", "../../escape", "a/b\\c", "..", "CON", ".hidden", ""};
  // Gives each master a place of its own on the axis: seven peaks from 0.15 in steps of 0.125 end
  // at 0.9, below the maximum of 1.
  double peak = 0.15;
  for (const char* name : names) {
    f.AddMaster(TVarTuple{peak}, name);
    peak += 0.125;
  }
  // Two instances of one name at different weights, whose file names must differ too.
  f.AddInstance("../up", {500});
  f.AddInstance("../up", {600});
  f.Font.EndUpdate();
  const std::string folder = FreshFolder("names");
  const std::string document = folder + "/names.designspace";
  // Where masters/../../escape.ufo would land, seen from the document's folder. Removed first, so
  // that a leftover cannot fail the check.
  const std::string outside = Scratch("escape.ufo");
  fs::remove_all(outside);
  TDesignSpaceExporter exporter;
  exporter.ExportToFile(f.Font, document);
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_FALSE(fs::exists(Scratch("up.ufo")));
  const auto read = PeerRead(document);  // fails for a source outside the folder
  const auto sources = RowsOf(read, "source");
  // The seven names above and the default master.
  ASSERT_EQ(sources.size(), 8u);
  std::set<std::string> lower;
  for (const auto& source : sources) {
    const std::string& file = source[2];
    ASSERT_EQ(file.rfind("masters/", 0), 0u) << file;
    // 8 is the length of "masters/"; what remains must be a single path component.
    const std::string component = file.substr(8);
    EXPECT_EQ(component.find('/'), std::string::npos) << file;
    EXPECT_EQ(component.find('\\'), std::string::npos) << file;
    EXPECT_NE(component[0], '.') << file;
    // Windows reserves CON as a device name even with an extension behind it.
    EXPECT_NE(component, "CON.ufo");
    std::string low = component;
    // Compared in lower case, so that names differing in case alone count as duplicates.
    std::transform(low.begin(), low.end(), low.begin(), ::tolower);
    EXPECT_TRUE(lower.insert(low).second) << file;
    // The name in the document must also be the name on disk, or the source could not be found.
    EXPECT_TRUE(fs::is_directory(folder + "/" + file + "/glyphs")) << file;
  }
  EXPECT_EQ(sources[0][1], "Bold");  // the names themselves are kept
  // Source 0 is the default master and source 1 "bold", so the second name of the list is source
  // 2.
  EXPECT_EQ(sources[2][1], "../../escape");
  const auto instances = RowsOf(read, "instance");
  ASSERT_EQ(instances.size(), 2u);
  EXPECT_NE(instances[0][2], instances[1][2]);
  for (const auto& instance : instances) EXPECT_EQ(instance[2].find(".."), std::string::npos) << instance[2];
}

// The glyph names are made unique for the document and given back after it,
// also when the export fails; the previous document stays as it was.
TEST(DesignspaceExport, AFolderThatCannotBeWrittenEndsInTheErrorStateAndKeepsNamesAndTheOldDocument) {
  TSmallFont f({"A", "A", ""});
  const std::string folder = FreshFolder("blocked");
  const std::string document = folder + "/blocked.designspace";
  test::WriteFileText(document, "previous");
  // A plain file where the folder belongs stops the export even for a user whom file permissions
  // would not stop.
  test::WriteFileText(folder + "/masters", "a file where the folder should be");
  auto worker = RunExportWorker(f.Font, document);
  // The failure arrives as the state and text of the worker, not as an exception in the test.
  EXPECT_EQ(worker->FinishedState(), TProgressThreadState::tfError);
  EXPECT_NE(worker->FinishedText().find(folder + "/masters"), std::string::npos) << worker->FinishedText();
  EXPECT_EQ(test::ReadFileText(document), "previous");
  // Read after the failed export: both A and the empty name must be back. The list is kept to
  // compare with the names after an export that succeeds.
  std::vector<std::string> names;
  for (int g = 0; g < f.Font.Count(); ++g) names.push_back(f.Font.Items(g)->Name());
  EXPECT_EQ(std::count(names.begin(), names.end(), "A"), 2);
  EXPECT_EQ(std::count(names.begin(), names.end(), ""), 1);
  // Written where it can be: the same font, unique names in the document.
  fs::remove(folder + "/masters");
  worker = RunExportWorker(f.Font, document);
  ASSERT_EQ(worker->FinishedState(), TProgressThreadState::tfCompleted) << worker->FinishedText();
  // The font has no axes, so the default master is the one source.
  EXPECT_EQ(RowsOf(PeerRead(document), "ufo").size(), 1u);
  std::vector<std::string> after;
  for (int g = 0; g < f.Font.Count(); ++g) after.push_back(f.Font.Items(g)->Name());
  // Compares the whole list in order, so that names given back to the wrong glyphs would show as
  // well.
  EXPECT_EQ(after, names);
}

// Cancel during the masters: the worker ends as aborted (not completed) after
// the master being written, and the document is not replaced.
TEST(DesignspaceExport, CancelEndsTheWorkerAsAbortedAndLeavesThePreviousDocument) {
  TSmallFont f({"A"});
  f.Font.BeginUpdate();
  f.AddWeight("Regular");
  f.AddMaster(TVarTuple{1.0}, "Bold");
  f.Font.EndUpdate();
  const std::string folder = FreshFolder("cancelled");
  const std::string document = folder + "/cancelled.designspace";
  test::WriteFileText(document, "previous");
  std::vector<std::string> activities;
  // The lambda refers to activities in this test. That holds because RunExportWorker waits for the
  // thread, so no report can come after it returns.
  auto worker = RunExportWorker(f.Font, document, [&](TProgressThreadEx* aSender, const std::string& aText, int) {
    activities.push_back(aText);
    // Aborts at the first report for the default master, which is written before Bold.
    if (aText.rfind("Master: Regular -> ", 0) == 0) aSender->Abort();
  });
  EXPECT_EQ(worker->FinishedState(), TProgressThreadState::tfAbortedByUser);
  EXPECT_EQ(test::ReadFileText(document), "previous");
  // The master under way is finished, down to its metainfo.plist, and the next is not begun; files
  // already written stay in the folder.
  EXPECT_TRUE(fs::exists(folder + "/masters/Regular.ufo/metainfo.plist"));
  EXPECT_FALSE(fs::exists(folder + "/masters/Bold.ufo"));
  // Shows that the progress handler was called at all.
  ASSERT_FALSE(activities.empty());
}

}  // namespace
}  // namespace vf
