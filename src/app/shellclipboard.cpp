/*
 * Reads the system clipboard straight through QGuiApplication, while written formats gather in a
 * pending QMimeData. A write runs Clear, SetData once per format, then Close, which publishes the
 * set and gives up ownership. Until Close the reading methods still see the old content.
 */
#include "app/shellclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <algorithm>

#include "platform/drawing.h"

namespace vf {

TShellClipboard::TShellClipboard() = default;
TShellClipboard::~TShellClipboard() = default;

bool TShellClipboard::Open() { return QGuiApplication::clipboard() != nullptr; }

// With no Clear or SetData since the last Close nothing is pending, and the clipboard keeps its
// content.
void TShellClipboard::Close() {
  // The clipboard owns the data once it is set.
  if (fPending) QGuiApplication::clipboard()->setMimeData(fPending.release());
}

void TShellClipboard::Clear() { fPending = std::make_unique<QMimeData>(); }

bool TShellClipboard::HasFormat(const std::string& aMimeType) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasFormat(QString::fromStdString(aMimeType));
}

std::string TShellClipboard::Data(const std::string& aMimeType) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return {};
  // Text comes back as UTF-8; other formats are returned as raw bytes, embedded zeros included.
  if (aMimeType == kMimeText) return data->text().toStdString();
  const QByteArray bytes = data->data(QString::fromStdString(aMimeType));
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TShellClipboard::SetData(const std::string& aMimeType, const std::string& aBytes) {
  if (!fPending) Clear();
  if (aMimeType == kMimeText) {
    fPending->setText(QString::fromStdString(aBytes));
    return;
  }
  fPending->setData(QString::fromStdString(aMimeType),
                    QByteArray(aBytes.data(), static_cast<qsizetype>(aBytes.size())));
}

bool TShellClipboard::HasImage() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasImage();
}

bool TShellClipboard::Image(TBitmap& aBitmap) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasImage()) return false;
  const QImage image = qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The product is taken in 64 bits: 50000 x 50000 is 2500000000, past a 32-bit int. Failing here
  // leaves aBitmap untouched.
  if (image.isNull() || static_cast<int64_t>(image.width()) * image.height() > TBitmap::kMaxPixels) return false;
  aBitmap.SetSize(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    // Copied row by row, so the two images may pad their rows differently.
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    std::copy(row, row + image.width(), aBitmap.ScanLine(y));
  }
  return true;
}

}  // namespace vf
