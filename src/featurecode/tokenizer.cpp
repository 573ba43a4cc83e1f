/*
 * Supplies the parts of the tokenizer that do not depend on the token type: text conversion, the
 * position-carrying exception and the block memory of TTokenStore. FeatureTextToUtf16 checks and
 * converts the whole text before tokens are read, and AssignUtf8 turns single words back. The
 * store opens a block when the current one runs short, and Recycle feeds it blocks of released
 * batches.
 */
#include "featurecode/tokenizer.h"

#include <algorithm>
#include <iterator>

namespace vf {

namespace {

// Raises at the position after aBefore, the text read so far: one column
// per code unit; CR, LF and CR LF each end a line.
[[noreturn]] void RaiseBadTextAfter(const char* aWhat, std::u16string_view aBefore) {
  int32_t line = 1, col = 1;
  bool lastWasCR = false;
  for (const char16_t c : aBefore) {
    if (c == u'\n' && lastWasCR) {
      // counted with its CR
    } else if (c == u'\r' || c == u'\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
    lastWasCR = c == u'\r';
  }
  throw ETokenizerException(aWhat, line, col);
}

}  // namespace

ETokenizerException::ETokenizerException(const std::string& aReason, int32_t aLine, int32_t aCol)
    : Exception(Format("%s at line %d, column %d", {aReason, aLine, aCol})), fReason(aReason), fLine(aLine), fCol(aCol) {}

void* TTokenStore::AllocateInNewBlock(size_t aSize, size_t aAlign) {
  constexpr size_t cMaxBlock = size_t{4} << 20;
  // Adding aAlign covers the largest padding, so the closing Allocate fits and cannot come back
  // here. With fNextBlock at 16384, a request for 40000 bytes aligned to 1 gets 40001.
  const size_t size = std::max(fNextBlock, aSize + aAlign);
  auto spare = std::find_if(fSpare.begin(), fSpare.end(), [&](const TBlock& aBlock) { return aBlock.fSize >= size; });
  if (spare != fSpare.end()) {
    fBlocks.push_back(std::move(*spare));
    fSpare.erase(spare);
  } else {
    fBlocks.push_back(TBlock{std::make_unique_for_overwrite<std::byte[]>(size), size});
  }
  fFree = fBlocks.back().fData.get();
  fLeft = fBlocks.back().fSize;
  fNextBlock = std::min(fNextBlock * 2, cMaxBlock);
  return Allocate(aSize, aAlign);
}

// Moves block ownership, not memory, so token addresses stay valid. aOther keeps its spares and
// its next block size, which lets a list's store go on after Feed seals a batch.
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

void TTokenStore::Recycle(TTokenStore& aFreed) {
  constexpr size_t cMaxSpare = 2;
  for (TBlock& block : aFreed.fBlocks)
    if (fSpare.size() < cMaxSpare) fSpare.push_back(std::move(block));
  aFreed.Release();
}

// Runs no item destructors, so items that own something must be destroyed first, as
// TTokenList::Clear does.
void TTokenStore::Release() {
  fBlocks.clear();
  fSpare.clear();
  fFree = nullptr;
  fLeft = 0;
  fNextBlock = size_t{16} << 10;
}

void AssignUtf8(std::string& aOut, std::u16string_view aText) {
  aOut.resize(aText.size());
  for (size_t i = 0; i < aText.size(); ++i) {
    // One byte per unit holds just for ASCII; the first other unit has the whole text converted
    // again.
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
  char16_t* const begin = out.data();
  char16_t* to = begin;
  const size_t n = aText.size();
  for (size_t i = 0; i < n;) {
    // Runs of ASCII without NUL, as most feature code is, eight at a time.
    while (i + 8 <= n) {
      uint64_t bytes;
      std::memcpy(&bytes, aText.data() + i, 8);
      constexpr uint64_t cLow = 0x0101010101010101ull, cHigh = 0x8080808080808080ull;
      // Subtracting 1 from a zero byte sets its high bit, while 0x41 becomes 0x40 and passes. The
      // loop below then handles the odd character singly.
      if (((bytes | ((bytes - cLow) & ~bytes)) & cHigh) != 0) break;  // a byte past ASCII or a NUL
      for (int k = 0; k < 8; ++k) to[k] = static_cast<char16_t>(static_cast<uint8_t>(aText[i + k]));
      to += 8;
      i += 8;
    }
    if (i >= n) break;
    const auto b0 = static_cast<uint8_t>(aText[i]);
    if (b0 < 0x80) {
      if (b0 == 0) RaiseBadTextAfter("NUL character in text", {begin, static_cast<size_t>(to - begin)});
      *to++ = b0;
      ++i;
      continue;
    }
    // Taken before decoding, so an error names the start of the sequence.
    const std::u16string_view before(begin, static_cast<size_t>(to - begin));
    char32_t cp = 0, min = 0;
    size_t len = 1;
    if ((b0 & 0xE0) == 0xC0) len = 2, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0) len = 3, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0) len = 4, cp = b0 & 0x07, min = 0x10000;
    else RaiseBadTextAfter("Invalid UTF-8 text", before);
    if (i + len > n) RaiseBadTextAfter("Invalid UTF-8 text", before);
    for (size_t k = 1; k < len; ++k) {
      const auto b = static_cast<uint8_t>(aText[i + k]);
      if ((b & 0xC0) != 0x80) RaiseBadTextAfter("Invalid UTF-8 text", before);
      cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms (C0 80 decodes to 0, below its min of 0x80), surrogates and values
    // past Unicode's range.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) RaiseBadTextAfter("Invalid UTF-8 text", before);
    i += len;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 and becomes D83D DE00, which counts as two columns.
      cp -= 0x10000;
      *to++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *to++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *to++ = static_cast<char16_t>(cp);
    }
  }
  out.resize(static_cast<size_t>(to - begin));
  return out;
}

}  // namespace vf
