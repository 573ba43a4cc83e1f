// Window placement kept in the per-user key store: each window's placement is
// the value "Position" under its own key, six comma-separated integers
// (visible, maximized, left, top, width, height). Dialogs and the main window
// have their own routines; the main window goes through a replaceable set of
// them so that its placement can be watched.
//
// A value that is missing, holds anything but six 32-bit integers, or gives
// a size that is not positive is not used: the window keeps (or gets) its
// default place. A placement whose centre lies on no screen's work area is
// not used either. Where clients cannot place windows (Wayland), only the
// size and the maximized state are restored.
#pragma once

#include <QRect>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace vf {

class TKeyStore;

// The per-user key store of this program (in the settings folder).
TKeyStore UserKeyStore();

inline constexpr const char* kMainWindowPositionKey = "Software\\Quillstone\\Vellumforge\\15.0\\Position\\Main Window";
// The key of a window's placement: kPositionKeyBase followed by its name.
inline constexpr const char* kPositionKeyBase = "Software\\Quillstone\\Vellumforge\\15.0\\Position\\";

// True when the value exists (aText is then set).
bool ReadUserRegistryString(const std::string& aKey, const std::string& aName, std::string& aText);
// True when the value could be written.
bool WriteUserRegistryString(const std::string& aKey, const std::string& aName, const std::string& aText);
// Takes the number before the first comma of aText (and the comma) off it;
// the last number takes the rest. False, with aText unchanged, when nothing
// is left, the first field is empty or no 32-bit integer.
bool ExtractCommaInteger(std::string& aText, int32_t& aValue);

// A dialog: its current bounds, or, when it is maximized and aStoreMaximized
// is set, its normal bounds with the maximized flag.
void StoreFormPosition(QWidget& aForm, const std::string& aKey, bool aStoreMaximized = true);
// Applies a stored placement (maximized when stored so and aAllowMaximized);
// otherwise centres the dialog, keeping its size, on the work area of the
// main window's screen and answers false.
bool RestoreFormPosition(QWidget& aForm, const std::string& aKey, bool aAllowMaximized = true);

// The main window: its normal bounds, and the maximized flag when it is
// maximized and aStoreMaximized is set.
void StoreMainFormPosition(QWidget& aForm, const std::string& aKey, bool aStoreMaximized);
// Applies a stored placement; with aSetShowState the window is maximized or
// normal as stored (maximized only when aAllowMaximized). Otherwise the
// default bounds apply and the answer is false.
bool RestoreMainFormPosition(QWidget& aForm, const std::string& aKey, bool aAllowMaximized, bool aSetShowState);
// The default bounds: 5 % margins and 90 % of the work area of the screen
// nearest to the form's top-left corner.
QRect DefaultMainFormBounds(const QWidget& aForm);
void SetDefaultMainFormBounds(QWidget& aForm);

struct TMainFormPositionRoutines {
  std::function<void(QWidget&)> StoreMainFormPosition;
  std::function<bool(QWidget&)> RestoreMainFormPosition;
  std::function<void(QWidget&)> SetDefaultMainFormBounds;
};
// The routines the main window calls; by default the ones above with
// kMainWindowPositionKey and every flag set.
TMainFormPositionRoutines& MainFormPositionRoutines();

}  // namespace vf
