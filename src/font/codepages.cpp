/*
 * Works out the two OS/2 code-page range words of a font by counting how many characters of each
 * code page the font maps to a glyph. CalculatedCodePageRanges passes the font's present first
 * word to the first calculation, and both calculations put their questions to Supports, which
 * takes its character lists from a locked cache filled from CodePageRepertoire. Symbol fonts get
 * fixed values without any counting. TCodePageList is a separate route that parses a table's text
 * into its own list through the same Counted filter.
 */
#include "font/codepages.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "font/codepagetables.h"
#include "font/fontcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/stream.h"

namespace vf {

namespace {

// The 27 characters code page 1252 places at 0x80..0x9F.
constexpr char32_t kWindows1252High[] = {0x0152, 0x0153, 0x0160, 0x0161, 0x0178, 0x017D, 0x017E, 0x0192, 0x02C6,
                                         0x02DC, 0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E,
                                         0x2020, 0x2021, 0x2022, 0x2026, 0x2030, 0x2039, 0x203A, 0x20AC, 0x2122};

bool InWindows1252(char32_t aValue) {
  return aValue <= 0x7F || (aValue >= 0xA0 && aValue <= 0xFF) ||
         std::find(std::begin(kWindows1252High), std::end(kWindows1252High), aValue) != std::end(kWindows1252High);
}

// Printable characters outside the surrogates and the private-use area.
bool Counted(char32_t aValue, bool aIgnoreLatin1) {
  // Zero and the other control codes fail here; LoadFromText relies on that when it passes 0 for a
  // field it cannot parse.
  const bool printable = (aValue >= 0x20 && aValue <= 0x7E) || (aValue >= 0xA0 && aValue <= 0xD7FF) ||
                         (aValue >= 0xF900 && aValue <= 0x10FFFF);
  return printable && !(aIgnoreLatin1 && InWindows1252(aValue));
}

std::string_view TrimCodePageText(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The counted values of a table with Latin-1 ignored, built once per table
// from its repertoire and read-only afterwards.
const std::vector<char32_t>& CountedValues(std::string_view aTableName) {
  // The lock is held while a list is built, so two threads cannot build the same one. Later
  // insertions do not move map entries, so the returned reference stays valid after the lock is
  // released.
  static std::mutex lock;
  static std::map<std::string, std::vector<char32_t>, std::less<>> cache;
  const std::lock_guard guard(lock);
  auto it = cache.find(aTableName);
  if (it == cache.end()) {
    std::vector<char32_t> values;
    for (const TCodePageCharacter& c : CodePageRepertoire(aTableName))
      if (Counted(c.Unicode, true)) values.push_back(c.Unicode);
    it = cache.emplace(std::string(aTableName), std::move(values)).first;
  }
  return it->second;
}

}  // namespace

// The filter reads fIgnoreLatin1 at load time, so SetIgnoreLatin1 has to come before a load to
// affect it. Duplicates are kept.
void TCodePageList::AddValue(char32_t aValue) {
  if (Counted(aValue, fIgnoreLatin1)) fValues.push_back(aValue);
}

void TCodePageList::LoadFromText(std::string_view aText) {
  fValues.clear();
  while (!aText.empty()) {
    const size_t end = aText.find('\n');
    std::string_view line = aText.substr(0, end);
    aText = end == std::string_view::npos ? std::string_view() : aText.substr(end + 1);
    const size_t first = line.find(';');
    if (first == std::string_view::npos) continue;
    const std::string_view index = TrimCodePageText(line.substr(0, first));
    if (index.empty() || index.front() == '#') continue;
    std::string_view field = line.substr(first + 1);
    field = TrimCodePageText(field.substr(0, field.find(';')));
    // from_chars takes no 0x prefix, so it is removed first: "A8;0x0401;name" leaves "0401" and
    // yields U+0401.
    if (field.starts_with("0x") || field.starts_with("0X")) field.remove_prefix(2);
    uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
    // An empty field, trailing characters or a value beyond 32 bits become 0, which AddValue
    // drops.
    if (ec != std::errc() || ptr != field.data() + field.size()) value = 0;
    AddValue(static_cast<char32_t>(value));
  }
}

void TCodePageList::LoadFromStream(TStream& aStream) {
  fValues.clear();
  std::string text;
  try {
    aStream.SetPosition(0);
    const int64_t size = aStream.Size();
    if (size <= 0) return;
    text.resize(static_cast<size_t>(size));
    // The text is cut to the count Read returned; a negative count becomes 0 so that it cannot
    // turn into a huge size.
    text.resize(static_cast<size_t>(std::max<int64_t>(aStream.Read(text.data(), size), 0)));
  } catch (const std::exception&) {
    return;
  }
  LoadFromText(text);
}

void TCodePageList::LoadFromFile(const std::string& aFilename) {
  fValues.clear();
  std::ifstream in(aFilename, std::ios::binary);
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  LoadFromText(text.str());
}

bool TCodePageList::HasUnicodeValue(char32_t aValue) const {
  return std::find(fValues.begin(), fValues.end(), aValue) != fValues.end();
}

bool TCodePages::Supports(TFontContainer& aFont, std::string_view aTableName) const {
  try {
    const std::vector<char32_t>& values = CountedValues(aTableName);
    const size_t n = values.size();
    if (n == 0) return false;
    size_t m = 0;
    for (char32_t u : values)
      if (aFont.GlyphIndexByCodepoint(static_cast<int32_t>(u)) > 0) ++m;
    // The limit is not rounded: 999 characters need 819.18, so 820 mapped ones, while 1000
    // characters need 140.
    const double needed = static_cast<double>(n) * (n < 1000 ? 82 : 14) / 100.0;
    return m > 0 && static_cast<double>(m) >= needed;
  } catch (const std::exception&) {
    return false;
  }
}

uint32_t TCodePages::CalculatedCodePageRange1(TFontContainer& aFont, uint32_t aCurrentCodePageRange) const {
  if (aFont.IsSymbol()) return 1u << 31;
  uint32_t result = 1u;  // Latin 1
  struct TBitTable {
    int Bit;
    const char* Table;
  };
  static constexpr TBitTable kTables[] = {{1, "MSWC1250"}, {2, "MSWC1251"}, {3, "MSWC1253"},
                                          {4, "MSWC1254"}, {7, "MSWC1257"}, {8, "MSWC1258"},
                                          {16, "MSWC874"}, {29, "MCROMAN"}, {30, "OEM"}};
  for (const TBitTable& t : kTables)
    if (Supports(aFont, t.Table)) result |= 1u << t.Bit;
  if (aFont.SupportsCharacterRange(0x0590, 0x05FF) || Supports(aFont, "MSWC1255")) result |= 1u << 5;
  if (aFont.SupportsCharacterRange(0x0600, 0x06FF) || Supports(aFont, "MSWC1256")) result |= 1u << 6;
  const auto current = [&](int aBit) { return (aCurrentCodePageRange >> aBit & 1u) != 0; };
  // Bit 17 is carried over untested when the font already claims it. Otherwise it needs the table
  // test and bits 18 to 20 all clear, so a font claiming bit 18 does not gain it.
  if (current(17) || (!current(18) && !current(19) && !current(20) && Supports(aFont, "MSWC932")))
    result |= 1u << 17;
  if (current(18) && Supports(aFont, "MSWC936")) result |= 1u << 18;
  if (current(19) && Supports(aFont, "MSWC949")) result |= 1u << 19;
  if (current(20) && Supports(aFont, "MSWC950")) result |= 1u << 20;
  // The table MSWC1361 is empty, so no test could confirm bit 21 and the font's own claim is
  // copied.
  if (current(21)) result |= 1u << 21;
  return result;
}

uint32_t TCodePages::CalculatedCodePageRange2(TFontContainer& aFont) const {
  if (aFont.IsSymbol()) return 0;
  static constexpr const char* kTables[] = {"MSWC869", "MSWC866", "MSWC865", "MSWC864", "MSWC863", "MSWC862",
                                            "MSWC861", "MSWC860", "MSWC857", "MSWC855", "MSWC852", "MSWC775",
                                            "MSWC737", "MSWC708", "MSWC850", "MSWC437"};
  uint32_t result = 0;
  // The position in kTables fixes the bit: MSWC869 at 0 sets bit 16 and MSWC437 at 15 sets bit 31,
  // so the order must not change.
  for (int i = 0; i < 16; ++i)
    if (Supports(aFont, kTables[i])) result |= 1u << (16 + i);
  return result;
}

TCodePageRanges TCodePages::CalculatedCodePageRanges(TFontContainer& aFont) const {
  return {CalculatedCodePageRange1(aFont, aFont.GlobalMetrics().fCodePageRange1), CalculatedCodePageRange2(aFont)};
}

const TCodePages& CodePages() {
  static const TCodePages instance;
  return instance;
}

}  // namespace vf
