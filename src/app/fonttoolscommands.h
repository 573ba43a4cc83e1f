// TFontToolsCommands: the Font and Tools menus of the main window and what
// the masters panels reach through the window: the font-level dialogs and
// tools of the active font, sorting and glyph names, masks, the settings and
// options dialogs, collection extraction and the external programs; the
// add-master and add-layer popups and the compatibility display toggles.
// Every command has an enable condition (EnableCondition) for the window's
// enabling pass; a command run while its condition is false does nothing.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/languagemanager.h"

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;

namespace vf {

class TFontContainer;
class TFontMaster;
class TMainFormVellumforge;
class TTrueTypeFontManager;
enum class TMsgDlgType : uint8_t;

// How the commands start other programs and open documents; replaceable for
// tests.
struct TExternalLaunchers {
  std::function<bool(const QString& aProgram, const QStringList& aArguments)> fStartDetached;
  std::function<bool(const QUrl& aUrl)> fOpenUrl;
  // The program's path when it is on the PATH, else empty.
  std::function<std::string(const std::string& aName)> fFindProgram;
  std::function<TMsgDlgBtn(const std::string& aMessage, TMsgDlgType aType, TMsgDlgButtons aButtons)> fMessage;
  // QProcess::startDetached, QDesktopServices::openUrl, the PATH search and
  // the localized message box.
  static TExternalLaunchers Desktop();
};

// The compatibility display options after toggling aOption: removed when it
// is set; else added with copVisible, copAllMasters and copIncompatible
// excluding each other.
TCompatibilityOptions ToggledCompatibility(TCompatibilityOptions aOptions, TCompatibilityOption aOption);

// The settings' outline validation thresholds and detection switches into the
// model's process-wide validation limits and parameters.
void ApplyValidationLimits();

// The character-map programs looked for, in order.
inline constexpr const char* kCharMapPrograms[] = {"gucharmap", "kcharselect"};

class TFontToolsCommands : public QObject {
  Q_OBJECT
public:
  explicit TFontToolsCommands(TMainFormVellumforge& aWindow);
  ~TFontToolsCommands() override;

  static void SetLaunchers(TExternalLaunchers aLaunchers);
  static TExternalLaunchers& Launchers();

  // Adds the "Font" and "Tools" menus to the bar.
  void CreateMenus(QMenuBar* aBar);
  // Adds the Tools toolbar's buttons of these commands (after CreateMenus).
  void FillToolsToolbar(QToolBar* aToolbar);
  QMenu* FontMenu() const { return fFontMenu; }
  QMenu* ToolsMenu() const { return fToolsMenu; }
  // The command of that object name (miToolsOptions, acMaskSetAsMask, ...), or none.
  QAction* Action(const QString& aName) const;
  // Whether the command can run now; true for names this object does not know.
  bool CommandEnabled(const QString& aName) const;
  std::function<bool()> EnableCondition(const QString& aName) const;
  // Enables every command by its condition.
  void ApplyEnabling();

  // The enable conditions the commands share.
  bool HasActiveFont() const;
  bool OverviewActive() const;
  bool GlyphWindowActive() const;
  bool OverviewOrGlyphActive() const { return OverviewActive() || GlyphWindowActive(); }

  // --- the external programs
  // A program is started, a document opened; a missing file is told.
  void LaunchExternal(const std::string& aLocation, const std::string& aTitle);
  void LaunchFontsFolder();
  void LaunchCharMap();
  // The first character-map program on the PATH, else empty.
  std::string CharMapProgram() const;
  // Custom 1 to 3 are visible when their location is set, with their titles.
  void RefreshCustomItems();

  // --- the masters panels' entry points
  void FillAddMasterPopup(QMenu& aMenu);
  void FillAddOutlineLayerPopup(QMenu& aMenu);
  void DoAddNewMaster();
  void DoAddNewMasterFromLayer();
  void DoAddMaster(TFontMaster* aMaster);
  void DoAddMasters(TFontContainer* aFont);
  void DoAddLayer(TFontMaster* aMaster);
  void ToggleCompatibility(TCompatibilityOption aOption);

  // --- commands with a dialog of their own
  void ConvertToSymbol();
  void ShowGridOptions();
  void ShowGuideLinesOptions();
  void ShowMetricsOptions();
  // The options dialog at aPage (-1: the stored page).
  void ShowOptions(int aPage = -1);
  void ConfigureExternals();
  void ExtractFromCollection();

  // The preview texts the options dialog edits and where they are saved;
  // replaceable for tests (by default the reference data's list).
  std::function<std::vector<std::string>&()> fPreviewTexts;
  // Runs after the options dialog's OK (the preview box of the window takes
  // the new list).
  std::function<void()> fPreviewTextsChanged;

private:
  QAction* AddCommand(QMenu* aMenu, const char* aName, const char* aCaption, std::function<bool()> aEnabled,
                      std::function<void()> aRun);
  void Bracketed(const std::function<void(TTrueTypeFontManager&)>& aRun);
  void RunOnFont(const std::function<void(TTrueTypeFontManager&)>& aRun);
  void AfterSettingsDialog();
  void SavePreviewTexts();
  TTrueTypeFontManager* Manager() const;
  TTrueTypeFontManager* ManagerOfContainer(const TFontContainer* aFont) const;

  TMainFormVellumforge& fWindow;
  QMenu* fFontMenu = nullptr;
  QMenu* fToolsMenu = nullptr;
  std::map<QString, QAction*> fActions;
  std::map<QString, std::function<bool()>> fConditions;
  QAction* fCustom[3] = {nullptr, nullptr, nullptr};
};

}  // namespace vf
