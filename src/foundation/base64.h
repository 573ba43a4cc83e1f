// Base64 with the standard alphabet and padding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vf {

// aLineLength > 0 breaks the text into lines of that many characters, separated by CR LF.
std::string EncodeBase64(const std::vector<uint8_t>& aBytes, size_t aLineLength = 0);
// Line breaks (CR, LF) are skipped; anything else outside the alphabet, a
// wrong length or misplaced padding makes it false.
bool TryDecodeBase64(std::string_view aText, std::vector<uint8_t>& aBytes);

}  // namespace vf
