// The system clipboard as a map of MIME types, for tests that put data on it
// or read what the font controller put there; a switch keeps it from opening
// (another program holding it).
#pragma once

#include <map>
#include <string>

#include "platform/drawing.h"
#include "project/clipboardaccess.h"

namespace vf::test {

class TMapClipboard : public IClipboardAccess {
public:
  bool Open() override { return fOpenable; }
  void Close() override {}
  void Clear() override { fData.clear(); }
  bool HasFormat(const std::string& aMimeType) override { return fData.count(aMimeType) > 0; }
  std::string Data(const std::string& aMimeType) override {
    auto it = fData.find(aMimeType);
    return it == fData.end() ? std::string() : it->second;
  }
  void SetData(const std::string& aMimeType, const std::string& aBytes) override { fData[aMimeType] = aBytes; }
  bool HasImage() override { return !fImage.IsEmpty(); }
  bool Image(TBitmap& aBitmap) override {
    aBitmap = fImage;
    return !fImage.IsEmpty();
  }

  std::map<std::string, std::string> fData;
  TBitmap fImage;
  bool fOpenable = true;
};

}  // namespace vf::test
