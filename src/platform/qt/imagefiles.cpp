/*
 * Decodes still images with Qt and copies them into a TBitmap as opaque pixels. The two loading
 * functions differ in where the bytes come from; both pass a reader to Read, which checks, decodes
 * and hands the picture to ImageOnWhiteToBitmap. A refused image throws before the target is
 * resized.
 */
#include "platform/qt/imagefiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cstring>

#include "platform/drawing.h"

namespace vf {

namespace {

void Read(QImageReader& aReader, TBitmap& aBitmap, const std::string& aName) {
  const QSize size = aReader.size();  // from the header, nothing decoded yet
  // Multiplied in 64 bits, since 65536 x 65536 would overflow an int. A format that does not tell
  // its size passes here and is caught after decoding.
  if (size.isValid() && int64_t{size.width()} * size.height() > kMaxImagePixels)
    throw EImageFileError("The image " + aName + " is too large (" + std::to_string(size.width()) + " x " +
                          std::to_string(size.height()) + " pixels).");
  // Qt's own cap on what a reader may allocate is below ours (128 MB in
  // Qt 6.4) and is shared by every reader; images up to our cap are read.
  QImageReader::setAllocationLimit(static_cast<int>(kMaxImagePixels * 4 / (1024 * 1024)));
  QImage image;
  if (!aReader.read(&image) || image.isNull())
    throw EImageFileError("The image " + aName + " cannot be read: " + aReader.errorString().toStdString() + ".");
  if (int64_t{image.width()} * image.height() > kMaxImagePixels)
    throw EImageFileError("The image " + aName + " is too large (" + std::to_string(image.width()) + " x " +
                          std::to_string(image.height()) + " pixels).");
  ImageOnWhiteToBitmap(image, aBitmap);
}

}  // namespace

void ImageOnWhiteToBitmap(const QImage& aImage, TBitmap& aBitmap) {
  QImage white(aImage.size(), QImage::Format_ARGB32_Premultiplied);
  white.fill(Qt::white);
  {
    // The inner scope ends the painter before the pixels are read.
    QPainter painter(&white);
    painter.drawImage(0, 0, aImage);
  }
  aBitmap.SetSize(white.width(), white.height());
  // Copied row by row, because the two images may pad their rows differently.
  for (int y = 0; y < white.height(); ++y)
    std::memcpy(aBitmap.ScanLine(y), white.constScanLine(y), static_cast<size_t>(white.width()) * 4);
}

void LoadImageFileToBitmap(TBitmap& aBitmap, const std::string& aFileName) {
  QImageReader reader(QString::fromStdString(aFileName));
  reader.setDecideFormatFromContent(true);
  Read(reader, aBitmap, aFileName);
}

void LoadImageBytesToBitmap(TBitmap& aBitmap, const std::string& aBytes, const std::string& aName) {
  // Wraps the bytes without copying, so aBytes must stay unchanged until the reader is done.
  QByteArray bytes = QByteArray::fromRawData(aBytes.data(), static_cast<qsizetype>(aBytes.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  Read(reader, aBitmap, aName);
}

}  // namespace vf
