// The VOLT front end: tokens, linker data, the messages of its example and
// malformed texts, what it reads of a DejaVu Sans project beside
// fontTools.voltLib, the staging of what it says of the glyphs and its
// application as one undo step.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "featurecode/voltcompiler.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "layout/lookups/gpospairlookup.h"
#include "outline/glyphanchors.h"
#include "project/featuresetactions.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/fontblock.h"
#include "support/mutation.h"
#include "support/peers.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

std::string VoltTokenDump(const std::string& aText) {
  TTokenList<TVOLTToken> tokens;
  TVOLTTokenizer().Tokenize(aText, tokens);
  std::string out;
  for (auto* t = tokens.First(); t; t = static_cast<TVOLTToken*>(t->Next())) {
    if (!out.empty()) out += ' ';
    switch (t->TokenType()) {
      case TVoltTokenType::ttKeyword: out += "K" + std::to_string(static_cast<int>(t->Keyword())); break;
      case TVoltTokenType::ttQuotedText: out += "Q:" + t->Value(); break;
      case TVoltTokenType::ttData: out += "D:" + t->Value(); break;
      case TVoltTokenType::ttEndOfData: out += "E"; break;
    }
    if (t->TokenType() != TVoltTokenType::ttEndOfData) out += "@" + std::to_string(t->Line());
  }
  return out;
}

TEST(VOLTLexicon, TokensOfExampleTexts) {
  const struct {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"DEF_GLYPH \"a\" ID 3 UNICODE 97 TYPE BASE END_GLYPH",
       "K0@1 Q:a@1 K40@1 D:3@1 K41@1 D:97@1 K43@1 K44@1 K1@1 E"},
      {"\"two words\nand a line\" END\nGLYPH", "Q:two words\nand a line@1 K84@2 K37@3 E"},
      {"\"never closed", "Q:never closed@1 E"},
      {"NAME\"x\"", "K47@1 Q:x@1 E"},
      {"PPOSITIONING_PPEM POSITIONING_PPEM", "K79@1 D:POSITIONING_PPEM@1 E"},
      {"def_glyph -120 a.sc", "K0@1 D:-120@1 D:a.sc@1 E"},
  };
  for (const auto& c : cases) EXPECT_EQ(VoltTokenDump(c.text), c.tokens) << c.text;
  TVOLTToken keyword(1, 1);
  keyword.SetKeyword(TVOLTKeyword::kwPositioningPPWM, "ppositioning_ppem");
  EXPECT_EQ(keyword.GetDescription(), "keyword \"PPOSITIONING_PPEM\"");
}

TEST(VOLTLinkerData, RangesFollowGlyphIdsAndTheFirstEntryWins) {
  TVOLTLinkerData data(nullptr);
  for (const auto& [name, id] : std::vector<std::pair<const char*, int>>{{"c", 3}, {"a", 1}, {"b", 2}, {"a", 7}}) {
    data.Add(name).VoltGlyphId = id;
  }
  TVOLTLinkerEntry* found = nullptr;
  ASSERT_TRUE(data.FindByVoltName("a", found));
  EXPECT_EQ(found->VoltGlyphId, 1);
  auto range = [&](const char* aFrom, const char* aTo) {
    std::vector<std::string> names;
    const bool ok = data.GetRange(aFrom, aTo, names);
    std::string out = ok ? "" : "false";
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
  };
  EXPECT_EQ(range("a", "c"), "a b c");
  EXPECT_EQ(range("a", "a"), "a");
  EXPECT_EQ(range("c", "a"), "false");
  EXPECT_EQ(range("a", "zz"), "false");
  EXPECT_EQ(data.SortedField(), TVOLTLinkerData::TSortField::sfGlyphId);
  EXPECT_FALSE(data.IsGlyphMarkGlyph(nullptr));
  EXPECT_FALSE(data.IsGlyphMarkGlyphByVoltName("zz"));
}

// A small font and VOLT compilations over it.
struct TVoltCompile {
  TVoltCompile() {
    font.FontMasters().AddDefault();
    font.BeginUpdate();
    for (const char* name : {".notdef", "a", "b", "c", "f", "i", "fi", "acute", "grave"}) font.AddGlyph()->SetName(name);
    font.EndUpdate(false);
  }
  bool Project(const std::string& aText, TVOLTParseOptions aOptions = {}) {
    TVOLTCompiler compiler(&font.GetFeatureSet());
    compiler.fVOLTOptions = aOptions;
    compiler.Output().SetOnMessage([this](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
      text += FormatCompilerMessage(l, m, line, col) + "\n";
    });
    compiler.CompileFeatureSet(aText, set);
    return set != nullptr;
  }
  TFontContainer font;
  std::unique_ptr<TOpenTypeFeatureSet> set;
  std::string text;
};

const char* const kVoltGlyphs =
    "DEF_GLYPH \"a\" ID 1 UNICODE 97 TYPE BASE END_GLYPH DEF_GLYPH \"b\" ID 2 TYPE BASE END_GLYPH\n"
    "DEF_GLYPH \"c\" ID 3 TYPE BASE END_GLYPH DEF_GLYPH \"acute\" ID 7 TYPE MARK END_GLYPH\n"
    "DEF_GLYPH \"grave\" ID 8 TYPE MARK END_GLYPH DEF_GLYPH \"fi\" ID 6 TYPE LIGATURE COMPONENTS 2 END_GLYPH\n"
    "DEF_SCRIPT NAME \"Latin\" TAG \"latn\" DEF_LANGSYS NAME \"Default\" TAG \"dflt\"\n"
    "DEF_FEATURE NAME \"Kerning\" TAG \"kern\" END_FEATURE END_LANGSYS END_SCRIPT\n";
const char* const kVoltHeader = "DEF_LOOKUP \"L\" PROCESS_BASE PROCESS_MARKS ALL DIRECTION LTR ";

TEST(VOLTParser, MessagesOfExampleAndMalformedTexts) {
  const std::string h = kVoltHeader;
  const struct {
    std::string text;
    bool succeeds;
    const char* message;
  } cases[] = {
      {"DEF_GLYPH \"f_i\" ID 300 TYPE BASE COMPONENTS 2 END_GLYPH", true,
       "Declared glyph is not of type 'LIGATURE', ignoring components"},
      {"DEF_GLYPH \"a\" ID 70000 END_GLYPH", false, "\"Glyph ID\" expected but \"70000\" found"},
      {"DEF_GLYPH \"a\" ID 1 UNICODE x END_GLYPH", false, "\"Unicode Index\" expected"},
      {"DEF_GROUP \"g\" ENUM GLYPH \"a", false, "Declaration expected but end of file found"},
      {"DEF_GROUP \"g\" ENUM RANGE \"c\" TO \"a\" END_ENUM END_GROUP", false, "Range is invalid"},
      {"DEF_GROUP \"g\" ENUM RANGE \"a\" TO \"zz\" END_ENUM END_GROUP", false, "Range is invalid"},
      {"DEF_GROUP \"g\" END_GROUP", true, "Empty group declaration"},
      {"DEF_GROUP \"g\" ENUM GROUP \"h\" END_ENUM END_GROUP DEF_GROUP \"h\" ENUM GROUP \"g\" END_ENUM END_GROUP", false,
       "contains itself"},
      {"DEF_GROUP \"g\" ENUM GROUP \"g\" END_ENUM END_GROUP", false, "contains itself"},
      {"DEF_GROUP \"g\" ENUM GLYPH \"a\" END_ENUM END_GROUP DEF_GROUP \"g\" ENUM GLYPH \"b\" END_ENUM END_GROUP", false,
       "Group \"g\" already declared."},
      {"DEF_GROUP \"g\" ENUM GLYPH \"a\" GLYPH \"b\" GLYPH \"a\" END_ENUM END_GROUP", true, "Duplicate glyph in class: "},
      {"DEF_GROUP \"g\" ENUM GROUP \"class0\" END_ENUM END_GROUP", false, "Class0 reference not allowed here"},
      {"GRID_PPEM 20 DEF_GROUP \"never\" ENUM GLYPH \"zz\" END_ENUM END_GROUP END", true, ""},
      {"CMAP_FORMAT 0 3 4", false, "Declaration expected but end of file found"},
      {"DEF_ANCHOR \"MARK_top\" ON 7 GLYPH acute COMPONENT 2 AT POS DX 250 DY 600 END_POS END_ANCHOR", true,
       "Mark glyphs cannot have multiple components - Ignored"},
      {"DEF_ANCHOR \"top\" ON 1 GLYPH a COMPONENT 300 AT POS END_POS END_ANCHOR", false, "Value out of bounds (1..256)"},
      {h + "AS_POSITION ADJUST_SINGLE GLYPH \"a\" BY POS ADV 40000 END_POS END_ADJUST END_POSITION", false,
       "Value out of bounds (-32768..32767)"},
      {h + "AS_POSITION ADJUST_PAIR FIRST GLYPH \"a\" SECOND GLYPH \"b\" 1 2 BY POS END_POS POS END_POS END_ADJUST "
           "END_POSITION",
       false, "Row ID is out of bounds (1)"},
      {h + "AS_POSITION ADJUST_PAIR FIRST GLYPH \"a\" SECOND GLYPH \"b\" 3 1 BY POS END_POS POS END_POS END_ADJUST "
           "END_POSITION",
       false, "Column ID is out of bounds (2)"},
      {h + "AS_SUBSTITUTION SUB GLYPH \"a\" WITH GLYPH \"a\" END_SUB END_SUBSTITUTION", true,
       "Possible useless entry as input and output are the same: "},
      {h + "AS_SUBSTITUTION SUB GROUP \"nowhere\" WITH GLYPH \"a\" END_SUB END_SUBSTITUTION", false,
       "Undeclared class \"nowhere\""},
      {h + "AS_SUBSTITUTION SUB GLYPH \"a\" WITH GLYPH \"b\" END_SUB END_SUBSTITUTION " + h +
           "AS_SUBSTITUTION SUB GLYPH \"b\" WITH GLYPH \"c\" END_SUB END_SUBSTITUTION",
       false, "Duplicate declaration of lookup \"L\""},
      {h + "END_SUB", false, "\"AS_SUBSTITUTION or AS_POSITION\" expected"},
      {h + "IN_CONTEXT RIGHT GLYPH \"b\" END_CONTEXT AS_SUBSTITUTION END_SUBSTITUTION", false,
       "Contextual lookup \"L\" has no entries to take its input from"},
      {"DEF_LOOKUP \"L\" PROCESS_BASE PROCESS_MARKS ALL DIRECTION UP AS_SUBSTITUTION", false, "\"LTR or RTL\" expected"},
      {h + "AS_POSITION ATTACH GLYPH \"a\" TO GLYPH \"acute\" AT ANCHOR \"top\" GLYPH \"zz\" AT ANCHOR \"top\" "
           "END_ATTACH END_POSITION",
       false, "Glyph \"zz\" not found"},
  };
  for (const auto& c : cases) {
    TVoltCompile compile;
    const bool ok = compile.Project(kVoltGlyphs + c.text);
    EXPECT_EQ(ok, c.succeeds) << c.text << "\n" << compile.text;
    EXPECT_NE(compile.text.find(c.message), std::string::npos) << c.text << "\n" << compile.text;
    if (!ok) {
      EXPECT_NE(compile.text.find("[Error] ("), std::string::npos) << compile.text;
    }
    // Nothing of a compilation reaches the font before it is applied.
    EXPECT_EQ(compile.font.GetFeatureSet().fLookups.Count(), 0);
    EXPECT_EQ(compile.font.GlyphAnchors().Count(), 0);
    EXPECT_EQ(compile.font.Items(6)->OTType(), TGlyphOpenTypeType::gotAuto);
  }
}

TEST(VOLTParser, PairEntriesNamingEmptyMakeNoPair) {
  const std::string project = std::string(kVoltGlyphs) + kVoltHeader +
                            "AS_POSITION ADJUST_PAIR FIRST EMPTY FIRST GLYPH \"a\" FIRST GLYPH \"zz\" "
                            "SECOND GLYPH \"b\" 1 1 BY POS ADV -5 END_POS POS END_POS 2 1 BY POS ADV -7 END_POS "
                            "POS END_POS 3 1 BY POS ADV -9 END_POS POS END_POS END_ADJUST END_POSITION";
  // The missing glyph is an error unless missing glyphs are warnings.
  TVoltCompile c;
  EXPECT_FALSE(c.Project(project));
  EXPECT_NE(c.text.find("Glyph \"zz\" not found"), std::string::npos);
  TVoltCompile w;
  TVOLTCompiler compiler(&w.font.GetFeatureSet());
  compiler.SetOptions(kDefaultOTLFCompilerOptions | TOTLFCompilerOptions{TOTLFCompilerOption::loMissingGlyphIsWarning});
  compiler.CompileFeatureSet(project, w.set);
  ASSERT_TRUE(w.set);
  TAbstractFeatureSetLookup* lookup = w.set->fLookups.FindByName("L");
  ASSERT_TRUE(lookup);
  auto& pairs = static_cast<TGPOSPairLookupSub&>(*lookup->fSubTables->First()).Items();
  ASSERT_EQ(pairs.Count(), 1);
  EXPECT_EQ((*pairs.Items()[0]->fLayersFirst)[0].fValue.fXAdvance, -7);
}

TEST(VOLTParser, RangesFollowTheProjectsGlyphIds) {
  TVoltCompile c;
  ASSERT_TRUE(c.Project("DEF_GLYPH \"c\" ID 1 END_GLYPH DEF_GLYPH \"a\" ID 3 END_GLYPH DEF_GLYPH \"b\" ID 2 END_GLYPH\n"
                        "DEF_GROUP \"r\" ENUM RANGE \"c\" TO \"a\" END_ENUM END_GROUP END"))
      << c.text;
  std::string names;
  for (const TGlyphContainer* g : c.set->fGlyphClasses.GetClassByName("r")->fGlyphs) names += g->Name();
  EXPECT_EQ(names, "cba");
}

TEST(VOLTParser, HeaderFlagsAndFilterClasses) {
  TVoltCompile c;
  const std::string groups = "DEF_GROUP \"m\" ENUM GLYPH \"acute\" GLYPH \"grave\" END_ENUM END_GROUP\n";
  const std::string body = " AS_SUBSTITUTION SUB GLYPH \"a\" WITH GLYPH \"b\" END_SUB END_SUBSTITUTION\n";
  ASSERT_TRUE(c.Project(std::string(kVoltGlyphs) + groups +
                        "DEF_LOOKUP \"L\" SKIP_BASE PROCESS_MARKS MARK_GLYPH_SET \"m\" DIRECTION RTL" + body +
                        "DEF_LOOKUP \"M\" PROCESS_BASE PROCESS_MARKS \"m\" DIRECTION LTR" + body +
                        "DEF_LOOKUP \"N\" PROCESS_BASE PROCESS_MARKS \"*m\" DIRECTION LTR" + body +
                        "DEF_LOOKUP \"O\" PROCESS_BASE PROCESS_MARKS \"NONE\" DIRECTION LTR" + body))
      << c.text;
  auto flags = [&](const char* aName) { return c.set->fLookups.FindByName(aName)->fFlags; };
  EXPECT_EQ(flags("L"), 1 | 2 | 16);
  // The mark-attachment class is kept as the filter, as the binary reader keeps it.
  EXPECT_EQ(flags("M"), 16);
  ASSERT_TRUE(c.set->fLookups.FindByName("M")->fFilterClass);
  EXPECT_EQ(c.set->fLookups.FindByName("M")->fFilterClass->fName, "m");
  EXPECT_EQ(flags("N"), 16);
  EXPECT_EQ(flags("O"), 8);
}

// The DejaVu Sans project: what it builds, and what voltLib reads of it.
struct TVoltDejaVu {
  bool Load() {
    const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    if (path.empty()) return false;
    TOpenTypeImporter(font).ImportFromFile(path);
    return true;
  }
  TFontContainer font;
};

const char* VoltTypeText(TGlyphOpenTypeType aType) {
  switch (aType) {
    case TGlyphOpenTypeType::gotBase: return "BASE";
    case TGlyphOpenTypeType::gotMark: return "MARK";
    case TGlyphOpenTypeType::gotLigature: return "LIGATURE";
    case TGlyphOpenTypeType::gotComponent: return "COMPONENT";
    default: return "";
  }
}

TEST(VOLTProject, ReadsAsVoltLibReadsIt) {
  TVoltDejaVu dejavu;
  if (!dejavu.Load()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const test::TProcessResult peer =
      test::RunPython(test::FixtureText("volt_peer.py"), {test::FixturePath("volt_dejavu.vtp")});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  const nlohmann::json theirs = nlohmann::json::parse(peer.Output);

  TTokenList<TVOLTToken> tokens;
  TVOLTTokenizer().Tokenize(test::FixtureText("volt_dejavu.vtp"), tokens);
  TBaseCompilerOptions baseOptions = kDefaultBaseCompilerOptions;
  TCompilerOutput<TVOLTToken> output(&baseOptions);
  std::string messages;
  output.SetOnMessage([&](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
    messages += FormatCompilerMessage(l, m, line, col) + "\n";
  });
  std::unique_ptr<TOpenTypeFeatureSet> set = NewStagedFeatureSet(dejavu.font);
  TVOLTParser parser(&tokens, &output);
  parser.SetOptions(kDefaultOTLFCompilerOptions);
  parser.fStaged = StagedLayoutDataOf(*set);
  parser.fAnchorStore = &parser.fStaged->Anchors();
  ASSERT_TRUE(parser.ParseFeatureSet(&tokens, set.get())) << messages;

  const TVOLTLinkerData& linker = parser.LinkerData();
  auto voltName = [&](const TGlyphContainer* aGlyph) {
    TVOLTLinkerEntry* entry = nullptr;
    return linker.FindByGlyph(aGlyph, entry) ? entry->VoltName : aGlyph->Name();
  };
  nlohmann::json ours;
  ours["glyphs"] = nlohmann::json::array();
  for (int i = 0; i < linker.Count(); ++i) {
    const TVOLTLinkerEntry& e = linker[i];
    ours["glyphs"].push_back({e.VoltName, e.VoltGlyphId, e.VoltUnicode, VoltTypeText(e.VoltType), e.Components});
  }
  ours["groups"] = nlohmann::json::object();
  for (const auto& [name, glyphs] : theirs["groups"].items()) {
    const TGlyphClass* group = set->fGlyphClasses.GetClassByName(name);
    ASSERT_TRUE(group) << name;
    nlohmann::json list = nlohmann::json::array();
    for (const TGlyphContainer* g : group->fGlyphs) list.push_back(voltName(g));
    ours["groups"][name] = list;
  }
  // The anchors in source order are compared as a sorted list.
  nlohmann::json anchors = nlohmann::json::array();
  const TGlyphAnchors& staged = parser.fStaged->Anchors();
  for (int i = 0; i < staged.Count(); ++i) {
    TAnchorContainer& container = staged[i];
    auto* glyph = dejavu.font.Items(container.Glyph()->GetGlyphIndex());
    for (int k = 0; k < container.Sets().Count(); ++k) {
      TVarAnchorSet& anchorSet = container.Sets()[k];
      const std::string name = (anchorSet.Mark() ? "MARK_" : "") + anchorSet.AnchorClass()->fName;
      for (int component = 0; component < anchorSet.UsedAnchorCount() + 1; ++component) {
        const TOTGPOSAnchor* a = staged.FindAnchor(container.Glyph(), anchorSet.AnchorClass(), anchorSet.Mark(), component);
        if (a) anchors.push_back({name, voltName(glyph), component + 1, a->fXCoord, a->fYCoord});
      }
    }
  }
  nlohmann::json theirAnchors = theirs["anchors"];
  std::sort(anchors.begin(), anchors.end());
  std::sort(theirAnchors.begin(), theirAnchors.end());
  // Ranges sort the linker data by glyph ID.
  nlohmann::json theirGlyphs = theirs["glyphs"];
  auto byId = [](const nlohmann::json& a, const nlohmann::json& b) { return a[1] < b[1]; };
  std::stable_sort(theirGlyphs.begin(), theirGlyphs.end(), byId);
  EXPECT_EQ(ours["glyphs"].dump(1), theirGlyphs.dump(1));
  EXPECT_EQ(ours["groups"].dump(1), theirs["groups"].dump(1));
  EXPECT_EQ(anchors.dump(1), theirAnchors.dump(1));

  // Lookup names: a "_PPF1" suffix goes, split lookups ("name\n") become
  // one, and a lookup with context calls its body "name_ref".
  std::vector<std::string> expected, actual;
  for (const auto& lookup : theirs["lookups"]) {
    std::string name = lookup[0];
    if (name.size() > 5 && name.substr(name.size() - 5) == "_PPF1") name.resize(name.size() - 5);
    if (const size_t slash = name.find('\\'); slash != std::string::npos) name.resize(slash);
    const bool context = lookup[1];
    const bool reversal = lookup[2];
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) expected.push_back(name);
    if (context && !reversal) expected.push_back(name + "_ref");
    if (context && reversal) expected.push_back(name + "_ref");
  }
  for (int i = 0; i < set->fLookups.Count(); ++i) actual.push_back(set->fLookups[i]->fName);
  std::sort(expected.begin(), expected.end());
  std::sort(actual.begin(), actual.end());
  EXPECT_EQ(actual, expected);
}

TEST(VOLTProject, LookupKindsOfTheDejaVuProject) {
  TVoltDejaVu dejavu;
  if (!dejavu.Load()) GTEST_SKIP() << "DejaVu Sans is not installed";
  TVOLTCompiler compiler(&dejavu.font.GetFeatureSet());
  std::string messages;
  compiler.Output().SetOnMessage([&](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
    messages += FormatCompilerMessage(l, m, line, col) + "\n";
  });
  std::unique_ptr<TOpenTypeFeatureSet> set;
  compiler.CompileFeatureSet(test::FixtureText("volt_dejavu.vtp"), set);
  ASSERT_TRUE(set) << messages;
  const struct {
    const char* name;
    TLookupKind kind;
    int subtables;
  } cases[] = {
      {"ligatures", TLookupKind::lkLigature, 1},
      {"afterT", TLookupKind::lkChainingContext, 1},
      {"afterT_ref", TLookupKind::lkSingleSubstitution, 1},
      {"alternates", TLookupKind::lkAlternate, 1},
      {"notbeforex", TLookupKind::lkChainingContext, 2},
      {"backwards", TLookupKind::lkReverseChainingContext, 1},
      {"singles", TLookupKind::lkSingleAdjustment, 1},
      {"pairs", TLookupKind::lkPairAdjustment, 1},
      {"classkern", TLookupKind::lkPairAdjustment, 2},
      {"marks", TLookupKind::lkMarkToBase, 1},
      {"ligaturemarks", TLookupKind::lkMarkToLigature, 1},
      {"markmarks", TLookupKind::lkMarkToMark, 1},
  };
  for (const auto& c : cases) {
    TAbstractFeatureSetLookup* lookup = set->fLookups.FindByName(c.name);
    ASSERT_TRUE(lookup) << c.name << "\n" << messages;
    EXPECT_EQ(lookup->GetLookupKind(), c.kind) << c.name;
    EXPECT_EQ(lookup->fSubTables->Count(), c.subtables) << c.name;
  }
  auto& pairs = static_cast<TGPOSPairLookupSub&>(*set->fLookups.FindByName("pairs")->fSubTables->First());
  EXPECT_TRUE(pairs.fPairPosFormat1);
  EXPECT_EQ((*pairs.Items().Items()[0]->fLayersFirst)[0].fValue.fXAdvance, -80);
  auto& alternates = static_cast<TAbstractGSUBSimpleLookupSub&>(*set->fLookups.FindByName("alternates")->fSubTables->First());
  ASSERT_EQ(alternates.Items().Count(), 1);
  EXPECT_EQ(alternates.Items().Items()[0]->Output().Count(), 2);
  EXPECT_EQ(alternates.Items().Items()[0]->Output()[0]->Glyph(0)->Name(), "q");
}

// Glyph types, component counts, names and anchors reach the font only with
// the compiled feature set; a project that fails leaves the font as it was.
TEST(VOLTProject, GlyphDataIsStagedUntilApplied) {
  TVoltDejaVu dejavu;
  if (!dejavu.Load()) GTEST_SKIP() << "DejaVu Sans is not installed";
  TGlyphContainer* fi = dejavu.font.Items(5042);
  ASSERT_EQ(fi->Name(), "fi");
  const TGlyphOpenTypeType type = fi->OTType();
  const int32_t components = fi->LigaCompCount();
  const int32_t anchors = dejavu.font.GlyphAnchors().Count();
  const TVOLTParseOptions byIds{TVOLTParseOption::vpoUseGlyphIds, TVOLTParseOption::vpoCopyGlyphNames};
  auto compile = [&](const std::string& aText) {
    TVOLTCompiler compiler(&dejavu.font.GetFeatureSet());
    compiler.fVOLTOptions = byIds;
    std::unique_ptr<TOpenTypeFeatureSet> set;
    compiler.CompileFeatureSet(aText, set);
    return set;
  };
  const std::string project = test::FixtureText("volt_dejavu.vtp");
  EXPECT_FALSE(compile(project.substr(0, project.rfind("GRID_PPEM")) + "DEF_GROUP \"broken\" ENUM GLYPH \"nowhere\""));
  std::unique_ptr<TOpenTypeFeatureSet> set = compile(project);
  ASSERT_TRUE(set);
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(fi->Name(), "fi");
    EXPECT_EQ(fi->OTType(), type);
    EXPECT_EQ(fi->LigaCompCount(), components);
    EXPECT_EQ(dejavu.font.GlyphAnchors().Count(), anchors);
  }
  ApplyStagedFeatureSet(dejavu.font, *set);
  EXPECT_EQ(fi->Name(), "f_i");
  EXPECT_EQ(fi->OTType(), TGlyphOpenTypeType::gotLigature);
  EXPECT_EQ(fi->LigaCompCount(), 2);
  TAnchorClass* toplig = dejavu.font.GetFeatureSet().fAnchorClasses.FindClass("toplig");
  ASSERT_TRUE(toplig);
  const TOTGPOSAnchor* second = dejavu.font.GlyphAnchors().FindAnchor(dejavu.font.Items(5043), toplig, false, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->fXCoord, 470);
  EXPECT_EQ(second->fYCoord, 760);
}

// Through the controller the compiled set, its glyph data and anchors reach
// the font as one undo step, which undoes and redoes to the same bytes.
TEST(VOLTProject, ApplyingIsOneUndoStep) {
  const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (path.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  TTrueTypeFontManager manager;
  TFontContainer& font = manager.FontContainer();
  TOpenTypeImporter(font).ImportFromFile(path);
  TVOLTCompiler compiler(&font.GetFeatureSet());
  compiler.fVOLTOptions = {TVOLTParseOption::vpoUseGlyphIds, TVOLTParseOption::vpoCopyGlyphNames};
  std::unique_ptr<TOpenTypeFeatureSet> set;
  compiler.CompileFeatureSet(test::FixtureText("volt_dejavu.vtp"), set);
  ASSERT_TRUE(set);
  const std::vector<uint8_t> before = test::FontBlockBytes(font);
  EXPECT_FALSE(AssignCompiledFeatureSet(manager, nullptr));
  ASSERT_TRUE(AssignCompiledFeatureSet(manager, std::move(set)));
  EXPECT_EQ(manager.UndoRedoRepeat().GetCurrentUndoName(), "Assign OpenType Features");
  TGlyphContainer* fi = font.Items(5042);
  EXPECT_EQ(fi->Name(), "f_i");
  EXPECT_EQ(fi->OTType(), TGlyphOpenTypeType::gotLigature);
  ASSERT_TRUE(font.GetFeatureSet().fAnchorClasses.FindClass("toplig"));
  const std::vector<uint8_t> after = test::FontBlockBytes(font);
  ASSERT_NE(after, before);
  for (int pass = 0; pass < 2; ++pass) {
    manager.PerformUndo();
    EXPECT_EQ(fi->Name(), "fi");
    EXPECT_FALSE(font.GetFeatureSet().fAnchorClasses.FindClass("toplig"));
    EXPECT_TRUE(test::FontBlockBytes(font) == before) << "pass " << pass;
    manager.PerformRedo();
    EXPECT_EQ(fi->Name(), "f_i");
    EXPECT_TRUE(test::FontBlockBytes(font) == after) << "pass " << pass;
  }
}

// Truncated and corrupted projects compile or fail with located errors and
// never touch the font.
TEST(VOLTProject, MalformedProjectsFailCleanly) {
  const std::string text = std::string(kVoltGlyphs) +
                           "DEF_GROUP \"g\" ENUM GLYPH \"a\" ENUM GLYPH \"b\" END_ENUM RANGE \"a\" TO \"c\" END_ENUM "
                           "END_GROUP\n" +
                           kVoltHeader +
                           "IN_CONTEXT LEFT GROUP \"g\" END_CONTEXT AS_SUBSTITUTION SUB GLYPH \"a\" WITH GLYPH \"b\" "
                           "END_SUB END_SUBSTITUTION\n"
                           "DEF_ANCHOR \"MARK_top\" ON 7 GLYPH acute COMPONENT 1 AT POS DX 250 DY 600 END_POS "
                           "END_ANCHOR\nEND\n";
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  const int read = test::ReadMutations(bytes, 67, [](const std::vector<uint8_t>& aBytes) {
    TVoltCompile c;
    const bool ok = c.Project(std::string(aBytes.begin(), aBytes.end()));
    EXPECT_EQ(c.font.GetFeatureSet().fLookups.Count(), 0);
    EXPECT_EQ(c.font.GlyphAnchors().Count(), 0);
    EXPECT_EQ(c.font.Items(1)->OTType(), TGlyphOpenTypeType::gotAuto);
    if (ok) return;
    EXPECT_NE(c.text.find("[Error] ("), std::string::npos) << c.text;
    throw EParserException("refused");
  });
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace vf
