/*
 * Turns typed text into a list of code points and back, and tidies, compares and loads such lists.
 * Parse clears the list, trims the text and runs a TSelectionParser, which consumes a view of the
 * text from the front and appends each value as soon as its item is complete. Errors travel up as
 * strings, where empty means success, and the two public entry points turn them into an exception
 * or a false result. The clean-up methods call Notify only after they really removed something.
 */
#include "fontdata/characterselection.h"

#include <algorithm>
#include <unordered_set>

#include "fontdata/streamprimitives.h"
#include "foundation/codepointnotation.h"
#include "foundation/format.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

constexpr int32_t kFirstSurrogate = 0xD800;
constexpr int32_t kLastSurrogate = 0xDFFF;
constexpr int32_t kLastCodePoint = 0x10FFFF;
constexpr size_t kContextLength = 16;  // code points of text shown with an error

bool IsValidCodePoint(int32_t aValue) {
  // The bounds leave out both ends of the surrogate block: 0xD7FF and 0xE000 pass, 0xD800 and
  // 0xDFFF do not.
  return (aValue >= 0 && aValue < kFirstSurrogate) || (aValue > kLastSurrogate && aValue <= kLastCodePoint);
}

// The cast matters where char is signed: without it the bytes of a multi-byte UTF-8 character
// would be negative and count as blanks.
bool IsBlank(char c) { return static_cast<uint8_t>(c) <= 0x20; }

bool IsNumberChar(char c) {
  return c == '$' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The first aCount code points of aText.
std::string Leading(std::string_view aText, size_t aCount) {
  size_t pos = 0;
  // DecodeUtf8 moves pos on, so the cut falls between characters and never inside one.
  for (size_t n = 0; n < aCount && pos < aText.size(); ++n) DecodeUtf8(aText, pos);
  return std::string(aText.substr(0, pos));
}

// The text of the character at the start of aText (one code point).
std::string FirstChar(std::string_view aText) { return Leading(aText, 1); }

void SkipBlanks(std::string_view& aText) {
  while (!aText.empty() && IsBlank(aText.front())) aText.remove_prefix(1);
}

// The walk over the text; every method returns an error text, empty when fine.
class TSelectionParser {
public:
  // fRest only points into the text, so the text must outlive the parser; Parse keeps it in a
  // local for that reason.
  TSelectionParser(std::string_view aText, TIntegerList& aList) : fRest(aText), fList(aList) {}

  // Each pass reads one number and lets the character right after it decide what the item is. For
  // "0041-0043,0061" it reads 0041, sees the dash, reads 0043, adds three values, drops the comma
  // and starts again at 0061. A dash must touch the first number, since a blank there already ends
  // the item; blanks after the dash are skipped by ReadCodePoint.
  std::string Run() {
    while (!fRest.empty()) {
      fContext = Leading(fRest, kContextLength);
      int32_t first = 0;
      if (auto e = ReadCodePoint(first); !e.empty()) return e;
      // This also guards the front() below, which needs a character to be left.
      if (fRest.empty()) {
        fList.Add(first);
        return {};
      }
      const char next = fRest.front();
      if (IsBlank(next)) {
        fList.Add(first);
        SkipBlanks(fRest);
      } else if (next == ',') {
        fList.Add(first);
        if (auto e = DropComma(); !e.empty()) return e;
      } else if (next == '-') {
        fRest.remove_prefix(1);
        int32_t last = 0;
        if (auto e = ReadCodePoint(last); !e.empty()) return e;
        // Nothing of a reversed range has been added at this point; items before it stay in the
        // list.
        if (last < first) return SafeFormat("Invalid end of range [%s].", {fContext});
        AddRange(first, last);
        SkipBlanks(fRest);
        if (!fRest.empty() && fRest.front() == ',')
          if (auto e = DropComma(); !e.empty()) return e;
      } else {
        return UnexpectedCharacter();
      }
    }
    return {};
  }

private:
  std::string UnexpectedCharacter() const {
    return SafeFormat("Unexpected character [%s] near [%s].", {FirstChar(fRest), fContext});
  }

  // Drops the comma at the front and the blanks after it; a comma may not end the text.
  std::string DropComma() {
    fRest.remove_prefix(1);
    SkipBlanks(fRest);
    if (fRest.empty()) return SafeFormat("Unexpected end of content [%s].", {fContext});
    return {};
  }

  // Takes the longest run of number characters and removes it from fRest before judging it, so
  // that an error names the character which stopped the number.
  std::string ReadCodePoint(int32_t& aValue) {
    SkipBlanks(fRest);
    size_t n = 0;
    // An "x" belongs to the number only right after a lone "0" (the 0x prefix).
    while (n < fRest.size() && (IsNumberChar(fRest[n]) || (fRest[n] == 'x' && n == 1 && fRest[0] == '0'))) ++n;
    aValue = CodePointFromStr(fRest.substr(0, n));
    fRest.remove_prefix(n);
    if (aValue >= 0) {
      if (!IsValidCodePoint(aValue)) return SafeFormat("Invalid code-point [%s].", {fContext});
      return {};
    }
    // With no text left there is no character to name, hence the other message.
    if (fRest.empty()) return SafeFormat("Unexpected content [%s].", {fContext});
    return UnexpectedCharacter();
  }

  // Every value from aFirst to aLast, without the surrogates, which are no characters.
  void AddRange(int32_t aFirst, int32_t aLast) {
    // Both ends have passed IsValidCodePoint. A range that reaches 0xD800 therefore ends at 0xE000
    // or above, and the jump cannot overshoot aLast: D7FF-E000 adds just these two values.
    for (int32_t v = aFirst; v <= aLast; ++v) {
      if (v == kFirstSurrogate) v = kLastSurrogate + 1;
      fList.Add(v);
    }
  }

  std::string_view fRest;
  TIntegerList& fList;
  std::string fContext;
};

}  // namespace

std::string TCharacterSelection::Parse(std::string_view aInput) {
  Clear();
  // Text of blanks alone becomes empty here and gives an empty list rather than an error.
  const std::string text = Trim(aInput);
  return TSelectionParser(text, *this).Run();
}

void TCharacterSelection::AssignCharactersEx(std::string_view aInput) {
  if (auto e = Parse(aInput); !e.empty()) throw ECharacterSelectionException(e);
}

bool TCharacterSelection::TryAssignCharactersEx(std::string_view aInput) { return Parse(aInput).empty(); }

std::string TCharacterSelection::ToStringEx(bool aSort) {
  if (aSort) SortByValue();
  std::string out;
  for (size_t i = 0; i < fItems.size();) {
    // i to j is one run of values that rise by one. 41, 42, 43, 61 gives a range and a single
    // value, while 43, 42 stays two single values unless sorted. The 64-bit sum cannot overflow at
    // the largest int32.
    size_t j = i;
    while (j + 1 < fItems.size() && static_cast<int64_t>(fItems[j + 1]) == static_cast<int64_t>(fItems[j]) + 1) ++j;
    if (!out.empty()) out += ", ";
    out += j == i ? CodePointToStr(fItems[i]) : CodePointRangeToStr(fItems[i], fItems[j]);
    i = j + 1;
  }
  return out;
}

void TCharacterSelection::AssignStringEx(std::string_view aInput) {
  Clear();
  size_t pos = 0;
  while (pos < aInput.size()) {
    const char32_t cp = DecodeUtf8(aInput, pos);
    if (cp > 0x20) Add(static_cast<int32_t>(cp));
  }
}

// Sorting comes first because std::unique drops only neighbouring equals. The list stays sorted
// even when the result is 0.
int TCharacterSelection::SortAndRemoveDuplicates() {
  if (Count() < 2) return 0;
  SortByValue();
  const auto last = std::unique(fItems.begin(), fItems.end());
  const int removed = static_cast<int>(fItems.end() - last);
  if (removed == 0) return 0;
  fItems.erase(last, fItems.end());
  Notify();
  return removed;
}

// Keeps the first of each value and the order of the list: 5, 3, 5 becomes 5, 3 and returns 1.
int TCharacterSelection::RemoveDuplicates() {
  if (Count() < 2) return 0;
  std::unordered_set<int32_t> seen;
  std::vector<int32_t> out;
  out.reserve(fItems.size());
  for (int32_t v : fItems)
    if (seen.insert(v).second) out.push_back(v);
  const int removed = Count() - static_cast<int>(out.size());
  if (removed == 0) return 0;
  fItems = std::move(out);
  Notify();
  return removed;
}

bool TCharacterSelection::MatchesEx(TCharacterSelection& aList) {
  SortByValue();
  aList.SortByValue();
  return Matches(aList);
}

void TCharacterSelection::LoadFromStreamVX13(TStream& aStream) {
  Clear();
  // The size check below multiplies in 64 bits; in 32 bits a count of 0x40000000 would wrap to 0
  // bytes and pass.
  const uint32_t count = ReadBigEndianCardinal(aStream);
  // Never trust the count further than the bytes that are there.
  if (static_cast<int64_t>(count) * 4 > aStream.Remaining()) TStream::RaiseReadError();
  // Values are gathered aside first, so a read that throws midway leaves the list empty, not half
  // filled.
  std::vector<int32_t> values(count);
  for (auto& v : values) v = ReadBigEndianInteger(aStream);
  if (values.empty()) return;
  fItems = std::move(values);
  Notify();
}

}  // namespace vf
