// Every enabled command of the main window's menus and toolbars, triggered
// as a user would with no font open, with Noto Sans open and with a glyph
// window on it active, every dialog answered with Cancel: none ends the
// program, and the window is still there. The commands that were enabled and
// did nothing now say why they cannot, work, or are disabled.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/advancededitform.h"
#include "app/fonttoolscommands.h"
#include "app/maincommands.h"
#include "app/mainwindow.h"
#include "app/shellpanels.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/ui/progressdialog.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "shelltest.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/overview/formposition.h"

namespace vf {
namespace {

// Keeps the addresses the desktop would have opened.
class TWalkUrlCatcher : public QObject {
  Q_OBJECT
public slots:
  void Open(const QUrl& aUrl) { fOpened.push_back(aUrl.toString().toStdString()); }

public:
  std::vector<std::string> fOpened;
};

// Answers what the commands show as a user who wants out: a message box by
// its Cancel or No button (an OK-only box by OK), any other dialog with
// Cancel, a popup menu closed. A progress dialog ends by itself. Keeps the
// message texts and the other dialogs' captions in order.
class TWalkAnswerer {
public:
  TWalkAnswerer() {
    QObject::connect(&fTimer, &QTimer::timeout, [this] { Answer(); });
    fTimer.start(10);
  }
  std::vector<std::string> fShown;
  // Set: the next dialog goes to this instead (true: answered).
  std::function<bool(QWidget& aModal)> fOverride;

private:
  void Answer() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
      return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || qobject_cast<TProgressDialog*>(modal)) return;
    if (fOverride && fOverride(*modal)) {
      fOverride = nullptr;
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      fShown.push_back(box->text().toStdString());
      for (QMessageBox::ButtonRole role : {QMessageBox::RejectRole, QMessageBox::NoRole, QMessageBox::AcceptRole})
        for (QAbstractButton* button : box->buttons())
          if (box->buttonRole(button) == role) {
            button->click();
            return;
          }
      box->done(QMessageBox::Cancel);
      return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      fShown.push_back("[" + dialog->windowTitle().toStdString() + "]");
      dialog->reject();
      return;
    }
    modal->close();
  }
  QTimer fTimer;
};

// No font; Noto Sans with its overview active; a glyph window on its "a"
// with every point, or every contour, selected.
enum class TWalkState { wsNoFont, wsFont, wsGlyphPoints, wsGlyphContours };

class CommandWalk : public ::testing::Test {
protected:
  void SetUp() override {
    test::UseQuietShellHome(fHome.fPath);
    TAppSettings& settings = AppSettings();
    settings.Recents().Clear();
    settings.SaveDialogInitialDirNew.clear();
    fNotoSans = test::SystemFont("truetype/noto/NotoSans-Regular.ttf");
    if (fNotoSans.empty()) GTEST_SKIP() << "fonts-noto-core is needed";
    fSavedRoutines = MainFormPositionRoutines();
    MainFormPositionRoutines().RestoreMainFormPosition = [](QWidget&) { return false; };
    MainFormPositionRoutines().SetDefaultMainFormBounds = [](QWidget& aForm) { aForm.setGeometry(40, 40, 1400, 900); };
    // The window asks through its own message boxes, which the answerer meets.
    TMainFormVellumforge::SetHooks({});
    // Nothing leaves the process: links, programs and the halt command are kept.
    TShellPanelHooks panelHooks;
    panelHooks.fOpenUrl = [this](const std::string& aUrl) {
      fUrls.fOpened.push_back(aUrl);
      return true;
    };
    panelHooks.fHalt = [this] { fHalted = true; };
    TShellPanels::SetHooks(panelHooks);
    TExternalLaunchers launchers = TExternalLaunchers::Desktop();
    launchers.fStartDetached = [this](const QString& aProgram, const QStringList&) {
      fUrls.fOpened.push_back(aProgram.toStdString());
      return true;
    };
    launchers.fOpenUrl = [this](const QUrl& aUrl) {
      fUrls.fOpened.push_back(aUrl.toString().toStdString());
      return true;
    };
    TFontToolsCommands::SetLaunchers(launchers);
    for (const char* scheme : {"file", "http", "https", "mailto"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &fUrls, "Open");
    fAnswerer = std::make_unique<TWalkAnswerer>();
    fWindow = std::make_unique<TMainFormVellumforge>();
    fWindow->show();
    QApplication::setActiveWindow(fWindow.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));
    QApplication::processEvents();
  }
  void TearDown() override {
    if (fWindow) {
      fWindow->CloseAllFonts(false, true);
      fWindow->close();
    }
    fWindow.reset();
    fAnswerer.reset();
    for (const char* scheme : {"file", "http", "https", "mailto"})
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    TFontToolsCommands::SetLaunchers(TExternalLaunchers::Desktop());
    TShellPanels::SetHooks({});
    MainFormPositionRoutines() = fSavedRoutines;
  }

  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  TFrameFont* Frame() {
    return fWindow->FontPanels().Count() > 0 ? fWindow->FontPanels().Items(0)->FrameFont() : nullptr;
  }
  // The window as the state asks, what the last command recorded undone.
  void Enter(TWalkState aState) {
    TFontPanels& panels = fWindow->FontPanels();
    if ((aState == TWalkState::wsNoFont && panels.Count() > 0) || panels.Count() > 1) {
      fWindow->CloseAllFonts(false, true);
      Settle();
    }
    if (aState == TWalkState::wsNoFont) {
      fWindow->UpdateCommandEnabling();
      return;
    }
    if (panels.Count() == 0) {
      fWindow->OpenFontFile(fNotoSans, -1);
      Settle();
    }
    ASSERT_EQ(panels.Count(), 1);
    TFrameFont& frame = *Frame();
    TActiveFormInfo& info = fWindow->ActiveFormInfo();
    if (aState == TWalkState::wsFont) {
      if (!info.IsFont() || info.fFrameFont != &frame) {
        fWindow->Tabs()->setCurrentWidget(&frame.Panel());
        Settle();
      }
      ASSERT_TRUE(info.IsFont());
    } else {
      const int32_t a = frame.fFontManager->FontContainer().GlyphIndexByName("a");
      if (frame.GlyphWindows().empty()) {
        fWindow->OpenGlyphWindow(frame, a, 0, &frame.Panel());
      } else if (info.FrameGlyph() != frame.GlyphWindows().front()) {
        fWindow->Tabs()->setCurrentWidget(frame.GlyphWindows().front()->DockPanel());
      }
      Settle();
      ASSERT_TRUE(info.IsGlyph());
      TFrameGlyph& window = *info.FrameGlyph();
      window.Controller()->SetGlyphMode(TGlyphMode::GM_None);
      if (window.GlyphIndex() != a) window.SelectGlyph(a);
    }
    if (const int steps = UndoCount(); steps > 0) {
      fWindow->Commands().Undo(steps);
      Settle();
    }
    if (aState == TWalkState::wsGlyphPoints || aState == TWalkState::wsGlyphContours) {
      TControllerGlyph& glyph = *info.FrameGlyph()->Controller();
      glyph.SetSelectionMode(aState == TWalkState::wsGlyphPoints ? TElementSelectionMode::smPoint
                                                                 : TElementSelectionMode::smElement);
      glyph.SelectAll();
      fWindow->UpdateMenuAndToolWindows({TModelChange::mcElementSelection});
    }
    fWindow->UpdateCommandEnabling();
  }
  // A command and the menu items and drop-down buttons it sits under.
  struct TWalkCommand {
    QPointer<QAction> fAction;
    std::vector<QPointer<QAction>> fUnder;
    // The user reaches it: it and everything it sits under are enabled.
    bool Reachable() const {
      if (!fAction || !fAction->isEnabled()) return false;
      for (const QPointer<QAction>& above : fUnder)
        if (!above || !above->isEnabled()) return false;
      return true;
    }
  };
  // Every command of the menu bar's menus (each filled as it is about to
  // show) and of the toolbars, with their drop-down menus; each once. The
  // developer menu, hidden in the bar's corner, is not the user's.
  std::vector<TWalkCommand> Commands() {
    std::vector<TWalkCommand> found;
    std::set<QAction*> seen;
    std::vector<QPointer<QAction>> under;
    std::function<void(QAction*)> add = [&](QAction* aAction) {
      if (!aAction || aAction->isSeparator() || qobject_cast<QWidgetAction*>(aAction) || !seen.insert(aAction).second)
        return;
      // A toolbar button with a drop-down is a command itself.
      if (!aAction->menu() || qobject_cast<QToolBar*>(aAction->parent())) found.push_back({aAction, under});
      if (QMenu* menu = aAction->menu()) {
        emit menu->aboutToShow();
        under.emplace_back(aAction);
        for (QAction* item : menu->actions()) add(item);
        under.pop_back();
      }
    };
    for (QAction* menu : fWindow->menuBar()->actions()) add(menu);
    for (QToolBar* bar : fWindow->Toolbars())
      for (QAction* action : bar->actions()) add(action);
    return found;
  }
  // Triggers every enabled command in aState, the state entered again before
  // each; Exit comes last.
  void Walk(TWalkState aState) {
    Enter(aState);
    if (HasFatalFailure()) return;
    QPointer<QAction> exit;
    int triggered = 0;
    for (const TWalkCommand& command : Commands()) {
      if (!command.fAction) continue;
      const std::string name = command.fAction->objectName().toStdString();
      if (name == "miFileExit") {
        exit = command.fAction;
        continue;
      }
      Enter(aState);
      if (HasFatalFailure()) return;
      if (!command.Reachable()) continue;
      QAction& action = *command.fAction;
      SCOPED_TRACE(name + " \"" + action.text().toStdString() + "\"");
      try {
        action.trigger();
        Settle();
      } catch (const std::exception& e) {
        ADD_FAILURE() << "threw " << e.what();
      }
      ++triggered;
      ASSERT_FALSE(fHalted);
      ASSERT_TRUE(fWindow->isVisible());
      // Windows a command opened beside the main one close again.
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top != fWindow.get() && top->isVisible() && qobject_cast<QDialog*>(top)) top->close();
    }
    EXPECT_GT(triggered, 20);
    if (exit && exit->isEnabled()) {
      Enter(aState);
      exit->trigger();
      Settle();
    }
  }
  QAction* Command(const char* aName) { return fWindow->findChild<QAction*>(QString::fromLatin1(aName)); }
  // Triggers the command and gives what it showed.
  std::vector<std::string> Run(const char* aName) {
    QAction* action = Command(aName);
    EXPECT_NE(action, nullptr) << aName;
    if (!action) return {};
    fWindow->UpdateCommandEnabling();
    EXPECT_TRUE(action->isEnabled()) << aName;
    const size_t before = fAnswerer->fShown.size();
    action->trigger();
    Settle();
    return {fAnswerer->fShown.begin() + static_cast<std::ptrdiff_t>(before), fAnswerer->fShown.end()};
  }
  int UndoCount() { return static_cast<int>(Frame()->fFontManager->UndoRedoRepeat().UndoList().Count()); }

  test::TScratch fHome{"commandwalk-home"};
  std::string fNotoSans;
  TMainFormPositionRoutines fSavedRoutines;
  TWalkUrlCatcher fUrls;
  bool fHalted = false;
  std::unique_ptr<TWalkAnswerer> fAnswerer;
  std::unique_ptr<TMainFormVellumforge> fWindow;
};

TEST_F(CommandWalk, EveryEnabledCommandWithoutAFont) { Walk(TWalkState::wsNoFont); }

TEST_F(CommandWalk, EveryEnabledCommandOnNotoSans) { Walk(TWalkState::wsFont); }

TEST_F(CommandWalk, EveryEnabledCommandInAGlyphWindowWithItsPointsSelected) { Walk(TWalkState::wsGlyphPoints); }

TEST_F(CommandWalk, EveryEnabledCommandInAGlyphWindowWithItsContoursSelected) { Walk(TWalkState::wsGlyphContours); }

TEST_F(CommandWalk, ExportNeedsAFont) {
  Enter(TWalkState::wsNoFont);
  for (const char* name : {"btnExportSettings", "btnExportAsTTF", "btnExportAsWOFF", "btnExportAll",
                           "miFileExportSettings", "miFileExportTTF", "miFileExportWoff", "miFileExportExportAll"}) {
    ASSERT_NE(Command(name), nullptr) << name;
    EXPECT_FALSE(Command(name)->isEnabled()) << name;
  }
  Enter(TWalkState::wsFont);
  for (const char* name : {"btnExportSettings", "btnExportAsTTF", "btnExportAsWOFF", "btnExportAll"})
    EXPECT_TRUE(Command(name)->isEnabled()) << name;
}

// The automatic metrics open their wizard (cancelled: nothing changes); the
// desktop test opens its window on the font installed under its test name.
TEST_F(CommandWalk, AutoMetricsAndTheDesktopTestOpenTheirWindows) {
  Enter(TWalkState::wsFont);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(Run("miToolsAutoMetrics"), std::vector<std::string>{"[Automatic Metrics Wizard]"});
  const std::vector<std::string> shown = Run("miFontTestTTFOTF");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("[Noto Sans1", 0), 0u) << shown[0];
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(CommandWalk, EditSvgEditsTheGlyphsSvgDocument) {
  Enter(TWalkState::wsGlyphContours);
  ASSERT_FALSE(HasFatalFailure());
  TFrameGlyph& window = *fWindow->ActiveFormInfo().FrameGlyph();
  TControllerGlyph& glyph = *window.Controller();
  glyph.SetSelectionMode(TElementSelectionMode::smColorSVG);
  QMenu* menu = window.CanvasContextMenu(QPoint(100, 100));
  ASSERT_NE(menu, nullptr);
  QAction* edit = nullptr;
  std::function<void(QMenu&)> look = [&](QMenu& aMenu) {
    for (QAction* action : aMenu.actions()) {
      if (action->objectName() == QStringLiteral("miEditSvg")) edit = action;
      if (action->menu()) look(*action->menu());
    }
  };
  look(*menu);
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->isEnabled());
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect x=\"0\" y=\"-700\" width=\"500\" height=\"700\"/></svg>";
  std::string title, shownText;
  fAnswerer->fOverride = [&](QWidget& aModal) {
    auto* editor = qobject_cast<TAdvancedEditForm*>(&aModal);
    if (!editor) return false;
    title = editor->windowTitle().toStdString();
    shownText = editor->Text();
    editor->Memo1->setPlainText(QString::fromStdString(svg));
    QTest::mouseClick(editor->btnOK, Qt::LeftButton);
    return true;
  };
  const std::string before = glyph.ColorSVGText();
  const int steps = UndoCount();
  edit->trigger();
  Settle();
  EXPECT_EQ(title, "Edit SVG");
  EXPECT_EQ(shownText, before);
  EXPECT_EQ(glyph.ColorSVGText(), svg);
  EXPECT_EQ(UndoCount(), steps + 1);
}

}  // namespace
}  // namespace vf

#include "commandwalk_test.moc"
