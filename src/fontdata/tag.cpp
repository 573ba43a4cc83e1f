/*
 * Converts tags between UTF-8 text and single-byte characters, and orders them by packed value, so
 * that the first character weighs most.
 */
#include "fontdata/tag.h"

#include "foundation/textconv.h"

namespace vf {

TTag StringToTag(std::string_view aText) { return TTag(Utf8ToAnsi(aText)); }

std::string TagToString(const TTag& aTag) { return AnsiToUtf8(aTag.ToString()); }

std::string TagTailToString(const TTag& aTag) { return AnsiToUtf8(aTag.ToString().substr(2, 2)); }

int CompareTags(const TTag& a, const TTag& b) {
  const uint32_t x = a.ToCardinal(), y = b.ToCardinal();
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace vf
