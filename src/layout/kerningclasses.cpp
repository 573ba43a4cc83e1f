#include "layout/kerningclasses.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <system_error>

#include "fontdata/fontinfo.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "foundation/textlines.h"
#include "layout/layoutfont.h"
#include "platform/files.h"

namespace vf {

namespace {

bool IsBlank(char aChar) { return static_cast<uint8_t>(aChar) <= ' '; }

// Splits delimited text the way the class file has always been read: a
// field starting with a double quote runs to the closing quote (a doubled
// quote inside is one quote). Strict: only aDelimiter separates, blanks are
// kept. Not strict: blanks (every byte up to U+0020) separate too, and runs
// of them around a delimiter count as one separator. A delimiter at the
// very end adds an empty field.
std::vector<std::string> SplitDelimited(std::string_view aText, char aDelimiter, bool aStrict) {
  std::vector<std::string> items;
  const size_t n = aText.size();
  size_t p = 0;
  const auto skipBlanks = [&] {
    if (!aStrict)
      while (p < n && IsBlank(aText[p])) ++p;
  };
  skipBlanks();
  while (p < n) {
    std::string item;
    if (aText[p] == '"') {
      for (++p; p < n; ++p) {
        if (aText[p] != '"') {
          item += aText[p];
        } else if (p + 1 < n && aText[p + 1] == '"') {
          item += '"';
          ++p;
        } else {
          ++p;
          break;
        }
      }
    } else {
      const size_t start = p;
      while (p < n && aText[p] != aDelimiter && (aStrict || !IsBlank(aText[p]))) ++p;
      item.assign(aText.substr(start, p - start));
    }
    items.push_back(std::move(item));
    skipBlanks();
    if (p < n && aText[p] == aDelimiter) {
      if (p + 1 == n) items.emplace_back();
      ++p;
      skipBlanks();
    }
  }
  return items;
}

std::string Quoted(std::string_view aText) {
  std::string out = "\"";
  for (const char c : aText) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

// A field as the strict split gives it back.
std::string FieldText(const std::string& aField, bool aFirst) {
  const bool quote = aField.find_first_of(";\"") != std::string::npos ||
                     (!aField.empty() && (IsBlank(aField.front()) || IsBlank(aField.back()))) ||
                     (aFirst && !aField.empty() && aField.front() == '#');
  return quote ? Quoted(aField) : aField;
}

// A member as the non-strict split gives it back.
std::string MemberText(const std::string& aMember) {
  const bool quote = aMember.empty() || aMember.find_first_of(",\"") != std::string::npos ||
                     std::any_of(aMember.begin(), aMember.end(), IsBlank);
  return quote ? Quoted(aMember) : aMember;
}

void CheckWritableName(const std::string& aName) {
  if (aName.find_first_of("\r\n") != std::string::npos)
    throw EKerningClassException(
        SafeFormat("The kerning class name \"%s\" holds a line break and cannot be written.", {aName}));
}

}  // namespace

// --- TFontKerningClass

TFontKerningClass::TFontKerningClass() : fSubClasses(std::make_unique<TFontKerningClasses>(nullptr)) {}
TFontKerningClass::~TFontKerningClass() = default;

bool TFontKerningClass::AddUniqueGlyph(TGlyphContainer* aGlyph) {
  if (!aGlyph || std::find(fGlyphs.begin(), fGlyphs.end(), aGlyph) != fGlyphs.end()) return false;
  fGlyphs.push_back(aGlyph);
  return true;
}

// --- TFontKerningClasses

TFontKerningClasses::TFontKerningClasses(const ILayoutFont* aFontContainer) : fFontContainer(aFontContainer) {}
TFontKerningClasses::~TFontKerningClasses() = default;

uint32_t TFontKerningClasses::LogTag() const {
  static std::atomic<uint32_t> tag{0};
  return CachedLogTag(tag, "KerningClasses");
}

TFontKerningClass& TFontKerningClasses::operator[](int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    throw EListError(SafeFormat("List index out of bounds (%d)", {aIndex}));
  return *fItems[static_cast<size_t>(aIndex)];
}

TFontKerningClass* TFontKerningClasses::Add(const std::string& aName, TFontKernDirection aDirection) {
  if (!OwnsClasses()) RaiseError("A list of class references cannot create classes");
  fOwned.push_back(std::make_unique<TFontKerningClass>());
  TFontKerningClass* created = fOwned.back().get();
  created->fName = aName;
  created->fDirection = aDirection;
  fItems.push_back(created);
  return created;
}

void TFontKerningClasses::AddReference(TFontKerningClass* aClass) {
  if (OwnsClasses()) RaiseError("An owning class list cannot take a class of another list");
  if (aClass) fItems.push_back(aClass);
}

void TFontKerningClasses::Clear() {
  fItems.clear();
  fOwned.clear();
}

TFontKerningClass* TFontKerningClasses::FindByName(const std::string& aName) const {
  for (TFontKerningClass* c : fItems)
    if (c->fName == aName) return c;
  return nullptr;
}

void TFontKerningClasses::Report(const std::string& aMessage) {
  if (fStrict) RaiseError(aMessage);
  TWarningCollector::Add(aMessage);
  LogWarning(aMessage);
}

void TFontKerningClasses::LoadFromFile(const std::string& aFileName) {
  const int64_t size = FileSizeOf(aFileName);
  if (size < 0) RaiseError("The kerning class file %s cannot be read.", {aFileName});
  if (size > cMaxFileSize)
    RaiseError("The kerning class file %s is larger than %d bytes.", {aFileName, cMaxFileSize});
  TFileStream file(aFileName, TFileMode::fmOpenRead);
  TMemoryStream data;
  data.CopyFrom(file, 0);
  data.SetPosition(0);
  LoadFromStream(data);
}

void TFontKerningClasses::LoadFromStream(TStream& aStream) {
  if (!fFontContainer) RaiseError("A list of class references cannot read a class file");
  if (aStream.Remaining() > cMaxFileSize)
    RaiseError("The kerning class file is larger than %d bytes.", {cMaxFileSize});
  const std::vector<std::string> lines = ReadTextLines(aStream, TTextDefaultEncoding::tdeAnsi);
  for (size_t i = 0; i < lines.size(); ++i) {
    fLineNumber = static_cast<int>(i + 1);
    const std::string line = Trim(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    ReadLine(line);
  }
}

void TFontKerningClasses::ReadLine(const std::string& aLine) {
  const std::vector<std::string> fields = SplitDelimited(aLine, ';', true);
  if (fields.size() != 4) {
    Report(SafeFormat("Line %u does not contain the right amount of columns (%d found %d expected)",
                      {fLineNumber, fields.size(), 4}));
    return;
  }
  const std::string& side = fields[1];
  const TFontKernDirection direction = side == "l" || side == "L"   ? TFontKernDirection::fkdLeft
                                       : side == "r" || side == "R" ? TFontKernDirection::fkdRight
                                                                    : TFontKernDirection::fkdBoth;
  auto created = std::make_unique<TFontKerningClass>();
  created->fName = fields[0];
  created->fDirection = direction;
  const std::vector<std::string> members = SplitDelimited(fields[2], ',', false);
  for (size_t i = 0; i < members.size(); ++i) {
    const std::string& member = members[i];
    if (member.empty()) {
      Report(SafeFormat("Invalid fileformat! Empty item in members on line %d", {fLineNumber}));
      continue;
    }
    bool resolved = false;
    const std::u32string chars = Utf8ToUtf32(member);
    if (chars.size() == 1 && chars[0] <= 0xFFFF) {
      TGlyphContainer* glyph = fFontContainer->GlyphByCodePoint(static_cast<int32_t>(chars[0]));
      created->AddUniqueGlyph(glyph);
      resolved = glyph != nullptr;
    } else if (member[0] == '$') {
      int32_t codePoint = 0;
      if (!TryParseHex(std::string_view(member).substr(1), codePoint)) {
        Report(SafeFormat("Invalid unicode value \"%s\" on line %d", {member, fLineNumber}));
        continue;
      }
      TGlyphContainer* glyph = codePoint >= 0 ? fFontContainer->GlyphByCodePoint(codePoint) : nullptr;
      created->AddUniqueGlyph(glyph);
      resolved = glyph != nullptr;
    } else if (member[0] == '@') {
      if (TFontKerningClass* sub = FindByName(member.substr(1))) {
        created->fSubClasses->AddReference(sub);
        resolved = true;
      }
    }
    // A list whose first member names nothing is not read further.
    if (i == 0 && !resolved) break;
  }
  if (created->fGlyphs.size() >= 2 || created->fSubClasses->Count() > 0 || members.empty()) {
    fItems.push_back(created.get());
    fOwned.push_back(std::move(created));
  }
}

std::string TFontKerningClasses::MemberOf(const TGlyphContainer* aGlyph) const {
  std::vector<int32_t> codePoints = fFontContainer->GlyphCodePoints(aGlyph);
  if (codePoints.empty()) codePoints.push_back(fFontContainer->GlyphFirstCodePoint(aGlyph));
  for (const int32_t cp : codePoints) {
    if (cp < 0 || fFontContainer->GlyphByCodePoint(cp) != aGlyph) continue;
    // Plain ASCII stands for itself unless the format gives it a meaning.
    if (cp > ' ' && cp < 0x7F && std::string_view(",;\"$@#").find(static_cast<char>(cp)) == std::string_view::npos)
      return std::string(1, static_cast<char>(cp));
    std::string hex;
    for (uint32_t v = static_cast<uint32_t>(cp); v != 0 || hex.size() < 4; v >>= 4) hex.insert(hex.begin(), "0123456789ABCDEF"[v & 15]);
    return "$" + hex;
  }
  return {};
}

void TFontKerningClasses::SaveToStream(TStream& aStream) const {
  if (!fFontContainer) RaiseError("A list of class references cannot write a class file");
  std::string text = "\xEF\xBB\xBF# name;side;members;\r\n";
  for (const TFontKerningClass* c : fItems) {
    CheckWritableName(c->fName);
    std::string members;
    const auto append = [&](const std::string& aMember) {
      if (aMember.empty()) return;
      if (!members.empty()) members += ',';
      members += aMember;
    };
    for (const TGlyphContainer* g : c->fGlyphs) append(MemberOf(g));
    for (int i = 0; i < c->fSubClasses->Count(); ++i) {
      const std::string& name = (*c->fSubClasses)[i].fName;
      CheckWritableName(name);
      append(MemberText("@" + name));
    }
    const char* side = c->fDirection == TFontKernDirection::fkdLeft    ? "L"
                       : c->fDirection == TFontKernDirection::fkdRight ? "R"
                                                                       : "B";
    text += FieldText(c->fName, true) + ';' + side + ';' + FieldText(members, false) + ";\r\n";
  }
  aStream.WriteBuffer(text.data(), text.size());
}

void TFontKerningClasses::SaveToFile(const std::string& aFileName) const {
  TMemoryStream data;
  SaveToStream(data);
  try {
    WriteFileReplacing(aFileName,
                       std::string_view(reinterpret_cast<const char*>(data.Memory()), static_cast<size_t>(data.Size())));
  } catch (const std::system_error& e) {
    RaiseError("Cannot write the kerning class file %s: %s", {aFileName, std::string(e.what())});
  }
}

}  // namespace vf
