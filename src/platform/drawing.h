// Off-screen drawing of the platform layer: bitmaps of 32-bit pixels, paths
// with their own fill rule, and the canvas that fills and strokes them. The
// model draws only through these classes; the drawing engine behind the
// canvas is installed by the program (the Qt one: platform/qt/qtdrawing.h).
//
// Pixels are ARGB32 premultiplied: one uint32_t per pixel, alpha in the high
// byte, the colour channels already multiplied by alpha, rows top to bottom
// without padding. Colours given to the canvas are plain (not premultiplied)
// ARGB values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vf {

class TBitmap {
public:
  // The largest number of pixels a bitmap holds (a square of 16384 pixels).
  static constexpr int64_t kMaxPixels = int64_t(16384) * 16384;

  TBitmap() = default;
  TBitmap(int32_t aWidth, int32_t aHeight) { SetSize(aWidth, aHeight); }

  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  bool IsEmpty() const { return fWidth == 0 || fHeight == 0; }
  // Resizes and clears to transparent. Raises std::invalid_argument for a
  // negative size or one of more than kMaxPixels pixels.
  void SetSize(int32_t aWidth, int32_t aHeight);
  void Fill(uint32_t aPremultiplied);
  int32_t BytesPerLine() const { return fWidth * 4; }
  uint32_t* ScanLine(int32_t aRow) { return fBits.data() + static_cast<size_t>(aRow) * fWidth; }
  const uint32_t* ScanLine(int32_t aRow) const { return fBits.data() + static_cast<size_t>(aRow) * fWidth; }
  uint32_t Pixel(int32_t aX, int32_t aY) const { return ScanLine(aY)[aX]; }

private:
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  std::vector<uint32_t> fBits;
};

enum class TPathVerb : uint8_t { pvMoveTo, pvLineTo, pvQuadTo, pvCubicTo, pvClose };

struct TPathPoint {
  float X = 0;
  float Y = 0;
  constexpr bool operator==(const TPathPoint&) const = default;
};

// A path in canvas coordinates (pixels, y downwards). Each verb takes its
// points from the point list in order: move and line one, quadratic two
// (control, end), cubic three, close none.
class TPathData {
public:
  void MoveTo(float aX, float aY);
  void LineTo(float aX, float aY);
  void QuadCurveTo(float aControlX, float aControlY, float aX, float aY);
  void CurveTo(float aControl1X, float aControl1Y, float aControl2X, float aControl2Y, float aX, float aY);
  void ClosePath();
  // A closed rectangle, and a closed ellipse inside the rectangle.
  void AddRectangle(float aLeft, float aTop, float aRight, float aBottom);
  void AddEllipse(float aLeft, float aTop, float aRight, float aBottom);
  void Clear();
  bool IsEmpty() const { return fVerbs.empty(); }
  const std::vector<TPathVerb>& Verbs() const { return fVerbs; }
  const std::vector<TPathPoint>& Points() const { return fPoints; }

private:
  std::vector<TPathVerb> fVerbs;
  std::vector<TPathPoint> fPoints;
};

enum class TFillRule : uint8_t { frNonZero, frEvenOdd };
enum class TStrokeCap : uint8_t { scFlat, scRound, scSquare };
enum class TStrokeJoin : uint8_t { sjMiter, sjRound, sjBevel };

struct TStrokeStyle {
  float Thickness = 1;
  TStrokeCap Cap = TStrokeCap::scRound;
  TStrokeJoin Join = TStrokeJoin::sjRound;
  // Dashed when both are above 0: dash and gap lengths in pixels.
  float DashLength = 0;
  float GapLength = 0;
};

// Draws anti-aliased into one bitmap, which must keep its size while the
// canvas lives. Drawing happens inside a scene; scenes nest, and only the
// outermost EndScene finishes the drawing.
class TCanvas {
public:
  virtual ~TCanvas() = default;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // False when no scene can begin (a bitmap without pixels); nothing is drawn then.
  virtual bool BeginScene() = 0;
  virtual void EndScene() = 0;
  // Every pixel set to the colour, nothing blended.
  virtual void Clear(uint32_t aColor) = 0;
  virtual void FillPath(const TPathData& aPath, TFillRule aFillRule, uint32_t aColor, float aOpacity = 1) = 0;
  virtual void StrokePath(const TPathData& aPath, const TStrokeStyle& aStyle, uint32_t aColor, float aOpacity = 1) = 0;
  // The whole source bitmap scaled into the rectangle, blended over the canvas.
  virtual void DrawBitmap(const TBitmap& aSource, float aLeft, float aTop, float aRight, float aBottom,
                          bool aSmooth) = 0;
  // The source unscaled, its top-left corner at each of aCount points (a
  // marker stamped many times).
  virtual void DrawBitmapCopies(const TBitmap& aSource, const TPathPoint* aTopLefts, size_t aCount) {
    for (size_t i = 0; i < aCount; ++i)
      DrawBitmap(aSource, aTopLefts[i].X, aTopLefts[i].Y, aTopLefts[i].X + aSource.Width(),
                 aTopLefts[i].Y + aSource.Height(), false);
  }

  // One line of UTF-8 text in the canvas's sans-serif face at aPixelSize,
  // left-aligned with its top at aTop and clipped to nothing; answers the
  // line height. A canvas that draws no text answers 0 and draws nothing.
  virtual float DrawTextLine(const std::string& /*aText*/, float /*aLeft*/, float /*aTop*/, float /*aPixelSize*/,
                             uint32_t /*aColor*/) {
    return 0;
  }
  // The line height of that face at aPixelSize (0 without text).
  virtual float TextLineHeight(float /*aPixelSize*/) { return 0; }
  // The distance from a line's top to its base line in that face (0 without text).
  virtual float TextLineAscent(float /*aPixelSize*/) { return 0; }
  // The advance width of one line of UTF-8 text in that face (0 without text).
  virtual float TextLineWidth(const std::string& /*aText*/, float /*aPixelSize*/) { return 0; }

  static constexpr size_t kMaxSvgDocumentSize = 16384;
  // Draws an SVG document in a square viewport of aViewportSize user units,
  // the user units scaled by aScale and the document's origin placed at
  // (aOriginX, aOriginY). False when the canvas draws no SVG or refuses the
  // document: empty, larger than kMaxSvgDocumentSize bytes, malformed, with a
  // document type, or referring to anything outside itself (nothing is ever
  // fetched or read for it).
  virtual bool DrawSvgDocument(const std::string& /*aDocument*/, float /*aViewportSize*/, float /*aScale*/,
                               float /*aOriginX*/, float /*aOriginY*/) {
    return false;
  }
};

// Ends the scene on every path out of a drawing routine.
class TCanvasScene {
public:
  explicit TCanvasScene(TCanvas& aCanvas) : fCanvas(aCanvas), fBegun(aCanvas.BeginScene()) {}
  ~TCanvasScene() {
    if (fBegun) fCanvas.EndScene();
  }
  TCanvasScene(const TCanvasScene&) = delete;
  TCanvasScene& operator=(const TCanvasScene&) = delete;
  bool Begun() const { return fBegun; }

private:
  TCanvas& fCanvas;
  bool fBegun;
};

using TCanvasFactory = std::function<std::unique_ptr<TCanvas>(TBitmap&)>;

// Installed once at start-up, before any drawing.
void SetCanvasFactory(TCanvasFactory aFactory);
// A canvas on the bitmap; raises std::logic_error when no drawing engine is installed.
std::unique_ptr<TCanvas> CreateCanvas(TBitmap& aBitmap);

}  // namespace vf
