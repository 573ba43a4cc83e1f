// The look of the program: Fusion with a light or a dark palette, or the
// plain style Qt chose at start, picked by the settings' ThemeMode:
//   0 follow the desktop (the portal's color-scheme; light when there is none),
//   1 light (and any value not listed), 2 dark, 3 the plain system style.
// In mode 0 the desktop portal's change signal switches the look at once.
#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QIcon>
#include <QObject>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QStyle>

namespace vf {

enum class TThemeKind { tkLight, tkDark, tkSystem };

// How long the desktop portal may take to answer before light is assumed.
inline constexpr int kPortalTimeoutMs = 750;

// Whether the desktop prefers dark: the freedesktop portal's
// org.freedesktop.appearance color-scheme is 1. False when there is no bus,
// no portal, no such setting or no answer within kPortalTimeoutMs.
bool SystemUsesDarkTheme(const QDBusConnection& aBus = QDBusConnection::sessionBus());

TThemeKind ThemeForMode(int aThemeMode, bool aSystemDark);
// The style of the light and dark looks: Fusion, with fields and check
// boxes that show on dark windows and disabled icons that recede.
QStyle* CreateThemeStyle();
QPalette LightPalette();
QPalette DarkPalette();

class TdmMedia : public QObject {
  Q_OBJECT
public:
  explicit TdmMedia(const QDBusConnection& aBus = QDBusConnection::sessionBus(), QObject* aParent = nullptr);

  // Chooses the look for the settings' ThemeMode and applies it to the
  // application.
  void HandleThemes();
  void HandleThemes(int aThemeMode);

  // The maker's logo for the splash window: 200×44, 250×55, 300×66 and 400×86
  // pixels for indexes 0 to 3.
  static int LogoCount() { return 4; }
  static QPixmap Logo(int aIndex);
  // The wizards' side image, for any size.
  static QIcon WizardImage();

  TThemeKind Theme() const { return fTheme; }
  const QString& StyleName() const { return fStyleName; }

signals:
  void ThemeChanged(vf::TThemeKind aTheme);

private slots:
  void PortalSettingChanged(const QString& aNamespace, const QString& aKey, const QDBusVariant& aValue);

private:
  void Apply(TThemeKind aTheme);

  QDBusConnection fBus;
  QString fSystemStyle;  // the style Qt chose before any theme was applied
  QString fStyleName;
  TThemeKind fTheme = TThemeKind::tkLight;
  int fThemeMode = 0;
};

}  // namespace vf
