#include "ui/overview/formposition.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <charconv>
#include <cmath>
#include <vector>

#include "foundation/systemutils.h"
#include "platform/keystore.h"

namespace vf {

namespace {

bool ParseInteger(const std::string& aText, int& aValue) {
  const char* end = aText.data() + aText.size();
  const auto [ptr, error] = std::from_chars(aText.data(), end, aValue);
  return error == std::errc() && ptr == end;
}

std::vector<std::string> SplitFields(const std::string& aText) {
  std::vector<std::string> fields(1);
  for (char c : aText) {
    if (c == ',')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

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

}  // namespace

TKeyStore UserKeyStore() { return TKeyStore(TSystemUtils::GetSettingsFolder() + "registry.json"); }

void StoreFormPosition(QWidget& aForm, const std::string& aKey) {
  const QRect normal = aForm.normalGeometry().isValid() ? aForm.normalGeometry() : aForm.geometry();
  const std::string text = std::string(aForm.isVisible() ? "1" : "0") + "," + (aForm.isMaximized() ? "1" : "0") +
                           "," + std::to_string(normal.left()) + "," + std::to_string(normal.top()) + "," +
                           std::to_string(normal.width()) + "," + std::to_string(normal.height());
  UserKeyStore().WriteString(aKey, "Position", text);
}

bool RestoreFormPosition(QWidget& aForm, const std::string& aKey) {
  std::string text;
  if (!UserKeyStore().ReadString(aKey, "Position", text)) return false;
  const std::vector<std::string> fields = SplitFields(text);
  if (fields.size() != 6) return false;
  int values[6];
  for (size_t i = 0; i < 6; ++i)
    if (!ParseInteger(fields[i], values[i])) return false;
  if (values[4] <= 0 || values[5] <= 0) return false;
  const QRect stored(values[2], values[3], values[4], values[5]);
  QScreen* screen = QGuiApplication::screenAt(stored.center());
  if (!screen || !screen->availableGeometry().contains(stored.center())) return false;
  aForm.move(screen->availableGeometry().topLeft());
  aForm.setGeometry(stored);
  if (values[1] != 0) aForm.setWindowState(aForm.windowState() | Qt::WindowMaximized);
  return true;
}

QRect DefaultMainFormBounds(const QWidget& aForm) {
  QScreen* screen = ScreenNearest(aForm.geometry().topLeft());
  if (!screen) return QRect(0, 0, 1024, 768);
  const QRect area = screen->availableGeometry();
  return QRect(area.left() + static_cast<int>(std::lround(area.width() * 0.05)),
               area.top() + static_cast<int>(std::lround(area.height() * 0.05)),
               static_cast<int>(std::lround(area.width() * 0.9)), static_cast<int>(std::lround(area.height() * 0.9)));
}

TMainFormPositionRoutines& MainFormPositionRoutines() {
  static TMainFormPositionRoutines routines{
      [](QWidget& aForm) { StoreFormPosition(aForm, kMainWindowPositionKey); },
      [](QWidget& aForm) { return RestoreFormPosition(aForm, kMainWindowPositionKey); },
      [](QWidget& aForm) { aForm.setGeometry(DefaultMainFormBounds(aForm)); }};
  return routines;
}

}  // namespace vf
