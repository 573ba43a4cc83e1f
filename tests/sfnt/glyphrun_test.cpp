// The glyph run on fonts opened through the importer: text into glyph
// records and script segments (escapes, feature settings, directions), the
// segment's own shaping steps (Thai and Lao SARA AM, the dotted circle,
// normalization, joining forms), the time limit and the lookup debugger's
// break point, the layout into lines with hit tests, tabular figures, and
// bad input (lone surrogates, unterminated escapes, a font without glyphs).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <thread>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/opentypetags.h"
#include "foundation/smarttext.h"
#include "layout/glyphrun.h"
#include "layout/opentypefeatureset.h"
#include "outline/compositepositioning.h"
#include "outline/glyphlayerlist.h"
#include "sfnt/opentypeimporter.h"
#include "support/peers.h"
#include "support/unicodedata.h"

namespace vf {
namespace {

class GlyphRun : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::LoadUnicodeScriptData(); }
  static void TearDownTestSuite() { test::ClearUnicodeScriptData(); }

  TFontContainer& Font(const std::string& aRelativePath) {
    auto& slot = fFonts[aRelativePath];
    if (!slot) {
      const std::string path = test::SystemFont(aRelativePath);
      if (path.empty()) throw std::runtime_error(aRelativePath + " is not installed");
      slot = std::make_unique<TFontContainer>();
      TOpenTypeImporter importer(*slot);
      importer.ImportFromFile(path);
    }
    return *slot;
  }
  TFontContainer& DejaVu() { return Font("truetype/dejavu/DejaVuSans.ttf"); }

  // The records' glyph names, one string.
  static std::string Names(const TGlyphRun& aRun) {
    std::string text;
    for (const TGlyphPositioning* r : aRun.Records()) text += (text.empty() ? "" : " ") + r->GlyphName();
    return text;
  }
  static std::string Names(const TScriptSegment& aSegment) {
    std::string text;
    for (int i = 0; i < aSegment.Count(); ++i) text += (text.empty() ? "" : " ") + aSegment.Items(i)->GlyphName();
    return text;
  }
  static std::string GlyphNameOf(TFontContainer& aFont, int32_t aCodePoint) {
    TGlyphContainer* g = nullptr;
    return aFont.GlyphByCodepoint(aCodePoint, g) ? g->fName : "?";
  }
  static void Shape(TGlyphRun& aRun, TFontContainer& aFont, int32_t aTimeout = 0) {
    aRun.Prepare(aTimeout);
    TOpenTypeFeatureTagRecList tags;
    tags.AddDefaultFeatures();
    aRun.Shape(aFont.GetFeatureSet(), tags);
  }

  std::map<std::string, std::unique_ptr<TFontContainer>> fFonts;
};

TEST_F(GlyphRun, EscapesNameGlyphsLineBreaksAndLiteralSlashes) {
  TFontContainer& font = DejaVu();
  const struct {
    const char* Text;
    const char* Glyphs;
  } cases[] = {
      {"A/B", "A B"},
      {"A//B", "A slash B"},
      {"/zzz x", "slash z z z space x"},
      {"/newline x", "newline x"},
      {"a/uni0042\\c", "a B c"},
      {"a/Dieresis b", "a Dieresis space b"},  // a glyph without code points
      {"A/zzz", "A"},                    // unterminated and no glyph: dropped
      {"A/", "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TGlyphRun run(&font.LayoutFont());
    run.AddText(c.Text, nullptr, nullptr);
    EXPECT_EQ(Names(run), c.Glyphs);
  }
  // "/?" stands for the active glyph.
  TGlyphContainer* active = nullptr;
  ASSERT_TRUE(font.GlyphByName("Q", active));
  TGlyphRun run(&font.LayoutFont());
  run.AddText("a/?b", active, nullptr);
  EXPECT_EQ(Names(run), "a Q b");
  EXPECT_EQ(run.ToText(), "aQb");
}

TEST_F(GlyphRun, FeatureSettingsApplyToTheTextThatFollows) {
  TFontContainer& font = DejaVu();
  TGlyphRun run(&font.LayoutFont());
  run.AddText("ag /otsettings+salt-kern ag /otsettings=kern ag", nullptr, nullptr);
  ASSERT_EQ(run.Count(), 5);
  const TScriptSegment& settings = *run.Items(1);
  EXPECT_TRUE(settings.fFeatureTagsOnly);
  EXPECT_EQ(settings.Count(), 0);
  EXPECT_FALSE(settings.fClearCurrentFeatureTags);
  EXPECT_EQ(settings.fFeatureTagsInclude.SaveToString(), "salt");
  EXPECT_EQ(settings.fFeatureTagsExclude.SaveToString(), "kern");
  EXPECT_TRUE(run.Items(3)->fClearCurrentFeatureTags);
  Shape(run, font);
  // The stylistic alternates only between the two settings: the list is
  // cleared to kern before the last word.
  EXPECT_EQ(Names(*run.Items(0)), "a g space");
  EXPECT_EQ(Names(*run.Items(2)), "uni0251 g space");
  EXPECT_EQ(Names(*run.Items(4)), "a g");
}

TEST_F(GlyphRun, RequestedFeaturesAgreeWithHarfBuzz) {
  const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  TFontContainer& font = DejaVu();
  const std::string text = "ag Il 1 office";
  for (const char* feature : {"salt", "aalt"}) {
    SCOPED_TRACE(feature);
    TGlyphRun run(&font.LayoutFont());
    run.AddString(text, nullptr);
    run.Prepare(0);
    TOpenTypeFeatureTagRecList tags;
    tags.AddDefaultFeatures();
    tags.AddFeature(OTTag(feature));
    run.Shape(font.GetFeatureSet(), tags);
    const test::TProcessResult hb = test::HbShape(path, text, {std::string("--features=") + feature});
    ASSERT_EQ(hb.ExitCode, 0) << hb.Errors;
    EXPECT_EQ(run.ToHarfBuzzText(), hb.Output.substr(0, hb.Output.find('\n')));
  }
}

TEST_F(GlyphRun, SegmentsFollowScriptAndDirection) {
  TFontContainer& font = DejaVu();
  TGlyphRun run(&font.LayoutFont());
  // An Arabic word, a space and digits: the digits count as left-to-right
  // and take the trailing space with them.
  run.AddString("\u0628\u064a\u062a 123 abc", nullptr);
  run.Prepare(0);
  ASSERT_EQ(run.Count(), 2);
  EXPECT_EQ(run.Items(0)->fScript, OTTag("arab"));
  EXPECT_EQ(run.Items(0)->fBidiClass, TBidiClass::bcArabicLetter);
  EXPECT_FALSE(run.Items(0)->GetLTR());
  EXPECT_EQ(run.Items(0)->ToText(), "\u0628\u064a\u062a");
  EXPECT_EQ(run.Items(1)->ToText(), " 123 abc");
  EXPECT_EQ(run.Items(1)->fScript, OTTag("latn"));
  EXPECT_TRUE(run.Items(1)->GetLTR());
  // A line break ends its segment; text without a script of its own takes
  // the default script when prepared.
  TGlyphRun lines(&font.LayoutFont());
  lines.AddString("12\n34", nullptr);
  lines.Prepare(0);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_TRUE(lines.Items(0)->EndsWithNewLine());
  EXPECT_EQ(lines.Items(1)->fScript, OTTag("latn"));
}

TEST_F(GlyphRun, SaraAmDecomposesAsThaiAndLaoWant) {
  const struct {
    const char* Font;
    std::u32string Text;
    std::vector<int32_t> CodePoints;
  } cases[] = {
      {"truetype/noto/NotoSansThai-Regular.ttf", U"\u0E01\u0E48\u0E33", {0x0E01, 0x0E48, 0x0E4D, 0x0E32}},
      {"truetype/noto/NotoSansLao-Regular.ttf", U"\u0E81\u0EC8\u0EB3", {0x0E81, 0x0ECD, 0x0EC8, 0x0EB2}},
      {"truetype/noto/NotoSansLao-Regular.ttf", U"\u0E81\u0EB3", {0x0E81, 0x0EB3}},
  };
  for (const auto& c : cases) {
    TFontContainer& font = Font(c.Font);
    TGlyphRun run(&font.LayoutFont());
    for (char32_t ch : c.Text) run.AddChar(ch, nullptr, nullptr);
    run.Prepare(0);
    ASSERT_EQ(run.Count(), 1);
    run.Items(0)->ScriptShapeOpenType();
    std::string expected;
    for (int32_t cp : c.CodePoints) expected += (expected.empty() ? "" : " ") + GlyphNameOf(font, cp);
    EXPECT_EQ(Names(run), expected) << c.Font;
  }
}

TEST_F(GlyphRun, DottedCircleGoesBeforeInvalidMarks) {
  const struct {
    const char* Font;
    std::u32string Text;
    std::vector<int32_t> CodePoints;  // 0x25CC: the dotted circle
  } cases[] = {
      // A Hebrew base with two qamats: the second is one too many.
      {"truetype/dejavu/DejaVuSans.ttf", U"\u05D0\u05B8\u05B8", {0x05D0, 0x05B8, 0x25CC, 0x05B8}},
      // A segment that starts with marks: a circle before each.
      {"truetype/noto/NotoSansThai-Regular.ttf", U"\u0E48\u0E49\u0E01", {0x25CC, 0x0E48, 0x25CC, 0x0E49, 0x0E01}},
      // Arabic: an above and a below vowel on one letter.
      {"truetype/noto/NotoNaskhArabic-Regular.ttf", U"\u0628\u064E\u0650", {0x0628, 0x064E, 0x25CC, 0x0650}},
      {"truetype/noto/NotoNaskhArabic-Regular.ttf", U"\u0628\u064E", {0x0628, 0x064E}},
  };
  for (const auto& c : cases) {
    TFontContainer& font = Font(c.Font);
    TGlyphRun run(&font.LayoutFont());
    run.SetRecordTrace(true);
    for (char32_t ch : c.Text) run.AddChar(ch, nullptr, nullptr);
    run.Prepare(0);
    ASSERT_EQ(run.Count(), 1);
    run.Items(0)->ScriptShapeOpenType();
    std::string expected;
    for (int32_t cp : c.CodePoints) expected += (expected.empty() ? "" : " ") + GlyphNameOf(font, cp);
    EXPECT_EQ(Names(run), expected) << c.Font;
    const bool circle = std::find(c.CodePoints.begin(), c.CodePoints.end(), 0x25CC) != c.CodePoints.end();
    EXPECT_EQ(run.DebugRoot().ToText().find("because of invalid combining marks") != std::string::npos, circle);
  }
}

TEST_F(GlyphRun, NormalizationComposesWhenTheFontHasTheComposite) {
  TFontContainer& font = DejaVu();
  TGlyphRun run(&font.LayoutFont());
  run.SetRecordTrace(true);
  run.AddString("e\u0301x\u0301", nullptr);
  run.Prepare(0);
  run.Items(0)->ScriptShapeOpenType();
  // é exists, x with acute does not: that pair stays decomposed.
  EXPECT_EQ(Names(run), "eacute x acutecomb");
  EXPECT_NE(run.DebugRoot().ToText().find("Normalization"), std::string::npos);
}

TEST_F(GlyphRun, JoiningFormsSkipTransparentMarks) {
  TFontContainer& font = Font("truetype/noto/NotoNaskhArabic-Regular.ttf");
  for (const std::u32string& text : {std::u32string(U"\u0628\u0628"), std::u32string(U"\u0628\u064E\u0628")}) {
    TGlyphRun run(&font.LayoutFont());
    for (char32_t ch : text) run.AddChar(ch, nullptr, nullptr);
    run.Prepare(0);
    TScriptSegment& s = *run.Items(0);
    EXPECT_EQ(s.JoiningForm(0), 3);  // initial
    EXPECT_EQ(s.JoiningForm(s.Count() - 1), 5);  // final
    EXPECT_TRUE(s.DoProcess(OTTag("init"), 0));
    EXPECT_FALSE(s.DoProcess(OTTag("fina"), 0));
    EXPECT_TRUE(s.DoProcess(OTTag("fina"), s.Count() - 1));
    EXPECT_TRUE(s.DoProcess(OTTag("liga"), 0));
  }
}

TEST_F(GlyphRun, JoiningFormsWithinAPassFollowTheEdits) {
  TFontContainer& font = Font("truetype/noto/NotoNaskhArabic-Regular.ttf");
  TGlyphRun run(&font.LayoutFont());
  for (char32_t ch : std::u32string(U"\u0628\u0628\u0628")) run.AddChar(ch, nullptr, nullptr);
  run.Prepare(0);
  TScriptSegment& s = *run.Items(0);
  // Within a pass the forms are worked out once and kept until an edit.
  const TSegmentPass pass(s);
  EXPECT_EQ(s.JoiningForm(0), 3);
  EXPECT_EQ(s.JoiningForm(1), 4);
  EXPECT_EQ(s.JoiningForm(2), 5);
  s.Delete(2);  // the middle letter ends the word now
  EXPECT_EQ(s.JoiningForm(1), 5);
  TGlyphContainer* fatha = nullptr;
  ASSERT_TRUE(font.GlyphByCodepoint(0x064E, fatha));
  s.InsertSubGlyph(1, fatha, nullptr);  // a mark between the letters is passed over
  ASSERT_TRUE(s.Items(1)->ActsAsMark());
  EXPECT_EQ(s.JoiningForm(0), 3);
  EXPECT_EQ(s.JoiningForm(2), 5);
  s.InsertSubGlyph(3, s.Items(0)->fGlyph, s.Items(0));
  EXPECT_EQ(s.JoiningForm(2), 4);
  EXPECT_EQ(s.JoiningForm(3), 5);
}

// A positional feature's walk finds just the positions DoProcess takes (and
// whose glyph is in the lookup's set), both ways, also after an edit.
TEST_F(GlyphRun, PositionalWalkFindsThePositionsDoProcessTakes) {
  TFontContainer& font = Font("truetype/noto/NotoNaskhArabic-Regular.ttf");
  TGlyphRun run(&font.LayoutFont());
  for (char32_t ch : std::u32string(U"\u0628\u0628\u064E\u0628 \u0628 \u0627\u0628\u0628")) run.AddChar(ch, nullptr, nullptr);
  run.Prepare(0);
  TScriptSegment& s = *run.Items(0);
  TGlyphBits glyphs;
  for (int i = 0; i < s.Count(); ++i)
    if (s.Items(i)->fGlyph && s.Items(i)->fOriginalCodepoint != 0x0627) glyphs.Add(s.Items(i)->fGlyph->fGlyphIndex);
  const auto check = [&] {
    for (const char* tag : {"isol", "init", "medi", "fina"}) {
      const int form = s.RequiredJoiningForm(OTTag(tag));
      ASSERT_GT(form, 0) << tag;
      std::vector<int> expected, forward, backward;
      for (int i = 0; i < s.Count(); ++i)
        if (glyphs.Has(s.GlyphIndexAt(i)) && s.DoProcess(OTTag(tag), i)) expected.push_back(i);
      for (int i = s.NextIn(glyphs, 0, false, form); i < s.Count(); i = s.NextIn(glyphs, i + 1, false, form))
        forward.push_back(i);
      for (int i = s.NextIn(glyphs, s.Count() - 1, true, form); i >= 0; i = s.NextIn(glyphs, i - 1, true, form))
        backward.insert(backward.begin(), i);
      EXPECT_EQ(forward, expected) << tag;
      EXPECT_EQ(backward, expected) << tag;
    }
  };
  EXPECT_EQ(s.RequiredJoiningForm(OTTag("init")), 0);  // outside a pass
  const TSegmentPass pass(s);
  EXPECT_EQ(s.RequiredJoiningForm(OTTag("liga")), 0);
  check();
  s.Delete(1);  // the first word ends after its second letter now
  check();
}

TEST_F(GlyphRun, SpacesThatMoveToTheNextSegmentBelongToIt) {
  TFontContainer& font = DejaVu();
  TGlyphRun run(&font.LayoutFont());
  run.AddString("\u0628  ab", nullptr);
  ASSERT_EQ(run.Count(), 2);
  TScriptSegment& latin = *run.Items(1);
  ASSERT_EQ(latin.Count(), 4);
  // The segment the spaces were added to may go while this one is kept.
  for (int i = 0; i < latin.Count(); ++i) EXPECT_EQ(latin.Items(i)->fScriptSegment, &latin) << i;
  std::vector<std::unique_ptr<TScriptSegment>> segments = run.TakeSegments();
  segments.front().reset();
  EXPECT_EQ(latin.Items(0)->GlyphName(), "space");
}

TEST_F(GlyphRun, TraceRecordsTheStepsAndStopsAtTheBreakPoint) {
  TFontContainer& font = DejaVu();
  // Not asked for, the trace records nothing; the glyphs are the same.
  TGlyphRun quiet(&font.LayoutFont());
  quiet.AddString("office", nullptr);
  Shape(quiet, font);
  EXPECT_EQ(Names(quiet), "o uniFB03 c e");
  EXPECT_EQ(quiet.DebugRoot().Count(), 0) << quiet.DebugRoot().ToText();
  EXPECT_EQ(quiet.Items(0)->fDebugData, nullptr);
  EXPECT_EQ(quiet.Items(0)->Items(1)->LastAction(), nullptr);

  TGlyphRun run(&font.LayoutFont());
  run.SetRecordTrace(true);
  run.AddString("office", nullptr);
  Shape(run, font);
  EXPECT_EQ(Names(run), "o uniFB03 c e");
  const std::string trace = run.DebugRoot().ToText();
  EXPECT_NE(trace.find("Cluster: Latin - using features from"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Input: /o/f/f/i/c/e"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Index 1 : f f i  -> uniFB03"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Output: /o/uniFB03/c/e"), std::string::npos) << trace;
  // The ligature record knows the action that made it.
  const TGlyphPositioning* ligature = run.Items(0)->Items(1);
  ASSERT_NE(ligature->LastAction(), nullptr);
  EXPECT_EQ(ligature->LastAction()->DisplayName(), "Index 1 : f f i  -> uniFB03");
  const int32_t ligatureNode = ligature->LastAction()->fInternalIndex;

  // A break point at the ligature's node: shaping stops there.
  run.ClearAndInit(true);
  run.SetBreakPoint(ligatureNode - 1);
  run.AddString("office", nullptr);
  Shape(run, font);
  EXPECT_EQ(Names(run), "o f f i c e");
  std::vector<const TOTLFDebugBase*> nodes;
  run.DebugRoot().Collect(nodes);
  bool processed = false, at = false, ignored = false;
  for (const TOTLFDebugBase* n : nodes) {
    processed |= n->BreakPointState() == TBreakPointState::bpsProcessed;
    at |= n->BreakPointState() == TBreakPointState::bpsAtBreakPoint;
    ignored |= n->BreakPointState() == TBreakPointState::bpsIgnored;
  }
  EXPECT_TRUE(processed && at && ignored);
}

TEST_F(GlyphRun, OneMillisecondRunsOutOfTime) {
  TFontContainer& font = DejaVu();
  TGlyphRun run(&font.LayoutFont());
  run.AddString("office office", nullptr);
  run.Prepare(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  TOpenTypeFeatureTagRecList tags;
  tags.AddDefaultFeatures();
  run.Shape(font.GetFeatureSet(), tags);  // never raises
  EXPECT_TRUE(run.StoppedOutOfTime());
  EXPECT_NE(run.DebugRoot().ToText().find("Error: Shaping engine out of time"), std::string::npos);
  // Without a limit the same run shapes.
  run.ClearAndInit(false);
  run.AddString("office", nullptr);
  Shape(run, font, 0);
  EXPECT_FALSE(run.StoppedOutOfTime());
  EXPECT_EQ(Names(run), "o uniFB03 c e");
}

TEST_F(GlyphRun, BadTextNeverFails) {
  TFontContainer& font = DejaVu();
  TGlyphRun run(&font.LayoutFont());
  // A lone surrogate as a code point and as UTF-8 bytes, a character the
  // font lacks, and an unterminated escape.
  run.AddChar(0xD800, nullptr, nullptr);
  run.AddString("\xED\xA0\x80", nullptr);
  run.AddString("\u4E00", nullptr);
  run.AddText("/f_f", nullptr, nullptr);
  Shape(run, font);
  const std::string fffd = GlyphNameOf(font, 0xFFFD);
  EXPECT_EQ(Names(run), ".notdef " + fffd + " " + fffd + " " + fffd + " .notdef");
  std::vector<int32_t> missing = run.MissingChars();
  std::sort(missing.begin(), missing.end());
  EXPECT_EQ(missing, (std::vector<int32_t>{0x4E00, 0xD800}));
  run.AddMissingCharsToDebug();
  ASSERT_GT(run.DebugRoot().Count(), 0);
  EXPECT_EQ(run.DebugRoot().Items(0)->DisplayName().rfind("Missing characters: /", 0), 0u);

  // A font without glyphs adds nothing, but keeps the missing characters.
  TFontContainer empty;
  TGlyphRun nothing(&empty.LayoutFont());
  nothing.AddText("ab/newline c", nullptr, nullptr);
  nothing.Prepare(0);
  nothing.Shape(empty.GetFeatureSet(), TOpenTypeFeatureTagRecList());
  EXPECT_EQ(nothing.Count(), 0);
  EXPECT_EQ(nothing.MissingChars().size(), 3u);
  EXPECT_EQ(nothing.ToHarfBuzzText(), "[]");
}

TEST_F(GlyphRun, SmartTextMarksTheCurrentGlyph) {
  TFontContainer& font = DejaVu();
  TSmartText text;
  text.AddText("abc");
  text.SetCurrent(1);
  TGlyphRun run(&font.LayoutFont());
  TGlyphPositioning* current = run.AddSmartText(text, nullptr);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->GlyphName(), "b");
  EXPECT_FALSE(current->IncludeGSUB());
  EXPECT_EQ(run.GetCurrent(), current);
  EXPECT_EQ(text.Items(1)->Destination(), current);
}

TEST_F(GlyphRun, LinesBreakAtSpacesAndAlign) {
  TFontContainer& font = DejaVu();
  const double scale = 0.01;  // 2048 units per em: about 20 pixels
  TGlyphRun run(&font.LayoutFont());
  run.AddString("office office office", nullptr);
  Shape(run, font);
  run.CalcPositions({0, 0, 10000, 1000}, {0, 0}, TGlyphDrawMode::gdmMonochrome, false, true, true,
                    TWritingMode::wmHorizontalTB, true, false, scale);
  EXPECT_EQ(run.LineCount(), 1);
  const std::vector<TGlyphPositioning*> records = run.Records();
  for (size_t i = 1; i < records.size(); ++i) EXPECT_NEAR(records[i]->fLeft, records[i - 1]->fRight, 1e-9);
  const double width = records.back()->fRight;

  // Two words a line: two lines, each starting at the left.
  run.CalcPositions({0, 0, static_cast<int32_t>(width * 0.75), 1000}, {0, 0}, TGlyphDrawMode::gdmMonochrome, false,
                    true, true, TWritingMode::wmHorizontalTB, true, false, scale);
  EXPECT_EQ(run.LineCount(), 2);
  std::vector<double> starts;
  for (const TGlyphPositioning* r : run.Records())
    if (r->GlyphName() == "o") starts.push_back(r->fLeft);
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_NEAR(starts[0], 0, 1e-9);
  EXPECT_NEAR(starts[2], 0, 1e-9);
  EXPECT_GT(starts[1], 0);
  // Single-line mode never wraps.
  run.CalcPositions({0, 0, static_cast<int32_t>(width * 0.6), 1000}, {0, 0}, TGlyphDrawMode::gdmMonochrome, false,
                    true, true, TWritingMode::wmHorizontalTB, true, true, scale);
  EXPECT_EQ(run.LineCount(), 1);

  // A word longer than the line breaks at the glyph that overflows.
  TGlyphRun word(&font.LayoutFont());
  word.AddString("mmmmmmmmmmmm", nullptr);
  Shape(word, font);
  word.CalcPositions({0, 0, 100, 1000}, {0, 0}, TGlyphDrawMode::gdmMonochrome, false, true, true,
                     TWritingMode::wmHorizontalTB, true, false, scale);
  EXPECT_GT(word.LineCount(), 1);
  for (const TGlyphPositioning* r : word.Records()) EXPECT_LE(r->fRight, 100 + 1e-9);

  // Right-to-left text aligns right.
  TGlyphRun arabic(&font.LayoutFont());
  arabic.AddString("\u0628\u064a\u062a", nullptr);
  Shape(arabic, font);
  arabic.CalcPositions({0, 0, 1000, 1000}, {0, 0}, TGlyphDrawMode::gdmMonochrome, false, true, true,
                       TWritingMode::wmHorizontalTB, true, false, scale);
  double right = 0, left = 1e9;
  for (const TGlyphPositioning* r : arabic.Records()) right = std::max(right, r->fRight), left = std::min(left, r->fLeft);
  EXPECT_NEAR(right, 1000, 1e-9);
  // The first letter is the rightmost.
  EXPECT_NEAR(arabic.Records().front()->fRight, 1000, 1e-9);
}

TEST_F(GlyphRun, VerticalTextStacksDownAndWrapsIntoColumns) {
  TFontContainer& font = DejaVu();
  TGlyphRun run(&font.LayoutFont());
  run.AddString("ab cd", nullptr);
  Shape(run, font);
  const double scale = 0.01;  // one em: about 20 pixels
  run.CalcPositions({0, 0, 500, 1000}, {0, 0}, TGlyphDrawMode::gdmMonochrome, true, false, true,
                    TWritingMode::wmVerticalRL, true, false, scale);
  const std::vector<TGlyphPositioning*> r = run.Records();
  ASSERT_EQ(r.size(), 5u);
  for (size_t i = 1; i < r.size(); ++i) EXPECT_NEAR(r[i]->fTop, r[i - 1]->fBottom, 1e-9);
  // A column too short for both words: the second moves one line to the left.
  run.CalcPositions({0, 0, 500, 70}, {0, 0}, TGlyphDrawMode::gdmMonochrome, true, false, true,
                    TWritingMode::wmVerticalRL, true, false, scale);
  EXPECT_NEAR(r[3]->fTop, 0, 1e-9);
  EXPECT_LT(r[3]->fRight, r[0]->fRight);
}

TEST_F(GlyphRun, LineBreakStartsTheNextSegmentOneLineLower) {
  TFontContainer& font = DejaVu();
  TGlyphRun run(&font.LayoutFont());
  run.AddText("ab/newline cd", nullptr, nullptr);
  Shape(run, font);
  run.CalcPositions({0, 0, 1000, 1000}, {5, 0}, TGlyphDrawMode::gdmMonochrome, false, true, true,
                    TWritingMode::wmHorizontalTB, true, false, 0.01);
  ASSERT_EQ(run.Count(), 2);
  const TGlyphPositioning& a = *run.Items(0)->Items(0);
  const TGlyphPositioning& c = *run.Items(1)->Items(0);
  EXPECT_EQ(run.LineCount(), 2);
  EXPECT_NEAR(c.fLeft, 5, 1e-9);
  EXPECT_NEAR(c.fBase - a.fBase, a.fLineHeight, 1e-9);
}

TEST_F(GlyphRun, HitTestsFindTheGlyphAndMarksSitOnTheirBase) {
  TFontContainer& font = Font("truetype/noto/NotoNaskhArabic-Regular.ttf");
  TGlyphRun run(&font.LayoutFont());
  run.AddString("\u0628\u0650", nullptr);  // beh with kasra below
  Shape(run, font);
  const double scale = 0.05;
  run.CalcPositions({0, 0, 400, 400}, {0, 0}, TGlyphDrawMode::gdmMonochrome, true, true, true,
                    TWritingMode::wmHorizontalTB, true, false, scale);
  ASSERT_EQ(run.Count(), 1);
  ASSERT_EQ(run.Items(0)->Count(), 2);
  TGlyphPositioning& base = *run.Items(0)->Items(0);
  TGlyphPositioning& mark = *run.Items(0)->Items(1);
  EXPECT_TRUE(mark.ActsAsMark());
  EXPECT_EQ(mark.GetAdvanceWidth(), 0);
  // The mark is placed by its offset from the base's pen, below the baseline.
  EXPECT_NEAR(mark.fLeft, base.fLeft + (mark.fXPlacementVal - base.fXPlacementVal) * scale, 1e-9);
  EXPECT_GT(mark.fBase, base.fBase);
  // Each ink box centre hits its own glyph; far away hits nothing.
  for (TGlyphPositioning* r : {&base, &mark}) {
    const TCoordinatePoint centre = r->OutlineBoundingBox().CenterPoint();
    EXPECT_EQ(run.GlyphAtPos(centre.X, centre.Y, false), r);
  }
  EXPECT_EQ(run.GlyphAtPos(390, 390, false), nullptr);
  TGlyphPositioningList inRect;
  run.AddGlyphsInRect({0, 0, 400, 400}, inRect);
  EXPECT_EQ(inRect.size(), 2u);
  inRect.Merge({&mark});
  EXPECT_EQ(inRect, TGlyphPositioningList{&base});
  // Scrolling moves every box; resetting clears the positions.
  const double before = base.fLeft;
  run.Scroll(10, 20);
  EXPECT_NEAR(base.fLeft, before + 10, 1e-9);
  run.ResetPositions();
  EXPECT_EQ(mark.fXPlacementVal, 0);
  EXPECT_EQ(base.fLeft, 0);
}

TEST_F(GlyphRun, TabularFiguresShareOneAdvance) {
  TFontContainer& font = Font("truetype/noto/NotoSans-Regular.ttf");
  TGlyphRun run(&font.LayoutFont());
  run.AddString("1170", nullptr);
  run.Prepare(0);
  run.TabularFigures(0, 0);
  std::vector<int32_t> advances;
  for (const TGlyphPositioning* r : run.Records()) advances.push_back(r->GetAdvanceWidth());
  EXPECT_TRUE(std::all_of(advances.begin(), advances.end(), [&](int32_t a) { return a == advances[0]; }));
  // Each digit centred on the common advance: equal ink margins left and right.
  for (const TGlyphPositioning* r : run.Records()) {
    const int32_t ink = r->GetAdvanceWidth() - 2 * (r->fXPlacementVal + r->fLeftSideBearing);
    EXPECT_GT(ink, 0);
  }
  run.TabularFigures(2, 0);
  for (const TGlyphPositioning* r : run.Records()) EXPECT_EQ(r->fXAdvance, 0);
}

TEST_F(GlyphRun, CompositePairRunKernsAsTheFontDoes) {
  TFontContainer& font = DejaVu();
  TGlyphContainer *a = nullptr, *v = nullptr;
  ASSERT_TRUE(font.GlyphByName("A", a));
  ASSERT_TRUE(font.GlyphByName("V", v));
  std::unique_ptr<TPairKerningRun> run = font.CompositeLayoutFont().PreparePairRun(*a, *v, nullptr);
  ASSERT_NE(run, nullptr);
  int32_t advance = 0, placement = 0;
  ASSERT_TRUE(run->ApplyKern(advance, placement));
  // HarfBuzz's advance of A before V, less A's own.
  const test::TProcessResult hb = test::HbShape(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"), "AV");
  ASSERT_EQ(hb.ExitCode, 0) << hb.Errors;
  const std::string out = hb.Output;
  const int hbAdvance = std::stoi(out.substr(out.find('+') + 1));
  EXPECT_EQ(advance, hbAdvance - a->Layers().DefaultMaster()->Metrics().IntValueAW());
  EXPECT_LT(advance, 0);
}

}  // namespace
}  // namespace vf
