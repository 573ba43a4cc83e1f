/*
 * Converts between table tags and the numbers WOFF2 gives them, and recognises a web font file by
 * its first bytes. Both lookups share one constant array in which a tag's position is its number,
 * so moving an entry would change the meaning of every directory written or read with it.
 */
#include "sfnt/woffdatatypes.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace vf {

namespace {

// The known-table-tags list of the WOFF2 format, in its order.
constexpr std::array<TTag, kWOFF2UnknownTagIndex> kKnownTags = {
    TTag('c', 'm', 'a', 'p'), TTag('h', 'e', 'a', 'd'), TTag('h', 'h', 'e', 'a'), TTag('h', 'm', 't', 'x'),
    TTag('m', 'a', 'x', 'p'), TTag('n', 'a', 'm', 'e'), TTag('O', 'S', '/', '2'), TTag('p', 'o', 's', 't'),
    TTag('c', 'v', 't', ' '), TTag('f', 'p', 'g', 'm'), TTag('g', 'l', 'y', 'f'), TTag('l', 'o', 'c', 'a'),
    TTag('p', 'r', 'e', 'p'), TTag('C', 'F', 'F', ' '), TTag('V', 'O', 'R', 'G'), TTag('E', 'B', 'D', 'T'),
    TTag('E', 'B', 'L', 'C'), TTag('g', 'a', 's', 'p'), TTag('h', 'd', 'm', 'x'), TTag('k', 'e', 'r', 'n'),
    TTag('L', 'T', 'S', 'H'), TTag('P', 'C', 'L', 'T'), TTag('V', 'D', 'M', 'X'), TTag('v', 'h', 'e', 'a'),
    TTag('v', 'm', 't', 'x'), TTag('B', 'A', 'S', 'E'), TTag('G', 'D', 'E', 'F'), TTag('G', 'P', 'O', 'S'),
    TTag('G', 'S', 'U', 'B'), TTag('E', 'B', 'S', 'C'), TTag('J', 'S', 'T', 'F'), TTag('M', 'A', 'T', 'H'),
    TTag('C', 'B', 'D', 'T'), TTag('C', 'B', 'L', 'C'), TTag('C', 'O', 'L', 'R'), TTag('C', 'P', 'A', 'L'),
    TTag('S', 'V', 'G', ' '), TTag('s', 'b', 'i', 'x'), TTag('a', 'c', 'n', 't'), TTag('a', 'v', 'a', 'r'),
    TTag('b', 'd', 'a', 't'), TTag('b', 'l', 'o', 'c'), TTag('b', 's', 'l', 'n'), TTag('c', 'v', 'a', 'r'),
    TTag('f', 'd', 's', 'c'), TTag('f', 'e', 'a', 't'), TTag('f', 'm', 't', 'x'), TTag('f', 'v', 'a', 'r'),
    TTag('g', 'v', 'a', 'r'), TTag('h', 's', 't', 'y'), TTag('j', 'u', 's', 't'), TTag('l', 'c', 'a', 'r'),
    TTag('m', 'o', 'r', 't'), TTag('m', 'o', 'r', 'x'), TTag('o', 'p', 'b', 'd'), TTag('p', 'r', 'o', 'p'),
    TTag('t', 'r', 'a', 'k'), TTag('Z', 'a', 'p', 'f'), TTag('S', 'i', 'l', 'f'), TTag('G', 'l', 'a', 't'),
    TTag('G', 'l', 'o', 'c'), TTag('F', 'e', 'a', 't'), TTag('S', 'i', 'l', 'l')};

}  // namespace

TTag GetWOFF2KnownTag(int aIndex) {
  // The upper bound also turns away 63, the search's answer for an unlisted tag, so callers must
  // deal with that value first.
  if (aIndex < 0 || aIndex >= kWOFF2UnknownTagIndex)
    throw EArgumentOutOfRangeException("WOFF2 known tag index out of range: " + std::to_string(aIndex));
  return kKnownTags[static_cast<size_t>(aIndex)];
}

int FindWOFF2KnownTag(const TTag& aTag) {
  // A linear search from the front: 'glyf' gives 10 and 'loca' 11, while 'DSIG' runs through the
  // whole list.
  for (size_t i = 0; i < kKnownTags.size(); ++i)
    if (kKnownTags[i] == aTag) return static_cast<int>(i);
  // 63 still fits in six bits, which leaves the exporter bits 6 and 7 of the directory byte for
  // the transform version.
  return kWOFF2UnknownTagIndex;
}

bool IsWOFFFile(const std::string& aFileName) {
  std::FILE* f = std::fopen(aFileName.c_str(), "rb");
  // A file that cannot be opened gives false, not an exception.
  if (!f) return false;
  char head[100];
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // The length test comes first, so after a short or failed read the unfilled buffer is never
  // compared.
  return n == sizeof head && (std::memcmp(head, "wOFF", 4) == 0 || std::memcmp(head, "wOF2", 4) == 0);
}

}  // namespace vf
