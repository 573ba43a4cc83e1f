// UFO folders imported whole: real UFOs on the worker against ufoLib2's
// reading of their glyph order, groups and kerning, the feature file, the
// glyph-order file, and the refusals of bad and unsafe input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/univarsequences.h"
#include "fontdata/globalmetrics.h"
#include "interchange/programinterchangeformats.h"
#include "interchange/ufo/ufoimporter.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphanchors.h"
#include "fontdata/opentypetags.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/unicodedata.h"
#include "ufopeer.h"
#include "ufoworkers.h"
#include "vfpaths.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// A path in this test program's scratch folder.
std::string UFOImportTempPath(const std::string& aName) {
  // The static local is created on the first call and shared by the later ones, so the tests of
  // this program write into one folder and must pick distinct names unless they clear the old
  // content first.
  static test::TScratch scratch("ufo_import");
  return scratch.fPath + "/" + aName;
}

// A class flagged as single that holds one glyph is written as that glyph's name, so a kerning
// side that is a lone glyph reads "A" while a real group reads "kern1.A".
std::string SideName(const TGlyphClass* aClass) {
  if (aClass->IsSingleClass() && aClass->Count() == 1) return aClass->fGlyphs[0]->Name();
  return aClass->Name();
}

// The font's glyph order, groups and kerning in the peer's notation
// (ufo_peer.py layout).
std::string DumpLayout(TFontContainer& aFont) {
  // The glyphs are listed in container index order and this line is never sorted, because the
  // order itself is what the tests compare.
  std::string order = "order";
  for (int32_t g = 0; g < aFont.Count(); ++g) order += " " + aFont[g]->Name();
  std::vector<std::string> groups, kern;
  TOpenTypeFeatureSet& features = aFont.GetFeatureSet();
  for (int i = 0; i < features.GlyphClasses().Count(); ++i) {
    const TGlyphClass* c = features.GlyphClasses()[i];
    // Single classes are left out here, so they add no group line; they still appear as kerning
    // sides under their glyph's name.
    if (c->IsSingleClass()) continue;
    std::string line = "group " + c->Name();
    for (const TGlyphContainer* g : c->fGlyphs) line += " " + g->Name();
    groups.push_back(line);
  }
  for (int l = 0; l < features.Lookups().Count(); ++l) {
    // Lookups of other kinds give null and are passed over. The unchecked static_cast of the
    // subtables below relies on this check having found a pair lookup.
    auto* lookup = dynamic_cast<TGPOSPairLookup*>(features.Lookups()[l]);
    if (!lookup) continue;
    for (int s = 0; s < lookup->SubTables().Count(); ++s) {
      auto* sub = static_cast<TGPOSPairLookupSub*>(lookup->SubTables()[s]);
      for (int p = 0; p < sub->Items().Count(); ++p) {
        const TGPOSPair& pair = *sub->Items()[p];
        // The text holds only the X advance of the first side on the default master; other values
        // of the pair, or other masters, would not show up as a difference.
        kern.push_back("kern " + SideName(pair.fClassFirst) + " " + SideName(pair.fClassSecond) + " " +
                       std::to_string(pair.fLayersFirst->DefaultMaster()->fValue.fXAdvance));
      }
    }
  }
  // Sorting makes the text independent of the order of classes, lookups and subtables. It goes by
  // bytes, so "kern A kern2.V -7" comes before "kern kern1.A kern2.V -12", which the literal texts
  // expected by the tests depend on.
  std::sort(groups.begin(), groups.end());
  std::sort(kern.begin(), kern.end());
  std::string text = order + "\n";
  for (const std::string& l : groups) text += l + "\n";
  for (const std::string& l : kern) text += l + "\n";
  return text;
}

TEST(UFOImport, RealUFOsOpenOnTheWorkerAsUfoLib2ReadsThem) {
  // The extractor takes DejaVu Sans' class kerning; Cantarell's UFO has none.
  for (const auto& [font, kerned] : {std::pair{"truetype/dejavu/DejaVuSans.ttf", true},
                                     std::pair{"opentype/cantarell/Cantarell-Regular.otf", false}}) {
    SCOPED_TRACE(font);
    const std::string ufo = test::PeerUFOFromFont(test::SystemFont(font));
    // An empty path means the peer produced no UFO, so the test stops here instead of importing
    // nothing.
    ASSERT_FALSE(ufo.empty());
    TFontContainer container;
    // Starts below zero so that a first report of 0 passes; after that each report may repeat the
    // last percentage but not fall below it. The callback holds a reference to this variable,
    // which is declared before the worker and so outlives it.
    int lastPercentage = -1;
    auto worker = test::RunUFOImportWorker(container, ufo, [&](TUFOImporterThread& aWorker) {
      aWorker.SetOnProgress([&](TProgressThreadEx*, const std::string&, int aPercentage) {
        EXPECT_GE(aPercentage, lastPercentage);
        lastPercentage = aPercentage;
      });
    });
    ASSERT_EQ(worker->FinishedState(), TProgressThreadState::tfCompleted) << worker->FinishedText();
    // The last report must lie above 5, so an import that reports only its first steps does not
    // pass.
    EXPECT_GT(lastPercentage, 5);
    const std::vector<std::string> a = test::NonEmptyLines(DumpLayout(container));
    const std::vector<std::string> b = test::NonEmptyLines(test::PeerLayout(ufo));
    // The peer's text has one order line, and anything beyond it is a group or a pair. This checks
    // the input itself: without it, a UFO that lost its kerning would still match an importer that
    // read none.
    ASSERT_EQ(b.size() > 1, kerned);
    // The common lines are compared before the sizes and stop at the first mismatch, so a failure
    // names the differing line rather than just two counts.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i;
    EXPECT_EQ(a.size(), b.size());
    // Of the two fonts only Cantarell, the .otf, is expected to be reported as CFF.
    EXPECT_EQ(std::string(font).find("cantarell") != std::string::npos, worker->fFontWasCFF);
    EXPECT_EQ(container.GetFeatureSet().Features().FindByTag(OTTag("kern")) != nullptr, kerned);
    EXPECT_GT(container.Count(), 1000);
  }
}

// A small UFO 3 folder: glyphs A, V and acute, and the files given.
std::string SmallUFO(const std::string& aName, const std::vector<std::pair<std::string, std::string>>& aFiles,
                     int aFormatVersion = 3) {
  const std::string ufo = UFOImportTempPath(aName + ".ufo");
  // The folder is emptied first because a name may be reused, as the loop over bad input does with
  // "bad"; a file left from one case would otherwise change the next.
  fs::remove_all(ufo);
  fs::create_directories(ufo + "/glyphs");
  // The head opens the plist element, so each text that follows it has to close that element
  // itself.
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
  test::WriteFileText(ufo + "/metainfo.plist", head + "<dict><key>creator</key><string>test</string>"
                                                      "<key>formatVersion</key><integer>" +
                                                   std::to_string(aFormatVersion) + "</integer></dict></plist>");
  test::WriteFileText(ufo + "/layercontents.plist",
                      head + "<array><array><string>public.default</string><string>glyphs</string></array>"
                             "</array></plist>");
  // contents.plist maps each glyph name to its .glif file. The order A, V, acute is the one the
  // tests expect when no glyph order is given.
  std::string contents = head + "<dict>";
  for (const char* g : {"A", "V", "acute"}) {
    contents += std::string("<key>") + g + "</key><string>" + g + ".glif</string>";
    test::WriteFileText(ufo + "/glyphs/" + g + ".glif",
                        std::string("<?xml version=\"1.0\"?><glyph name=\"") + g +
                            "\" format=\"2\"><advance width=\"500\"/></glyph>");
  }
  test::WriteFileText(ufo + "/glyphs/contents.plist", contents + "</dict></plist>");
  // These files come after the standard ones, so an entry can replace one of them, for example
  // layercontents.plist.
  for (const auto& [file, text] : aFiles) {
    // An empty text deletes the file, which is harmless if it was not there. A text that starts
    // with "<?xml" is written as it stands, which lets a test supply a broken document; any other
    // text is taken as the body of a plist and wrapped.
    if (text.empty())
      fs::remove(ufo + "/" + file);
    else
      test::WriteFileText(ufo + "/" + file, text.rfind("<?xml", 0) == 0 ? text : head + text + "</plist>");
  }
  return ufo;
}

// Includes names that match nothing: "nothere" is no glyph and "unknown" is neither glyph nor
// group, and both should vanish without an error. The half in -12.5 shows which way a fraction
// goes: the expected value is -12, not -13.
const char* const kGroupsAndKerning[][2] = {
    {"groups.plist",
     "<dict><key>public.kern1.A</key><array><string>A</string><string>nothere</string></array>"
     "<key>public.kern2.V</key><array><string>V</string></array></dict>"},
    {"kerning.plist",
     "<dict><key>public.kern1.A</key><dict><key>public.kern2.V</key><real>-12.5</real></dict>"
     "<key>A</key><dict><key>public.kern2.V</key><integer>-7</integer><key>unknown</key><integer>3</integer>"
     "</dict></dict>"}};

TEST(UFOImport, GroupsKerningAndTheKernFeature) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& f : kGroupsAndKerning) files.emplace_back(f[0], f[1]);
  {
    TFontContainer font;
    // Runs the reader directly on this thread; the result stays in the font after the temporary
    // reader is gone.
    TUFOReader(font, SmallUFO("kerning", files)).Import(false, false);
    // The classes lose the "public." prefix, "nothere" is dropped from kern1.A, and the pair of A
    // with "unknown" leaves no line.
    EXPECT_EQ(DumpLayout(font),
              "order A V acute\ngroup kern1.A A\ngroup kern2.V V\nkern A kern2.V -7\nkern kern1.A kern2.V -12\n");
    // Group against group goes to the second subtable, the rest to the first.
    TOpenTypeFeatureSet& features = font.GetFeatureSet();
    auto* lookup = dynamic_cast<TGPOSPairLookup*>(features.Lookups()[0]);
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->Name(), "Kerning");
    ASSERT_EQ(lookup->SubTables().Count(), 2);
    // Glyph A is also in kern1.A, so the pair A V matches both subtables. OpenType stops at the
    // first subtable that applies, so the exception of -7 has to stand before the group value of
    // -12.
    EXPECT_EQ(static_cast<TGPOSPairLookupSub*>(lookup->SubTables()[0])->Items().Count(), 1);
    EXPECT_EQ(static_cast<TGPOSPairLookupSub*>(lookup->SubTables()[1])->Items().Count(), 1);
  }
  {
    // A feature file with its own kern feature leaves groups and kerning unread.
    const std::string ufo = SmallUFO("kernfeature", files);
    // Written directly, since SmallUFO would wrap the feature text in plist markup.
    test::WriteFileText(ufo + "/features.fea", "feature kern { pos A V -50; } kern;\n");
    TFontContainer font;
    TUFOReader reader(font, ufo);
    reader.Import(false, false);
    EXPECT_TRUE(reader.Warnings().empty());
    // Looks for the class under its name in the file and under the shortened one, so that neither
    // form can slip in unnoticed.
    EXPECT_EQ(font.GetFeatureSet().GlyphClasses().GetClassByName("public.kern1.A"), nullptr);
    EXPECT_EQ(font.GetFeatureSet().GlyphClasses().GetClassByName("kern1.A"), nullptr);
    EXPECT_NE(font.GetFeatureSet().Features().FindByTag(OTTag("kern")), nullptr);
  }
  {
    // One that does not compile is left out with a warning; kerning is read.
    const std::string ufo = SmallUFO("badfeature", files);
    // The semicolon after -50 is left out on purpose, which makes the feature file a syntax error.
    test::WriteFileText(ufo + "/features.fea", "feature kern { pos A V -50 } kern;\n");
    TFontContainer font;
    auto worker = test::RunUFOImportWorker(font, ufo);
    ASSERT_EQ(worker->FinishedState(), TProgressThreadState::tfCompleted) << worker->FinishedText();
    // Must hold before the first warning is read below.
    ASSERT_EQ(worker->fWarnings.size(), 1u);
    EXPECT_NE(worker->fWarnings[0].find("features.fea"), std::string::npos) << worker->fWarnings[0];
    EXPECT_NE(font.GetFeatureSet().GlyphClasses().GetClassByName("kern1.A"), nullptr);
  }
}

TEST(UFOImport, TheLibraryKeysAndTheGlyphOrderFile) {
  // Each key carries an edge case: V is absent from the glyph order, A has the category
  // "unassigned", and slng is a string where an array belongs.
  const std::string lib =
      "<dict><key>public.glyphOrder</key><array><string>acute</string><string>A</string></array>"
      "<key>public.skipExportGlyphs</key><array><string>V</string></array>"
      "<key>public.openTypeCategories</key><dict><key>acute</key><string>mark</string>"
      "<key>A</key><string>unassigned</string></dict>"
      "<key>public.unicodeVariationSequences</key><dict><key>FE00</key><dict><key>0041</key>"
      "<string>A</string></dict></dict>"
      "<key>public.openTypeMeta</key><dict><key>dlng</key><array><string>Latn</string><string>Grek</string></array>"
      "<key>slng</key><string>not an array</string></dict></dict>";
  TFontContainer font;
  TUFOReader(font, SmallUFO("lib", {{"lib.plist", lib}})).Import(false, false);
  // V, which the order does not list, follows the listed glyphs.
  EXPECT_EQ(DumpLayout(font), "order acute A V\n");
  TGlyphContainer* glyph = nullptr;
  ASSERT_TRUE(font.GlyphByName("V", glyph));
  EXPECT_EQ(glyph->ExportOptions(), TGlyphExportOptions{TGlyphExportOption::eoNone});
  // V has no entry in the categories, so its type is what an unlisted glyph gets. A, listed as
  // "unassigned", must end up with the same type.
  const TGlyphOpenTypeType unlistedBefore = glyph->OTType();
  ASSERT_TRUE(font.GlyphByName("acute", glyph));
  EXPECT_EQ(glyph->OTType(), TGlyphOpenTypeType::gotMark);
  ASSERT_TRUE(font.GlyphByName("A", glyph));
  EXPECT_EQ(glyph->OTType(), unlistedBefore);
  EXPECT_EQ(font.UniVarSequences().Count(), 1);
  // The array entries are joined with a comma and a space. The wrongly typed slng leaves its field
  // empty and does not stop the import.
  EXPECT_EQ(font.GlobalMetrics().fDataDlng, "Latn, Grek");
  EXPECT_EQ(font.GlobalMetrics().fDataSlng, "");

  // A glyph-order file: the glyphs it names at their list index, the others
  // keep theirs as sort key; only the glyph order acts.
  const std::string orderFile = UFOImportTempPath("order.plist");
  test::WriteFileText(orderFile,
                      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>public.glyphOrder</key><array>"
                      "<string>V</string><string>nothere</string><string>nothere</string><string>acute</string></array>"
                      "<key>public.skipExportGlyphs</key><array><string>A</string></array></dict></plist>");
  // The reordering is enclosed in an update of the container, which is closed before the order is
  // checked.
  font.BeginUpdate();
  TUFOReader(font, std::string()).ReorderGlyphsFromFile(orderFile);
  font.EndUpdate();
  // Before this the order was acute 0, A 1, V 2. The file puts V at 0 and acute at 3, and A keeps
  // 1, giving V, A, acute. The two unknown names count towards the index; if they were skipped,
  // acute would get 1 and tie with A.
  EXPECT_EQ(DumpLayout(font), "order V A acute\n");
  ASSERT_TRUE(font.GlyphByName("A", glyph));
  // The file lists A under public.skipExportGlyphs, yet its export options stay at eoAll.
  EXPECT_EQ(glyph->ExportOptions(), TGlyphExportOptions{TGlyphExportOption::eoAll});
  EXPECT_THROW(TUFOReader(font, std::string()).ReorderGlyphsFromFile(UFOImportTempPath("none.plist")), EUFOException);
}

TEST(UFOImport, BadAndUnsafeInputIsRefusedByName) {
  // A null fMessage marks a case that must import; otherwise it is a part of the expected error
  // text, so the full message may say more.
  struct TCase {
    const char* fFile;
    const char* fText;  // empty: the file is removed
    int fFormatVersion;
    const char* fMessage;
  } cases[] = {
      {"metainfo.plist", "", 3, "Required file is missing: metainfo.plist"},
      {"layercontents.plist", "", 3, "Required file is missing: layercontents.plist"},
      {"layercontents.plist", "", 2, nullptr},  // UFO 2 reads the folder glyphs
      {"layercontents.plist",
       "<array><array><string>public.default</string><string>../glyphs</string></array></array>", 3,
       "Invalid layer folder name: ../glyphs"},
      {"layercontents.plist", "<array><string>public.default</string></array>", 3, "Expecting an array: string"},
      {"layercontents.plist", "<array><array><string>public.default</string></array></array>", 3,
       "Expecting an array with two strings"},
      {"kerning.plist", "<dict><key>A</key><dict><key>V</key><integer>40000</integer></dict></dict>", 3,
       "Kerning value out of range"},
      {"groups.plist", "<dict><key>g</key><dict/></dict>", 3, "Expecting an array: dict"},
      {"lib.plist",
       "<dict><key>public.unicodeVariationSequences</key><dict><key>FE0G</key><dict/></dict></dict>", 3,
       "is not a valid hexadecimal code point"},
      {"kerning.plist", "<?xml version=\"1.0\"?><plist><dict><key>A</key><dict><key>V", 3, "kerning.plist"},
  };
  // The cases cover absent files, a layer folder that climbs out of the UFO, wrong plist types, a
  // kerning value of 40000, above the signed 16-bit limit of 32767, the non-hexadecimal digit G in
  // FE0G, and a document cut off in the middle.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.fFile) + " " + c.fText);
    TFontContainer font;
    const std::string ufo = SmallUFO("bad", {{c.fFile, c.fText}}, c.fFormatVersion);
    if (!c.fMessage) {
      TUFOReader(font, ufo).Import(false, false);
      // All three glyphs of SmallUFO must arrive although the layer list was removed.
      EXPECT_EQ(font.Count(), 3);
      continue;
    }
    try {
      TUFOReader(font, ufo).Import(false, false);
      // Reached only when the import returns normally. An exception of another type is not caught
      // here and fails the test through the test framework.
      ADD_FAILURE() << "no error";
    } catch (const EUFOException& e) {
      EXPECT_NE(std::string(e.what()).find(c.fMessage), std::string::npos) << e.what();
    }
  }
}

TEST(UFOImport, OversizedFilesCostTheirSize) {
  {
    // contents.plist naming one file for 65,536 glyphs: refused at the second.
    std::string contents = "<dict>";
    // Key g0 may claim A.glif; g1 names it again and triggers the refusal. The test checks the
    // message alone, so needless work on the remaining entries would show only in its running
    // time.
    for (int i = 0; i < 65536; ++i) contents += "<key>g" + std::to_string(i) + "</key><string>A.glif</string>";
    const std::string ufo = SmallUFO("onefile", {});
    test::WriteFileText(ufo + "/glyphs/contents.plist",
                        "<?xml version=\"1.0\"?><plist version=\"1.0\">" + contents + "</dict></plist>");
    TFontContainer font;
    EXPECT_NE(test::ExceptionMessage([&] { TUFOReader(font, ufo).Import(false, false); })
                  .find("Glyph file named twice: A.glif"),
              std::string::npos);
  }
  {
    // Groups holding every glyph many times: read in one pass.
    std::string groups = "<dict>";
    // 200 groups of 500 times three names make 300,000 entries, enough for a search that grows
    // with the group's size to be felt.
    for (int g = 0; g < 200; ++g) {
      groups += "<key>group" + std::to_string(g) + "</key><array>";
      for (int i = 0; i < 500; ++i) groups += "<string>A</string><string>V</string><string>acute</string>";
      groups += "</array>";
    }
    TFontContainer font;
    TUFOReader(font, SmallUFO("biggroups", {{"groups.plist", groups + "</dict>"}})).Import(false, false);
    const TGlyphClass* group = font.GetFeatureSet().GlyphClasses().GetClassByName("group199");
    ASSERT_NE(group, nullptr);
    // 500 rounds of three names: repeated members are kept, not merged into three.
    EXPECT_EQ(group->Count(), 1500);
  }
}

// The font controller opens the UFO (vf-fontio convert); the font built from
// it passes ots-sanitize and kerns a Latin text as the font the UFO came from.
TEST(UFOImport, TheControllerOpensAUFOThatBuildsTheOriginalsKerning) {
  const std::string original = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  const std::string ufo = test::PeerUFOFromFont(original);
  ASSERT_FALSE(ufo.empty());
  // The driver runs as a separate program from the test build folder, so this covers opening the
  // UFO and writing the font from start to end.
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  const std::string built = UFOImportTempPath("fromufo.ttf");
  const test::TProcessResult convert = test::RunProcess({driver, "convert", ufo, built});
  ASSERT_EQ(convert.ExitCode, 0) << convert.Errors;
  const test::TProcessResult ots = test::RunProcess({"ots-sanitize", built});
  EXPECT_EQ(ots.ExitCode, 0) << ots.Output << ots.Errors;
  // Combines capital pairs, capitals before lowercase letters, punctuation and quotes, where Latin
  // fonts usually kern.
  const std::string text = "AVATAR To Wa, Ty. LT F. P, \"Yo\" kerning";
  const std::vector<test::THbGlyph> a = test::HbShapeGlyphs(built, text), b = test::HbShapeGlyphs(original, text);
  // Equal lengths are required before the loop, which indexes both results with one counter.
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  // Advances show the kerning and clusters show that the same characters formed each glyph. Glyph
  // ids are not compared, as the built font may number its glyphs differently.
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].XAdvance, b[i].XAdvance) << "glyph " << i;
    EXPECT_EQ(a[i].Cluster, b[i].Cluster) << "glyph " << i;
  }
  // A folder that is no UFO fails.
  const std::string notUFO = UFOImportTempPath("empty.ufo");
  // The folder exists but is empty, so it lacks even metainfo.plist.
  fs::create_directories(notUFO);
  EXPECT_NE(test::RunProcess({driver, "convert", notUFO, UFOImportTempPath("none.ttf")}).ExitCode, 0);
}

// A UFO whose glyphs carry anchors attaches its marks and joins its cursive
// glyphs as fontmake's build of it does; a feature file that positions marks
// itself keeps its own lookups and gets none from the anchors.
// With the character data the program loads at start-up: the builder takes
// the glyphs' scripts from it.
class UFOImportWithCharacterData : public ::testing::Test {
public:
  // Runs once before the first test of this fixture, and its counterpart once after the last, not
  // around each test.
  static void SetUpTestSuite() { test::LoadUnicodeScriptData(); }
  static void TearDownTestSuite() { test::ClearUnicodeScriptData(); }
};

TEST_F(UFOImportWithCharacterData, AnchorsGiveMarkAndCursiveAttachmentUnlessTheFeaturesPositionMarks) {
  const std::string ufo = UFOImportTempPath("anchored.ufo");
  const test::TProcessResult made =
      test::RunUFOPeer({"marked", test::SystemFont("truetype/dejavu/DejaVuSans.ttf"), ufo});
  ASSERT_EQ(made.ExitCode, 0) << made.Errors;
  // b joins b as a cursive letter.
  std::string b = test::ReadFileText(ufo + "/glyphs/b.glif");
  // The anchors go in just before the advance element. The position is checked first because
  // inserting at npos would throw.
  const size_t advance = b.find("<advance");
  ASSERT_NE(advance, std::string::npos);
  // In a run of b the exit of one letter meets the entry of the next. The heights 530 and 500
  // differ by 30 units, so a join shows up as a vertical offset and not just as a changed advance.
  b.insert(advance, "<anchor x=\"0\" y=\"500\" name=\"entry\"/><anchor x=\"1300\" y=\"530\" name=\"exit\"/>");
  test::WriteFileText(ufo + "/glyphs/b.glif", b);
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  const std::string ours = UFOImportTempPath("anchored.ttf"), peer = UFOImportTempPath("anchored-fontmake.ttf");
  const test::TProcessResult convert = test::RunProcess({driver, "convert", ufo, ours});
  ASSERT_EQ(convert.ExitCode, 0) << convert.Errors;
  // fontmake builds from the same edited folder, so both fonts start from identical anchors.
  const test::TProcessResult build =
      test::RunProcess({"fontmake", "-u", ufo, "-o", "ttf", "--keep-overlaps", "--output-path", peer});
  ASSERT_EQ(build.ExitCode, 0) << build.Errors;
  const test::TProcessResult ots = test::RunProcess({"ots-sanitize", ours, ours + ".clean"});
  EXPECT_EQ(ots.ExitCode, 0) << ots.Output << ots.Errors;
  // Our export leaves out glyphs no text reaches, so glyph ids differ.
  const std::string text = "a\xCC\x81 e\xCC\x80 O\xCC\x81 u\xCC\x80\xCC\x81 A\xCC\x80 bbb";
  const std::vector<test::THbGlyph> a = test::HbShapeGlyphs(ours, text), p = test::HbShapeGlyphs(peer, text);
  ASSERT_EQ(a.size(), p.size());
  ASSERT_FALSE(a.empty());
  // Counts the glyphs with an offset, because the comparisons below would also pass if neither
  // font attached anything.
  int moved = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].Cluster, p[i].Cluster) << "glyph " << i;
    EXPECT_EQ(a[i].XAdvance, p[i].XAdvance) << "glyph " << i;
    EXPECT_EQ(a[i].XOffset, p[i].XOffset) << "glyph " << i;
    EXPECT_EQ(a[i].YOffset, p[i].YOffset) << "glyph " << i;
    if (a[i].XOffset != 0 || a[i].YOffset != 0) ++moved;
  }
  EXPECT_GE(moved, 8);  // six marks and two joined letters
  // Counts the lookups whose name begins with "latn_", the prefix by which this test tells those
  // made from anchors from those of a feature file.
  const auto built = [](TOpenTypeFeatureSet& aFeatures) {
    int count = 0;
    for (int l = 0; l < aFeatures.Lookups().Count(); ++l)
      if (aFeatures.Lookups()[l]->fName.rfind("latn_", 0) == 0) ++count;
    return count;
  };
  {
    TFontContainer font;
    TUFOReader(font, ufo).Import(false, false);
    TOpenTypeFeatureSet& features = font.GetFeatureSet();
    EXPECT_NE(features.Features().FindByTag(OTTag("mark")), nullptr);
    EXPECT_NE(features.Features().FindByTag(OTTag("curs")), nullptr);
    // At least one lookup for the marks and one for the cursive joins.
    EXPECT_GE(built(features), 2);
  }
  // A mark feature of the feature file: its lookup, none from the anchors.
  test::WriteFileText(ufo + "/features.fea",
                      "markClass acutecomb <anchor 0 0> @TOP;\n"
                      "feature mark { pos base a <anchor 100 500> mark @TOP; } mark;\n");
  TFontContainer font;
  // The reader is kept in a variable so that its warnings can be read after the import.
  TUFOReader reader(font, ufo);
  reader.Import(false, false);
  EXPECT_TRUE(reader.Warnings().empty());
  TOpenTypeFeatureSet& features = font.GetFeatureSet();
  // The feature file defines only mark, but the cursive feature is gone as well: positioning marks
  // there switches off everything the anchors would give, although b still has its entry and exit.
  EXPECT_EQ(features.Features().FindByTag(OTTag("curs")), nullptr);
  EXPECT_NE(features.Features().FindByTag(OTTag("mark")), nullptr);
  // The lookup from the feature file does not carry the prefix, so any count above zero would mean
  // that anchors had been used too.
  EXPECT_EQ(built(features), 0);
  EXPECT_GT(font.GlyphAnchors().Count(), 0);  // the anchors are read all the same
}

TEST(UFOImport, CancelEndsTheWorkerAsAborted) {
  const std::string ufo = test::PeerUFOFromFont(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  ASSERT_FALSE(ufo.empty());
  TFontContainer font;
  auto worker = test::RunUFOImportWorker(font, ufo, [](TUFOImporterThread& aWorker) {
    // The abort is requested from inside a progress report, while the import is under way, so the
    // worker has to notice it and stop by itself.
    aWorker.SetOnProgress([](TProgressThreadEx* aSender, const std::string&, int) { aSender->Abort(); });
  });
  // An abort must end in its own state, apart from both completion and error.
  EXPECT_EQ(worker->FinishedState(), TProgressThreadState::tfAbortedByUser);
  // A folder that is not there ends in the error state with the file's name.
  TFontContainer other;
  // Nothing creates this folder. The failure reaches the caller as a state and a text of the
  // worker, not as an exception, and the text names metainfo.plist, a file every UFO must have.
  auto failed = test::RunUFOImportWorker(other, UFOImportTempPath("missing.ufo"));
  EXPECT_EQ(failed->FinishedState(), TProgressThreadState::tfError);
  EXPECT_NE(failed->FinishedText().find("metainfo.plist"), std::string::npos);
}

}  // namespace
}  // namespace vf
