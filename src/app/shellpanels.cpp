/*
 * Joins the preview, transform, background and find panels, the Help and developer menus and the
 * problem-report uploader to the main window. The constructor builds the panels and wires their
 * callbacks, RefillPanels passes model changes on to them, and FirstIdlePass brings up the welcome
 * window and starts the uploader. Messages, links, the About dialog, the welcome window and the
 * halt go through one static set of hooks, which SetHooks can replace. Requests to the main window
 * go through optional callbacks that do nothing while unset.
 */
#include "app/shellpanels.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>

#include "app/dpiscaling.h"
#include "app/installedfontsform.h"
#include "app/previewpanel.h"
#include "app/problemreports.h"
#include "app/richtextdialogs.h"
#include "app/toolpanelforms.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/format.h"
#include "foundation/garbagecollector.h"
#include "foundation/systemutils.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/overview/fontpanels.h"
#include "ui/overview/searchquery.h"

namespace vf {

namespace {

const char* const kShellHelpFile = "Vellumforge.chm";
const char* const kShellProductCaption = "Vellumforge";

TShellPanelHooks ShellDefaultHooks() {
  TShellPanelHooks hooks;
  hooks.fInformation = [](const std::string& aMessage) {
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                             QString::fromStdString(aMessage));
  };
  hooks.fOpenUrl = [](const std::string& aUrl) {
    // fromUserInput accepts a local path as well as a web address; HelpContents passes a path,
    // OpenWebLink an address.
    const QUrl url = QUrl::fromUserInput(QString::fromStdString(aUrl));
    return QDesktopServices::openUrl(url);
  };
  // _Exit ends the process at once: no destructors or atexit handlers run, so nothing is saved on
  // the way out.
  hooks.fHalt = [] { std::_Exit(0); };
  hooks.fShowAbout = [](const std::string& aCredits) {
    TAbstractAboutDialog::ShowModalEx(aCredits, QApplication::activeWindow());
  };
  hooks.fShowWelcome = [](TWelcomeForm& aForm) { aForm.show(); };
  return hooks;
}

// The consent question of the problem-report uploader: asked once, with a
// look at a waiting report.
int ShellAskProblemReportConsent(const std::string& aReportFile) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(QStringLiteral("Problem Reports"));
  box.setIcon(QMessageBox::Question);
  box.setText(QStringLiteral("Vellumforge has saved reports about problems it ran into. May it send them to "
                             "Quillstone to help fix these problems?"));
  box.setInformativeText(QStringLiteral("The reports hold the error, the program's state and information about "
                                        "your system, not your fonts. You can change your mind in the Help menu."));
  QPushButton* send = box.addButton(QStringLiteral("&Send Reports"), QMessageBox::AcceptRole);
  box.addButton(QStringLiteral("&Don't Send"), QMessageBox::RejectRole);
  QPushButton* show = box.addButton(QStringLiteral("S&how a Report..."), QMessageBox::HelpRole);
  // Looking at a report closes the box, so the loop asks again afterwards. Another button ends it,
  // and Escape counts as the reject button, so closing the box without an answer declines.
  for (;;) {
    box.exec();
    if (box.clickedButton() != show) break;
    QDialog viewer(&box);
    viewer.setWindowTitle(QString::fromStdString(std::filesystem::path(aReportFile).filename().string()));
    auto* text = new QPlainTextEdit(&viewer);
    text->setReadOnly(true);
    // A report that cannot be read shows the error text in the viewer, and the question goes on.
    try {
      text->setPlainText(QString::fromStdString(ReadProblemReport(aReportFile)));
    } catch (const std::exception& e) {
      text->setPlainText(QString::fromStdString(e.what()));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &viewer);
    // The Close button has the reject role, so it arrives as rejected and not as accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &viewer, &QDialog::reject);
    auto* layout = new QVBoxLayout(&viewer);
    layout->addWidget(text);
    layout->addWidget(buttons);
    viewer.resize(640, 480);
    viewer.exec();
  }
  return box.clickedButton() == send ? kProblemReportConsentAgreed : kProblemReportConsentDeclined;
}

}  // namespace

// Built on the first call and shared by all instances. The callbacks below call Hooks() when they
// run, so a later SetHooks also reaches panels that already exist.
TShellPanelHooks& TShellPanels::Hooks() {
  static TShellPanelHooks hooks = ShellDefaultHooks();
  return hooks;
}

// Gaps are filled from fresh defaults, not from the hooks in use: passing only fOpenUrl resets the
// other four, and an empty set restores the defaults. Callers can therefore call any hook without
// checking it.
void TShellPanels::SetHooks(TShellPanelHooks aHooks) {
  const TShellPanelHooks defaults = ShellDefaultHooks();
  if (!aHooks.fInformation) aHooks.fInformation = defaults.fInformation;
  if (!aHooks.fOpenUrl) aHooks.fOpenUrl = defaults.fOpenUrl;
  if (!aHooks.fHalt) aHooks.fHalt = defaults.fHalt;
  if (!aHooks.fShowAbout) aHooks.fShowAbout = defaults.fShowAbout;
  if (!aHooks.fShowWelcome) aHooks.fShowWelcome = defaults.fShowWelcome;
  Hooks() = std::move(aHooks);
}

// The window is the QObject parent and so deletes this object. The help path is joined without a
// separator, so AppPath() must end with one.
TShellPanels::TShellPanels(QMainWindow& aWindow, TActiveFormInfo& aInfo)
    : QObject(&aWindow), fWindow(aWindow), fInfo(aInfo),
      fHelpFile(TSystemUtils::AppPath() + kShellHelpFile) {
  fPreview = new TPreviewFrame(aInfo, nullptr);
  fTransform = new TTransformFrame(aInfo, nullptr);
  fBackground = new TBackgroundFrame(aInfo, nullptr);
  fFind = new TFindFrame(aInfo, nullptr);
  // The find panel searches through the overview's own search (its list,
  // its category scope and its restart question).
  fFind->fFindInFont = [](TFrameFont& aFrame, const std::string& aText, uint8_t aFields, uint8_t aAction,
                          uint8_t aScope, uint8_t aFlags) {
    // The argument order changes here: the panel gives action, scope, flags, while Find takes
    // flags, scope, action. The panel's numbers must be values of the two enums, as the casts do
    // not check them.
    aFrame.Find(aText, aFields, aFlags, static_cast<TSearchScope>(aScope), static_cast<TSearchPerformAction>(aAction));
  };
  fPreview->LoadSettings();
  fTransform->LoadSettings();

  // The callback is tested when the event comes, so the owner may set it after construction. The
  // layer is dropped; just the glyph's index goes on.
  fPreview->OnSelectGlyphLayer = [this](TGlyphContainer& aGlyph, const TBaseLayer*) {
    if (fSelectGlyph) fSelectGlyph(aGlyph.GlyphIndex());
  };
  fPreview->OnCopyText = [](const std::string& aText) {
    QApplication::clipboard()->setText(QString::fromStdString(aText));
  };
  fPreview->OnShowPanel = [this] {
    if (fShowPreviewPanel) fShowPreviewPanel();
  };
  fPreview->OnEditPreviewText = [this] {
    if (fEditPreviewText) fEditPreviewText();
  };
  fTransform->OnError = [](const std::string& aMessage) { Hooks().fInformation(aMessage); };
  fBackground->OnError = [](const std::string& aMessage) { Hooks().fInformation(aMessage); };
  // A cancelled file dialog gives an empty string.
  fBackground->fChoosePicture = [this] {
    return QFileDialog::getOpenFileName(&fWindow, QStringLiteral("Load Background Image"), QString(),
                                        QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.svg);;All Files (*)"))
        .toStdString();
  };
  fFind->OnHelp = [this](int) { HelpContents(); };
  // Set here so that the question is in place before FirstIdlePass starts the uploader.
  TExceptionUploader::SetConsentQuestion(ShellAskProblemReportConsent);
}

// The uploader ends with the main window: a request under way is given up.
TShellPanels::~TShellPanels() { TExceptionUploader::Stop(); }

// The test is for a set equal to mcMenu alone. With mcMenu by itself the transform and background
// panels are skipped; mcMenu together with another change refills all three, and so does an empty
// set. The preview receives the set itself and can choose what to update.
void TShellPanels::RefillPanels(TModelChanges aChanges) {
  const bool menuOnly = aChanges == TModelChanges{TModelChange::mcMenu};
  if (!menuOnly) {
    fTransform->SetData();
    fBackground->SetData();
  }
  fPreview->SetData(aChanges);
}

// Covers the same two panels whose settings the constructor loads.
void TShellPanels::SaveSettings() {
  fPreview->SaveSettings();
  fTransform->SaveSettings();
}

void TShellPanels::FirstIdlePass() {
  if (AppSettings().OnStartupShowWelcome && !fWelcome) {
    auto* form = new TWelcomeForm(&fWindow);
    // The parent keeps ownership of the form, while the flag makes it a window of its own instead
    // of a child drawn inside the main window.
    form->setWindowFlag(Qt::Window);
    form->fOpenHelp = [this] { HelpContents(); };
    form->Initialize();
    // Stored before the hook runs, so another idle pass during the hook does not make a second
    // form.
    fWelcome = form;
    Hooks().fShowWelcome(*form);
  }
  // Starts whether or not the welcome window was wanted.
  TExceptionUploader::Start(&fWindow);
}

QMenu* TShellPanels::CreateHelpMenu(QMenuBar& aBar) {
  QMenu* help = aBar.addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("miHelp"));
  auto item = [help](const char* aName, const char* aCaption) {
    QAction* action = help->addAction(QString::fromLatin1(aCaption));
    action->setObjectName(QString::fromLatin1(aName));
    return action;
  };
  connect(item("miHelpContents", "&Contents and Index"), &QAction::triggered, this, &TShellPanels::HelpContents);
  connect(item("miHelpUserManual", "User &Manual"), &QAction::triggered, this,
          [] { TSystemUtils::OpenUserManualPDF(); });
  // The update check belongs to the start-up window, which offers none yet.
  item("miHelpCheckforUpdates", "Check for &Updates")->setEnabled(false);
  help->addSeparator();
  connect(item("miHelpQuillstoneWebSite", "&Quillstone Web Site"), &QAction::triggered, this,
          [this] { OpenWebLink(0); });
  connect(item("miHelpOnlineSupport", "&Online Support"), &QAction::triggered, this, [this] { OpenWebLink(7); });
  help->addSeparator();
  QAction* reports = item("miHelpSendProblemReports", "Send &Problem Reports");
  reports->setCheckable(true);
  // The check mark is read from the settings each time the menu opens, because the consent
  // question can change them too. setChecked emits toggled but not triggered, so this refresh does
  // not call SetConsent.
  connect(help, &QMenu::aboutToShow, reports,
          [reports] { reports->setChecked(AppSettings().ProblemReportConsent == kProblemReportConsentAgreed); });
  // triggered carries the state after the click, so checking the item agrees and unchecking it
  // withdraws.
  connect(reports, &QAction::triggered, this, [](bool aOn) { TExceptionUploader::SetConsent(aOn); });
  help->addSeparator();
  connect(item("miHelpAbout", "&About"), &QAction::triggered, this, &TShellPanels::ShowAbout);
  return help;
}

void TShellPanels::AddFindActions(QWidget& aWindow) {
  const struct {
    const char* Name;
    const char* Caption;
    const char* Shortcut;
    TSearchPerformAction Action;
  } actions[] = {{"acSearchNext", "Find Ne&xt", "F3", TSearchPerformAction::spaFindNext},
                 {"acSearchPrevious", "Find Previous", "Shift+F3", TSearchPerformAction::spaFindPrevious}};
  for (const auto& a : actions) {
    auto* action = new QAction(QString::fromLatin1(a.Caption), &aWindow);
    action->setObjectName(QString::fromLatin1(a.Name));
    action->setShortcut(QKeySequence(QString::fromLatin1(a.Shortcut)));
    // The panel's Find takes the action as a byte; the fFindInFont callback turns it back into the
    // enum.
    const auto perform = static_cast<uint8_t>(a.Action);
    // With fFind as the context object the connection ends when the panel is destroyed, so the
    // shortcut cannot reach a dead panel.
    connect(action, &QAction::triggered, fFind, [this, perform] { fFind->Find(perform); });
    // The actions stand in no menu here; adding them to the window is what makes F3 and Shift+F3
    // work in it.
    aWindow.addAction(action);
  }
}

QMenu* TShellPanels::CreateDeveloperMenu(QMenuBar& aBar) {
  fDeveloperMenu = new QMenu(QStringLiteral("Developer Tools"), &aBar);
  fDeveloperMenu->setObjectName(QStringLiteral("miDevTools"));
  // Right-aligned: the menu sits in the bar's right corner.
  auto* corner = new QMenuBar(&aBar);
  corner->addMenu(fDeveloperMenu);
  aBar.setCornerWidget(corner, Qt::TopRightCorner);
  QAction* shown = fDeveloperMenu->menuAction();
  // The menu's own action controls whether its title shows in the bar. It starts hidden, so
  // showing the menu means making the returned menu's menuAction() visible.
  shown->setVisible(false);
  auto item = [this](const char* aName, const char* aCaption) {
    QAction* action = fDeveloperMenu->addAction(QString::fromLatin1(aCaption));
    action->setObjectName(QString::fromLatin1(aName));
    return action;
  };
  connect(item("miDevToolsHideDeveloperMenu", "Hide Developer Menu"), &QAction::triggered, shown,
          [shown] { shown->setVisible(false); });
  connect(item("miDevToolsVideoMode", "Video mode"), &QAction::triggered, this, [this, shown] {
    shown->setVisible(false);
    // A maximized or full-screen window is brought back to normal first, so that the size set next
    // takes effect.
    fWindow.showNormal();
    fWindow.resize(1920, 1080);
    fWindow.setWindowTitle(QString::fromLatin1(kShellProductCaption));
  });
  // No entry of this menu switches the collector on again.
  connect(item("miDevToolsDisableGarbageCollector", "Disable garbage collector"), &QAction::triggered, this,
          [] { SetGarbageCollectorActive(false); });
  connect(item("miDevToolsIncreaseFontSize", "Increase Font Size"), &QAction::triggered, this, [this] {
    const QFont font = fWindow.font();
    const QScreen* screen = fWindow.screen();
    // Reports the values without changing the font. The point size reads -1 when the font was set
    // in pixels, and 96 is given when the window has no screen.
    Hooks().fInformation(Format("Font %s %d %d %d",
                                {font.family().toStdString(), font.pointSize(), fWindow.logicalDpiX(),
                                 screen ? static_cast<int>(screen->logicalDotsPerInch()) : 96}));
  });
  connect(item("miDevToolsEnableAllToolbarIcons", "Enable All Toolbar Icons"), &QAction::triggered, this,
          [this] { EnableAllToolbarItems(&fWindow); });
  connect(item("miDevToolsBoink", "Boink!"), &QAction::triggered, this, [] { Hooks().fHalt(); });
  for (const auto& [name, caption] : {std::pair{"miDevToolsScreenshotMacro1", "Screenshot macro 1"},
                                      std::pair{"miDevToolsScreenshotMacro2", "Screenshot macro 2 (website)"},
                                      std::pair{"miDevToolsFontLog", "Font Log"},
                                      std::pair{"miDevToolsGenerateGlyphNames", "GN"},
                                      std::pair{"miDevToolsFontTesterAction", "Font Tester Action"}}) {
    QAction* action = item(name, caption);
    // Made into std::string so that == compares the characters; two plain char pointers would
    // compare addresses.
    if (std::string(name) == "miDevToolsFontLog" || std::string(name) == "miDevToolsGenerateGlyphNames")
      action->setVisible(false);
  }
  return fDeveloperMenu;
}

void TShellPanels::HelpContents() {
  // Checked first so that a missing file gives a message with its full path and no attempt to open
  // it.
  if (!std::filesystem::exists(fHelpFile)) {
    Hooks().fInformation(Format("%s could not open the help file %s.",
                                {std::string(kShellProductCaption), fHelpFile}));
    return;
  }
  Hooks().fOpenUrl(fHelpFile);
}

void TShellPanels::ShowAbout() {
  Hooks().fShowAbout(TAbstractAboutDialog::CreditsText());
  // Runs after the hook returns, which for a modal dialog means after it has closed.
  if (fRebuildCaption) fRebuildCaption();
}

// aKind is the number WebLinkAddress turns into an address; the Help menu uses 0 for the web site
// and 7 for online support.
void TShellPanels::OpenWebLink(int aKind) {
  Hooks().fOpenUrl(WebLinkAddress(aKind, false));
}

}  // namespace vf
