// Connects the font properties frame to the shell: the gasp dialog, the
// add-master menu, showing a master or instance, redrawing the font's
// windows and the active window's layer.
#pragma once

namespace vf {

class TMainFormVellumforge;
class TFontPropertiesFrame;

void ConnectFontPropertiesFrame(TMainFormVellumforge& aMainForm, TFontPropertiesFrame& aFrame);

}  // namespace vf
