// The program's main window: the document tabs of the open fonts, thirteen
// dockable tool panels, the menu bar, seven toolbars and the status bar; the
// active-window record every command goes through, the busy bracket, the
// commit of panel edits, the refresh pass after model changes, and the queue
// of files to open.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/commandlineargs.h"
#include "fontdata/fontdatatypes.h"
#include "foundation/languagemanager.h"
#include "foundation/ui/baseform.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/overview/fontpanels.h"
#include "fontdata/fontdatatypes.h"

class QColor;
class QDockWidget;
class QLabel;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QTabWidget;
class QToolBar;

namespace vf {

class IApplicationProcessListener;
class TAnchorManagerFrame;
class TDocumentTabBar;
class TFileCommands;
class TFontMaster;
class TFontToolsCommands;
class TFrameGlyphMembers;
class TMainCommands;
class TFrameMasters;
class TFramePalette;
class TFrameValidation;
class TGlyphPropertiesFrame;
class TSampleGlyphListView;
class TShellPanels;
class TToolPanelFrame;
class TTrueTypeFontManager;
class TVarCoordinates;
class TVarInstance;
class TVariationBox;

// The key of the toolbar positions in the per-user key store.
inline constexpr const char* kToolbarPositionKey = "Software\\Quillstone\\Vellumforge\\15.0\\Position\\Toolbars";
inline constexpr const char* kLayoutFileName = "layout.xml";
// Docking sites and floating panels larger than this come back 200 by 200.
inline constexpr int kMaxDockSiteSize = 20000;

// What the window asks the user through; replaceable for tests.
struct TMainFormHooks {
  std::function<TMsgDlgBtn(const std::string& aMessage, TMsgDlgType aType, TMsgDlgButtons aButtons)> fMessage;
  // The confirmation before opening aCount files: true for Yes; aDontShowAgain
  // receives the check box.
  std::function<bool(int aCount, bool& aDontShowAgain)> fConfirmOpenFonts;
  // The project save dialog: the chosen file name, empty for Cancel.
  std::function<std::string(const std::string& aFolder, const std::string& aProposedName)> fSaveProjectName;
};

// The commands the glyph properties panel's fields commit to the active
// font's controller.
struct TPanelCommands {
  std::function<void(TTrueTypeFontManager& aManager, TGlyphProperty aProperty, const std::string& aText)>
      fGlyphPropertyChange;
  // The controller's own commands, which the main window uses unless told otherwise.
  static TPanelCommands ControllerCommands();
};

class TMainFormVellumforge : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainFormVellumforge(QWidget* aParent = nullptr);
  ~TMainFormVellumforge() override;

  static void SetHooks(TMainFormHooks aHooks);
  static void SetPanelCommands(TPanelCommands aCommands);

  // The program's arguments, handed to the command-line handler at the first
  // idle pass.
  void SetStartupArguments(std::vector<std::string> aArgs) { fStartupArgs = std::move(aArgs); }

  // --- layout
  void DockAsTabbedDoc(QWidget* aPanel, TDockPanelFont* aFontPanel);
  void UpdatePanelCaption(QDockWidget* aPanel, const std::string& aCaption);
  void UpdatePanelCaptionProject(QDockWidget* aPanel, const std::string& aCaption);
  void ToggleGlyphPropertiesVisiblity();
  void ShowProgressBar(bool aShow);
  void TogglePanel(QDockWidget* aPanel, bool aShowOnly);
  void ToggleToolbar(QToolBar* aToolbar);
  void ApplyToolbarLock();
  void ApplyTheme();
  // Closes the font windows right to left until one refuses; true when all
  // closed.
  bool CloseAllFonts(bool aSaveList, bool aForce);
  // Gives every panel and toolbar its place in the design layout.
  void ApplyDesignLayout();
  bool LoadDockLayout();
  void SaveDockLayout();
  void LoadToolbarPositions();
  void SaveToolbarPositions();

  // --- routing
  TTrueTypeFontManager* ActiveFontManager() const;
  TActiveFormInfo& ActiveFormInfo() { return fActiveFormInfo; }
  // The enabling pass over every command of the menus and toolbars.
  void UpdateCommandEnabling();
  void UpdateMenuAndToolWindows(TModelChanges aChanges);
  void NotifyModelChanges(TModelChanges aChanges);
  void ForceProcessControl() { CommitControlEdit(true); }
  void BeginBusy();
  void EndBusy();
  bool IsBusy() const { return fIgnoreControlChangeCount > 0; }
  void InvalidateActiveFont();
  void UpdateAllFontWindows() { fFontPanels.UpdateFrameFonts(); }
  void SelectGlyph(int32_t aIndex);
  // The active font shows a master, a named instance's location or any
  // location (a master when one sits exactly there, else an interpolation).
  void SetMaster(TFontMaster* aMaster);
  void SetVarInstance(const TVarInstance& aInstance);
  void SetLocation(const TVarCoordinates& aCoordinates);
  // The next (1) or previous (0) master after the one shown.
  void LayerChange(int aDirection);
  // Repaint the glyph windows of the active font, or of every font.
  void UpdateActiveGlyphForms();
  void UpdateAllGlyphForms();
  void OpenFontFile(const std::string& aFileName, int32_t aIndex);
  TDockPanelFont* CreateFontWindow(std::unique_ptr<TTrueTypeFontManager> aManager, bool aIsTemplate);
  // Opens a glyph window of aFrame's font on glyph aGlyphIndex (none past
  // the font's limit of windows), its tab aPosition places after
  // aParentTab's; BindGlyphWindowHost makes aFrame open its windows so.
  TDockPanelGlyph* OpenGlyphWindow(TFrameFont& aFrame, int32_t aGlyphIndex, int aPosition, QWidget* aParentTab);
  void BindGlyphWindowHost(TFrameFont& aFrame);
  // Adds each entry to the queue (duplicates are ignored).
  void QueueFiles(const std::vector<std::string>& aEntries);
  const std::deque<std::string>& FilesToBeOpened() const { return fFilesToBeOpened; }
  bool SaveToProject(TFrameFont& aFrame, bool aSaveAs);
  // The folder a font's project or export is saved to by default.
  static std::string SaveFolderOfFont(const std::string& aFileName);
  // The overview selection's image import and paste, inside the busy
  // bracket; the import gives the helper's result (false without one).
  bool FrameFontImportFromFiles(const std::vector<int32_t>& aGlyphIndexes, const std::vector<std::string>& aFileNames);
  void FrameFontPaste();
  // The theme's colours on the menu bar, the toolbars and the tab bar; the
  // panels and font windows are told the style changed.
  void ApplyThemeColours();
  // The tag colour framing tab aIndex: a glyph window's valid glyph with a
  // tag; else invalid.
  QColor TabFrameColour(int aIndex) const;
  // Enter commits and Escape reverts the edit fields, combo boxes and number
  // boxes inside aComponent.
  void SetAllGenericKeyPress(QWidget* aComponent);
  // The idle pass: deferred refresh, first-time work, the open-files timer.
  void IdlePass();
  void OpenFilesTimer();

  // The Edit, Insert and View commands and the enabling pass.
  TMainCommands& Commands() const { return *fCommands; }

  // --- what the tests look at
  TFontPanels& FontPanels() { return fFontPanels; }
  QTabWidget* Tabs() const { return ChromeTabs1; }
  TDocumentTabBar* DocumentTabBar() const { return fDocumentTabBar; }
  QDockWidget* Panel(const char* aObjectName) const;
  std::vector<QDockWidget*> Panels() const { return fPanels; }
  std::vector<QToolBar*> Toolbars() const { return fToolbars; }
  QMenu* ReopenMenu() const { return fReopenMenu; }
  TFileCommands& FileCommands() const { return *fFileCommands; }
  TGlyphPropertiesFrame* GlyphPropertiesFrame() const { return GlyphPropertiesFrame1; }
  TShellPanels* ShellPanels() const { return fShellPanels; }
  TFontPropertiesFrame* FontPropertiesFrame() const { return fFontPropertiesFrame; }
  int PanelRefreshCount() const { return fPanelRefreshCount; }
  bool Available() const { return fAvailable; }
  void TabNext();
  void TabPrevious();
  void RebuildReopenMenu();
  // The Font and Tools menus' commands.
  TFontToolsCommands& FontToolsCommands() const { return *fFontToolsCommands; }

protected:
  void showEvent(QShowEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;
  void closeEvent(QCloseEvent* aEvent) override;
  void dragEnterEvent(QDragEnterEvent* aEvent) override;
  void dropEvent(QDropEvent* aEvent) override;
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
  QMenu* createPopupMenu() override;

private:
  struct TActiveControlInfo {
    TTrueTypeFontManager* FontManager = nullptr;
    QPointer<QWidget> Control;
  };

  // aScrollable: the content scrolls inside the panel, so that a panel with
  // many rows does not make the window larger than the screen.
  QDockWidget* AddPanel(const char* aName, const std::string& aCaption, QWidget* aContent, bool aScrollable = false);
  QToolBar* AddToolbar(const char* aName, const std::string& aCaption);
  void CreateMenus();
  void CreateHiddenTagItems();
  void LayoutStatusBar();
  void CreateToolbarContents();
  void CreateStatusBar();
  void AfterConstruction();
  void HandleCommandLine(TCommandLineArgsSource aSource, const std::vector<std::string>& aArgs);
  void ScheduleIdlePass();
  void CommitControlEdit(bool aForce);
  void CommitControl(QWidget* aControl);
  void FocusChanged(QWidget* aOld, QWidget* aNow);
  void ActiveWindowChanged(QWidget* aFocus);
  void TabChanged(int aIndex);
  void FontPanelDestroyed(TDockPanelFont& aPanel);
  void FontPanelCloseRequest(TDockPanelFont& aPanel);
  void UpdateCaption();
  void UpdateTabCaptions();
  void RefillPanels(TModelChanges aChanges);
  void BringPanelOnScreen(QDockWidget* aPanel);
  void FloatDefaultPanels();
  // Where the floating Find panel first shows inside aArea.
  QRect FindPanelRect(const QRect& aArea) const;
  // Widens (beside the documents) or heightens (below them) a docked panel
  // to what its contents ask for.
  void FitPanelToContents(QDockWidget* aPanel);
  // The size a panel's contents ask for, scrolling panels included.
  static QSize PanelContentsHint(const QDockWidget& aPanel);
  // Moves the window into the work area when its frame reaches beyond it.
  void KeepOnScreen();
  TMsgDlgBtn Message(const std::string& aMessage, TMsgDlgType aType, TMsgDlgButtons aButtons);

  // Panels, toolbars, tabs and the status bar.
  QDockWidget* dpFontProperties = nullptr;
  QDockWidget* dpMasters = nullptr;
  QDockWidget* dpVariations = nullptr;
  QDockWidget* dpGlyphProperties = nullptr;
  QDockWidget* dpTransform = nullptr;
  QDockWidget* dpValidation = nullptr;
  QDockWidget* dpPreview = nullptr;
  QDockWidget* dpBackground = nullptr;
  QDockWidget* dpSamples = nullptr;
  // The Samples panel's list, its font read when the panel is first shown.
  TSampleGlyphListView* fSampleList = nullptr;
  bool fSampleListLoaded = false;
  void LoadSampleList();
  QDockWidget* dpAnchors = nullptr;
  QDockWidget* dpPalette = nullptr;
  QDockWidget* dpGlyphMembers = nullptr;
  QDockWidget* dpFind = nullptr;
  std::vector<QDockWidget*> fPanels;
  QToolBar* tbStandard = nullptr;
  QToolBar* tbTools = nullptr;
  QToolBar* tbDrawing = nullptr;
  QToolBar* tbOverview = nullptr;
  QToolBar* tbGlyph = nullptr;
  QToolBar* tbGrid = nullptr;
  QToolBar* tbAlignment = nullptr;
  std::vector<QToolBar*> fToolbars;
  QTabWidget* ChromeTabs1 = nullptr;
  TDocumentTabBar* fDocumentTabBar = nullptr;
  QStackedWidget* fDocuments = nullptr;
  QLabel* fNoFontsHint = nullptr;
  QLabel* sbp1 = nullptr;
  QLabel* sbp2 = nullptr;
  QLabel* sbp3 = nullptr;
  QWidget* sppnl = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QMenu* fReopenMenu = nullptr;
  TFileCommands* fFileCommands = nullptr;  // a child of the window
  QMenu* fPanelsMenu = nullptr;
  QMenu* fToolbarsMenu = nullptr;
  QTimer tmrOpenFiles;

  TFontPropertiesFrame* fFontPropertiesFrame = nullptr;
  TFrameMasters* FrameMasters1 = nullptr;
  TVariationBox* fVariationBox = nullptr;
  TGlyphPropertiesFrame* GlyphPropertiesFrame1 = nullptr;
  TFrameValidation* FrameValidation1 = nullptr;
  TAnchorManagerFrame* AnchorManagerFrame1 = nullptr;
  TFramePalette* FramePalette1 = nullptr;
  TFrameGlyphMembers* FrameGlyphMember1 = nullptr;
  // The preview, transform, background and find panels and the Help menu.
  TShellPanels* fShellPanels = nullptr;

  std::unique_ptr<TMainCommands> fCommands;
  TActiveFormInfo fActiveFormInfo;
  TFontPanels fFontPanels;
  TFontToolsCommands* fFontToolsCommands = nullptr;
  std::map<TDockPanelFont*, std::unique_ptr<TTrueTypeFontManager>> fFontManagers;
  std::vector<std::shared_ptr<IApplicationProcessListener>> fProgressListeners;
  TActiveControlInfo fActiveControlInfo;
  std::deque<std::string> fFilesToBeOpened;
  std::vector<std::string> fStartupArgs;
  std::string fCaptionBase;
  int fIgnoreControlChangeCount = 0;
  int fPanelRefreshCount = 0;
  TModelChanges fSelectionUpdateChanges;
  bool fSelectionUpdateRequired = false;
  bool WeAreOpeningAFontFile = false;
  bool OpeningFontFiles = false;
  bool AlreadyInOnIdle = false;
  bool fIdlePassScheduled = false;
  bool fUpdatingPanels = false;
  bool fIsFirstTime = true;
  bool fAvailable = false;
  bool fNotFirstShow = false;
  bool fDestroying = false;
};

}  // namespace vf
