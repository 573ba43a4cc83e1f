/*
 * Parses INI text into an ordered list of sections, answers typed lookups from it and writes it
 * back as text. Loading from a file or stream first brings the bytes to UTF-8 without a byte-order
 * mark and then passes them to LoadFromText. The typed reads go through ReadString and the typed
 * writes through the virtual WriteString. Lookups are linear scans that ignore ASCII case, and
 * ForceSection and WriteString append only when no match exists, so names stay unique.
 */
#include "foundation/inifile.h"

#include <algorithm>
#include <charconv>

#include "foundation/stream.h"
#include "foundation/systemutils.h"
#include "foundation/textconv.h"
#include "foundation/textlines.h"
#include "foundation/translationfiles.h"

namespace vf {

namespace {
// Settings files are small; anything bigger is not one of ours.
constexpr size_t cMaxIniFileSize = 16 << 20;
}  // namespace

struct TMemIniFile::TSection {
  std::string fName;
  std::vector<std::pair<std::string, std::string>> fValues;

  // The pointer leads into fValues and holds only until that list is changed.
  const std::string* Find(const std::string& aKey) const {
    for (const auto& [key, value] : fValues)
      if (SameTextAscii(key, aKey)) return &value;
    return nullptr;
  }
};

// Defaulted here and not in the header, because copying and destroying fSections needs the
// complete TSection.
TMemIniFile::TMemIniFile() = default;
TMemIniFile::~TMemIniFile() = default;
TMemIniFile::TMemIniFile(const TMemIniFile&) = default;
TMemIniFile& TMemIniFile::operator=(const TMemIniFile&) = default;

void TMemIniFile::Clear() { fSections.clear(); }

void TMemIniFile::LoadFromText(const std::string& aText) {
  fSections.clear();
  TSection* current = nullptr;
  for (const std::string& raw : SplitTextLines(aText)) {
    const std::string line = Trim(raw);
    // The line is already trimmed, so an indented comment is dropped too.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      // The two tests above guarantee at least two characters, so size() - 2 cannot wrap. A header
      // seen again continues the earlier section. ForceSection may move the sections when it
      // appends, but current is replaced by its result at the same moment and so does not dangle.
      current = &ForceSection(Trim(std::string_view(line).substr(1, line.size() - 2)));
      continue;
    }
    // Only the first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
    const size_t eq = line.find('=');
    if (current == nullptr || eq == std::string::npos) continue;
    const std::string key = Trim(std::string_view(line).substr(0, eq));
    std::string value = Trim(std::string_view(line).substr(eq + 1));
    bool found = false;
    for (auto& entry : current->fValues)
      if (SameTextAscii(entry.first, key)) {
        // A repeated key takes the later value but keeps the place and spelling of its first
        // appearance: "A=1" followed by "a=2" leaves "A=2".
        entry.second = std::move(value);
        found = true;
        break;
      }
    if (!found) current->fValues.emplace_back(key, std::move(value));
  }
}

std::string TMemIniFile::SaveToText() const {
  std::string text;
  for (const TSection& section : fSections) {
    text += "[" + section.fName + "]\r\n";
    for (const auto& [key, value] : section.fValues) text += key + "=" + value + "\r\n";
    text += "\r\n";
  }
  return text;
}

bool TMemIniFile::LoadFromFile(const std::string& aFileName) {
  fSections.clear();
  std::string text;
  try {
    text = ReadFileLimited(aFileName, cMaxIniFileSize, ExceptionClassOf<EInOutError>());
  } catch (const Exception&) {
    return false;
  }
  // Left in place, the mark would precede the first '[' and that header would not be recognized.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  LoadFromText(text);
  return true;
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const std::string& aSection) const {
  for (const TSection& section : fSections)
    if (SameTextAscii(section.fName, aSection)) return &section;
  return nullptr;
}

// Finds the section or appends an empty one. The reference holds only until a section is added or
// erased.
TMemIniFile::TSection& TMemIniFile::ForceSection(const std::string& aSection) {
  for (TSection& section : fSections)
    if (SameTextAscii(section.fName, aSection)) return section;
  fSections.push_back(TSection{aSection, {}});
  return fSections.back();
}

bool TMemIniFile::SectionExists(const std::string& aSection) const { return FindSection(aSection) != nullptr; }

bool TMemIniFile::ValueExists(const std::string& aSection, const std::string& aKey) const {
  const TSection* section = FindSection(aSection);
  return section != nullptr && section->Find(aKey) != nullptr;
}

std::vector<std::string> TMemIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const TSection& section : fSections) names.push_back(section.fName);
  return names;
}

std::vector<std::string> TMemIniFile::ReadSection(const std::string& aSection) const {
  std::vector<std::string> keys;
  if (const TSection* section = FindSection(aSection))
    for (const auto& entry : section->fValues) keys.push_back(entry.first);
  return keys;
}

// The default stands in for a missing section or key only; a key that is present without a value
// gives its empty text.
std::string TMemIniFile::ReadString(const std::string& aSection, const std::string& aKey,
                                    const std::string& aDefault) const {
  const TSection* section = FindSection(aSection);
  const std::string* value = section != nullptr ? section->Find(aKey) : nullptr;
  return value != nullptr ? *value : aDefault;
}

namespace {

// Succeeds only when the whole text is a number, so "12abc" fails although its digits parse.
// aValue may have been written even then, and callers must use it only on true.
bool ParseInt64(std::string_view aText, int64_t& aValue) {
  if (aText.empty()) return false;
  int base = 10;
  if (aText[0] == '$') {
    aText.remove_prefix(1);
    base = 16;
  } else if (aText.size() > 2 && aText[0] == '0' && (aText[1] == 'x' || aText[1] == 'X')) {
    aText.remove_prefix(2);
    base = 16;
  } else if (aText[0] == '+') {
    aText.remove_prefix(1);
  }
  // from_chars accepts a minus in base 16 as well, so "$-1" has to be refused here.
  if (aText.empty() || (base == 16 && aText[0] == '-')) return false;
  const auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), aValue, base);
  return error == std::errc() && end == aText.data() + aText.size();
}

}  // namespace

int64_t TMemIniFile::ReadInt64(const std::string& aSection, const std::string& aKey, int64_t aDefault) const {
  int64_t value = 0;
  return ParseInt64(ReadString(aSection, aKey, std::string()), value) ? value : aDefault;
}

int32_t TMemIniFile::ReadInteger(const std::string& aSection, const std::string& aKey, int32_t aDefault) const {
  const int64_t value = ReadInt64(aSection, aKey, aDefault);
  // The range is checked on the 64-bit value, so "3000000000" gives the default and not a
  // truncated number.
  return value < INT32_MIN || value > INT32_MAX ? aDefault : static_cast<int32_t>(value);
}

bool TMemIniFile::ReadBool(const std::string& aSection, const std::string& aKey, bool aDefault) const {
  const std::string text = ReadString(aSection, aKey, std::string());
  // The words are tried before the number. "-1" is true because it is not 0, while "yes" is
  // neither and gives the default.
  if (SameTextAscii(text, "true")) return true;
  if (SameTextAscii(text, "false")) return false;
  int64_t value = 0;
  return ParseInt64(text, value) ? value != 0 : aDefault;
}

// Creates the section when needed. An existing key keeps its place and spelling and only its value
// changes. WriteInteger and WriteBool end here, so an override sees their writes too.
void TMemIniFile::WriteString(const std::string& aSection, const std::string& aKey, const std::string& aValue) {
  TSection& section = ForceSection(aSection);
  for (auto& entry : section.fValues)
    if (SameTextAscii(entry.first, aKey)) {
      entry.second = aValue;
      return;
    }
  section.fValues.emplace_back(aKey, aValue);
}

void TMemIniFile::WriteInteger(const std::string& aSection, const std::string& aKey, int64_t aValue) {
  WriteString(aSection, aKey, std::to_string(aValue));
}

void TMemIniFile::WriteBool(const std::string& aSection, const std::string& aKey, bool aValue) {
  WriteString(aSection, aKey, aValue ? "1" : "0");
}

// The section stays in the list even when its last key goes.
void TMemIniFile::DeleteKey(const std::string& aSection, const std::string& aKey) {
  for (TSection& section : fSections)
    if (SameTextAscii(section.fName, aSection))
      std::erase_if(section.fValues, [&](const auto& entry) { return SameTextAscii(entry.first, aKey); });
}

void TMemIniFile::EraseSection(const std::string& aSection) {
  std::erase_if(fSections, [&](const TSection& section) { return SameTextAscii(section.fName, aSection); });
}

void IniLoadFromStream(TMemIniFile& aIni, TStream& aStream) {
  const int64_t size = aStream.Remaining();
  // Checked before the buffer is allocated, so an oversized stream costs no memory.
  if (size > static_cast<int64_t>(cMaxIniFileSize)) throw EReadError("INI text is too large");
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0) aStream.ReadBuffer(bytes.data(), bytes.size());
  std::string text;
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
    if (bytes.size() % 2 != 0) throw EReadError("INI text is not valid UTF-16");
    std::u16string units((bytes.size() - 2) / 2, u'\0');
    // Joins low and high byte by hand, whatever the byte order of the machine: 41 00 becomes
    // 0x0041. The casts to uint8_t keep bytes from 0x80 up from being sign-extended into the other
    // half.
    for (size_t i = 0; i < units.size(); ++i)
      units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 + 2 * i]) |
                                       static_cast<uint8_t>(bytes[3 + 2 * i]) << 8);
    text = Utf16ToUtf8(units);
  } else {
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    text = std::move(bytes);
  }
  IniLoadFromText(aIni, text);
}

void IniSaveToStream(const TMemIniFile& aIni, TStream& aStream) {
  const std::u16string units = Utf8ToUtf16(IniSaveToText(aIni));
  std::string bytes;
  // Two bytes for the mark and two for each unit: 3 units take 8 bytes.
  bytes.reserve(2 + 2 * units.size());
  bytes += "\xFF\xFE";
  for (const char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  aStream.WriteBuffer(bytes.data(), bytes.size());
}

void IniLoadFromText(TMemIniFile& aIni, const std::string& aText) {
  // A plain TMemIniFile takes the lines, so no write hook of aIni fires.
  TMemIniFile read;
  read.LoadFromText(aText);
  // The qualified call replaces the sections only; fields that a derived class adds keep their
  // values.
  aIni.TMemIniFile::operator=(read);
}

std::string IniSaveToText(const TMemIniFile& aIni) { return aIni.SaveToText(); }

}  // namespace vf
