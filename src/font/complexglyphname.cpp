/*
 * Takes glyph names of the form base_base-script.suffix.suffix apart, edits the parts and puts
 * them together again. The TComplexGlyphName constructor fills the ligature parts, the script and
 * the suffixes; its edits work on these three and GlyphName() rebuilds the text from them, while
 * fName keeps the trimmed input. TGlyphNameBaseSuffix and TGlyphNameAndSuffix are plainer splits,
 * the first built on the second, that keep the suffixes as one string. The rest parses ligature
 * definitions and locl suffixes and maps language tags to script tags.
 */
#include "font/complexglyphname.h"

#include <algorithm>
#include <array>

#include "fontdata/glyphnames.h"
#include "fontdata/opentypetags.h"
#include "foundation/integerlist.h"
#include "foundation/textconv.h"
#include "foundation/unicodedata.h"

namespace vf {

namespace {

// The pieces of a text between aDelimiter; none for an empty text.
std::vector<std::string> Split(std::string_view aText, char aDelimiter) {
  // Neighbouring or trailing delimiters give empty pieces, so "a..b" becomes "a", "" and "b", and
  // Join restores the same text.
  std::vector<std::string> parts;
  if (aText.empty()) return parts;
  size_t start = 0;
  while (true) {
    const size_t end = aText.find(aDelimiter, start);
    parts.emplace_back(aText.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string Join(const std::vector<std::string>& aParts, char aDelimiter, size_t aCount) {
  std::string text;
  for (size_t i = 0; i < aCount && i < aParts.size(); ++i) {
    if (i) text += aDelimiter;
    text += aParts[i];
  }
  return text;
}

std::string Join(const std::vector<std::string>& aParts, char aDelimiter) {
  return Join(aParts, aDelimiter, aParts.size());
}

// These are compared with whole suffixes, so "sc" does not match a name ending in ".c2sc"; each
// form needs its own entry.
constexpr std::array<std::string_view, 6> cCapSuffixes = {"c2sc", "smcp", "c2pc", "pcap", "pc", "sc"};

}  // namespace

// --- TComplexGlyphName

TComplexGlyphName::TComplexGlyphName(std::string_view aGlyphName) : fName(Trim(aGlyphName)) {
  // A name with a leading underscore stays whole as a single part, with no script or suffixes,
  // because a split at "_" would start with an empty part.
  if (fName.starts_with('_')) {
    fLigatures.push_back(fName);
    return;
  }
  std::string_view rest = fName;
  // The suffixes come off first, so a hyphen behind the first dot belongs to a suffix and not to
  // the script. "f_i-arab.liga.ss01" gives the suffixes "liga" and "ss01", the script "arab" and
  // the parts "f" and "i". ".notdef" gives no parts and the suffix "notdef", which GlyphName()
  // joins back to ".notdef".
  if (const size_t dot = rest.find('.'); dot != std::string_view::npos) {
    fSuffixes = Split(rest.substr(dot + 1), '.');
    rest = rest.substr(0, dot);
  }
  if (const size_t hyphen = rest.find('-'); hyphen != std::string_view::npos) {
    fScript = rest.substr(hyphen + 1);
    rest = rest.substr(0, hyphen);
  }
  fLigatures = Split(rest, '_');
}

std::string TComplexGlyphName::ToGlyphName(std::string_view aBase, std::string_view aScript,
                                           std::string_view aSuffix) {
  // An empty script or suffix takes its separator with it, so no name ends in a bare "-" or "." on
  // its account.
  std::string name(aBase);
  if (!aScript.empty()) name.append("-").append(aScript);
  if (!aSuffix.empty()) name.append(".").append(aSuffix);
  return name;
}

std::string TComplexGlyphName::Base() const { return Join(fLigatures, '_'); }
// Underscores in aBase make several ligature parts; script and suffixes stay as they are.
void TComplexGlyphName::SetBase(std::string_view aBase) { fLigatures = Split(aBase, '_'); }
std::string TComplexGlyphName::Suffixes() const { return Join(fSuffixes, '.'); }

std::string TComplexGlyphName::GlyphName() const { return ToGlyphName(Base(), fScript, Suffixes()); }
std::string TComplexGlyphName::GlyphNameWithoutSuffix() const { return ToGlyphName(Base(), fScript, {}); }
std::string TComplexGlyphName::GlyphNameWithoutLastSuffix() const {
  // With fewer than two suffixes nothing remains: "a.alt" gives "a", while "a.sc.alt" gives
  // "a.sc".
  return ToGlyphName(Base(), fScript, fSuffixes.size() < 2 ? std::string() : Join(fSuffixes, '.', fSuffixes.size() - 1));
}

std::string TComplexGlyphName::LigatureWithoutSuffix(int aIndex) const {
  // at() throws for an index out of range, and a negative one becomes a huge size_t and throws
  // too. In "f_i-arab.liga" index 1 gives "i-arab".
  return ToGlyphName(fLigatures.at(static_cast<size_t>(aIndex)), fScript, {});
}
std::string TComplexGlyphName::LigatureWithSuffix(int aIndex) const {
  return ToGlyphName(fLigatures.at(static_cast<size_t>(aIndex)), fScript, Suffixes());
}

bool TComplexGlyphName::ContainsSuffix(std::string_view aSuffix) const {
  return std::find(fSuffixes.begin(), fSuffixes.end(), aSuffix) != fSuffixes.end();
}

bool TComplexGlyphName::RemoveSuffix(std::string_view aSuffix) {
  auto it = std::find(fSuffixes.begin(), fSuffixes.end(), aSuffix);
  if (it == fSuffixes.end()) return false;
  // Takes out the first match; a repeated suffix keeps its later copies.
  fSuffixes.erase(it);
  return true;
}

void TComplexGlyphName::RemoveLastSuffix() {
  if (!fSuffixes.empty()) fSuffixes.pop_back();
}

std::string TComplexGlyphName::LastSuffix() const { return fSuffixes.empty() ? std::string() : fSuffixes.back(); }

bool TComplexGlyphName::LastSuffixEquals(std::string_view aSuffix) const {
  auto it = std::find(fSuffixes.begin(), fSuffixes.end(), aSuffix);
  return it != fSuffixes.end() && std::next(it) == fSuffixes.end();
}

bool TComplexGlyphName::TrimSuffixes(std::string_view aSuffix) {
  auto it = std::find(fSuffixes.begin(), fSuffixes.end(), aSuffix);
  if (it == fSuffixes.end()) return false;
  // Cuts from the first match to the end: trimming "ss01" from "a.sc.ss01.alt" leaves "a.sc".
  fSuffixes.erase(it, fSuffixes.end());
  return true;
}

bool TComplexGlyphName::HasCapSuffix() const {
  return std::any_of(cCapSuffixes.begin(), cCapSuffixes.end(), [&](std::string_view s) { return ContainsSuffix(s); });
}

bool TComplexGlyphName::BaseRemoveTail(std::string_view aPart) {
  // Ligatures are refused, and the base must be longer than the tail so that it cannot become
  // empty: without "comb", "acutecomb" becomes "acute", but "comb" stays and the result is false.
  if (fLigatures.size() != 1) return false;
  std::string& base = fLigatures.front();
  if (base.size() <= aPart.size() || !base.ends_with(aPart)) return false;
  base.resize(base.size() - aPart.size());
  return true;
}

void TComplexGlyphName::ReverseLigatures() { std::reverse(fLigatures.begin(), fLigatures.end()); }

bool TComplexGlyphName::AddGlyph(std::string_view aName) {
  const TComplexGlyphName other(aName);
  // Two different scripts cannot share one name; this is tested before any change, so a refusal
  // leaves the name as it was.
  if (!fScript.empty() && !other.fScript.empty() && fScript != other.fScript) return false;
  if (fScript.empty()) fScript = other.fScript;
  // Suffixes already present are not repeated: "f.liga" with "i.liga.alt" added becomes
  // "f_i.liga.alt".
  for (const std::string& suffix : other.fSuffixes)
    if (!ContainsSuffix(suffix)) fSuffixes.push_back(suffix);
  fLigatures.insert(fLigatures.end(), other.fLigatures.begin(), other.fLigatures.end());
  return true;
}

bool TComplexGlyphName::ExpandLigatures() {
  if (fLigatures.empty()) return false;
  // Results are gathered in locals and stored after the last part has been resolved, so every
  // early false leaves the name unchanged.
  std::vector<std::string> bases, suffixes;
  std::string script;
  bool haveScript = false;
  TIntegerList codePoints;
  for (const std::string& part : fLigatures) {
    // The script goes into the lookup because the name with its script may stand for another
    // character than the bare part. One part may yield several code points.
    if (!GlyphNameToCodePoints(ToGlyphName(part, fScript, {}), codePoints)) return false;
    for (int i = 0; i < codePoints.Count(); ++i) {
      const std::string name = GetListedGlyphName(codePoints[i]);
      if (name.empty()) return false;
      const TComplexGlyphName expanded(name);
      bases.push_back(expanded.Base());
      // The first script found among the expanded names becomes the script of the whole; later
      // ones are ignored.
      if (!haveScript && !expanded.fScript.empty()) {
        script = expanded.fScript;
        haveScript = true;
      }
      suffixes.insert(suffixes.end(), expanded.fSuffixes.begin(), expanded.fSuffixes.end());
    }
  }
  // Joined and split again, so an expanded name that is itself a ligature contributes separate
  // parts.
  SetBase(Join(bases, '_'));
  fScript = script;
  // The old suffixes stay in front and the new ones follow, duplicates included.
  fSuffixes.insert(fSuffixes.end(), suffixes.begin(), suffixes.end());
  return true;
}

bool TComplexGlyphName::ToUpperCase() {
  if (fLigatures.empty()) return false;
  // Just the first ligature part is converted; the script helps to find its character, and the
  // other parts keep their case.
  const int32_t cp = GlyphNameToCodePoint(ToGlyphName(fLigatures.front(), fScript, {}));
  if (!IsValidCodePoint(cp)) return false;
  const TUnicodeMapping* mapping = UnicodeNames().GetUnicodeCodePointInfo(cp);
  if (!mapping || !mapping->IsLowerCase() || mapping->UppercaseMapping < 0) return false;
  const std::string upperName = GetListedGlyphName(mapping->UppercaseMapping);
  if (upperName.empty()) return false;
  fLigatures.front() = TComplexGlyphName(upperName).Base();
  // The plain capital has no dot, so the suffix is folded into the base: "i.dotaccent" first
  // becomes "I" and then "Idotaccent", with the suffix removed.
  if (fLigatures.front() == "I" && !fSuffixes.empty() && fSuffixes.front() == "dotaccent") {
    fLigatures.front() = "Idotaccent";
    fSuffixes.erase(fSuffixes.begin());
  }
  return true;
}

// --- the light splits

TGlyphNameBaseSuffix TGlyphNameBaseSuffix::FromGlyphName(std::string_view aGlyphName) {
  TGlyphNameBaseSuffix r;
  r.Name = aGlyphName;
  const TGlyphNameAndSuffix split = TGlyphNameAndSuffix::FromGlyphName(aGlyphName);
  // The split keeps the leading dot, which is dropped here: "a-cy.sc.alt" gives the base "a", the
  // script "cy" and the suffix "sc.alt".
  if (!split.Suffix.empty()) r.Suffix = split.Suffix.substr(1);
  const size_t hyphen = split.Name.find('-');
  r.Base = split.Name.substr(0, hyphen);
  if (hyphen != std::string::npos) r.Script = split.Name.substr(hyphen + 1);
  return r;
}

std::string TGlyphNameBaseSuffix::GlyphNameWithAdditionalSuffix(std::string_view aSuffix) const {
  return GlyphName() + "." + std::string(aSuffix);
}

std::string TGlyphNameBaseSuffix::ExtendBase(std::string_view aExtension) const {
  // The extension goes between base and script: "a-cy.alt" extended by "comb" becomes
  // "acomb-cy.alt".
  return ToGlyphName(Base + std::string(aExtension), Script, Suffix);
}

bool TGlyphNameBaseSuffix::HasSuffix(std::string_view aSuffix) const {
  // Split into whole suffixes so that part of one cannot match; the comparison is SameTextAscii,
  // unlike the exact one in TComplexGlyphName::ContainsSuffix.
  const std::vector<std::string> suffixes = Split(Suffix, '.');
  return std::any_of(suffixes.begin(), suffixes.end(), [&](const std::string& s) { return SameTextAscii(s, aSuffix); });
}

bool TGlyphNameBaseSuffix::HasCapSuffix() const {
  return std::any_of(cCapSuffixes.begin(), cCapSuffixes.end(), [&](std::string_view s) { return HasSuffix(s); });
}

// The length test asks for at least one character before "comb", so the name "comb" alone does not
// count.
bool TGlyphNameBaseSuffix::BaseEndsWithComb() const { return Base.size() >= 5 && Base.ends_with("comb"); }

TGlyphNameAndSuffix TGlyphNameAndSuffix::FromGlyphName(std::string_view aGlyphName) {
  const size_t dot = aGlyphName.find('.');
  if (dot == std::string_view::npos) return {std::string(aGlyphName), {}};
  // The dot stays with the suffix, so Name followed by Suffix gives the input back.
  return {std::string(aGlyphName.substr(0, dot)), std::string(aGlyphName.substr(dot))};
}

TLigatureDefinition::TLigatureDefinition(std::string_view aDefinition) : GlyphName(Trim(aDefinition)) {
  const size_t equals = GlyphName.find('=');
  if (equals == std::string::npos) return;
  // The components are read out of GlyphName, so this has to happen before the name is cut at the
  // equals sign. "f_i = f + i" gives the name "f_i" and the components "f" and "i"; without an
  // equals sign the whole text is the name and there are no components.
  for (const std::string& part : Split(std::string_view(GlyphName).substr(equals + 1), '+'))
    Components.push_back(Trim(part));
  GlyphName = Trim(GlyphName.substr(0, equals));
}

TLoclSuffix::TLoclSuffix(std::string_view aSuffix) {
  // "loclDEU_NLD" gives "DEU" and "NLD"; a bare "locl" or another suffix leaves the list empty.
  if (aSuffix.starts_with("locl")) Languages = Split(aSuffix.substr(4), '_');
}

uint32_t LanguageTagToScriptTag(uint32_t aLanguageTag) {
  struct TFixed {
    uint32_t Language, Script;
  };
  static constexpr TFixed cFixed[] = {{OTTag("ELL "), OTTag("grek")}, {OTTag("ARA "), OTTag("arab")},
                                      {OTTag("IWR "), OTTag("hebr")}, {OTTag("SRB "), OTTag("cyrl")},
                                      {OTTag("BGR "), OTTag("cyrl")}};
  // The fixed pairs are searched before the Latin list, which matters for "SRB ": it is in both,
  // and the result is "cyrl".
  for (const TFixed& f : cFixed)
    if (f.Language == aLanguageTag) return f.Script;
  static constexpr const char* cLatin[] = {
      "AFR ", "AFK ", "SQI ", "ARG ", "AST ", "AYM ", "EUQ ", "BEL ", "BBR ", "BIS ", "BOS ", "BRE ", "CAT ",
      "CEB ", "CHA ", "CHR ", "COR ", "COS ", "HRV ", "CRE ", "CSY ", "DAN ", "NLD ", "FLE ", "ENG ", "NTO ",
      "ETI ", "FOS ", "FJI ", "FIN ", "FRA ", "FAN ", "FUL ", "GAE ", "DEU ", "FRI ", "KIK ", "GUA ", "HAI ",
      "HAU ", "HAW ", "HMO ", "HMN ", "HUN ", "ISL ", "IDO ", "IBO ", "ILO ", "IND ", "INA ", "IRI ", "IRT ",
      "ITA ", "JAV ", "KSI ", "RUA ", "KON0", "KOK ", "KUR ", "LAT ", "LVI ", "LAZ ", "LIN ", "LTH ", "LTZ ",
      "MRI ", "MLG ", "MLY ", "MTS ", "MNX ", "MAH ", "MOL ", "NAH ", "NAU ", "NAV ", "NDB ", "FRI ", "NOR ",
      "NSM ", "OCI ", "ORO ", "PAU ", "PLK ", "PTG ", "QUZ ", "ROM ", "RMS ", "SMO ", "STQ ", "SCO ", "SRB ",
      "CPP ", "SNA0", "SKY ", "SLV ", "SML ", "NSO ", "SOT ", "ESP ", "SWK ", "SVE ", "SWZ ", "TGL ", "THT ",
      "TAT ", "TET ", "TPI ", "TGN ", "TSG ", "TNA ", "TRK ", "TKM ", "TUA ", "UZB ", "VEN ", "VIT ", "VOL ",
      "VRO ", "WLN ", "WEL ", "WLF ", "XHS ", "YBA ", "ZZA ", "ZUL "};
  // Tags are four characters with the padding space included, so "DEU " matches and an unpadded
  // tag would not.
  for (const char* tag : cLatin)
    if (OTTag(tag) == aLanguageTag) return OTTag("latn");
  return cScriptKnownWithoutTag;
}

}  // namespace vf
