#include "app/shellclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vf {

TShellClipboard::TShellClipboard() = default;
TShellClipboard::~TShellClipboard() = default;

bool TShellClipboard::Open() { return QGuiApplication::clipboard() != nullptr; }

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

}  // namespace vf
