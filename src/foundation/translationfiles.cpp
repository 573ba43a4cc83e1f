/*
 * Reads, writes and queries translation files. On the way in, bytes are decoded and validated as
 * UTF-8, split into lines, and each line is split into element, property and text before
 * TTranslation files it under its element key. On the way out, FormatTranslationLine escapes a
 * text and the write routines put the lines into a file. Escaping and splitting mirror each other,
 * so a change to one side needs the other side changed too. TTranslation owns its items in order
 * of first appearance and finds them through a map by key.
 */
#include "foundation/translationfiles.h"

#include <array>
#include <fstream>

#include "foundation/format.h"
#include "foundation/textconv.h"
#include "foundation/textlines.h"
#include "platform/files.h"

namespace vf {

namespace {

// Positions equal the values of TPluralForms, since names and rules are converted through the
// index; entry 1, form2a, is also the fallback name.
constexpr std::array<std::string_view, 12> kRuleNames = {"form1",  "form2a", "form2b", "form3a",
                                                         "form3b", "form3c", "form3d", "form3e",
                                                         "form3f", "form3g", "form4",  "form6"};


[[noreturn]] void RaiseFileError(const std::string& aText) { throw ETranslationFileError(aText); }

// Strict UTF-8: no overlong forms, surrogates or values above U+10FFFF.
bool ValidUtf8(std::string_view s, size_t& aBadAt) {
  size_t i = 0;
  while (i < s.size()) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    // The lead byte gives the sequence length: 0xC3 shifted right by 5 is 6, so two bytes. A stray
    // continuation byte such as 0xA9 matches no pattern and gives 0.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
      aBadAt = i;
      return false;
    }
    char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n; ++k) {
      uint8_t c = static_cast<uint8_t>(s[i + k]);
      if ((c >> 6) != 2) {
        aBadAt = i;
        return false;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    // kMin is indexed by length and catches overlong forms: C0 80 decodes to 0, below the 0x80
    // that two bytes must reach. C3 A9 decodes to 0xE9 and passes.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      aBadAt = i;
      return false;
    }
    i += n;
  }
  return true;
}

std::string DecodeUtf16(std::string_view aBytes, bool aBigEndian) {
  if (aBytes.size() % 2 != 0) RaiseFileError("The UTF-16 text ends in the middle of a character.");
  std::u16string units(aBytes.size() / 2, u'\0');
  for (size_t k = 0; k < units.size(); ++k) {
    // Little-endian bytes 41 00 and big-endian bytes 00 41 both become the unit 0x0041.
    const uint8_t a = static_cast<uint8_t>(aBytes[2 * k]), b = static_cast<uint8_t>(aBytes[2 * k + 1]);
    units[k] = aBigEndian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a);
  }
  // Utf16ToUtf8 would quietly replace unpaired surrogates: refuse them here.
  for (size_t k = 0; k < units.size(); ++k) {
    const char16_t u = units[k];
    const bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
    const bool pairs = high && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF;
    if ((high && !pairs) || low)
      RaiseFileError(SafeFormat("The UTF-16 text has an unpaired surrogate at byte %d.", {2 * k}));
    // The low half has been checked with its high half; visited by itself it would count as
    // unpaired.
    if (pairs) ++k;
  }
  return Utf16ToUtf8(units);
}

}  // namespace

int PluralFormCount(TPluralForms aRule) {
  switch (aRule) {
    case TPluralForms::Form1: return 1;
    case TPluralForms::Form2a:
    case TPluralForms::Form2b: return 2;
    case TPluralForms::Form4: return 4;
    case TPluralForms::Form6: return 6;
    default: return 3;
  }
}

// Picks a form from n, its last digit d and its last two digits h; the first condition that holds
// decides. Under Form3e 21 gives 0, 22 gives 1, and 12 gives 2 because h lies between 10 and 19.
// Under Form6 103 gives 3, 111 gives 4 and 100 gives 5.
int PluralFormIndex(TPluralForms aRule, int64_t n) {
  if (n < 0) return -1;
  const int64_t d = n % 10, h = n % 100;
  switch (aRule) {
    case TPluralForms::Form1: return 0;
    case TPluralForms::Form2a: return n == 1 ? 0 : 1;
    case TPluralForms::Form2b: return n <= 1 ? 0 : 1;
    case TPluralForms::Form3a: return d == 1 && h != 11 ? 0 : n != 0 ? 1 : 2;
    case TPluralForms::Form3b: return n == 1 ? 0 : n == 2 ? 1 : 2;
    case TPluralForms::Form3c: return n == 1 ? 0 : (n == 0 || (h >= 1 && h <= 19)) ? 1 : 2;
    case TPluralForms::Form3d: return d == 1 && h != 11 ? 0 : d >= 2 && (h < 10 || h >= 20) ? 1 : 2;
    case TPluralForms::Form3e:
      return d == 1 && h != 11 ? 0 : d >= 2 && d <= 4 && (h < 10 || h >= 20) ? 1 : 2;
    case TPluralForms::Form3f: return n == 1 ? 0 : n >= 2 && n <= 4 ? 1 : 2;
    case TPluralForms::Form3g: return n == 1 ? 0 : d >= 2 && d <= 4 && (h < 10 || h >= 20) ? 1 : 2;
    case TPluralForms::Form4: return h == 1 ? 0 : h == 2 ? 1 : h == 3 || h == 4 ? 2 : 3;
    case TPluralForms::Form6:
      return n == 0 ? 0 : n == 1 ? 1 : n == 2 ? 2 : h >= 3 && h <= 10 ? 3 : h >= 11 ? 4 : 5;
  }
  return -1;
}

std::string PluralFormsName(TPluralForms aRule) {
  size_t i = static_cast<size_t>(aRule);
  return i < kRuleNames.size() ? std::string(kRuleNames[i]) : std::string(kRuleNames[1]);
}

TPluralForms PluralFormsFromName(std::string_view aName) {
  for (size_t i = 0; i < kRuleNames.size(); ++i)
    if (kRuleNames[i] == aName) return static_cast<TPluralForms>(i);
  return TPluralForms::Form2a;
}

std::string SnippetKey(const TSnippetRec& aSnippet) {
  return MakeTranslationKey("Snippets." + std::string(aSnippet.Name));
}

std::string NumberSnippetKey(const TNumberSnippetRec& aSnippet) {
  return MakeTranslationKey("NumberSnippets." + std::string(aSnippet.Name));
}

// The element key stays, while the property set is emptied together with the texts so that Has
// agrees with them.
void TDetailedTranslationItem::Clear() {
  fAvailableProperties.Clear();
  fText.clear();
  fTextPrompt.clear();
  fHint.clear();
  fItems.clear();
  fColumns.clear();
}

TTranslation::TTranslation(std::string aLocale, std::string aDescription)
    : fLocale(std::move(aLocale)), fDescription(std::move(aDescription)) {}

std::unique_ptr<TTranslation> TTranslation::LoadFromFile(const std::string& aFileName) {
  std::vector<std::string> lines = ReadTextFileLines(aFileName);
  auto result = std::make_unique<TTranslation>();
  for (const std::string& line : lines) result->AddLine(line);
  return result;
}

std::unique_ptr<TTranslation> TTranslation::LoadFromBytes(std::string_view aBytes) {
  if (aBytes.size() > kMaxFileSize)
    RaiseFileError(SafeFormat("The translation is larger than %d bytes.", {kMaxFileSize}));
  std::vector<std::string> lines = DecodeTextLines(aBytes);
  auto result = std::make_unique<TTranslation>();
  for (const std::string& line : lines) result->AddLine(line);
  return result;
}

TDetailedTranslationItem& TTranslation::Force(const std::string& aKey) {
  auto it = fDataByName.find(aKey);
  if (it != fDataByName.end()) return *it->second;
  auto item = std::make_unique<TDetailedTranslationItem>();
  item->fElement = aKey;
  TDetailedTranslationItem* raw = item.get();
  // fItems owns the item and the map holds a plain pointer to it. The item lives on the heap, so
  // the pointer stays good when fItems grows.
  fItems.push_back(std::move(item));
  fDataByName.emplace(aKey, raw);
  return *raw;
}

void TTranslation::AddLine(std::string_view aLine) {
  TTranslationLine line;
  if (!SplitTranslationLine(aLine, line)) return;
  // Metadata sets fields of the translation and does not become an item; unknown _meta. keys are
  // dropped here.
  if (line.fElement.starts_with("_meta.")) {
    if (line.fElement == "_meta.locale")
      fLocale = line.fText;
    else if (line.fElement == "_meta.language")
      fDescription = line.fText;
    else if (line.fElement == "_meta.pluralforms")
      fPluralForms = PluralFormsFromName(line.fText);
    return;
  }
  TDetailedTranslationItem& item = Force(line.fElement);
  const std::string& p = line.fProperty;
  if (p.empty() || p == "Text") {
    item.fText = line.fText;
    item.fAvailableProperties.Include(TItemPropertyType::Text);
  } else if (p == "TextPrompt") {
    item.fTextPrompt = line.fText;
    item.fAvailableProperties.Include(TItemPropertyType::TextPrompt);
  } else if (p == "Hint") {
    item.fHint = line.fText;
    item.fAvailableProperties.Include(TItemPropertyType::Hint);
  } else if (p.starts_with("Items[") || p.starts_with("Forms[")) {
    // The number in the brackets is not read: entries take the order of their lines, so a file
    // must list them in ascending order. Repeated lines append, whereas a repeated Text,
    // TextPrompt or Hint replaces the earlier one.
    item.fItems.push_back(line.fText);
    item.fAvailableProperties.Include(TItemPropertyType::Items);
  } else if (p.starts_with("Columns[")) {
    item.fColumns.push_back(line.fText);
    item.fAvailableProperties.Include(TItemPropertyType::Columns);
  }
}

const TDetailedTranslationItem* TTranslation::FindTranslation(const std::string& aKey) const {
  auto it = fDataByName.find(aKey);
  return it == fDataByName.end() ? nullptr : it->second;
}

const TDetailedTranslationItem* TTranslation::FindTranslation(const std::string& aBase,
                                                              const std::string& aName) const {
  if (!aBase.empty())
    if (const TDetailedTranslationItem* item = FindTranslation(aBase + "." + aName)) return item;
  return FindTranslation("Globals." + aName);
}

std::string TTranslation::Description() const {
  std::string d = fDescription.empty() ? fLocale : fDescription;
  if (fLocale != "auto") d += " (" + fLocale + ")";
  return d;
}

// An equals sign in a key would end it early, because SplitTranslationLine cuts at the first one.
std::string MakeTranslationKey(std::string_view aName) {
  std::string key(aName);
  for (char& c : key)
    if (c == ' ' || c == '=') c = '.';
  return key;
}

std::string EscapeText(std::string_view aText) {
  std::string out;
  out.reserve(aText.size());
  for (char c : aText) {
    // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
    // negative and get dropped as control characters.
    if (static_cast<uint8_t>(c) < 0x20) continue;
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string EscapeMultiLine(std::string_view aText) {
  std::string out;
  bool first = true;
  // Splitting comes first because EscapeText drops the line breaks. A text with a bare LF between
  // two lines comes back from UnescapeText with CR LF.
  for (const std::string& line : SplitTextLines(std::string(aText))) {
    if (!first) out += "\\n";
    out += EscapeText(line);
    first = false;
  }
  return out;
}

std::string UnescapeText(std::string_view aRaw) {
  std::string out;
  out.reserve(aRaw.size());
  for (size_t i = 0; i < aRaw.size(); ++i) {
    char c = aRaw[i];
    if (static_cast<uint8_t>(c) < 0x20) continue;
    if (c != '\\') {
      out += c;
      continue;
    }
    // A lone backslash at the end of the text is dropped.
    if (++i >= aRaw.size()) break;
    switch (aRaw[i]) {
      case 'n': out += "\r\n"; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      default:
        // Any other escaped character goes with its backslash, all its bytes.
        while (i + 1 < aRaw.size() && (static_cast<uint8_t>(aRaw[i + 1]) & 0xC0) == 0x80) ++i;
        break;
    }
  }
  return out;
}

bool IsCommentLine(std::string_view aLine) {
  std::string t = TrimLeft(aLine);
  return t.starts_with(";") || t.starts_with("#") || t.starts_with("/*") || t.starts_with("//");
}

bool SplitTranslationLine(std::string_view aLine, TTranslationLine& aResult) {
  if (IsCommentLine(aLine)) return false;
  size_t eq = aLine.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  std::string key = Trim(aLine.substr(0, eq));
  std::string value = Trim(aLine.substr(eq + 1));
  if (key.empty()) return false;
  // The shortest value, "";, has three characters and means an empty text; "Hi"; has five, so two
  // are taken from position 1. Only the ends are checked, so quotes inside may stand unescaped.
  // aResult is written after this last check, which leaves it untouched for a rejected line.
  if (value.size() < 3 || value.front() != '"' || value.compare(value.size() - 2, 2, "\";") != 0) return false;
  aResult.fText = UnescapeText(std::string_view(value).substr(1, value.size() - 3));

  aResult.fElement = key;
  aResult.fProperty.clear();
  // The part after the last dot counts as a property only if its name is known:
  // Forms.Main.Button.Hint splits into element Forms.Main.Button and property Hint. Snippet keys
  // are kept whole, since a snippet's own name may end in a word such as Text, and number snippets
  // give up only their Forms[n] part.
  size_t dot = key.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    std::string part = Trim(std::string_view(key).substr(dot + 1));
    bool isProperty;
    if (key.starts_with("Snippets."))
      isProperty = false;
    else if (key.starts_with("NumberSnippets."))
      isProperty = part.starts_with("Forms[");
    else
      isProperty = part == "Text" || part == "TextPrompt" || part == "Hint" || part.starts_with("Items[") ||
                   part.starts_with("Columns[");
    if (isProperty) {
      aResult.fElement = Trim(std::string_view(key).substr(0, dot));
      aResult.fProperty = part;
    }
  }
  return true;
}

std::string FormatTranslationLine(std::string_view aKey, std::string_view aText) {
  return std::string(aKey) + " = \"" + EscapeMultiLine(aText) + "\";";
}

std::vector<std::string> DecodeTextLines(std::string_view aBytes) {
  std::string text;
  if (aBytes.starts_with("\xEF\xBB\xBF")) {
    // The mark is removed, else it would become part of the first key.
    aBytes.remove_prefix(3);
    text = aBytes;
  } else if (aBytes.starts_with("\xFF\xFE")) {
    text = DecodeUtf16(aBytes.substr(2), false);
  } else if (aBytes.starts_with("\xFE\xFF")) {
    text = DecodeUtf16(aBytes.substr(2), true);
  } else {
    text = aBytes;
  }
  size_t bad = 0;
  // Bytes without a mark arrive here unchecked; an invalid file is refused as a whole instead of
  // yielding broken texts.
  if (!ValidUtf8(text, bad)) RaiseFileError(SafeFormat("The text is not valid UTF-8 at byte %d.", {bad}));

  return SplitTextLines(text);
}

// The size is compared with aMaxSize before the buffer is allocated. The code after each aError
// call counts on it not returning, as a failed stream or an oversized length would otherwise be
// used.
std::string ReadFileLimited(const std::string& aFileName, size_t aMaxSize, TExceptionClass aError) {
  const std::source_location here = std::source_location::current();
  std::ifstream in(aFileName, std::ios::binary);
  if (!in) aError(SafeFormat("Cannot open \"%s\".", {aFileName}), here);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) aError(SafeFormat("Cannot read \"%s\".", {aFileName}), here);
  if (static_cast<uint64_t>(size) > aMaxSize)
    aError(SafeFormat("\"%s\" is larger than %d bytes.", {aFileName, aMaxSize}), here);
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), size)) aError(SafeFormat("Cannot read \"%s\".", {aFileName}), here);
  return bytes;
}

std::vector<std::string> ReadTextFileLines(const std::string& aFileName, size_t aMaxSize) {
  // Read outside the try block: these errors already name the file, and the handler would add the
  // name a second time.
  const std::string bytes = ReadFileLimited(aFileName, aMaxSize, ExceptionClassOf<ETranslationFileError>());
  try {
    return DecodeTextLines(bytes);
  } catch (const ETranslationFileError& e) {
    RaiseFileError(SafeFormat("\"%s\": %s", {aFileName, e.what()}));
  }
}

void WriteTextFile(const std::string& aFileName, std::string_view aBytes) {
  // A std::exception from the write is turned into ETranslationFileError, so callers can handle
  // one type for reading and writing.
  try {
    WriteFileReplacing(aFileName, aBytes);
  } catch (const std::exception& e) {
    RaiseFileError(SafeFormat("Cannot write \"%s\": %s", {aFileName, e.what()}));
  }
}

void WriteTextFileLines(const std::string& aFileName, const std::vector<std::string>& aLines) {
  std::string bytes;
  for (size_t i = 0; i < aLines.size(); ++i) {
    if (i) bytes += "\r\n";
    bytes += aLines[i];
  }
  WriteTextFile(aFileName, bytes);
}

}  // namespace vf
