// The Glyphs file writer: its notation (texts, numbers, lists, sorted keys),
// the root entries of a font without glyphs, and fonts written and read back
// by glyphsLib and by our own reader, which must find what the font held:
// outlines, components (also rotated, mirrored and unevenly scaled),
// anchors, kerning and the feature code; and the worker's cancel, errors and
// replacement of the target.
#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "featurecode/writers/opentypedecompiler.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/globalmetrics.h"
#include "glyphspeer.h"
#include "interchange/glyphswriter.h"
#include "interchange/programinterchangeformats.h"
#include "outline/anchorclasses.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlineelements.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/unicodedata.h"
#include "variation/fontmasters.h"
#include "variation/varinstances.h"
#include "vfpaths.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

std::string GlyphsWriterTempPath(const std::string& aName) {
  static test::TScratch scratch("glyphs_writer");
  return scratch.fPath + "/" + aName;
}

TEST(GlyphsWriter, TextsAndNumbersInTheNotation) {
  const std::pair<std::string, std::string> texts[] = {
      {"Regular", "Regular"},
      {"A.sc", "A.sc"},
      {"a_b.ss01", "a_b.ss01"},
      {"Two Words", "\"Two Words\""},
      {"1st", "\"1st\""},
      {"semi-bold", "\"semi-bold\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash\\", "\"back\\\\slash\\\\\""},
      {"line\r\nbreak", "\"line\\015\\012break\""},
      {"tab\tstop", "\"tab\\011stop\""},
      {"a,b", "\"a,b\""},
      {"@class", "\"@class\""},
      {"<data>", "\"<data>\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
  };
  for (const auto& [text, written] : texts) EXPECT_EQ(GlyphsText(text, false), written) << text;
  EXPECT_EQ(GlyphsText("Regular", true), "\"Regular\"");
  const std::pair<double, const char*> numbers[] = {{12.5, "12.5"}, {100, "100"}, {-0.333, "-0.333"},
                                                    {-0.0001, "0"}, {2.0004, "2"},  {1e6, "1000000"}};
  for (const auto& [number, written] : numbers) EXPECT_EQ(GlyphsNumber(number), written) << number;

  // Keys sorted by code unit; the list forms.
  TGlyphsDictionaryBase dict;
  dict.AddPair("b", int64_t{1});
  dict.AddPair("B", int64_t{2});
  dict.AddPair("1", int64_t{3});
  dict.AddPair(".a", int64_t{4});
  dict.AddTuple2("pos", int64_t{120}, int64_t{-30});
  dict.AddPair("list", std::vector<int64_t>{}, false);
  dict.AddPairList("dicts");
  dict.AddNameValueBits("bits", 8);
  std::string text;
  dict.Export(text);
  EXPECT_EQ(text, "{\n.a = 4;\n1 = 3;\nB = 2;\nb = 1;\ndicts = (\n\n);\nlist = (\n);\nname = bits;\n"
                  "pos = (120,-30);\nvalue = (\n3\n);\n}");
}

TEST(GlyphsWriter, AFontWithoutGlyphsHasTheRootEntries) {
  TFontContainer font;
  font.ForceDefaultInstance();  // the default master every font has
  font.GlobalMetrics().fUnitsPerEm = 1000;
  font.GlobalMetrics().fFontName.SetDefaultName("Two Words");
  font.GlobalMetrics().fFontRevision.FromDouble(1.5);
  TGlyphsDecompiler writer;
  const std::string text = writer.ExportToText(font);
  std::vector<std::string> keys;
  for (const std::string& line : test::NonEmptyLines(text)) {
    // The root's own entries stand at the start of a line after "{".
    const size_t equals = line.find(" = ");
    if (equals != std::string::npos && line.find_first_of("({") == std::string::npos) keys.push_back(line);
  }
  for (const char* expected :
       {".formatVersion = 3;", "familyName = \"Two Words\";", "unitsPerEm = 1000;", "versionMajor = 1;",
        "versionMinor = 500;"})
    EXPECT_NE(std::find(keys.begin(), keys.end(), expected), keys.end()) << expected << "\n" << text;
  for (const char* expected : {"\n.appVersion = ", "\ncustomParameters = (\n{\nname = fsType;\nvalue = (\n3\n);\n}",
                               "name = \"Variable Font Origin\";\nvalue = m000;", "\ndate = \"",
                               "\nfeaturePrefixes = (\n\n);", "\nfontMaster = (\n{", "\nmetrics = (\n{\ntype = ascender;",
                               "{\nkey = vendorID;\nvalue = \"    \";\n}"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  for (const char* absent : {"\naxes = ", "\nglyphs = ", "\nfeatures = ", "\nclasses = "})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  // The root's keys in order.
  size_t last = 0;
  for (const char* key : {".appVersion", ".formatVersion", "customParameters", "date", "familyName",
                          "featurePrefixes", "fontMaster", "metrics", "properties", "unitsPerEm", "versionMajor",
                          "versionMinor"}) {
    const size_t at = text.find(std::string("\n") + key + " = ", last);
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key;
    last = at;
  }
  font.GlobalMetrics().fFontEmbedding = 0;
  EXPECT_NE(writer.ExportToText(font).find("name = fsType;\nvalue = (\n);"), std::string::npos);
}

// --- fonts read back

std::unique_ptr<TGlyphsExportThread> RunGlyphsExportWorker(TFontContainer& aFont, const std::string& aFile,
                                                           const std::function<void(TGlyphsExportThread&)>& aBefore = {}) {
  auto worker = TProgramInterchangeFormats().NewGlyphsExportThread(aFont, aFile, nullptr);
  if (aBefore) aBefore(*worker);
  worker->Start();
  worker->WaitFor();
  return worker;
}

std::string FeatureText(TFontContainer& aFont) {
  return TOpenTypeDecompiler::DecompileFeatureSet(TOpenTypeCompilerType::octFEA, aFont.GetFeatureSet(), "F", "C");
}

// The font-wide data but what the file does not carry: the OS/2 ranges and
// PANOSE, which the writer leaves out.
std::vector<std::string> WrittenFontData(const std::string& aData) {
  std::vector<std::string> lines;
  for (const std::string& line : test::NonEmptyLines(aData))
    if (line.rfind("panose ", 0) != 0 && line.rfind("unicodeRanges ", 0) != 0 && line.rfind("codePageRanges ", 0) != 0)
      lines.push_back(line);
  return lines;
}

// The glyph data but the kerning and the classes, which the file carries
// as feature code (compared through the feature text and the shaping).
std::vector<std::string> WrittenGlyphData(const std::string& aData) {
  std::vector<std::string> lines;
  for (const std::string& line : test::NonEmptyLines(aData))
    if (line.rfind("group ", 0) != 0 && line.rfind("kern", 0) != 0 && line.rfind("class ", 0) != 0)
      lines.push_back(line);
  return lines;
}

// Written, then read by glyphsLib and by our reader: both find what the
// font held. The masters are named by their place in the file.
struct TReadBack {
  // glyphsLib gives a font without axes a weight and a width axis: false
  // leaves its reading of the font-wide data out.
  bool FontDataByGlyphsLib = true;
  // False leaves glyphsLib out, for a font whose intermediate masters it
  // reads as brace layers and whose alternate glyphs of bracket and colour
  // layers the notation leaves out on one side only.
  bool ByGlyphsLib = true;
  // False leaves the feature code out, for a font with feature variations
  // (bracket layers), which the file does not carry as code.
  bool Features = true;
};
void ExpectReadBack(TFontContainer& aFont, const std::string& aName, TReadBack aWhat = {}) {
  for (int m = 0; m < aFont.FontMasters().Count(); ++m) aFont.FontMasters()[m].SetID(GlyphsMasterID(m));
  const std::string file = GlyphsWriterTempPath(aName);
  auto worker = RunGlyphsExportWorker(aFont, file);
  ASSERT_EQ(worker->FinishedState(), TProgressThreadState::tfCompleted) << worker->FinishedText();
  const std::vector<std::string> ours = WrittenGlyphData(test::GlyphsGlyphData(aFont));
  ASSERT_GT(ours.size(), 5u);
  if (aWhat.ByGlyphsLib) {
    EXPECT_EQ(test::LineDifference(ours, WrittenGlyphData(test::PeerGlyphsGlyphData(file))), "") << "glyphsLib";
  }
  if (aWhat.ByGlyphsLib && aWhat.FontDataByGlyphsLib) {
    EXPECT_EQ(test::LineDifference(WrittenFontData(test::GlyphsFontData(aFont)),
                                   WrittenFontData(test::PeerGlyphsFontData(file))),
              "")
        << "glyphsLib";
  }
  TFontContainer again;
  std::vector<std::string> messages;
  test::ImportGlyphsFile(again, file, false, &messages);
  for (const std::string& m : messages)
    if (m.rfind("[Error]", 0) == 0) ADD_FAILURE() << m;
  for (int m = 0; m < again.FontMasters().Count(); ++m) again.FontMasters()[m].SetID(GlyphsMasterID(m));
  EXPECT_EQ(test::LineDifference(ours, WrittenGlyphData(test::GlyphsGlyphData(again))), "") << "our reader";
  EXPECT_EQ(test::LineDifference(WrittenFontData(test::GlyphsFontData(aFont)),
                                 WrittenFontData(test::GlyphsFontData(again))),
            "")
      << "our reader";
  if (aWhat.Features) { EXPECT_EQ(FeatureText(again), FeatureText(aFont)); }
}

class GlyphsWriterWithCharacterData : public ::testing::Test {
public:
  static void SetUpTestSuite() { test::LoadUnicodeScriptData(); }
  static void TearDownTestSuite() { test::ClearUnicodeScriptData(); }
};

TEST_F(GlyphsWriterWithCharacterData, TheFixturesReadBackAsTheyWereRead) {
  for (const char* name : {"glyphs_dejavu_v3.glyphs", "glyphs_cantarell_v3.glyphs", "glyphs_inter_v3.glyphs"}) {
    SCOPED_TRACE(name);
    TFontContainer font;
    test::ImportGlyphsFile(font, test::FixturePath(name));
    ExpectReadBack(font, std::string("out-") + name);
  }
  // The layout fixture's intermediate master is written as brace layers;
  // its bracket and colour layers are glyphs of their own in the font, and
  // are written so, without the feature variation that chose the bracket
  // glyph.
  TFontContainer font;
  test::ImportGlyphsFile(font, test::FixturePath("glyphs_layout_v3.glyphs"));
  ExpectReadBack(font, "out-glyphs_layout_v3.glyphs", {.ByGlyphsLib = false, .Features = false});
}

// The feature code glyphsLib takes from our file builds with fontmake into a
// font that kerns as our own export of the font does.
TEST_F(GlyphsWriterWithCharacterData, FontmakeBuildsTheWrittenFeatures) {
  TFontContainer font;
  test::ImportGlyphsFile(font, test::FixturePath("glyphs_dejavu_v3.glyphs"));
  const std::string file = GlyphsWriterTempPath("kerned.glyphs");
  ASSERT_EQ(RunGlyphsExportWorker(font, file)->FinishedState(), TProgressThreadState::tfCompleted);
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  const std::string ours = GlyphsWriterTempPath("kerned-ours.ttf"), peer = GlyphsWriterTempPath("kerned-fontmake.ttf");
  const test::TProcessResult convert = test::RunProcess({driver, "convert", file, ours});
  ASSERT_EQ(convert.ExitCode, 0) << convert.Errors;
  const test::TProcessResult built = test::RunProcess({"fontmake", "-g", file, "-o", "ttf", "--keep-overlaps", "--master-dir", GlyphsWriterTempPath("kerned-masters"), "--output-path", peer});
  ASSERT_EQ(built.ExitCode, 0) << built.Errors;
  const std::string text = "AVATAR To Tea, V.";
  const std::vector<test::THbGlyph> a = test::HbShapeGlyphs(ours, text), b = test::HbShapeGlyphs(peer, text);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  int kerned = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].XAdvance, b[i].XAdvance) << "glyph " << i;
    EXPECT_EQ(a[i].Cluster, b[i].Cluster) << "glyph " << i;
    if (i > 0 && a[i].Gid == a[0].Gid && a[i].XAdvance != a[0].XAdvance) ++kerned;
  }
  EXPECT_GT(kerned, 0);  // the A before V and T is kerned
}

TEST_F(GlyphsWriterWithCharacterData, ComponentsAnchorsAndTextsReadBack) {
  const std::string square = "closed = 1; nodes = ((0,0,l),(0,600,l),(400,600,l),(400,0,l));";
  const std::string source =
      "{.formatVersion = 3; familyName = \"Say \\\"hi\\\", @all <x>\\011\\\\\"; unitsPerEm = 1000; "
      "versionMajor = 2; versionMinor = 50; note = \"first\\012second\"; "
      "fontMaster = ({id = m01; name = \"Light, \\\"Book\\\"\";}); "
      "instances = ({name = \"Semi\\012Bold \\\\ <1>\";});"
      "glyphs = ("
      "{glyphname = A; unicode = 65; layers = ({layerId = m01; width = 500; anchors = ({name = top; pos = (200,700);});"
      " shapes = ({" + square + "});});},"
      "{glyphname = acutecomb; unicode = 769; layers = ({layerId = m01; anchors = ({name = _top; pos = (100,500);});"
      " shapes = ({closed = 1; nodes = ((0,500,l),(100,650,o),(200,650,o),(250,500,cs));});});},"
      "{glyphname = f_f; layers = ({layerId = m01; width = 900; anchors = ({name = top_1; pos = (200,700);},"
      " {name = top_2; pos = (650,700);});});},"
      "{glyphname = turned; layers = ({layerId = m01; width = 600; shapes = ({ref = A; pos = (300,-20); "
      "scale = (2,0.5); angle = 30;});});},"
      "{glyphname = mirrored; layers = ({layerId = m01; width = 600; shapes = ({ref = A; pos = (500,0); "
      "scale = (-1,1);}, {ref = A; scale = (-1,-1);});});},"
      "{glyphname = plain; export = 0; layers = ({layerId = m01; width = 600; shapes = ({ref = A;});});}"
      ");}";
  TFontContainer font;
  std::vector<std::string> messages;
  test::ImportGlyphsText(font, source, &messages);
  ASSERT_TRUE(messages.empty()) << messages.front();
  ExpectReadBack(font, "components.glyphs", {.FontDataByGlyphsLib = false});
  // A mirrored component keeps its scale and has no angle; one at the
  // origin without scale names only its glyph.
  const std::string text = test::ReadFileText(GlyphsWriterTempPath("components.glyphs"));
  EXPECT_NE(text.find("{\r\npos = (500,0);\r\nref = A;\r\nscale = (-1,1);\r\n}"), std::string::npos) << text;
  EXPECT_NE(text.find("{\r\nref = A;\r\nscale = (-1,-1);\r\n}"), std::string::npos);
  EXPECT_NE(text.find("{\r\nref = A;\r\n}"), std::string::npos);
  EXPECT_NE(text.find("angle = 30;"), std::string::npos);
  EXPECT_EQ(text.find("\r\n", text.size() - 2), std::string::npos);  // no line break after the last "}"
  EXPECT_EQ(text.back(), '}');
  // The texts through both readers.
  const test::TProcessResult texts = test::RunPython(test::FixtureText("glyphswriter_peer.py"),
                                                     {"texts", GlyphsWriterTempPath("components.glyphs")});
  ASSERT_EQ(texts.ExitCode, 0) << texts.Errors;
  EXPECT_EQ(texts.Output, "'Say \"hi\", @all <x>\\t\\\\'\n'first\\r\\nsecond'\n'Semi\\r\\nBold \\\\ <1>'\n");
  TFontContainer again;
  test::ImportGlyphsFile(again, GlyphsWriterTempPath("components.glyphs"));
  EXPECT_EQ(again.GlobalMetrics().fFontName.GetDefaultName(), "Say \"hi\", @all <x>\t\\");
  EXPECT_EQ(again.FontMasters()[0].GetName(), "Light, \"Book\"");
  EXPECT_EQ(again.FontMasters().DefaultMaster()->Note(), "first\r\nsecond");
}

TEST(GlyphsWriter, ASkewedComponentIsWrittenAsItsOutline) {
  TFontContainer font;
  test::ImportGlyphsText(font,
                         "{.formatVersion = 3; familyName = F; unitsPerEm = 1000; versionMajor = 1; versionMinor = 0; "
                         "fontMaster = ({id = m;}); glyphs = ("
                         "{glyphname = A; layers = ({layerId = m; width = 500; shapes = ({closed = 1; nodes = "
                         "((0,0,l),(0,100,l),(100,100,l),(100,0,l));});});},"
                         "{glyphname = B; layers = ({layerId = m; width = 500; shapes = ({ref = A;});});});}");
  TGlyphContainer* b = nullptr;
  ASSERT_TRUE(font.GlyphByName("B", b));
  TOutlineComponent* component = b->Layers()[0].Outline().Elements()[0]->AsComponent();
  ASSERT_NE(component, nullptr);
  component->Component().SetMatrix({1, 0.5, 10, 0, 1, 0, 0, 0, 1});  // slanted by half
  TGlyphsDecompiler writer;
  const std::string text = writer.ExportToText(font);
  ASSERT_EQ(writer.Warnings().size(), 1u);
  EXPECT_NE(writer.Warnings()[0].find("'B'"), std::string::npos);
  const size_t glyph = text.find("glyphname = B;");
  ASSERT_NE(glyph, std::string::npos);
  EXPECT_EQ(text.find("ref = A;", glyph), std::string::npos);
  EXPECT_NE(text.find("nodes = (\n(10,0,l),\n(60,100,l),\n(160,100,l),\n(110,0,l)\n);"), std::string::npos) << text;
}

// Standalone lookups go into the prefixes Classes, Marks and Lookups, with
// no class list; a stylistic set's names become its labels. Both read back.
TEST(GlyphsWriter, StandaloneLookupsAndStylisticSetLabels) {
  TFontContainer font;
  std::vector<std::string> messages;
  test::ImportGlyphsText(
      font,
      "{.formatVersion = 3; familyName = F; unitsPerEm = 1000; versionMajor = 1; versionMinor = 0; "
      "fontMaster = ({id = m;}); glyphs = ("
      "{glyphname = a; unicode = 97; layers = ({layerId = m; width = 500;});},"
      "{glyphname = a.alt; layers = ({layerId = m; width = 500;});},"
      "{glyphname = b; unicode = 98; layers = ({layerId = m; width = 500;});},"
      "{glyphname = b.alt; layers = ({layerId = m; width = 500;});});"
      "classes = ({name = Alts; code = \"a.alt b.alt\";});"
      "featurePrefixes = ({name = p; code = \"lookup Swap { sub [a b] by @Alts; } Swap;\";});"
      "features = ({tag = ss01; code = \"sub b by b.alt;\"; labels = ({language = dflt; value = \"Round\";}, "
      "{language = FRA; value = \"Rond\";});}, {tag = calt; code = \"lookup Swap;\";}, {tag = salt; code = \"lookup Swap;\";});}",
      &messages);
  ASSERT_TRUE(messages.empty()) << messages.front();
  TGlyphsDecompiler writer;
  const std::string text = writer.ExportToText(font);
  size_t last = 0;
  for (const char* name : {"name = Classes;", "name = Marks;", "name = Lookups;"}) {
    const size_t at = text.find(name, last);
    ASSERT_NE(at, std::string::npos) << name << "\n" << text;
    last = at;
  }
  EXPECT_EQ(text.find("\nclasses = "), std::string::npos);
  EXPECT_NE(text.find("labels = (\n{\nlanguage = dflt;\nvalue = Round;\n},\n{\nlanguage = FRA;\nvalue = Rond;\n}\n);"),
            std::string::npos)
      << text;
  const std::string file = GlyphsWriterTempPath("lookups.glyphs");
  ASSERT_EQ(RunGlyphsExportWorker(font, file)->FinishedState(), TProgressThreadState::tfCompleted);
  TFontContainer again;
  test::ImportGlyphsFile(again, file, false, &messages);
  for (const std::string& m : messages)
    if (m.rfind("[Error]", 0) == 0 || m.rfind("[Warning]", 0) == 0) ADD_FAILURE() << m;
  EXPECT_EQ(FeatureText(again), FeatureText(font));
  // glyphsLib takes the labels and the code: fontmake builds the set's names.
  const std::string built = GlyphsWriterTempPath("lookups.ttf");
  const test::TProcessResult r = test::RunProcess(
      {"fontmake", "-g", file, "-o", "ttf", "--master-dir", GlyphsWriterTempPath("lookups-masters"), "--output-path", built});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  const test::TProcessResult name = test::TtxTableDump(built, "name");
  ASSERT_EQ(name.ExitCode, 0) << name.Errors;
  const size_t french = name.Output.find("langID=\"0x40c\">");
  ASSERT_NE(french, std::string::npos) << name.Output;
  EXPECT_EQ(name.Output.find("Rond", french), name.Output.find_first_not_of(" \n", name.Output.find('>', french) + 1));
}

// An instance's PostScript name and full name go under the keys glyphsLib
// and our reader take them from, for a TrueType and a CFF font.
TEST(GlyphsWriter, AnInstanceKeepsItsPostScriptAndFullName) {
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  for (const char* source : {"truetype/dejavu/DejaVuSans.ttf", "opentype/cantarell/Cantarell-Regular.otf"}) {
    SCOPED_TRACE(source);
    const std::string input = test::SystemFont(source);
    const test::TProcessResult names = test::RunPython(
        "import sys\nfrom fontTools.ttLib import TTFont\nn = TTFont(sys.argv[1])['name']\n"
        "print(n.getDebugName(6)); print(n.getDebugName(4))",
        {input});
    ASSERT_EQ(names.ExitCode, 0) << names.Errors;
    const std::vector<std::string> lines = test::NonEmptyLines(names.Output);
    ASSERT_EQ(lines.size(), 2u);
    const std::string& postScript = lines[0];
    const std::string& full = lines[1];
    ASSERT_NE(postScript, full);
    const std::string file = GlyphsWriterTempPath(fs::path(source).stem().string() + "-names.glyphs");
    const test::TProcessResult convert = test::RunProcess({driver, "convert", input, file});
    ASSERT_EQ(convert.ExitCode, 0) << convert.Errors;
    const test::TProcessResult peer =
        test::RunPython(test::FixtureText("glyphswriter_peer.py"), {"properties", file});
    ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
    EXPECT_NE(peer.Output.find(" postscriptFontName " + postScript + "\n"), std::string::npos) << peer.Output;
    EXPECT_NE(peer.Output.find(" postscriptFullName " + full + "\n"), std::string::npos) << peer.Output;
    TFontContainer again;
    test::ImportGlyphsFile(again, file);
    ASSERT_EQ(again.VarInstances().Count(), 1);
    EXPECT_EQ(again.VarInstances()[0].NamePostScript().GetDefaultName(), postScript);
    EXPECT_EQ(again.VarInstances()[0].NameFullFontName().GetDefaultName(), full);
  }
}

// The mark classes come before the features that attach marks to them, also
// in a font without standalone lookups (Noto Sans Symbols 2): the feature
// code glyphsLib takes from the file, compiled by feaLib, attaches the marks
// as the font does (mark to base and mark to mark), and so does our reader.
TEST(GlyphsWriter, MarkAttachmentsFollowTheirMarkClasses) {
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  const std::string input = test::SystemFont("truetype/noto/NotoSansSymbols2-Regular.ttf");
  const std::string file = GlyphsWriterTempPath("symbols2.glyphs");
  const test::TProcessResult convert = test::RunProcess({driver, "convert", input, file});
  ASSERT_EQ(convert.ExitCode, 0) << convert.Errors;
  const std::string peer = GlyphsWriterTempPath("symbols2-fealib.ttf"), ours = GlyphsWriterTempPath("symbols2-back.ttf");
  const test::TProcessResult built =
      test::RunPython(test::FixtureText("glyphswriter_peer.py"), {"layout", file, input, peer});
  ASSERT_EQ(built.ExitCode, 0) << built.Errors;
  const test::TProcessResult back = test::RunProcess({driver, "convert", file, ours});
  ASSERT_EQ(back.ExitCode, 0) << back.Errors;
  // A Coptic epact digit with two marks stacked on it.
  const std::string text = "\xF0\x90\x8B\xA1\xF0\x90\x8B\xA0\xF0\x90\x87\xBD";
  const std::vector<test::THbGlyph> want = test::HbShapeGlyphs(input, text);
  ASSERT_EQ(want.size(), 3u);
  ASSERT_NE(want[1].XOffset, 0);
  ASSERT_NE(want[2].YOffset, want[1].YOffset);
  const auto offsets = [](const std::vector<test::THbGlyph>& aRun, size_t aCount) {
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < aRun.size() && i < aCount; ++i) out.emplace_back(aRun[i].XOffset, aRun[i].YOffset);
    return out;
  };
  EXPECT_EQ(offsets(test::HbShapeGlyphs(peer, text), 3), offsets(want, 3)) << "glyphsLib and feaLib";
  EXPECT_EQ(offsets(test::HbShapeGlyphs(ours, text), 2), offsets(want, 2)) << "our reader";
}

// Anchor classes named as a ligature component's anchors are ("Anchor_133",
// which a font's own mark lookups give): the file names them so that
// ufo2ft takes every anchor for the class it belongs to, mark anchors
// unnumbered, and our reader reads the file back with each class apart.
TEST(GlyphsWriter, AnchorClassesEndingInANumberStayApart) {
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  const std::string file = GlyphsWriterTempPath("grantha.glyphs");
  const test::TProcessResult convert =
      test::RunProcess({driver, "convert", test::SystemFont("truetype/noto/NotoSansGrantha-Regular.ttf"), file});
  ASSERT_EQ(convert.ExitCode, 0) << convert.Errors;
  const test::TProcessResult peer = test::RunPython(test::FixtureText("glyphswriter_peer.py"), {"anchors", file});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::set<std::string> marks, bases;
  for (const std::string& line : test::NonEmptyLines(peer.Output)) {
    if (line.rfind("mark ", 0) == 0) marks.insert(line.substr(5));
    if (line.rfind("base ", 0) == 0) bases.insert(line.substr(5));
  }
  EXPECT_GT(marks.size(), 10u);
  TFontContainer again;
  std::vector<std::string> messages;
  test::ImportGlyphsFile(again, file, false, &messages);
  for (const std::string& m : messages)
    if (m.rfind("[Error]", 0) == 0) ADD_FAILURE() << m;
  std::set<std::string> ours;
  const TAnchorClassList& classes = again.GetFeatureSet().AnchorClasses();
  for (int i = 0; i < classes.Count(); ++i)
    if (!classes[i].fIsCursive) ours.insert(classes[i].fName);
  // Ours also has the mark classes the feature code makes of subsets.
  for (const std::set<std::string>* peerClasses : {&marks, &bases})
    for (const std::string& name : *peerClasses) EXPECT_EQ(ours.count(name), 1u) << name;
  EXPECT_EQ(ours.count("Anchor"), 0u);
}

// A source whose feature code attaches the marks reads back without a
// second mark lookup made from the layers' anchors: Noto Sans Math written
// and read again exports the mark lookups its own export has.
TEST(GlyphsWriter, MarkCodeReadsBackWithoutLookupsFromTheAnchors) {
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  const std::string input = test::SystemFont("truetype/noto/NotoSansMath-Regular.ttf");
  const std::string file = GlyphsWriterTempPath("math.glyphs");
  const std::string direct = GlyphsWriterTempPath("math-direct.ttf"), back = GlyphsWriterTempPath("math-back.ttf");
  for (const auto& [from, to] : {std::pair{input, file}, std::pair{input, direct}, std::pair{file, back}}) {
    const test::TProcessResult r = test::RunProcess({driver, "convert", from, to});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  }
  const auto lookups = [](const std::string& aFont) {
    const test::TProcessResult r = test::RunPython(
        "import sys\nfrom fontTools.ttLib import TTFont\nt = TTFont(sys.argv[1])['GPOS'].table\n"
        "print(' '.join(str(l.LookupType) for l in t.LookupList.Lookup))",
        {aFont});
    EXPECT_EQ(r.ExitCode, 0) << r.Errors;
    return r.Output;
  };
  const std::string want = lookups(direct);
  ASSERT_NE(want.find('4'), std::string::npos) << want;  // mark to base
  EXPECT_EQ(lookups(back), want);
}

TEST(GlyphsWriter, CancelAndErrorsKeepTheOldTarget) {
  TFontContainer font;
  test::ImportGlyphsFile(font, test::FixturePath("glyphs_dejavu_v3.glyphs"));
  const std::string target = GlyphsWriterTempPath("kept.glyphs");
  test::WriteFileText(target, "old");
  auto cancelled = RunGlyphsExportWorker(font, target, [](TGlyphsExportThread& aWorker) {
    aWorker.SetOnProgress([](TProgressThreadEx* aSender, const std::string&, int) { aSender->Abort(); });
  });
  EXPECT_EQ(cancelled->FinishedState(), TProgressThreadState::tfAbortedByUser);
  EXPECT_EQ(test::ReadFileText(target), "old");
  auto failed = RunGlyphsExportWorker(font, GlyphsWriterTempPath("no/such/folder/x.glyphs"));
  EXPECT_EQ(failed->FinishedState(), TProgressThreadState::tfError);
  EXPECT_NE(failed->FinishedText().find("x.glyphs"), std::string::npos) << failed->FinishedText();
  auto written = RunGlyphsExportWorker(font, target);
  ASSERT_EQ(written->FinishedState(), TProgressThreadState::tfCompleted) << written->FinishedText();
  EXPECT_EQ(test::ReadFileText(target).rfind("{\r\n.appVersion = ", 0), 0u);
  // Nothing but the target is left in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(fs::path(target).parent_path()))
    if (entry.path().filename().string().find("kept") != std::string::npos) ++files;
  EXPECT_EQ(files, 1);
}

TEST(GlyphsWriter, TheDriverWritesASourceBack) {
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  const std::string input = test::FixturePath("glyphs_inter_v3.glyphs");
  const std::string output = GlyphsWriterTempPath("Inter-out.glyphs");
  const test::TProcessResult convert = test::RunProcess({driver, "convert", input, output});
  ASSERT_EQ(convert.ExitCode, 0) << convert.Errors;
  TFontContainer a, b;
  test::ImportGlyphsFile(a, input);
  test::ImportGlyphsFile(b, output);
  for (int m = 0; m < a.FontMasters().Count(); ++m) a.FontMasters()[m].SetID(GlyphsMasterID(m));
  EXPECT_EQ(test::LineDifference(WrittenFontData(test::GlyphsFontData(a)), WrittenFontData(test::GlyphsFontData(b))),
            "");
  EXPECT_EQ(test::LineDifference(WrittenGlyphData(test::GlyphsGlyphData(a)), WrittenGlyphData(test::GlyphsGlyphData(b))),
            "");
  EXPECT_EQ(FeatureText(b), FeatureText(a));
  EXPECT_NE(test::RunProcess({driver, "convert", input, GlyphsWriterTempPath("no/such/folder/x.glyphs")}).ExitCode, 0);
}

}  // namespace
}  // namespace vf
