// TGlyphContainer::ReleaseName: the production glyph name the exporters
// write. Hexadecimal digits are upper case.
#include <string>
#include <vector>

#include "font/complexglyphname.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/glyphnames.h"
#include "fontdata/namingrules.h"
#include "foundation/format.h"
#include "outline/compositemember.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"

namespace vf {

namespace {

// Components nest; a cycle that slipped through stops here.
constexpr int cMaxComponentDepth = 32;

bool IsPrivateUse(int32_t aCodePoint) { return aCodePoint >= 0xE000 && aCodePoint <= 0xF8FF; }
bool IsUsable(int32_t aCodePoint) { return IsValidCodePoint(aCodePoint) && !IsPrivateUse(aCodePoint); }

// The precision is a minimum: with 4 digits, 0x41 gives 0041 while 0x1F600 keeps its five.
std::string Hex(int32_t aCodePoint, int aDigits) { return SafeFormat("%.*x", {aDigits, aCodePoint}); }

// The name of a mapped glyph's code point; empty for a private-use or
// invalid one.
std::string CodePointName(int32_t aCodePoint) {
  if (aCodePoint == 0) return ".null";
  if (aCodePoint == 13) return "nonmarkingreturn";
  if (!IsUsable(aCodePoint)) return {};
  if (std::string name = GetStandardGlyphName(aCodePoint); !name.empty()) return name;
  return aCodePoint > 0xFFFF ? "u" + Hex(aCodePoint, 4) : "uni" + Hex(aCodePoint, 4);
}

// An unmapped glyph's name from the code points its ligature parts stand for.
std::string NameFromParts(TGlyphContainer& aGlyph) {
  // Resolves every ligature part to a code point, then writes it as a short standard name, "uni"
  // or "u" form. An empty result sends ReleaseNameOf on to the components.
  const TComplexGlyphName name(aGlyph.Name());
  TFontContainer* font = aGlyph.FontContainer();
  std::vector<std::string> parts;
  bool lastWasUni = false;
  for (int i = 0; i < static_cast<int>(name.Ligatures().size()); ++i) {
    const std::string plain = name.LigatureWithoutSuffix(i);
    int32_t codePoint = -1;
    TGlyphContainer* other = nullptr;
    // The glyph itself is no answer, since it is unmapped. Next come the code point the plain part
    // name implies and then that of the part with its suffix.
    if (font && font->GlyphByNameEx(plain, &aGlyph, other) && other != &aGlyph)
      codePoint = other->PreferredCodePoint();
    if (!IsValidCodePoint(codePoint)) codePoint = GlyphNameToCodePoint(plain);
    if (!IsValidCodePoint(codePoint)) codePoint = GlyphNameToCodePoint(name.LigatureWithSuffix(i));
    // One part without a usable code point gives up the whole name, so no partial name is
    // returned.
    if (!IsUsable(codePoint)) return {};
    const std::string standard = GetStandardGlyphName(codePoint);
    if (!standard.empty() && standard.size() < 6) {
      parts.push_back(standard);
      lastWasUni = false;
    } else if (codePoint > 0xFFFF) {
      parts.push_back("u" + Hex(codePoint, 4));
      lastWasUni = false;
    } else {
      // Neighbouring four-digit parts share one prefix: U+0416 and U+0417 become uni04160417. A
      // short name or a "u" part ends the run, and the next one starts a new prefix.
      if (!lastWasUni) parts.push_back("uni");
      parts.back() += Hex(codePoint, 4);
      lastWasUni = true;
    }
  }
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : "_") + part;
  if (joined.empty()) return {};
  return TComplexGlyphName::ToGlyphName(joined, {}, name.Suffixes());
}

// Declared ahead because NameFromComponents and ReleaseNameOf call each other.
std::string ReleaseNameOf(TGlyphContainer& aGlyph, int aDepth);

// A name from the main outline's components; empty without components.
std::string NameFromComponents(TGlyphContainer& aGlyph, int aDepth) {
  TOutlineBase* outline = aGlyph.MainOutline();
  if (!outline) return {};
  std::vector<std::string> parts;
  // Two spellings grow side by side, the joined parts and one "uni" run; the choice falls after
  // the loop.
  std::string uni = "uni";
  bool allBmp = true, fellBack = false;
  const TOutlineElements& elements = outline->Elements();
  for (int32_t i = 0; i < elements.Count(); ++i) {
    const TOutlineComponent* component = elements[i]->AsComponent();
    if (!component) continue;
    auto* glyph = dynamic_cast<TGlyphContainer*>(component->Component().fGlyph);
    if (!glyph) continue;
    const int32_t codePoint = glyph->PreferredCodePoint();
    if (IsUsable(codePoint)) {
      parts.push_back("u" + Hex(codePoint, 4));
      if (codePoint <= 0xFFFF)
        uni += Hex(codePoint, 4);
      else
        allBmp = false;
    } else {
      // Each level of nesting adds one to the depth; at the limit the recursion stops with an
      // empty inner name.
      const std::string inner = aDepth < cMaxComponentDepth ? ReleaseNameOf(*glyph, aDepth + 1) : std::string();
      parts.push_back(TComplexGlyphName(inner).GlyphNameWithoutSuffix());
      fellBack = true;
    }
  }
  if (parts.empty()) return {};
  std::string name;
  for (const std::string& part : parts) name += (name.empty() ? "" : "_") + part;
  // The "uni" run wins ties: u0041_u0301 and uni00410301 both have 11 characters. It needs every
  // part to have a usable code point up to U+FFFF, since otherwise the run would miss one.
  if (parts.size() > 1 && allBmp && !fellBack && uni.size() <= name.size()) name = uni;
  // A lone component would otherwise give the name of its character: u0041 becomes u0041.alt.
  if (parts.size() == 1) name += ".alt";
  return name;
}

std::string ReleaseNameOf(TGlyphContainer& aGlyph, int aDepth) {
  std::string result = aGlyph.IsMapped() ? CodePointName(aGlyph.PreferredCodePoint()) : NameFromParts(aGlyph);
  if (result.empty()) {
    const std::string composite = NameFromComponents(aGlyph, aDepth);
    // A component name must be strictly shorter than the glyph's own name, unless that is empty;
    // at equal length the own name stays.
    if (!composite.empty() && (aGlyph.Name().empty() || composite.size() < aGlyph.Name().size())) result = composite;
  }
  if (result.empty()) result = ForceValidGlyphName(aGlyph.Name());
  return result;
}

}  // namespace

std::string TGlyphContainer::ReleaseName() { return ReleaseNameOf(*this, 0); }

}  // namespace vf
