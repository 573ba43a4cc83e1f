#include "font/glyphcontainer.h"

namespace vf {

int32_t TGlyphContainer::GetPreferredCodePoint() {
  fCodepoints.Sort();
  int32_t remembered = -1;
  for (int32_t cp : fCodepoints) {
    const bool privateUse = cp >= 0xE000 && cp <= 0xF8FF;
    if (cp >= 0x20 && !privateUse) return cp;
    if (privateUse)
      remembered = cp;
    else if (remembered != 0 && remembered != 9 && remembered != 10 && remembered != 13)
      remembered = cp;
  }
  return remembered;
}

}  // namespace vf
