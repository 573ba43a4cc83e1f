/*
 * Copies eight drawing settings from the application settings into plain fields, so their reader
 * keeps seeing the values of the last Load until it is called again; before any Load the colours
 * are 0 and the switches off.
 */
#include "ui/codeeditor/guisettings.h"

#include "foundation/appsettings.h"

namespace vf {

void TDesignerSettings::Load() { Load(AppSettings()); }

void TDesignerSettings::Load(const TAppSettings& aSettings) {
  fGridColor = aSettings.KerningColorGridLines;
  fBackground = aSettings.KerningColorBackground;
  fBaseLineColor = aSettings.KerningColorBaseLine;
  fAnchorCloudColor = aSettings.KerningColorAnchorCloud;
  fGridEnabled = aSettings.KerningShowGridLines;
  fBearingsEnabled = aSettings.KerningShowBearingLines;
  fBaseLineEnabled = aSettings.KerningShowBaseLine;
  fAnchorCloudEnabled = aSettings.KerningShowAnchorCloud;
}

}  // namespace vf
