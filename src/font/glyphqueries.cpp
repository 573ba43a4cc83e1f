// What a glyph's code points and name say about it: its production name,
// its script, and whether it is expected to carry ink.
#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "font/charactercontainer.h"
#include "font/complexglyphname.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/glyphnames.h"
#include "fontdata/namingrules.h"
#include "fontdata/opentypetags.h"
#include "foundation/unicodedata.h"
#include "layout/unicodescripts.h"
#include "outline/compositemember.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"

namespace vf {

namespace {

// Release names of composites name their components' release names; a
// component chain deeper than this (a cycle not yet broken) names no more.
constexpr int kMaxReleaseNameDepth = 32;
// A name from components longer than a post table holds is not used: the
// glyph keeps the name from its own.
constexpr size_t kMaxReleaseNameLength = 255;

bool IsPrivateUse(int32_t aCodePoint) { return aCodePoint >= 0xE000 && aCodePoint <= 0xF8FF; }

// A valid code point outside the private-use area.
bool IsNameableCodePoint(int32_t aCodePoint) { return IsValidCodePoint(aCodePoint) && !IsPrivateUse(aCodePoint); }

std::string Hex(int32_t aCodePoint) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(aCodePoint));
  return buffer;
}

std::string WithoutSuffix(const std::string& aName) { return TComplexGlyphName(aName).GlyphNameWithoutSuffix(); }

TGlyphContainer* GlyphNamed(TFontContainer* aFont, const std::string& aName, const TGlyphContainer* aSkip) {
  TGlyphContainer* found = nullptr;
  if (!aFont || !aFont->GlyphByName(aName, found) || found == aSkip) return nullptr;
  return found;
}

uint32_t ScriptOf(int32_t aCodePoint) { return aCodePoint >= 0 ? UnicodeScripts().GetScript(aCodePoint) : 0; }

// The release name from the glyph's code points or ligature components;
// empty when a component has no nameable code point.
std::string CodePointReleaseName(TGlyphContainer& aGlyph) {
  if (aGlyph.IsMapped()) {
    const int32_t c = aGlyph.PreferredCodePoint();
    if (c == 0) return ".null";
    if (c == 13) return "nonmarkingreturn";
    if (!IsNameableCodePoint(c)) return {};
    if (std::string standard = GetStandardGlyphName(c); !standard.empty()) return standard;
    return (c > 0xFFFF ? "u" : "uni") + Hex(c);
  }
  const TComplexGlyphName name(aGlyph.fName);
  std::vector<std::string> parts;
  bool lastIsUni = false;
  for (int i = 0; i < static_cast<int>(name.Ligatures().size()); ++i) {
    int32_t c = -1;
    if (TGlyphContainer* g = GlyphNamed(aGlyph.FontContainer(), name.LigatureWithoutSuffix(i), &aGlyph))
      c = g->PreferredCodePoint();
    if (c < 0) c = GlyphNameToCodePoint(name.LigatureWithoutSuffix(i));
    if (c < 0) c = GlyphNameToCodePoint(name.Ligatures()[static_cast<size_t>(i)]);
    if (!IsNameableCodePoint(c)) return {};
    const std::string standard = GetStandardGlyphName(c);
    if (!standard.empty() && standard.size() < 6) {
      parts.push_back(standard);
      lastIsUni = false;
    } else if (c > 0xFFFF) {
      parts.push_back("u" + Hex(c));
      lastIsUni = false;
    } else if (lastIsUni) {
      parts.back() += Hex(c);
    } else {
      parts.push_back("uni" + Hex(c));
      lastIsUni = true;
    }
  }
  if (parts.empty()) return {};
  std::string result = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) result += "_" + parts[i];
  return TComplexGlyphName::ToGlyphName(result, {}, name.Suffixes());
}

// The release names of the components met while one glyph is named, by
// glyph and depth: composites whose components share components name each
// shared one once, not once for every path to it.
struct TGlyphDepthHash {
  size_t operator()(const std::pair<const TGlyphContainer*, int>& aKey) const {
    return std::hash<const void*>()(aKey.first) * 33 + static_cast<size_t>(aKey.second);
  }
};
using TReleaseNameMemo = std::unordered_map<std::pair<const TGlyphContainer*, int>, std::string, TGlyphDepthHash>;

std::string ReleaseNameAt(TGlyphContainer& aGlyph, int aDepth, TReleaseNameMemo& aMemo);

// The name of a composite from its components: u and the code point of each
// (or the uni form when all are in the BMP), a component without one by its
// own release name; ".alt" after a single component. Empty as soon as the
// name would pass aLimit characters, as it is not used then.
std::string CompositeReleaseName(TGlyphContainer& aGlyph, int aDepth, size_t aLimit, TReleaseNameMemo& aMemo) {
  TOutlineBase* outline = aGlyph.MainOutline();
  if (!outline || !outline->Elements().HasComponents()) return {};
  std::vector<std::string> parts;
  std::string uni = "uni";
  bool allBMP = true;
  size_t length = 0;
  for (int32_t i = 0; i < outline->Elements().Count(); ++i) {
    const TOutlineComponent* component = outline->Elements()[i]->AsComponent();
    if (!component) continue;
    auto* g = static_cast<TGlyphContainer*>(component->Component().GetGlyph());
    if (!g) continue;
    const int32_t c = g->PreferredCodePoint();
    if (IsNameableCodePoint(c)) {
      parts.push_back("u" + Hex(c));
      if (c <= 0xFFFF)
        uni += Hex(c);
      else
        allBMP = false;
    } else {
      parts.push_back(aDepth < kMaxReleaseNameDepth ? WithoutSuffix(ReleaseNameAt(*g, aDepth + 1, aMemo)) : g->fName);
      allBMP = false;
    }
    // The parts joined by "_" (the uni form only grows too) are already too long.
    length += parts.back().size() + (parts.size() > 1 ? 1 : 0);
    if (length > aLimit && (!allBMP || uni.size() > aLimit)) return {};
  }
  if (parts.empty()) return {};
  std::string joined = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) joined += "_" + parts[i];
  if (parts.size() > 1 && allBMP && uni.size() <= joined.size()) joined = uni;
  if (parts.size() == 1) joined += ".alt";
  if (joined.size() > aLimit) return {};
  return joined;
}

std::string ReleaseNameAt(TGlyphContainer& aGlyph, int aDepth, TReleaseNameMemo& aMemo) {
  const std::pair<const TGlyphContainer*, int> key{&aGlyph, aDepth};
  if (aDepth > 0)
    if (const auto it = aMemo.find(key); it != aMemo.end()) return it->second;
  std::string result = CodePointReleaseName(aGlyph);
  // A name from components is used when it is shorter than the glyph's own.
  if (result.empty())
    result = CompositeReleaseName(
        aGlyph, aDepth,
        aGlyph.fName.empty() ? kMaxReleaseNameLength : std::min(kMaxReleaseNameLength, aGlyph.fName.size() - 1), aMemo);
  if (result.empty()) result = ForceValidGlyphName(aGlyph.fName);
  if (aDepth > 0) aMemo.emplace(key, result);
  return result;
}

}  // namespace

std::string TGlyphContainer::ReleaseName() {
  TReleaseNameMemo memo;
  return ReleaseNameAt(*this, 0, memo);
}

std::string TGlyphContainer::CodePointReleaseName() {
  return IsMapped() ? vf::CodePointReleaseName(*this) : std::string();
}

uint32_t TGlyphContainer::GetScriptEnum() {
  if (fScriptValid && !fCodepoints.Changed() && !fNameChanged) return fScriptEnum;
  uint32_t s = ScriptOf(PreferredCodePoint());
  if (s == cScriptNone) {
    const TComplexGlyphName name(fName);
    for (int i = 0; i < static_cast<int>(name.Ligatures().size()); ++i) {
      TGlyphContainer* g = GlyphNamed(fFontContainer, name.LigatureWithoutSuffix(i), nullptr);
      if (!g) g = GlyphNamed(fFontContainer, name.Ligatures()[static_cast<size_t>(i)], nullptr);
      s = MergeScriptTags(s, g ? ScriptOf(g->PreferredCodePoint()) : cScriptKnownWithoutTag);
    }
  }
  if (s == cScriptNone) s = cScriptKnownWithoutTag;
  fCodepoints.ResetChanges();
  fNameChanged = false;
  fScriptEnum = s;
  fScriptValid = true;
  return s;
}

bool TGlyphContainer::UsedWithScript(uint32_t aScript) {
  const int32_t c = PreferredCodePoint();
  if (c < 0) return false;
  if (ScriptOf(c) == aScript) return true;
  const auto in = [c](int32_t aFirst, int32_t aLast) { return c >= aFirst && c <= aLast; };
  if ((aScript == OTTag("latn") || aScript == OTTag("cyrl") || aScript == OTTag("grek")) &&
      (in(0x0300, 0x036F) || in(0x1AB0, 0x1AFF)))
    return true;
  if (aScript == OTTag("cyrl")) return in(0x0400, 0x052F);
  if (aScript == OTTag("hebr")) return in(0x0590, 0x05FF);
  if (aScript == OTTag("arab")) return in(0x0600, 0x06FF);
  if (aScript == OTTag("syrc")) return in(0x0700, 0x074F);
  if (aScript == OTTag("thaa")) return in(0x0780, 0x07BF);
  if (aScript == OTTag("nko ")) return in(0x07C0, 0x07FF);
  if (aScript == OTTag("samr")) return in(0x0800, 0x083F);
  return false;
}

namespace {

// Every character entry of the font that maps one of the glyph's code points
// to it.
template <typename Visit>
bool AnyCharacter(TGlyphContainer& aGlyph, Visit aVisit) {
  TFontContainer* font = aGlyph.FontContainer();
  if (!font) return false;
  TCharacterList& characters = font->Characters();
  for (int32_t cp : aGlyph.fCodepoints.Items()) {
    int index = 0;
    if (!characters.Find(cp, index)) continue;
    for (; index < characters.Count() && characters[index]->Codepoint() == cp; ++index)
      if (characters[index]->Glyph() == &aGlyph && aVisit(*characters[index])) return true;
  }
  return false;
}

}  // namespace

bool TGlyphContainer::MissingOutlines() {
  fFallbackCodePoint = -1;
  if (IsMapped()) return AnyCharacter(*this, [](TCharacterContainer& c) { return c.MissingOutlines(); });
  fFallbackCodePoint = GlyphNameToCodePoint(TGlyphNameBaseSuffix::FromGlyphName(fName).Base);
  return fFallbackCodePoint > 0 && !IsInvisibleCodePoint(fFallbackCodePoint);
}

bool TGlyphContainer::IsIncomplete() {
  return AnyCharacter(*this, [](TCharacterContainer& c) { return c.IsIncomplete(); });
}

}  // namespace vf
