/*
 * Converts between bytes and Base64 text in groups: three bytes form a 24-bit number that is
 * written as four digits of six bits, and decoding reverses this. Digit undoes the lookup in
 * kAlphabet.
 */
#include "foundation/base64.h"

namespace vf {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string EncodeBase64(const std::vector<uint8_t>& aBytes, size_t aLineLength) {
  std::string plain;
  // Rounds up to whole groups: 4 bytes need 8 characters.
  plain.reserve((aBytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < aBytes.size(); i += 3) {
    const uint32_t n = static_cast<uint32_t>(aBytes[i]) << 16 |
                       (i + 1 < aBytes.size() ? static_cast<uint32_t>(aBytes[i + 1]) << 8 : 0) |
                       (i + 2 < aBytes.size() ? aBytes[i + 2] : 0);
    plain += kAlphabet[n >> 18 & 63];
    plain += kAlphabet[n >> 12 & 63];
    // A missing byte counted as zero above and shows as padding here: the single byte 0xFF becomes
    // "/w==".
    plain += i + 1 < aBytes.size() ? kAlphabet[n >> 6 & 63] : '=';
    plain += i + 2 < aBytes.size() ? kAlphabet[n & 63] : '=';
  }
  if (aLineLength == 0) return plain;
  std::string out;
  for (size_t i = 0; i < plain.size(); i += aLineLength) {
    if (i) out += "\r\n";
    out += plain.substr(i, aLineLength);
  }
  return out;
}

bool TryDecodeBase64(std::string_view aText, std::vector<uint8_t>& aBytes) {
  // An empty text gives true and no bytes. On false, aBytes may still hold the groups decoded so
  // far.
  aBytes.clear();
  std::string digits;
  for (char c : aText)
    if (c != '\r' && c != '\n') digits += c;
  if (digits.size() % 4 != 0) return false;
  aBytes.reserve(digits.size() / 4 * 3);
  for (size_t i = 0; i < digits.size(); i += 4) {
    const bool last = i + 4 == digits.size();
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = digits[i + k];
      // Padding is accepted only as the third and fourth character of the last group; elsewhere
      // "=" is refused.
      if (c == '=' && last && k >= 2) {
        ++padding;
        v[k] = 0;
        continue;
      }
      if (padding) return false;  // a digit after padding
      v[k] = Digit(c);
      if (v[k] < 0) return false;
    }
    const uint32_t n = static_cast<uint32_t>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
    aBytes.push_back(static_cast<uint8_t>(n >> 16));
    // Each padding character stands for one byte less.
    if (padding < 2) aBytes.push_back(static_cast<uint8_t>(n >> 8));
    if (padding < 1) aBytes.push_back(static_cast<uint8_t>(n));
  }
  return true;
}

}  // namespace vf
