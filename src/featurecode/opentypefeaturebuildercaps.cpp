// The Latin generators of the feature builder that turn letters into small
// or petite capitals, figures into fractions (contextual numerator and
// denominator forms, precomposed vulgar fractions, alternative fraction
// glyphs) and letters after figures into ordinals.
#include <algorithm>
#include <array>
#include <unordered_set>

#include "featurecode/opentypefeaturebuilder.h"
#include "font/complexglyphname.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/opentypetags.h"
#include "foundation/unicodedata.h"
#include "layout/glyphclass.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gsubligaturelookup.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

constexpr uint32_t cFrac = OTTag("frac");

// A glyph without Unicode data belongs to no category here, so the tests that refuse a category
// let it through.
bool IsCategoryOf(const TUnicodeMapping* aInfo, TGeneralCategory aCategory) {
  return aInfo && aInfo->GeneralCategory == aCategory;
}

const std::array<const char*, 10> cDigitNames = {"zero", "one", "two",   "three", "four",
                                                 "five", "six", "seven", "eight", "nine"};

// The code points of the decimal digits of a number.
std::vector<int32_t> DigitCodePoints(int aNumber) {
  std::vector<int32_t> digits;
  // The ASCII value of a digit character is also its code point, so 16 gives '1', '6'.
  for (char c : std::to_string(aNumber)) digits.push_back(c);
  return digits;
}

// "twentyone": a cardinal number below 100 in English words.
std::string Cardinal(int aNumber) {
  static const char* const cOnes[] = {"",         "one",     "two",     "three",     "four",     "five",    "six",
                                      "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
                                      "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
  static const char* const cTens[] = {"",      "",      "twenty",  "thirty", "forty",
                                      "fifty", "sixty", "seventy", "eighty", "ninety"};
  // Below 20 the word is read straight from the table; from 20 on, tens and ones are joined, so 21
  // gives "twenty" + "one" and 40 gives "forty" + "". A number of 100 or more would read past
  // cTens.
  if (aNumber < 20) return cOnes[aNumber];
  return std::string(cTens[aNumber / 10]) + cOnes[aNumber % 10];
}

// "thirtysecond": the ordinal of a fraction's denominator.
std::string Ordinal(int aNumber) {
  // Irregular ordinals need their own case, since Cardinal plus "th" would give "fiveth". A
  // denominator of 2 is not asked for: both entries for 1/2 carry their name in the list.
  switch (aNumber) {
    case 3:
      return "third";
    case 5:
      return "fifth";
    case 6:
      return "sixth";
    case 7:
      return "seventh";
    case 8:
      return "eighth";
    case 9:
      return "ninth";
    case 10:
      return "tenth";
    case 16:
      return "sixteenth";
    case 32:
      return "thirtysecond";
    case 64:
      return "sixtyfourth";
    default:
      return Cardinal(aNumber) + "th";
  }
}

// An empty Name in the list means that AltFractions still has to spell it from the two numbers.
struct TAltFraction {
  int Numerator, Denominator;
  std::string Name;  // the glyph name without ".afrc"
};

// The alternative fractions in the order they are tried.
std::vector<TAltFraction> AltFractions() {
  // Order matters for the two entries of 1/2: AddAltFractions keeps the item made first, so
  // "onehalf" wins over "oneovertwo" when the font has both.
  std::vector<TAltFraction> list = {{1, 2, "onehalf"},    {1, 3, ""},           {2, 3, ""},
                                    {1, 4, "onequarter"}, {1, 2, "oneovertwo"}, {3, 4, "threequarters"}};
  // Only numerators in lowest terms are listed: 2/6 is left out because 1/3 already stands for it.
  const auto add = [&](int aDenominator, std::initializer_list<int> aNumerators) {
    for (int n : aNumerators) list.push_back({n, aDenominator, ""});
  };
  add(5, {1, 2, 3, 4});
  add(6, {1, 5});
  add(7, {1, 2, 3, 4, 5, 6});
  add(8, {1, 3, 5, 7});
  add(9, {1, 2, 4, 5, 7, 8});
  add(10, {1, 3, 7, 9});
  add(16, {1, 3, 5, 7, 9, 11, 13, 15});
  for (int n = 1; n < 32; n += 2) list.push_back({n, 32, ""});
  for (int n = 1; n < 64; n += 2) list.push_back({n, 64, ""});
  // Names given in the list are kept, the others are spelled out: 1/3 becomes "onethird", 2/3
  // "twothirds" and 21/32 "twentyonethirtyseconds".
  for (TAltFraction& f : list)
    if (f.Name.empty()) f.Name = Cardinal(f.Numerator) + Ordinal(f.Denominator) + (f.Numerator > 1 ? "s" : "");
  return list;
}

}  // namespace

// --- capitals

void TOpenTypeFeatureBuilder::AddCapitals(uint32_t aFeatureTag) {
  TUpdateBracket bracket(FeatureSet());
  TGlyphPairs pairs;
  AddCapitalPairs(aFeatureTag, pairs);
  // Leaving before ForceNewLookup keeps an earlier lookup of this name; calling it first would
  // replace that one with an empty lookup.
  if (pairs.empty()) return;
  auto* lookup = ForceNewLookup<TGSUBSingleLookup>("latn_" + FeatureTagToString(aFeatureTag));
  AddPairs(ItemsOf(*lookup), pairs);
  lookup->SortItems();
  AddToFeature(cLatn, aFeatureTag, lookup);
}

// Collects the pairs in order of preference. A source is paired once, so the first suffix that
// offers a form decides, and for capitals all suffixes of pass 1 come before pass 2: with both
// "a.sc" and "A.c2sc" in the font, c2sc maps A to "a.sc".
void TOpenTypeFeatureBuilder::AddCapitalPairs(uint32_t aFeatureTag, TGlyphPairs& aPairs) {
  const bool petite = aFeatureTag == OTTag("c2pc") || aFeatureTag == OTTag("pcap");
  const bool fromCapitals = aFeatureTag == OTTag("c2sc") || aFeatureTag == OTTag("c2pc");
  std::array<std::string, 3> suffixes =
      petite ? std::array<std::string, 3>{"c2pc", "pcap", "pc"} : std::array<std::string, 3>{"c2sc", "smcp", "sc"};
  // The feature's own tag is tried first: smcp looks for "smcp", "c2sc", "sc" in that order, c2sc
  // for "c2sc", "smcp", "sc".
  if (!fromCapitals) std::swap(suffixes[0], suffixes[1]);
  // Sources paired so far, shared by both passes. A single substitution can give a glyph only one
  // result, so later candidates for the same source are dropped.
  std::unordered_set<const TGlyphContainer*> taken;
  // Pass 1 (capitals to small forms): the small form of a lower-case
  // letter serves its capital ("a.sc" gives A -> a.sc).
  if (fromCapitals)
    for (const std::string& suffix : suffixes)
      for (int index : GlyphsWithLastSuffix(suffix)) {
        // A copy, because ToUpperCase changes the name and NameOf returns the builder's cached
        // one.
        TComplexGlyphName upper = NameOf(index);
        if (!upper.ToUpperCase()) continue;
        // The source loses only the last suffix while the base loses all of them: "a.alt.sc" leads
        // to the source "A.alt" and the base "A". The category is tested on the base, and both
        // glyphs must exist.
        TGlyphContainer* source = GlyphNamed(upper.GlyphNameWithoutLastSuffix());
        TGlyphContainer* base = GlyphNamed(upper.GlyphNameWithoutSuffix());
        if (!source || !base || IsCategoryOf(InfoOf(base), TGeneralCategory::gcLowercaseLetter)) continue;
        if (taken.insert(source).second) aPairs.push_back({source, Glyph(index)});
      }
  // Pass 2: the form of the glyph itself.
  const TGeneralCategory refused =
      fromCapitals ? TGeneralCategory::gcLowercaseLetter : TGeneralCategory::gcUppercaseLetter;
  // The refused category keeps each feature to its own side: "a.sc" serves smcp but not c2sc here,
  // because its base is a lower-case letter. A form such as "one.sc" passes for both, since a
  // figure is in neither refused category.
  for (const std::string& suffix : suffixes)
    for (int index : GlyphsWithLastSuffix(suffix)) {
      const TComplexGlyphName& name = NameOf(index);
      TGlyphContainer* source = GlyphNamed(name.GlyphNameWithoutLastSuffix());
      TGlyphContainer* base = GlyphNamed(name.GlyphNameWithoutSuffix());
      if (!source || !base || IsCategoryOf(InfoOf(base), refused)) continue;
      if (taken.insert(source).second) aPairs.push_back({source, Glyph(index)});
    }
  if (fromCapitals) return;
  // The dotless i and the final sigma take the small form of i and sigma.
  for (size_t i = 0; i < aPairs.size(); ++i) {
    const TComplexGlyphName source(aPairs[i].Source->fName);
    const std::string plain = source.GlyphNameWithoutSuffix();
    const char* replacement = plain == "i" ? "idotless" : plain == "sigma-grek" ? "finalsigma" : nullptr;
    if (!replacement) continue;
    // Only the base is exchanged and the other suffixes stay, so "i.alt" looks for "idotless.alt".
    TComplexGlyphName other = source;
    other.SetBase(replacement);
    TGlyphContainer* glyph = GlyphNamed(other.GlyphName());
    // A glyph that already has a small form of its own keeps it.
    if (!glyph || taken.count(glyph)) continue;
    aPairs.push_back({glyph, aPairs[i].Target});
    break;
  }
}

// --- fractions

void TOpenTypeFeatureBuilder::AddFractions(bool aMathProof) {
  // The bracket spans the nested generators too. The names below cover the lookups of both
  // fraction methods and both values of aMathProof, so a change of method leaves none of the
  // other's lookups in the set. Lookups are applied in list order, so the creation order further
  // down is part of how the feature works.
  TUpdateBracket bracket(FeatureSet());
  // Rebuilt at the end of the lookup list every time.
  for (const char* name : {"latn_frac_fraction", "latn_frac_figurestonumr", "latn_frac_figurestodnom",
                           "latn_frac_numrparen", "latn_frac_basic", "latn_frac_dnomparen", "latn_frac_numrtodnom_ref",
                           "latn_frac_numrtodnom", "latn_frac_spacetothin_ref", "latn_frac_spacetothin", "latn_frac"})
    DeleteLookup(FeatureSet().fLookups.FindByName(name));
  AddGenericSubst(OTTag("dnom"));
  AddGenericSubst(OTTag("numr"));
  // AddContextualFractions returns false only before it makes its first class or lookup, so the
  // fallback has nothing to undo.
  if (!AddContextualFractions(aMathProof)) AddPrecomposedFractions();
}

bool TOpenTypeFeatureBuilder::AddContextualFractions(bool aMathProof) {
  // The first suffix family that has all ten digits.
  const auto family = [&](std::initializer_list<const char*> aSuffixes) -> std::string {
    // One missing digit rules a family out: without "nine.numr" the search moves on from ".numr"
    // to ".sups". An empty result means that no family is complete.
    for (const char* suffix : aSuffixes)
      if (std::all_of(cDigitNames.begin(), cDigitNames.end(),
                      [&](const char* d) { return GlyphNamed(std::string(d) + suffix) != nullptr; }))
        return suffix;
    return {};
  };
  const std::string numerator = family({".numr", ".sups", "superior"});
  const std::string denominator = family({".dnom", ".subs", "inferior"});
  if (numerator.empty() || denominator.empty()) return false;
  // Every plain glyph with both forms takes part, not only digits.
  std::vector<TGlyphContainer*> figures, numerators, denominators;
  // The chosen family comes first and the other suffixes fill gaps, so a parenthesis that has only
  // a ".sups" form can still join figures whose family is ".numr".
  const auto first = [&](const std::string& aName, std::initializer_list<std::string> aSuffixes) {
    for (const std::string& suffix : aSuffixes)
      if (TGlyphContainer* glyph = GlyphNamed(aName + suffix)) return glyph;
    return static_cast<TGlyphContainer*>(nullptr);
  };
  for (int index = 0; index < GlyphCount(); ++index) {
    const TComplexGlyphName& name = NameOf(index);
    if (!name.GlyphIsBasicScript() || !name.SuffixList().empty()) continue;
    const std::string& plain = Glyph(index)->fName;
    TGlyphContainer* num = first(plain, {numerator, ".numr", ".sups", "superior"});
    TGlyphContainer* den = first(plain, {denominator, ".dnom", ".subs", "inferior"});
    // A glyph needs both forms. The three vectors stay parallel: the same index gives a figure,
    // its numerator and its denominator.
    if (!num || !den) continue;
    figures.push_back(Glyph(index));
    numerators.push_back(num);
    denominators.push_back(den);
  }
  // Hyphens take the forms of the minus sign.
  const auto figureIndex = [&](const TGlyphContainer* aGlyph) {
    auto it = std::find(figures.begin(), figures.end(), aGlyph);
    return it == figures.end() ? -1 : static_cast<int>(it - figures.begin());
  };
  const int minus = figureIndex(GlyphOf(0x2212));
  // A hyphen that already has forms of its own is left alone. The others share the minus sign's
  // forms, so a glyph can occur more than once in numerators and denominators.
  for (int32_t cp : {0x002D, 0x2010, 0x2011}) {
    TGlyphContainer* hyphen = GlyphOf(cp);
    if (!hyphen || minus < 0 || figureIndex(hyphen) >= 0) continue;
    figures.push_back(hyphen);
    numerators.push_back(numerators[static_cast<size_t>(minus)]);
    denominators.push_back(denominators[static_cast<size_t>(minus)]);
  }
  TGlyphContainer* slash = GlyphOf(0x002F);
  TGlyphContainer* fractionSlash = GlyphOf(0x2044);
  if (!slash || !fractionSlash || figures.empty()) return false;

  TGlyphClass* F = ForceNewClass("latn_figures", figures);
  TGlyphClass* N = ForceNewClass("latn_numerators", numerators);
  TGlyphClass* D = ForceNewClass("latn_denominators", denominators);
  TGlyphClass* S = SingleClass(slash);
  TGlyphClass* FS = SingleClass(fractionSlash);
  // Makes a single substitution from two parallel lists but puts it into no feature. Unless the
  // caller does that with intoFrac, the lookup acts only where a contextual rule calls it.
  const auto substitution = [&](const char* aName, const std::vector<TGlyphContainer*>& aFrom,
                                const std::vector<TGlyphContainer*>& aTo) {
    auto* lookup = ForceNewLookup<TGSUBSingleLookup>(aName);
    TGlyphPairs pairs;
    // The first pair of a repeated source wins. This matters when numerators are the sources,
    // since hyphens may have added the minus numerator again.
    std::unordered_set<const TGlyphContainer*> sources;
    for (size_t i = 0; i < aFrom.size(); ++i)
      if (sources.insert(aFrom[i]).second) pairs.push_back({aFrom[i], aTo[i]});
    AddPairs(ItemsOf(*lookup), pairs);
    lookup->SortItems();
    return lookup;
  };
  const auto contextual = [&](const char* aName) { return ForceNewLookup<TGSUBChainedContextLookup>(aName); };
  const auto intoFrac = [&](TAbstractFeatureSetLookup* aLookup) { AddToFeature(cLatn, cFrac, aLookup); };
  const auto finish = [&](TAbstractFeatureSetLookup* aLookup) {
    PrettyRuleNames(*aLookup);
    intoFrac(aLookup);
  };

  // With aMathProof this is only called by rules, so a slash outside a fraction stays a slash.
  // Without it the lookup goes into frac directly and changes every slash.
  TAbstractFeatureSetLookup* fraction = substitution("latn_frac_fraction", {slash}, {fractionSlash});
  if (aMathProof) {
    TAbstractFeatureSetLookup* toNumerators = substitution("latn_frac_figurestonumr", figures, numerators);
    TAbstractFeatureSetLookup* toDenominators = substitution("latn_frac_figurestodnom", figures, denominators);
    const int left = figureIndex(GlyphOf(0x0028)), right = figureIndex(GlyphOf(0x0029));
    // Both parentheses must have numerator and denominator forms, that is, have been collected
    // among the figures; otherwise the two parenthesis lookups are not made.
    const bool parentheses = left >= 0 && right >= 0;
    TGlyphClass* LP = parentheses ? SingleClass(figures[static_cast<size_t>(left)]) : nullptr;
    TGlyphClass* RP = parentheses ? SingleClass(figures[static_cast<size_t>(right)]) : nullptr;
    TGlyphClass* LPd = parentheses ? SingleClass(denominators[static_cast<size_t>(left)]) : nullptr;
    TGlyphClass* RPd = parentheses ? SingleClass(denominators[static_cast<size_t>(right)]) : nullptr;
    if (parentheses) {
      auto* lookup = contextual("latn_frac_numrparen");
      // The opening parenthesis changes only when 1 to 11 figures, a closing parenthesis and a
      // slash follow. In "(12)/" it matches with k = 2, and the rules below then carry the change
      // on to 1, 2, the closing parenthesis and the slash, each relying on the numerator just made
      // before it.
      for (int k = 1; k <= 11; ++k) AddRule(*lookup, {}, {LP}, Repeat(F, k, {RP, S}), toNumerators);
      AddRule(*lookup, {N}, {F}, {}, toNumerators);
      AddRule(*lookup, {N}, {RP}, {}, toNumerators);
      AddRule(*lookup, {D, FS}, {RP}, {}, nullptr);
      AddRule(*lookup, {N}, {S}, {}, fraction);
      finish(lookup);
    }
    {
      // The first matching rule decides at each position, so the rules that call nothing come
      // first to shield text from the later ones. In "12/34" the 1 matches with k = 1 and the 2
      // with k = 0, the slash follows a numerator and becomes the fraction slash, 3 follows that
      // slash and 4 follows a denominator.
      auto* lookup = contextual("latn_frac_basic");
      // Dates such as 12/25/2020 stay as they are.
      for (int a = 1; a <= 5; ++a)
        for (int b = 1; b <= 5; ++b) AddRule(*lookup, {}, Repeat(F, a), Repeat(S, 1, Repeat(F, b, {S})), nullptr);
      // Protects the rest of a date: in 12/25/2020 the first slash was left plain, so the 25 after
      // it must not turn into the numerator of 25/2020.
      AddRule(*lookup, {S}, {F}, {}, nullptr);
      // A figure after an unchanged figure stays unchanged. The rules below reach at most 12
      // figures before a slash; without this one, a run of 13 would keep its first figure and turn
      // the other 12 into numerators.
      AddRule(*lookup, {F}, {F}, {}, nullptr);
      for (int k = 0; k <= 11; ++k) AddRule(*lookup, {}, {F}, Repeat(F, k, {S}), toNumerators);
      AddRule(*lookup, {N}, {S}, {}, fraction);
      AddRule(*lookup, {FS}, {F}, {}, toDenominators);
      AddRule(*lookup, {D}, {F}, {}, toDenominators);
      finish(lookup);
    }
    if (parentheses) {
      auto* lookup = contextual("latn_frac_dnomparen");
      AddRule(*lookup, {RPd}, {RP}, {}, nullptr);
      AddRule(*lookup, {FS}, {LP}, {}, toDenominators);
      // The backtrack holds a denominator parenthesis and 0 to 11 denominators, so the change
      // continues through the figures in the parentheses and, with the next loop, to the closing
      // one.
      for (int k = 0; k <= 11; ++k) AddRule(*lookup, Repeat(D, k, {LPd}), {F}, {}, toDenominators);
      for (int k = 0; k <= 11; ++k) AddRule(*lookup, Repeat(D, k, {LPd}), {RP}, {}, toDenominators);
      finish(lookup);
    }
  } else {
    // Every figure becomes a numerator, the numerators after the fraction
    // slash denominators.
    intoFrac(fraction);
    // This must run before the rules below, which look for numerators. "3/45" first becomes three
    // numerators around a fraction slash; then 4 changes because it follows the slash, and 5
    // because it follows the new denominator.
    intoFrac(substitution("latn_frac_figurestonumr", figures, numerators));
    TAbstractFeatureSetLookup* toDenominators = substitution("latn_frac_numrtodnom_ref", numerators, denominators);
    auto* lookup = contextual("latn_frac_numrtodnom");
    AddRule(*lookup, {FS}, {N}, {}, toDenominators);
    AddRule(*lookup, {D}, {N}, {}, toDenominators);
    finish(lookup);
  }
  TGlyphContainer* space = GlyphOf(0x0020);
  TGlyphContainer* thin = GlyphOf(0x2009);
  if (space && thin) {
    TAbstractFeatureSetLookup* toThin = substitution("latn_frac_spacetothin_ref", {space}, {thin});
    auto* lookup = contextual("latn_frac_spacetothin");
    // The rule looks only at the glyph before the space. With aMathProof the 1 of "1 3/4" stays a
    // plain figure, because no slash follows it directly, and so the space after it becomes thin.
    AddRule(*lookup, {F}, {SingleClass(space)}, {}, toThin);
    finish(lookup);
  }
  return true;
}

void TOpenTypeFeatureBuilder::AddPrecomposedFractions() {
  struct TVulgar {
    int Numerator, Denominator;
    int32_t Target;
  };
  static const TVulgar cVulgar[] = {{1, 2, 0x00BD}, {0, 3, 0x2189}, {1, 3, 0x2153}, {2, 3, 0x2154}, {1, 4, 0x00BC},
                                    {3, 4, 0x00BE}, {1, 5, 0x2155}, {2, 5, 0x2156}, {3, 5, 0x2157}, {4, 5, 0x2158},
                                    {1, 6, 0x2159}, {5, 6, 0x215A}, {1, 7, 0x2150}, {1, 8, 0x215B}, {3, 8, 0x215C},
                                    {5, 8, 0x215D}, {7, 8, 0x215E}, {1, 9, 0x2151}, {1, 10, 0x2152}};
  auto* lookup = ForceNewLookup<TGSUBLigatureLookup>("latn_frac");
  for (const TVulgar& f : cVulgar) {
    // The input is the typed text, digit by digit: 1/10 becomes the four code points '1', '/',
    // '1', '0'.
    std::vector<int32_t> input = DigitCodePoints(f.Numerator);
    input.push_back('/');
    for (int32_t d : DigitCodePoints(f.Denominator)) input.push_back(d);
    AddCodePointItem(ItemsOf(*lookup), input, f.Target, false);
  }
  // If the font has none of these fractions, the lookup is deleted again and frac gets nothing
  // from here.
  PlaceWhenFilled(lookup, cLatn, cFrac);
}

void TOpenTypeFeatureBuilder::AddAltFractions() {
  TUpdateBracket bracket(FeatureSet());
  auto* lookup = ForceNewLookup<TGSUBLigatureLookup>("latn_afrc");
  TGSUBSimpleList& items = ItemsOf(*lookup);
  for (const TAltFraction& f : AltFractions()) {
    std::vector<int32_t> input = DigitCodePoints(f.Numerator);
    input.push_back('/');
    for (int32_t d : DigitCodePoints(f.Denominator)) input.push_back(d);
    // 1/2 has two names: the first glyph found serves it.
    const int before = items.Count();
    // A new item lands at index before, which is why the loop compares that item with all earlier
    // ones.
    if (!AddCodePointItem(items, input, f.Name + ".afrc", false)) continue;
    for (int i = 0; i < before; ++i)
      if (items[i]->MatchesInput(*items[before])) {
        // The newer duplicate goes and the earlier glyph stays. The loop must end here, since
        // items[before] no longer exists.
        items.Delete(before);
        break;
      }
  }
  PlaceWhenFilled(lookup, cLatn, OTTag("afrc"));
}

// --- ordinals

void TOpenTypeFeatureBuilder::AddOrdinals(bool aOrdinalsExt) {
  TUpdateBracket bracket(FeatureSet());
  const uint32_t ordn = OTTag("ordn");
  {
    auto* numero = ForceNewLookup<TGSUBLigatureLookup>("latn_ordn_numero");
    // If "No" were matched ahead of "No.", the full stop would be left standing after the numero
    // sign.
    AddCodePointItem(ItemsOf(*numero), {'N', 'o', '.'}, 0x2116, false);
    AddCodePointItem(ItemsOf(*numero), {'N', 'o'}, 0x2116, false);
    PlaceWhenFilled(numero, cLatn, ordn);
  }
  TGlyphPairs pairs;
  if (!aOrdinalsExt) {
    for (auto [letter, ordinal] :
         {std::pair<int32_t, int32_t>{'A', 0x00AA}, {'a', 0x00AA}, {'O', 0x00BA}, {'o', 0x00BA}}) {
      TGlyphContainer* source = GlyphOf(letter);
      TGlyphContainer* target = GlyphOf(ordinal);
      if (source && target) pairs.push_back({source, target});
    }
  } else {
    // The "sups" forms are a fallback for a font without any "ordn" pair; the two sets are never
    // mixed.
    CollectSuffixPairs("ordn", cLetters, pairs);
    if (pairs.empty()) CollectSuffixPairs("sups", cLetters, pairs);
  }
  // The numero lookup is already placed at this point and does not depend on these pairs.
  if (pairs.empty()) return;
  std::vector<TGlyphContainer*> figures, sources, targets;
  // The full stop counts as a figure so that a letter after "1." is changed as well.
  for (int32_t cp : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.'})
    if (TGlyphContainer* glyph = GlyphOf(cp)) figures.push_back(glyph);
  for (const TGlyphPair& pair : pairs) {
    sources.push_back(pair.Source);
    targets.push_back(pair.Target);
  }
  TGlyphClass* figureClass = ForceNewClass("latn_ordn_figures", figures);
  TGlyphClass* alpha = ForceNewClass("latn_ordn_alpha", sources);
  TGlyphClass* ordinals = ForceNewClass("latn_ordn", targets);
  // Not put into ordn itself: there it would change these letters everywhere, while the rules
  // restrict it to "1a" and the like.
  auto* toOrdinals = ForceNewLookup<TGSUBSingleLookup>("latn_ordn_toordn_ref");
  AddPairs(ItemsOf(*toOrdinals), pairs);
  auto* lookup = ForceNewLookup<TGSUBChainedContextLookup>("latn_ordn_toordn");
  AddRule(*lookup, {figureClass}, {alpha}, {}, toOrdinals);
  // Every letter of "1st" becomes an ordinal form.
  if (aOrdinalsExt) AddRule(*lookup, {ordinals}, {alpha}, {}, toOrdinals);
  PrettyRuleNames(*lookup);
  AddToFeature(cLatn, ordn, lookup);
}

}  // namespace vf
