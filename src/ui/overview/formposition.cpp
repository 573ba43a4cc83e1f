/*
 * Saves a window's placement as text in the user's key store and applies it again after checking
 * that it still fits the screens at hand. Storing turns flags and bounds into one comma-separated
 * line; restoring peels the numbers off in the same order, tests the rectangle's centre against a
 * screen's work area, and falls back to a computed place if either step fails. Dialogs fall back
 * to being centred, the main window to default bounds. Restoring sets the normal state first, then
 * the geometry, then the maximized state, so the stored rectangle is what a maximized window
 * returns to.
 */
#include "ui/overview/formposition.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <charconv>
#include <cmath>

#include "foundation/systemutils.h"
#include "platform/keystore.h"

namespace vf {

namespace {

constexpr const char* kPositionValueName = "Position";

// The six numbers of a placement.
struct TStoredPlacement {
  int32_t fVisible = 0, fMaximized = 0, fLeft = 0, fTop = 0, fWidth = 0, fHeight = 0;
  QRect Bounds() const { return QRect(fLeft, fTop, fWidth, fHeight); }
};

// False unless all six numbers are there and the size is positive.
bool ReadStoredPlacement(const std::string& aKey, TStoredPlacement& aPlacement) {
  std::string text;
  if (!ReadUserRegistryString(aKey, kPositionValueName, text)) return false;
  // Each call cuts one field off the front of text, so the order of this list is the storage
  // format and must match PlacementText. After a failure aPlacement may be partly filled.
  for (int32_t* value : {&aPlacement.fVisible, &aPlacement.fMaximized, &aPlacement.fLeft, &aPlacement.fTop,
                         &aPlacement.fWidth, &aPlacement.fHeight})
    if (!ExtractCommaInteger(text, *value)) return false;
  if (aPlacement.fWidth <= 0 || aPlacement.fHeight <= 0) return false;
  // The centre must not overflow (it is computed in 64 bits below, but a
  // rectangle of such extent is no placement anyway).
  const int64_t right = static_cast<int64_t>(aPlacement.fLeft) + aPlacement.fWidth;
  // Example: left 2147483000 with width 800 ends at 2147483800, above INT32_MAX, so it is refused.
  // RestoreFormPosition relies on this when it adds left and half the width in plain int.
  const int64_t bottom = static_cast<int64_t>(aPlacement.fTop) + aPlacement.fHeight;
  return right <= INT32_MAX && bottom <= INT32_MAX;
}

// Visible, normal, at 100,50 and sized 800 by 600 gives "1,0,100,50,800,600".
std::string PlacementText(bool aVisible, bool aMaximized, const QRect& aBounds) {
  return std::string(aVisible ? "1" : "0") + (aMaximized ? ",1," : ",0,") + std::to_string(aBounds.left()) + "," +
         std::to_string(aBounds.top()) + "," + std::to_string(aBounds.width()) + "," +
         std::to_string(aBounds.height());
}

// Clients of a Wayland compositor cannot place their windows.
bool ClientsPlaceWindows() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// The screen whose work area holds aPoint, or null.
QScreen* ScreenWithWorkAreaAt(const QPoint& aPoint) {
  // screenAt goes by the full screen area, so a point under a taskbar or panel finds a screen but
  // fails the work area test.
  QScreen* screen = QGuiApplication::screenAt(aPoint);
  return screen && screen->availableGeometry().contains(aPoint) ? screen : nullptr;
}

// A screen containing the point wins outright. Otherwise squared distances to the work areas'
// centres are compared, with -1 meaning none measured yet; on a tie the earlier screen stays. Null
// when there are no screens.
QScreen* ScreenNearest(const QPoint& aPoint) {
  if (QScreen* screen = QGuiApplication::screenAt(aPoint)) return screen;
  QScreen* nearest = QGuiApplication::primaryScreen();
  long long best = -1;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QPoint d = screen->availableGeometry().center() - aPoint;
    const long long distance = static_cast<long long>(d.x()) * d.x() + static_cast<long long>(d.y()) * d.y();
    if (best < 0 || distance < best) {
      best = distance;
      nearest = screen;
    }
  }
  return nearest;
}

// The screen of the application's main window (the first top-level main
// window other than aForm), else aForm's own.
QScreen* MainWindowScreen(const QWidget& aForm) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget != &aForm && qobject_cast<QMainWindow*>(widget) && widget->screen()) return widget->screen();
  if (QScreen* screen = aForm.screen()) return screen;
  return QGuiApplication::primaryScreen();
}

QRect NormalBounds(const QWidget& aForm) {
  return aForm.isMaximized() && aForm.normalGeometry().isValid() ? aForm.normalGeometry() : aForm.geometry();
}

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int RoundToEven(double aValue) { return static_cast<int>(std::nearbyint(aValue)); }

void SetNormalState(QWidget& aForm) {
  // Clears just these three bits; other state bits stay as they are.
  aForm.setWindowState(aForm.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

void SetMaximizedState(QWidget& aForm) { aForm.setWindowState(aForm.windowState() | Qt::WindowMaximized); }

}  // namespace

TKeyStore UserKeyStore() { return TKeyStore(TSystemUtils::GetSettingsFolder() + "registry.json"); }

bool ReadUserRegistryString(const std::string& aKey, const std::string& aName, std::string& aText) {
  return UserKeyStore().ReadString(aKey, aName, aText);
}

bool WriteUserRegistryString(const std::string& aKey, const std::string& aName, const std::string& aText) {
  return UserKeyStore().WriteString(aKey, aName, aText);
}

bool ExtractCommaInteger(std::string& aText, int32_t& aValue) {
  if (aText.empty()) return false;
  const size_t comma = aText.find(',');
  if (comma == 0) return false;
  std::string token;
  if (comma == std::string::npos) {
    token = std::move(aText);
    // A moved-from string has no guaranteed content; clearing it makes the next call stop at the
    // empty check.
    aText.clear();
  } else {
    token = aText.substr(0, comma);
    aText.erase(0, comma + 1);
  }
  // from_chars skips no blanks, so spaces around the number are trimmed here; a field of spaces
  // alone fails.
  const size_t first = token.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const size_t last = token.find_last_not_of(' ');
  const char* begin = token.data() + first;
  const char* end = token.data() + last + 1;
  int32_t value = 0;
  const auto [ptr, error] = std::from_chars(begin, end, value);
  // The whole field must be used up: "12x" stops early and fails, and a number beyond 32 bits
  // reports an error. aValue is untouched in both cases.
  if (error != std::errc() || ptr != end) return false;
  aValue = value;
  return true;
}

// A maximized dialog stored without aStoreMaximized keeps its maximized size with the flag 0, so
// it returns as a normal window of that size.
void StoreFormPosition(QWidget& aForm, const std::string& aKey, bool aStoreMaximized) {
  // Qt's widths are the rectangle's own (right - left in exclusive terms),
  // so a maximized dialog comes back exactly as large as it left.
  const bool maximized = aForm.isMaximized() && aStoreMaximized;
  WriteUserRegistryString(aKey, kPositionValueName,
                          PlacementText(aForm.isVisible(), maximized, maximized ? NormalBounds(aForm) : aForm.geometry()));
}

bool RestoreFormPosition(QWidget& aForm, const std::string& aKey, bool aAllowMaximized) {
  TStoredPlacement placement;
  if (ReadStoredPlacement(aKey, placement)) {
    const bool maximize = placement.fMaximized != 0 && aAllowMaximized;
    if (!ClientsPlaceWindows()) {
      SetNormalState(aForm);
      aForm.resize(placement.fWidth, placement.fHeight);
      if (maximize) SetMaximizedState(aForm);
      return true;
    }
    const QPoint centre(placement.fLeft + placement.fWidth / 2, placement.fTop + placement.fHeight / 2);
    if (QScreen* screen = ScreenWithWorkAreaAt(centre)) {
      const QRect area = screen->availableGeometry();
      SetNormalState(aForm);
      // Only the top is clamped, which keeps the title bar reachable: with a work area starting at
      // 30, a stored top of 10 becomes 30.
      const int top = std::max(placement.fTop, area.top());
      // Moved onto the screen first, so that the window belongs to it.
      aForm.setGeometry(QRect(area.topLeft(), QSize(placement.fWidth, placement.fHeight)));
      aForm.setGeometry(placement.fLeft, top, placement.fWidth, placement.fHeight);
      if (maximize) SetMaximizedState(aForm);
      return true;
    }
  }
  if (QScreen* screen = MainWindowScreen(aForm)) {
    const QRect area = screen->availableGeometry();
    const QSize size = aForm.size();
    // The max matters when the dialog is larger than the work area: 1200 wide on 1000 would start
    // 100 to the left of it, and starts at its left edge instead.
    const int left = std::max(area.left(), area.left() + (area.width() - size.width()) / 2);
    const int top = std::max(area.top(), area.top() + (area.height() - size.height()) / 2);
    if (ClientsPlaceWindows()) aForm.setGeometry(QRect(QPoint(left, top), size));
  }
  return false;
}

// Unlike StoreFormPosition, this keeps the normal bounds of a maximized window even when the flag
// is not stored.
void StoreMainFormPosition(QWidget& aForm, const std::string& aKey, bool aStoreMaximized) {
  WriteUserRegistryString(aKey, kPositionValueName,
                          PlacementText(aForm.isVisible(), aForm.isMaximized() && aStoreMaximized, NormalBounds(aForm)));
}

bool RestoreMainFormPosition(QWidget& aForm, const std::string& aKey, bool aAllowMaximized, bool aSetShowState) {
  TStoredPlacement placement;
  if (ReadStoredPlacement(aKey, placement)) {
    const bool maximize = placement.fMaximized != 0 && aAllowMaximized;
    const QRect normal = placement.Bounds();
    // Doubling left can exceed 32 bits, hence 2LL; the halved result lies between left and right
    // and fits an int again.
    const QPoint centre(static_cast<int>((2LL * normal.left() + normal.width()) / 2),
                        static_cast<int>((2LL * normal.top() + normal.height()) / 2));
    QScreen* screen = ClientsPlaceWindows() ? ScreenWithWorkAreaAt(centre) : nullptr;
    if (screen || !ClientsPlaceWindows()) {
      if (aSetShowState) SetNormalState(aForm);
      if (screen) {
        // This first move puts the window on the target screen at its current size; the next call
        // gives the real bounds.
        aForm.setGeometry(QRect(screen->availableGeometry().topLeft(), aForm.size()));
        aForm.setGeometry(normal);
      } else {
        aForm.resize(normal.size());
      }
      if (aSetShowState && maximize) SetMaximizedState(aForm);
      return true;
    }
  }
  // Reached both when nothing usable is stored and when the stored centre is on no work area.
  SetDefaultMainFormBounds(aForm);
  return false;
}

QRect DefaultMainFormBounds(const QWidget& aForm) {
  QScreen* screen = ScreenNearest(aForm.geometry().topLeft());
  if (!screen) return QRect(0, 0, 1024, 768);
  const QRect area = screen->availableGeometry();
  // A work area of 1920 by 1040 at 0,0 gives left 96, top 52, width 1728 and height 936.
  return QRect(area.left() + RoundToEven(area.width() * 0.05), area.top() + RoundToEven(area.height() * 0.05),
               RoundToEven(area.width() * 0.9), RoundToEven(area.height() * 0.9));
}

void SetDefaultMainFormBounds(QWidget& aForm) {
  const QRect bounds = DefaultMainFormBounds(aForm);
  if (ClientsPlaceWindows())
    aForm.setGeometry(bounds);
  else
    aForm.resize(bounds.size());
}

TMainFormPositionRoutines& MainFormPositionRoutines() {
  // Built once, on the first call. Callers get a reference to this one set, so a replaced routine
  // stays in force for later calls.
  static TMainFormPositionRoutines routines{
      [](QWidget& aForm) { StoreMainFormPosition(aForm, kMainWindowPositionKey, true); },
      [](QWidget& aForm) { return RestoreMainFormPosition(aForm, kMainWindowPositionKey, true, true); },
      [](QWidget& aForm) { SetDefaultMainFormBounds(aForm); }};
  return routines;
}

}  // namespace vf
