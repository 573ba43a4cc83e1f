// Window placement kept in the per-user key store: a form's placement under a
// key, and the main window's own placement with its default bounds. The main
// window goes through a replaceable set of routines so that its placement
// can be watched.
#pragma once

#include <QRect>

#include <functional>
#include <string>

class QWidget;

namespace vf {

class TKeyStore;

// The per-user key store of this program (in the settings folder).
TKeyStore UserKeyStore();

inline constexpr const char* kMainWindowPositionKey = "Software\\Quillstone\\Vellumforge\\15.0\\Position\\Main Window";

// The value "Position" of aKey: "%s,%s,%d,%d,%d,%d" from visible ("1"/"0"),
// maximized ("1"/"0") and the normal placement's left, top, width and height.
void StoreFormPosition(QWidget& aForm, const std::string& aKey);
// Applies a stored placement whose centre lies in a screen's work area; false
// (nothing applied) for a missing or malformed value or one off every screen.
bool RestoreFormPosition(QWidget& aForm, const std::string& aKey);
// The default bounds: 5 % margins and 90 % of the work area of the screen
// nearest to the form's top-left corner.
QRect DefaultMainFormBounds(const QWidget& aForm);

struct TMainFormPositionRoutines {
  std::function<void(QWidget&)> StoreMainFormPosition;
  std::function<bool(QWidget&)> RestoreMainFormPosition;
  std::function<void(QWidget&)> SetDefaultMainFormBounds;
};
// The routines the main window calls; by default the ones above with
// kMainWindowPositionKey.
TMainFormPositionRoutines& MainFormPositionRoutines();

}  // namespace vf
