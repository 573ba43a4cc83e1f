/*
 * Brings a background picture from a file, the clipboard or the glyph itself into the glyph
 * editor. Both loaders end in BackgroundDecode, which checks size and completeness before decoding
 * and assigns its output last, so a failure leaves the old picture in place. The controller keeps
 * two bitmaps: fBackgroundBitmapOrg as loaded, and fBackgroundDisplay, which
 * BackgroundToGlyphEditPainter derives from it and which must be derived anew after a change of
 * picture or monochrome setting. Scale, position and visibility leave the bitmaps alone and just
 * invalidate the canvas.
 */
#include "ui/glyphedit/backgroundimage.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fontdata/geometryhelpers.h"
#include "foundation/appsettings.h"
#include "foundation/colorhelpers.h"
#include "foundation/rounding.h"
#include "outline/drawitdirect.h"
#include "outline/glyphlayer.h"
#include "outline/outlinebase.h"
#include "platform/drawing.h"
#include "project/clipboardaccess.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

[[noreturn]] void BackgroundFail(const std::string& aMessage) { throw EBackgroundImage(aMessage); }

// Qt's decoders fill what a cut-off stream lacks and still report success
// for some formats, so the end of the formats the program names is checked
// here: PNG ends with its IEND chunk, JPEG with its end-of-image marker, BMP
// holds at least the bytes its header declares.
bool BackgroundImageComplete(const QByteArray& aBytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(aBytes.constData());
  const qsizetype n = aBytes.size();
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (n >= 8 && std::memcmp(b, kPng, 8) == 0) {
    // The index is that of the chunk type, with 4 length bytes before it and 4 checksum bytes
    // after. In a file of 100 bytes "IEND" at 92 passes, while at 93 the checksum would be cut. A
    // missing chunk gives -1 and fails the lower bound.
    const qsizetype end = aBytes.lastIndexOf("IEND");
    return end >= 12 && end <= n - 8;
  }
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
    // Some writers pad after the marker.
    qsizetype end = n;
    while (end > 2 && b[end - 1] == 0) --end;
    return end >= 4 && b[end - 2] == 0xFF && b[end - 1] == 0xD9;
  }
  if (n >= 2 && b[0] == 'B' && b[1] == 'M') {
    if (n < 14) return false;
    // The size is little-endian. The top byte is widened to unsigned first, as shifting a value of
    // 0x80 or more by 24 would not fit a signed int.
    const uint32_t declared = b[2] | (b[3] << 8) | (b[4] << 16) | (static_cast<uint32_t>(b[5]) << 24);
    // A declared size of zero says nothing and is let through, as are extra bytes after the
    // declared end.
    return declared == 0 || declared <= static_cast<uint64_t>(n);
  }
  // For other formats the decoder's own result decides.
  return true;
}

// The size the header of a PNG, BMP or JPEG declares, read here so that the
// caps hold whatever the decoder would do with it; false for other formats
// or a header too short to say.
bool BackgroundDeclaredSize(const QByteArray& aBytes, int64_t& aWidth, int64_t& aHeight) {
  const auto* b = reinterpret_cast<const unsigned char*>(aBytes.constData());
  const qsizetype n = aBytes.size();
  // Widened to 64 bits so that a side with its top bit set stays a large positive number and runs
  // into the cap.
  auto be32 = [&](qsizetype at) {
    return (int64_t(b[at]) << 24) | (int64_t(b[at + 1]) << 16) | (int64_t(b[at + 2]) << 8) | b[at + 3];
  };
  // Signed, because a BMP stores a negative height for rows that run from top to bottom; the
  // caller takes the absolute value in 64 bits, where even the lowest int32_t has one.
  auto le32 = [&](qsizetype at) {
    return static_cast<int32_t>(uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
                                (uint32_t(b[at + 3]) << 24));
  };
  if (n >= 24 && b[0] == 0x89 && b[1] == 'P' && std::memcmp(b + 12, "IHDR", 4) == 0) {
    aWidth = be32(16), aHeight = be32(20);
    return true;
  }
  // The size fields are read at these places only for an info header of 40 bytes or more; the
  // older short header lays them out differently and is left to the reader's own size.
  if (n >= 26 && b[0] == 'B' && b[1] == 'M' && le32(14) >= 40) {
    aWidth = std::abs(int64_t(le32(18))), aHeight = std::abs(int64_t(le32(22)));
    return true;
  }
  if (n >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    // The first start-of-frame segment gives the size.
    for (qsizetype at = 2; at + 9 < n;) {
      if (b[at] != 0xFF) return false;
      const unsigned char marker = b[at + 1];
      // These markers stand alone without a length field, so only their two bytes are skipped.
      if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
        at += 2;
        continue;
      }
      const qsizetype length = (qsizetype(b[at + 2]) << 8) | b[at + 3];
      // C4, C8 and CC lie within the range but do not start a frame, so their bytes must not be
      // read as a size.
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        aHeight = (int64_t(b[at + 5]) << 8) | b[at + 6];
        aWidth = (int64_t(b[at + 7]) << 8) | b[at + 8];
        return true;
      }
      if (length < 2) return false;
      // The length counts its own two bytes but not the marker: a segment at 2 with length 16 puts
      // the next marker at 20. A length below 2 is impossible and ends the search above.
      at += 2 + length;
    }
  }
  return false;
}

// The sides are tested before the product, so the multiplication is reached only with both sides
// within the cap and cannot overflow on sizes taken from a header.
void BackgroundCheckSize(int64_t aWidth, int64_t aHeight, const std::string& aWhat) {
  if (aWidth > kMaxBackgroundSide || aHeight > kMaxBackgroundSide || aWidth * aHeight * 4 > kMaxBackgroundBytes)
    BackgroundFail(aWhat + " is too large (" + std::to_string(aWidth) + " x " + std::to_string(aHeight) +
                   " pixels; at most " + std::to_string(kMaxBackgroundSide) + " a side and " +
                   std::to_string(kMaxBackgroundBytes / (1024 * 1024)) + " MB are read).");
}

// Runs the checks from cheap to costly: declared size, format, the reader's size, completeness,
// then the decoding itself. Every failure throws EBackgroundImage with aWhat as the start of the
// message.
void BackgroundDecode(const QByteArray& aBytes, const std::string& aWhat, TBitmap& aBitmap) {
  if (aBytes.isEmpty()) BackgroundFail(aWhat + " is empty.");
  // QBuffer wants a non-const array; the copy shares its data with aBytes until one of them is
  // written to.
  QByteArray bytes = aBytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // An orientation stored in the picture is not applied, so width and height stay as the header
  // declares them.
  reader.setAutoTransform(false);
  int64_t width = 0, height = 0;
  if (BackgroundDeclaredSize(bytes, width, height)) BackgroundCheckSize(width, height, aWhat);
  if (!reader.canRead()) BackgroundFail(aWhat + " is not an image that can be read.");
  const QSize size = reader.size();
  if (size.isValid()) BackgroundCheckSize(size.width(), size.height(), aWhat);
  if (!BackgroundImageComplete(bytes)) BackgroundFail(aWhat + " is truncated.");
  // The limit is given in megabytes and is a static setting of QImageReader, so it holds for later
  // readers in the program as well.
  QImageReader::setAllocationLimit(static_cast<int>(kMaxBackgroundBytes / (1024 * 1024)));
  QImage image = reader.read();
  if (image.isNull())
    BackgroundFail(aWhat + " could not be read: " + reader.errorString().toStdString() + ".");
  // Catches formats whose size was not known before decoding.
  if (image.width() > kMaxBackgroundSide || image.height() > kMaxBackgroundSide)
    BackgroundFail(aWhat + " is too large.");
  // Gives every pixel 4 bytes in premultiplied form, which the row copy below and
  // MakeBackgroundMonochrome count on.
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  TBitmap result(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(result.ScanLine(y), image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
  aBitmap = std::move(result);
}

}  // namespace

void LoadBackgroundImageFile(const std::string& aFileName, TBitmap& aBitmap) {
  const std::string what = "The image \"" + aFileName + "\"";
  QFile file(QString::fromStdString(aFileName));
  if (!file.open(QIODevice::ReadOnly)) BackgroundFail(what + " cannot be opened.");
  // A file far beyond what any image within the pixel cap needs is refused
  // before it is read.
  if (file.size() > kMaxBackgroundBytes) BackgroundFail(what + " is too large.");
  BackgroundDecode(file.readAll(), what, aBitmap);
}

// The cap is tested before the bytes are copied into a QByteArray. aWhat names the source in error
// messages.
void LoadBackgroundImageData(const std::string& aBytes, const std::string& aWhat, TBitmap& aBitmap) {
  if (static_cast<int64_t>(aBytes.size()) > kMaxBackgroundBytes) BackgroundFail(aWhat + " is too large.");
  BackgroundDecode(QByteArray(aBytes.data(), static_cast<qsizetype>(aBytes.size())), aWhat, aBitmap);
}

// Turns each pixel into either the ink colour or full transparency, in place. The original colours
// are lost, so callers pass a copy.
void MakeBackgroundMonochrome(TBitmap& aBitmap, TAlphaColor aColor) {
  // The bitmap is premultiplied; the colour is straight ARGB.
  const uint32_t a = aColor >> 24;
  // Each channel is multiplied by alpha: 0x80FF0000 has alpha 128, red becomes 255 * 128 / 255 =
  // 128, and the ink is 0x80800000.
  const uint32_t ink = (a << 24) | ((((aColor >> 16) & 0xFF) * a / 255) << 16) |
                       ((((aColor >> 8) & 0xFF) * a / 255) << 8) | ((aColor & 0xFF) * a / 255);
  for (int32_t y = 0; y < aBitmap.Height(); ++y) {
    uint32_t* row = aBitmap.ScanLine(y);
    for (int32_t x = 0; x < aBitmap.Width(); ++x) {
      const uint32_t p = row[x];
      const uint32_t pa = p >> 24;
      uint32_t straight = 0;
      if (pa > 0) {
        // Undoes the premultiplication: alpha 128 with red 64 gives 64 * 255 / 128 = 127. The
        // minimum guards against a channel larger than its alpha, and alpha zero is left out to
        // avoid dividing by it.
        auto channel = [&](int aShift) { return std::min<uint32_t>(255, ((p >> aShift) & 0xFF) * 255 / pa); };
        straight = (pa << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
      }
      row[x] = ARGBLuminanceOnWhite(straight) >= kBackgroundMonoThreshold ? 0 : ink;
    }
  }
}

// --- the controller's background

namespace {
// The longest side a glyph is rendered at for the background.
constexpr double kBackgroundRenderMaxSide = 2000;
// Clipboard formats an image may come in, most faithful first.
constexpr const char* kBackgroundClipboardTypes[] = {"image/png", "image/bmp", "image/x-bmp", "image/jpeg",
                                                     "image/gif", "image/tiff"};
}  // namespace

// Starts from the untouched original each time, so monochrome can be switched off or recoloured
// without loading the picture again. The generation number goes up with every new display bitmap.
void TControllerGlyph::BackgroundToGlyphEditPainter() {
  *fBackgroundDisplay = *fBackgroundBitmapOrg;
  if (fBackgroundMono) MakeBackgroundMonochrome(*fBackgroundDisplay, fBackgroundMonoColor);
  ++fBackgroundGeneration;
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

void TControllerGlyph::SetBackgroundFilename(const std::string& aValue) {
  TBitmap loaded;
  // Loading goes into a local bitmap first; if it throws, the file name and the picture both stay
  // as they were.
  LoadBackgroundImageFile(aValue, loaded);
  fBackgroundFilename = aValue;
  *fBackgroundBitmapOrg = std::move(loaded);
  BackgroundToGlyphEditPainter();
}

void TControllerGlyph::SetBackgroundMono(bool aValue) {
  fBackgroundMono = aValue;
  BackgroundToGlyphEditPainter();
}

void TControllerGlyph::SetBackgroundMonoColor(TAlphaColor aValue) {
  fBackgroundMonoColor = aValue;
  BackgroundToGlyphEditPainter();
}

void TControllerGlyph::SetBackgroundScale(double aValue) {
  // Written as !(aValue > 0) so that NaN is refused along with zero and negative values; isfinite
  // then refuses infinity.
  if (!(aValue > 0) || !std::isfinite(aValue) || aValue == fBackgroundScale) return;
  fBackgroundScale = aValue;
  // An accepted scale also becomes the setting for the initial scale, unlike the one
  // BackgroundFromGlyph assigns directly.
  AppSettings().BackgroundInitScale = aValue;
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

void TControllerGlyph::SetBackgroundVisible(bool aValue) {
  if (aValue == fBackgroundVisible) return;
  fBackgroundVisible = aValue;
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

void TControllerGlyph::SetBackgroundXPos(double aValue) {
  // Rounded before the comparison, so a move that stays on the same whole unit causes no repaint.
  const int32_t v = Round32(aValue);
  if (v == fBackgroundXPos) return;
  fBackgroundXPos = v;
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

void TControllerGlyph::SetBackgroundYPos(double aValue) {
  const int32_t v = Round32(aValue);
  if (v == fBackgroundYPos) return;
  fBackgroundYPos = v;
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

// Takes the first listed format that yields any data. The clipboard is closed on every path before
// decoding starts, so a slow or failing decoder does not hold it.
void TControllerGlyph::BackgroundPaste() {
  IClipboardAccess* clipboard = TTrueTypeFontManager::Clipboard();
  if (!clipboard || !clipboard->Open()) throw EBackgroundImage("The clipboard cannot be opened.");
  std::string bytes;
  try {
    for (const char* type : kBackgroundClipboardTypes)
      if (clipboard->HasFormat(type)) {
        bytes = clipboard->Data(type);
        // A format may be announced and still deliver nothing; the next one is then tried.
        if (!bytes.empty()) break;
      }
  } catch (...) {
    clipboard->Close();
    throw;
  }
  clipboard->Close();
  if (bytes.empty()) throw EBackgroundImage("The clipboard holds no image.");
  TBitmap loaded;
  LoadBackgroundImageData(bytes, "The clipboard image", loaded);
  *fBackgroundBitmapOrg = std::move(loaded);
  BackgroundToGlyphEditPainter();
}

// Renders the active layer into a bitmap and sets scale and position so that the picture lies over
// the glyph. The draw mode follows the selection mode, with monochrome as the default.
void TControllerGlyph::BackgroundFromGlyph() {
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer || !fFontManager) return;
  TOutlineDrawOptions options;
  fFontManager->InitOutlineDrawOptions(options, 96, true);
  options.FillBackground = false;
  switch (SelectionMode()) {
    case TElementSelectionMode::smColorCOLR: options.GlyphDrawMode = TGlyphDrawMode::gdmColorCOLR; break;
    case TElementSelectionMode::smColorSVG: options.GlyphDrawMode = TGlyphDrawMode::gdmColorSVG; break;
    default: options.GlyphDrawMode = TGlyphDrawMode::gdmMonochrome; break;
  }
  // The box of a glyph without ink is its advance across the clipping
  // heights; such a glyph leaves an empty background.
  const bool ink = options.GlyphDrawMode == TGlyphDrawMode::gdmMonochrome ? layer->Outline().HasOutlines()
                                                                          : layer->ColorGlyphCount() > 0;
  const TDoubleRect box = ink ? layer->BoundingBoxByMode(options.GlyphDrawMode) : TDoubleRect{};
  const double w = box.Right - box.Left, h = box.Bottom - box.Top;
  TBitmap rendered;
  if (w > 0 && h > 0) {
    // Large glyphs are shrunk to the longest side: a box of 4000 by 1000 gives c = 0.5, a bitmap
    // of 2000 by 500 and a background scale of 2. Smaller ones are drawn at one pixel per unit.
    const double c = (w >= kBackgroundRenderMaxSide || h >= kBackgroundRenderMaxSide)
                         ? kBackgroundRenderMaxSide / std::max(w, h)
                         : 1.0;
    // A very thin box can round to zero after shrinking, so each side is at least one pixel.
    rendered.SetSize(std::max(1, Round32(w * c)), std::max(1, Round32(h * c)));
    rendered.Fill(0);
    {
      // The inner block ends the scene and then the canvas before the bitmap they draw on is moved
      // away below.
      std::unique_ptr<TCanvas> canvas = CreateCanvas(rendered);
      TCanvasScene scene(*canvas);
      TOutlinePositionScaleTransformData transform;
      transform.Layer = fBaseLayerInstance->Layer();
      // Shifts the box to the bitmap's corner: with c = 0.5 and a left edge at -50 the origin lies
      // at x = 25.
      transform.Origin = {static_cast<float>(-RoundHalfEven(c * box.Left)),
                          static_cast<float>(RoundHalfEven(c * box.Bottom))};
      transform.Scale = c;
      layer->DrawOnBitmap(*canvas, options, transform);
    }
    // Set only when something was rendered; an empty background keeps the former scale and
    // position.
    fBackgroundScale = 1 / c;
    fBackgroundXPos = Round32(box.Left);
    fBackgroundYPos = Round32(box.Top);
  }
  *fBackgroundBitmapOrg = std::move(rendered);
  BackgroundToGlyphEditPainter();
}

// Passes the original picture with its scale and position to the selection. Without a selection
// helper or a picture it does nothing.
void TControllerGlyph::ConvertBackgroundImage() {
  if (!fSelection || fBackgroundBitmapOrg->IsEmpty()) return;
  const TIntPoint position{fBackgroundXPos, fBackgroundYPos};
  if (fBackgroundMono) {
    TBitmap traced = *fBackgroundBitmapOrg;
    // Uses opaque black on a copy instead of the user's colour, so that a pale or translucent
    // display colour has no effect on what is imported.
    MakeBackgroundMonochrome(traced, 0xFF000000);
    fSelection->ImportFromBackground(traced, fBackgroundScale, position);
  } else {
    fSelection->ImportFromBackground(*fBackgroundBitmapOrg, fBackgroundScale, position);
  }
}

}  // namespace vf
