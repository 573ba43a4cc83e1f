// What the main window holds of the preview, transform, background and find
// panels, the Help and Developer Tools menus, the welcome dialog at the first
// idle pass and the problem-report uploader's start: made by the main window,
// which only hooks them up.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

#include "fontdata/fontdatatypes.h"

class QMainWindow;
class QMenu;
class QMenuBar;

namespace vf {

class TActiveFormInfo;
class TBackgroundFrame;
class TFindFrame;
class TPreviewFrame;
class TTransformFrame;
class TWelcomeForm;

// What the panels and menus ask the user or the desktop through;
// replaceable for tests.
struct TShellPanelHooks {
  // An information message with OK.
  std::function<void(const std::string& aMessage)> fInformation;
  // Opens a file or a link in the desktop's handler.
  std::function<bool(const std::string& aUrl)> fOpenUrl;
  // Ends the process at once ("Boink!").
  std::function<void()> fHalt;
  // The about box (modal) and the welcome dialog (modeless).
  std::function<void(const std::string& aCredits)> fShowAbout;
  std::function<void(TWelcomeForm& aForm)> fShowWelcome;
};

class TShellPanels : public QObject {
  Q_OBJECT
public:
  TShellPanels(QMainWindow& aWindow, TActiveFormInfo& aInfo);
  ~TShellPanels() override;

  static void SetHooks(TShellPanelHooks aHooks);
  static TShellPanelHooks& Hooks();

  TPreviewFrame* Preview() const { return fPreview; }
  TTransformFrame* Transform() const { return fTransform; }
  TBackgroundFrame* Background() const { return fBackground; }
  TFindFrame* Find() const { return fFind; }

  // The refill of the main window's refresh pass.
  void RefillPanels(TModelChanges aChanges);
  // At the main window's close.
  void SaveSettings();
  void FirstIdlePass();

  QMenu* CreateHelpMenu(QMenuBar& aBar);
  // "Find Next" (F3) and "Find Previous" (Shift+F3) on aWindow.
  void AddFindActions(QWidget& aWindow);
  QMenu* CreateDeveloperMenu(QMenuBar& aBar);
  QMenu* DeveloperMenu() const { return fDeveloperMenu; }

  // The help file beside the program.
  std::string HelpFileName() const { return fHelpFile; }
  void SetHelpFileName(const std::string& aFileName) { fHelpFile = aFileName; }
  void HelpContents();
  void ShowAbout();
  QPointer<TWelcomeForm> WelcomeForm() const { return fWelcome; }

  // Bound by the main window.
  std::function<void()> fRebuildCaption;
  std::function<void()> fShowPreviewPanel;
  std::function<void()> fEditPreviewText;
  std::function<void(int32_t aGlyphIndex)> fSelectGlyph;

private:
  void OpenWebLink(int aKind);

  QMainWindow& fWindow;
  TActiveFormInfo& fInfo;
  TPreviewFrame* fPreview = nullptr;
  TTransformFrame* fTransform = nullptr;
  TBackgroundFrame* fBackground = nullptr;
  TFindFrame* fFind = nullptr;
  QMenu* fDeveloperMenu = nullptr;
  QPointer<TWelcomeForm> fWelcome;
  std::string fHelpFile;
};

}  // namespace vf
