// The system user-interface font and resolution scaling that every dialog
// applies when it is created and shown.
#pragma once

class QFont;
class QWidget;

namespace vf {

// The system's message font (the platform's general font when it has none).
void AssignSystemMessageFont(QFont& aFont);
// The system message font sized for aPPI (Qt scales point sizes itself, so a
// PPI other than the screen's scales the pixel size).
void ApplySystemMessageFont(QFont& aFont, int aPPI);
// Gives the control the system message font for aPPI (0: the control's own)
// and the palette's button-face colour as its background.
void ApplySystemFontToControl(QWidget* aControl, int aPPI);
// The screen's logical dots per inch (96 without a screen).
int ScreenPPI();
int ScaleToScreenPPI(int aValue, int aPPI);
// Moves the control so that it is centred in a width of aWidth.
void CenterControlHorz(QWidget* aControl, int aWidth);
// Lets system colour constants resolve through the application palette.
void InstallSystemColorResolver();

}  // namespace vf
