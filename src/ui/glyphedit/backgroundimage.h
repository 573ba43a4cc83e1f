// The background image of a glyph edit window: reading it from a file or
// from clipboard bytes (any format Qt reads: PNG, JPEG, BMP ...) into a
// platform bitmap, and its monochrome display copy. Images are outside input:
// a header that declares more than kMaxBackgroundSide pixels a side or
// kMaxBackgroundBytes of decoded pixels is refused before anything is
// decoded, and a missing, truncated or corrupt image raises
// EBackgroundImage with a message that names it; the target bitmap is then
// left as it was.
#pragma once

#include <cstdint>
#include <string>

#include "fontdata/fontdatatypes.h"
#include "foundation/exceptions.h"

namespace vf {

class TBitmap;

inline constexpr int32_t kMaxBackgroundSide = 16384;
inline constexpr int64_t kMaxBackgroundBytes = int64_t(256) * 1024 * 1024;
// Pixels at least this light (on white) become transparent in monochrome.
inline constexpr int kBackgroundMonoThreshold = 192;

class EBackgroundImage : public Exception {
  using Exception::Exception;
};

void LoadBackgroundImageFile(const std::string& aFileName, TBitmap& aBitmap);
// aWhat names the source in messages ("the clipboard image").
void LoadBackgroundImageData(const std::string& aBytes, const std::string& aWhat, TBitmap& aBitmap);
// Every pixel whose luminance on white is kBackgroundMonoThreshold or more
// becomes transparent, every other takes aColor.
void MakeBackgroundMonochrome(TBitmap& aBitmap, TAlphaColor aColor);

}  // namespace vf
