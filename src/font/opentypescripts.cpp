/*
 * Counts a font's glyphs per script by asking each glyph for its script, then puts the resulting
 * entries in order of their script names.
 */
#include "font/opentypescripts.h"

#include <algorithm>
#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/opentypetags.h"
#include "foundation/textconv.h"

namespace vf {

TOpenTypeScripts::TOpenTypeScripts(TFontContainer& aFontContainer) {
  aFontContainer.BeginFastGlyphNameSearch();
  try {
    for (int i = 0; i < aFontContainer.Count(); ++i) {
      const uint32_t script = aFontContainer.Items(i)->GetScriptEnum();
      // A linear search is enough for the few entries a font yields; a script seen for the first
      // time starts with count 1.
      auto it = std::find_if(begin(), end(), [script](const TOpenTypeScript& s) { return s.fScriptTag == script; });
      if (it == end())
        push_back({1, script});
      else
        ++it->fGlyphCount;
    }
  } catch (...) {
    aFontContainer.EndFastGlyphNameSearch();
    throw;
  }
  aFontContainer.EndFastGlyphNameSearch();
  std::vector<std::pair<std::string, TOpenTypeScript>> named;
  for (const TOpenTypeScript& s : *this) named.emplace_back(LowerCaseAscii(ScriptTagToName(s.fScriptTag)), s);
  // The lower-case names are built once per entry and not in each comparison. Entries with equal
  // names keep the order in which their scripts first appeared.
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < named.size(); ++i) (*this)[i] = named[i].second;
}

}  // namespace vf
