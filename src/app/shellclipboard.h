// The font controller's clipboard over QClipboard: the formats put between
// Open and Close become one QMimeData that replaces the clipboard's content.
#pragma once

#include <memory>
#include <string>

#include "project/clipboardaccess.h"

class QMimeData;

namespace vf {

class TShellClipboard : public IClipboardAccess {
public:
  TShellClipboard();
  ~TShellClipboard() override;
  bool Open() override;
  void Close() override;
  void Clear() override;
  bool HasFormat(const std::string& aMimeType) override;
  std::string Data(const std::string& aMimeType) override;
  void SetData(const std::string& aMimeType, const std::string& aBytes) override;
  bool HasImage() override;
  bool Image(TBitmap& aBitmap) override;

private:
  std::unique_ptr<QMimeData> fPending;
};

}  // namespace vf
