// Glyphs sources imported into a font: the font-wide data, axes, masters and
// instances of the fixtures against glyphsLib's reading, the rules of the
// keys one by one, and bad, cut and oversized input.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <functional>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/palettes.h"
#include "fontdata/globalmetrics.h"
#include "glyphspeer.h"
#include "interchange/glyphsparser.h"
#include "support/fixtures.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/styleattributes.h"
#include "variation/variationaxes.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

// Three families, each saved in format 2 and format 3, so both readings of the masters, axes and
// names meet real sources. The peer comparison and the cut test below both walk this list.
const char* const kGlyphsFixtures[] = {"glyphs_dejavu_v2.glyphs",    "glyphs_dejavu_v3.glyphs",
                                       "glyphs_cantarell_v2.glyphs", "glyphs_cantarell_v3.glyphs",
                                       "glyphs_inter_v2.glyphs",     "glyphs_inter_v3.glyphs"};

// Both sides are reduced to plain lines: ours by GlyphsFontData from the imported font, the other
// by the Python peer reading the same file from disk. A rule that both the importer and the dump
// get wrong in the same way still shows here, since the peer shares no code with either.
TEST(GlyphsImport, FixturesGiveWhatGlyphsLibReads) {
  for (const char* name : kGlyphsFixtures) {
    SCOPED_TRACE(name);
    TFontContainer font;
    test::ImportGlyphsText(font, test::FixtureText(name));
    const std::vector<std::string> ours = test::NonEmptyLines(test::GlyphsFontData(font));
    const std::vector<std::string> peer = test::NonEmptyLines(test::PeerGlyphsFontData(test::FixturePath(name)));
    // The floor stops the test when the peer ran but printed next to nothing, before the two lists
    // are compared.
    ASSERT_GT(peer.size(), 10u);
    EXPECT_EQ(test::LineDifference(peer, ours), "");
  }
}

// The default master is the second of three here, so an importer that simply took the first would
// fail. The same master must also be the selected one and the one whose layer instance the font
// shows.
TEST(GlyphsImport, TheDefaultMasterIsTheVariableFontOrigin) {
  TFontContainer font;
  test::ImportGlyphsText(font, test::FixtureText("glyphs_inter_v3.glyphs"));
  const TFontMasters& masters = font.FontMasters();
  ASSERT_EQ(masters.Count(), 3);
  // Compared by address: the default is one of the list's own masters, not an equal copy.
  EXPECT_EQ(masters.DefaultMaster(), &masters[1]);
  EXPECT_TRUE(masters[1].Selected());
  EXPECT_EQ(font.LayerInstance().Layer(), &masters[1]);
  // The axes' ranges and defaults follow the masters, in user space.
  const TVariationAxis& weight = font.VariationAxes()[0];
  EXPECT_DOUBLE_EQ(weight.minValue, 100);
  EXPECT_DOUBLE_EQ(weight.defaultValue, 400);
  EXPECT_DOUBLE_EQ(weight.maxValue, 900);
  EXPECT_EQ(font.StyleAttributes().ElidedFallbackNames.GetDefaultName(), "Regular");
}

// A format 3 source (format 2 when aFormat is 2) with the root entries and
// masters given.
std::string GlyphsMini(const std::string& aRoot, const std::string& aMasters = "{id = m1;}", int aFormat = 3) {
  // Format 2 is marked by leaving the version entry out. The glyphs come before fontMaster in the
  // text, and aRoot goes in last, just before the closing brace, so each entry in it needs its own
  // semicolon. The memory tests below cut and splice this text by its exact spelling.
  return std::string("{") + (aFormat == 3 ? ".formatVersion = 3;" : "") +
         "familyName = Sans; unitsPerEm = 1000; versionMajor = 1; versionMinor = 0; glyphs = (); fontMaster = (" +
         aMasters + ");" + aRoot + "}";
}

// The entries are separated by commas and the result ends in a semicolon, so it can be joined to
// other root entries on either side.
std::string GlyphsParameters(const std::string& aEntries) { return "customParameters = (" + aEntries + ");"; }

// aSource with its first aFrom replaced by aTo.
std::string GlyphsWith(std::string aSource, const std::string& aFrom, const std::string& aTo) {
  // aFrom must occur in aSource: otherwise find gives npos and replace throws std::out_of_range.
  // This changes an entry GlyphsMini already writes, where adding it again through aRoot would
  // leave two with the same key.
  return aSource.replace(aSource.find(aFrom), aFrom.size(), aTo);
}

// Each case is a label, a small source and a check on the font it gives. The checks capture the
// helpers below by reference, which holds because the cases are run before this test returns.
TEST(GlyphsImport, TheRulesOfTheKeys) {
  const auto metrics = [](TFontContainer& f, int i) -> TVariationMetrics& { return f.FontMasters()[i].Metrics(); };
  const auto global = [](TFontContainer& f) -> TGlobalMetrics& { return f.GlobalMetrics(); };
  const std::string twoAxes = "axes = ({name = Weight; tag = wght;}, {name = Width; tag = wdth; hidden = 1;});";
  // The first two cases fix the revision's fraction, which is held in 65536ths: minor 5 means
  // 5/1000, and 0.005 * 65536 = 327.68 rounds to 328. Minor 1000 would be a whole unit and leaves
  // the fraction at 0. The winDescent pair shows that either sign in the source ends as a negative
  // value in the font.
  const std::vector<test::TGlyphsRuleCase> cases = {
      {"minor 5", GlyphsWith(GlyphsMini(""), "versionMinor = 0", "versionMinor = 5"),
       [&](TFontContainer& f) { EXPECT_EQ(global(f).fFontRevision.Minor, 328); }},
      {"minor 1000", GlyphsWith(GlyphsMini(""), "versionMinor = 0", "versionMinor = 1000"),
       [&](TFontContainer& f) { EXPECT_EQ(global(f).fFontRevision.Minor, 0); }},
      {"winDescent 250", GlyphsMini(GlyphsParameters("{name = winDescent; value = 250;}")),
       [&](TFontContainer& f) { EXPECT_EQ(metrics(f, 0).f_hcld, -250); }},
      {"winDescent -250", GlyphsMini(GlyphsParameters("{name = winDescent; value = -250;}")),
       [&](TFontContainer& f) { EXPECT_EQ(metrics(f, 0).f_hcld, -250); }},
      {"disabled hides later entries",
       GlyphsMini(GlyphsParameters("{name = typoLineGap; disabled = 1; value = 10;}, {name = typoLineGap; value = 20;},"
                                   "{name = typoAscender;}, {name = typoAscender; value = 30;}")),
       [&](TFontContainer& f) {
         // The disabled entry gives no value, yet it still counts as the entry found, so the 20
         // after it is not read and the gap stays 0.
         EXPECT_EQ(metrics(f, 0).f_hlgp, 0);
         // An entry without a value does not hide the next one, unlike the disabled entry above,
         // so the second typoAscender gives 30.
         EXPECT_EQ(metrics(f, 0).f_hasc, 30);
       }},
      {"code pages", GlyphsMini(GlyphsParameters("{name = codePageRanges; value = (1252, \"bit 29\", 437, 9999);}")),
       [&](TFontContainer& f) {
         // Code page 1252 is bit 0, and the text "bit 29" names its bit directly. 437 is bit 63,
         // which is bit 63 - 32 = 31 of the second word. 9999 is no known code page and sets
         // nothing.
         EXPECT_EQ(global(f).fCodePageRange1, (1u << 0) | (1u << 29));
         EXPECT_EQ(global(f).fCodePageRange2, 1u << 31);
       }},
      {"unicode ranges", GlyphsMini(GlyphsParameters("{name = unicodeRanges; value = (0, 33, 70, 127, 128);}")),
       [&](TFontContainer& f) {
         // Bits 0 to 127 are spread over four words of 32: 33 is bit 1 of the second (value 2), 70
         // is bit 6 of the third (value 64) and 127 is bit 31 of the fourth. 128 falls past the
         // last word and is dropped.
         EXPECT_EQ(global(f).fUnicodeRange1, 1u);
         EXPECT_EQ(global(f).fUnicodeRange2, 2u);
         EXPECT_EQ(global(f).fUnicodeRange3, 64u);
         EXPECT_EQ(global(f).fUnicodeRange4, 1u << 31);
       }},
      {"localized family names",
       GlyphsMini("properties = ({key = familyNames; values = ({language = dflt; value = Sans;}, "
                  "{language = DEU; value = Sanz;}, {language = xyz; value = X;});});"),
       [&](TFontContainer& f) {
         // The dflt entry becomes the default name and DEU goes under the Windows language id
         // 0x0407. The unknown language xyz is dropped without an error, which leaves two names of
         // the three.
         EXPECT_EQ(global(f).fFontName.GetDefaultName(), "Sans");
         EXPECT_EQ(global(f).fFontName.NameByLanguage(0x0407), "Sanz");
         EXPECT_EQ(global(f).fFontName.Count(), 2);
       }},
      {"vendor and typo metrics",
       GlyphsMini(GlyphsParameters("{name = \"Use Typo Metrics\"; value = 1;}, {name = vendorID; value = ABCDE;},"
                                   "{name = fsType; value = (1, 3);}")),
       [&](TFontContainer& f) {
         EXPECT_TRUE(global(f).fUseTypoMetrics);
         // A vendor ID is a tag of four characters, so the fifth letter is cut off.
         EXPECT_EQ(global(f).fVendID, TTag('A', 'B', 'C', 'D'));
         // fsType lists bit numbers, not a value: bits 1 and 3 give 2 + 8 = 10.
         EXPECT_EQ(global(f).fFontEmbedding, 10);
       }},
      {"palettes", GlyphsMini(GlyphsParameters("{name = \"Color Palettes\"; value = (((255,0,0,255),(0,128)));}")),
       [&](TFontContainer& f) {
         ASSERT_EQ(f.Palettes().Count(), 1);
         // The source gives red, green, blue, alpha, while the font keeps alpha in the top byte. A
         // pair is grey and alpha, so (0,128) is black at alpha 0x80.
         EXPECT_EQ(f.Palettes()[0].Items(0).Color, 0xFFFF0000u);
         EXPECT_EQ(f.Palettes()[0].Items(1).Color, 0x80000000u);
       }},
      {"axes and mappings",
       GlyphsMini(twoAxes + GlyphsParameters("{name = \"Axis Mappings\"; value = {wght = {900 = 200; 100 = 20;}; "
                                             "xxxx = {1 = 2;};};}"),
                  "{id = m1; axesValues = (20, 100);}, {id = m2; axesValues = (200, 50);}"),
       [&](TFontContainer& f) {
         // The mapping for xxxx matches no axis of the font; it neither adds an axis nor raises an
         // error.
         const TVariationAxes& axes = f.VariationAxes();
         ASSERT_EQ(axes.Count(), 2);
         EXPECT_TRUE(axes[1].axisHidden);
         EXPECT_EQ(axes[1].Names.GetDefaultName(), "Width");
         ASSERT_EQ(axes[0].AxisValueMaps.Count(), 2);
         EXPECT_DOUBLE_EQ(axes[0].AxisValueMaps[0].fromCoordinate, 100);  // put in order
         EXPECT_DOUBLE_EQ(axes[0].AxisValueMaps[0].toCoordinate, 20);
         EXPECT_EQ(f.FontMasters()[1].Coordinates().Values(), (std::vector<float>{200, 50}));
       }},
      {"format 2 without Axes", GlyphsMini("", "{id = m1; weightValue = 700;}", 2),
       [&](TFontContainer& f) {
         // Without an Axes parameter a format 2 source has no axes, so the master's weightValue
         // does not become a coordinate.
         EXPECT_EQ(f.VariationAxes().Count(), 0);
         EXPECT_EQ(f.FontMasters()[0].Coordinates().Count(), 0);
       }},
      {"format 2 coordinates",
       GlyphsMini(GlyphsParameters("{name = Axes; value = ({Name = Weight; Tag = wght;}, {Name = Width; Tag = wdth;},"
                                   "{Name = Italic; Tag = ital;});}"),
                  "{id = m1; weightValue = 700; widthValue = 80; italicAngle = 12; weight = Bold; width = Condensed;},"
                  "{id = m2; customValue = 5;}",
                  2),
       [&](TFontContainer& f) {
         // The values go to the axes in the order Axes lists them: weight, then width, and the
         // ital axis takes the 12 of italicAngle.
         EXPECT_EQ(f.FontMasters()[0].Coordinates().Values(), (std::vector<float>{700, 80, 12}));
         // A master without these keys gets 100 for weight and width and 0 for the third. Its
         // customValue of 5 does not reach the ital axis.
         EXPECT_EQ(f.FontMasters()[1].Coordinates().Values(), (std::vector<float>{100, 100, 0}));
         // In format 2 the master's name is put together from its weight and width words; the
         // "Master Name" parameter, in a later case, replaces both.
         EXPECT_EQ(f.FontMasters()[0].GetName(), "Bold Condensed");
         // The sign turns on import: a slant of 12 in the source is -12 in the font.
         EXPECT_DOUBLE_EQ(f.FontMasters()[0].MetricsEx().fItalicAngle, -12);
       }},
      {"format 3 short coordinates", GlyphsMini(twoAxes, "{id = m1; axesValues = (20);}"),
       [&](TFontContainer& f) { EXPECT_EQ(f.FontMasters()[0].Coordinates().Values(), (std::vector<float>{0, 0})); }},
      {"no origin: the first", GlyphsMini(GlyphsParameters("{name = \"Variable Font Origin\"; value = nope;}") +
                                              "note = \"hello\";",
                                          "{id = m1;}, {id = m2;}"),
       [&](TFontContainer& f) {
         // A Variable Font Origin that names no master is not an error, and the first master
         // becomes the default.
         EXPECT_EQ(f.FontMasters().DefaultMaster(), &f.FontMasters()[0]);
         // The note stands at the root of the source but is kept on the default master.
         EXPECT_EQ(f.FontMasters()[0].Note(), "hello");
       }},
      {"metric values",
       GlyphsMini("metrics = ({type = ascender;}, {type = \"x-height\";}, {filter = \"case == 3\"; type = \"x-height\";},"
                  "{type = descender;}, {type = \"italic angle\";});",
                  "{id = m1; metricValues = ({pos = 750;}, {pos = 500;}, {pos = 400;}, {pos = -250;}, {pos = 8.5;});},"
                  "{id = m2; metricValues = ({pos = 1;});}"),
       [&](TFontContainer& f) {
         // metricValues carry no names; each belongs to the entry of metrics at the same position.
         // The one ascender of 750 fills the typo, win and extended ascender alike.
         EXPECT_EQ(metrics(f, 0).f_hasc, 750);
         EXPECT_EQ(metrics(f, 0).f_hcla, 750);
         EXPECT_EQ(f.FontMasters()[0].MetricsEx().fAscender, 750);
         EXPECT_EQ(metrics(f, 0).f_xhgt, 500);  // not the small capitals' x-height
         EXPECT_EQ(metrics(f, 0).f_hdsc, -250);
         EXPECT_DOUBLE_EQ(f.FontMasters()[0].MetricsEx().fItalicAngle, -8.5);
         EXPECT_EQ(metrics(f, 1).f_hasc, 1);     // the values it has
         EXPECT_EQ(metrics(f, 1).f_hlgp, 0);     // the defaults for the others
         EXPECT_EQ(metrics(f, 1).f_xhgt, 500);   // 0.5 em
         EXPECT_EQ(metrics(f, 1).f_sbyo, 150);   // 0.15 em
         // No value is given for the underline, so this is a default too: -50 at 1000 units per
         // em.
         EXPECT_EQ(metrics(f, 1).f_undo, -50);
       }},
      {"instances",
       GlyphsMini(twoAxes + GlyphsParameters("{name = panose; value = (2,11,6,3,3,8,4,2,2,4);}") +
                      "instances = ({name = V; type = variable;}, {name = Bold; weightClass = Bold; "
                      "widthClass = SemiExpanded; axesValues = (700, 100);}, {name = Light; exports = 0; "
                      "weightClass = 300; widthClass = 3; customParameters = ({name = familyName; value = \"Sans Text\";});},"
                      "{name = Bold; properties = ({key = familyNames; value = \"Sans Condensed\";}, "
                      "{key = postscriptFontName; value = \"Sans-CondensedBold\";}, "
                      "{key = versionString; value = \"Version 2\";});}, {name = Bold; properties = ({key = "
                      "familyNames; value = Sansation;});});",
                  "{id = m1; axesValues = (400, 100);}"),
       [&](TFontContainer& f) {
         TVarInstances& instances = f.VarInstances();
         // Five entries are listed, but the one of type variable is no static instance and is left
         // out, so the indexes below are one less than in the source.
         ASSERT_EQ(instances.Count(), 4);
         // Both classes may be words, as here (Bold is 700, SemiExpanded is 6), or numbers, as in
         // the next instance.
         EXPECT_EQ(instances[0].WeightClass(), 700);
         EXPECT_EQ(instances[0].WidthClass(), 6);
         EXPECT_TRUE(instances[0].Include());
         // The instance has no panose of its own and takes the font's; SerifStyle is its second
         // digit.
         EXPECT_EQ(instances[0].Panose().SerifStyle, 11);
         EXPECT_EQ(instances[0].Coordinates().Values(), (std::vector<float>{700, 100}));
         // An instance with exports = 0 is kept in the list and only marked as not included.
         EXPECT_FALSE(instances[1].Include());
         EXPECT_EQ(instances[1].WeightClass(), 300);
         EXPECT_EQ(instances[1].WidthClass(), 3);
         EXPECT_EQ(instances[1].NameTypographicFamily().GetDefaultName(), "Sans Text");
         EXPECT_EQ(instances[1].Coordinates().Values(), (std::vector<float>{100, 100}));  // no axesValues
         // "Sans Condensed" is the font's family "Sans" plus a word, so the extra word moves into
         // the style name and no separate family is stored. "Sans Text" above came from a
         // familyName parameter instead and was kept whole.
         EXPECT_EQ(instances[2].StyleName().GetDefaultName(), "Condensed Bold");
         EXPECT_EQ(instances[2].NameTypographicFamily().Count(), 0);
         EXPECT_EQ(instances[2].NamePostScript().GetDefaultName(), "Sans-CondensedBold");
         EXPECT_EQ(instances[2].NameVersion().GetDefaultName(), "Version 2");
         EXPECT_EQ(instances[3].StyleName().GetDefaultName(), "Bold");  // Sansation is another family
         EXPECT_EQ(instances[3].NameTypographicFamily().GetDefaultName(), "Sansation");
       }},
      {"italic by the ital axis",
       GlyphsMini("axes = ({name = Italic; tag = ital;});", "{id = m1; axesValues = (1);}, {id = m2; axesValues = (0);}"),
       [&](TFontContainer& f) { EXPECT_EQ(f.StyleAttributes().ElidedFallbackNames.GetDefaultName(), "Italic"); }},
      {"format 2 names", GlyphsMini("copyright = \"(c) Me\"; designer = Me; manufacturer = Us;", "{id = m1;}", 2),
       [&](TFontContainer& f) {
         EXPECT_EQ(global(f).fNameCopyright.GetDefaultName(), "(c) Me");
         // The source's manufacturer is the font's vendor name.
         EXPECT_EQ(global(f).fNameVendor.GetDefaultName(), "Us");
       }},
      {"format 2 Master Name", GlyphsMini("", "{id = m1; weight = Bold; customParameters = ({name = \"Master Name\"; "
                                              "value = Fat;});}", 2),
       [&](TFontContainer& f) { EXPECT_EQ(f.FontMasters()[0].GetName(), "Fat"); }},
      {"date", GlyphsMini("date = \"2019-04-29 13:20:10 +0000\";"),
       [&](TFontContainer& f) {
         // The one date of the source fills both fields, in seconds since 1904.
         EXPECT_EQ(global(f).fCreated, 3639388810);
         EXPECT_EQ(global(f).fModified, 3639388810);
       }},
  };
  test::CheckGlyphsRuleCases(cases);
}

// The first four sources add the keys step by step, which fixes the order in which missing ones
// are named: unitsPerEm, familyName, fontMaster, glyphs. The sources with a bad unitsPerEm also
// lack familyName, so they show that a value is converted before the next key is looked for.
TEST(GlyphsImport, MissingKeysAndBadValuesAreNamed) {
  struct TCase {
    std::string fSource;
    const char* fMessage;
  };
  const TCase cases[] = {
      {"{}", "Key unitsPerEm not found."},
      {"{unitsPerEm = 1000;}", "Key familyName not found."},
      {"{unitsPerEm = 1000; familyName = A; versionMajor = 1; versionMinor = 0;}", "Key fontMaster not found."},
      {"{unitsPerEm = 1000; familyName = A; versionMajor = 1; versionMinor = 0; fontMaster = ();}",
       "Key glyphs not found."},
      {GlyphsMini("", "{name = x;}"), "Key id not found in fontMaster -> . ("},
      {GlyphsMini("instances = ({exports = 1;});"), "Key name not found in instances -> . ("},
      {"{unitsPerEm = many;}", "'many' is not a valid integer value"},
      {"{unitsPerEm = 0;}", "unitsPerEm 0 is outside 16 to 16384"},
      {GlyphsWith(GlyphsMini(""), "versionMajor = 1", "versionMajor = 70000"),
       "versionMajor 70000 is out of range"},
      {GlyphsMini("axes = ({name = W;});"), "Key tag not found in axes -> . ("},
  };
  for (const TCase& c : cases) {
    TFontContainer font;
    const std::string message = test::ExceptionMessage([&] { test::ImportGlyphsText(font, c.fSource); });
    // Looked for as a part of the message: the path errors go on with a position after the "(",
    // which the table leaves out.
    EXPECT_NE(message.find(c.fMessage), std::string::npos) << c.fSource << "\n" << message;
  }
  // The syntax error reaches the compiler output with its place.
  std::vector<std::string> messages;
  TFontContainer font;
  EXPECT_NE(test::ExceptionMessage([&] { test::ImportGlyphsText(font, "{a = 1;\nb = 2 c;}", &messages); }), "");
  // One fault gives exactly one message. The second line is "b = 2 c;}", and its c, where the
  // semicolon should be, is the 7th character.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "[Error] (2: 7): Syntax error: \";\" expected but \"c\" found");
}

TEST(GlyphsImport, SourcesCutAtAnyByteFailCleanly) {
  // Every cut is refused with an error (or, past the root's end, read);
  // the font's update bracket is closed each time.
  for (const char* name : kGlyphsFixtures) {
    const std::string text = test::FixtureText(name);
    // Every byte in the full sweep; else some 800 cuts a file.
    const size_t step = test::FullSweep() ? 1 : text.size() / 797;
    // The cut is the length kept, so it starts with the empty text and stops one byte short of the
    // whole. A file of 797,000 bytes is cut every 1,000 bytes. A fixture needs at least 797 bytes,
    // or the step would be 0.
    for (size_t cut = 0; cut < text.size(); cut += step) {
      TFontContainer font;
      try {
        test::ImportGlyphsText(font, text.substr(0, cut));
        // Reading without an error is accepted only when the kept part contains the last closing
        // brace. With that brace at index 99, a cut of 100 may be read and a cut of 99 must be
        // refused.
        EXPECT_GT(cut, text.rfind('}')) << name << " cut at " << cut;
      } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()), "") << name << " cut at " << cut;
      }
      // Checked after success and after failure alike, since an exception on the way out must not
      // leave the font in its updating state.
      ASSERT_FALSE(font.IsUpdating()) << name << " cut at " << cut;
    }
  }
}

// On Linux ru_maxrss is the process's highest resident size so far, in kilobytes. It never falls,
// so the difference of two readings counts only what went beyond the highest level already
// reached.
long GlyphsPeakResidentKB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(GlyphsImport, AHugeTextCostsASmallMultipleOfItsSize) {
  // A note of 100 MB: read, kept as the default master's note.
  const size_t size = size_t{100} << 20;
  const std::string tail = GlyphsMini("note = \"\";");
  std::string source;
  // Room for the whole text is taken at once: growing by reallocation would hold two copies for a
  // moment and lift the peak before the first reading.
  source.reserve(tail.size() + size);
  // The frame ends in two quotes, a semicolon and a brace. Dropping its last three characters
  // leaves the opening quote, and the same three are put back after the filling.
  source.append(tail, 0, tail.size() - 3).append(size, 'n').append("\";}");
  // Read after the source is built, so the text itself is not counted as growth.
  const long before = GlyphsPeakResidentKB();
  {
    TFontContainer font;
    test::ImportGlyphsText(font, source);
    EXPECT_EQ(font.FontMasters()[0].Note().size(), size);
  }
  const long grown = GlyphsPeakResidentKB() - before;
  // Six times the text: 6 * 102,400 = 614,400 KB for the note of 100 MB. The font is gone by now,
  // but the peak still shows what it took.
  EXPECT_LT(grown, static_cast<long>(6 * size / 1024)) << grown << " KB";
}

TEST(GlyphsImport, TooManyMastersAreRefusedBeforeTheirLayers) {
  // 1,000 masters over 3,000 glyphs with a layer each: refused at the cap,
  // the glyphs' layers never held all at once.
  std::string masters, layers;
  // The ids m0 to m999 are shared with the layers below, so each layer refers to a master that the
  // source really lists.
  for (int m = 0; m < 1000; ++m) masters += "{id = m" + std::to_string(m) + ";},";
  for (int m = 0; m < 1000; ++m) layers += "{layerId=m" + std::to_string(m) + ";width=5;},";
  const std::string frame = GlyphsMini("", masters);
  // The 10 is the length of "glyphs = (", which puts the splice just inside the parenthesis. As
  // the glyphs stand before fontMaster, all the layers come earlier in the text than the masters
  // that exceed the cap.
  const size_t at = frame.find("glyphs = (") + 10;
  std::string source;
  // The 40 covers the wrapping of a glyph, at most 34 characters with a four-digit number. One
  // glyph's layers take about 23,900 bytes, so the source comes to some 72 MB.
  source.reserve(frame.size() + 3000 * (layers.size() + 40));
  source.append(frame, 0, at);
  for (int g = 0; g < 3000; ++g) source.append("{glyphname = g" + std::to_string(g) + "; layers = (").append(layers).append(");},");
  source.append(frame, at, std::string::npos);
  const long before = GlyphsPeakResidentKB();
  TFontContainer font;
  EXPECT_NE(test::ExceptionMessage([&] { test::ImportGlyphsText(font, source); })
                .find("More than " + std::to_string(kMaxGlyphsMasters) + " masters, at line 1"),
            std::string::npos);
  const long grown = GlyphsPeakResidentKB() - before;
  // The bound is five times the text's size, while the source describes 3,000,000 layers; keeping
  // an object for each until the masters are counted would go past it.
  EXPECT_LT(grown, static_cast<long>(5 * source.size() / 1024)) << grown << " KB for " << source.size() << " bytes";
}

}  // namespace
}  // namespace vf
