/*
 * Turns one character's Unicode record into a glyph name. SuggestedGlyphName tries the fixed
 * table, then the standard list for two code ranges, then GlyphNameFromUnicodeName, whose result
 * it checks against the standard list. The derivation strips the script word and walks the
 * remaining words once, collecting the letter itself in a name and its qualifiers in a tail that
 * joins the name at WITH, at AND or at the end. Suffixes and spelling replacements follow, in an
 * order that matters because later ones search text that earlier ones produced. No state is kept
 * between calls.
 */
#include "fontdata/unicodeglyphnames.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "fontdata/glyphnames.h"
#include "fontdata/opentypetags.h"
#include "foundation/textconv.h"
#include "foundation/unicodedata.h"
#include "foundation/unicodescript.h"

namespace vf {

namespace {

using enum TGeneralCategory;

// The case rule for the next word written. csCapital raises a word only while the name is empty,
// and writing a word sets csLower, so the parts after the base letter stay in lower case.
enum class TCaseState { csNone, csLower, csCapital, csSmallCapital };

// Stands for characters whose script block is named COMMON: they get no suffix but still take part
// in the qualifier rules, which test for this tag.
constexpr uint32_t kDFLT = OTTag("DFLT");

bool In(std::string_view aWord, std::initializer_list<std::string_view> aWords) {
  return std::find(aWords.begin(), aWords.end(), aWord) != aWords.end();
}
template <class T>
bool OneOf(T aValue, std::initializer_list<T> aValues) {
  return std::find(aValues.begin(), aValues.end(), aValue) != aValues.end();
}
bool InCategory(TGeneralCategory aCategory, std::initializer_list<TGeneralCategory> aCategories) {
  return OneOf(aCategory, aCategories);
}
bool InRange(int32_t aValue, int32_t aFirst, int32_t aLast) { return aValue >= aFirst && aValue <= aLast; }

// The search resumes after the inserted text, so a replacement that contains aFrom cannot loop. An
// empty aFrom would match everywhere, hence the guard.
void ReplaceAllInName(std::string& aText, std::string_view aFrom, std::string_view aTo) {
  if (aFrom.empty()) return;
  for (size_t pos = aText.find(aFrom); pos != std::string::npos; pos = aText.find(aFrom, pos + aTo.size()))
    aText.replace(pos, aFrom.size(), aTo);
}
void RemoveAll(std::string& aText, char aChar) { std::erase(aText, aChar); }

// Runs of spaces give no empty words; the double space that RemoveScriptWord leaves behind depends
// on this.
std::vector<std::string> SplitWords(std::string_view aText) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < aText.size()) {
    while (i < aText.size() && aText[i] == ' ') ++i;
    const size_t start = i;
    while (i < aText.size() && aText[i] != ' ') ++i;
    if (i > start) words.emplace_back(aText.substr(start, i - start));
  }
  return words;
}

// A missing names source, a failed lookup and a code of 0 or below all count as not uppercase, so
// callers pass decomposition fields untested.
bool IsUppercaseLetter(const TGlyphNameSources& aSources, int32_t aCodePoint) {
  if (aCodePoint <= 0 || !aSources.Names) return false;
  const TUnicodeMapping* m = aSources.Names->GetUnicodeCodePointInfo(aCodePoint);
  return m && m->GeneralCategory == gcUppercaseLetter;
}

void UpperFirst(std::string& aWord) {
  if (!aWord.empty() && aWord[0] >= 'a' && aWord[0] <= 'z') aWord[0] = static_cast<char>(aWord[0] - 'a' + 'A');
}

// The pictographs: the words joined and lower-cased, a trailing SYMBOL dropped.
std::string PictographName(const std::string& aUnicodeName) {
  std::vector<std::string> words = SplitWords(aUnicodeName);
  // A name that is only SYMBOL keeps it, as the result would otherwise be empty.
  if (words.size() > 1 && words.back() == "SYMBOL") words.pop_back();
  std::string name;
  for (const std::string& w : words) name += w;
  name = LowerCaseAscii(name);
  RemoveAll(name, '-');
  ReplaceAllInName(name, "earthglobe", "globe");
  ReplaceAllInName(name, "emojimodifierfitzpatricktype", "em");
  return name;
}

// Removes the script word where it stands as a whole word; each match takes
// out the first occurrence of the word in the text.
void RemoveScriptWord(std::string& aText, const std::string& aWord) {
  if (aWord.empty()) return;
  size_t pos = aText.find(aWord);
  while (pos != std::string::npos) {
    const bool before = pos == 0 || aText[pos - 1] == ' ';
    const bool after = pos + aWord.size() == aText.size() || aText[pos + aWord.size()] == ' ';
    if (before && after) {
      aText.erase(aText.find(aWord), aWord.size());
      pos = aText.find(aWord, pos);
    } else {
      pos = aText.find(aWord, pos + 1);
    }
  }
}

// Letters whose stroke is called a bar: U+0127 is derived as hstroke and becomes hbar. No code is
// both here and in IsSlashStroke; if one were, bar would win because it is replaced first.
bool IsBarStroke(int32_t c) {
  static constexpr std::array<int32_t, 26> kSingles = {
      0x0126, 0x0127, 0x0166, 0x0167, 0x0180, 0x0197, 0x01B5, 0x01B6, 0x01BB, 0x01E4, 0x01E5, 0x0243, 0x0248,
      0x0249, 0x025F, 0x0268, 0x1D7C, 0x1D7D, 0x1D7F, 0x2C63, 0xA740, 0xA741, 0xA764, 0xA765, 0xA798, 0xA799};
  return InRange(c, 0x024C, 0x024F) || std::find(kSingles.begin(), kSingles.end(), c) != kSingles.end();
}

// The counterpart for slash: U+0142 goes from lstroke to lslash.
bool IsSlashStroke(int32_t c) {
  static constexpr std::array<int32_t, 18> kSingles = {0x00D8, 0x00F8, 0x0141, 0x0142, 0x01FE, 0x01FF,
                                                       0x0246, 0x0247, 0x1E9C, 0x2C65, 0xA742, 0xA743,
                                                       0xA758, 0xA759, 0xA75E, 0xA75F, 0xA7B8, 0xA7B9};
  return InRange(c, 0x023A, 0x023C) || std::find(kSingles.begin(), kSingles.end(), c) != kSingles.end();
}

// These replace the whole derived name, suffix included, because swapping the word stroke alone
// cannot produce a name such as Dcroat.
const char* FixedStrokeName(int32_t c) {
  switch (c) {
    case 0x0110: return "Dcroat";
    case 0x0111: return "dcroat";
    case 0x023E: return "Tslash";
    case 0x2C66: return "tslash";
    case 0xA744: return "Kbarslash";
    case 0xA745: return "kbarslash";
    default: return nullptr;
  }
}

// Consulted before the standard list and the derivation, so an entry overrides both. Some entries
// keep two characters apart: U+1F6BC BABY SYMBOL would lose its last word and become baby like
// U+1F476, and U+A7AE would come out as ismallcapital like U+026A.
const char* FixedGlyphName(int32_t c) {
  static constexpr std::pair<int32_t, const char*> kNames[] = {
      {0x002D, "hyphenminus"},
      {0x0294, "glottalstopcaseless"},
      {0xA7AE, "ismallcapitalafrican"},
      {0x1F48D, "diamondring"},
      {0x033D, "xabovecomb"},
      {0x200C, "zwnj"},
      {0x200D, "zwj"},
      {0x1ECA0, "indicsiyaqlakhmark"},
      {0x1F313, "firstquartermoonsymbol"},
      {0x1F317, "lastquartermoonsymbol"},
      {0x1F6BC, "babysymbol"},
      {0x00A0, "nbspace"},
      {0x0307, "dotaccentcomb"},
      {0x0326, "commaaccentcomb"},
      {0x1E9E, "Germandbls"},
      {0x2120, "servicemark"},
      {0x0149, "napostrophe"},
      {0x201F, "quotedblreversed"},
      {0x2122, "trademark"},
      {0x212E, "estimated"},
      {0x2183, "Onehundredreversedromannumeral"},
      {0x00AB, "guillemetleft"},
      {0x00BB, "guillemetright"}};
  for (const auto& [code, name] : kNames)
    if (code == c) return name;
  return nullptr;
}

}  // namespace

// The values fill TGlyphNameSources by position, so their order must follow its members.
TGlyphNameSources ProcessGlyphNameSources() {
  return {&UnicodeNames(), StandardGlyphNames(), UnicodeScriptsLookup()};
}

std::string SuggestedGlyphName(const TUnicodeMapping& aMapping, const TGlyphNameSources& aSources) {
  const int32_t c = aMapping.UnicodeValue;
  if (const char* fixed = FixedGlyphName(c)) return fixed;
  if (aMapping.UnicodeName.find('>') != std::string::npos) return {};  // controls and ranges
  std::string name;
  if ((InRange(c, 0x0000, 0x00FF) || InRange(c, 0x2000, 0x206F)) && aSources.StandardNames)
    name = aSources.StandardNames->GetGlyphName(c);
  if (!name.empty()) return name;
  name = GlyphNameFromUnicodeName(aMapping, aSources);
  // A name the standard list gives to another character would make the glyph
  // read as that character (LATIN CAPITAL LETTER GAMMA would be Gamma, the
  // Greek letter); the character's own listed name stands in, else none.
  if (aSources.StandardNames && !name.empty()) {
    const int32_t listed = aSources.StandardNames->GetUnicodeValueBasic(name);
    if (listed >= 0 && listed != c) name = aSources.StandardNames->GetGlyphName(c);
  }
  return name;
}

// Example, U+025D, LATIN SMALL LETTER REVERSED OPEN E WITH HOOK: LATIN, SMALL and LETTER are
// dropped, REVERSED and OPEN wait in the tail, E starts the name, WITH appends the tail to give
// ereversedopen, and HOOK completes ereversedopenhook.
std::string GlyphNameFromUnicodeName(const TUnicodeMapping& aMapping, const TGlyphNameSources& aSources) {
  using enum TDecompositionType;
  const int32_t code = aMapping.UnicodeValue;
  const TGeneralCategory cat = aMapping.GeneralCategory;
  const TDecompositionType decomposition = aMapping.DecompositionType;
  std::string unicodeName = aMapping.UnicodeName;
  if (unicodeName.find('>') != std::string::npos) return {};
  if (InRange(code, 0x1F300, 0x1F6FF)) return PictographName(unicodeName);

  // Decides between the ending "mod" and the endings superior and inferior. U+207F, SUPERSCRIPT
  // LATIN SMALL LETTER N, is a modifier letter by category but fails all three tests in the
  // bracket, so it becomes nsuperior.
  const bool modifier = (cat == gcModifierLetter || cat == gcModifierSymbol) &&
                        (InRange(code, 0x02B0, 0x02FF) || unicodeName.find("MODIFIER LETTER") != std::string::npos ||
                         (decomposition != dtSuperscript && decomposition != dtSubscript));

  // The script, the word that names it inside Unicode names, and the suffix.
  uint32_t script = cScriptNone;
  std::string scriptWord, suffix;
  if (const TUnicodeScript* block = aSources.Scripts ? aSources.Scripts->GetScriptBlock(code) : nullptr) {
    script = block->Script;
    // Hiragana and Katakana share the tag kana, so the word stays in the name to tell them apart:
    // hiraganaa-kana and katakanaa-kana.
    scriptWord = script == OTTag("kana") ? std::string() : UpperCaseAscii(block->Name);
    if (script == cScriptNone || script == cScriptCommon || script == cScriptInherited ||
        script == cScriptKnownWithoutTag) {
      if (scriptWord == "COMMON") {
        scriptWord.clear();
        script = kDFLT;
      }
      if (scriptWord == "INHERITED") scriptWord.clear();
      // Taken from the full block name before the word is shortened below: the suffix is
      // canadianaboriginal, while the word to remove from the character names is just CANADIAN.
      suffix = LowerCaseAscii(scriptWord);
      RemoveAll(suffix, ' ');
      RemoveAll(suffix, '-');
      if (scriptWord == "CANADIAN ABORIGINAL") scriptWord = "CANADIAN";
    } else if (script != kDFLT && script != OTTag("latn")) {
      // Tags are padded with spaces to four characters, which must not end up in a glyph name.
      suffix = TrimRight(ScriptTagToString(script));
      if (scriptWord == "EGYPTIAN HIEROGLYPHS") scriptWord = "EGYPTIAN HIEROGLYPH";
      if (scriptWord == "ANATOLIAN HIEROGLYPHS") scriptWord = "ANATOLIAN HIEROGLYPH";
    }
  }
  // Must precede the split, because the word rules look at neighbours: in FULLWIDTH LATIN SMALL
  // LETTER A, FULLWIDTH moves to the tail only when SMALL directly follows it.
  RemoveScriptWord(unicodeName, scriptWord);

  std::string name, tail;
  TCaseState state = cat == gcUppercaseLetter ? TCaseState::csCapital : TCaseState::csNone;
  bool smallCapital = false;
  // Whether words such as SMALL, CAPITAL and LETTER are treated as grammar and dropped. In
  // punctuation, spaces and symbols without a decomposition they are part of the meaning and stay.
  const bool letterlike =
      InRange(code, 0x1F100, 0x1F1FF) ||
      !(InCategory(cat, {gcConnectorPunctuation, gcOtherPunctuation, gcSpaceSeparator}) ||
        (cat == gcOtherSymbol && decomposition == dtNone));
  const bool enclosed = InRange(code, 0x2460, 0x24FF) || InRange(code, 0x2700, 0x27BF) ||
                        InRange(code, 0x3200, 0x32FF) || InRange(code, 0x1F100, 0x1F1FF);
  const bool letterCategory = InCategory(
      cat, {gcUppercaseLetter, gcLowercaseLetter, gcTitlecaseLetter, gcModifierLetter, gcOtherLetter});
  const bool mark = InCategory(cat, {gcNonspacingMark, gcSpacingMark, gcEnclosingMark});
  const bool georgian = script == OTTag("geor");

  const std::vector<std::string> words = SplitWords(unicodeName);
  for (size_t k = 0; k < words.size(); ++k) {
    std::string w0 = words[k];
    // At either end the neighbour is an empty string, which matches none of the words tested; the
    // reference keeps the temporary alive for the iteration.
    const std::string& p = k > 0 ? words[k - 1] : std::string();
    const std::string& n = k + 1 < words.size() ? words[k + 1] : std::string();
    bool skip = false;
    // Ends the base letter: its qualifiers are appended now so that they stand before the
    // diacritics. Symbols keep the word.
    if (w0 == "WITH" && cat != gcMathSymbol && cat != gcOtherSymbol) {
      state = TCaseState::csNone;
      name += tail;
      tail.clear();
      skip = true;
    }
    // Tibetan has both LETTER A and LETTER -A. Hyphens are removed later, so without this both
    // would be a-tibt; now the second is alow-tibt.
    if (w0 == "-A") w0 = "Alow";
    const std::string& w = w0;
    // The information returns as an ending chosen by decomposition type: U+2074, SUPERSCRIPT FOUR,
    // gives foursuperior.
    if (In(w, {"SUPERSCRIPT", "SUBSCRIPT", "SYLLABICS"})) skip = true;
    if (InCategory(cat, {gcDecimalNumber, gcLetterNumber, gcOtherNumber}) && In(w, {"DINGBAT", "NUMBER"})) skip = true;
    if (!InCategory(cat, {gcNonspacingMark, gcOtherPunctuation, gcCurrencySymbol, gcFormat}) && !enclosed &&
        w == "MARK")
      skip = true;
    if (letterlike) {
      if (w == "SMALL") {
        if (n == "LETTER" || n == "LIGATURE") state = TCaseState::csLower, skip = true;
        if (p != "LETTER" && n == "SCRIPT") state = TCaseState::csLower, skip = true;
        if (In(p, {"SCRIPT", "BOLD", "ITALIC", "DOUBLE-STRUCK"})) state = TCaseState::csLower, skip = true;
        // The flag outlives the state, which changes with the next written word, so the ending can
        // still be added after the loop: U+026A gives ismallcapital.
        if (n == "CAPITAL") state = TCaseState::csSmallCapital, smallCapital = true, skip = true;
      }
      if (w == "CAPITAL") {
        if (p == "SCRIPT")
          state = TCaseState::csCapital, skip = true;
        else if (cat == gcUppercaseLetter || p == "SMALL")
          skip = true;
        if (In(p, {"LETTER", "BLACK-LETTER", "DOUBLE-STRUCK"})) state = TCaseState::csCapital, skip = true;
        if (n == "LETTER") state = TCaseState::csCapital, skip = true;
      }
      // The words are dropped from the name but kept in the tail, since Georgian has several
      // alphabets with the same letter names: U+10D0 gives anletter-geor and U+2D00 gives
      // ansmallletter-geor.
      if ((georgian || script == OTTag("limb")) && In(w, {"SMALL", "CAPITAL", "LETTER"})) tail += LowerCaseAscii(w);
      if (w == "LETTER") skip = true;
      // Joins two diacritics without the word: O WITH DIAERESIS AND MACRON gives Odieresismacron.
      // Mathematical symbols keep it, as in logicaland.
      if (cat != gcMathSymbol && w == "AND" && p != "LETTER") {
        name += tail;
        tail.clear();
        skip = true;
      }
      if (w == "DIGIT") skip = true;
      if (!enclosed && In(w, {"ACCENT", "POINT", "PUNCTUATION", "MODIFIER", "LIGATURE", "CHARACTER", "SYLLABLE"}))
        skip = true;
    }
    if (cat == gcLetterNumber) {
      if (w == "ROMAN")
        tail += "roman", skip = true;
      else if (w == "SMALL")
        skip = true;
      if (w == "NUMERAL" && p == "ROMAN") {
        tail += "numeral";
        if (IsUppercaseLetter(aSources, aMapping.DecompositionMapping1)) state = TCaseState::csCapital;
        skip = true;
      }
    }
    // The enclosure follows what it encloses: U+24B6, CIRCLED LATIN CAPITAL LETTER A, gives
    // Acircled. LATIN is still present because the script of these characters is not Latin.
    if (enclosed) {
      if (In(w, {"CIRCLED", "SQUARED", "CROSSED", "PARENTHESIZED", "DOUBLE", "NEGATIVE", "ITALIC", "TORTOISE", "SHELL",
                 "BRACKETED"}))
        tail += LowerCaseAscii(w), skip = true;
      else if (w == "LATIN")
        skip = true;
    }
    // Brahmi has DIGIT ONE and NUMBER ONE; keeping the word in the tail separates onedigit-brah
    // from onenumber-brah.
    if (script == OTTag("bhks") || script == OTTag("brah")) {
      if (In(w, {"DIGIT", "NUMBER"})) tail += LowerCaseAscii(w);
    } else if (cat == gcFormat) {
      // Format characters keep every word, whatever the rules above decided.
      skip = false;
    }
    // Hebrew accents keep the word too: U+059C gives accentgereshcomb-hebr.
    if (script == OTTag("hebr") && w == "ACCENT") skip = false;
    if (skip) continue;

    std::string lower = LowerCaseAscii(w);
    if (state == TCaseState::csCapital && name.empty()) {
      UpperFirst(lower);
      // A two-letter Latin capital is raised as a whole, so AE does not become Ae.
      if (lower.size() == 2 &&
          (script == OTTag("latn") || IsUppercaseLetter(aSources, aMapping.DecompositionMapping2)))
        lower = UpperCaseAscii(lower);
    } else if (state == TCaseState::csNone && name.empty() && script == OTTag("grek") && cat == gcUppercaseLetter) {
      UpperFirst(lower);
    }
    if (mark || cat == gcOtherSymbol) {
      // ABOVE is the usual place for class 230 and is left out: U+030A gives ringcomb, while
      // U+0325 keeps its position as ringbelowcomb.
      if (mark && (w == "COMBINING" || w == "LATIN" || (w == "ABOVE" && aMapping.CanonicalCombiningClass == 230)))
        skip = true;
      // Length goes behind the noun: COMBINING SHORT STROKE OVERLAY ends as strokeshortcomb.
      if (In(w, {"SHORT", "LONG", "OVERLONG"})) tail += lower, skip = true;
    } else if (letterlike) {
      if (georgian && letterCategory && w == "MTAVRULI") tail += lower, skip = true;
      if (OneOf<uint32_t>(script, {kDFLT, OTTag("latn"), OTTag("grek"), OTTag("cyrl"), OTTag("syrc")})) {
        if ((cat == gcMathSymbol || cat == gcOtherSymbol) && w == "SCRIPT") tail += lower, skip = true;
        if (letterCategory || cat == gcOtherNumber) {
          if (In(w, {"TURNED",       "INSULAR",       "SMALL",       "SHORT",     "REVERSED",
                     "INVERTED",     "DOTLESS",       "CLOSED",      "OPEN",      "BOTTOM",
                     "TOP",          "BARRED",        "IOTATED",     "IOTIFIED",  "BIG",
                     "SQUAT",        "STRETCHED",     "LITTLE",      "DOTTED",    "DIAERESIZED",
                     "SIDEWAYS",     "TONE",          "BOLD",        "SANS-SERIF", "BLACK-LETTER",
                     "DOUBLE-STRUCK", "ITALIC",       "FRAKTUR",     "MONOSPACE", "MONOGRAPH",
                     "BROAD",        "MONOCULAR",     "MULTIOCULAR", "SOFT",      "HARD",
                     "LABIAL",       "UKRAINIAN",     "BYELORUSSIAN-UKRAINIAN",   "NEUTRAL",
                     "BLENDED",      "SCRIPT",        "MATHEMATICAL", "AFRICAN"}))
            tail += lower, skip = true;
          if (w == "HALF" && In(p, {"LETTER", "TOP", "BOTTOM"})) tail += lower, skip = true;
          if (w == "FULLWIDTH" && In(n, {"SMALL", "CAPITAL"})) tail += lower, skip = true;
        }
      }
    }
    if (!skip) {
      name += lower;
      state = TCaseState::csLower;
    }
  }
  name += tail;
  // Has to run before the suffix is added, or the hyphen that separates the suffix would be lost
  // as well.
  RemoveAll(name, '-');
  if (modifier) {
    name += "mod";
  } else {
    if (smallCapital) name += "smallcapital";
    if (decomposition == dtSuperscript) name += "superior";
    if (decomposition == dtSubscript) name += "inferior";
  }
  if (cat == gcNonspacingMark) name += "comb";
  if (!suffix.empty()) name += "-" + suffix;
  static constexpr std::pair<TDecompositionType, std::pair<const char*, const char*>> kForms[] = {
      {dtInitial, {".init", "initialform"}},
      {dtMedial, {".medi", "medialform"}},
      {dtFinal, {".fina", "finalform"}},
      {dtIsolated, {".isol", "isolatedform"}}};
  for (const auto& [type, form] : kForms)
    if (decomposition == type) {
      // The form's words are removed after the extension is appended, which does not contain them:
      // U+FE91 goes from behinitialform-arab to beh-arab.init.
      name += form.first;
      ReplaceAllInName(name, form.second, "");
    }
  if (IsBarStroke(code)) ReplaceAllInName(name, "stroke", "bar");
  if (IsSlashStroke(code)) ReplaceAllInName(name, "stroke", "slash");
  if (const char* fixed = FixedStrokeName(code)) name = fixed;
  ReplaceAllInName(name, "vulgarfraction", "");
  // Nonspacing marks are left out, so a position that is still in their names stays there; U+0121
  // changes from gdotabove to gdotaccent.
  if (cat != gcNonspacingMark) {
    ReplaceAllInName(name, "dotabove", "dotaccent");
    ReplaceAllInName(name, "commabelow", "commaaccent");
    ReplaceAllInName(name, "ringabove", "ring");
  }
  // Applied to the finished text, so endings are already in place: U+207D goes from
  // leftparenthesissuperior to parenleftsuperior.
  static constexpr std::pair<const char*, const char*> kWords[] = {
      {"strokeoverlay", "stroke"}, {"solidusoverlay", "solidus"},     {"diaeresis", "dieresis"},
      {"smalltilde", "tilde"},     {"plussign", "plus"},              {"minussign", "minus"},
      {"equalssign", "equal"},     {"leftparenthesis", "parenleft"},  {"rightparenthesis", "parenright"},
      {"variationselector", "vs"}};
  for (const auto& [from, to] : kWords) ReplaceAllInName(name, from, to);
  return name;
}

}  // namespace vf
