/*
 * Maps characters between Unicode and numbered code pages. A single-character lookup first
 * searches a sorted table of deviations, whose entries win, and falls back to Convert, which
 * drives iconv with UTF-32LE as the Unicode side. The whole-text functions loop over these
 * lookups, so the same corrections reach them. Open iconv descriptors are the only state and are
 * kept per thread. Failures travel up as false or -1 and become '?', -1 or empty text in the
 * public functions.
 */
#include "foundation/codepages.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

#include "foundation/textconv.h"

namespace vf {

namespace {

// One override of iconv's answer. From is a code in the decode table and a character in the encode
// table, and To is the reverse.
struct TCodePageDeviation {
  int32_t CodePage;
  int32_t From;
  int32_t To;  // -1: nothing
};

#include "foundation/codepagedeviations.inc"

// Orders by code page, then by From. FindDeviation's binary search relies on exactly this order.
constexpr bool DeviationLess(const TCodePageDeviation& a, const TCodePageDeviation& b) {
  return a.CodePage != b.CodePage ? a.CodePage < b.CodePage : a.From < b.From;
}
// An unsorted table stops the build here; otherwise the binary search could silently miss entries.
static_assert(std::is_sorted(std::begin(kDecodeDeviations), std::end(kDecodeDeviations), DeviationLess));
static_assert(std::is_sorted(std::begin(kEncodeDeviations), std::end(kEncodeDeviations), DeviationLess));

std::string IconvName(int32_t aCodePage) {
  switch (aCodePage) {
    case cpMacintoshRoman: return "MACINTOSH";
    case 708: return "ASMO-708";
    case 1361: return "JOHAB";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 65001: return "UTF-8";
    default: break;
  }
  // 28591 to 28606 become parts 1 to 16, so 28605 gives ISO-8859-15. Other numbers fall through to
  // the CP form, as 1252 gives CP1252.
  if (aCodePage >= 28591 && aCodePage <= 28606) return "ISO-8859-" + std::to_string(aCodePage - 28590);
  return "CP" + std::to_string(aCodePage);
}

const TCodePageDeviation* FindDeviation(const TCodePageDeviation* aFirst, const TCodePageDeviation* aLast,
                                        int32_t aCodePage, int32_t aFrom) {
  auto it = std::lower_bound(aFirst, aLast, TCodePageDeviation{aCodePage, aFrom, 0}, DeviationLess);
  // lower_bound stops at the first entry not less than the key, which may belong to another code
  // or page, hence the test for equality.
  return it != aLast && it->CodePage == aCodePage && it->From == aFrom ? it : nullptr;
}

const TCodePageDeviation* DecodeDeviation(int32_t aCodePage, int32_t aCode) {
  return FindDeviation(std::begin(kDecodeDeviations), std::end(kDecodeDeviations), aCodePage, aCode);
}
const TCodePageDeviation* EncodeDeviation(int32_t aCodePage, int32_t aCharacter) {
  return FindDeviation(std::begin(kEncodeDeviations), std::end(kEncodeDeviations), aCodePage, aCharacter);
}

// An iconv descriptor serves one thread at a time: each thread keeps its own.
class TIconvCache {
public:
  ~TIconvCache() {
    // Runs when the owning thread ends. Failed opens are stored as -1 and must not be closed.
    for (auto& [key, cd] : fOpen)
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  // Opens a descriptor on first use for each page and direction. A failed open is cached too, so
  // an unknown page is tried once per thread and direction. Naming UTF-32LE fixes the byte order
  // that Utf32FromBytes and Utf32ToBytes use and keeps a byte order mark out of the output.
  iconv_t Get(int32_t aCodePage, bool aToUnicode) {
    const auto key = std::make_pair(aCodePage, aToUnicode);
    auto it = fOpen.find(key);
    if (it == fOpen.end()) {
      const std::string name = IconvName(aCodePage);
      iconv_t cd = aToUnicode ? iconv_open("UTF-32LE", name.c_str()) : iconv_open(name.c_str(), "UTF-32LE");
      it = fOpen.emplace(key, cd).first;
    }
    return it->second;
  }

private:
  std::map<std::pair<int32_t, bool>, iconv_t> fOpen;
};

// Converts the whole input or fails; an input character the target lacks
// fails too (iconv stops there).
bool Convert(int32_t aCodePage, bool aToUnicode, const char* aIn, size_t aInSize, std::string& aOut) {
  thread_local TIconvCache cache;
  iconv_t cd = cache.Get(aCodePage, aToUnicode);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // The descriptor is reused, and a call that failed midway may have left it in a shifted state.
  // This returns it to the initial one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  aOut.clear();
  char* in = const_cast<char*>(aIn);
  size_t inLeft = aInSize;
  char buffer[256];
  bool flushing = false;  // after the input, the shift state is closed
  while (true) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    // iconv advances in and inLeft, so after E2BIG the next pass goes on where this one stopped,
    // with an empty buffer. The flushing call also releases a character that some decoders hold
    // back in case a combining mark follows.
    const size_t r = flushing ? iconv(cd, nullptr, nullptr, &out, &outLeft) : iconv(cd, &in, &inLeft, &out, &outLeft);
    aOut.append(buffer, static_cast<size_t>(out - buffer));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      return false;
    }
    if (flushing) return true;
    flushing = true;
  }
}

std::u32string Utf32FromBytes(const std::string& aBytes) {
  std::u32string s;
  for (size_t i = 0; i + 3 < aBytes.size(); i += 4) {
    const auto* b = reinterpret_cast<const uint8_t*>(aBytes.data() + i);
    // The top byte is widened before the shift because shifting it as int could overflow.
    s.push_back(static_cast<char32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24)));
  }
  return s;
}

std::string Utf32ToBytes(char32_t aCharacter) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((aCharacter >> (8 * i)) & 0xFF);
  return s;
}

// The bytes of the code page for one character; false when it has none.
bool EncodeCharacter(char32_t aCharacter, int32_t aCodePage, std::string& aBytes) {
  if (aCharacter <= 0xFFFF) {
    if (const TCodePageDeviation* d = EncodeDeviation(aCodePage, static_cast<int32_t>(aCharacter))) {
      if (d->To < 0) return false;
      // Values below 256 are one byte, others two with the high byte first: 0x8140 gives 81 40.
      aBytes = d->To < 256 ? std::string(1, static_cast<char>(d->To))
                           : std::string{static_cast<char>(d->To >> 8), static_cast<char>(d->To & 0xFF)};
      return true;
    }
  }
  const std::string in = Utf32ToBytes(aCharacter);
  return Convert(aCodePage, false, in.data(), in.size(), aBytes);
}

// Decodes bytes to code points; false when any sequence is invalid.
bool DecodeBytes(const std::string& aBytes, int32_t aCodePage, std::u32string& aText) {
  std::string out;
  if (!Convert(aCodePage, true, aBytes.data(), aBytes.size(), out)) return false;
  aText = Utf32FromBytes(out);
  return true;
}

// Converting nothing succeeds once the descriptor opens, which tells an unknown page from a
// character that a known page lacks.
bool KnownCodePage(int32_t aCodePage) {
  std::string ignored;
  return Convert(aCodePage, true, "", 0, ignored);
}

}  // namespace

int32_t CodePageCharToUnicode(int64_t aCode, int32_t aCodePage) {
  if (aCode < 0 || aCode > 0xFFFF) return -1;
  const auto code = static_cast<int32_t>(aCode);
  if (const TCodePageDeviation* d = DecodeDeviation(aCodePage, code)) return d->To;
  const std::string bytes = code < 256 ? std::string(1, static_cast<char>(code))
                                       : std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  std::u32string text;
  // A two-byte code may decode as two separate characters. Without a table entry, 0x4142 in page
  // 1252 decodes to "AB" and so gives -1.
  if (!DecodeBytes(bytes, aCodePage, text) || text.size() != 1 || text[0] > 0xFFFF) return -1;
  return static_cast<int32_t>(text[0]);
}

int32_t UnicodeToCodePageChar(int64_t aCharacter, int32_t aCodePage) {
  if (aCharacter < 0 || aCharacter > 0x10FFFF || (aCharacter >= 0xD800 && aCharacter <= 0xDFFF)) return -1;
  std::string bytes;
  if (!EncodeCharacter(static_cast<char32_t>(aCharacter), aCodePage, bytes)) {
    // EncodeCharacter fails for an unknown page as well as for a lacking character, and only the
    // second case earns the '?'.
    if (!KnownCodePage(aCodePage)) return -1;
    return '?';  // the default character of the code pages
  }
  if (bytes.size() == 1) return static_cast<uint8_t>(bytes[0]);
  // The casts keep bytes from 0x80 up positive: 82 A0 gives 130 * 256 + 160 = 33440. Longer
  // sequences, such as three bytes of UTF-8, end in -1.
  if (bytes.size() == 2) return static_cast<uint8_t>(bytes[0]) * 256 + static_cast<uint8_t>(bytes[1]);
  return -1;
}

std::string EncodeToCodePage(std::string_view aText, int32_t aCodePage) {
  // Without this test an unknown page would turn every character into '?' instead of giving empty
  // text.
  if (!KnownCodePage(aCodePage)) return {};
  std::string bytes, one;
  for (char32_t c : Utf8ToUtf32(aText)) {
    if (EncodeCharacter(c, aCodePage, one)) bytes += one;
    else bytes += '?';
  }
  return AnsiToUtf8(bytes);
}

std::string DecodeFromCodePage(std::string_view aText, int32_t aCodePage) {
  const std::u32string chars = Utf8ToUtf32(aText);
  // The first character settles the mode for the whole text. In wide mode a character up to U+00FF
  // still adds just one byte, so single and double bytes can mix.
  const bool wide = chars.empty() || chars[0] > 0xFF;
  std::string bytes;
  for (char32_t c : chars) {
    if (wide && c > 0xFF) {
      bytes += static_cast<char>((c >> 8) & 0xFF);
      bytes += static_cast<char>(c & 0xFF);
    } else {
      bytes += static_cast<char>(c & 0xFF);
    }
  }
  if (bytes.empty()) return {};
  // Byte by byte or pair by pair through the corrected tables: a lead byte
  // takes the next byte with it.
  std::u32string text;
  for (size_t i = 0; i < bytes.size();) {
    const auto b0 = static_cast<uint8_t>(bytes[i]);
    int32_t cp = CodePageCharToUnicode(b0, aCodePage);
    size_t used = 1;
    // A byte that does not decode alone is tried as a lead byte. If 82 fails alone, the bytes 41
    // 82 A0 are read as 41 and then 82A0.
    if (cp < 0 && i + 1 < bytes.size()) {
      cp = CodePageCharToUnicode(b0 * 256 + static_cast<uint8_t>(bytes[i + 1]), aCodePage);
      used = 2;
    }
    // One undecodable byte discards the whole text, so callers don't get a partial result.
    if (cp < 0) return {};
    text.push_back(static_cast<char32_t>(cp));
    i += used;
  }
  return Utf32ToUtf8(text);
}

}  // namespace vf
