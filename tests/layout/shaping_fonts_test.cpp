// The shaping driver on real fonts, judged by HarfBuzz: the GSUB lookups of
// a Debian font, read from the font's own bytes into a feature set, shape
// short texts into the glyphs hb-shape gives. The segment's joining analysis
// (which the shaping engine owns) is done here from the Unicode joining types.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "fontdata/opentypetags.h"
#include "foundation/stream.h"
#include "foundation/unicodeshaping.h"
#include "layout/glyphpositioning.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeatureset.h"
#include "layouttestfont.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// The script's text is handed to RunPython, which runs it to dump the font's layout data for
// ReadDump.
std::string Peer() {
  return test::FixtureText("shaping_peer.py");
}

// The file is read once, on first use, and the object is never deleted, so the pointer stays valid
// for all cases. An empty table gives null, which the test turns into a skip for right-to-left
// cases.
const TUnicodeArabicShapingEntries* JoiningTypes() {
  static TUnicodeArabicShapingEntries* entries = [] {
    auto* e = new TUnicodeArabicShapingEntries;
    e->LoadFromFile("/usr/share/unicode/ArabicShaping.txt");
    return e;
  }();
  return entries->Count() ? entries : nullptr;
}

// A segment whose positional features follow the joining forms of its text.
class TJoiningSegment : public TScriptSegment {
public:
  // Keyed by the glyph record and not by its index, because a ligature shortens the segment and
  // shifts the indexes behind it.
  std::map<const TGlyphPositioning*, uint32_t> fForms;

  // Must run before any lookup is applied, while the segment still has one record for each code
  // point in the same order. JoiningTypes() must not be null here.
  void AnalyzeJoining(const std::vector<int32_t>& aCodePoints) {
    using J = TOpenTypeJoiningTypes;
    std::vector<J> types;
    for (int32_t cp : aCodePoints) types.push_back(JoiningTypes()->GetArabicShapingEntry(cp));
    const auto joinsForward = [](J t) { return t == J::OTJTDualJoining || t == J::OTJTLeftJoining || t == J::OTJTJoinCausing; };
    const auto joinsBackward = [](J t) { return t == J::OTJTDualJoining || t == J::OTJTRightJoining || t == J::OTJTJoinCausing; };
    for (size_t i = 0; i < types.size(); ++i) {
      const J t = types[i];
      // Anything else, such as a space or a transparent mark, gets no entry, so DoProcess refuses
      // it all four positional features.
      if (t != J::OTJTDualJoining && t != J::OTJTRightJoining && t != J::OTJTLeftJoining) continue;
      // The neighbours that count are the nearest ones that are not transparent, so a vowel mark
      // between two letters does not break their joining. At the ends p becomes -1 and n becomes
      // the size.
      int p = static_cast<int>(i) - 1, n = static_cast<int>(i) + 1;
      while (p >= 0 && types[static_cast<size_t>(p)] == J::OTJTTransparent) --p;
      while (n < static_cast<int>(types.size()) && types[static_cast<size_t>(n)] == J::OTJTTransparent) ++n;
      // A join needs both sides: the earlier letter must join forward and this one backward. A
      // left-joining letter can't join to what precedes it, nor a right-joining one to what
      // follows.
      const bool before = p >= 0 && joinsForward(types[static_cast<size_t>(p)]) && t != J::OTJTLeftJoining;
      const bool after =
          n < static_cast<int>(types.size()) && joinsBackward(types[static_cast<size_t>(n)]) && t != J::OTJTRightJoining;
      // Three dual-joining letters in a row become init, medi, fina. In lam alef the lam is init
      // and the right-joining alef is fina, since nothing can follow it in the join.
      fForms[Items(static_cast<int>(i))] = OTTag(before && after ? "medi" : before ? "fina" : after ? "init" : "isol");
    }
  }
  // Features other than the four positional ones apply to every glyph; a positional one applies
  // only where the stored form has the same tag.
  bool DoProcess(uint32_t aFeatureTag, int aIndex) override {
    static const uint32_t positional[] = {OTTag("init"), OTTag("medi"), OTTag("fina"), OTTag("isol")};
    if (std::find(std::begin(positional), std::end(positional), aFeatureTag) == std::end(positional)) return true;
    auto it = fForms.find(Items(aIndex));
    return it != fForms.end() && it->second == aFeatureTag;
  }
};

// Entries refer to each other by position: a feature lists indexes into Lookups, a script indexes
// into Features. The order of the dump's lines must therefore be kept.
struct TFontDump {
  int Glyphs = 0;
  std::map<int, int> Classes;
  struct TLookup {
    int Type = 0, Flag = 0;
    std::vector<int> Filter;
    // Byte offsets into the ".bin" file that is read beside the dump.
    std::vector<int64_t> Subtables;
  };
  std::vector<TLookup> Lookups;
  std::vector<std::pair<std::string, std::vector<int>>> Features, Scripts;
  // Code points first, then the glyphs they map to before any substitution.
  std::vector<std::pair<std::vector<int32_t>, std::vector<int>>> Texts;
};

// Continues where the caller stopped reading and ends at the first thing that is not a number, so
// it collects the rest of a line after its fixed fields.
std::vector<int> Ints(std::istringstream& aIn) {
  std::vector<int> v;
  for (int x; aIn >> x;) v.push_back(x);
  return v;
}

// Fields are split at white space, so a tag's padding spaces travel as underscores: "abc_" becomes
// "abc ".
uint32_t TagOf(std::string aText) {
  std::replace(aText.begin(), aText.end(), '_', ' ');
  return OTTag(aText);
}

TFontDump ReadDump(const std::string& aPath) {
  TFontDump d;
  std::ifstream in(aPath);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    if (word == "glyphs") {
      fields >> d.Glyphs;
    } else if (word == "class") {
      int g = 0, c = 0;
      fields >> g >> c;
      d.Classes[g] = c;
    } else if (word == "lookup") {
      TFontDump::TLookup l;
      fields >> l.Type >> l.Flag;
      l.Filter = Ints(fields);
      d.Lookups.push_back(l);
    } else if (word == "sub") {
      int64_t offset = 0;
      fields >> offset;
      // Belongs to the latest lookup, so a "sub" line must come after a "lookup" line.
      d.Lookups.back().Subtables.push_back(offset);
    } else if (word == "feature" || word == "script") {
      std::string tag;
      fields >> tag;
      (word == "feature" ? d.Features : d.Scripts).emplace_back(tag, Ints(fields));
    } else if (word == "text") {
      // Skips "text " (five characters) and splits at the bar: "text 102 105|73 76" gives code
      // points 102 and 105 and glyphs 73 and 76.
      const std::string rest = line.substr(5);
      std::istringstream cps(rest.substr(0, rest.find('|'))), gids(rest.substr(rest.find('|') + 1));
      std::vector<int32_t> codePoints;
      for (int x : Ints(cps)) codePoints.push_back(x);
      d.Texts.emplace_back(codePoints, Ints(gids));
    }
  }
  return d;
}

// Comparing joined strings lets a failure show both whole glyph runs.
std::string Join(const std::vector<int>& aIds) {
  std::string text;
  for (size_t i = 0; i < aIds.size(); ++i) text += (i ? "|" : "") + std::to_string(aIds[i]);
  return text;
}

struct TCase {
  const char* Name;
  const char* Font;
  const char* Script;
  bool LTR;
  std::vector<std::string> Features;  // requested, as hb-shape takes them
  std::vector<std::string> Texts;
};

// GoogleTest finds this by the argument's type and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const TCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class ShapingFonts : public ::testing::TestWithParam<TCase> {
protected:
  static void SetUpTestSuite() {
    RegisterGSUBSimpleLookups();
    RegisterGSUBContextLookups();
  }
};

TEST_P(ShapingFonts, GlyphsAgreeWithHarfBuzz) {
  const TCase& c = GetParam();
  const std::string path = test::SystemFont(c.Font);
  if (path.empty()) GTEST_SKIP() << c.Font << " is not installed";
  if (!c.LTR && !JoiningTypes()) GTEST_SKIP() << "no ArabicShaping.txt";
  const std::string folder = test::MakeScratchFolder("shapingfonts");
  const std::string dump = folder + "/dump.txt";
  // The texts follow in the order of the case, which lets the loop below pair d.Texts[t] with
  // c.Texts[t].
  std::vector<std::string> args = {"dump", path, dump};
  args.insert(args.end(), c.Texts.begin(), c.Texts.end());
  test::TProcessResult r = test::RunPython(Peer(), args);
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  const TFontDump d = ReadDump(dump);
  const std::vector<uint8_t> gsub = test::ReadFileBytes(dump + ".bin");

  std::vector<std::string> names;
  // Made-up names in glyph order, so that an index in the test font is the glyph id of the real
  // font and can be compared with HarfBuzz's ids.
  for (int i = 0; i < d.Glyphs; ++i) names.push_back("g" + std::to_string(i));
  test::TTestFeatureSet fs(names);
  TOpenTypeFeatureSet& set = fs.Set;
  set.fGlyphClasses.BeginFastGlyphId();
  for (const TFontDump::TLookup& l : d.Lookups) {
    const TLookupKind kind = LookupTypeFromTableAndType(TLookupTable::ltGSUB, static_cast<uint16_t>(l.Type));
    TAbstractFeatureSetLookup* lookup = kind == TLookupKind::lkContext
                                            ? set.fLookups.Add(std::make_unique<TGSUBContextLookup>(&set))
                                            : set.AddLookup(kind);
    lookup->fFlags = static_cast<uint16_t>(l.Flag);
    if (!l.Filter.empty()) {
      // The set owns the filter class and the lookup just points to it, so the class has to stay
      // in the set as long as the lookup is used.
      TGlyphClass* filter = set.fGlyphClasses.Add(std::make_unique<TGlyphClass>(&set, TGlyphClassSource::gcsGDEF));
      for (int g : l.Filter) filter->AddGlyphByID(g);
      lookup->fFilterClass = filter;
    }
    for (int64_t offset : l.Subtables) {
      TAbstractFeatureSetLookupSub* sub = lookup->SubTables().Add(lookup->CreateSubTable());
      TReadOnlyMemoryStream source(gsub.data() + offset, static_cast<int64_t>(gsub.size()) - offset);
      sub->LoadFromFontStream(source);
    }
  }
  set.fGlyphClasses.EndFastGlyphId();
  // References are resolved after the last lookup has been added, as a contextual lookup may name
  // one that stands later in the list.
  set.fLookups.RebuildIds();
  set.ResolveReferences(nullptr);
  for (const auto& [tag, lookups] : d.Features) {
    TOpenTypeFeature* f = set.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&set, TagOf(tag)));
    for (int i : lookups) f->fLookups.Add(set.fLookups[i]);
  }
  for (const auto& [tag, features] : d.Scripts) {
    // Only the default language system is built; hb-shape is called with the language x-none to
    // match.
    TOpenTypeFeatureLanguage* lang = set.fScripts.ForceByEnum(TagOf(tag))->AddLanguage(DefaultLanguageSystemTag);
    for (int i : features) lang->fFeatures.Add(set.fFeatures[i]);
  }
  TOpenTypeFeatureTagRecList requested;
  std::string hbFeatures;
  for (const std::string& f : c.Features) {
    requested.AddFeature(TOpenTypeFeatureTagRec::FromSignature(OTTag(f)));
    hbFeatures += (hbFeatures.empty() ? "" : ",") + f;
  }

  ASSERT_EQ(d.Texts.size(), c.Texts.size());
  for (size_t t = 0; t < c.Texts.size(); ++t) {
    SCOPED_TRACE(c.Texts[t]);
    TJoiningSegment segment;
    segment.fScript = OTTag(c.Script);
    segment.fLTR = c.LTR;
    for (int g : d.Texts[t].second) {
      TGlyphPositioning* p = segment.Add(nullptr, fs.Font.Glyph(g));
      auto cls = d.Classes.find(g);
      // The class number is cast straight to the enum, so only 1 to 4 are let through; a glyph
      // without such a class keeps the type its record was created with.
      if (cls != d.Classes.end() && cls->second >= 1 && cls->second <= 4) p->fOTType = static_cast<TGlyphOpenTypeType>(cls->second);
    }
    if (!c.LTR) segment.AnalyzeJoining(d.Texts[t].first);
    // The last argument turns layout mode on: the fixed stages run by themselves, and the
    // requested features are added to them.
    set.ApplyToRun(segment, requested, 0, true);
    std::vector<int> ours;
    for (int i = 0; i < segment.Count(); ++i) ours.push_back(fs.Font.GlyphIndex(segment.Items(i)->fGlyph));

    // Names, positions and clusters are switched off so that the output is a plain list of glyph
    // ids.
    std::vector<std::string> hb = {"hb-shape", "--no-glyph-names", "--no-positions", "--no-clusters",
                                   "--script=" + std::string(c.Script), "--language=x-none"};
    if (!hbFeatures.empty()) hb.push_back("--features=" + hbFeatures);
    hb.push_back(path);
    hb.push_back(c.Texts[t]);
    r = test::RunProcess(hb);
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    // Cuts out what stands between the brackets: "[36|82|5]" becomes "36|82|5", which is then
    // split at the bars.
    std::string out = r.Output.substr(0, r.Output.find(']'));
    out = out.substr(out.find('[') + 1);
    std::vector<int> theirs;
    std::istringstream ids(out);
    for (std::string id; std::getline(ids, id, '|');) theirs.push_back(std::stoi(id));
    // HarfBuzz gives a right-to-left run in visual order, while the segment keeps the order of the
    // text.
    if (!c.LTR) std::reverse(theirs.begin(), theirs.end());
    EXPECT_EQ(Join(ours), Join(theirs));
    // Every text is one that the font's features change.
    EXPECT_NE(Join(ours), Join(d.Texts[t].second));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Debian, ShapingFonts,
    ::testing::Values(
        TCase{"DejaVuLigatures", "truetype/dejavu/DejaVuSans.ttf", "latn", true, {}, {"office fluffy", "fjord ffl"}},
        TCase{"DejaVuAlternates", "truetype/dejavu/DejaVuSans.ttf", "latn", true, {"salt"}, {"ag Il 1 office"}},
        TCase{"DejaVuAccessAll", "truetype/dejavu/DejaVuSans.ttf", "latn", true, {"aalt"}, {"ag Il 1 office"}},
        TCase{"DejaVuArabic", "truetype/dejavu/DejaVuSans.ttf", "arab", false, {}, {"\u0628\u064a\u062a", "\u0644\u0627"}},
        TCase{"ScheherazadeForms", "truetype/scheherazade/Scheherazade-Regular.ttf", "arab", false, {},
              {"\u0628\u064a\u062a", "\u0633\u0644\u0627\u0645", "\u0645\u062d\u0645\u062f", "\u0628 \u0628\u0628 \u0628\u0628\u0628"}}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

}  // namespace
}  // namespace vf
