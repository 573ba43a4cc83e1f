/*
 * Switches the whole Qt application between a light, a dark and a plain system look. HandleThemes
 * turns the numeric mode into a theme kind, asking the desktop portal over D-Bus only in mode 0,
 * and Apply installs style and palette and then emits ThemeChanged. The constructor subscribes to
 * the portal's change signal, and its slot goes through the same Apply while mode 0 is in force.
 * On dark palettes the custom style adds outlines on top of what Fusion has drawn.
 */
#include "app/themes.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStyle>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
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
  // Peels one variant per pass and stops at the first plain value: a 1 inside two variants takes
  // two passes. The limit of four bounds the loop whatever the reply contains.
  for (int depth = 0; depth < 4 && aValue.canConvert<QDBusVariant>(); ++depth)
    aValue = qvariant_cast<QDBusVariant>(aValue).variant();
  return aValue;
}

bool IsDarkScheme(const QVariant& aValue) {
  bool ok = false;
  const uint scheme = Unwrap(aValue).toUInt(&ok);
  // A value that does not convert to a number counts as not dark, as does any number other than 1.
  return ok && scheme == 1;
}

// Lightness runs from 0 to 255; the window colour of DarkPalette comes to about 44.
bool IsDarkPalette(const QPalette& aPalette) { return aPalette.color(QPalette::Window).lightness() < 128; }

// Between the window and its text: the edge of boxes and fields that must
// show on a dark window (about 3:1 against it).
QColor FrameColour(const QPalette& aPalette) {
  const QColor window = aPalette.color(QPalette::Window), text = aPalette.color(QPalette::WindowText);
  // The even mean of both colours, per channel. In the dark palette red is (43 * 50 + 232 * 50) /
  // 100 = 137.
  const auto mix = [](int a, int b) { return (a * 50 + b * 50) / 100; };
  return QColor(mix(window.red(), text.red()), mix(window.green(), text.green()), mix(window.blue(), text.blue()));
}

// Fusion with what its dark look lacks, and disabled icons that recede.
// Fusion frames check boxes, radio buttons and fields with a shade of the
// window colour, which on a dark window is all but invisible; here they get
// an edge between window and text colour. Disabled icons are grey at
// reduced opacity in every look, where Fusion's lightened ones stand out on
// a dark toolbar as if they were enabled.
class TThemeStyle : public QProxyStyle {
public:
  // The proxy takes ownership of the Fusion style passed to it.
  TThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  QPixmap generatedIconPixmap(QIcon::Mode aMode, const QPixmap& aPixmap, const QStyleOption* aOption) const override {
    if (aMode != QIcon::Disabled) return QProxyStyle::generatedIconPixmap(aMode, aPixmap, aOption);
    // This format stores colour and alpha independently, so the loop can replace both per pixel
    // without premultiplying, and each scan line can be read as QRgb values.
    QImage image = aPixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const int grey = qGray(line[x]);
        // Keeps three tenths of the alpha, so an opaque pixel goes from 255 to 76 and transparent
        // ones stay transparent.
        line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 3 / 10);
      }
    }
    QPixmap result = QPixmap::fromImage(image);
    // The result must carry the source's ratio, or an icon made for a scaled screen would be drawn
    // too large.
    result.setDevicePixelRatio(aPixmap.devicePixelRatio());
    return result;
  }

  void drawPrimitive(PrimitiveElement aElement, const QStyleOption* aOption, QPainter* aPainter,
                     const QWidget* aWidget) const override {
    // Fusion draws first, so that the outline below lands on top of its frame.
    QProxyStyle::drawPrimitive(aElement, aOption, aPainter, aWidget);
    // Focused elements are left as Fusion draws them, which keeps their focus frame visible.
    if (!aOption || !IsDarkPalette(aOption->palette) || (aOption->state & State_HasFocus)) return;
    const bool box = aElement == PE_IndicatorCheckBox || aElement == PE_IndicatorItemViewItemCheck;
    if (!box && aElement != PE_IndicatorRadioButton && aElement != PE_FrameLineEdit) return;
    aPainter->save();
    aPainter->setRenderHint(QPainter::Antialiasing, true);
    aPainter->setPen(FrameColour(aOption->palette));
    aPainter->setBrush(Qt::NoBrush);
    // Half a pixel inwards puts the one-pixel pen on pixel centres, which keeps straight edges
    // sharp under antialiasing and the outline inside the element's rectangle.
    const QRectF r = QRectF(aOption->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (aElement == PE_IndicatorRadioButton)
      aPainter->drawEllipse(r);
    else if (box)
      aPainter->drawRect(r);
    else
      aPainter->drawRoundedRect(r, 2.0, 2.0);
    aPainter->restore();
  }

  void drawComplexControl(ComplexControl aControl, const QStyleOptionComplex* aOption, QPainter* aPainter,
                          const QWidget* aWidget) const override {
    QProxyStyle::drawComplexControl(aControl, aOption, aPainter, aWidget);
    // A spin box is drawn as a complex control, so its frame gets the outline here and not in
    // drawPrimitive.
    if (aControl != CC_SpinBox || !IsDarkPalette(aOption->palette) || (aOption->state & State_HasFocus)) return;
    const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(aOption);
    if (!spin || !spin->frame) return;
    aPainter->save();
    aPainter->setRenderHint(QPainter::Antialiasing, true);
    aPainter->setPen(FrameColour(aOption->palette));
    aPainter->setBrush(Qt::NoBrush);
    aPainter->drawRoundedRect(QRectF(aOption->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2.0, 2.0);
    aPainter->restore();
  }
};

}  // namespace

QStyle* CreateThemeStyle() { return new TThemeStyle; }

bool SystemUsesDarkTheme(const QDBusConnection& aBus) {
  if (!aBus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, "Read");
  call << kAppearance << kColorScheme;
  // Blocks the calling thread until the answer arrives or the timeout ends. A timeout or a portal
  // error comes back as an error message, which the next test turns into false.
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
  // The style is created only to read its palette. The factory hands over ownership, hence the
  // delete, and a null result falls back to a default palette.
  QStyle* fusion = QStyleFactory::create("Fusion");
  QPalette palette = fusion ? fusion->standardPalette() : QPalette();
  delete fusion;
  return palette;
}

QPalette DarkPalette() {
  const QColor window(0x2b, 0x2b, 0x2e), base(0x1e, 0x1e, 0x20), text(0xe8, 0xe8, 0xea), mid(0x45, 0x45, 0x4a);
  // muted: placeholders and disabled texts, dimmer than text yet readable
  // on the base and window colours (4.5:1).
  const QColor button(0x35, 0x35, 0x39), highlight(0x2f, 0x7f, 0xd0), muted(0x92, 0x92, 0x98);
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
  // setColor without a group writes the active, inactive and disabled groups alike, so these
  // disabled colours must be set after the general ones or they would be overwritten.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, muted);
  p.setColor(QPalette::Disabled, QPalette::Highlight, mid);
  return p;
}

// Records the name of the style in use now, so the object must be created before a theme is first
// applied; otherwise tkSystem would bring back the themed style. Without an application object the
// name stays empty and Apply uses Fusion.
TdmMedia::TdmMedia(const QDBusConnection& aBus, QObject* aParent)
    : QObject(aParent), fBus(aBus), fSystemStyle(qApp ? QApplication::style()->name() : QString()) {
  qRegisterMetaType<QDBusVariant>();  // the slot's argument type must be known when connecting
  if (fBus.isConnected())
    fBus.connect(kPortalService, kPortalPath, kPortalSettings, "SettingChanged", this,
                 SLOT(PortalSettingChanged(QString, QString, QDBusVariant)));
}

QPixmap TdmMedia::Logo(int aIndex) {
  // The table needs as many sizes as LogoCount() returns, since the index is checked against that
  // count.
  static const QSize kSizes[] = {{200, 44}, {250, 55}, {300, 66}, {400, 86}};
  if (aIndex < 0 || aIndex >= LogoCount()) return {};
  QImage image(kSizes[aIndex], QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory, and the logo need not cover every pixel.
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
  // The && skips the portal call in the other modes, so that a fixed choice such as 2 does not
  // wait for the bus.
  Apply(ThemeForMode(aThemeMode, aThemeMode == 0 && SystemUsesDarkTheme(fBus)));
}

void TdmMedia::PortalSettingChanged(const QString& aNamespace, const QString& aKey, const QDBusVariant& aValue) {
  // The subscription lasts as long as the object, so changes that arrive under a fixed mode are
  // dropped here, as are those of other portal settings.
  if (fThemeMode != 0 || aNamespace != kAppearance || aKey != kColorScheme) return;
  Apply(IsDarkScheme(aValue.variant()) ? TThemeKind::tkDark : TThemeKind::tkLight);
}

void TdmMedia::Apply(TThemeKind aTheme) {
  fTheme = aTheme;
  if (aTheme == TThemeKind::tkSystem) {
    fStyleName = fSystemStyle.isEmpty() ? QStringLiteral("Fusion") : fSystemStyle;
    QApplication::setStyle(QStyleFactory::create(fStyleName));
    // Reads the palette from the style installed just before, so the two calls cannot change
    // places.
    QApplication::setPalette(QApplication::style()->standardPalette());
  } else {
    fStyleName = QStringLiteral("Fusion");
    // QApplication takes ownership of the style and deletes the one it replaces, which is why each
    // call needs a new object.
    QApplication::setStyle(CreateThemeStyle());
    QApplication::setPalette(aTheme == TThemeKind::tkDark ? DarkPalette() : LightPalette());
  }
  // Emitted last, so that receivers already find the new style and palette in place.
  emit ThemeChanged(aTheme);
}

}  // namespace vf
