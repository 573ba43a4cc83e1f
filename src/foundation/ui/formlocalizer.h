// The walk that localizes windows: every named component of a window is looked
// up in the current translation under the window's key and handed, with its
// translation entry, to the localization handlers; in collect mode the
// translator tools record it first.
//
// Keys follow the translation files: "Forms." + the window class name without
// its leading "T" for a window, "Frames." + the class name for a frame, and
// the window's key + "." + objectName for a component. A window owns every
// widget and action below it up to the next frame or window, whatever widget
// holds it; unnamed widgets (and Qt's own "qt_" parts) are not localized, but
// what they hold is.
#pragma once

#include <string>

#include "foundation/translationrepository.h"

class QObject;
class QWidget;

namespace vf {

class TFormLocalizer {
public:
  // Connects the walk to the language manager (global localization) and the
  // Qt event loop to the main thread's queue. Idempotent.
  static void Install();

  // Localizes a component under a prefix; a window or frame with everything
  // it owns.
  static void PerformLocalization(const std::string& aPrefix, QObject* aComponent);
  // A window (under "Forms") or frame (under "Frames"), once per global
  // localization.
  static void PerformLocalization(QWidget* aForm);
  // A component created after its window was localized.
  static void PerformLocalization(QWidget* aForm, QObject* aComponent);
  static void CancelLocalization(QWidget* aForm);
  // Localizes every open window.
  static void LocalizeAllWindows();

  // The component's name in keys: the class name without "T" for windows and
  // frames, otherwise the object name.
  static std::string ComponentName(const QObject* aComponent);

  // Measures texts with the application font at 96 dots per inch, for the
  // translator tools' check of texts that do not fit.
  static TTextMeasurer TextMeasurer();
};

}  // namespace vf
