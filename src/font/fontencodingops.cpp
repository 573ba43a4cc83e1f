// Font-wide upkeep of the glyphs' usage flags, the removal of glyphs and
// characters, the font's display and file names, the expansion of the name
// placeholders, the outline mode for drawing, and the code-point and
// glyph-name pair file.
//
// The pair file is outside input. Its reader takes at most
// kMaxPairFileSize bytes and checks every line before it renames anything:
// a malformed file raises EReadError naming the line and leaves the font
// as it was.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/univarsequences.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namerecords.h"
#include "fontdata/namingrules.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "layout/featuresetobject.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "platform/files.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

using GS = TGlyphContainerState;
using GF = TGlyphContainerFlag;

// Far above any real font's pair file (65,535 glyphs with long names).
constexpr int64_t kMaxPairFileSize = 16 * 1024 * 1024;
constexpr size_t kMaxGlyphNameLength = 255;

std::string CodepointHex(int64_t aCodepoint) {
  char text[24];
  std::snprintf(text, sizeof text, "%04llX", static_cast<long long>(aCodepoint));
  return text;
}

struct TCodepointGlyphNamePair {
  int32_t Codepoint = 0;
  std::string Name;
};

[[noreturn]] void PairFileError(size_t aLine, const std::string& aWhat) {
  throw EReadError(SafeFormat("Line %d of the code-point and glyph-name pair file: %s",
                              {static_cast<int32_t>(aLine), aWhat}));
}

// Every line of the text as a pair; an empty line (the end of the last
// line too) is skipped.
std::vector<TCodepointGlyphNamePair> ParsePairs(const std::string& aText) {
  if (static_cast<int64_t>(aText.size()) > kMaxPairFileSize)
    throw EReadError("The code-point and glyph-name pair file is too large");
  std::vector<TCodepointGlyphNamePair> pairs;
  size_t start = 0, line = 0;
  while (start < aText.size()) {
    size_t end = aText.find('\n', start);
    if (end == std::string::npos) end = aText.size();
    std::string_view text(aText.data() + start, end - start);
    start = end + 1;
    ++line;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.empty()) continue;
    const size_t semicolon = text.find(';');
    if (semicolon == std::string_view::npos) PairFileError(line, "no semicolon");
    const std::string_view hex = text.substr(0, semicolon);
    if (hex.empty() || hex.size() > 6) PairFileError(line, "the code point needs one to six hexadecimal digits");
    int32_t codepoint = 0;
    for (char c : hex) {
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else PairFileError(line, "the code point is not hexadecimal");
      codepoint = codepoint * 16 + digit;
    }
    if (codepoint > 0x10FFFF) PairFileError(line, "the code point lies beyond U+10FFFF");
    const std::string_view name = text.substr(semicolon + 1);
    if (name.empty()) PairFileError(line, "the glyph name is empty");
    if (name.size() > kMaxGlyphNameLength) PairFileError(line, "the glyph name is longer than 255 bytes");
    for (unsigned char c : name)
      if (c <= 0x20 || c == 0x7F) PairFileError(line, "the glyph name holds a blank or a control character");
    pairs.push_back({codepoint, std::string(name)});
  }
  return pairs;
}

}  // namespace

void TFontContainer::PrepareForGlyphDeletion() { fFeatureSet->PrepareForGlyphDeletion(); }

// --- removal

void TFontContainer::RemoveGlyphsWithoutLayer(const TBaseLayer* aLayer) {
  InUpdate([&] {
    UpdateIndexes();
    // The glyphs drawn at the layer, and every glyph their outlines there
    // use as a component, directly or through other components.
    std::vector<TGlyphContainer*> pending;
    for (const auto& g : fItems)
      if (g->Layers().FindByLayer(aLayer)) pending.push_back(g.get());
    while (!pending.empty()) {
      TGlyphContainer* glyph = pending.back();
      pending.pop_back();
      if (glyph->States().Contains(GS::gsGeneric)) continue;
      glyph->SetStates({GS::gsGeneric}, {});
      const std::shared_ptr<TOutlineBase> outline = glyph->OutlineAtLayer(aLayer);
      if (!outline) continue;
      for (int32_t e = 0; e < outline->Elements().Count(); ++e)
        if (const TOutlineComponent* component = outline->Elements()[e]->AsComponent())
          if (const TGlyphAccess* used = component->Component().GetGlyph();
              used && ValidGlyphId(used->GetGlyphIndex()) && Items(used->GetGlyphIndex()) == used)
            pending.push_back(Items(used->GetGlyphIndex()));
    }
    for (const auto& g : fItems)
      if (!g->States().Contains(GS::gsGeneric)) g->MarkForDeletion();
    RemoveDeletedGlyphsFromColor();
    PrepareForGlyphDeletion();
  });
}

void TFontContainer::RemoveCharacter(TCharacterContainer* aCharacterContainer) {
  for (int i = 0; i < fCharacters->Count(); ++i)
    if ((*fCharacters)[i] == aCharacterContainer) {
      RemoveCharacter(i);
      return;
    }
}

// --- names

std::string TFontContainer::GetDisplayName() {
  std::string name = Trim(fGlobalMetrics->fFontName.GetDefaultName());
  if (!IsVariable()) {
    const std::string style = Trim(GetDefaultVarInstance()->StyleName().GetDefaultName());
    if (!style.empty() && style != "Regular") name = Trim(name + " " + style);
  }
  return name.empty() ? "Font" : name;
}

std::string TFontContainer::CalcFileName() {
  return MakePostScriptName(fGlobalMetrics->fFontName.GetDefaultName(),
                            GetDefaultVarInstance()->StyleName().GetDefaultName());
}

void TFontContainer::SetFontTestName(const std::string& aFontName) {
  fGlobalMetrics->fFontName.SetDefaultName(aFontName);
  TVarInstance& instance = *GetDefaultVarInstance();
  instance.NameFullFontName().SetDefaultName(aFontName);
  instance.NamePostScript().SetDefaultName(aFontName);
}

void TFontContainer::ReplaceNameVariables() {
  TVarInstance* instance = GetDefaultVarInstance();
  for (int32_t id = 0; id <= 25; ++id) {
    TSingleNameList* list = GetSingleNameListByNameID(id);
    if (!list) continue;
    for (int i = 0; i < list->Count(); ++i) {
      TSingleName& name = list->Get(i);
      std::string expanded = GetSingleNameOutput(instance, name, id);
      name.Value = std::move(expanded);
    }
  }
}

TGlyphOutlineMode TFontContainer::OutlineMode(TOpenContours aOpenContours, int32_t aGlyphOutlineFillMode) {
  if (aOpenContours == TOpenContours::ocSingleStroke || aOpenContours == TOpenContours::ocDoubleStroke)
    return TGlyphOutlineMode::gomFMX_OpenContours;
  return aGlyphOutlineFillMode != 0 ? TGlyphOutlineMode::gomFMX_Alternate : TGlyphOutlineMode::gomFMX_Winding;
}

// --- the code-point and glyph-name pair file

void TFontContainer::StoreCodepointGlyphNamePairs(const std::string& aFilename) {
  std::string text;
  for (int i = 0; i < fCharacters->Count(); ++i) {
    const TCharacterContainer* entry = (*fCharacters)[i];
    const TGlyphContainer* glyph = entry->Glyph();
    const int64_t cp = entry->Codepoint();
    if (!glyph || glyph->Name().empty() || cp <= 0x1F || (cp >= 0xE000 && cp <= 0xF8FF)) continue;
    const std::string hex = CodepointHex(cp);
    if (glyph->Name() == "uni" + hex) continue;
    text += hex + ";" + glyph->Name() + "\r\n";
  }
  WriteFileReplacing(aFilename, text);
}

void TFontContainer::LoadCodepointGlyphNamePairs(const std::string& aFilename) {
  TFileStream file(aFilename, TFileMode::fmOpenRead);
  if (file.Size() > kMaxPairFileSize) throw EReadError("The code-point and glyph-name pair file is too large");
  std::string text(static_cast<size_t>(file.Size()), '\0');
  if (!text.empty()) file.ReadBuffer(text.data(), text.size());
  LoadCodepointGlyphNamePairsFromText(text);
}

void TFontContainer::LoadCodepointGlyphNamePairsFromText(const std::string& aText) {
  const std::vector<TCodepointGlyphNamePair> pairs = ParsePairs(aText);
  InUpdate([&] {
    // How many glyphs carry each name, kept current while renaming, so that
    // a name from the file that another glyph still has gets a suffix.
    std::unordered_map<std::string, int> used;
    for (const auto& g : fItems) ++used[g->Name()];
    for (const TCodepointGlyphNamePair& pair : pairs) {
      TGlyphContainer* glyph = nullptr;
      if (!GlyphByCodepoint(pair.Codepoint, glyph) || glyph->Name() == pair.Name) continue;
      std::string name = pair.Name;
      for (int n = 1; used[name] > 0; ++n) name = pair.Name + "." + std::to_string(n);
      --used[glyph->Name()];
      ++used[name];
      glyph->SetName(name);
    }
  });
}

}  // namespace vf
