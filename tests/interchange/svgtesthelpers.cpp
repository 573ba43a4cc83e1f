#include "svgtesthelpers.h"

#ifdef VF_TEST_WITH_QT
#include <QImage>
#include <QString>
#endif
#include <cmath>
#include <cstdio>

namespace vf::test {

namespace {

std::string Rounded(double aValue) {
  double v = std::round(aValue * 100) / 100;
  if (v == 0) v = 0;  // no "-0"
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

}  // namespace

std::string ContoursText(const TOutlineContours& aContours) {
  std::string text;
  for (int32_t i = 0; i < aContours.Count(); ++i) {
    const TContour& c = *aContours[i];
    text += text.empty() ? "[" : " [";
    for (int32_t k = 0; k < c.Count(); ++k) {
      if (k > 0) text += ' ';
      if (!c[k]->OnCurve) text += '~';
      text += Rounded(c[k]->Coordinate.X) + "," + Rounded(c[k]->Coordinate.Y);
    }
    text += ']';
  }
  return text;
}

TMask ReadImageMask(const std::string& aPath, bool aAlpha) {
#ifndef VF_TEST_WITH_QT
  (void)aPath;
  (void)aAlpha;
  return {};
#else
  QImage image(QString::fromStdString(aPath));
  TMask mask;
  if (image.isNull()) return mask;
  image = image.convertToFormat(QImage::Format_ARGB32);
  mask.Width = image.width();
  mask.Height = image.height();
  mask.Cells.resize(static_cast<size_t>(mask.Width) * mask.Height);
  for (int y = 0; y < mask.Height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < mask.Width; ++x)
      mask.Cells[static_cast<size_t>(y) * mask.Width + x] = aAlpha ? qAlpha(row[x]) >= 128 : qGray(row[x]) < 128;
  }
  return mask;
#endif
}

double MaskIoU(const TMask& aFirst, const TMask& aSecond, int aLeft, int aTop, int aWidth, int aHeight) {
  int64_t both = 0, either = 0;
  for (int y = aTop; y < aTop + aHeight; ++y)
    for (int x = aLeft; x < aLeft + aWidth; ++x) {
      const bool a = x < aFirst.Width && y < aFirst.Height && aFirst.At(x, y);
      const bool b = x < aSecond.Width && y < aSecond.Height && aSecond.At(x, y);
      both += a && b;
      either += a || b;
    }
  return either == 0 ? 1.0 : static_cast<double>(both) / static_cast<double>(either);
}

}  // namespace vf::test
