// The File menu's commands: new fonts from the built-in templates, opening
// files and installed fonts, saving all projects, the desktop and web
// exports with their settings dialog, and the Glyphs, UFO and designspace
// exports. Every dialog they show and every question they ask goes through
// replaceable hooks, so that tests can answer them.
#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/languagemanager.h"
#include "foundation/ui/baseform.h"

class QDialog;
class QMenu;
class QToolBar;
class QWidget;

namespace vf {

class TDockPanelFont;
class TMainFormVellumforge;
class TTrueTypeFontManager;

struct TFileCommandHooks {
  // Shows a dialog modally and gives its result; tests fill it and answer.
  std::function<int(QDialog& aDialog)> fExec;
  // The folder chooser: the chosen folder, or empty for Cancel.
  std::function<std::string(const std::string& aStart, const std::string& aTitle)> fSelectFolder;
  // The open dialog: the chosen files, none for Cancel.
  std::function<std::vector<std::string>(const std::string& aFolder)> fOpenFiles;
  // A save dialog: the chosen file, empty for Cancel.
  std::function<std::string(const std::string& aTitle, const std::string& aFilter, const std::string& aFolder,
                            const std::string& aName)>
      fSaveFile;
  std::function<TMsgDlgBtn(const std::string& aMessage, TMsgDlgType aType, TMsgDlgButtons aButtons)> fMessage;
};
void SetFileCommandHooks(TFileCommandHooks aHooks);

int ExecFileCommandDialog(QDialog& aDialog);
TMsgDlgBtn FileCommandMessage(const std::string& aMessage, TMsgDlgType aType, TMsgDlgButtons aButtons,
                              QWidget* aParent = nullptr);

// A folder that fonts are installed from: the user's fonts folder, a folder
// the font configuration lists, or any folder inside one of them.
bool IsInstalledFontsFolder(const std::string& aFolder);
// Asks for a target folder starting at aFolder. A chosen folder that does
// not exist, or an installed-fonts folder, is refused with a message; false
// then and on Cancel. On success aFolder holds the choice.
bool ChooseTargetFolder(std::string& aFolder, const std::string& aTitle, QWidget* aParent = nullptr);
// A name from font or project data as one file-name component: separators,
// control characters and what file names cannot hold are dropped; "." and
// ".." and an empty result become the exporter's default name.
std::string SafeFileNameComponent(const std::string& aName);
// What the status bar says after an export wrote aFiles: the folder, then
// the file names; empty when nothing was written.
std::string ExportedFilesText(const std::vector<std::string>& aFiles);

// The built-in template font of a subfamily (1 Regular, 2 Italic, 3 Bold,
// 4 Bold Italic); empty for any other value.
QByteArray TemplateFontData(int aSubfamily);

class TFileCommands : public QObject {
  Q_OBJECT
public:
  explicit TFileCommands(TMainFormVellumforge& aWindow);
  ~TFileCommands() override;

  // The File menu's New and Open entries before aOpenBefore, the others
  // before aBefore; and the Standard toolbar's buttons.
  void AddMenuItems(QMenu& aFile, QAction* aOpenBefore, QAction* aBefore);
  void AddToolbarButtons(QToolBar& aStandard);

  // "New": the new-font dialog, then a font from its template.
  void NewFont();
  // A font from template bytes, named "Font%d.ttf" with the next count; on a
  // failed load the error is shown, nothing is created and the count stays.
  std::unique_ptr<TTrueTypeFontManager> LoadTemplateFont(const QByteArray& aTemplate, bool aQuadratic,
                                                         bool aIncludeOutlines);
  int TemplateCount() const { return fTemplateCount; }
  void OpenFiles();
  void OpenInstalledFonts();
  void SaveAll();
  // The settings dialog in its plain style for the active font.
  void ExportSettings();
  // The active overview's font or the active glyph window's layer, through
  // the print dialogs.
  void Print();
  // A desktop (aWeb false) or web export; the settings dialog comes first
  // when aDemandDialog, when the stored folder cannot be used, or when it
  // came with a project read from disk and was not yet confirmed.
  bool ExportFont(TDockPanelFont& aPanel, bool aWeb, bool aDemandDialog);
  void ExportActive(bool aDesktop, bool aWeb, bool aDemandDialog);
  void ExportAllFonts(bool aDesktop, bool aWeb);
  void ExportGlyphs();
  void ExportUFO();
  void ExportDesignspace();

private:
  TDockPanelFont* ActivePanel() const;
  // aWork inside the window's busy bracket; an error it raises is shown.
  bool RunBusy(const std::function<bool()>& aWork);
  void AfterSourceExport(TDockPanelFont& aPanel, const std::string& aTarget);

  TMainFormVellumforge& fWindow;
  int fTemplateCount = 0;
};

}  // namespace vf
