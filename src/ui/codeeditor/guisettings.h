// TDesignerSettings: the snapshot of the visual designer's drawing colours
// and view switches that the designer's glyph pictures read; Load takes them
// from the application settings (colours as ARGB).
#pragma once

#include <cstdint>

namespace vf {

class TAppSettings;

class TDesignerSettings {
public:
  TDesignerSettings() = default;
  void Load();
  void Load(const TAppSettings& aSettings);

  uint32_t fGridColor = 0, fBackground = 0, fBaseLineColor = 0, fAnchorCloudColor = 0;
  bool fGridEnabled = false, fBearingsEnabled = false, fBaseLineEnabled = false, fAnchorCloudEnabled = false;
};

}  // namespace vf
