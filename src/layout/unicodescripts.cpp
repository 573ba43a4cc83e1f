/*
 * Parses lines such as "0041..005A ; Latin # note" into code point ranges and finds the script a
 * code point belongs to. A file is read as a stream, the stream as lines, and each load replaces
 * the previous contents. Lookups use binary search, so they depend on the sort by start code that
 * ends a load. One static table, empty until loaded, stands behind both accessors.
 */
#include "layout/unicodescripts.h"

#include <algorithm>
#include <filesystem>

#include "fontdata/opentypetags.h"
#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "foundation/textlines.h"

namespace vf {

namespace {

// "Old_Italic" is shown "Old Italic"; "Phags_Pa" keeps its hyphen.
std::string ScriptDisplayName(const std::string& aName) {
  if (aName == "Phags_Pa") return "Phags-Pa";
  std::string name = aName;
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

}  // namespace

void TUnicodeScripts::LoadFromFile(const std::string& TheFilename) {
  std::error_code ec;
  // The error_code overload does not throw, so a missing file just leaves the table empty.
  if (!std::filesystem::is_regular_file(TheFilename, ec)) {
    Clear();
    return;
  }
  TFileStream file(TheFilename, TFileMode::fmOpenRead);
  LoadFromStream(file);
}

void TUnicodeScripts::LoadFromStream(TStream& aStream) {
  LoadFromLines(ReadTextLines(aStream, TTextDefaultEncoding::tdeUtf8));
}

void TUnicodeScripts::LoadFromLines(const std::vector<std::string>& aLines) {
  Clear();
  for (const std::string& line : aLines) {
    const size_t semi = line.find(';');
    // Without a semicolon the whole line is taken as the range, and the item gets an empty name.
    const std::string range = Trim(line.substr(0, semi));
    if (range.empty() || range[0] == '#') continue;
    const size_t dots = range.find("..");
    int32_t start, end;
    if (!TryParseHex(Trim(range.substr(0, dots)), start)) continue;
    // A single code point is a range of one: "00AA" gives start and end 0xAA.
    if (dots == std::string::npos)
      end = start;
    else if (!TryParseHex(Trim(range.substr(dots + 2)), end))
      continue;
    if (start < 0 || end < start) continue;
    std::string name;
    if (semi != std::string::npos) {
      const size_t hash = line.find('#', semi);
      name = Trim(line.substr(semi + 1, hash == std::string::npos ? std::string::npos : hash - semi - 1));
    }
    auto item = std::make_unique<TUnicodeScript>();
    item->StartCode = start;
    item->EndCode = end;
    item->Name = ScriptDisplayName(name);
    // The tag is looked up by the raw name, underscores included, not by the display name.
    item->Script = UnicodeScriptNameToTag(name);
    if (std::none_of(fScripts.begin(), fScripts.end(), [&](const auto& s) { return s.Script == item->Script; }))
      fScripts.push_back({item->Script});
    fItems.push_back(std::move(item));
  }
  // Must stay stable: of ranges with equal starts, the lookup takes the last one loaded.
  std::stable_sort(fItems.begin(), fItems.end(),
                   [](const auto& a, const auto& b) { return a->StartCode < b->StartCode; });
}

const TUnicodeScript* TUnicodeScripts::GetScriptBlock(int32_t aCharMapping) const {
  // The last range starting at or before the code point is the only candidate.
  auto it = std::upper_bound(fItems.begin(), fItems.end(), aCharMapping,
                             [](int32_t aValue, const auto& aItem) { return aValue < aItem->StartCode; });
  if (it == fItems.begin()) return nullptr;
  const TUnicodeScript* item = std::prev(it)->get();
  // The code point may lie in a gap behind the candidate's end.
  return aCharMapping <= item->EndCode ? item : nullptr;
}

uint32_t TUnicodeScripts::GetScript(int32_t aCharMapping) const {
  const TUnicodeScript* block = GetScriptBlock(aCharMapping);
  return block ? block->Script : 0;
}

TUnicodeScripts& MutableUnicodeScripts() {
  static TUnicodeScripts scripts;
  return scripts;
}

const TUnicodeScripts& UnicodeScripts() { return MutableUnicodeScripts(); }

}  // namespace vf
