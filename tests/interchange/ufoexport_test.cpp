// UFO folders written: real UFOs opened and saved on the workers, judged by
// ufoLib with validation on and by ufoLib2's reading of both folders; the
// output built by fontmake against the build of the input; the file names,
// anchors, kerning and property lists of small fonts; Cancel, errors and the
// master written.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/opentypetags.h"
#include "foundation/textconv.h"
#include "interchange/programinterchangeformats.h"
#include "interchange/ufo/ufoexporter.h"
#include "interchange/ufo/ufoexportthread.h"
#include "interchange/ufo/ufofontinfolist.h"
#include "interchange/ufo/ufoimporter.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ufopeer.h"
#include "ufoworkers.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"
#include "variation/layerinstance.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"
#include "vfpaths.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

std::string ExportScratch(const std::string& aName) {
  static test::TScratch scratch("ufo_export");
  return scratch.fPath + "/" + aName;
}

std::string ReadText(const std::string& aPath) { return test::ReadFileText(aPath); }

// ufoLib with validation on reads every file of the folder.
void ExpectValid(const std::string& aUFO) {
  const test::TProcessResult r = test::RunUFOPeer({"validate", aUFO});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output.rfind("valid ", 0), 0u) << r.Output;
}

// The lines of a text but those aSkip answers true for.
std::vector<std::string> LinesBut(const std::string& aText, const std::function<bool(const std::string&)>& aSkip) {
  std::vector<std::string> lines;
  for (std::string& line : test::NonEmptyLines(aText))
    if (!aSkip || !aSkip(line)) lines.push_back(std::move(line));
  return lines;
}

// Two texts line by line (aSkip's lines left out of both): the first line
// that differs.
void ExpectSameLines(const std::string& aActual, const std::string& aExpected, const char* aWhat,
                     const std::function<bool(const std::string&)>& aSkip = {}) {
  const std::vector<std::string> a = LinesBut(aActual, aSkip), b = LinesBut(aExpected, aSkip);
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) ASSERT_EQ(a[i], b[i]) << aWhat << " line " << i;
  EXPECT_EQ(a.size(), b.size()) << aWhat;
}

// Every fontinfo.plist key both folders hold has the same value (the name
// records aside: only the default language's are read, only the others
// written); answers how many there were.
size_t ExpectSameFontInfo(const std::string& aInput, const std::string& aOutput) {
  const nlohmann::json a = nlohmann::json::parse(test::PeerFontInfo(aInput));
  const nlohmann::json b = nlohmann::json::parse(test::PeerFontInfo(aOutput));
  size_t shared = 0;
  for (const auto& [key, value] : a.items()) {
    if (!b.contains(key) || key == "openTypeNameRecords") continue;
    ++shared;
    // Texts are read trimmed.
    if (value.is_string())
      EXPECT_EQ(Trim(value.get<std::string>()), b[key].get<std::string>()) << key;
    else
      EXPECT_EQ(value, b[key]) << key;
  }
  return shared;
}

TEST(UFOExport, RealUFOsSaveAsValidUFO3ThatReadsBackTheSame) {
  for (const char* source : {"truetype/dejavu/DejaVuSans.ttf", "opentype/cantarell/Cantarell-Regular.otf"}) {
    SCOPED_TRACE(source);
    const std::string input = test::PeerUFOFromFont(test::SystemFont(source));
    ASSERT_FALSE(input.empty());
    TFontContainer font;
    auto imported = test::RunUFOImportWorker(font, input);
    ASSERT_EQ(imported->FinishedState(), TProgressThreadState::tfCompleted) << imported->FinishedText();
    const std::string output = ExportScratch(fs::path(input).stem().string() + "-saved.ufo");
    fs::remove_all(output);
    int lastPercentage = -1;
    auto exported = test::RunUFOExportWorker(font, output, [&](TUFOExportThread& aWorker) {
      aWorker.SetOnProgress([&](TProgressThreadEx*, const std::string&, int aPercentage) {
        EXPECT_GE(aPercentage, lastPercentage);
        lastPercentage = aPercentage;
      });
    });
    ASSERT_EQ(exported->FinishedState(), TProgressThreadState::tfCompleted) << exported->FinishedText();
    EXPECT_GE(lastPercentage, 85);
    ExpectValid(output);
    // Glyph order, groups and kerning; outlines, advances and code points.
    // Groups without glyphs of the font kern nothing and are not kept.
    ExpectSameLines(test::PeerLayout(output), test::PeerLayout(input), "layout", [](const std::string& aLine) {
      return aLine.rfind("group ", 0) == 0 && aLine.find(' ', 6) == std::string::npos;
    });
    ExpectSameLines(test::PeerGlyphs(output), test::PeerGlyphs(input), "glyphs");
    const size_t shared = ExpectSameFontInfo(input, output);
    EXPECT_GT(shared, 40u);
    // Opened again and saved again, the font writes the same folder.
    TFontContainer again;
    ASSERT_EQ(test::RunUFOImportWorker(again, output)->FinishedState(), TProgressThreadState::tfCompleted);
    const std::string second = ExportScratch(fs::path(input).stem().string() + "-again.ufo");
    fs::remove_all(second);
    ASSERT_EQ(test::RunUFOExportWorker(again, second)->FinishedState(), TProgressThreadState::tfCompleted);
    for (const char* file : {"fontinfo.plist", "lib.plist", "glyphs/contents.plist", "groups.plist", "kerning.plist",
                             "features.fea"})
      ExpectSameLines(ReadText(second + "/" + file), ReadText(output + "/" + file), file,
                      [](const std::string& aLine) { return aLine.rfind("# Generated on:", 0) == 0; });
    ExpectSameLines(test::PeerGlyphs(second), test::PeerGlyphs(output), "glyphs again");
  }
}

// fontmake builds the saved UFO into a font that passes ots-sanitize and
// positions a Latin text (kerning, marks on their anchors, cursive
// attachment) as the build of the UFO that was opened.
TEST(UFOExport, FontmakeBuildsTheSavedUFOAsTheInput) {
  const std::string input = ExportScratch("marked.ufo");
  const test::TProcessResult made =
      test::RunUFOPeer({"marked", test::SystemFont("truetype/dejavu/DejaVuSans.ttf"), input});
  ASSERT_EQ(made.ExitCode, 0) << made.Errors;
  TFontContainer font;
  ASSERT_EQ(test::RunUFOImportWorker(font, input)->FinishedState(), TProgressThreadState::tfCompleted);
  const std::string output = ExportScratch("marked-saved.ufo");
  fs::remove_all(output);
  ASSERT_EQ(test::RunUFOExportWorker(font, output)->FinishedState(), TProgressThreadState::tfCompleted);
  ExpectValid(output);
  std::vector<std::vector<test::THbGlyph>> runs;
  const std::string text = "AVATAR To Wa, \"Yo\" a\xCC\x81 e\xCC\x80 O\xCC\x81 u\xCC\x80 a-b--c";
  for (const std::string& ufo : {input, output}) {
    const std::string built = ufo + ".ttf";
    const test::TProcessResult build =
        test::RunProcess({"fontmake", "-u", ufo, "-o", "ttf", "--keep-overlaps", "--output-path", built});
    ASSERT_EQ(build.ExitCode, 0) << build.Errors;
    const test::TProcessResult ots = test::RunProcess({"ots-sanitize", built, built + ".clean"});
    EXPECT_EQ(ots.ExitCode, 0) << ots.Output << ots.Errors;
    runs.push_back(test::HbShapeGlyphs(built, text));
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  ASSERT_FALSE(runs[0].empty());
  int marked = 0;
  std::map<int, std::set<int>> advances;  // by glyph: kerning gives one glyph several
  for (size_t i = 0; i < runs[0].size(); ++i) {
    const test::THbGlyph& a = runs[0][i];
    const test::THbGlyph& b = runs[1][i];
    EXPECT_EQ(b.Gid, a.Gid) << "glyph " << i;
    EXPECT_EQ(b.XAdvance, a.XAdvance) << "glyph " << i;
    EXPECT_EQ(b.XOffset, a.XOffset) << "glyph " << i;
    EXPECT_EQ(b.YOffset, a.YOffset) << "glyph " << i;
    if (a.XOffset != 0 || a.YOffset != 0) ++marked;
    advances[a.Gid].insert(a.XAdvance);
  }
  EXPECT_GE(marked, 4);  // the marks and the cursive hyphens moved
  EXPECT_TRUE(std::any_of(advances.begin(), advances.end(), [](const auto& a) { return a.second.size() > 1; }));
  // The marks stay marks: the mark anchors kept their "_".
  TFontContainer again;
  ASSERT_EQ(test::RunUFOImportWorker(again, output)->FinishedState(), TProgressThreadState::tfCompleted);
  TGlyphContainer* acute = nullptr;
  ASSERT_TRUE(again.GlyphByName("acutecomb", acute));
  TVarAnchorSetList* sets = nullptr;
  ASSERT_TRUE(again.GlyphAnchors().FindByGlyph(acute, sets));
  ASSERT_EQ(sets->Count(), 1);
  EXPECT_TRUE((*sets)[0].Mark());
  EXPECT_EQ((*sets)[0].AnchorClass()->fName, "top");
}

// A font built in code: glyphs named as given, each with a square outline.
struct TUFOExportFont {
  explicit TUFOExportFont(std::initializer_list<const char*> aNames) {
    Font.Init(false, 8);
    Font.BeginUpdate();
    for (const char* name : aNames) {
      TGlyphContainer* g = Font.AddGlyph();
      g->SetName(name);
      TOutlineBase& outline = g->Layers().DefaultMaster()->Outline();
      TContour& c = outline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
      c.AddNewPoint(0, 0, true);
      c.AddNewPoint(0, 100, true);
      c.AddNewPoint(100, 100, true);
      c.AddNewPoint(100, 0, true);
      c.SetClosed(true);
      g->Layers().DefaultMaster()->Metrics().InitAW(500);
    }
    Font.EndUpdate();
  }
  TGlyphContainer* operator[](const std::string& aName) {
    TGlyphContainer* g = nullptr;
    Font.GlyphByName(aName, g);
    return g;
  }
  // Writes the default master to a fresh folder; its path.
  std::string Export(const std::string& aName) {
    const std::string ufo = ExportScratch(aName + ".ufo");
    fs::remove_all(ufo);
    TUFOExporter exporter;
    exporter.ExportToFolder(Font, Font.FontMasters().DefaultMaster(), ufo);
    return ufo;
  }
  TFontContainer Font;
};

TEST(UFOExport, GlyphFileNamesAreSafeUniqueAndSortedByGlyphName) {
  TUFOExportFont f({"a", "A", "b.sc", "B.sc", "con", "../x", "a&b", ".hidden"});
  // Two glyphs that map to one file name: the later one is numbered.
  f.Font.BeginUpdate();
  f["b.sc"]->SetName("s/t");
  f["B.sc"]->SetName("s:t");
  f.Font.EndUpdate();
  const std::string ufo = f.Export("names");
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(ufo + "/glyphs")) files.insert(entry.path().filename().string());
  for (const char* file : {"A_.glif", "a.glif", "s_t.glif", "s_t000000000000001.glif", "_con.glif", "_._x.glif",
                           "a&b.glif", "_hidden.glif", "contents.plist"})
    EXPECT_TRUE(files.count(file)) << file;
  const std::string contents = ReadText(ufo + "/glyphs/contents.plist");
  // Keys in ordinal order of the glyph names; the ampersand escaped in both.
  EXPECT_LT(contents.find("<key>../x</key>"), contents.find("<key>A</key>"));
  EXPECT_LT(contents.find("<key>A</key>"), contents.find("<key>a</key>"));
  EXPECT_NE(contents.find("  <key>a&amp;b</key>\n  <string>a&amp;b.glif</string>"), std::string::npos);
  ExpectValid(ufo);
}

TEST(UFOExport, AGlyphsFileHoldsItsAdvanceCodePointsAnchorsOutlineAndLib) {
  TUFOExportFont f({"A", "e", "acute", "f_i", "empty", "hyphen"});
  f.Font.BeginUpdate();
  f.Font.AddCharacter(0x41, f["A"]->GlyphIndex());
  f.Font.AddCharacter(0x1F600, f["A"]->GlyphIndex());
  f.Font.AddCharacter(0xE9, f["e"]->GlyphIndex());
  f["empty"]->Layers().DefaultMaster()->Outline().Elements().Clear();
  f["A"]->fGlyphNote = "a <note>";
  f["f_i"]->SetOTType(TGlyphOpenTypeType::gotLigature);
  f["f_i"]->SetLigaCompCount(2);
  TGlyphAnchors& anchors = f.Font.GlyphAnchors();
  TFontMaster* master = f.Font.FontMasters().DefaultMaster();
  TAnchorClass& top = anchors.AnchorClasses().ForceClass("top");
  anchors.ForceAnchor(f["e"], &top, false, 0, master).fXCoord = 250;
  anchors.ForceAnchor(f["acute"], &top, true, 0, master).fYCoord = -10;
  anchors.ForceAnchor(f["f_i"], &top, false, 0, master).fXCoord = 100;
  anchors.ForceAnchor(f["f_i"], &top, false, 1, master).fXCoord = 300;
  TAnchorClass& cursive = anchors.AnchorClasses().EntryExitClass();
  anchors.ForceAnchor(f["hyphen"], &cursive, true, 0, master).fYCoord = 200;
  anchors.ForceAnchor(f["hyphen"], &cursive, false, 0, master).fXCoord = 500;
  const int tag = f.Font.Tags().ForceColor(0xFF0000FF);
  f["A"]->TagObject().SetTagIndex(tag);
  f.Font.EndUpdate();
  const std::string ufo = f.Export("glyphs");
  ExpectValid(ufo);
  EXPECT_EQ(ReadText(ufo + "/glyphs/A_.glif"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"A\" format=\"2\">\n"
            "  <advance width=\"500\"/>\n  <unicode hex=\"0041\"/>\n  <unicode hex=\"1F600\"/>\n"
            "  <note>a &lt;note&gt;</note>\n  <outline>\n    <contour>\n"
            "      <point x=\"0\" y=\"0\" type=\"line\"/>\n      <point x=\"0\" y=\"100\" type=\"line\"/>\n"
            "      <point x=\"100\" y=\"100\" type=\"line\"/>\n      <point x=\"100\" y=\"0\" type=\"line\"/>\n"
            "    </contour>\n  </outline>\n  <lib>\n    <dict>\n      <key>public.markColor</key>\n"
            "      <string>0,0,1,1</string>\n    </dict>\n  </lib>\n</glyph>");
  const std::string e = ReadText(ufo + "/glyphs/e.glif");
  EXPECT_NE(e.find("<unicode hex=\"00E9\"/>"), std::string::npos);
  EXPECT_NE(e.find("<anchor x=\"250\" y=\"0\" name=\"top\"/>"), std::string::npos);
  EXPECT_EQ(e.find("<lib>"), std::string::npos);
  EXPECT_NE(ReadText(ufo + "/glyphs/acute.glif").find("<anchor x=\"0\" y=\"-10\" name=\"_top\"/>"), std::string::npos);
  const std::string ligature = ReadText(ufo + "/glyphs/f_i.glif");
  EXPECT_NE(ligature.find("name=\"top_ligComponent_1\""), std::string::npos);
  EXPECT_NE(ligature.find("<anchor x=\"300\" y=\"0\" name=\"top_ligComponent_2\"/>"), std::string::npos);
  const std::string hyphen = ReadText(ufo + "/glyphs/hyphen.glif");
  EXPECT_NE(hyphen.find("<anchor x=\"0\" y=\"200\" name=\"entry\"/>"), std::string::npos);
  EXPECT_NE(hyphen.find("<anchor x=\"500\" y=\"0\" name=\"exit\"/>"), std::string::npos);
  EXPECT_EQ(ReadText(ufo + "/glyphs/empty.glif").find("<outline>"), std::string::npos);
  // Read back: marks, ligature components and cursive anchors are what they were.
  TFontContainer again;
  TUFOReader(again, ufo).Import(false, false);
  const auto set = [&](const char* aGlyph, int aIndex) -> TVarAnchorSet& {
    TGlyphContainer* g = nullptr;
    EXPECT_TRUE(again.GlyphByName(aGlyph, g));
    TVarAnchorSetList* sets = nullptr;
    EXPECT_TRUE(again.GlyphAnchors().FindByGlyph(g, sets));
    return (*sets)[aIndex];
  };
  EXPECT_TRUE(set("acute", 0).Mark());
  EXPECT_EQ(set("f_i", 0).UsedAnchorCount(), 2);
  EXPECT_TRUE(set("hyphen", 0).AnchorClass()->fIsCursive);
  EXPECT_TRUE(set("hyphen", 1).AnchorClass()->fIsCursive);
  EXPECT_NE(set("hyphen", 0).Mark(), set("hyphen", 1).Mark());
  TGlyphContainer* a = nullptr;
  ASSERT_TRUE(again.GlyphByName("A", a));
  EXPECT_EQ(a->fGlyphNote, "a <note>");
  EXPECT_EQ(a->CodePoints().Count(), 2);
  // The layer instance shows the default master.
  EXPECT_EQ(again.LayerInstance().Layer(), again.FontMasters().DefaultMaster());
}

// A first or second side as the kerning lookup names it: a glyph or a class.
TGlyphClass* KerningSide(TUFOExportFont& aFont, const std::string& aName, std::initializer_list<const char*> aGlyphs) {
  TGlyphClassList& classes = aFont.Font.GetFeatureSet().GlyphClasses();
  if (aGlyphs.size() == 0) return classes.ForceByGlyph(aFont[aName]);
  TGlyphClass* c = classes.ForceByName(aName);
  for (const char* g : aGlyphs) c->AddGlyph(aFont[g]);
  return c;
}

// A font whose kern feature has one pair lookup: glyph pairs in the first
// subtable, class pairs in the second. aVariant 1 adds a second pair lookup,
// 2 a pair that moves the second glyph.
void AddKerning(TUFOExportFont& f, int aVariant) {
  f.Font.BeginUpdate();
  TOpenTypeFeatureSet& features = f.Font.GetFeatureSet();
  TFontMaster* master = f.Font.FontMasters().DefaultMaster();
  const auto lookup = [&] {
    auto* added = features.AddLookup<TGPOSPairLookup>();
    added->SetName("Kerning");
    features.AddLookupToFeature(OTTag("latn"), OTTag("kern"), added, false);
    return added;
  };
  const auto add = [&](TGPOSPairLookupSub* aSub, TGlyphClass* aFirst, TGlyphClass* aSecond, int16_t aValue,
                       int16_t aSecondPlacement = 0) {
    TGPOSPair* pair = aSub->AddPair(aFirst, aSecond);
    pair->fLayersFirst->AddMaster(master).fValue.fXAdvance = aValue;
    pair->fLayersSecond->AddMaster(master).fValue.fXPlacement = aSecondPlacement;
  };
  TGPOSPairLookup* kerning = lookup();
  auto* glyphs = static_cast<TGPOSPairLookupSub*>(kerning->AddSubTable());
  auto* classes = static_cast<TGPOSPairLookupSub*>(kerning->AddSubTable());
  TGlyphClass* kern1A = KerningSide(f, "kern1.A", {"A", "Aacute"});
  TGlyphClass* kern2V = KerningSide(f, "public.kern2.V", {"V", "W"});
  TGlyphClass* round = KerningSide(f, "round", {"o"});
  add(glyphs, KerningSide(f, "T", {}), KerningSide(f, "o", {}), -80);
  add(glyphs, KerningSide(f, "A", {}), kern2V, -60);
  add(classes, kern1A, kern2V, -50);
  add(classes, kern1A, round, -10);
  // The same sides again: the first pair applies.
  add(classes, kern1A, kern2V, -99);
  if (aVariant == 1)
    add(static_cast<TGPOSPairLookupSub*>(lookup()->AddSubTable()), KerningSide(f, "W", {}), KerningSide(f, "o", {}), -5);
  if (aVariant == 2) add(glyphs, KerningSide(f, "W", {}), KerningSide(f, "o", {}), -5, 5);
  f.Font.EndUpdate();
}

TEST(UFOExport, OnePlainKerningLookupBecomesGroupsAndKerning) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    TUFOExportFont f({"A", "Aacute", "V", "W", "T", "o"});
    AddKerning(f, variant);
    const std::string ufo = f.Export("kerning");
    ExpectValid(ufo);
    if (variant > 0) {
      // Two pair lookups, or a pair that moves the second glyph: neither file.
      EXPECT_FALSE(fs::exists(ufo + "/groups.plist"));
      EXPECT_FALSE(fs::exists(ufo + "/kerning.plist"));
      continue;
    }
    EXPECT_EQ(test::PeerLayout(ufo),
              "order .notdef space A Aacute V W T o\ngroup kern1.A A Aacute\ngroup kern2.V V W\ngroup kern2.round o\n"
              "kern A kern2.V -60\nkern T o -80\nkern kern1.A kern2.V -50\nkern kern1.A kern2.round -10\n");
  }
}

TEST(UFOExport, FontInfoWritesTheModelsValuesSortedByKey) {
  TUFOExportFont f({"A"});
  f.Font.BeginUpdate();
  TGlobalMetrics& global = f.Font.GlobalMetrics();
  global.fFontName.SetDefaultName("Test Sans");
  global.fNameCopyright.Clear();
  global.fFontRevision.Major = 1;
  global.fFontRevision.Minor = 32768;  // 1.5
  global.fFlags = 0x000B;
  global.fUnicodeRange1 = 1;
  global.fUnicodeRange4 = 1;
  global.fDataDlng = "Latn";
  TVarInstance& instance = *f.Font.GetDefaultVarInstance();
  instance.StyleName().SetDefaultName("Bold Italic");
  instance.NameFontFamily().Clear();
  instance.SetWeightClass(400);
  instance.SetFamilyClass(0x0805);
  f.Font.FontMasters().DefaultMaster()->MetricsEx().fItalicAngle = -12.5;
  f.Font.GaspRanges().Clear();
  f.Font.EndUpdate();
  const std::string ufo = f.Export("fontinfo");
  ExpectValid(ufo);
  const std::string info = ReadText(ufo + "/fontinfo.plist");
  EXPECT_EQ(info.find("<key>copyright</key>"), std::string::npos);
  EXPECT_EQ(info.find("openTypeGaspRangeRecords"), std::string::npos);
  EXPECT_NE(info.find("  <key>versionMinor</key>\n  <integer>500</integer>"), std::string::npos);
  EXPECT_NE(info.find("  <key>italicAngle</key>\n  <real>-12.5</real>"), std::string::npos);
  EXPECT_NE(info.find("  <key>openTypeHeadFlags</key>\n  <array>\n    <integer>0</integer>\n    <integer>1</integer>\n"
                      "    <integer>3</integer>\n  </array>"),
            std::string::npos);
  EXPECT_NE(info.find("  <key>openTypeOS2UnicodeRanges</key>\n  <array>\n    <integer>0</integer>\n"
                      "    <integer>96</integer>\n  </array>"),
            std::string::npos);
  EXPECT_NE(info.find("  <key>openTypeOS2FamilyClass</key>\n  <array>\n    <integer>8</integer>\n"
                      "    <integer>5</integer>\n  </array>"),
            std::string::npos);
  EXPECT_NE(info.find("<key>styleMapFamilyName</key>\n  <string>Test Sans Bold</string>"), std::string::npos);
  EXPECT_NE(info.find("<key>styleMapStyleName</key>\n  <string>italic</string>"), std::string::npos);
  EXPECT_LT(info.find("<key>ascender</key>"), info.find("<key>capHeight</key>"));
  EXPECT_LT(info.find("<key>openTypeOS2WinAscent</key>"), info.find("<key>openTypeOS2WinDescent</key>"));
  EXPECT_EQ(ReadText(ufo + "/lib.plist").find("public.openTypeMeta"), std::string::npos);  // only one text set
  // Read back, the revision is 1.5 again.
  TFontContainer again;
  TUFOReader(again, ufo).Import(false, false);
  EXPECT_EQ(again.GlobalMetrics().fFontRevision.GetFractionThousandths(), 500);
  EXPECT_EQ(again.GlobalMetrics().fFontRevision.Major, 1);
}

TEST(UFOExport, TheMasterHandedInIsWrittenEvenWhenNamesRepeat) {
  TUFOExportFont f({"A"});
  f.Font.BeginUpdate();
  TVariationAxis& axis = f.Font.VariationAxes().AddVariationAxis();
  axis.InitByTag(TTag("wght"));
  axis.minValue = 400, axis.defaultValue = 400, axis.maxValue = 900;
  f.Font.FontMasters().AddVariationAxis(0);
  TFontMaster& bold = f.Font.FontMasters().AddMaster(TVarTuple{1.0});
  TFontMaster& regular = *f.Font.FontMasters().DefaultMaster();
  regular.SetName("Master");
  bold.SetName("Master");
  regular.Metrics().f_xhgt = 500;
  bold.Metrics().f_xhgt = 560;
  f["A"]->Layers().AddMaster(&bold).Metrics().InitAW(700);
  f.Font.EndUpdate();
  for (const auto& [master, xHeight, width] : {std::tuple{&regular, "500", "500"}, std::tuple{&bold, "560", "700"}}) {
    const std::string ufo = ExportScratch("masters.ufo");
    fs::remove_all(ufo);
    TUFOExporter exporter;
    exporter.ExportToFolder(f.Font, master, ufo);
    EXPECT_NE(ReadText(ufo + "/fontinfo.plist").find("<key>xHeight</key>\n  <integer>" + std::string(xHeight)),
              std::string::npos);
    EXPECT_NE(ReadText(ufo + "/glyphs/A_.glif").find("<advance width=\"" + std::string(width) + "\"/>"),
              std::string::npos);
  }
  // A master of another font is refused before anything is written.
  TUFOExportFont other({"B"});
  const std::string refused = ExportScratch("refused.ufo");
  fs::remove_all(refused);
  EXPECT_THROW(TUFOExporter().ExportToFolder(f.Font, other.Font.FontMasters().DefaultMaster(), refused),
               EUFOException);
  EXPECT_FALSE(fs::exists(refused));
  // The worker without a master ends in the error state.
  TProgramInterchangeFormats formats;
  auto worker = formats.NewUFOExportThread(f.Font, refused, nullptr, nullptr);
  worker->Start();
  worker->WaitFor();
  EXPECT_EQ(worker->FinishedState(), TProgressThreadState::tfError);
  EXPECT_FALSE(worker->FinishedText().empty());
}

TEST(UFOExport, CancelEndsTheWorkerAsAbortedWithTheFilesWrittenSoFar) {
  const std::string input = test::PeerUFOFromFont(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  ASSERT_FALSE(input.empty());
  TFontContainer font;
  ASSERT_EQ(test::RunUFOImportWorker(font, input)->FinishedState(), TProgressThreadState::tfCompleted);
  const std::string ufo = ExportScratch("cancelled.ufo");
  fs::remove_all(ufo);
  auto worker = test::RunUFOExportWorker(font, ufo, [](TUFOExportThread& aWorker) {
    aWorker.SetOnProgress([](TProgressThreadEx* aSender, const std::string&, int aPercentage) {
      if (aPercentage >= 40) aSender->Abort();
    });
  });
  EXPECT_EQ(worker->FinishedState(), TProgressThreadState::tfAbortedByUser);
  for (const char* file : {"metainfo.plist", "fontinfo.plist", "glyphs/contents.plist", "glyphs/A_.glif"})
    EXPECT_TRUE(fs::exists(ufo + "/" + file)) << file;
  for (const char* file : {"lib.plist", "layercontents.plist", "features.fea", "groups.plist", "kerning.plist"})
    EXPECT_FALSE(fs::exists(ufo + "/" + file)) << file;
}

TEST(UFOExport, AnUnwritableTargetEndsInTheErrorStateNamingTheFile) {
  TUFOExportFont f({"A"});
  // A folder that cannot be made (its parent is a file).
  const std::string file = ExportScratch("plainfile");
  test::WriteFileText(file, "not a folder");
  auto worker = test::RunUFOExportWorker(f.Font, file + "/Font.ufo");
  EXPECT_EQ(worker->FinishedState(), TProgressThreadState::tfError);
  EXPECT_NE(worker->FinishedText().find(file), std::string::npos) << worker->FinishedText();
  // A glyph file that cannot be replaced (a folder holds its name): the
  // same, and the files written before it stay.
  const std::string ufo = ExportScratch("blocked.ufo");
  fs::remove_all(ufo);
  fs::create_directories(ufo + "/glyphs/A_.glif");
  auto second = test::RunUFOExportWorker(f.Font, ufo);
  EXPECT_EQ(second->FinishedState(), TProgressThreadState::tfError);
  EXPECT_NE(second->FinishedText().find("A_.glif"), std::string::npos) << second->FinishedText();
  EXPECT_TRUE(fs::exists(ufo + "/metainfo.plist"));
  EXPECT_TRUE(fs::exists(ufo + "/glyphs/contents.plist"));
}

TEST(UFOExport, SavingOverAUFOReplacesItsFilesAndLeavesOthers) {
  TUFOExportFont f({"A"});
  const std::string ufo = f.Export("replaced");
  test::WriteFileText(ufo + "/glyphs/old.glif", "kept");
  f.Font.BeginUpdate();
  f["A"]->Layers().DefaultMaster()->Metrics().InitAW(640);
  f.Font.EndUpdate();
  TUFOExporter exporter;
  exporter.ExportToFolder(f.Font, f.Font.FontMasters().DefaultMaster(), ufo);
  EXPECT_NE(ReadText(ufo + "/glyphs/A_.glif").find("<advance width=\"640\"/>"), std::string::npos);
  EXPECT_EQ(ReadText(ufo + "/glyphs/old.glif"), "kept");
  for (const auto& entry : fs::directory_iterator(ufo + "/glyphs"))
    EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file was left: " << entry.path();
}

TEST(UFOExport, PlistNumbersAndTexts) {
  const struct {
    double fValue;
    const char* fText;
  } numbers[] = {{0, "<integer>0</integer>"},        {2.5, "<real>2.5</real>"},
                 {-3.00000001, "<integer>-3</integer>"}, {1e-3, "<real>0.001</real>"},
                 {123456.75, "<real>123456.75</real>"}};
  for (const auto& n : numbers) EXPECT_EQ(FormatPlistNumber(n.fValue), n.fText) << n.fValue;
  EXPECT_EQ(FormatUFOGeneral(128 / 255.0), "0.501960784313725");
  EXPECT_EQ(EscapeUFOText("a\x01<b>&'\"\tc"), "a&lt;b&gt;&amp;&apos;&quot;\tc");
}

// A font written as a UFO and read back exports the names, OS/2 and hhea
// values and layout features the font itself exports, as fontTools reads
// both files: the full name that the style names do not give (DejaVu Sans's
// name 4 is its family name alone), the typo-metrics bit of the OS/2
// selection, set in Inter and clear in the others, and no kern feature for
// Noto Sans Devanagari, whose one pair lookup serves its distances feature.
TEST(UFOExport, AFontReadBackFromItsUFOExportsItsNamesLineMetricsAndFeatures) {
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  for (const char* source : {"truetype/dejavu/DejaVuSans.ttf", "opentype/inter/Inter-Regular.otf",
                             "truetype/noto/NotoSans-Regular.ttf", "truetype/noto/NotoSansDevanagari-Regular.ttf"}) {
    SCOPED_TRACE(source);
    const std::string font = test::SystemFont(source);
    const std::string stem = fs::path(font).stem().string(), extension = fs::path(font).extension().string();
    const std::string ufo = ExportScratch(stem + "-values.ufo");
    const std::string direct = ExportScratch(stem + "-direct" + extension);
    const std::string back = ExportScratch(stem + "-back" + extension);
    fs::remove_all(ufo);
    for (const auto& [from, to] : {std::pair{font, direct}, std::pair{font, ufo}, std::pair{ufo, back}}) {
      const test::TProcessResult r = test::RunProcess({driver, "convert", from, to});
      ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    }
    const test::TProcessResult expected = test::RunUFOPeer({"fontvalues", direct});
    const test::TProcessResult actual = test::RunUFOPeer({"fontvalues", back});
    ASSERT_EQ(expected.ExitCode, 0) << expected.Errors;
    ASSERT_EQ(actual.ExitCode, 0) << actual.Errors;
    // Names 1 and 2 are the style-map names, which hold only the four
    // style-linking styles (a "Book" style moves into the family name, and
    // names 16 and 17 appear); names above 255 belong to tables a UFO does
    // not hold, and name 3 and 5 carry the export date.
    const auto skip = [](const std::string& aLine) {
      if (aLine.rfind("name ", 0) != 0) return false;
      const int id = std::stoi(aLine.substr(5));
      return id == 1 || id == 2 || id == 3 || id == 5 || id == 16 || id == 17 || id > 255;
    };
    ExpectSameLines(actual.Output, expected.Output, "font values", skip);
  }
}

// The kerning of a font whose one pair lookup is kept as groups and
// kerning kerns every pair as the font does, fontTools judging both: in
// Linux Biolinum a class of first glyphs whose glyphs an earlier class
// subtable covers kerns nothing in later subtables, and a second glyph that
// two subtables' classes hold (x) is kerned by both classes' pairs though a
// UFO group can hold it once.
TEST(UFOExport, KerningKernsThePairsTheFontKerns) {
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  for (const char* source : {"opentype/linux-libertine/LinBiolinum_R.otf", "opentype/linux-libertine/LinBiolinum_RI.otf"}) {
    SCOPED_TRACE(source);
    const std::string font = test::SystemFont(source);
    const std::string ufo = ExportScratch(fs::path(font).stem().string() + "-kerning.ufo");
    fs::remove_all(ufo);
    const test::TProcessResult converted = test::RunProcess({driver, "convert", font, ufo});
    ASSERT_EQ(converted.ExitCode, 0) << converted.Errors;
    ExpectValid(ufo);
    const test::TProcessResult judged = test::RunUFOPeer({"kerning", font, ufo});
    ASSERT_EQ(judged.ExitCode, 0) << judged.Errors;
    const std::vector<std::string> lines = test::NonEmptyLines(judged.Output);
    ASSERT_FALSE(lines.empty());
    EXPECT_GT(std::stoi(lines[0].substr(6)), 10000) << lines[0];
    EXPECT_EQ(lines.size(), 1u) << judged.Output.substr(0, 2000);
  }
}

// fontinfo.plist says fixed pitch for the fonts whose post table says it,
// as fontTools reads the font and ufoLib2 the UFO (a UFO compiler leaves the
// post table proportional without the key).
TEST(UFOExport, FixedPitchIsWhatThePostTableSays) {
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  for (const char* source : {"truetype/dejavu/DejaVuSansMono-Bold.ttf", "truetype/dejavu/DejaVuSans.ttf"}) {
    SCOPED_TRACE(source);
    const std::string font = test::SystemFont(source);
    const std::string ufo = ExportScratch(fs::path(font).stem().string() + "-pitch.ufo");
    fs::remove_all(ufo);
    const test::TProcessResult r = test::RunProcess({driver, "convert", font, ufo});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    const test::TProcessResult values = test::RunUFOPeer({"fontvalues", font});
    ASSERT_EQ(values.ExitCode, 0) << values.Errors;
    const bool fixed = values.Output.find("post.isFixedPitch 1") != std::string::npos;
    const nlohmann::json info = nlohmann::json::parse(test::PeerFontInfo(ufo));
    EXPECT_EQ(info.value("postscriptIsFixedPitch", false), fixed);
  }
}

// Anchors are named so that ufo2ft reads every one and pairs each mark
// anchor with base anchors, and so that the UFO reads back into the same
// anchor classes: Cantarell's mark class "Anchor_6" would read as a mark
// anchor numbered like a ligature component, which ufo2ft refuses, and is
// written in double quotes; the UFO saved again writes the same glyphs.
TEST(UFOExport, AnchorNamesReadInUfo2ftAndBackInTheSameClasses) {
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  const std::string ufo = ExportScratch("Cantarell-anchors.ufo");
  const std::string again = ExportScratch("Cantarell-anchors-again.ufo");
  fs::remove_all(ufo);
  fs::remove_all(again);
  for (const auto& [from, to] : {std::pair{test::SystemFont("opentype/cantarell/Cantarell-Regular.otf"), ufo},
                                 std::pair{ufo, again}}) {
    const test::TProcessResult r = test::RunProcess({driver, "convert", from, to});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  }
  ExpectValid(ufo);
  const test::TProcessResult judged = test::RunUFOPeer({"anchors", ufo});
  ASSERT_EQ(judged.ExitCode, 0) << judged.Errors;
  const std::vector<std::string> lines = test::NonEmptyLines(judged.Output);
  ASSERT_FALSE(lines.empty());
  EXPECT_GT(std::stoi(lines[0].substr(8)), 1000) << lines[0];
  EXPECT_EQ(lines.size(), 1u) << judged.Output.substr(0, 2000);
  EXPECT_NE(ReadText(ufo + "/glyphs/descendercy.glif").find("name=\"_&quot;Anchor_6&quot;\""), std::string::npos);
  for (const auto& entry : fs::directory_iterator(ufo + "/glyphs")) {
    const std::string name = entry.path().filename().string();
    ASSERT_EQ(ReadText(again + "/glyphs/" + name), ReadText(entry.path().string())) << name;
  }
}

// vf-fontio convert takes a UFO folder on either side.
TEST(UFOExport, TheDriverConvertsToAndFromUFO) {
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  const std::string font = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  const std::string ufo = ExportScratch("driver.ufo");
  fs::remove_all(ufo);
  const test::TProcessResult toUFO = test::RunProcess({driver, "convert", font, ufo});
  ASSERT_EQ(toUFO.ExitCode, 0) << toUFO.Errors;
  ExpectValid(ufo);
  const std::string copy = ExportScratch("driver-copy.ufo");
  fs::remove_all(copy);
  const test::TProcessResult toCopy = test::RunProcess({driver, "convert", ufo, copy});
  ASSERT_EQ(toCopy.ExitCode, 0) << toCopy.Errors;
  ExpectSameLines(test::PeerGlyphs(copy), test::PeerGlyphs(ufo), "glyphs");
  const test::TProcessResult failed = test::RunProcess({driver, "convert", font, "/proc/none/x.ufo"});
  EXPECT_EQ(failed.ExitCode, 1);
  EXPECT_NE(failed.Errors.find("/proc/none"), std::string::npos) << failed.Errors;
}

}  // namespace
}  // namespace vf
