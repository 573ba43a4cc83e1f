#include "featurecode/tokenizer.h"

#include <algorithm>
#include <iterator>

namespace vf {

namespace {

[[noreturn]] void RaiseBadText(const char* aWhat, int32_t aLine, int32_t aCol) {
  throw ETokenizerException(aWhat, aLine, aCol);
}

}  // namespace

ETokenizerException::ETokenizerException(const std::string& aReason, int32_t aLine, int32_t aCol)
    : Exception(Format("%s at line %d, column %d", {aReason, aLine, aCol})), fReason(aReason), fLine(aLine), fCol(aCol) {}

void* TTokenStore::AllocateInNewBlock(size_t aSize, size_t aAlign) {
  constexpr size_t cMaxBlock = size_t{4} << 20;
  const size_t size = std::max(fNextBlock, aSize + aAlign);
  fBlocks.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
  fFree = fBlocks.back().get();
  fLeft = size;
  fNextBlock = std::min(fNextBlock * 2, cMaxBlock);
  return Allocate(aSize, aAlign);
}

void TTokenStore::TakeOver(TTokenStore& aOther) {
  if (&aOther == this) return;
  // The other store's blocks go in front, so that this store's current
  // block keeps serving.
  fBlocks.insert(fBlocks.begin(), std::make_move_iterator(aOther.fBlocks.begin()),
                 std::make_move_iterator(aOther.fBlocks.end()));
  aOther.fBlocks.clear();
  aOther.fFree = nullptr;
  aOther.fLeft = 0;
}

void TTokenStore::Release() {
  fBlocks.clear();
  fFree = nullptr;
  fLeft = 0;
  fNextBlock = size_t{16} << 10;
}

void AssignUtf8(std::string& aOut, std::u16string_view aText) {
  aOut.resize(aText.size());
  for (size_t i = 0; i < aText.size(); ++i) {
    if (aText[i] >= 0x80) {
      aOut = Utf16ToUtf8(aText);
      return;
    }
    aOut[i] = static_cast<char>(aText[i]);
  }
}

std::u16string FeatureTextToUtf16(std::string_view aText) {
  // Never more code units than bytes: written by position, cut to size at
  // the end.
  std::u16string out;
  out.resize(aText.size());
  char16_t* to = out.data();
  int32_t line = 1, col = 1;
  bool lastWasCR = false;
  const size_t n = aText.size();
  for (size_t i = 0; i < n;) {
    const auto b0 = static_cast<uint8_t>(aText[i]);
    char32_t cp = 0;
    size_t len = 1;
    if (b0 < 0x80) {
      cp = b0;
    } else {
      char32_t min = 0;
      if ((b0 & 0xE0) == 0xC0) len = 2, cp = b0 & 0x1F, min = 0x80;
      else if ((b0 & 0xF0) == 0xE0) len = 3, cp = b0 & 0x0F, min = 0x800;
      else if ((b0 & 0xF8) == 0xF0) len = 4, cp = b0 & 0x07, min = 0x10000;
      else RaiseBadText("Invalid UTF-8 text", line, col);
      if (i + len > n) RaiseBadText("Invalid UTF-8 text", line, col);
      for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(aText[i + k]);
        if ((b & 0xC0) != 0x80) RaiseBadText("Invalid UTF-8 text", line, col);
        cp = (cp << 6) | (b & 0x3F);
      }
      if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) RaiseBadText("Invalid UTF-8 text", line, col);
    }
    if (cp == 0) RaiseBadText("NUL character in text", line, col);
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *to++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *to++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      col += 2;
    } else {
      *to++ = static_cast<char16_t>(cp);
      if (cp == U'\n' && lastWasCR) {
        // counted with its CR
      } else if (cp == U'\r' || cp == U'\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    lastWasCR = cp == U'\r';
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

}  // namespace vf
