// The colour dialog runner and the user's custom colours. The custom colours
// are one process-wide list kept in the colour dialog's own form: an entry
// "ColorA=#rrggbb" .. "ColorP=#rrggbb" a line, one for each of the dialog's
// sixteen custom-colour cells. Every colour dialog the program runs starts
// from that list; only a dialog closed with OK changes it. The main window
// fills the list from the settings when it is created and stores it back
// when it is destroyed, so the colours also outlive the run.
#pragma once

#include <QColor>
#include <QStringList>

#include <string>

class QColorDialog;

namespace vf {

class TAppSettings;

// The process-wide list (empty: no custom colours defined yet).
QStringList& CustomColors();
// The list as one text, a line an entry, and back. A malformed text (a line
// that is not an entry, a letter beyond P, a colour that is not #rrggbb)
// leaves the list as it was and gives false.
std::string CustomColorsText();
bool SetCustomColorsText(const std::string& aText);

// The settings field CustomColors into the list (a malformed text is
// ignored), and the list back into the field.
void LoadCustomColors(const TAppSettings& aSettings);
void StoreCustomColors(TAppSettings& aSettings);

// Presets the dialog's colour with aColor and its custom colours with the
// list, runs it modally, and on OK copies the dialog's custom colours into
// the list and returns true; on Cancel returns false and the list stays as
// it was. The caller reads the chosen colour from the dialog. The dialog is
// always the program's own (not the desktop's), which shows the custom
// colours.
bool ExecuteColorDialog(QColorDialog& aDialog, const QColor& aColor);

}  // namespace vf
