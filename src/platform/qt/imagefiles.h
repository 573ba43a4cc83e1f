// Still images through Qt's image plugins, in place of the system's imaging
// codecs: every format with an installed plugin (PNG, JPEG, GIF, BMP, and
// with qt6-image-formats-plugins TIFF and WebP). The picture is drawn onto a
// white bitmap of its own size, so transparent parts become white.
//
// The size the image's header claims is checked before anything is decoded:
// more than kMaxImagePixels pixels (256 MB of 32-bit pixels, the allocation
// limit the Qt reader is given) is refused, as are unreadable, truncated and
// corrupt data.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class QImage;

namespace vf {

class TBitmap;

// An image that cannot be read or is too large; the message names it.
class EImageFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

inline constexpr int64_t kMaxImagePixels = int64_t{64} << 20;

void LoadImageFileToBitmap(TBitmap& aBitmap, const std::string& aFileName);
// Image data (a file's bytes, a clipboard format); aName names it in errors.
void LoadImageBytesToBitmap(TBitmap& aBitmap, const std::string& aBytes, const std::string& aName);
// The image drawn at (0, 0) onto a white bitmap of its size.
void ImageOnWhiteToBitmap(const QImage& aImage, TBitmap& aBitmap);

}  // namespace vf
