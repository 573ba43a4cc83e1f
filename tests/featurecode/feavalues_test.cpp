// FEA value records, anchors, locations and name records on Inter's
// variable font: the values per master each form gives, feaLib's parser as
// the judge of the forms it reads, the masters that locations select or
// stage (which reach the font only with a compiled set that is applied,
// and go again with its undo step), and bad and oversized input.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "feaprobe.h"
#include "featurecode/opentypecompiler.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "layout/opentypefeatureset.h"
#include "project/featuresetactions.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/fontblock.h"
#include "support/mutation.h"
#include "support/peers.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

// Inter's variable font, read once; every compilation here stages what it
// makes, so the font stays as read unless a test applies a set.
TFontContainer& InterFont() {
  static TFontContainer* font = [] {
    auto* f = new TFontContainer();
    const std::string path = test::SystemFont("truetype/inter-vf/Inter.var.ttf");
    if (!path.empty()) TOpenTypeImporter(*f).ImportFromFile(path);
    return f;
  }();
  return *font;
}

class FEAValuesOnInter : public ::testing::Test {
protected:
  void SetUp() override {
    if (InterFont().Count() == 0) GTEST_SKIP() << "Inter's variable font is not installed";
    masters = InterFont().FontMasters().Count();
  }
  void TearDown() override {
    if (InterFont().Count() > 0) {
      EXPECT_EQ(InterFont().FontMasters().Count(), masters);
    }
  }
  test::TFEAProbeRun Run(const std::string& aText) { return test::RunFEAProbe(InterFont(), aText); }
  int masters = 0;
};

const char* const kFEAValuePrelude =
    "locationDef wght=700u @bold;\nlocationDef wght=300u @light;\n"
    "anchorDef 300 400 A;\nvalueRecordDef <1 2 3 4> V;\n";

struct TFEAValueCase {
  const char* statement;  // one probe statement after the prelude
  const char* result;     // the probe's line; nullptr when the text fails
  const char* message;    // a substring of the messages; empty for none expected
};

// The forms of value records, anchors, axis values and name records with
// the values each gives per master ("*" the default master), and the
// message each bad form gives at its token (the prelude has four lines).
TEST_F(FEAValuesOnInter, EveryFormGivesItsValues) {
  const TFEAValueCase cases[] = {
      {"VALUE 50;", "*:0 0 50 0", ""},
      {"VALUE -5;", "*:0 0 -5 0", ""},
      {"VALUE <10 20 30 40>;", "*:10 20 30 40", ""},
      {"VALUE <-10 -20 -30 -40>;", "*:-10 -20 -30 -40", ""},
      // Plain fields hold for the masters the per-location lists name.
      {"VALUE <10 20 (30 @bold:45) 40>;", "*:10 20 30 40 bold:10 20 45 40", ""},
      {"VALUE <10 0 (30 @bold:45) 0>;", "*:10 0 30 0 bold:10 0 45 0", ""},
      {"VALUE <(1 @light:2) 0 (30 @bold:45) 0>;", "*:1 0 30 0 light:2 0 0 0 bold:0 0 45 0", ""},
      {"VALUE <0 0 (30 wght=700u:45) 0>;", "*:0 0 30 0 (unnamed):0 0 45 0", ""},
      {"VALUE (30 @bold:45);", "*:0 0 30 0 bold:0 0 45 0", ""},
      {"VALUE (@bold:45 30);", "bold:0 0 45 0 *:0 0 30 0", ""},
      {"VALUE (<1 2 3 4> @bold:<5 6 7 8>);", "*:1 2 3 4 bold:5 6 7 8", ""},
      {"VALUE (30 wght=700u:45);", "*:0 0 30 0 (unnamed):0 0 45 0", ""},
      {"VALUE <V>;", "*:1 2 3 4", ""},
      {"VALUE <10 $x 30 40>;", "*:10 0 30 40", "[Warning] (5: 11): Ignore unoffical fea code \"$x\""},
      {"VALUE (30 @bold:$x);", "*:0 0 30 0 bold:0 0 0 0", "[Warning] (5: 17): Ignore unoffical fea code \"$x\""},
      {"ANCHOR <anchor 120 -20>;", "*:120,-20", ""},
      {"ANCHOR <anchor 120 -20 contourpoint 5>;", "*:120,-20", "[Warning] (5: 24): Anchor format B not supported"},
      {"ANCHOR <anchor (@light:100 @bold:140) 0>;", "light:100,0 bold:140,0 *:0,0", ""},
      {"ANCHOR <anchor (<100 0> @bold:<140 10>)>;", "*:100,0 bold:140,10", ""},
      {"ANCHOR <anchor (100 @bold:120) 50>;", "*:100,50 bold:120,50", ""},
      {"ANCHOR <anchor 100 (50 @bold:60)>;", "*:100,50 bold:100,60", ""},
      {"ANCHOR <anchor (100 @bold:120 @bold:130) 5>;", "*:100,5 bold:130,5", ""},
      {"ANCHOR <anchor NULL>;", "NULL", ""},
      {"ANCHOR <anchor A>;", "*:300,400", ""},
      {"CARET 300;", "*:300,0", ""},
      {"CARET (300 @bold:320);", "*:300,0 bold:320,0", ""},
      {"AXIS 300u;", "300.000000 0 0", ""},
      {"AXIS 300u+;", "300.000000 0 1", ""},
      {"AXIS 300u-;", "300.000000 0 2", ""},
      {"AXIS -0.5n;", "-0.500000 2 0", ""},
      {"AXIS 12.5d;", "12.500000 1 0", ""},
      {"VALUE (wdth=100u:5);", "*:0 0 5 0", "[Warning] (5: 8): Axis wdth not found"},
      {"NAME \"caf\\00e9\";", "3 1 1033 caf\xC3\xA9", ""},
      {"NAME 3 1 0x0407 \"N\";", "3 1 1031 N", ""},
      {"NAME 1 \"N\";", "1 1 1033 N", ""},
      {"NAME 1 0 010 \"N\";", "1 0 8 N", ""},
      {"NAME \"\\D83D\\DE00!\";", "3 1 1033 \xF0\x9F\x98\x80!", ""},
      {"NAME \"a\\00\";", "3 1 1033 a00", "[Warning] (5: 6): Expecting four hexadecimal numbers"},
      // Table metric values: every master for a plain value (the font's
      // and the staged ones), else the masters the items name.
      {"METRIC (40 @bold:45 wght=300u:35);", "*:40 bold:45 (unnamed):35", ""},
      // Bad forms: the message at the token.
      {"METRIC (40 41);", nullptr, "(5: 12): Syntax error: Can not set value for default instance twice"},
      {"METRIC (40 <1>);", nullptr, "(5: 12): Syntax error: Unexpected \"<\""},
      {"METRIC (@heavy:1);", nullptr, "(5: 10): Syntax error: Location \"heavy\" not found"},
      {"METRIC 40", nullptr, "(5: 10): Syntax error: Declaration expected but end of file found"},
      {"ANCHOR <anchor 120 - 20>;", nullptr, "[Error] (5: 20): Syntax error: Unexpected \"-\""},
      {"ANCHOR <anchor 120 -20 <device 11 -1> <device 12 -1>>;", nullptr,
       "(5: 24): Syntax error: Anchor format C not supported"},
      {"ANCHOR <anchor 120 -20 <foo>>;", nullptr, "(5: 24): Syntax error: Failed to parse anchor"},
      {"ANCHOR <anchor (5 <100 0>)>;", nullptr, "(5: 19): Syntax error: Invalid format"},
      {"ANCHOR <anchor B>;", nullptr, "(5: 16): Syntax error: Named anchor \"B\" not found"},
      {"ANCHOR <anchor 70000 0>;", nullptr, "(5: 16): Syntax error: Value out of bounds (-32768..32767)"},
      {"ANCHOR <anchor (@heavy:1) 0>;", nullptr, "(5: 18): Syntax error: Location \"heavy\" not found"},
      {"ANCHOR <ankor 1 2>;", nullptr, "(5: 9): Syntax error: \"anchor\" expected but \"ankor\" found"},
      {"VALUE <NULL>;", nullptr, "(5: 8): Syntax error: Null value record not implemented"},
      {"VALUE <10 20 30 40 <device 11 -1>>;", nullptr, "(5: 20): Syntax error: Not supported"},
      {"VALUE (30 35);", nullptr, "(5: 11): Syntax error: Can not set value for default instance twice"},
      {"VALUE <W>;", nullptr, "(5: 8): Syntax error: Named value record \"W\" not found"},
      {"VALUE 32768;", nullptr, "(5: 7): Syntax error: Value out of bounds (-32768..32767)"},
      {"VALUE -32769;", nullptr, "Value out of bounds (-32768..32767)"},
      {"VALUE 1x;", nullptr, "(5: 7): Syntax error: Unexpected \"1x\""},
      {"VALUE $x;", nullptr, "(5: 7): Syntax error: Unexpected \"$x\""},
      
      {"VALUE (wght=700:5);", nullptr, "(5: 13): Syntax error: \"unit suffix\" expected"},
      {"VALUE (wght=u:5);", nullptr, "(5: 13): Syntax error: Unexpected \"u\""},
      {"AXIS 300u+-;", nullptr, "(5: 11): Syntax error: Unexpected \"-\""},
      {"NAME \"\\0000\";", nullptr, "(5: 6): Syntax error: Invalid special character sequence"},
      {"NAME \"\\00zz\";", nullptr, "Invalid special character sequence"},
      {"NAME \"\\DE00\";", nullptr, "Invalid special character sequence"},
      {"NAME 3 1 0x10000 \"N\";", nullptr, "(5: 10): Syntax error: Value out of bounds (0..65535)"},
      {"NAME 3 1 09 \"N\";", nullptr, "(5: 10): Syntax error: Unexpected \"09\""},
  };
  for (const TFEAValueCase& c : cases) {
    SCOPED_TRACE(c.statement);
    const test::TFEAProbeRun run = Run(std::string(kFEAValuePrelude) + c.statement);
    if (c.result) {
      EXPECT_EQ(run.fStatus, TCompileStatus::csSucceeded) << run.fMessages;
      ASSERT_EQ(run.fResults.size(), 1u) << run.fMessages;
      if (*c.result) {
        EXPECT_EQ(run.fResults[0], c.result);
      }
    } else {
      EXPECT_EQ(run.fStatus, TCompileStatus::csFailed) << run.fMessages;
      EXPECT_GE(run.fErrors, 1);
    }
    if (*c.message) {
      EXPECT_NE(run.fMessages.find(c.message), std::string::npos) << run.fMessages;
    } else {
      EXPECT_EQ(run.fMessages.find("[Warning] (5:"), std::string::npos) << run.fMessages;
    }
  }
}

// The value record of a positioning rule follows its feature: vertical
// features take a plain number as Y advance.
TEST_F(FEAValuesOnInter, PlainValuesOfVerticalFeaturesAreYAdvances) {
  for (const char* tag : {"kern", "vkrn", "vpal", "vhal", "valt", "dist"}) {
    SCOPED_TRACE(tag);
    const std::string t = tag;
    const test::TFEAProbeRun run = Run("feature " + t + " { pos a 50; pos a (50 wght=700u:60); } " + t + ";");
    ASSERT_EQ(run.fResults.size(), 2u) << run.fMessages;
    const bool vertical = t[0] == 'v';
    EXPECT_EQ(run.fResults[0], vertical ? "*:0 0 0 50" : "*:0 0 50 0");
    EXPECT_EQ(run.fResults[1], vertical ? "*:0 0 0 50 (unnamed):0 0 0 60" : "*:0 0 50 0 (unnamed):0 0 60 0");
  }
}

// Every form feaLib's parser reads gives feaLib's values; the forms feaLib
// refuses that we read too are listed as own forms.
TEST_F(FEAValuesOnInter, FormsFeaLibReadsGiveFeaLibsValues) {
  struct TRow {
    const char* kind;  // a feature tag for a value record, or "anchor"
    const char* form;
  };
  const TRow rows[] = {
      {"kern", "50"},
      {"vkrn", "50"},
      {"kern", "-5"},
      {"vhal", "-7"},
      {"kern", "<10 20 30 40>"},
      {"vkrn", "<10 20 30 40>"},
      {"kern", "<-1 -2 -3 -4>"},
      {"kern", "<V>"},
      {"kern", "<0 0 32767 -32768>"},
      {"anchor", "<anchor 120 -20>"},
      {"anchor", "<anchor -120 20>"},
      {"anchor", "<anchor 120 -20 contourpoint 5>"},
      {"anchor", "<anchor A>"},
      {"anchor", "<anchor 0 0>"},
  };
  test::TScratch scratch("fea-values");
  std::string casesText;
  for (const TRow& row : rows) casesText += std::string(row.kind) + "\t" + row.form + "\n";
  test::WriteFileText(scratch.fPath + "/cases.txt", casesText);
  const test::TProcessResult peer =
      test::RunPython(test::FixtureText("fea_values_peer.py"), {scratch.fPath + "/cases.txt"});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::vector<std::string> verdicts;
  std::istringstream lines(peer.Output);
  for (std::string line; std::getline(lines, line);) verdicts.push_back(line);
  ASSERT_EQ(verdicts.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const TRow& row = rows[i];
    SCOPED_TRACE(std::string(row.kind) + " " + row.form);
    ASSERT_EQ(verdicts[i].rfind("ok ", 0), 0u) << verdicts[i];
    const std::string kind = row.kind;
    const std::string statement = kind == "anchor" ? std::string("ANCHOR ") + row.form + ";"
                                                   : "feature " + kind + " { pos a " + row.form + "; } " + kind + ";";
    const test::TFEAProbeRun run = Run("anchorDef 300 400 A;\nvalueRecordDef <1 2 3 4> V;\n" + statement);
    ASSERT_EQ(run.fResults.size(), 1u) << run.fMessages;
    std::string ours = run.fResults[0];
    ASSERT_EQ(ours.rfind("*:", 0), 0u) << ours;
    ours = ours.substr(2);
    for (char& ch : ours)
      if (ch == ',') ch = ' ';
    EXPECT_EQ("ok " + ours, verdicts[i]);
  }
}

// A location selects the font's master there, else stages a new one that
// the values name; nothing reaches the font before the set is applied.
TEST_F(FEAValuesOnInter, LocationsSelectOrStageMasters) {
  TFontMasters& fontMasters = InterFont().FontMasters();
  const TFontMaster* existing = nullptr;
  for (int i = 0; i < fontMasters.Count(); ++i)
    if (&fontMasters[i] != fontMasters.DefaultMaster()) existing = &fontMasters[i];
  ASSERT_TRUE(existing);
  // A location at an existing master names that master, whatever its name.
  const std::string at = [&] {
    std::string text;
    const TVariationAxes& axes = InterFont().VariationAxes();
    for (int a = 0; a < axes.Count(); ++a) {
      const TVariationAxis& axis = axes[a];
      const double user = axis.DesignSpaceToUser(existing->Coordinates()[axis.LocationIndex()]);
      text += (text.empty() ? "" : ", ") + axis.AxisTag.ToString() + "=" + std::to_string(user) + "u";
    }
    return text;
  }();
  test::TFEAProbeRun run = Run("locationDef " + at + " @there;\nlocationDef wght=700u @bold;\n"
                               "VALUE (1 @there:2 @bold:3);\nVALUE (@bold:4);");
  ASSERT_EQ(run.fStatus, TCompileStatus::csSucceeded) << run.fMessages;
  ASSERT_EQ(run.fResults.size(), 2u);
  EXPECT_EQ(run.fResults[0], "*:0 0 1 0 " + existing->GetName() + ":0 0 2 0 bold:0 0 3 0");
  EXPECT_EQ(run.fResults[1], "bold:0 0 4 0");
  TStagedLayoutData* staged = StagedLayoutDataOf(*run.fSet);
  ASSERT_TRUE(staged);
  ASSERT_EQ(staged->StagedMasterCount(), 1);
  EXPECT_EQ(staged->StagedMaster(0)->GetName(), "bold");
  // After the font's masters, where applying puts it.
  TDSLocation bold;
  bold.SetName("bold");
  bold.AddAxisValue(TTag("wght"), 700, TLocationUnit::luUser, TPositionSpecifier::psNone);
  EXPECT_EQ(staged->MasterIndexAt(bold), masters);
  EXPECT_EQ(staged->StagedMasterCount(), 1);

  // A failed compilation, a syntax check and a compiled set that is dropped
  // leave the font's masters as they were (TearDown counts them).
  run = Run("locationDef wght=700u @bold;\nVALUE (@bold:4);\nfoo;");
  EXPECT_EQ(run.fStatus, TCompileStatus::csFailed);
  TOpenTypeCompiler checker(&InterFont().GetFeatureSet());
  checker.fFontContainer = &InterFont();
  checker.SyntaxCheckFeatureSet(TOpenTypeCompilerType::octFEA,
                                "locationDef wght=700u @bold;\nmarkClass [uni0301] <anchor (0 @bold:10) 500> @TOP;");
  EXPECT_EQ(checker.CompileStatus(), TCompileStatus::csSucceeded);
}

// A plain table metric value reaches every master, the staged ones too;
// without a font container the value is read and stored nowhere.
TEST_F(FEAValuesOnInter, PlainMetricValuesReachEveryMaster) {
  test::TFEAProbeRun run = Run("locationDef wght=700u @bold;\nVALUE (@bold:1);\nMETRIC -7;");
  ASSERT_EQ(run.fStatus, TCompileStatus::csSucceeded) << run.fMessages;
  ASSERT_EQ(run.fResults.size(), 2u);
  std::string expected = "*:-7";
  for (int i = 0; i < masters; ++i)
    if (&InterFont().FontMasters()[i] != InterFont().FontMasters().DefaultMaster())
      expected += " " + InterFont().FontMasters()[i].GetName() + ":-7";
  // In the font's order, the staged master last.
  const TFontMaster* first = &InterFont().FontMasters()[0];
  if (first != InterFont().FontMasters().DefaultMaster()) GTEST_SKIP() << "the default master is not the first";
  EXPECT_EQ(run.fResults[1], expected + " bold:-7");

  test::TFEAProbeCompiler compiler(&InterFont().GetFeatureSet());
  std::unique_ptr<TOpenTypeFeatureSet> set;
  compiler.CompileFeatureSet("METRIC (1 @nowhere:2);", set);
  EXPECT_EQ(compiler.CompileStatus(), TCompileStatus::csFailed);
  compiler.fResults.clear();
  compiler.CompileFeatureSet("METRIC (1 wght=700u:2);\nMETRIC 5;", set);
  EXPECT_EQ(compiler.CompileStatus(), TCompileStatus::csSucceeded);
  EXPECT_EQ(compiler.fResults, (std::vector<std::string>{"", ""}));
}

// One lookup compiled into the font's own set names the font's masters
// only: a location elsewhere is a located error, not a new master.
TEST_F(FEAValuesOnInter, ALookupCompiledAloneAddsNoMaster) {
  test::TFEAProbeCompiler compiler(&InterFont().GetFeatureSet());
  compiler.fFontContainer = &InterFont();
  std::string messages;
  compiler.Output().SetOnMessage([&](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
    messages += FormatCompilerMessage(l, m, line, col) + "\n";
  });
  TAbstractFeatureSetLookup* lookup = nullptr;
  compiler.CompileLookup("lookup L {\n  locationDef wght=700u @bold;\n  valueRecordDef (1 @bold:2) V;\n} L;", lookup,
                         nullptr);
  EXPECT_FALSE(lookup);
  EXPECT_EQ(compiler.CompileStatus(), TCompileStatus::csFailed);
  EXPECT_NE(messages.find("[Error] (3: 22): Syntax error: Location \"bold\" names no master of the font; a single "
                          "lookup cannot add one"),
            std::string::npos)
      << messages;
}

// Oversized: ten thousand distinct locations would each make a master with
// a layer per glyph; the compilation stops at the cap on new masters, at
// the location that passes it, within a small multiple of the text.
TEST_F(FEAValuesOnInter, ManyLocationsStopAtTheCapOnNewMasters) {
  std::string text = "valueRecordDef (0";
  for (int i = 0; i < 10000; ++i) text += " wght=" + std::to_string(101 + i * 0.07).substr(0, 8) + "u:1";
  text += ") V;";
  test::TAllocationGuardState& guard = test::AllocationGuard();
  guard.fRefused = 0;
  guard.fActive = true;
  const test::TFEAProbeRun run = Run(text);
  guard.fActive = false;
  EXPECT_EQ(guard.fRefused, 0);
  EXPECT_EQ(run.fStatus, TCompileStatus::csFailed);
  EXPECT_NE(run.fMessages.find("(1: "), std::string::npos) << run.fMessages.substr(0, 400);
  EXPECT_NE(run.fMessages.find("Syntax error: Too many new masters: the locations of this text would add more than " +
                               std::to_string(cMaxFEANewMasters)),
            std::string::npos)
      << run.fMessages.substr(0, 400);
}

// Text cut inside a value record, an anchor or a location fails with a
// located error and leaves no master behind.
TEST_F(FEAValuesOnInter, CutTextFailsAtTheEnd) {
  const std::string whole = std::string(kFEAValuePrelude) +
                            "VALUE <10 20 (30 @bold:45 wght=600u:50) 40>;\n"
                            "markClass [uni0301] <anchor (0 @bold:10) (500 @light:510)> @TOP;\n"
                            "markClass [uni0300] <anchor (<0 1> @bold:<10 11> @light:<1 2>)> @TOP;\n";
  for (size_t cut = std::string(kFEAValuePrelude).size(); cut < whole.size() - 1; ++cut) {
    const test::TFEAProbeRun run = Run(whole.substr(0, cut));
    if (run.fStatus == TCompileStatus::csSucceeded) continue;
    ASSERT_EQ(run.fStatus, TCompileStatus::csFailed) << cut;
    ASSERT_NE(run.fMessages.find("[Error] ("), std::string::npos) << cut << run.fMessages;
  }
  const test::TFEAProbeRun run = Run(whole);
  EXPECT_EQ(run.fStatus, TCompileStatus::csSucceeded) << run.fMessages;
}

// Through the controller, a compiled set whose locations made masters is
// one undo step: undo removes the masters and brings the font back to its
// bytes, redo restores them, any number of times.
TEST(FEAStagedMasters, AssigningIsOneUndoStepWithTheMasters) {
  const std::string path = test::SystemFont("truetype/inter-vf/Inter.var.ttf");
  if (path.empty()) GTEST_SKIP() << "Inter's variable font is not installed";
  TTrueTypeFontManager manager;
  TFontContainer& font = manager.FontContainer();
  TOpenTypeImporter(font).ImportFromFile(path);
  const int masters = font.FontMasters().Count();
  test::TFEAProbeRun run = test::RunFEAProbe(
      font, "locationDef wght=700u @bold;\nlocationDef wght=250u @light;\n"
            "markClass [uni0301 uni0300] <anchor (0 @bold:10 @light:-5) (500 @bold:520 @light:490)> @TOP;");
  ASSERT_EQ(run.fStatus, TCompileStatus::csSucceeded) << run.fMessages;
  EXPECT_EQ(font.FontMasters().Count(), masters);
  const std::vector<uint8_t> before = test::FontBlockBytes(font);
  ASSERT_TRUE(AssignCompiledFeatureSet(manager, std::move(run.fSet)));
  ASSERT_EQ(font.FontMasters().Count(), masters + 2);
  EXPECT_EQ(font.FontMasters()[masters].GetName(), "bold");
  EXPECT_EQ(font.FontMasters()[masters + 1].GetName(), "light");
  TGlyphContainer* acute = nullptr;
  ASSERT_TRUE(font.GlyphByName("uni0301", acute));
  TAnchorClass* top = font.GetFeatureSet().fAnchorClasses.FindClass("TOP");
  ASSERT_TRUE(top);
  const TVarAnchorSet* set = font.GlyphAnchors().FindAnchorSet(acute, top, true);
  ASSERT_TRUE(set);
  EXPECT_EQ(test::DescribeFEAAnchor(set->Layers(), font.FontMasters().DefaultMaster()),
            "*:0,500 bold:10,520 light:-5,490");
  const std::vector<uint8_t> after = test::FontBlockBytes(font);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    manager.PerformUndo();
    EXPECT_EQ(font.FontMasters().Count(), masters);
    EXPECT_FALSE(font.GetFeatureSet().fAnchorClasses.FindClass("TOP"));
    EXPECT_TRUE(test::FontBlockBytes(font) == before);
    manager.PerformRedo();
    ASSERT_EQ(font.FontMasters().Count(), masters + 2);
    EXPECT_EQ(font.FontMasters()[masters].GetName(), "bold");
    EXPECT_TRUE(test::FontBlockBytes(font) == after);
  }
}

}  // namespace
}  // namespace vf
