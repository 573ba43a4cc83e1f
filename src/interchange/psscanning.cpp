#include "interchange/psscanning.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "foundation/exceptions.h"
#include "foundation/stream.h"
#include "foundation/streamcompression.h"

namespace vf {

TPSBytes TPSBytes::Of(TMemoryStream& aStream) { return TPSBytes(aStream.Memory(), aStream.Size()); }

bool IsPSWhiteSpace(uint8_t aByte) {
  return aByte == 0 || aByte == 9 || aByte == 10 || aByte == 12 || aByte == 13 || aByte == 32;
}

bool IsPSDelimiter(uint8_t aByte) {
  switch (aByte) {
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

bool SkipWhiteSpace(const TPSBytes& aBytes, int64_t& aPos) {
  const int64_t from = aPos;
  while (aPos >= 0 && aPos < aBytes.Size && IsPSWhiteSpace(aBytes.Data[aPos])) ++aPos;
  return aPos != from;
}

int64_t FindInStream(const TPSBytes& aBytes, int64_t aStart, std::string_view aText, bool aForward) {
  const auto length = static_cast<int64_t>(aText.size());
  if (length == 0 || length > aBytes.Size) return -1;
  if (aForward) {
    if (aStart < 0) aStart = 0;
    if (aStart > aBytes.Size - length) return -1;
    const void* found = memmem(aBytes.Data + aStart, static_cast<size_t>(aBytes.Size - aStart), aText.data(),
                               aText.size());
    return found ? static_cast<const uint8_t*>(found) - aBytes.Data : -1;
  }
  int64_t at = std::min(aStart, aBytes.Size - length);
  const auto first = static_cast<uint8_t>(aText[0]);
  while (at >= 0) {
    const void* hit = memrchr(aBytes.Data, first, static_cast<size_t>(at + 1));
    if (!hit) return -1;
    at = static_cast<const uint8_t*>(hit) - aBytes.Data;
    if (std::memcmp(aBytes.Data + at, aText.data(), aText.size()) == 0) return at;
    --at;
  }
  return -1;
}

bool ReadRegularToken(const TPSBytes& aBytes, int64_t& aPos, std::string& aToken, int64_t aMaxCount) {
  aToken.clear();
  const int64_t from = aPos;
  while (aPos >= 0 && aPos < aBytes.Size && aBytes.Data[aPos] >= 33 && aBytes.Data[aPos] <= 126 &&
         (aMaxCount < 0 || aPos - from < aMaxCount))
    ++aPos;
  aToken.assign(reinterpret_cast<const char*>(aBytes.Data) + from, static_cast<size_t>(aPos - from));
  return aPos != from;
}

bool ReadKeyword(const TPSBytes& aBytes, int64_t& aPos, std::string_view aKeyword) {
  const auto length = static_cast<int64_t>(aKeyword.size());
  if (aPos < 0 || aPos > aBytes.Size - length) return false;
  if (std::memcmp(aBytes.Data + aPos, aKeyword.data(), aKeyword.size()) != 0) return false;
  if (aPos + length < aBytes.Size && IsPSRegular(aBytes.Data[aPos + length])) return false;
  aPos += length;
  return true;
}

namespace {

bool IsPSDigit(uint8_t aByte) { return aByte >= '0' && aByte <= '9'; }

}  // namespace

bool ReadNumberObject(const TPSBytes& aBytes, int64_t& aPos, TNumberObject& aNumber) {
  if (aPos < 0 || aPos >= aBytes.Size) return false;
  int64_t p = aPos;
  const uint8_t sign = aBytes.Data[p];
  if (sign == '-' || sign == '+') ++p;
  const int64_t digits = p;
  while (p < aBytes.Size && IsPSDigit(aBytes.Data[p])) ++p;
  const bool whole = p > digits;
  bool point = false, fraction = false;
  if (p < aBytes.Size && aBytes.Data[p] == '.') {
    point = true;
    const int64_t after = ++p;
    while (p < aBytes.Size && IsPSDigit(aBytes.Data[p])) ++p;
    fraction = p > after;
  }
  if (!whole && !fraction) return false;
  // from_chars takes no plus sign.
  const char* first = reinterpret_cast<const char*>(aBytes.Data) + aPos + (sign == '+' ? 1 : 0);
  const char* last = reinterpret_cast<const char*>(aBytes.Data) + p;
  if (!point) {
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) {
      std::string text(first, static_cast<size_t>(std::min<ptrdiff_t>(last - first, 40)));
      if (last - first > 40) text += "...";
      throw EConvertError("'" + text + "' is not a valid integer value");
    }
    aNumber = {true, value, static_cast<double>(value)};
  } else {
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // Only a value beyond the range of doubles fails here.
    if (ec != std::errc() || end != last) return false;
    aNumber = {false, 0, value};
  }
  aPos = p;
  return true;
}

double NumberObjectValue(const TNumberObject& aNumber) {
  return aNumber.IsInteger ? static_cast<double>(aNumber.ValueAsInteger) : aNumber.ValueAsReal;
}

void InflateRange(const TPSBytes& aSource, std::vector<uint8_t>& aDestination, int64_t aStart, int64_t aCount,
                  size_t aLimit) {
  if (aStart < 0 || aCount < 0) {
    aStart = 0;
    aCount = aSource.Size;
  }
  if (aStart > aSource.Size) aStart = aSource.Size;
  aCount = std::min(aCount, aSource.Size - aStart);
  InflateBounded(aSource.Data + aStart, static_cast<size_t>(aCount), aLimit, aDestination);
}

void ReadNamingTheFile(const std::string& aFileName, const std::function<void()>& aRead) {
  try {
    aRead();
  } catch (const EConvertError& e) {
    throw EConvertError(aFileName + ": " + e.what());
  } catch (const EZDecompressionError& e) {
    throw EZDecompressionError(aFileName + ": " + e.what());
  } catch (const EArgumentOutOfRangeException& e) {
    throw EArgumentOutOfRangeException(aFileName + ": " + e.what());
  }
}

size_t PSDecodeBudget(int64_t aInputSize) {
  constexpr size_t kFloor = size_t{64} << 20;
  constexpr size_t kCeiling = size_t{1} << 30;
  const auto size = static_cast<size_t>(std::max<int64_t>(aInputSize, 0));
  if (size > kCeiling / 16) return kCeiling;
  return std::clamp(size * 16, kFloor, kCeiling);
}

}  // namespace vf
