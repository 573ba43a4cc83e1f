// The glyph-name grammar that the automation reads meaning from: a name is a
// base, optionally "-" and a script part, optionally "." and suffixes joined
// by "."; a ligature's base is its component names joined by "_". A name that
// begins with "_" is not taken apart.
//
// TComplexGlyphName takes a name apart into its ligature parts, script and
// suffixes and puts it back together; TGlyphNameBaseSuffix and
// TGlyphNameAndSuffix are the light splits of a name; TLigatureDefinition and
// TLoclSuffix read the "name=part+part" definitions and the localized-form
// suffixes ("locl" and language tags joined by "_"). Suffix tests of
// TComplexGlyphName are case-sensitive, those of TGlyphNameBaseSuffix not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vf {

class TComplexGlyphName {
public:
  // Trims the name and takes it apart.
  explicit TComplexGlyphName(std::string_view aGlyphName);

  static std::string ToGlyphName(std::string_view aBase, std::string_view aScript, std::string_view aSuffix);

  const std::string& Name() const { return fName; }
  const std::string& Script() const { return fScript; }
  void SetScript(std::string_view aScript) { fScript = aScript; }
  // The ligature parts joined by "_"; setting splits at "_".
  std::string Base() const;
  void SetBase(std::string_view aBase);
  const std::vector<std::string>& Ligatures() const { return fLigatures; }
  // The suffixes joined by ".", without a leading dot.
  std::string Suffixes() const;
  const std::vector<std::string>& SuffixList() const { return fSuffixes; }

  std::string GlyphName() const;
  std::string GlyphNameWithoutSuffix() const;
  // All suffixes but the last; none when there are fewer than two.
  std::string GlyphNameWithoutLastSuffix() const;
  // Ligature part aIndex with the script, and with the script and suffixes.
  std::string LigatureWithoutSuffix(int aIndex) const;
  std::string LigatureWithSuffix(int aIndex) const;
  bool GlyphIsBasicScript() const { return fScript.empty(); }

  bool ContainsSuffix(std::string_view aSuffix) const;
  // Removes the first match; whether there was one.
  bool RemoveSuffix(std::string_view aSuffix);
  void RemoveLastSuffix();
  std::string LastSuffix() const;
  // The first occurrence of aSuffix is the last suffix.
  bool LastSuffixEquals(std::string_view aSuffix) const;
  // Removes aSuffix and every suffix after it; whether it was there.
  bool TrimSuffixes(std::string_view aSuffix);
  // One suffix is c2sc, smcp, c2pc, pcap, pc or sc.
  bool HasCapSuffix() const;

  // For a single-part base longer than aPart that ends with it: cuts aPart off.
  bool BaseRemoveTail(std::string_view aPart);
  void ReverseLigatures();
  // Merges another name: false (and no change) when both have different
  // scripts; otherwise takes its script when this has none, appends its
  // suffixes that are missing and its ligature parts.
  bool AddGlyph(std::string_view aName);
  // Replaces each part that stands for code points by the default glyph names
  // of those code points, only when every part expands and every code point
  // has a name; their scripts and suffixes join this name.
  bool ExpandLigatures();
  // The upper-case form of a lower-case letter as first part (i.dotaccent
  // gives Idotaccent); whether a replacement was made.
  bool ToUpperCase();

private:
  std::string fName;
  std::string fScript;
  std::vector<std::string> fLigatures;
  std::vector<std::string> fSuffixes;
};

struct TGlyphNameBaseSuffix {
  std::string Name, Base, Script, Suffix;

  static TGlyphNameBaseSuffix FromGlyphName(std::string_view aGlyphName);
  static std::string ToGlyphName(std::string_view aBase, std::string_view aScript, std::string_view aSuffix) {
    return TComplexGlyphName::ToGlyphName(aBase, aScript, aSuffix);
  }
  std::string GlyphName() const { return ToGlyphName(Base, Script, Suffix); }
  std::string GlyphNameWithoutSuffix() const { return ToGlyphName(Base, Script, {}); }
  std::string GlyphNameWithAdditionalSuffix(std::string_view aSuffix) const;
  std::string ExtendBase(std::string_view aExtension) const;
  // Compared without regard to letter case.
  bool HasSuffix(std::string_view aSuffix) const;
  bool HasCapSuffix() const;
  // Base has at least five characters and ends with "comb".
  bool BaseEndsWithComb() const;
};

struct TGlyphNameAndSuffix {
  std::string Name;    // before the first "."
  std::string Suffix;  // from the first "." on, empty without one
  static TGlyphNameAndSuffix FromGlyphName(std::string_view aGlyphName);
};

// "f_i=f+i": the glyph's name and its components; without "=" only the name.
class TLigatureDefinition {
public:
  explicit TLigatureDefinition(std::string_view aDefinition);
  std::string GlyphName;
  std::vector<std::string> Components;
};

// "loclTRK_AZE": the language tags a localized-form suffix names.
class TLoclSuffix {
public:
  explicit TLoclSuffix(std::string_view aSuffix);
  std::vector<std::string> Languages;
};

// The script of an OpenType language tag (memory order) for localized forms:
// grek, arab, hebr, cyrl or latn, or 4 for a language of no listed script.
uint32_t LanguageTagToScriptTag(uint32_t aLanguageTag);

}  // namespace vf
