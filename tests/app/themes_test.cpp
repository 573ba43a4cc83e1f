/*
 * Tests how a theme mode and the desktop's colour scheme together decide the application's look,
 * and checks the logo images. The portal tests start a private D-Bus daemon, put a fake settings
 * portal on it and ask through a second connection, so the user's own session has no influence.
 * The fake portal runs on its own thread because the query blocks the test's thread. The look
 * belongs to the whole application, so tests that change it finish by setting the light mode.
 */
#include "app/themes.h"

#include <QApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyle>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "shelltest.h"

namespace vf {
namespace {

// A private session bus for one test: a dbus-daemon of our own.
class TPrivateBus {
public:
  TPrivateBus() {
    // With --nofork the daemon stays our direct child, so kill() in the destructor reaches it. It
    // prints its address on standard output, and that line also tells us it is ready. If either
    // wait fails, the address stays empty, which the tests check first.
    fDaemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (fDaemon.waitForStarted(5000) && fDaemon.waitForReadyRead(5000))
      fAddress = QString::fromUtf8(fDaemon.readLine()).trimmed();
  }
  ~TPrivateBus() {
    fDaemon.kill();
    fDaemon.waitForFinished(5000);
  }
  const QString& Address() const { return fAddress; }

private:
  QProcess fDaemon;
  QString fAddress;
};

// The desktop portal's settings interface with a colour scheme of our choice,
// or one that never answers. It lives on its own connection and thread, so
// that the caller's blocking call is answered.
class TFakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
  TFakePortal(uint aScheme, bool aSilent) : fScheme(aScheme), fSilent(aSilent) {}

public slots:
  // Exported as the D-Bus method Read. Qt fills in the trailing message parameter itself; callers
  // send the two strings.
  QDBusVariant Read(const QString& aNamespace, const QString& aKey, const QDBusMessage& aMessage) {
    if (fSilent) {
      // A delayed reply tells Qt not to send the return value, so the caller waits until its own
      // time limit runs out.
      aMessage.setDelayedReply(true);  // and never reply
      return {};
    }
    if (aNamespace != "org.freedesktop.appearance" || aKey != "color-scheme") return QDBusVariant(QVariant(0u));
    // The older portals wrap the value twice.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(fScheme))));
  }

private:
  uint fScheme;
  bool fSilent;
};

// Puts a fake portal on a bus for as long as the host lives. The connection name "fake-portal" is
// fixed, so one host must be gone before the next is made.
class TPortalHost {
public:
  TPortalHost(const QString& aAddress, uint aScheme, bool aSilent = false) {
    fThread.start();
    fPortal = new TFakePortal(aScheme, aSilent);
    // Must come before the object is registered: calls then run in this thread's event loop. On
    // the test's own thread they would wait for the very call that is blocking it.
    fPortal->moveToThread(&fThread);
    QDBusConnection bus = QDBusConnection::connectToBus(aAddress, "fake-portal");
    bus.registerObject("/org/freedesktop/portal/desktop", fPortal, QDBusConnection::ExportAllSlots);
    // The service name is taken last, so a client that sees the name also finds the object behind
    // it.
    fRegistered = bus.registerService("org.freedesktop.portal.Desktop");
  }
  ~TPortalHost() {
    {
      // The inner block releases this handle before the connection is closed by name.
      QDBusConnection bus("fake-portal");
      bus.unregisterObject("/org/freedesktop/portal/desktop");
    }
    QDBusConnection::disconnectFromBus("fake-portal");
    // The portal belongs to the other thread, so its deletion is requested there and not done from
    // here.
    QMetaObject::invokeMethod(fPortal, "deleteLater");
    fThread.quit();
    // A QThread must not be destroyed while it is running, so the destructor waits for the loop to
    // end.
    fThread.wait();
  }
  bool Registered() const { return fRegistered; }
  // The portal's change signal for the colour scheme.
  void AnnounceScheme(uint aScheme) {
    QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                     "org.freedesktop.portal.Settings", "SettingChanged");
    // Carries the namespace, the key and the new value. The value sits in one variant here, while
    // Read wraps it twice.
    signal << QString("org.freedesktop.appearance") << QString("color-scheme")
           << QVariant::fromValue(QDBusVariant(QVariant(aScheme)));
    QDBusConnection("fake-portal").send(signal);
  }

private:
  QThread fThread;
  // Has no parent, since Qt refuses to move an object with a parent to another thread.
  TFakePortal* fPortal = nullptr;
  bool fRegistered = false;
};

QDBusConnection Client(const QString& aAddress) { return QDBusConnection::connectToBus(aAddress, "theme-client"); }

class ThemesTest : public ::testing::Test {
protected:
  void SetUp() override { test::EnsureShellApplication(); }
  // connectToBus returns the existing connection when the name is already known. Without this, the
  // next test would get a connection to the previous test's dead bus.
  void TearDown() override { QDBusConnection::disconnectFromBus("theme-client"); }
};

// A small window in the current look, with the colours the test checks.
class TSampleWindow : public QWidget {
public:
  TSampleWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Glyphs and kerning"));
    auto* tree = new QTreeWidget;
    tree->setHeaderLabels({"Name", "Unicode"});
    new QTreeWidgetItem(tree, QStringList{"A", "U+0041"});
    new QTreeWidgetItem(tree, QStringList{"Aacute", "U+00C1"});
    layout->addWidget(tree);
    resize(240, 160);
  }
};

TEST_F(ThemesTest, ThemeModesChooseTheirLook) {
  struct Case {
    int fMode;
    bool fSystemDark;
    TThemeKind fTheme;
  };
  // Mode 0 follows the desktop, 1 is light, 2 dark and 3 the system's look; the unknown values 7
  // and -1 fall back to light. For modes 1 and 2 the desktop is set to the opposite, so a mode
  // that wrongly followed it would fail.
  for (const Case& c : {Case{0, true, TThemeKind::tkDark}, Case{0, false, TThemeKind::tkLight},
                        Case{1, true, TThemeKind::tkLight}, Case{2, false, TThemeKind::tkDark},
                        Case{3, true, TThemeKind::tkSystem}, Case{7, true, TThemeKind::tkLight},
                        Case{-1, true, TThemeKind::tkLight}})
    EXPECT_EQ(ThemeForMode(c.fMode, c.fSystemDark), c.fTheme) << c.fMode;
}

TEST_F(ThemesTest, AGrabbedWindowShowsTheThemesWindowColour) {
  // A connection name that was never opened gives an unconnected bus, which keeps the portal out
  // of this test.
  TdmMedia media{QDBusConnection("none")};
  for (int mode : {2, 1, 3}) {
    media.HandleThemes(mode);
    // The light and dark looks wrap Fusion in a style of their own.
    QStyle* style = QApplication::style();
    if (auto* proxy = qobject_cast<QProxyStyle*>(style)) style = proxy->baseStyle();
    EXPECT_EQ(style->name().toLower(), media.StyleName().toLower());
    TSampleWindow window;
    const QImage grab = window.grab().toImage();
    // A point near the lower left corner lies in the layout's margin, outside the label and the
    // tree, so it shows the bare window colour.
    const QColor corner = grab.pixelColor(2, grab.height() - 3);
    const QColor expected = mode == 2 ? DarkPalette().color(QPalette::Window)
                                      : QApplication::style()->standardPalette().color(QPalette::Window);
    EXPECT_EQ(corner.rgb(), expected.rgb()) << "mode " << mode;
    if (mode == 2) {
      EXPECT_LT(corner.lightness(), 80);
    } else if (mode == 1) {
      EXPECT_GT(corner.lightness(), 200);
    }
    test::GrabForLook(window, mode == 2 ? "theme-dark" : mode == 1 ? "theme-light" : "theme-system");
  }
  media.HandleThemes(1);
}

TEST_F(ThemesTest, AutomaticModeFollowsThePortalsColourScheme) {
  TPrivateBus bus;
  ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
  QDBusConnection client = Client(bus.Address());
  ASSERT_TRUE(client.isConnected());
  EXPECT_FALSE(SystemUsesDarkTheme(client));  // no portal on the bus
  // Scheme 1 alone means dark; 0 and 2 both give light. Each pass builds a new host, and its
  // destructor frees the service name for the next.
  for (uint scheme : {0u, 1u, 2u}) {
    TPortalHost portal(bus.Address(), scheme);
    ASSERT_TRUE(portal.Registered());
    EXPECT_EQ(SystemUsesDarkTheme(client), scheme == 1) << scheme;
  }
}

TEST_F(ThemesTest, APortalThatDoesNotAnswerGivesLightWithinASecond) {
  TPrivateBus bus;
  ASSERT_FALSE(bus.Address().isEmpty());
  // The portal is set to dark but stays silent, so a light answer can only come from the fallback.
  TPortalHost portal(bus.Address(), 1, /*silent*/ true);
  ASSERT_TRUE(portal.Registered());
  QDBusConnection client = Client(bus.Address());
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(SystemUsesDarkTheme(client));
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_FALSE(SystemUsesDarkTheme(QDBusConnection("not-connected")));
}

TEST_F(ThemesTest, ThePortalsChangeSignalSwitchesTheAutomaticLook) {
  TPrivateBus bus;
  ASSERT_FALSE(bus.Address().isEmpty());
  // Starts with a scheme that gives light, so the later switch to dark must come from the signal.
  TPortalHost portal(bus.Address(), 2);
  TdmMedia media(Client(bus.Address()));
  media.HandleThemes(0);
  EXPECT_EQ(media.Theme(), TThemeKind::tkLight);
  // Made after HandleThemes, so the first choice of a look is not counted as a change.
  QSignalSpy changed(&media, &TdmMedia::ThemeChanged);
  // The bus takes the viewer's subscription a moment after it is made: ask
  // until the first announcement is heard.
  for (int attempt = 0; attempt < 20 && changed.isEmpty(); ++attempt) {
    portal.AnnounceScheme(1);
    changed.wait(150);
  }
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_EQ(media.Theme(), TThemeKind::tkDark);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), DarkPalette().color(QPalette::Window));
  portal.AnnounceScheme(0);
  ASSERT_TRUE(changed.wait(3000));
  EXPECT_EQ(media.Theme(), TThemeKind::tkLight);
  // A chosen look ignores the desktop.
  media.HandleThemes(2);
  // Empties the spy after the switch to mode 2, so that the wait below concerns the announcement
  // alone.
  changed.clear();
  portal.AnnounceScheme(2);
  EXPECT_FALSE(changed.wait(300));
  EXPECT_EQ(media.Theme(), TThemeKind::tkDark);
  media.HandleThemes(1);
}

TEST_F(ThemesTest, LogoImagesHaveTheSplashSizes) {
  const QSize sizes[] = {{200, 44}, {250, 55}, {300, 66}, {400, 86}};
  ASSERT_EQ(TdmMedia::LogoCount(), 4);
  for (int k = 0; k < 4; ++k) {
    const QImage logo = TdmMedia::Logo(k).toImage();
    EXPECT_EQ(logo.size(), sizes[k]) << k;
    // Samples the middle of the square at the left end, for example (22, 22) in the 200 x 44
    // image. An alpha above 200 of 255 means something nearly opaque is there.
    EXPECT_GT(qAlpha(logo.pixel(sizes[k].height() / 2, sizes[k].height() / 2)), 200) << k;  // the mark is drawn
  }
  // An index one past the last gives a null pixmap, not an error.
  EXPECT_TRUE(TdmMedia::Logo(4).isNull());
  EXPECT_FALSE(TdmMedia::WizardImage().pixmap(QSize(164, 314)).isNull());
  QLabel label;
  label.setPixmap(TdmMedia::Logo(3));
  test::GrabForLook(label, "logo");
}

}  // namespace
}  // namespace vf

#include "themes_test.moc"
