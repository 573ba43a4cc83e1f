#include "app/themes.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStyle>
#include <QPainter>
#include <QStyleFactory>
#include <QSvgRenderer>

#include "foundation/appsettings.h"

namespace vf {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
QVariant Unwrap(QVariant aValue) {
  for (int depth = 0; depth < 4 && aValue.canConvert<QDBusVariant>(); ++depth)
    aValue = qvariant_cast<QDBusVariant>(aValue).variant();
  return aValue;
}

bool IsDarkScheme(const QVariant& aValue) {
  bool ok = false;
  const uint scheme = Unwrap(aValue).toUInt(&ok);
  return ok && scheme == 1;
}

}  // namespace

bool SystemUsesDarkTheme(const QDBusConnection& aBus) {
  if (!aBus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, "Read");
  call << kAppearance << kColorScheme;
  const QDBusMessage reply = aBus.call(call, QDBus::Block, kPortalTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  return IsDarkScheme(reply.arguments().constFirst());
}

TThemeKind ThemeForMode(int aThemeMode, bool aSystemDark) {
  switch (aThemeMode) {
    case 0: return aSystemDark ? TThemeKind::tkDark : TThemeKind::tkLight;
    case 2: return TThemeKind::tkDark;
    case 3: return TThemeKind::tkSystem;
    default: return TThemeKind::tkLight;
  }
}

QPalette LightPalette() {
  QStyle* fusion = QStyleFactory::create("Fusion");
  QPalette palette = fusion ? fusion->standardPalette() : QPalette();
  delete fusion;
  return palette;
}

QPalette DarkPalette() {
  const QColor window(0x2b, 0x2b, 0x2e), base(0x1e, 0x1e, 0x20), text(0xe8, 0xe8, 0xea), mid(0x45, 0x45, 0x4a);
  const QColor button(0x35, 0x35, 0x39), highlight(0x2f, 0x7f, 0xd0), muted(0x80, 0x80, 0x86);
  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, button);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, muted);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, QColor(0xff, 0x60, 0x60));
  p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x55));
  p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x45));
  p.setColor(QPalette::Mid, mid);
  p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
  p.setColor(QPalette::Shadow, QColor(0x0c, 0x0c, 0x0e));
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(0x6a, 0xb0, 0xf0));
  p.setColor(QPalette::LinkVisited, QColor(0xb0, 0x90, 0xf0));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, muted);
  p.setColor(QPalette::Disabled, QPalette::Highlight, mid);
  return p;
}

TdmMedia::TdmMedia(const QDBusConnection& aBus, QObject* aParent)
    : QObject(aParent), fBus(aBus), fSystemStyle(qApp ? QApplication::style()->name() : QString()) {
  qRegisterMetaType<QDBusVariant>();  // the slot's argument type must be known when connecting
  if (fBus.isConnected())
    fBus.connect(kPortalService, kPortalPath, kPortalSettings, "SettingChanged", this,
                 SLOT(PortalSettingChanged(QString, QString, QDBusVariant)));
}

QPixmap TdmMedia::Logo(int aIndex) {
  static const QSize kSizes[] = {{200, 44}, {250, 55}, {300, 66}, {400, 86}};
  if (aIndex < 0 || aIndex >= LogoCount()) return {};
  QImage image(kSizes[aIndex], QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer logo(QStringLiteral(":/icons/logo.svg"));
  QPainter painter(&image);
  logo.render(&painter);
  painter.end();
  return QPixmap::fromImage(image);
}

QIcon TdmMedia::WizardImage() { return QIcon(QStringLiteral(":/icons/wizardimage.svg")); }

void TdmMedia::HandleThemes() { HandleThemes(AppSettings().ThemeMode); }

void TdmMedia::HandleThemes(int aThemeMode) {
  fThemeMode = aThemeMode;
  Apply(ThemeForMode(aThemeMode, aThemeMode == 0 && SystemUsesDarkTheme(fBus)));
}

void TdmMedia::PortalSettingChanged(const QString& aNamespace, const QString& aKey, const QDBusVariant& aValue) {
  if (fThemeMode != 0 || aNamespace != kAppearance || aKey != kColorScheme) return;
  Apply(IsDarkScheme(aValue.variant()) ? TThemeKind::tkDark : TThemeKind::tkLight);
}

void TdmMedia::Apply(TThemeKind aTheme) {
  fTheme = aTheme;
  if (aTheme == TThemeKind::tkSystem) {
    fStyleName = fSystemStyle.isEmpty() ? QStringLiteral("Fusion") : fSystemStyle;
    QApplication::setStyle(QStyleFactory::create(fStyleName));
    QApplication::setPalette(QApplication::style()->standardPalette());
  } else {
    fStyleName = QStringLiteral("Fusion");
    QApplication::setStyle(QStyleFactory::create(fStyleName));
    QApplication::setPalette(aTheme == TThemeKind::tkDark ? DarkPalette() : LightPalette());
  }
  emit ThemeChanged(aTheme);
}

}  // namespace vf
