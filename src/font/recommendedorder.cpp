/*
 * Builds text keys whose leading numbers put glyphs into groups and whose tails order them inside
 * a group. A mapped glyph is keyed by its own code point; an unmapped one joins the keys of the
 * glyphs its ligature parts name. The two assigning functions store such keys as sort names, and
 * the colour pass has to follow the recommended one, which clears every sort name first.
 */
#include "font/recommendedorder.h"

#include <cstdio>
#include <optional>

#include "font/colorglyphs.h"
#include "font/complexglyphname.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/glyphnames.h"
#include "fontdata/opentypetags.h"
#include "foundation/textconv.h"
#include "foundation/unicodedata.h"
#include "layout/unicodescripts.h"

namespace vf {

namespace {

// Zero padding makes text comparison follow numeric order: 9 gives 000009, which sorts before
// 000010 for 16.
std::string Hex6(int32_t aValue) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%06X", static_cast<unsigned>(aValue));
  return buffer;
}

// An empty result means the name is not special, and callers then go on to their other rules.
std::string SpecialGlyphSortKey(const std::string& aName) {
  if (aName == ".notdef") return "10-1";
  if (aName == ".null" || aName == "null" || aName == "NULL") return "10-2";
  if (aName == "nonmarkingreturn" || aName == "CR") return "10-3";
  return {};
}

struct TNumberRow {
  int32_t First, Last;
  const char* Prefix;  // replaces the key unless empty
  const char* Group;
  int32_t FirstValue;  // value of First; the rest count up by one
};

// Runs of numbers whose value follows their code point.
const TNumberRow kNumberRuns[] = {
    {0x30, 0x39, "30-", "10", 0x30},      {0x2070, 0x2070, "31-", "20", 0},   {0xB9, 0xB9, "31-", "20", 1},
    {0xB2, 0xB3, "31-", "20", 2},         {0x2074, 0x2079, "31-", "20", 4},   {0x2080, 0x2089, "32-", "22", 0},
    {0x24EA, 0x24EA, "", "40", 0},        {0x2460, 0x2473, "", "40", 1},      {0x3251, 0x325F, "", "40", 21},
    {0x32B1, 0x32BF, "", "40", 36},       {0x24FF, 0x24FF, "", "42", 0},      {0x2776, 0x277F, "", "42", 1},
    {0x24EB, 0x24F4, "", "42", 11},       {0x1F10B, 0x1F10B, "", "44", 0},    {0x2780, 0x2789, "", "44", 1},
    {0x1F10C, 0x1F10C, "", "46", 0},      {0x278A, 0x2793, "", "46", 1},      {0x24F5, 0x24FE, "", "48", 1},
    {0x2474, 0x2487, "", "50", 1},        {0x2488, 0x249B, "", "52", 1},
};

// The vulgar fractions in their order of value.
const int32_t kFractions[][2] = {
    {0x215F, 1000}, {0xBD, 2000}, {0x2189, 3000}, {0x2153, 3001}, {0x2154, 3002}, {0xBC, 4001},
    {0xBE, 4003},   {0x2155, 5001}, {0x2156, 5002}, {0x2157, 5003}, {0x2158, 5004}, {0x2159, 6001},
    {0x215A, 6005}, {0x2150, 7001}, {0x215B, 8001}, {0x215C, 8002}, {0x215D, 8003}, {0x215E, 8004},
    {0x2151, 9001}, {0x2152, 10001}};

std::string NumberKey(int32_t c, const std::string& aT, const std::string& aKey) {
  for (const TNumberRow& row : kNumberRuns)
    if (c >= row.First && c <= row.Last) {
      // A digit leaves the caller's "38-" group: U+0035 without suffixes gives
      // 30--0-1-num-10-000035. A circled number has an empty prefix and keeps the caller's key.
      const std::string key = *row.Prefix ? row.Prefix + aT : aKey;
      return key + "-1-num-" + row.Group + "-" + Hex6(row.FirstValue + (c - row.First));
    }
  // The row's second number ends the key in place of the code point: U+00BE has 4003, written
  // 000FA3, and so follows U+00BC with 4001.
  for (const auto& f : kFractions)
    if (c == f[0]) return "35-" + aT + "-1-num-30-" + Hex6(f[1]);
  // These eight characters count in tens: U+324A is the third, so its value is 30, written 00001E.
  if (c >= 0x3248 && c <= 0x324F) return aKey + "-1-num-54-" + Hex6((c - 0x3248 + 1) * 10);
  return aKey + "-1-num-90-" + Hex6(c);
}

// Five scripts have a number of their own. Other known scripts share 70 and are kept apart by the
// tag that follows, while unknown ones fall together under 60.
std::string ScriptGroup(uint32_t aScript) {
  if (!IsKnownScriptTag(aScript)) return "60-dunno";
  const char* group = "70";
  if (aScript == OTTag("latn")) group = "20";
  else if (aScript == OTTag("cyrl")) group = "40";
  else if (aScript == OTTag("grek")) group = "42";
  else if (aScript == OTTag("hebr")) group = "44";
  else if (aScript == OTTag("arab")) group = "46";
  return std::string(group) + "-" + ScriptTagToString(aScript);
}

std::string CategoryNumber(TGeneralCategory aCategory) {
  using C = TGeneralCategory;
  switch (aCategory) {
    case C::gcUppercaseLetter: return "10";
    case C::gcLowercaseLetter: return "11";
    case C::gcTitlecaseLetter: return "12";
    case C::gcOtherLetter: return "13";
    case C::gcModifierLetter: return "15";
    case C::gcModifierSymbol: return "16";
    case C::gcDecimalNumber: return "20";
    case C::gcLetterNumber: return "21";
    case C::gcOtherNumber: return "22";
    // Adding 30 keeps these numbers clear of the 10 to 22 used above. They depend on the enum's
    // order, so reordering its members changes the keys.
    default: return std::to_string(static_cast<int>(aCategory) + 30);
  }
}

std::string DefaultGlyphName(int32_t c) {
  if (c == 0) return ".null";
  if (c == 9 || c == 10 || c == 13) return "nonmarkingreturn";
  return GetGlyphNameForCodePoint(c, {});
}

// The first code point of a canonical decomposition, when it lies above U+0020.
std::optional<int32_t> CanonicalStart(const TUnicodeMapping* aInfo) {
  if (!aInfo || aInfo->DecompositionType != TDecompositionType::dtCanonical || aInfo->DecompositionMapping1 <= 0x20)
    return std::nullopt;
  return aInfo->DecompositionMapping1;
}

std::string CodePointSortKey(int32_t c, TGlyphContainer& aGlyph, bool aLigature, const std::string& aSuffixes) {
  // The final digit tells a glyph without suffixes (0) from one with suffixes (1) and from a
  // ligature part with suffixes (2).
  const std::string t = aSuffixes.empty() ? "-0" : aSuffixes + (aLigature ? "-2" : "-1");
  std::string key = SpecialGlyphSortKey(aGlyph.fName);
  // The tests run from most to least specific: a space replaces even a special name's key, and the
  // mark rule applies only while no key is set. A key found here skips script and category
  // altogether.
  if (c == 0x20) key = "10-4-" + t;
  if (key.empty() && aGlyph.OTTypeUsed() == TGlyphOpenTypeType::gotMark) key = "25-mark-" + t + "-" + Hex6(c);
  if (!key.empty()) return key;

  key = ScriptGroup(UnicodeScripts().GetScript(c));
  const TUnicodeMapping* info = UnicodeNames().GetUnicodeCodePointInfo(c);
  if (!info) return key + "-85";
  using C = TGeneralCategory;
  const C cat = info->GeneralCategory;
  key += "-" + CategoryNumber(cat) + "-" + t;
  // Modifier letters and symbols drop the script key built so far, so those of all scripts stand
  // together.
  if (cat == C::gcModifierLetter) return "28-mod-" + t + "-" + Hex6(c);
  if (cat == C::gcModifierSymbol) return "29-mod-" + t + "-" + Hex6(c);
  if (cat == C::gcUppercaseLetter || cat == C::gcLowercaseLetter || cat == C::gcTitlecaseLetter ||
      cat == C::gcOtherLetter) {
    // Follows up to two decomposition steps to file an accented letter under its base: U+1EA4
    // leads to U+00C2 and that to A. The character's default name then separates the letters
    // sharing that base.
    if (const std::optional<int32_t> d = CanonicalStart(info)) {
      const std::optional<int32_t> base = CanonicalStart(UnicodeNames().GetUnicodeCodePointInfo(*d));
      return key + "-" + CodePointToUtf8(static_cast<char32_t>(base.value_or(*d))) + "-" + DefaultGlyphName(c);
    }
    // Letters above U+FFFF get no character here, so several can share a key; the name key added
    // by AssignRecommendedSortNames tells them apart.
    if (c < 0x10000) key += "-" + CodePointToUtf8(static_cast<char32_t>(c));
    return key;
  }
  if (cat == C::gcDecimalNumber || cat == C::gcLetterNumber || cat == C::gcOtherNumber)
    return NumberKey(c, t, "38-" + t);
  return key + "-2-cp-" + Hex6(c);
}

}  // namespace

std::string NameIndexSortKey(const TGlyphContainer& aGlyph) {
  return aGlyph.fName + "-" + std::to_string(aGlyph.fGlyphIndex) + "_";
}

// Joins the part keys with "-2-", so a ligature's key begins with that of its first part. A part
// whose glyph is absent or unmapped adds nothing, except that a key still empty after it becomes
// "90-" and the glyph index.
std::string RecommendedSortKey(TFontContainer& aFont, TGlyphContainer& aGlyph) {
  const TComplexGlyphName name(aGlyph.fName);
  const std::string suffixes = name.Suffixes();
  const int32_t p = aGlyph.PreferredCodePoint();
  if (p >= 0) return CodePointSortKey(p, aGlyph, false, suffixes);

  std::string key;
  const std::vector<std::string>& parts = name.Ligatures();
  for (size_t i = 0; i < parts.size(); ++i) {
    // Looks up the plain i for this part, so ligatures with either form share the i's key.
    const std::string part = parts[i] == "idotaccent" ? "i" : name.LigatureWithoutSuffix(static_cast<int>(i));
    TGlyphContainer* component = nullptr;
    if (aFont.GlyphByName(part, component)) {
      int32_t c = component->PreferredCodePoint();
      if (c >= 0) {
        // Takes the capital's key where there is one: U+0061 becomes U+0041, which moves the
        // category number from 11 to 10.
        if (name.HasCapSuffix())
          if (const TUnicodeMapping* info = UnicodeNames().GetUnicodeCodePointInfo(c); info && info->UppercaseMapping > 0)
            c = info->UppercaseMapping;
        if (i > 0) key += "-2-";
        key += CodePointSortKey(c, *component, parts.size() > 1, suffixes);
      }
    }
    // Ensures a key once one part has been handled, even when nothing was found: glyph 42 gets
    // 90-00002A. The rules after the loop therefore serve only names without ligature parts.
    if (key.empty()) key += "90-" + Hex6(aGlyph.fGlyphIndex);
  }
  if (!key.empty()) return key;
  if (aGlyph.OTTypeUsed() == TGlyphOpenTypeType::gotMark) return "26-mark-" + Hex6(aGlyph.fGlyphIndex);
  key = SpecialGlyphSortKey(aGlyph.fName);
  return key.empty() ? "90-" + Hex6(aGlyph.fGlyphIndex) : key;
}

void AssignRecommendedSortNames(TFontContainer& aFont, const std::vector<TGlyphContainer*>& aGlyphs) {
  for (int i = 0; i < aFont.Count(); ++i) aFont.Items(i)->fSortName.clear();
  // RecommendedSortKey looks glyphs up by name, so the whole loop runs inside this bracket. The
  // bracket must be ended on both paths, hence the catch that ends it and rethrows.
  aFont.BeginFastGlyphNameSearch();
  try {
    for (TGlyphContainer* g : aGlyphs) g->fSortName = RecommendedSortKey(aFont, *g) + "-1-" + NameIndexSortKey(*g);
  } catch (...) {
    aFont.EndFastGlyphNameSearch();
    throw;
  }
  aFont.EndFastGlyphNameSearch();
}

void AssignColorLayerSortNames(TFontContainer& aFont) {
  aFont.BeginFastGlyphNameSearch();
  try {
    for (int i = 0; i < aFont.Count(); ++i) {
      TGlyphContainer& g = *aFont.Items(i);
      if (g.ColorGlyphs().Count() == 0) continue;
      TGlyphContainer* base = nullptr;
      const TComplexGlyphName name(g.fName);
      // Falls back to the glyph itself when its name has no parts or the font lacks the first
      // part's glyph.
      if (name.Ligatures().empty() || !aFont.GlyphByName(name.LigatureWithoutSuffix(0), base)) base = &g;
      // A base found without colour layers ends the work for this glyph, and its layers keep the
      // sort names they had.
      if (base->ColorGlyphs().Count() == 0) continue;
      // The base's own sort name continues the same key with "-1-", so in text order "-3-" places
      // the layers behind it.
      const std::string key = RecommendedSortKey(aFont, *base) + "-3-";
      for (int32_t l = 0; l < g.ColorGlyphs().Count(); ++l) {
        TGlyphContainer* layer = g.ColorGlyphs().Items(l).fGlyph;
        // Mapped layers keep the place of their own character. A layer shared by several colour
        // glyphs ends with the key of the last one in font order.
        if (layer != &g && !layer->IsMapped()) layer->fSortName = key + NameIndexSortKey(*layer);
      }
    }
  } catch (...) {
    aFont.EndFastGlyphNameSearch();
    throw;
  }
  aFont.EndFastGlyphNameSearch();
}

}  // namespace vf
