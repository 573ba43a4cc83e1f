// The system clipboard as the font controller sees it: data by MIME type.
// The shell implements it over QClipboard; tests use a map.
#pragma once

#include <string>

namespace vf {

class TBitmap;

// The program's own clipboard formats.
inline constexpr const char* kMimeFontIdentification = "application/x-vellumforge-font-identification";
inline constexpr const char* kMimeSelection = "application/x-vellumforge-selection";
inline constexpr const char* kMimeGlyphData = "application/x-vellumforge-glyph-data";
inline constexpr const char* kMimeContourData = "application/x-vellumforge-contour-data";
// Vector data of other programs.
inline constexpr const char* kMimeEPS = "application/postscript";
inline constexpr const char* kMimeSVG = "image/svg+xml";
inline constexpr const char* kMimeInkscapeSVG = "image/x-inkscape-svg";
inline constexpr const char* kMimePDF = "application/pdf";
inline constexpr const char* kMimeText = "text/plain";
// Files named by URL, one a line (file:///...).
inline constexpr const char* kMimeUriList = "text/uri-list";

class IClipboardAccess {
public:
  virtual ~IClipboardAccess() = default;
  // False while the clipboard cannot be had (another program holds it).
  virtual bool Open() = 0;
  // Hands over what was put since Open.
  virtual void Close() = 0;
  // Starts a new set of formats: what is put until Close replaces the
  // clipboard's content.
  virtual void Clear() = 0;
  virtual bool HasFormat(const std::string& aMimeType) = 0;
  // The bytes of the format; empty when it is not there.
  virtual std::string Data(const std::string& aMimeType) = 0;
  virtual void SetData(const std::string& aMimeType, const std::string& aBytes) = 0;
  // The bitmap formats (image/png and the like) are present.
  virtual bool HasImage() = 0;
  // The clipboard's bitmap as premultiplied ARGB; false when there is none.
  virtual bool Image(TBitmap& aBitmap) {
    (void)aBitmap;
    return false;
  }
};

}  // namespace vf
