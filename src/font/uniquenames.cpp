/*
 * Gives glyphs new names that do not repeat. An entry of TNewNames records a glyph's name when it
 * is added and later writes the new one straight into the glyph, where an empty name means "not
 * named yet"; entries must therefore be added before the old names are cleared. Names pass through
 * the unique name list, which adds a number to a taken one. TFontGlyphNameData collects a glyph's
 * substitutions and proposes a base and suffix from the names of their source glyphs.
 */
#include "font/uniquenames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "font/glyphcontainer.h"
#include "fontdata/glyphnames.h"
#include "foundation/format.h"
#include "foundation/integerlist.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

// The first aCount code points of aText.
std::string FirstCharacters(const std::string& aText, size_t aCount) {
  const std::u32string text = Utf8ToUtf32(aText);
  return text.size() <= aCount ? aText : Utf32ToUtf8(std::u32string_view(text).substr(0, aCount));
}

// The name's suffixes (the pieces after the first, split at "."), one of
// them aSuffix ignoring case.
bool HasSuffixPiece(const std::string& aName, std::string_view aSuffix) {
  return TGlyphNameBaseSuffix::FromGlyphName(aName).HasSuffix(aSuffix);
}

// Whether TComplexGlyphName(aName).ExpandLigatures() succeeds, found
// without taking the name apart into strings of its own: every ligature part
// of the trimmed name, with the name's script, stands for code points that
// all have listed names. A renaming run asks this of every glyph's old name,
// and most old names fail at their first part.
bool LigaturesExpand(std::string_view aName) {
  // The cast makes bytes above 0x7F compare as large values; as signed chars they would look like
  // blanks and be trimmed from UTF-8 text.
  size_t b = 0, e = aName.size();
  while (b < e && static_cast<uint8_t>(aName[b]) <= 0x20) ++b;
  while (e > b && static_cast<uint8_t>(aName[e - 1]) <= 0x20) --e;
  std::string_view rest = aName.substr(b, e - b), script;
  // A name with a leading "_" stays whole as one part. Otherwise "lam_alef-ar.fina" loses ".fina"
  // and yields the script "ar", so the loop asks for "lam-ar" and "alef-ar".
  if (!rest.starts_with('_')) {
    rest = rest.substr(0, rest.find('.'));
    if (const size_t hyphen = rest.find('-'); hyphen != std::string_view::npos) {
      script = rest.substr(hyphen + 1);
      rest = rest.substr(0, hyphen);
    }
  }
  if (rest.empty()) return false;
  std::string part;
  TIntegerList codePoints;
  for (size_t start = 0;;) {
    const size_t end = rest.starts_with('_') ? std::string_view::npos : rest.find('_', start);
    part.assign(rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!script.empty()) part.append("-").append(script);
    if (!GlyphNameToCodePoints(part, codePoints)) return false;
    for (int i = 0; i < codePoints.Count(); ++i)
      if (GetListedGlyphName(codePoints[i]).empty()) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// A four-letter suffix as one number, first letter in the low byte.
constexpr uint32_t SuffixKey(std::string_view aSuffix) {
  // The text must have at least four characters. "liga" gives 0x6167696C; the casts to unsigned
  // bytes keep a character above 0x7F from spilling into the higher bits.
  return static_cast<uint32_t>(static_cast<uint8_t>(aSuffix[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(aSuffix[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(aSuffix[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(aSuffix[3])) << 24;
}

// Lower ranks come first: "liga" is 0 and "smcp" 4 by their place in the list, an unlisted suffix
// such as "ss01" gets 100, and "aalt" goes last with 10000. Letter case counts, so "LIGA" ranks
// 100.
int SuffixRank(const std::string& aSuffix) {
  // Every preferred suffix has four letters: they are compared as numbers.
  static constexpr std::array<uint32_t, 24> cPreferred = {
      SuffixKey("liga"), SuffixKey("dlig"), SuffixKey("hlig"), SuffixKey("rlig"), SuffixKey("smcp"),
      SuffixKey("pcap"), SuffixKey("c2sc"), SuffixKey("c2pc"), SuffixKey("sups"), SuffixKey("subs"),
      SuffixKey("tnum"), SuffixKey("onum"), SuffixKey("numr"), SuffixKey("case"), SuffixKey("lnum"),
      SuffixKey("pnum"), SuffixKey("dnom"), SuffixKey("frac"), SuffixKey("salt"), SuffixKey("init"),
      SuffixKey("fina"), SuffixKey("medi"), SuffixKey("isol"), SuffixKey("locl")};
  if (aSuffix.size() != 4) return 100;
  const uint32_t key = SuffixKey(aSuffix);
  if (key == SuffixKey("aalt")) return 10000;
  const auto it = std::find(cPreferred.begin(), cPreferred.end(), key);
  return it == cPreferred.end() ? 100 : static_cast<int>(it - cPreferred.begin());
}

}  // namespace

// --- TUniqueNameList

TUniqueNameList::TItem& TUniqueNameList::Add(std::string aName) {
  TItem& item = fItems.emplace_back();
  item.Name = std::move(aName);
  // The index keeps the item's address, so fItems must be a container whose elements do not move
  // when it grows.
  fIndex.Add(Key(item.Name), &item);
  return item;
}

// A free name is taken as it is. For a taken one the search resumes after the last number used:
// with Number at 2, "a" tries "a.3", then "a.4". The result is registered too, so a later request
// for it counts as taken.
std::string TUniqueNameList::ForceUniqueName(const std::string& aName) {
  TItem* found = Find(aName);
  if (!found) return Add(aName).Name;
  int number = found->Number;
  const size_t length = Utf8Length(aName);
  std::string candidate;
  do {
    ++number;
    const std::string tail = "." + std::to_string(number);
    // The length counts characters, not bytes. With a limit of 10, "abcdefghij" and ".2" give
    // "abcdefgh.2", and ".10" leaves one character fewer. std::min keeps the unsigned subtraction
    // from wrapping.
    const size_t limit = static_cast<size_t>(cMaxUniqueGlyphNameLength);
    candidate = length + tail.size() > limit ? FirstCharacters(aName, limit - std::min(limit, tail.size())) + tail
                                             : aName + tail;
  } while (Find(candidate));
  found->Number = number;
  Add(candidate);
  return candidate;
}

// --- TNewName

TNewName::TNewName(TNewNames& aOwnerList, TGlyphContainer* aGlyph)
    : Glyph(aGlyph),
      OriginalName(aGlyph->Name()),
      fOwnerList(aOwnerList) {}

std::string TNewName::NewName() const { return Glyph->Name(); }

void TNewName::SetNewName(const std::string& aValue) {
  std::string name = aValue;
  if (name.empty()) {
    // An empty request falls back to the code point's listed name, then to the glyph index: glyph
    // 12 without either becomes "glyph12".
    const int32_t codePoint = Glyph->PreferredCodePoint();
    if (codePoint >= 0) name = GetGlyphNameForCodePoint(codePoint, {});
    // Without the program's name list a code point gives no name either.
    if (name.empty()) name = "glyph" + std::to_string(Glyph->GlyphIndex());
  }
  Glyph->SetName(fOwnerList.UniqueNames().ForceUniqueName(name));
}

// --- TNewNames

TNewName& TNewNames::AddFromGlyph(TGlyphContainer* aGlyph) {
  fItems.emplace_back(*this, aGlyph);
  fSuffixedByBaseValid = false;
  return fItems.back();
}

void TNewNames::DoSetNewName(int aIndex, const std::string& aGlyphName, bool aSmart) {
  TNewName& entry = (*this)[aIndex];
  // A glyph already named is skipped, its smart mark included, so callers must try their preferred
  // names first.
  if (!entry.Glyph->Name().empty()) return;
  entry.fSmartRename = aSmart;
  entry.SetNewName(aGlyphName);
}

void TNewNames::SetNewName(int aIndex, const std::string& aGlyphName) { DoSetNewName(aIndex, aGlyphName, false); }

void TNewNames::SetNewNameSmart(int aIndex, const std::string& aGlyphName) { DoSetNewName(aIndex, aGlyphName, true); }

bool TNewNames::OriginalAsNew(int aIndex, std::string& aName) const {
  const TNewName& entry = (*this)[aIndex];
  if (entry.OriginalName.empty()) return false;
  std::string name = entry.OriginalName;
  if (const std::string current = GetNewGlyphNameForLegacy(name); !current.empty()) name = current;
  if (!LigaturesExpand(name)) return false;
  TComplexGlyphName parsed(name);
  if (!parsed.ExpandLigatures()) return false;
  aName = parsed.GlyphName();
  return true;
}

void TNewNames::SetNewAsOriginal(int aIndex) {
  if (std::string name; OriginalAsNew(aIndex, name)) SetNewName(aIndex, name);
}

// Carries a new base over to suffixed glyphs: when "foo" becomes "a", a still unnamed glyph whose
// original name was "foo.sc" becomes "a.sc". Nothing is carried if either given name has a suffix.
void TNewNames::SetBase(const std::string& aOld, const std::string& aNew) {
  if (aOld == aNew) return;
  const TGlyphNameBaseSuffix oldName = TGlyphNameBaseSuffix::FromGlyphName(aOld);
  const TGlyphNameBaseSuffix newName = TGlyphNameBaseSuffix::FromGlyphName(aNew);
  if (!oldName.Suffix.empty() || !newName.Suffix.empty()) return;
  // The index goes by original names, so renaming leaves it valid; adding a glyph does not, and
  // AddFromGlyph resets the flag.
  if (!fSuffixedByBaseValid) {
    fSuffixedByBase.clear();
    // Only a name with something after its first "." has a suffix.
    for (int i = 0; i < Count(); ++i) {
      const std::string& name = (*this)[i].OriginalName;
      if (const size_t dot = name.find('.'); dot == std::string::npos || dot + 1 == name.size()) continue;
      if (const TGlyphNameBaseSuffix original = (*this)[i].Original(); !original.Suffix.empty())
        fSuffixedByBase[original.Base + "-" + original.Script].push_back(i);
    }
    fSuffixedByBaseValid = true;
  }
  const auto found = fSuffixedByBase.find(oldName.Base + "-" + oldName.Script);
  if (found == fSuffixedByBase.end()) return;
  for (const int i : found->second) {
    const TNewName& entry = (*this)[i];
    if (entry.Glyph->Name().empty())
      SetNewName(i, TGlyphNameBaseSuffix::ToGlyphName(newName.Base, newName.Script, entry.Original().Suffix));
  }
}

// Run this after the smart names are set. Of two smart entries with the same original name, the
// earlier settles their suffixed relatives. SetNewName clears the smart mark of a glyph named
// here, so the pass does not chain from it.
void TNewNames::ProcessSmartOnes() {
  for (int i = 0; i < Count(); ++i) {
    const TNewName& entry = (*this)[i];
    if (entry.SmartRename()) SetBase(entry.OriginalName, entry.NewName());
  }
}

// --- TGNDSubst

TGlyphNameInfo TGNDSubst::NameFromSingle() const {
  TGlyphNameInfo result;
  if (Glyphs.size() != 1 || !Glyphs.front()) return result;
  // An empty base (the name is empty or begins with its script or suffix
  // part), seen without taking the name apart.
  if (const std::string& source = Glyphs.front()->Name();
      source.empty() || source.front() == '.' || source.front() == '-')
    return result;
  // The source's own suffix wins over the feature's: "a.sc" with the feature suffix "smcp"
  // proposes "a" and "sc", while plain "a" proposes "a" and "smcp".
  const TGlyphNameBaseSuffix name = TGlyphNameBaseSuffix::FromGlyphName(Glyphs.front()->Name());
  result.Valid = true;
  result.Base = TGlyphNameBaseSuffix::ToGlyphName(name.Base, name.Script, {});
  result.Suffix = name.Suffix.empty() ? fFeatureSuffix : name.Suffix;
  return result;
}

// Joins the bases with "_" and takes the first script and the first suffix found among the parts.
// "lam-ar.init" and "alef-ar.fina" give "lam_alef-ar" with the suffix "isol".
TGlyphNameInfo TGNDSubst::NameFromLigature() const {
  enum class TPosition { pNone, pInitial, pMedial, pFinal };
  TGlyphNameInfo result;
  if (Glyphs.size() < 2) return result;
  // A name's base is empty when the name is, or begins with its script or
  // suffix part: such a part gives no proposal. While a run names glyphs,
  // most ligatures ask before their parts have names, so this is seen
  // without taking any name apart.
  for (const TGlyphContainer* g : Glyphs) {
    if (!g) return result;
    const std::string& name = g->Name();
    if (name.empty() || name.front() == '.' || name.front() == '-') return result;
  }

  const std::string& first = Glyphs.front()->Name();
  const std::string& last = Glyphs.back()->Name();
  const TPosition firstPosition = HasSuffixPiece(first, "init")   ? TPosition::pInitial
                                  : HasSuffixPiece(first, "medi") ? TPosition::pMedial
                                                                  : TPosition::pNone;
  const TPosition lastPosition = HasSuffixPiece(last, "fina")   ? TPosition::pFinal
                                 : HasSuffixPiece(last, "medi") ? TPosition::pMedial
                                                                : TPosition::pNone;

  std::string base, script, suffix;
  for (size_t i = 0; i < Glyphs.size(); ++i) {
    const TGlyphNameBaseSuffix name = TGlyphNameBaseSuffix::FromGlyphName(Glyphs[i]->Name());
    if (script.empty()) script = name.Script;
    if (suffix.empty()) suffix = name.Suffix;
    if (i) base += '_';
    base += name.Base;
  }
  // The two ends decide the form of the whole: from an initial to a final part it joins neither
  // neighbour, hence "isol". Pairs not listed, such as medial to medial, keep the suffix found in
  // the loop.
  if (firstPosition == TPosition::pInitial && lastPosition == TPosition::pMedial)
    suffix = "init";
  else if (firstPosition == TPosition::pInitial && lastPosition == TPosition::pFinal)
    suffix = "isol";
  else if (firstPosition == TPosition::pMedial && lastPosition == TPosition::pFinal)
    suffix = "fina";
  if (suffix.empty()) suffix = fFeatureSuffix;
  result.Valid = true;
  result.Base = TGlyphNameBaseSuffix::ToGlyphName(base, script, {});
  result.Suffix = suffix;
  return result;
}

// --- TFontGlyphNameData

void TFontGlyphNameData::SetSuffix(const std::string& aSuffix) {
  // Covers only the entries added since the last call. If that call ended with two entries,
  // fLastSuffixIndex is 1, and three more then get the new suffix at 2 to 4.
  for (int i = fLastSuffixIndex + 1; i < Count(); ++i) fList[static_cast<size_t>(i)].fFeatureSuffix = aSuffix;
  fLastSuffixIndex = Count() - 1;
}

// Decides which source is asked first for a name: "ss01", "aalt", "smcp", "liga" come out as liga,
// smcp, ss01, aalt. The count stays the same, so fLastSuffixIndex still marks where new entries
// begin.
void TFontGlyphNameData::SortByPreferredPrefix() {
  if (fList.size() < 2) return;
  // Each entry's rank is found once, not at every comparison; the entries
  // keep their order where rank and suffix are equal.
  std::vector<int> ranks(fList.size());
  bool sorted = true;
  for (size_t i = 0; i < fList.size(); ++i) {
    ranks[i] = SuffixRank(fList[i].fFeatureSuffix);
    if (i > 0 && (ranks[i] < ranks[i - 1] ||
                  (ranks[i] == ranks[i - 1] && fList[i].fFeatureSuffix < fList[i - 1].fFeatureSuffix)))
      sorted = false;
  }
  if (sorted) return;
  std::vector<size_t> order(fList.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (ranks[a] != ranks[b]) return ranks[a] < ranks[b];
    return fList[a].fFeatureSuffix < fList[b].fFeatureSuffix;
  });
  std::vector<TGNDSubst> list;
  list.reserve(fList.size());
  for (const size_t i : order) list.push_back(std::move(fList[i]));
  fList = std::move(list);
}

// fList is a vector, so the reference holds only until the next entry is added or the list is
// sorted.
TGlyphNameSubstitution& TFontGlyphNameData::AddFromSingle() { return fList.emplace_back(true); }

TGlyphNameSubstitution& TFontGlyphNameData::AddFromLigature() { return fList.emplace_back(false); }

// A glyph in the rsRebound state may take a proposal even if it has a name; otherwise it must be
// unnamed and without a generated base.
bool TFontGlyphNameData::AllowNameFrom() const {
  if (ReboundStatus == TReboundStatus::rsRebound) return true;
  return Glyph && Glyph->Name().empty() && GeneratedBase.empty();
}

// An accepted proposal rules out a second: rsRebound turns into rsReboundFound and GeneratedBase
// is filled, so AllowNameFrom then refuses. An invalid one changes nothing.
bool TFontGlyphNameData::TakeProposal(const TGlyphNameInfo& aProposal) {
  if (!aProposal.Valid) return false;
  GeneratedBase = aProposal.Base;
  GeneratedSuffix = aProposal.Suffix;
  ReboundStatus =
      ReboundStatus == TReboundStatus::rsRebound ? TReboundStatus::rsReboundFound : TReboundStatus::rsFound;
  return true;
}

bool TFontGlyphNameData::NameFromSubstitute() {
  if (!AllowNameFrom()) return false;
  for (const TGNDSubst& source : fList)
    if (TakeProposal(source.NameFromSingle())) return true;
  return false;
}

// A ligature whose parts are still unnamed gives no proposal and leaves the state as it was, so
// this can be called again once more glyphs have names.
bool TFontGlyphNameData::NameFromLigature() {
  if (!AllowNameFrom()) return false;
  for (const TGNDSubst& source : fList)
    if (TakeProposal(source.NameFromLigature())) return true;
  return false;
}

}  // namespace vf
