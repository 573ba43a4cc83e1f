/*
 * Turns the rest of a stream into UTF-8 text with uniform line ends, and parses hexadecimal
 * fields. ReadTextBytes loads all remaining bytes and settles the encoding; ReadTextLines then
 * cuts the result into strings, while ReadTextWithLineFeeds rewrites it in place. Both treat line
 * ends alike, so a change to one must be made in the other.
 */
#include "foundation/textlines.h"

#include <algorithm>
#include <charconv>

#include "foundation/stream.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

// aStart must not exceed the size, or the subtraction wraps. An odd last byte is dropped. The
// bytes 41 00 in little-endian order give (0x00 << 8) | 0x41, 'A'.
std::string Utf16BytesToUtf8(const std::string& aBytes, size_t aStart, bool aBigEndian) {
  std::u16string units;
  units.reserve((aBytes.size() - aStart) / 2);
  for (size_t i = aStart; i + 1 < aBytes.size(); i += 2) {
    const auto b0 = static_cast<uint8_t>(aBytes[i]), b1 = static_cast<uint8_t>(aBytes[i + 1]);
    units.push_back(static_cast<char16_t>(aBigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0));
  }
  return Utf16ToUtf8(units);
}

}  // namespace

// Eight digits just fill 32 bits, so FFFFFFFF yields -1. Parsing must reach the end of the text:
// 12G fails at the G. On failure aValue keeps its old value.
bool TryParseHex(std::string_view aText, int32_t& aValue) {
  uint32_t v = 0;
  if (aText.empty() || aText.size() > 8) return false;
  auto [end, ec] = std::from_chars(aText.data(), aText.data() + aText.size(), v, 16);
  if (ec != std::errc() || end != aText.data() + aText.size()) return false;
  aValue = static_cast<int32_t>(v);
  return true;
}

// A final line break adds no empty line, but breaks in a row do: "a\r\n\nb\n" gives "a", "" and
// "b". Empty text gives no lines.
std::vector<std::string> SplitTextLines(const std::string& aText) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(std::count(aText.begin(), aText.end(), '\n')) + 1);
  size_t start = 0;
  for (size_t i = 0; i < aText.size(); ++i) {
    const char c = aText[i];
    if (c != '\n' && c != '\r') continue;
    lines.emplace_back(aText, start, i - start);
    // Steps over the LF of a CR LF pair, which would otherwise count as a second, empty line.
    if (c == '\r' && i + 1 < aText.size() && aText[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < aText.size()) lines.emplace_back(aText, start, aText.size() - start);
  return lines;
}

namespace {

// The stream's bytes from its position as UTF-8, by the byte-order mark or
// the default encoding.
std::string ReadTextBytes(TStream& aStream, TTextDefaultEncoding aDefault) {
  std::string bytes(static_cast<size_t>(aStream.Remaining()), '\0');
  if (!bytes.empty()) aStream.ReadBuffer(bytes.data(), bytes.size());
  // compare shortens its range to the bytes present, so a text shorter than the mark simply does
  // not match.
  auto starts = [&](std::string_view aMark) { return bytes.compare(0, aMark.size(), aMark) == 0; };
  if (starts("\xEF\xBB\xBF")) return bytes.substr(3);
  if (starts("\xFF\xFE")) return Utf16BytesToUtf8(bytes, 2, false);
  if (starts("\xFE\xFF")) return Utf16BytesToUtf8(bytes, 2, true);
  if (aDefault == TTextDefaultEncoding::tdeUtf8) return bytes;
  // ASCII bytes are the same in both encodings, so the conversion and its copy can be skipped.
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (ascii) return bytes;
  return AnsiToUtf8(bytes);
}

}  // namespace

std::vector<std::string> ReadTextLines(TStream& aStream, TTextDefaultEncoding aDefault) {
  return SplitTextLines(ReadTextBytes(aStream, aDefault));
}

std::string ReadTextWithLineFeeds(TStream& aStream, TTextDefaultEncoding aDefault) {
  std::string text = ReadTextBytes(aStream, aDefault);
  // In place: a CR LF or a lone CR becomes one LF, so the text only shrinks;
  // the text before its first CR stays as it is.
  const size_t firstCR = text.find('\r');
  size_t out = firstCR == std::string::npos ? text.size() : firstCR;
  for (size_t i = out; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      c = '\n';
    }
    // out never passes i, so no unread character is overwritten.
    text[out++] = c;
  }
  text.resize(out);
  // Ends an unterminated last line too; empty text stays empty, matching a list of no lines.
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  return text;
}

}  // namespace vf
