// TTag: a four-character OpenType tag, always padded with blanks. Packed into
// 32 bits the first character is the high byte (the order of the font files);
// the script registry's memory order (first character in the low byte) has its
// own explicit conversions.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace vf {

struct TTag {
  std::array<uint8_t, 4> c{' ', ' ', ' ', ' '};

  constexpr TTag() = default;
  constexpr TTag(char a, char b, char d, char e)
      : c{static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(d), static_cast<uint8_t>(e)} {}
  // The first four bytes of a single-byte text, padded with blanks.
  explicit TTag(std::string_view aBytes) {
    for (size_t i = 0; i < 4 && i < aBytes.size(); ++i) c[i] = static_cast<uint8_t>(aBytes[i]);
  }

  constexpr uint32_t ToCardinal() const {
    return (static_cast<uint32_t>(c[0]) << 24) | (c[1] << 16) | (c[2] << 8) | c[3];
  }
  static constexpr TTag FromCardinal(uint32_t v) {
    TTag t;
    t.c = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
           static_cast<uint8_t>(v)};
    return t;
  }
  // Memory order: first character in the low byte.
  constexpr uint32_t ToMemoryOrder() const {
    return c[0] | (c[1] << 8) | (c[2] << 16) | (static_cast<uint32_t>(c[3]) << 24);
  }
  static constexpr TTag FromMemoryOrder(uint32_t v) {
    TTag t;
    t.c = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
           static_cast<uint8_t>(v >> 24)};
    return t;
  }
  // The four characters as a single-byte text.
  std::string ToString() const { return std::string(reinterpret_cast<const char*>(c.data()), 4); }

  constexpr bool operator==(const TTag&) const = default;
  constexpr auto operator<=>(const TTag& o) const { return ToCardinal() <=> o.ToCardinal(); }
};

// The first four characters of a text (UTF-8, converted to the single-byte
// code page), padded with blanks.
TTag StringToTag(std::string_view aText);
inline TTag TextToTag(std::string_view aText) { return StringToTag(aText); }
inline TTag NormalizeTag(const TTag& aTag) { return aTag; }
// The four characters as UTF-8 text.
std::string TagToString(const TTag& aTag);
// The third and fourth characters (the number of ss01, cv12 ...).
std::string TagTailToString(const TTag& aTag);
inline uint32_t TagToCardinal(const TTag& aTag) { return aTag.ToCardinal(); }
inline bool SameTag(const TTag& a, const TTag& b) { return a == b; }
int CompareTags(const TTag& a, const TTag& b);

}  // namespace vf
