/*
 * Builds and runs the program's main window: document tabs, dock panels, toolbars, menus and
 * status bar, and the opening, saving and closing of fonts. Files to open wait in one queue, which
 * the idle pass and a timer hand on to OpenFontFile and CreateFontWindow. The panels follow
 * fActiveFormInfo: focus and tab changes go through ActiveWindowChanged, model events through
 * NotifyModelChanges, and both lead to UpdateMenuAndToolWindows, which refills panels and command
 * states. CommitControlEdit stores a pending field edit when a busy bracket opens or the focus
 * moves. The constructor registers process-wide callbacks that the destructor takes back.
 */
#include "app/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "app/designerhooks.h"
#include "app/documenttabs.h"
#include "app/filecommands.h"
#include "app/shellpanels.h"
#include "app/previewpanel.h"
#include "app/toolpanelforms.h"
#include "app/fontdocumentservices.h"
#include "app/fonttoolscommands.h"
#include "app/fontpropertieshooks.h"
#include "app/glyphpropertiesbuttons.h"
#include "app/imagelists.h"
#include "app/maincommands.h"
#include "app/startup.h"
#include "app/taskbar.h"
#include "app/themes.h"
#include "app/versioninfo.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/namingrules.h"
#include "foundation/applicationprogress.h"
#include "foundation/appsettings.h"
#include "foundation/exceptionhandler.h"
#include "foundation/format.h"
#include "foundation/garbagecollector.h"
#include "foundation/snippets.h"
#include "foundation/systemutils.h"
#include "foundation/ui/baseform.h"
#include "platform/fontfaces.h"
#include "ui/overview/glyphlistview.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/keystore.h"
#include "platform/threadnames.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "fontdata/tagsettings.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/palettepanel.h"
#include "ui/glyphedit/toolpanels.h"
#include "ui/glyphedit/variationbox.h"
#include "ui/overview/categorytree.h"
#include "ui/overview/fontoverviewselection.h"
#include "ui/overview/formposition.h"
#include "variation/baselayer.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"
#include "fontdata/numericlists.h"
#include "ui/designer/tree/featuresettree.h"
#include "ui/designer/tree/featuresframe.h"

namespace vf {

namespace {

const TSnippetRec sConfirmOpenFontsCaption{"Dialogs.ConfirmOpenFontsCaption", "Confirm open fonts"};
const TSnippetRec sConfirmOpenFontsMessage{"Dialogs.ConfirmOpenFontsMessage",
                                           "You are about to open %d files. Do you want to continue?"};
const TSnippetRec sDontShowAgain{"Dialogs.DontShowAgain", "Don't show this warning again"};
const TSnippetRec sNotIdentifiedOne{"MainForm.NotIdentifiedOne", "The file could not be identified as a font file."};
const TSnippetRec sNotIdentifiedSeveral{"MainForm.NotIdentifiedSeveral",
                                        "Several files could not be identified as a font file."};
const TSnippetRec sImportImageHint{
    "MainForm.ImportImageHint",
    " To import an image, drag and drop it onto a cell in the font overview panel or in a glyph panel."};
const TSnippetRec sPanelsGlyphMembers{"Panels.GlyphMembers", "Glyph Members"};
const TSnippetRec sPanelsGlyphProperties{"Panels.GlyphProperties", "Glyph Properties"};
const TSnippetRec sPanelsAnchors{"Panels.Anchors", "Anchors"};
// The family the Samples panel shows.
constexpr const char* kSampleListFamily = "Cantarell";
const TSnippetRec sNoRecentFiles{"MainForm.NoRecentFiles", "(none)"};
const TSnippetRec sNoFontsHint{"MainForm.NoFontsHint",
                               "No font is open. Drop font files, collections, web fonts or projects here to open "
                               "them, or pick one under File > Reopen."};

// One set of hooks for the whole process, created on first use. SetHooks replaces the set as a
// whole, so a member left empty brings back the window's own dialog for that question.
TMainFormHooks& MainHooks() {
  static TMainFormHooks hooks;
  return hooks;
}

// By default the panels' fields commit to the controller's own commands;
// tests may put recorders in their place.
TPanelCommands& PanelCommands() {
  static TPanelCommands commands = TPanelCommands::ControllerCommands();
  return commands;
}

std::string Snip(const TSnippetRec& aSnippet) { return GetSnippetText(aSnippet); }
QString QSnip(const TSnippetRec& aSnippet) { return QString::fromStdString(GetSnippetText(aSnippet)); }

// The main window's share of the application's progress: the status bar's
// bar; the global module's task-bar progress rides along.
class TMainProgressListener : public IApplicationProcessListener {
public:
  explicit TMainProgressListener(QProgressBar* aBar, std::function<void(bool)> aShow)
      : fBar(aBar), fShow(std::move(aShow)) {}
  void ProgressStarted(TApplicationProgress&) override {
    if (!fBar) return;
    // The value and state left by the previous run are reset before the bar is shown again.
    fBar->setValue(0);
    fBar->setProperty("state", 0);
    fShow(true);
  }
  void ProgressEnded(TApplicationProgress&) override {
    if (fBar) fShow(false);
  }
  void ProgressChanged(TApplicationProgress&, const std::string&, int32_t aPercentage) override {
    if (fBar) fBar->setValue(aPercentage);
  }
  void ProgressStateChanged(TApplicationProgress&, TApplicationProgressState aState) override {
    if (fBar) fBar->setProperty("state", static_cast<int>(aState));
  }

private:
  // Becomes null by itself when Qt deletes the bar. Each callback tests it first, so progress
  // reported after that does nothing.
  QPointer<QProgressBar> fBar;
  std::function<void(bool)> fShow;
};

// Passes each progress event on unchanged to the global module. It keeps a reference, so the
// module has to live until the window's destructor has removed the listener.
class TGlobalModuleListener : public IApplicationProcessListener {
public:
  explicit TGlobalModuleListener(TdmGlobal& aModule) : fModule(aModule) {}
  void ProgressStarted(TApplicationProgress& aSender) override { fModule.ProgressStarted(aSender); }
  void ProgressEnded(TApplicationProgress& aSender) override { fModule.ProgressEnded(aSender); }
  void ProgressChanged(TApplicationProgress& aSender, const std::string& aAction, int32_t aPercentage) override {
    fModule.ProgressChanged(aSender, aAction, aPercentage);
  }
  void ProgressStateChanged(TApplicationProgress& aSender, TApplicationProgressState aState) override {
    fModule.ProgressStateChanged(aSender, aState);
  }

private:
  TdmGlobal& fModule;
};

// Starts with one part and adds another at each separator, so the result is never empty: "" gives
// one empty part and "a;;b" gives "a", "" and "b". Callers may read parts[0] without a test, and
// those that want no empty parts skip them themselves.
std::vector<std::string> SplitText(const std::string& aText, char aSeparator) {
  std::vector<std::string> parts(1);
  for (char c : aText) {
    if (c == aSeparator)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// The whole text must be a number: "12" is accepted, while "", " 12", "+12" and "12x" are refused,
// as is a value outside int. A refusal can still have changed aValue, since "12x" stores 12 before
// the rest is noticed, so callers must not use aValue after false.
bool ParseInt(const std::string& aText, int& aValue) {
  const char* end = aText.data() + aText.size();
  const auto [ptr, error] = std::from_chars(aText.data(), end, aValue);
  return error == std::errc() && ptr == end && !aText.empty();
}

QString UserLayoutFile() { return QString::fromStdString(TSystemUtils::GetUserDataFolder() + kLayoutFileName); }

// Chooses which widgets SetAllGenericKeyPress puts under the window's event filter.
// QAbstractSpinBox covers the integer, decimal and date boxes together.
bool IsEditControl(const QWidget* aWidget) {
  return qobject_cast<const QLineEdit*>(aWidget) || qobject_cast<const QComboBox*>(aWidget) ||
         qobject_cast<const QAbstractSpinBox*>(aWidget);
}

QIcon Icon24(int aIndex) { return dm().ilIcons24.Icon(aIndex); }

}  // namespace

void TMainFormVellumforge::SetHooks(TMainFormHooks aHooks) { MainHooks() = std::move(aHooks); }
TPanelCommands TPanelCommands::ControllerCommands() {
  TPanelCommands commands;
  commands.fGlyphPropertyChange = [](TTrueTypeFontManager& aManager, TGlyphProperty aProperty,
                                     const std::string& aText) { aManager.ActionGlyphPropertyChange(aProperty, aText); };
  return commands;
}

void TMainFormVellumforge::SetPanelCommands(TPanelCommands aCommands) { PanelCommands() = std::move(aCommands); }

// ---- construction ----

TMainFormVellumforge::TMainFormVellumforge(QWidget* aParent) : QMainWindow(aParent) {
  SetCurrentThreadName("VellumforgeMain");
  setObjectName(QStringLiteral("TMainFormVellumforge"));
  // ActiveWindowChanged does nothing while this is false; closeEvent clears it once the window is
  // certain to close.
  fAvailable = true;
  setAcceptDrops(true);
  setDockNestingEnabled(true);
  // The four corners go to the left and right areas, so the side columns run the full height and
  // the bottom area stays between them.
  setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
  setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
  setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
  setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);

  // The documents: one tab per open font window.
  auto* documentTabs = new TDocumentTabs(nullptr);
  ChromeTabs1 = documentTabs;
  fDocumentTabBar = documentTabs->DocumentTabBar();
  // The tab bar asks for a colour by tab index each time, so a moved tab or a changed tag needs no
  // copy of the colour kept here.
  fDocumentTabBar->fTabFrameColour = [this](int aIndex) { return TabFrameColour(aIndex); };
  ChromeTabs1->setObjectName(QStringLiteral("ChromeTabs1"));
  ChromeTabs1->setDocumentMode(true);
  ChromeTabs1->setTabsClosable(true);
  ChromeTabs1->setMovable(true);
  ChromeTabs1->tabBar()->setUsesScrollButtons(true);
  // The tab bar neither opens a context menu nor hands the request to its parent, so a right click
  // there does not bring up the window's toolbar menu.
  ChromeTabs1->tabBar()->setContextMenuPolicy(Qt::PreventContextMenu);
  // Until a font is open the document area says how to open one.
  fDocuments = new QStackedWidget(this);
  fNoFontsHint = new QLabel(QSnip(sNoFontsHint), fDocuments);
  fNoFontsHint->setObjectName(QStringLiteral("NoFontsHint"));
  fNoFontsHint->setAlignment(Qt::AlignCenter);
  fNoFontsHint->setWordWrap(true);
  fNoFontsHint->setEnabled(false);
  fDocuments->addWidget(fNoFontsHint);
  fDocuments->addWidget(ChromeTabs1);
  setCentralWidget(fDocuments);
  connect(ChromeTabs1, &QTabWidget::currentChanged, this, &TMainFormVellumforge::TabChanged);
  connect(ChromeTabs1, &QTabWidget::tabCloseRequested, this, [this](int aIndex) {
    if (auto* panel = qobject_cast<TDockPanelFont*>(ChromeTabs1->widget(aIndex))) FontPanelCloseRequest(*panel);
    if (auto* glyph = qobject_cast<TDockPanelGlyph*>(ChromeTabs1->widget(aIndex))) glyph->FrameGlyph().CloseDockPanel();
  });

  // The tool panels.
  fShellPanels = new TShellPanels(*this, fActiveFormInfo);
  // The shell panels reach the window through these callbacks. They capture this, which works
  // because the panels live inside the window's dock widgets.
  fShellPanels->fRebuildCaption = [this] { UpdateCaption(); };
  fShellPanels->fShowPreviewPanel = [this] { TogglePanel(dpPreview, true); };
  fShellPanels->fSelectGlyph = [this](int32_t aIndex) { SelectGlyph(aIndex); };
  // The frames are created without a parent; AddPanel places each in its dock widget, which owns
  // it from then on. The pointers kept here are for access, not for deletion.
  fFontPropertiesFrame = new TFontPropertiesFrame(nullptr);
  dpFontProperties = AddPanel("dpFontProperties", "Font Properties", fFontPropertiesFrame);
  FrameMasters1 = new TFrameMasters(nullptr);
  FrameMasters1->SetImages(IconByName, [](int aIndex) { return dm().ilIcons16.Icon(aIndex); });
  FrameMasters1->OnShowMaster = [this](TFontMaster& aMaster) { SetMaster(&aMaster); };
  FrameMasters1->OnToggleCompatibility = [this](TCompatibilityOption aOption) {
    // The Font and Tools commands come into being in CreateMenus, after this callback is set,
    // hence the null test here and in the layer menu's callback below.
    if (fFontToolsCommands) fFontToolsCommands->ToggleCompatibility(aOption);
  };
  FrameMasters1->OnRefreshActiveFont = [this] {
    UpdateActiveGlyphForms();
    UpdateMenuAndToolWindows({TModelChange::mcMenu});
  };
  FrameMasters1->OnRepaintGlyphWindows = [this] {
    // A full panel refill is not needed for a repaint, so the menus alone are refreshed.
    fFontPanels.UpdateFrameGlyphs();
    UpdateMenuAndToolWindows({TModelChange::mcMenu});
  };
  FrameMasters1->OnFillAddLayerMenu = [this](QMenu& aMenu) {
    if (fFontToolsCommands) fFontToolsCommands->FillAddOutlineLayerPopup(aMenu);
  };
  dpMasters = AddPanel("dpMasters", "Masters and Layers", FrameMasters1);
  fVariationBox = new TVariationBox(nullptr);
  fVariationBox->OnCoordinatesChanged = [this](const TVarCoordinates& aCoordinates) { SetLocation(aCoordinates); };
  dpVariations = AddPanel("dpVariations", "Variations", fVariationBox);
  GlyphPropertiesFrame1 = new TGlyphPropertiesFrame(nullptr);
  BindGlyphPropertiesButtons(
      *GlyphPropertiesFrame1, fActiveFormInfo,
      [this](const std::string& aMessage) { Message(aMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}); },
      [this](TFontContainer& aFont, int32_t aPreselected) { return RunSelectCharacterDialog(this, aFont, aPreselected); });
  dpGlyphProperties = AddPanel("dpGlyphProperties", "Glyph Properties", GlyphPropertiesFrame1, true);
  dpTransform = AddPanel("dpTransform", "Transform", fShellPanels->Transform());
  FrameValidation1 = new TFrameValidation(nullptr);
  FrameValidation1->SetActionImages(IconByName);
  FrameValidation1->OnRepaintGlyphWindows = [this] { fFontPanels.UpdateFrameGlyphs(); };
  dpValidation = AddPanel("dpValidation", "Validation", FrameValidation1);
  dpPreview = AddPanel("dpPreview", "Preview", fShellPanels->Preview(), true);
  dpBackground = AddPanel("dpBackground", "Background", fShellPanels->Background());
  fSampleList = new TSampleGlyphListView(nullptr);
  dpSamples = AddPanel("dpSamples", "Samples", fSampleList);
  // Reading a font takes time, so the samples load when the panel first becomes visible and not at
  // startup. LoadSampleList ignores the later calls.
  connect(dpSamples, &QDockWidget::visibilityChanged, this, [this](bool aVisible) {
    if (aVisible) LoadSampleList();
  });
  AnchorManagerFrame1 = new TAnchorManagerFrame(nullptr);
  AnchorManagerFrame1->SetImages(IconByName, [](int aIndex) { return dm().ilIcons16.Icon(aIndex); });
  AnchorManagerFrame1->OnShowAnchors = [this] {
    // The panel's button triggers the menu item instead of switching anything itself, so both ways
    // run the same command. fCommands is created further down, which is why it is tested here.
    if (QAction* item = fCommands ? fCommands->Item("miShowAnchors") : nullptr) item->trigger();
  };
  AnchorManagerFrame1->OnLockAnchors = [this] {
    if (QAction* item = fCommands ? fCommands->Item("miLockAnchors") : nullptr) item->trigger();
  };
  dpAnchors = AddPanel("dpAnchors", "Anchors", AnchorManagerFrame1);
  FramePalette1 = new TFramePalette(nullptr);
  dpPalette = AddPanel("dpPalette", "Palette", FramePalette1);
  FrameGlyphMember1 = new TFrameGlyphMembers(nullptr);
  dpGlyphMembers = AddPanel("dpGlyphMembers", "Glyph Members", FrameGlyphMember1);
  dpFind = AddPanel("dpFind", "Find", fShellPanels->Find());
  // Find floats and never docks: it offers no docking area, and should it be
  // put back all the same it floats again.
  dpFind->setAllowedAreas(Qt::NoDockWidgetArea);
  dpFind->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
  connect(dpFind, &QDockWidget::topLevelChanged, this, [this](bool aFloating) {
    if (!aFloating) QTimer::singleShot(0, dpFind, [this] { dpFind->setFloating(true); });
  });
  // Docking a panel by dragging it runs inside the busy bracket.
  for (QDockWidget* panel : fPanels) {
    if (panel == dpFind) continue;
    connect(panel, &QDockWidget::topLevelChanged, this, [this](bool) {
      // The empty bracket has two effects: BeginBusy commits an edit still pending in a field, and
      // EndBusy schedules an idle pass when no outer bracket is open.
      BeginBusy();
      EndBusy();
    });
  }

  // The order from here on matters. The toolbars must exist before the commands fill them, the
  // command objects before CreateMenus calls them, and the status bar before the progress listener
  // takes ProgressBar1. ApplyDesignLayout comes last because it places every panel and toolbar
  // made so far.
  tbStandard = AddToolbar("tbStandard", "Standard");
  tbTools = AddToolbar("tbTools", "Tools");
  tbOverview = AddToolbar("tbOverview", "Overview");
  tbDrawing = AddToolbar("tbDrawing", "Drawing");
  tbAlignment = AddToolbar("tbAlignment", "Align or Distribute");
  tbGlyph = AddToolbar("tbGlyph", "Glyph");
  tbGrid = AddToolbar("tbGrid", "Grid");
  fFileCommands = new TFileCommands(*this);
  fCommands = std::make_unique<TMainCommands>(*this);
  CreateToolbarContents();
  CreateMenus();
  fCommands->CreateToolbarItems();
  CreateHiddenTagItems();
  CreateStatusBar();
  ApplyDesignLayout();

  fFontPropertiesFrame->Initialize();
  fFontPropertiesFrame->OnForceProcessControl = [this] { ForceProcessControl(); };
  ConnectFontPropertiesFrame(*this, *fFontPropertiesFrame);
  // Puts the Enter and Escape handling of eventFilter on the fields of both property frames.
  // Fields that a frame created later than this would not be covered.
  SetAllGenericKeyPress(fFontPropertiesFrame);
  SetAllGenericKeyPress(GlyphPropertiesFrame1);
  for (const TSnippetRec* snippet :
       {&sPanelsGlyphMembers, &sPanelsGlyphProperties, &sPanelsAnchors})
    DeclareSnippet(*snippet);

  // Progress: the status bar's bar and the task bar.
  fProgressListeners.push_back(
      std::make_shared<TMainProgressListener>(ProgressBar1, [this](bool aShow) { ShowProgressBar(aShow); }));
  // Without a global module, as when the startup modules were not set up, the status bar alone
  // shows progress.
  if (TdmGlobal* global = TStartupModules::GlobalModule())
    fProgressListeners.push_back(std::make_shared<TGlobalModuleListener>(*global));
  // The manager's list outlives this window, so the same shared pointers are kept in
  // fProgressListeners for the destructor to remove.
  for (const auto& listener : fProgressListeners) TApplicationProgressManager::AddListener(listener);

  // The handler is process-wide and captures this; the destructor replaces it with an empty one so
  // that no later dispatch reaches a freed window.
  TCommandLineArgsProcessor::SetCommandLineHandler(
      [this](TCommandLineArgsSource aSource, const std::vector<std::string>& aArgs) { HandleCommandLine(aSource, aArgs); });
  InstallFontDocumentServices(this);
  InstallDesignerForms(this, fShellPanels);
  TFontPanelHooks panelHooks;
  // The font panels ask and report through the window, so their messages pass through Message and
  // can be answered by the hooks.
  panelHooks.fAsk = [this](const std::string& aMessage, TMsgDlgButtons aButtons) {
    return Message(aMessage, TMsgDlgType::mtConfirmation, aButtons);
  };
  panelHooks.fSaveToProject = [this](TFrameFont& aFrame, bool aSaveAs) { return SaveToProject(aFrame, aSaveAs); };
  panelHooks.fError = [this](const std::string& aMessage) { Message(aMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}); };
  TDockPanelFont::SetHooks(std::move(panelHooks));
  TFrameCategory::SetIconProvider([](int aIndex) { return dm().ilIcons16.Icon(aIndex); });
  TVirtualKerningFeatureTree::SetIconProvider([](int aIndex) { return dm().ilIcons16.Icon(aIndex); });
  TFeaturesFrame::SetImageProvider(IconByName);

  const TFileVersionInfo& version = ProgramFileVersionInfo();
  // UpdateCaption starts every title with this text, so it must be set before the call.
  fCaptionBase = version.ProductName + " " + version.Version;
  UpdateCaption();

  // The timer repeats every 400 ms until OpenFilesTimer stops it. A tick that finds the window
  // busy therefore just waits for the next one.
  tmrOpenFiles.setInterval(400);
  connect(&tmrOpenFiles, &QTimer::timeout, this, &TMainFormVellumforge::OpenFilesTimer);
  connect(qApp, &QApplication::focusChanged, this, &TMainFormVellumforge::FocusChanged);

  RebuildReopenMenu();
  // The fonts left open last time, unless the positions and lists were reset.
  if (!AppSettings().FactoryDefaults && AppSettings().OnStartupOpenFonts) {
    // Entries are separated by ";" and have the form "file?index", as CloseAllFonts writes them.
    // An empty setting splits into one empty part, which is left out here. The files are queued,
    // not opened: the window is not shown yet.
    std::vector<std::string> entries;
    for (const std::string& entry : SplitText(AppSettings().FilesFromLastTime2, ';'))
      if (!entry.empty()) entries.push_back(entry);
    QueueFiles(entries);
  }
  if (!AppSettings().FactoryDefaults) ApplyThemeColours();
  // The look the desktop switched to (automatic theme) brings its colours.
  if (auto* media = QCoreApplication::instance()->findChild<TdmMedia*>())
    connect(media, &TdmMedia::ThemeChanged, this, [this] { ApplyThemeColours(); });
  AfterConstruction();
}

// Places the window by the routines another module has set, any of which may be empty. With
// factory defaults the default bounds are used at once; otherwise they are the fallback for a
// restore that is not available or answers false.
void TMainFormVellumforge::AfterConstruction() {
  TMainFormPositionRoutines& routines = MainFormPositionRoutines();
  if (AppSettings().FactoryDefaults) {
    if (routines.SetDefaultMainFormBounds) routines.SetDefaultMainFormBounds(*this);
  } else if (!routines.RestoreMainFormPosition || !routines.RestoreMainFormPosition(*this)) {
    if (routines.SetDefaultMainFormBounds) routines.SetDefaultMainFormBounds(*this);
  }
}

TMainFormVellumforge::~TMainFormVellumforge() {
  // Set first, because closing the fonts below sends tab, focus and panel events. TabChanged,
  // FocusChanged, ActiveWindowChanged, IdlePass and the end of FontPanelDestroyed all turn back on
  // it.
  fDestroying = true;
  disconnect(qApp, &QApplication::focusChanged, this, &TMainFormVellumforge::FocusChanged);
  // The font panels are deleted here, while the members FontPanelDestroyed works on still exist.
  // Left to Qt's deletion of child widgets they would go after those members. The close is forced
  // and the saved list is left as closeEvent wrote it.
  CloseAllFonts(false, true);
  for (const auto& listener : fProgressListeners) TApplicationProgressManager::RemoveListener(listener);
  fProgressListeners.clear();
  // From here on every process-wide callback that captures this window, or was set by it, is taken
  // back.
  TCommandLineArgsProcessor::SetCommandLineHandler({});
  TDockPanelFont::SetHooks({});
  TFrameCategory::SetIconProvider({});
  TVirtualKerningFeatureTree::SetIconProvider({});
  TFeaturesFrame::SetImageProvider({});
  RemoveDesignerForms(this);
  RemoveFontDocumentServices();
}

// Wraps aContent in a dock widget and takes it over: the dock, or the scroll area in it, becomes
// its parent. The panel starts in no dock area; ApplyDesignLayout or a restored state places it.
// fPanels keeps the creation order.
QDockWidget* TMainFormVellumforge::AddPanel(const char* aName, const std::string& aCaption, QWidget* aContent,
                                           bool aScrollable) {
  auto* panel = new QDockWidget(QString::fromStdString(aCaption), this);
  // QMainWindow::saveState and restoreState match panels by object name, and the layout file and
  // Panel use it too. Renaming a panel loses its stored place.
  panel->setObjectName(QString::fromLatin1(aName));
  if (aScrollable) {
    auto* scroll = new QScrollArea(panel);
    scroll->setObjectName(QString::fromLatin1(aName) + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The contents take the width of the visible area, and scrolling begins when they cannot
    // shrink further.
    scroll->setWidgetResizable(true);
    scroll->setWidget(aContent);
    panel->setWidget(scroll);
  } else {
    aContent->setParent(panel);
    panel->setWidget(aContent);
  }
  // The plain caption is kept as a property because the window title later gets the glyph or
  // project name added.
  panel->setProperty("caption", QString::fromStdString(aCaption));
  // A docked panel that shows opens at the size its contents ask for.
  panel->installEventFilter(this);
  fPanels.push_back(panel);
  return panel;
}

// The toolbar is created but not yet put in an area. Its object name is also the value name under
// which LoadToolbarPositions and SaveToolbarPositions store its place.
QToolBar* TMainFormVellumforge::AddToolbar(const char* aName, const std::string& aCaption) {
  auto* toolbar = new QToolBar(QString::fromStdString(aCaption), this);
  toolbar->setObjectName(QString::fromLatin1(aName));
  toolbar->setIconSize(QSize(24, 24));
  fToolbars.push_back(toolbar);
  return toolbar;
}

void TMainFormVellumforge::CreateToolbarContents() {
  fFileCommands->AddToolbarButtons(*tbStandard);
  tbStandard->addSeparator();
  QAction* properties = tbTools->addAction(Icon24(22), QStringLiteral("Font Properties"));
  properties->setObjectName(QStringLiteral("btnFontProperties"));
  // The toolbar buttons only ever show and raise their panel, whereas the View menu's items also
  // close it.
  connect(properties, &QAction::triggered, this, [this] { TogglePanel(dpFontProperties, true); });
  QAction* search = tbTools->addAction(Icon24(9), QStringLiteral("Find"));
  search->setObjectName(QStringLiteral("btnFind"));
  connect(search, &QAction::triggered, this, [this] { TogglePanel(dpFind, true); });
}

void TMainFormVellumforge::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("tbMenuBar"));
  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  fReopenMenu = file->addMenu(QStringLiteral("&Reopen"));
  fReopenMenu->setObjectName(QStringLiteral("miReopen"));
  file->addSeparator();
  QAction* close = file->addAction(QStringLiteral("&Close"));
  close->setObjectName(QStringLiteral("miFileClose"));
  // Both shortcuts close the font whose tab is current. When a glyph window's tab is current the
  // cast gives null and nothing happens.
  close->setShortcuts({QKeySequence(QStringLiteral("Ctrl+F4")), QKeySequence(QStringLiteral("Ctrl+W"))});
  connect(close, &QAction::triggered, this, [this] {
    if (auto* panel = qobject_cast<TDockPanelFont*>(ChromeTabs1->currentWidget())) FontPanelCloseRequest(*panel);
  });
  QAction* exit = file->addAction(QStringLiteral("E&xit"));
  exit->setObjectName(QStringLiteral("miFileExit"));
  connect(exit, &QAction::triggered, this, &QWidget::close);
  fFileCommands->AddMenuItems(*file, fReopenMenu->menuAction(), exit);
  fCommands->CreateEditMenu(*bar);

  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  QMenu* panels = view->addMenu(QStringLiteral("&Panels"));
  QMenu* toolbars = view->addMenu(QStringLiteral("&Toolbars"));
  // Kept because createPopupMenu offers the same two submenus.
  fPanelsMenu = panels;
  fToolbarsMenu = toolbars;
  struct TPanelToggle {
    QDockWidget* fPanel;
    const char* fName;
    const char* fCaption;
    const char* fShortcut;
  };
  // The rows make the Panels menu in this order, and the row of null pointers becomes the
  // separator. A new panel needs a row here as well as its AddPanel call.
  const TPanelToggle toggles[] = {
      {dpFontProperties, "acPanelsFontProperties", "&Font Properties", "Ctrl+F2"},
      {dpMasters, "acPanelsMasters", "&Masters and Layers", "Ctrl+F6"},
      {dpVariations, "acPanelsVariations", "Va&riations", "Ctrl+F7"},
      {dpGlyphProperties, "acPanelsGlyphProperties", "&Glyph Properties", "F4"},
      {dpTransform, "acPanelsTransformation", "&Transform", "F6"},
      {dpValidation, "acPanelsValidation", "&Validation", "F7"},
      {dpPreview, "acPanelsPreview", "Previe&w", "F8"},
      {dpBackground, "acPanelsBackground", "&Background", "F9"},
      {dpSamples, "acPanelsSamples", "&Samples", "F12"},
      {nullptr, nullptr, nullptr, nullptr},
      {dpAnchors, "acPanelsAnchors", "&Anchors", "Shift+F4"},
      {dpPalette, "acPanelsPalette", "&Palette", "Shift+F2"},
      {dpGlyphMembers, "acPanelsGlyphMembers", "M&embers", "Shift+F8"},
  };
  for (const TPanelToggle& toggle : toggles) {
    if (!toggle.fPanel) {
      panels->addSeparator();
      continue;
    }
    QAction* action = panels->addAction(QString::fromLatin1(toggle.fCaption));
    action->setObjectName(QString::fromLatin1(toggle.fName));
    action->setCheckable(true);
    action->setShortcut(QKeySequence(QString::fromLatin1(toggle.fShortcut)));
    // The lambdas take a copy of the pointer, since toggle is gone when they run.
    QDockWidget* panel = toggle.fPanel;
    connect(action, &QAction::triggered, this, [this, panel] { TogglePanel(panel, false); });
    // The check mark is set each time the menu opens. Panels are also closed by their own title
    // bar and by a restored layout, so the mark cannot be trusted to follow the clicks alone.
    connect(panels, &QMenu::aboutToShow, action, [action, panel] { action->setChecked(panel->isVisible()); });
    // Added to the window as well, so that the shortcut belongs to the window and not just to the
    // menu.
    addAction(action);
  }
  QAction* find = new QAction(QStringLiteral("&Find..."), this);
  find->setObjectName(QStringLiteral("acSearch"));
  find->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
  // Slots run in the order they were connected: the panel is shown first, and then its search
  // field can take the focus.
  connect(find, &QAction::triggered, this, [this] { TogglePanel(dpFind, true); });
  connect(find, &QAction::triggered, fShellPanels->Find(), &TFindFrame::FocusSearchText);
  addAction(find);
  fShellPanels->AddFindActions(*this);

  const std::tuple<QToolBar*, const char*, const char*> toolbarToggles[] = {
      {tbStandard, "acToolbarsStandard", "&Standard"}, {tbTools, "acToolbarsTools", "&Tools"},
      {tbDrawing, "acToolbarsDrawing", "&Drawing"},    {tbOverview, "acToolbarsOverview", "&Overview"},
      {tbGlyph, "acToolbarsGlyph", "&Glyph"},          {tbGrid, "acToolbarsGrid", "G&rid"},
      {tbAlignment, "acToolbarsAlignment", "&Align or Distribute"}};
  for (const auto& [toolbar, name, caption] : toolbarToggles) {
    QAction* action = toolbars->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    // The structured binding is copied because a lambda cannot capture one before C++20.
    QToolBar* target = toolbar;
    connect(action, &QAction::triggered, this, [this, target] { ToggleToolbar(target); });
    connect(toolbars, &QMenu::aboutToShow, action, [action, target] { action->setChecked(target->isVisible()); });
  }
  toolbars->addSeparator();
  QAction* status = toolbars->addAction(QStringLiteral("Stat&us bar"));
  status->setObjectName(QStringLiteral("acToolbarsStatusbar"));
  status->setCheckable(true);
  connect(status, &QAction::triggered, this, [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
  QAction* tabs = toolbars->addAction(QStringLiteral("Ta&b bar"));
  tabs->setObjectName(QStringLiteral("acToolbarsTabbar"));
  tabs->setCheckable(true);
  connect(tabs, &QAction::triggered, this, [this] { ChromeTabs1->tabBar()->setVisible(!ChromeTabs1->tabBar()->isVisible()); });
  toolbars->addSeparator();
  QAction* lock = toolbars->addAction(QStringLiteral("&Lock Docked Toolbars"));
  lock->setObjectName(QStringLiteral("acToolbarsLock"));
  lock->setCheckable(true);
  // The setting is the state that counts; the item's mark is read back from it when the menu
  // opens. ApplyToolbarLock then passes it on to every toolbar.
  connect(lock, &QAction::triggered, this, [this] {
    AppSettings().LockToolbars = !AppSettings().LockToolbars;
    ApplyToolbarLock();
  });
  connect(toolbars, &QMenu::aboutToShow, this, [this, status, tabs, lock] {
    status->setChecked(statusBar()->isVisible());
    tabs->setChecked(ChromeTabs1->tabBar()->isVisible());
    lock->setChecked(AppSettings().LockToolbars);
  });

  QMenu* theme = view->addMenu(QStringLiteral("T&heme"));
  // The position in these two arrays is the value stored in ThemeMode: 0 automatic, 1 light, 2
  // dark, 3 system. Reordering them would change what stored settings mean.
  const char* themeNames[] = {"&Automatic", "&Light", "&Dark", "&System"};
  const char* themeActions[] = {"acThemeAuto", "acThemeLight", "acThemeDark", "acThemeWindows"};
  for (int mode = 0; mode < 4; ++mode) {
    QAction* action = theme->addAction(QString::fromLatin1(themeNames[mode]));
    action->setObjectName(QString::fromLatin1(themeActions[mode]));
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, mode] {
      AppSettings().ThemeMode = mode;
      ApplyTheme();
    });
    // Each item compares its own number with the setting, so exactly one is marked while ThemeMode
    // is between 0 and 3.
    connect(theme, &QMenu::aboutToShow, action, [action, mode] { action->setChecked(AppSettings().ThemeMode == mode); });
  }
  fCommands->AddViewItems(*view);
  fCommands->CreateInsertMenu(*bar);
  fFontToolsCommands = new TFontToolsCommands(*this);
  fFontToolsCommands->CreateMenus(bar);
  fFontToolsCommands->FillToolsToolbar(tbTools);
  fShellPanels->CreateHelpMenu(*bar);
  fShellPanels->CreateDeveloperMenu(*bar);

  // Shortcuts without a visible menu item.
  QAction* next = new QAction(QStringLiteral("Next Tab"), this);
  next->setObjectName(QStringLiteral("acTabNext"));
  next->setShortcut(QKeySequence(QStringLiteral("Ctrl+Tab")));
  connect(next, &QAction::triggered, this, &TMainFormVellumforge::TabNext);
  addAction(next);
  QAction* previous = new QAction(QStringLiteral("Previous Tab"), this);
  previous->setObjectName(QStringLiteral("acTabPrevious"));
  previous->setShortcut(QKeySequence(QStringLiteral("Shift+Ctrl+Tab")));
  connect(previous, &QAction::triggered, this, &TMainFormVellumforge::TabPrevious);
  addAction(previous);

  QAction* nextLayer = new QAction(QStringLiteral("Next Layer"), this);
  nextLayer->setObjectName(QStringLiteral("acLayerNext"));
  nextLayer->setShortcut(QKeySequence(QStringLiteral("Alt+.")));
  connect(nextLayer, &QAction::triggered, this, [this] { LayerChange(1); });
  addAction(nextLayer);
  QAction* previousLayer = new QAction(QStringLiteral("Previous Layer"), this);
  previousLayer->setObjectName(QStringLiteral("acLayerPrevious"));
  previousLayer->setShortcut(QKeySequence(QStringLiteral("Alt+,")));
  connect(previousLayer, &QAction::triggered, this, [this] { LayerChange(0); });
  addAction(previousLayer);

  for (QToolBar* toolbar : fToolbars) toolbar->setContextMenuPolicy(Qt::DefaultContextMenu);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

// Builds three text labels and the progress panel. The first two labels and the bar get their
// widths from LayoutStatusBar, which therefore runs last, when all of them exist.
void TMainFormVellumforge::CreateStatusBar() {
  QStatusBar* sb = statusBar();
  sb->setObjectName(QStringLiteral("sb"));
  sbp1 = new QLabel(sb);
  sbp1->setObjectName(QStringLiteral("sbp1"));
  sbp2 = new QLabel(sb);
  sbp2->setObjectName(QStringLiteral("sbp2"));
  sbp3 = new QLabel(sb);
  sbp3->setObjectName(QStringLiteral("sbp3"));
  sppnl = new QWidget(sb);
  sppnl->setObjectName(QStringLiteral("sppnl"));
  auto* layout = new QVBoxLayout(sppnl);
  layout->setContentsMargins(0, 0, 0, 0);
  ProgressBar1 = new QProgressBar(sppnl);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setMaximumWidth(150);
  layout->addWidget(ProgressBar1);
  sb->addWidget(sbp1, 1);
  sb->addWidget(sbp2, 2);
  sb->addPermanentWidget(sppnl);
  sb->addPermanentWidget(sbp3);
  // The bar is shown just while a process runs; TMainProgressListener switches it through
  // ShowProgressBar.
  sppnl->hide();
  sb->installEventFilter(this);
  LayoutStatusBar();
}

// Qt calls this for a right click on a toolbar or dock area, and the caller owns the returned
// menu. The submenus still belong to the View menu, since addMenu does not take them over, so
// deleting this menu leaves them alive.
QMenu* TMainFormVellumforge::createPopupMenu() {
  // The toolbar docks offer the same two submenus as View.
  auto* menu = new QMenu(this);
  menu->addMenu(fToolbarsMenu);
  menu->addMenu(fPanelsMenu);
  return menu;
}

// ---- layout ----

void TMainFormVellumforge::ApplyDesignLayout() {
  // Taking every panel out first makes the result independent of where the panels were, so the
  // method can run on a changed layout too. removeDockWidget also hides a panel, and the two loops
  // further down decide which are shown. Find is left out because it does not dock.
  for (QDockWidget* panel : fPanels) {
    if (panel == dpFind) continue;
    panel->setFloating(false);
    removeDockWidget(panel);
  }
  // Left column: font properties above a stack of the search, samples,
  // members, palette, background and anchors.
  addDockWidget(Qt::LeftDockWidgetArea, dpFontProperties);
  addDockWidget(Qt::LeftDockWidgetArea, dpSamples);
  addDockWidget(Qt::LeftDockWidgetArea, dpGlyphMembers);
  addDockWidget(Qt::LeftDockWidgetArea, dpPalette);
  addDockWidget(Qt::LeftDockWidgetArea, dpBackground);
  addDockWidget(Qt::LeftDockWidgetArea, dpAnchors);
  // Beside the documents: masters, variations and validation; the right
  // column: glyph properties above the transform.
  addDockWidget(Qt::RightDockWidgetArea, dpMasters);
  // Each split halves the room of the first panel, so the order builds the columns: glyph
  // properties go to the right of masters, then variations and validation go under masters, and
  // transform goes under glyph properties.
  splitDockWidget(dpMasters, dpGlyphProperties, Qt::Horizontal);
  splitDockWidget(dpMasters, dpVariations, Qt::Vertical);
  splitDockWidget(dpVariations, dpValidation, Qt::Vertical);
  splitDockWidget(dpGlyphProperties, dpTransform, Qt::Vertical);
  // Below the documents: the preview.
  setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
  addDockWidget(Qt::BottomDockWidgetArea, dpPreview);
  // Qt treats the sizes as proportions when they do not fit, so with less room the two panels
  // still share the height about 64 to 36.
  resizeDocks({dpGlyphProperties, dpTransform}, {644, 356}, Qt::Vertical);
  resizeDocks({dpGlyphProperties}, {313}, Qt::Horizontal);
  resizeDocks({dpPreview}, {200}, Qt::Vertical);

  for (QDockWidget* panel : {dpMasters, dpVariations, dpBackground, dpValidation, dpPalette, dpSamples,
                             dpFontProperties, dpAnchors, dpGlyphMembers})
    panel->hide();
  for (QDockWidget* panel : {dpGlyphProperties, dpTransform, dpPreview}) panel->show();

  // The toolbars, all at the top: Standard, Tools and Overview; Drawing;
  // Align or Distribute, Glyph and Grid.
  for (QToolBar* toolbar : fToolbars) removeToolBar(toolbar);
  addToolBar(Qt::TopToolBarArea, tbStandard);
  addToolBar(Qt::TopToolBarArea, tbTools);
  addToolBar(Qt::TopToolBarArea, tbOverview);
  addToolBarBreak(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, tbDrawing);
  addToolBarBreak(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, tbAlignment);
  addToolBar(Qt::TopToolBarArea, tbGlyph);
  addToolBar(Qt::TopToolBarArea, tbGrid);
  // removeToolBar hid the toolbars and adding one again does not show it, so each is shown here.
  for (QToolBar* toolbar : fToolbars) toolbar->show();
}

// Gives Font Properties and Find their first floating places when no stored layout was loaded.
// Without a screen it works with 1280 by 1024. Font Properties is placed but hidden, so it opens
// there later; Find is shown.
void TMainFormVellumforge::FloatDefaultPanels() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
  const int w = area.width();
  const int h = area.height();
  dpFontProperties->setFloating(true);
  const int top = h / 10;
  // As wide as its fields and buttons ask, within the work area.
  const QSize properties = PanelContentsHint(*dpFontProperties);
  // At least 360 wide and at most seven eighths of the work area. On an area 1920 wide, fields
  // asking 420 get 420, and fields asking 2000 get 1680.
  const int propertiesWidth = std::min(std::max(360, properties.width()), w - w / 8);
  // With a height of 1000 the panel starts 100 below the top and is 630 high, seven tenths of the
  // remaining 900.
  dpFontProperties->setGeometry(area.left() + w / 8, area.top() + top, propertiesWidth,
                                static_cast<int>(std::lround(0.7 * (h - top))));
  dpFontProperties->hide();
  dpFind->setFloating(true);
  dpFind->setGeometry(FindPanelRect(area));
  dpFind->show();
}

// Works out where the floating Find panel goes, in global coordinates, without moving it. It tries
// the room right of the documents, then the room below them, then the corner of the work area, and
// finally pushes the result inside the area.
QRect TMainFormVellumforge::FindPanelRect(const QRect& aArea) const {
  // The size its contents ask for.
  const QSize size = dpFind->sizeHint().expandedTo(dpFind->widget()->sizeHint()).boundedTo(aArea.size());
  // Clear of the documents (the category tree and the glyph list): at the
  // foot of the panels right of them (where the transform fields leave
  // room), else below them, else at the right of the work area; always
  // inside it.
  const QRect documents(mapToGlobal(fDocuments->geometry().topLeft()), fDocuments->geometry().size());
  const QRect frame = frameGeometry();
  // QRect::bottom() and right() are the last pixel inside, so 1 is added wherever an outer edge is
  // meant, here and below.
  const int foot = statusBar()->isVisible() ? statusBar()->mapToGlobal(QPoint(0, 0)).y() : geometry().bottom() + 1;
  QPoint at;
  if (frame.right() - documents.right() >= size.width())
    at = QPoint(frame.right() + 1 - size.width(), foot - size.height());
  else if (frame.bottom() - documents.bottom() >= size.height())
    at = QPoint(frame.right() + 1 - size.width(), documents.bottom() + 1);
  else
    at = QPoint(aArea.right() + 1 - size.width(), aArea.bottom() + 1 - size.height());
  // Inside the work area with room for the window frame.
  const QRect room = aArea.adjusted(8, 8, -8, -8);
  // The size is cut to the room first. Otherwise the upper bound in the clamps could fall below
  // the lower one, which std::clamp does not allow.
  QRect rect(at, size.boundedTo(room.size()));
  rect.moveLeft(std::clamp(rect.left(), room.left(), room.right() + 1 - rect.width()));
  rect.moveTop(std::clamp(rect.top(), room.top(), room.bottom() + 1 - rect.height()));
  return rect;
}

// The size a panel would need to show its contents without scrolling. For a panel without a scroll
// area, or with an empty one, this is its plain size hint.
QSize TMainFormVellumforge::PanelContentsHint(const QDockWidget& aPanel) {
  // A scrolling panel: what its contents ask, with the scroll bar beside.
  const QSize own = aPanel.sizeHint();
  auto* scroll = qobject_cast<QScrollArea*>(aPanel.widget());
  if (!scroll || !scroll->widget()) return own;
  const QSize contents = scroll->widget()->sizeHint();
  const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
  // The dock's hint less the scroll area's hint is what the title and frame take. Contents 300
  // wide with a 16 pixel bar, no frame and 4 pixels of dock border give 320. The result is never
  // smaller than the dock's own hint.
  return own.expandedTo(QSize(contents.width() + bar + 2 * scroll->frameWidth() + own.width() - scroll->sizeHint().width(),
                              contents.height() + own.height() - scroll->sizeHint().height()));
}

// Widens or heightens a docked panel that has just been shown, and then the others in the same
// area. Panels are only made larger here. Hidden and floating panels are left alone, and so is
// Find.
void TMainFormVellumforge::FitPanelToContents(QDockWidget* aPanel) {
  if (!aPanel->isVisible() || aPanel->isFloating() || aPanel == dpFind) return;
  // The contents' own wish, at most a fifth of the window across and a
  // third of it down, so that the documents keep their room.
  // A panel docked beside others takes its room from them too, so they are
  // fitted again after it.
  const Qt::DockWidgetArea area = dockWidgetArea(aPanel);
  const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
  std::vector<QDockWidget*> panels{aPanel};
  for (QDockWidget* other : fPanels)
    if (other != aPanel && other->isVisible() && !other->isFloating() && dockWidgetArea(other) == area)
      panels.push_back(other);
  for (QDockWidget* panel : panels) {
    const QSize hint = PanelContentsHint(*panel);
    // The limits follow the window: at 1500 by 900, a side panel asks for no more than 300 across
    // and a top or bottom panel no more than 300 down.
    const int wide = std::min(hint.width(), width() / 5), high = std::min(hint.height(), height() / 3);
    if (side && panel->width() < wide) resizeDocks({panel}, {wide}, Qt::Horizontal);
    if (!side && panel->height() < high) resizeDocks({panel}, {high}, Qt::Vertical);
  }
}

// Restores the panels from the user's layout file and answers false when the caller has to build
// the design layout. That covers factory defaults, a missing, oversized or unreadable file,
// another version, broken XML, and a state Qt refuses. No panel is moved before the file has been
// read to its end.
bool TMainFormVellumforge::LoadDockLayout() {
  if (AppSettings().FactoryDefaults) return false;
  QFile file(UserLayoutFile());
  if (!file.exists() || file.size() > TKeyStore::kMaxFileSize || !file.open(QIODevice::ReadOnly)) return false;
  QXmlStreamReader xml(&file);
  QByteArray state;
  struct TFloating {
    QDockWidget* fPanel;
    QRect fRect;
  };
  std::vector<TFloating> floating;
  if (!xml.readNextStartElement() || xml.name() != QLatin1String("layout") ||
      xml.attributes().value(QLatin1String("version")) != QLatin1String("1"))
    return false;
  while (xml.readNextStartElement()) {
    if (xml.name() == QLatin1String("state")) {
      // With this option a damaged text decodes to an empty array, which the test after the loop
      // rejects.
      state = QByteArray::fromBase64(xml.readElementText().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    } else if (xml.name() == QLatin1String("panel")) {
      const QXmlStreamAttributes a = xml.attributes();
      // A name that matches no panel gives null, and the entry is skipped.
      QDockWidget* panel = Panel(a.value(QLatin1String("name")).toLatin1().constData());
      if (panel && a.value(QLatin1String("floating")) == QLatin1String("1")) {
        // A missing or bad number reads as 0. A width or height of 0 is then replaced by 200 by
        // 200 below.
        const QRect rect(a.value(QLatin1String("x")).toInt(), a.value(QLatin1String("y")).toInt(),
                         a.value(QLatin1String("width")).toInt(), a.value(QLatin1String("height")).toInt());
        floating.push_back({panel, rect});
      }
      xml.skipCurrentElement();
    } else {
      xml.skipCurrentElement();
    }
  }
  if (xml.hasError() || state.isEmpty()) return false;
  // Must come before the floating panels are placed, as restoreState arranges the panels and
  // toolbars itself and would undo their rectangles.
  if (!restoreState(state)) return false;
  // Every floating panel keeps a sane size and comes back on a screen.
  int index = 0;
  for (TFloating& entry : floating) {
    QRect rect = entry.fRect;
    if (rect.width() > kMaxDockSiteSize || rect.height() > kMaxDockSiteSize || rect.width() <= 0 || rect.height() <= 0)
      rect.setSize(QSize(200, 200));
    // A panel counts as on screen when both its centre and the middle of its top edge lie in the
    // work area, so that the title bar can be reached.
    const QPoint topCentre(rect.center().x(), rect.top());
    QScreen* nearest = QGuiApplication::screenAt(rect.center());
    if (!nearest) nearest = QGuiApplication::screenAt(topCentre);
    const bool onScreen =
        nearest && nearest->availableGeometry().contains(rect.center()) && nearest->availableGeometry().contains(topCentre);
    if (!onScreen) {
      QScreen* screen = nearest ? nearest : QGuiApplication::primaryScreen();
      const QRect monitor = screen ? screen->geometry() : QRect(0, 0, 1280, 1024);
      // Panels brought back are stepped so that they do not cover each other: on a monitor of 1920
      // by 1080, index 1 is moved by 96 and 54 and index 2 by 192 and 108. The index counts the
      // panels that needed no move too.
      rect.moveTo(monitor.left() + index * monitor.width() / 20, monitor.top() + index * monitor.height() / 20);
    }
    // The panel has to float before its geometry is set, because a docked panel's geometry belongs
    // to the main window's layout.
    entry.fPanel->setFloating(true);
    entry.fPanel->setGeometry(rect);
    ++index;
  }
  if (!dpFind->isFloating()) dpFind->setFloating(true);
  return true;
}

// Writes Qt's own state as base64 together with one element per panel, giving the rectangle of
// each floating one. LoadDockLayout reads this format, so a change here needs a change there and a
// new version number.
void TMainFormVellumforge::SaveDockLayout() {
  QString text;
  QXmlStreamWriter xml(&text);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement(QStringLiteral("layout"));
  xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
  xml.writeTextElement(QStringLiteral("state"), QString::fromLatin1(saveState().toBase64()));
  for (QDockWidget* panel : fPanels) {
    xml.writeStartElement(QStringLiteral("panel"));
    xml.writeAttribute(QStringLiteral("name"), panel->objectName());
    xml.writeAttribute(QStringLiteral("visible"), panel->isVisible() ? QStringLiteral("1") : QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("floating"), panel->isFloating() ? QStringLiteral("1") : QStringLiteral("0"));
    if (panel->isFloating()) {
      const QRect rect = panel->geometry();
      xml.writeAttribute(QStringLiteral("x"), QString::number(rect.x()));
      xml.writeAttribute(QStringLiteral("y"), QString::number(rect.y()));
      xml.writeAttribute(QStringLiteral("width"), QString::number(rect.width()));
      xml.writeAttribute(QStringLiteral("height"), QString::number(rect.height()));
    }
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndDocument();
  const std::string folder = TSystemUtils::GetUserDataFolder();
  // The folder is created for its owner alone, and the file can be read and written by its owner
  // alone. Without a folder nothing is saved.
  if (folder.empty() || !ForceFolders(folder, 0700)) return;
  try {
    WriteFileReplacing(folder + kLayoutFileName, text.toStdString(), 0600);
  } catch (const std::exception&) {
    // A layout that cannot be saved gives the design layout next time.
  }
}

// Puts the toolbars back as SaveToolbarPositions stored them. It is all or nothing: every
// toolbar's entry is read and checked first, and one that is missing or malformed ends the method
// before any toolbar has moved.
void TMainFormVellumforge::LoadToolbarPositions() {
  if (AppSettings().FactoryDefaults) return;
  TKeyStore store = UserKeyStore();
  struct TPlace {
    QToolBar* fToolbar;
    int fArea, fRow, fIndex;
    bool fVisible;
  };
  std::vector<TPlace> places;
  for (QToolBar* toolbar : fToolbars) {
    std::string text;
    if (!store.ReadString(kToolbarPositionKey, toolbar->objectName().toStdString(), text)) return;
    // The four fields are visible, area, row and position. "1,4,1,260" is a shown toolbar in Qt's
    // top area, in the second row, 260 pixels along.
    const std::vector<std::string> fields = SplitText(text, ',');
    int values[4];
    if (fields.size() != 4) return;
    for (size_t i = 0; i < 4; ++i)
      if (!ParseInt(fields[i], values[i])) return;
    const int area = values[1];
    // The number is cast to Qt::ToolBarArea below, so only the four single areas are let through.
    if (area != Qt::TopToolBarArea && area != Qt::BottomToolBarArea && area != Qt::LeftToolBarArea &&
        area != Qt::RightToolBarArea)
      return;
    places.push_back({toolbar, area, values[2], values[3], values[0] != 0});
  }
  // The order of adding is the order on screen: by area, then row, then position within the row.
  // Entries that are equal in all three keep the toolbars' creation order.
  std::stable_sort(places.begin(), places.end(), [](const TPlace& a, const TPlace& b) {
    if (a.fArea != b.fArea) return a.fArea < b.fArea;
    if (a.fRow != b.fRow) return a.fRow < b.fRow;
    return a.fIndex < b.fIndex;
  });
  for (QToolBar* toolbar : fToolbars) removeToolBar(toolbar);
  int area = -1;
  int row = -1;
  for (const TPlace& place : places) {
    const auto qtArea = static_cast<Qt::ToolBarArea>(place.fArea);
    // A break starts a new row, so it is needed only between two rows of the same area; the first
    // toolbar of an area gets none. Gaps in the row numbers do not matter, as rows 0 and 2 also
    // give one break.
    if (place.fArea == area && place.fRow != row) addToolBarBreak(qtArea);
    area = place.fArea;
    row = place.fRow;
    addToolBar(qtArea, place.fToolbar);
    place.fToolbar->setVisible(place.fVisible);
  }
}

void TMainFormVellumforge::SaveToolbarPositions() {
  // Rows and their order follow from where the toolbars are on the window.
  TKeyStore store = UserKeyStore();
  for (QToolBar* toolbar : fToolbars) {
    // The line coordinate is y for the top and bottom areas and x for the side areas; the position
    // along the row is the other one.
    const Qt::ToolBarArea area = toolBarArea(toolbar);
    const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
    std::vector<int> lines;
    for (QToolBar* other : fToolbars)
      if (toolBarArea(other) == area) lines.push_back(horizontal ? other->y() : other->x());
    std::sort(lines.begin(), lines.end());
    // What remains are the distinct coordinates of the area, one per row. With toolbars at y 0, 0,
    // 30 and 60 they are 0, 30 and 60, and the toolbar at 30 gets row 1.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    const int own = horizontal ? toolbar->y() : toolbar->x();
    const int row = static_cast<int>(std::lower_bound(lines.begin(), lines.end(), own) - lines.begin());
    const int index = horizontal ? toolbar->x() : toolbar->y();
    // isVisibleTo asks whether the toolbar would show if the window did, so a hidden window does
    // not mark every toolbar as hidden.
    const std::string text = std::string(toolbar->isVisibleTo(this) ? "1" : "0") + "," + std::to_string(int(area)) +
                             "," + std::to_string(row) + "," + std::to_string(index);
    store.WriteString(kToolbarPositionKey, toolbar->objectName().toStdString(), text);
  }
}

// Compares with the object names given to AddPanel, exactly and with case; an unknown name gives
// null.
QDockWidget* TMainFormVellumforge::Panel(const char* aObjectName) const {
  for (QDockWidget* panel : fPanels)
    if (panel->objectName() == QLatin1String(aObjectName)) return panel;
  return nullptr;
}

void TMainFormVellumforge::showEvent(QShowEvent* aEvent) {
  QMainWindow::showEvent(aEvent);
  // The layout work below runs for the first show alone. Qt sends the event again on later shows,
  // and repeating it would throw away what the user has arranged since.
  if (fNotFirstShow) return;
  fNotFirstShow = true;
  raise();
  activateWindow();
  if (!LoadDockLayout()) {
    ApplyDesignLayout();
    FloatDefaultPanels();
  }
  // Comes after the dock layout because both restoreState and ApplyDesignLayout also place the
  // toolbars.
  LoadToolbarPositions();
  statusBar()->setVisible(AppSettings().ShowToolbarStatus);
  ApplyToolbarLock();
  UpdateMenuAndToolWindows({TModelChange::mcAny});
  // The first idle pass handles the startup arguments and the queued files, by which time the
  // window is up.
  ScheduleIdlePass();
  // The panels' sizes may make the window larger than asked; it keeps to
  // the work area as far as it can.
  QTimer::singleShot(0, this, [this] { KeepOnScreen(); });
}

void TMainFormVellumforge::resizeEvent(QResizeEvent* aEvent) {
  QMainWindow::resizeEvent(aEvent);
  // Grown by what its panels need rather than by the user: back into the
  // work area.
  const QSize least = minimumSizeHint(), size = aEvent->size(), old = aEvent->oldSize();
  // Forced means that a side grew and is still no larger than the least size the contents need. If
  // the minimum width has risen to 1100 and the window goes from 1000 to 1100, that is forced; a
  // user dragging it to 1300 is not.
  const bool forced = (size.width() > old.width() && size.width() <= least.width()) ||
                      (size.height() > old.height() && size.height() <= least.height());
  if (fNotFirstShow && old.isValid() && forced) QTimer::singleShot(0, this, [this] { KeepOnScreen(); });
}

// Moves the window without resizing it. A maximized or full-screen window is left to the desktop.
void TMainFormVellumforge::KeepOnScreen() {
  if (isMaximized() || isFullScreen()) return;
  QScreen* screen = this->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = frameGeometry();
  if (area.contains(frame)) return;
  QPoint at = frame.topLeft();
  // The outer max wins when the window is wider than the area, so its left edge stays visible and
  // the right side hangs over. For a 1200 wide frame at x 900 on an area 1920 wide, the result is
  // 720. The height works the same way.
  at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width())));
  at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height())));
  move(at);
}

// Adds a font or glyph window as a tab and brings the tabs to the front in place of the hint.
// aFontPanel supplies the caption of a font window; a glyph window's tab starts with an empty one.
void TMainFormVellumforge::DockAsTabbedDoc(QWidget* aPanel, TDockPanelFont* aFontPanel) {
  if (!aPanel) return;
  if (auto* glyph = qobject_cast<TDockPanelGlyph*>(aPanel)) {
    // A glyph window's tab follows its font's tab and the font's other glyph
    // windows.
    TFrameFont& font = glyph->FrameGlyph().FrameFont();
    int index = ChromeTabs1->indexOf(&font.Panel());
    if (index >= 0) {
      ++index;
      while (index < ChromeTabs1->count()) {
        auto* next = qobject_cast<TDockPanelGlyph*>(ChromeTabs1->widget(index));
        // Stops at the first tab that is not a glyph window of this font. With tabs F1, g1, g2,
        // F2, a new glyph window of F1 goes to index 3, just before F2. If the font has no tab,
        // the new one goes to the end.
        if (!next || &next->FrameGlyph().FrameFont() != &font) break;
        ++index;
      }
    } else {
      index = ChromeTabs1->count();
    }
    ChromeTabs1->insertTab(index, aPanel, QString());
  } else {
    // A font window's tab goes at the end.
    const QString caption =
        aFontPanel && aFontPanel->FrameFont() ? QString::fromStdString(aFontPanel->FrameFont()->TabCaption()) : QString();
    ChromeTabs1->addTab(aPanel, caption);
  }
  fDocuments->setCurrentWidget(ChromeTabs1);
}

// Gives a title such as "Anchors (A)" for the selected glyph, or the plain caption without one. It
// always starts from aCaption, so names do not pile up over repeated calls.
void TMainFormVellumforge::UpdatePanelCaption(QDockWidget* aPanel, const std::string& aCaption) {
  std::string caption = aCaption;
  if (TGlyphContainer* glyph = fActiveFormInfo.SelectedGlyph()) caption += Format(" (%s)", {glyph->DisplayName()});
  aPanel->setWindowTitle(QString::fromStdString(caption));
}

void TMainFormVellumforge::UpdatePanelCaptionProject(QDockWidget* aPanel, const std::string& aCaption) {
  std::string caption = aCaption;
  if (TTrueTypeFontManager* manager = ActiveFontManager()) caption += Format(" - %s", {manager->Project().Name()});
  aPanel->setWindowTitle(QString::fromStdString(caption));
}

void TMainFormVellumforge::ToggleGlyphPropertiesVisiblity() {
  dpGlyphProperties->setVisible(!dpGlyphProperties->isVisible());
  // The panel may lie behind others in a tab stack, where showing it alone would not bring it to
  // the front.
  if (dpGlyphProperties->isVisible()) dpGlyphProperties->raise();
  UpdateMenuAndToolWindows({TModelChange::mcGlyph});
}

void TMainFormVellumforge::ShowProgressBar(bool aShow) { sppnl->setVisible(aShow); }

// Moves a floating panel just far enough that it can be grasped; docked panels need no such check.
// The screen is the one under the panel's centre, or else the window's own.
void TMainFormVellumforge::BringPanelOnScreen(QDockWidget* aPanel) {
  if (!aPanel->isFloating()) return;
  QScreen* screen = QGuiApplication::screenAt(aPanel->geometry().center());
  if (!screen) screen = this->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // 32 pixels at 96 dpi, scaled with the screen, so 64 at 192 dpi.
  const int m = static_cast<int>(std::lround(32 * screen->logicalDotsPerInch() / 96.0));
  QRect rect = aPanel->geometry();
  if (rect.top() < area.top()) rect.moveTop(area.top());
  if (rect.top() > area.bottom() - m) rect.moveTop(area.bottom() - m);
  // At least 2 * m pixels stay visible at the side. With m at 32, a panel 300 wide on an area
  // starting at 0 may go left as far as -236, which leaves 64 in view.
  if (rect.left() < area.left() + 2 * m - rect.width()) rect.moveLeft(area.left() + 2 * m - rect.width());
  if (rect.left() > area.right() - 2 * m) rect.moveLeft(area.right() - 2 * m);
  aPanel->setGeometry(rect);
}

// Closes a visible panel, unless aShowOnly is set; otherwise shows it and raises it, which also
// brings a panel that is already visible to the front of its tab stack.
void TMainFormVellumforge::TogglePanel(QDockWidget* aPanel, bool aShowOnly) {
  if (aPanel->isVisible() && !aShowOnly) {
    aPanel->close();
  } else {
    // The panel is moved before it is shown, so it does not appear off the screen first.
    BringPanelOnScreen(aPanel);
    aPanel->show();
    aPanel->raise();
  }
  // Once the preview is closed, the keyboard focus goes to the window and does not stay with the
  // hidden panel.
  if (aPanel == dpPreview && !aPanel->isVisible()) setFocus();
}

void TMainFormVellumforge::ToggleToolbar(QToolBar* aToolbar) { aToolbar->setVisible(!aToolbar->isVisible()); }

void TMainFormVellumforge::ApplyToolbarLock() {
  for (QToolBar* toolbar : fToolbars) toolbar->setMovable(!AppSettings().LockToolbars);
}

void TMainFormVellumforge::ApplyTheme() {
  // A field still being edited is stored first, before the style change restyles the controls and
  // refills their colours.
  CommitControlEdit(true);
  if (auto* media = QCoreApplication::instance()->findChild<TdmMedia*>()) media->HandleThemes(AppSettings().ThemeMode);
  ApplyThemeColours();
}

// ---- closing ----

bool TMainFormVellumforge::CloseAllFonts(bool aSaveList, bool aForce) {
  // The panels are collected first because deleting one removes its tab and shifts the indexes of
  // those after it.
  std::vector<TDockPanelFont*> panels;
  for (int i = 0; i < ChromeTabs1->count(); ++i)
    if (auto* panel = qobject_cast<TDockPanelFont*>(ChromeTabs1->widget(i))) panels.push_back(panel);
  std::deque<std::string> entries;
  bool all = true;
  for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
    TDockPanelFont* panel = *it;
    // A refused close, such as an answer of Cancel, ends the loop. The fonts already closed stay
    // closed, and the result is false.
    if (!panel->CanClose(aForce)) {
      all = false;
      break;
    }
    TFrameFont* frame = panel->FrameFont();
    TTrueTypeFontManager* manager = panel->FontManager();
    // The loop goes backwards and adds at the front, so the list ends up in tab order. An entry is
    // the project's file name, "?" and the font index, which OpenFilesTimer takes apart again.
    // Templates are not listed.
    if (manager && frame && !frame->fIsTemplate)
      entries.push_front(manager->Project().FileName() + "?" + std::to_string(manager->FontIndex()));
    // The panel's OnDestroy runs FontPanelDestroyed, which takes it out of fFontPanels and
    // releases its font.
    delete panel;
  }
  if (aSaveList) {
    std::string list;
    for (const std::string& entry : entries) list += (list.empty() ? "" : ";") + entry;
    AppSettings().FilesFromLastTime2 = list;
  }
  UpdateTabCaptions();
  return all;
}

void TMainFormVellumforge::closeEvent(QCloseEvent* aEvent) {
  try {
    // A commit that throws must not keep the window from closing, so the error is dropped here.
    CommitControlEdit(true);
  } catch (...) {
  }
  CloseAllFonts(AppSettings().OnStartupOpenFonts, false);
  // A font window that is still there means a close was refused, and the whole window stays open.
  // Nothing has been saved to the settings below at this point.
  if (fFontPanels.Count() > 0) {
    aEvent->ignore();
    return;
  }
  fAvailable = false;
  TMainFormPositionRoutines& routines = MainFormPositionRoutines();
  if (routines.StoreMainFormPosition) routines.StoreMainFormPosition(*this);
  for (QToolBar* toolbar : fToolbars) toolbar->setMovable(true);
  // Find is closed before SaveDockLayout, so the stored state has it hidden.
  dpFind->close();
  SaveToolbarPositions();
  fShellPanels->SaveSettings();
  AppSettings().ShowToolbarStatus = statusBar()->isVisible();
  // The layout is read while the window is still on screen. After accept() the window is hidden,
  // and isVisible() would answer false for each panel in it.
  SaveDockLayout();
  aEvent->accept();
}

void TMainFormVellumforge::FontPanelCloseRequest(TDockPanelFont& aPanel) {
  // CanClose may ask the user about unsaved changes; false leaves the panel as it is. The caller
  // must not touch aPanel after this method, as it may be deleted.
  if (!aPanel.CanClose(false)) return;
  delete &aPanel;
}

// Runs from the panel's destructor path, for a single closed tab as well as for CloseAllFonts. It
// removes every trace of the panel in this window and then lets the font go.
void TMainFormVellumforge::FontPanelDestroyed(TDockPanelFont& aPanel) {
  fFontPanels.Remove(&aPanel);
  if (aPanel.FrameFont()) fActiveFormInfo.Closed(aPanel.FrameFont());
  const auto found = fFontManagers.find(&aPanel);
  std::unique_ptr<TTrueTypeFontManager> manager;
  if (found != fFontManagers.end()) {
    // The manager is moved out of the map, so it stays alive until the frames that use it have
    // been destroyed below.
    manager = std::move(found->second);
    fFontManagers.erase(found);
  }
  // The remembered control belongs to a font that is going away. Forgetting it keeps the next
  // commit from writing to that font.
  if (fActiveControlInfo.FontManager == manager.get()) fActiveControlInfo = {};
  // The overview and its glyph windows go first; then the collector frees
  // the font on its own thread, and nothing here touches it again.
  aPanel.DestroyFrameFont();
  if (manager) TGarbageCollector::Collect(std::move(manager));
  // During the window's own destruction no later refresh is wanted, and there will be no window
  // left to run it.
  if (fDestroying) return;
  // Run the active-window change again once the panel is gone.
  QTimer::singleShot(0, this, [this] {
    if (!fActiveFormInfo.fFrameFont && fFontPanels.Count() > 0)
      ActiveWindowChanged(ChromeTabs1->currentWidget());
    else
      UpdateMenuAndToolWindows({TModelChange::mcAny});
  });
}

// ---- tabs ----

void TMainFormVellumforge::TabChanged(int aIndex) {
  QWidget* page = aIndex >= 0 ? ChromeTabs1->widget(aIndex) : nullptr;
  // Qt sends -1 when the last tab goes, which gives no page; FontPanelDestroyed looks after the
  // refresh then.
  if (!page || fDestroying) return;
  if (page->isVisible()) page->setFocus(Qt::TabFocusReason);
  ActiveWindowChanged(page);
}

void TMainFormVellumforge::TabNext() {
  const int count = ChromeTabs1->count();
  // Wraps from the last tab to the first: with 3 tabs, index 2 goes to (2 + 1) % 3 = 0.
  if (count > 0) ChromeTabs1->setCurrentIndex((ChromeTabs1->currentIndex() + 1) % count);
}

void TMainFormVellumforge::TabPrevious() {
  const int count = ChromeTabs1->count();
  // count is added because % keeps the sign of a negative number: from index 0 of 3, (0 - 1 + 3) %
  // 3 gives 2.
  if (count > 0) ChromeTabs1->setCurrentIndex((ChromeTabs1->currentIndex() - 1 + count) % count);
}

void TMainFormVellumforge::UpdateTabCaptions() {
  // With no tab left, the hint about opening fonts takes the place of the empty tab widget.
  fDocuments->setCurrentWidget(ChromeTabs1->count() > 0 ? static_cast<QWidget*>(ChromeTabs1) : fNoFontsHint);
  for (int i = 0; i < ChromeTabs1->count(); ++i)
    if (auto* panel = qobject_cast<TDockPanelFont*>(ChromeTabs1->widget(i)); panel && panel->FrameFont()) {
      ChromeTabs1->setTabText(i, QString::fromStdString(panel->FrameFont()->TabCaption()));
      const int image = panel->FrameFont()->TabImageIndex();
      // A negative image index means no icon, and setting the empty icon also clears one shown
      // before. Tabs of glyph windows are not handled in this loop.
      const QIcon icon = image >= 0 ? dm().ilIcons16.Icon(image) : QIcon();
      ChromeTabs1->setTabIcon(i, icon);
      panel->setWindowIcon(icon);
      if (TTrueTypeFontManager* manager = panel->FontManager())
        ChromeTabs1->setTabToolTip(i, QString::fromStdString(manager->Project().FileName()));
    }
}

// ---- busy bracket and commits ----

void TMainFormVellumforge::BeginBusy() {
  // The commit must come before the count rises, since CommitControlEdit turns back while the
  // window is busy. Brackets may be nested; only the outermost one commits. Each call needs its
  // EndBusy, also when an exception passes through.
  if (fIgnoreControlChangeCount == 0) CommitControlEdit(true);
  ++fIgnoreControlChangeCount;
}

void TMainFormVellumforge::EndBusy() {
  // The count does not go below zero. When the outermost bracket closes, the idle pass picks up
  // selection changes and queued files that waited.
  if (fIgnoreControlChangeCount > 0) --fIgnoreControlChangeCount;
  if (fIgnoreControlChangeCount == 0) ScheduleIdlePass();
}

// Remembers the control that has the focus now and commits the one remembered before it. Without
// aForce nothing is written while the focus is still in the same control; with it, as for Enter or
// a closing window, that control is committed at once.
void TMainFormVellumforge::CommitControlEdit(bool aForce) {
  if (IsBusy()) return;
  const TActiveControlInfo previous = fActiveControlInfo;
  QWidget* focus = QApplication::focusWidget();
  fActiveControlInfo.FontManager = ActiveFontManager();
  fActiveControlInfo.Control = focus;
  TTrueTypeFontManager* manager = fActiveControlInfo.FontManager;
  // The edit is written only if the font is the same as when the control was noted. After a switch
  // to another font the old field's text must not go into the new one.
  if (!manager || manager != previous.FontManager || !previous.Control) return;
  if (!aForce && previous.Control == focus) return;
  CommitControl(previous.Control);
}

void TMainFormVellumforge::CommitControl(QWidget* aControl) {
  TTrueTypeFontManager* manager = ActiveFontManager();
  // Filling the fields in UpdateMenuAndToolWindows may move the focus or change texts;
  // fUpdatingPanels keeps those from being stored as if the user had typed them.
  if (!manager || fUpdatingPanels) return;
  TChangedFontData changedFontData;
  // The font's fields are tried first, and they need no selected glyph. A control that is not one
  // of them, or has no change to report, falls through to the glyph's fields.
  if (fFontPropertiesFrame->DetermineChangedFontData(aControl, changedFontData)) {
    manager->ActionFontPropertyChange(changedFontData);
    return;
  }
  if (!fActiveFormInfo.SelectedGlyph()) return;
  if (aControl == GlyphPropertiesFrame1->edName) {
    QLineEdit* edit = GlyphPropertiesFrame1->edName;
    if (!edit->isModified()) return;
    // Cleared before the command runs. If the command opens a dialog and the focus change brings a
    // second commit, the test above stops it, so a name is not committed twice.
    edit->setModified(false);
    // Brings the active-form information up to the present selection before the new name is
    // applied to it.
    fActiveFormInfo.SyncSelectedGlyph();
    if (PanelCommands().fGlyphPropertyChange)
      PanelCommands().fGlyphPropertyChange(*manager, TGlyphProperty::gpName, edit->text().toStdString());
    return;
  }
  GlyphPropertiesFrame1->CommitField(aControl);
}

void TMainFormVellumforge::SetAllGenericKeyPress(QWidget* aComponent) {
  for (QWidget* child : aComponent->findChildren<QWidget*>())
    if (IsEditControl(child)) child->installEventFilter(this);
}

// One filter serves three kinds of objects: the status bar for its resizing, the dock panels for
// being shown, and the fields of the property frames for Enter and Escape. Key events that are
// handled here return true and go no further.
bool TMainFormVellumforge::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == statusBar() && aEvent->type() == QEvent::Resize) LayoutStatusBar();
  if (aEvent->type() == QEvent::Show)
    if (auto* panel = qobject_cast<QDockWidget*>(aWatched); panel && panel->parent() == this) {
      // Once the dock layout has placed it.
      QPointer<QDockWidget> shown(panel);
      QTimer::singleShot(0, this, [this, shown] {
        if (shown) FitPanelToContents(shown);
      });
    }
  if (aEvent->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(aEvent);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      CommitControlEdit(true);
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      if (ActiveFontManager()) {
        // Refilling the panels replaces the typed text with the stored value. It has to happen
        // before the focus moves, because the focus change would otherwise commit the typed text.
        NotifyModelChanges({TModelChange::mcFontProperties});
        if (fActiveFormInfo.fFrameFont) fActiveFormInfo.fFrameFont->setFocus(Qt::OtherFocusReason);
      }
      return true;
    }
  }
  return QMainWindow::eventFilter(aWatched, aEvent);
}

void TMainFormVellumforge::FocusChanged(QWidget*, QWidget* aNow) {
  if (fDestroying || IsBusy()) return;
  // The control that lost the focus is committed while its font is still the active one;
  // ActiveWindowChanged may switch to another font right after.
  CommitControlEdit(false);
  // Focus that moves to another top-level window, such as a dialog, does not change the active
  // font.
  if (aNow && window() == aNow->window()) ActiveWindowChanged(aNow);
}

// Finds the font or glyph window around aFocus, makes it the active one and refreshes what depends
// on it. It does nothing while the window is being built, is busy or is closing; callers that were
// busy call it again after their EndBusy.
void TMainFormVellumforge::ActiveWindowChanged(QWidget* aFocus) {
  if (fDestroying || !fAvailable || fIsFirstTime || IsBusy()) return;
  TModelChanges changes{TModelChange::mcMenu};
  bool changed = false;
  bool inWindow = false;
  // Walks up the parents, so a focus in any control inside a document window finds that window.
  for (QWidget* w = aFocus; w; w = w->parentWidget()) {
    if (auto* font = qobject_cast<TDockPanelFont*>(w)) {
      inWindow = true;
      if (font->FrameFont()) changed = fActiveFormInfo.Activate(font->FrameFont());
      ChromeTabs1->setCurrentWidget(font);
      break;
    }
    if (auto* glyph = qobject_cast<TDockPanelGlyph*>(w)) {
      inWindow = true;
      changed = fActiveFormInfo.Activate(&glyph->FrameGlyph());
      ChromeTabs1->setCurrentWidget(glyph);
      break;
    }
  }
  // A move between windows of the same font refills the glyph's data, while another font refills
  // everything.
  if (changed) changes = fActiveFormInfo.fSameFont ? TModelChanges{TModelChange::mcGlyph} : TModelChanges{TModelChange::mcAny};
  // The focus moved inside the window that is already active, so there is nothing to refresh. This
  // is the usual case and keeps plain clicks cheap.
  if (inWindow && !changed && fActiveFormInfo.GetActiveForm() != TActiveForm::tafNone) return;
  if (fActiveFormInfo.GetActiveForm() == TActiveForm::tafNone) {
    changes = {TModelChange::mcAny};
    // When nothing is active but fonts are open, as after closing the active one, the first open
    // font takes over.
    if (fFontPanels.Count() > 0 && fFontPanels.Items(0)->FrameFont()) {
      fActiveFormInfo.Activate(fFontPanels.Items(0)->FrameFont());
      ChromeTabs1->setCurrentWidget(fFontPanels.Items(0));
    }
  }
  // Focus outside every font and glyph window refreshes the menus only.
  UpdateMenuAndToolWindows(changes);
}

// ---- refresh ----

TTrueTypeFontManager* TMainFormVellumforge::ActiveFontManager() const { return fActiveFormInfo.FontManager(); }

void TMainFormVellumforge::NotifyModelChanges(TModelChanges aChanges) {
  // Selecting glyphs can send many of these in a row, so they are gathered and handled once in the
  // next idle pass. Any other set of changes, or this one combined with another, is handled at
  // once.
  if (aChanges == TModelChanges{TModelChange::mcGlyphSelection}) {
    fSelectionUpdateChanges |= aChanges;
    fSelectionUpdateRequired = true;
    fActiveFormInfo.Invalidate();
    ScheduleIdlePass();
    return;
  }
  // A new element selection leaves the glyph and layer as they were, so what is held about them
  // stays valid.
  if (aChanges != TModelChanges{TModelChange::mcElementSelection}) fActiveFormInfo.Invalidate();
  UpdateMenuAndToolWindows(aChanges);
}

void TMainFormVellumforge::InvalidateActiveFont() {
  fActiveFormInfo.InvalidateFontPanels();
  UpdateMenuAndToolWindows({TModelChange::mcAny});
}

// An active glyph window switches to the glyph; otherwise the overview selects it. With no font
// active nothing happens.
void TMainFormVellumforge::SelectGlyph(int32_t aIndex) {
  if (fActiveFormInfo.fFrameGlyph)
    fActiveFormInfo.fFrameGlyph->SelectGlyph(aIndex);
  else if (fActiveFormInfo.fFrameFont)
    fActiveFormInfo.fFrameFont->SelectGlyph(aIndex);
}

// Makes a master the layer being shown. The active-form information is updated first, because the
// Masters panel and the refresh read the layer from it.
void TMainFormVellumforge::SetMaster(TFontMaster* aMaster) {
  if (!aMaster || !fActiveFormInfo.IsAvailable()) return;
  TBaseLayerInstance layer;
  layer.SetLayer(aMaster);
  fActiveFormInfo.UpdateLayer(layer);
  FrameMasters1->LayerChanged(fActiveFormInfo.LayerInstance());
  UpdateMenuAndToolWindows({TModelChange::mcCoordinates});
}

void TMainFormVellumforge::SetVarInstance(const TVarInstance& aInstance) { SetLocation(aInstance.Coordinates()); }

void TMainFormVellumforge::SetLocation(const TVarCoordinates& aCoordinates) {
  TTrueTypeFontManager* manager = ActiveFontManager();
  if (!manager || !fActiveFormInfo.IsAvailable()) return;
  TFontContainer& font = manager->FontContainer();
  TBaseLayerInstance layer;
  TFontMaster* master = nullptr;
  // Coordinates that fall exactly on a master choose the master itself as the layer, not an
  // interpolated instance at the same place. Anything else is turned into a tuple by the font's
  // axes.
  if (font.FontMasters().FindByCoordinates(aCoordinates, master) && master) {
    layer.SetLayer(master);
  } else {
    TVarTuple tuple;
    font.VariationAxes().SetTuple(tuple, aCoordinates);
    layer.SetInstance(tuple);
  }
  fActiveFormInfo.UpdateLayer(layer);
  FrameMasters1->LayerChanged(fActiveFormInfo.LayerInstance());
  UpdateMenuAndToolWindows({TModelChange::mcCoordinates});
}

void TMainFormVellumforge::LayerChange(int aDirection) {
  // The Masters panel knows the order of its rows and returns the next or previous master; null
  // means there is none and leaves the layer alone.
  if (TFontMaster* master = FrameMasters1->LayerChange(aDirection)) SetMaster(master);
}

// Builds "base - [glyph - font - file]", with the glyph part present only for a glyph window that
// holds a valid glyph. A project without a file name shows its plain name.
void TMainFormVellumforge::UpdateCaption() {
  std::string caption = fCaptionBase;
  if (fActiveFormInfo.GetActiveForm() != TActiveForm::tafNone && ActiveFontManager()) {
    caption += " - [";
    if (fActiveFormInfo.fFrameGlyph && fActiveFormInfo.fFrameGlyph->ValidGlyph())
      caption += fActiveFormInfo.fFrameGlyph->GlyphContainer()->Name() + " - ";
    TVellumforgeProject& project = ActiveFontManager()->Project();
    caption += fActiveFormInfo.fFrameFont->FontDisplayName() + " - " +
               (project.FileName().empty() ? project.Name() : project.FileName()) + "]";
  }
  setWindowTitle(QString::fromStdString(caption));
}

void TMainFormVellumforge::UpdateCommandEnabling() {
  // The Font and Tools commands' own conditions first; the window's pass
  // then decides every item it names.
  if (fFontToolsCommands) fFontToolsCommands->ApplyEnabling();
  fCommands->UpdateMenuItems();
}

// The one way to refresh the window after a change. Tab texts, title and commands are done on each
// run, the panels on every run except a menus-only one. Exceptions go to the application's
// handler, since many callers are signals and timers through which none may pass.
void TMainFormVellumforge::UpdateMenuAndToolWindows(TModelChanges aChanges) {
  try {
    UpdateTabCaptions();
    UpdateCaption();
    // Leaves before the pending selection is cleared, so a menus-only run does not lose a refill
    // that waits for the idle pass.
    if (aChanges == TModelChanges{TModelChange::mcMenu}) return UpdateCommandEnabling();
    fActiveFormInfo.Update();
    if (fActiveFormInfo.fFrameFont && ActiveFontManager()) fActiveFormInfo.fFrameFont->InvalidateFontModified();
    // While this is set CommitControl refuses to write, so filling a field is not taken for an
    // edit. It is cleared on the error path as well, or no edit would be stored afterwards.
    fUpdatingPanels = true;
    try {
      RefillPanels(aChanges);
    } catch (...) {
      fUpdatingPanels = false;
      throw;
    }
    fUpdatingPanels = false;
    fSelectionUpdateRequired = false;
    fSelectionUpdateChanges.Clear();
    UpdateCommandEnabling();
  } catch (...) {
    TExceptionHandler::HandleApplicationException(std::current_exception());
  }
}

// Sends the active form to each panel whose data aChanges can affect. A panel that shows a new
// kind of data needs that kind added to its list here. The glyph properties and glyph members are
// refilled for every change.
void TMainFormVellumforge::RefillPanels(TModelChanges aChanges) {
  ++fPanelRefreshCount;
  auto any = [aChanges](std::initializer_list<TModelChange> aMembers) {
    for (TModelChange m : aMembers)
      if (aChanges.Contains(m)) return true;
    return false;
  };
  using M = TModelChange;
  if (any({M::mcAny, M::mcFontProperties})) {
    fFontPropertiesFrame->SetData(fActiveFormInfo, fActiveFormInfo.FontManager());
    UpdatePanelCaptionProject(dpFontProperties, dpFontProperties->property("caption").toString().toStdString());
  }
  UpdatePanelCaption(dpGlyphProperties, Snip(sPanelsGlyphProperties));
  GlyphPropertiesFrame1->SetData(fActiveFormInfo);
  UpdatePanelCaption(dpGlyphMembers, Snip(sPanelsGlyphMembers));
  FrameGlyphMember1->SetData(fActiveFormInfo);
  if (any({M::mcAny, M::mcGlyph, M::mcGlyphSelection, M::mcElementSelection})) FramePalette1->SetData(fActiveFormInfo);
  if (any({M::mcAny, M::mcFontProperties, M::mcGlyph, M::mcCoordinates, M::mcMaster, M::mcGlyphSelection,
           M::mcElementSelection})) {
    UpdatePanelCaption(dpAnchors, Snip(sPanelsAnchors));
    // The flag says that nothing but the element selection changed, which is the case that comes
    // most often while editing.
    AnchorManagerFrame1->SetData(fActiveFormInfo, aChanges == TModelChanges{M::mcElementSelection});
  }
  if (any({M::mcAny, M::mcGlyph, M::mcCoordinates, M::mcGlyphSelection})) FrameMasters1->SetData(fActiveFormInfo, aChanges);
  const bool variations = any({M::mcAny, M::mcGlyph, M::mcCoordinates, M::mcMaster, M::mcGlyphSelection});
  if (variations) {
    TTrueTypeFontManager* manager = ActiveFontManager();
    const TBaseLayer* layer = fActiveFormInfo.BaseLayer();
    // The axes are shown for a font with a layer; otherwise the box is emptied, so it does not
    // keep the values of a closed font.
    if (manager && layer) {
      fVariationBox->SetData(layer->GetTuple(), manager->FontContainer().VariationAxes());
      FrameMasters1->LayerChanged(fActiveFormInfo.LayerInstance());
    } else {
      fVariationBox->HideData();
    }
    FrameValidation1->SetData(fActiveFormInfo);
  }
  fShellPanels->RefillPanels(aChanges);
}

// ---- idle pass ----

void TMainFormVellumforge::ScheduleIdlePass() {
  // Any number of requests before the timer fires share one pass. The flag is cleared before the
  // pass runs, so the pass itself can ask for another.
  if (fIdlePassScheduled) return;
  fIdlePassScheduled = true;
  QTimer::singleShot(0, this, [this] {
    fIdlePassScheduled = false;
    IdlePass();
  });
}

void TMainFormVellumforge::IdlePass() {
  // A message box opened during a pass runs its own event loop, from which a second pass could
  // start; it turns back here.
  if (AlreadyInOnIdle || fDestroying) return;
  AlreadyInOnIdle = true;
  if (fSelectionUpdateRequired) UpdateMenuAndToolWindows(fSelectionUpdateChanges);
  if (fIsFirstTime) {
    // Cleared before ActiveWindowChanged is called below, which does nothing while it is set.
    fIsFirstTime = false;
    // The arguments go through the same dispatcher as those of a second program instance and end
    // in HandleCommandLine, which queues the files among them.
    if (!fStartupArgs.empty()) TCommandLineArgsProcessor::DispatchArgs(TCommandLineArgsSource::casShell, fStartupArgs);
    fStartupArgs.clear();
    ActiveWindowChanged(QApplication::focusWidget());
    fShellPanels->FirstIdlePass();
  }
  // Starts the timer when files wait and no opening is under way. While the timer is running it is
  // left alone, because starting it again would put off the opening.
  if (!WeAreOpeningAFontFile && !fFilesToBeOpened.empty() && !OpeningFontFiles && !tmrOpenFiles.isActive())
    tmrOpenFiles.start();
  AlreadyInOnIdle = false;
}

// Sorts arguments into files and switches and queues the files. Arguments from another instance
// also bring this window to the front, even when they name no file.
void TMainFormVellumforge::HandleCommandLine(TCommandLineArgsSource aSource, const std::vector<std::string>& aArgs) {
  std::vector<std::string> files;
  for (const std::string& arg : aArgs) {
    if (arg.empty()) continue;
    // Absolute paths begin with '/' here too: an entry is a switch only
    // when it is one word that names nothing on disk.
    std::error_code error;
    // "/home/a.ttf" has a second slash and is a file; "/newproject" has none and is a switch
    // unless something of that name exists in the root folder. The error code keeps exists() from
    // throwing.
    const bool isSwitch = arg[0] == '/' && arg.find('/', 1) == std::string::npos &&
                          !std::filesystem::exists(std::filesystem::path(arg), error);
    if (!isSwitch) {
      files.push_back(arg);
    } else if (arg == "/newproject") {
      // File > New comes with the new-font dialog.
    }
    // Any other switch is ignored.
  }
  QueueFiles(files);
  if (aSource == TCommandLineArgsSource::casOtherInstance) {
    if (isMinimized())
      showNormal();
    else
      show();
    raise();
    activateWindow();
  }
}

void TMainFormVellumforge::QueueFiles(const std::vector<std::string>& aEntries) {
  // Entries are compared as whole texts: the same file twice is queued once, while "a.ttc?0" and
  // "a.ttc?1" are two faces and both stay.
  for (const std::string& entry : aEntries)
    if (std::find(fFilesToBeOpened.begin(), fFilesToBeOpened.end(), entry) == fFilesToBeOpened.end())
      fFilesToBeOpened.push_back(entry);
  if (!fFilesToBeOpened.empty()) ScheduleIdlePass();
}

TMsgDlgBtn TMainFormVellumforge::Message(const std::string& aMessage, TMsgDlgType aType, TMsgDlgButtons aButtons) {
  // With a hook set, no window appears and the hook's answer is returned.
  if (MainHooks().fMessage) return MainHooks().fMessage(aMessage, aType, aButtons);
  return MessageDlgLocalized(aMessage, aType, aButtons, 0, this);
}

void TMainFormVellumforge::OpenFilesTimer() {
  // Returning without stopping the timer means the next tick tries again.
  if (IsBusy()) return;
  tmrOpenFiles.stop();
  // Stays set while the question below is open, so an idle pass in the dialog's event loop does
  // not start the timer again.
  OpeningFontFiles = true;
  const int count = static_cast<int>(fFilesToBeOpened.size());
  // Asks from 10 files on; 9 open without a question.
  if (count >= 10 && AppSettings().WarnWhenOpening10OrMoreFonts) {
    bool dontShowAgain = false;
    bool yes;
    if (MainHooks().fConfirmOpenFonts) {
      yes = MainHooks().fConfirmOpenFonts(count, dontShowAgain);
    } else {
      QMessageBox box(QMessageBox::Warning, QSnip(sConfirmOpenFontsCaption),
                      QString::fromStdString(FormatSnippet(sConfirmOpenFontsMessage, {count})),
                      QMessageBox::Yes | QMessageBox::No, this);
      auto* check = new QCheckBox(QSnip(sDontShowAgain), &box);
      box.setCheckBox(check);
      yes = box.exec() == QMessageBox::Yes;
      dontShowAgain = check->isChecked();
    }
    if (!yes) {
      // No drops the whole queue. The choice not to ask again is stored only with Yes, because
      // otherwise a later large drop would open without any question.
      fFilesToBeOpened.clear();
      OpeningFontFiles = false;
      return;
    }
    AppSettings().WarnWhenOpening10OrMoreFonts = !dontShowAgain;
  }
  int notIdentified = 0;
  int taken = 0;
  while (!fFilesToBeOpened.empty()) {
    const std::string entry = fFilesToBeOpened.front();
    // The entry leaves the queue before its file is opened. Files queued meanwhile, for example
    // during a message, are taken by this same loop.
    fFilesToBeOpened.pop_front();
    ++taken;
    const std::vector<std::string> parts = SplitText(entry, '?');
    const std::string& name = parts[0];
    int index = -1;
    // "a.ttc?2" opens face 2, and an entry without an index gives -1. The reset is needed because
    // ParseInt may have stored part of a bad number.
    if (parts.size() == 2 && !ParseInt(parts[1], index)) index = -1;
    if (IsSupportedFontFile(name))
      OpenFontFile(name, index);
    else
      ++notIdentified;
  }
  if (notIdentified > 0) {
    const std::string text = Snip(taken == 1 ? sNotIdentifiedOne : sNotIdentifiedSeveral) + Snip(sImportImageHint);
    Message(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
  }
  UpdateMenuAndToolWindows({TModelChange::mcMenu});
  OpeningFontFiles = false;
}

// ---- opening ----

void TMainFormVellumforge::OpenFontFile(const std::string& aFileName, int32_t aIndex) {
  // Event loops inside an opening could ask for another file; the request is refused with a beep
  // and not queued.
  if (WeAreOpeningAFontFile) {
    QApplication::beep();
    return;
  }
  BeginBusy();
  WeAreOpeningAFontFile = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::vector<std::unique_ptr<TTrueTypeFontManager>> managers;
  bool isProject = false;
  TActionStatus status;
  try {
    status = TTrueTypeFontManager::OpenFontDocument(aFileName, aIndex, managers, isProject);
  } catch (const std::exception& e) {
    // An exception is turned into an error status, so it is reported in the same place as the
    // errors the manager returns.
    status.Error(e.what());
  }
  // Restored before the windows are made and before a message can appear, so the user does not
  // face a dialog with a waiting cursor.
  QApplication::restoreOverrideCursor();
  // A project may hold several fonts, and each gets its own window. The loop moves the managers
  // out but leaves the vector's size, which the test at the end relies on.
  for (auto& manager : managers) CreateFontWindow(std::move(manager), false);
  TRecentFileList& list = isProject ? AppSettings().Recents().Projects() : AppSettings().Recents().Fonts();
  // Projects are listed as a whole, with index 0 whichever font was asked for; fonts are listed
  // per face.
  const int32_t recentIndex = isProject ? 0 : aIndex;
  // A success moves the file into the recent list. A failure takes it out without a word, and an
  // error takes it out and shows the reason.
  switch (status.fResult) {
    case TActionResult::arSucceeded: list.Force(aFileName, recentIndex); break;
    case TActionResult::arFailed: list.Remove(aFileName, recentIndex); break;
    case TActionResult::arError:
      list.Remove(aFileName, recentIndex);
      Message(status.fInfo, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
      break;
    default: break;
  }
  RebuildReopenMenu();
  WeAreOpeningAFontFile = false;
  EndBusy();
  // The new window, shown in the current tab, becomes the active one.
  if (!managers.empty()) ActiveWindowChanged(ChromeTabs1->currentWidget());
}

// Makes the tab, its overview and the links between them and this window. The returned panel
// belongs to the tab widget and the manager to fFontManagers, keyed by the panel, until
// FontPanelDestroyed takes it out.
TDockPanelFont* TMainFormVellumforge::CreateFontWindow(std::unique_ptr<TTrueTypeFontManager> aManager,
                                                       bool aIsTemplate) {
  auto* panel = new TDockPanelFont(ChromeTabs1);
  TFrameFont& frame = panel->CreateFrameFont();
  fFontPanels.Add(panel);
  // The plain pointer stays valid after the next line, since moving a unique_ptr does not move the
  // object.
  panel->SetFontManager(aManager.get());
  fFontManagers[panel] = std::move(aManager);
  // The callbacks are set before frame.Initialize() below, so events sent during its setup already
  // reach the window.
  frame.OnGlyphSelectionChanged = [this](TFrameFont&) { NotifyModelChanges({TModelChange::mcGlyphSelection}); };
  frame.OnElementSelectionChanged = [this](TFrameFont&) { NotifyModelChanges({TModelChange::mcElementSelection}); };
  frame.OnGlyphChanged = [this](TFrameFont&) { NotifyModelChanges({TModelChange::mcGlyph}); };
  frame.OnFontChanged = [this](TFrameFont&, TModelChanges aChanges) { NotifyModelChanges(aChanges); };
  frame.OnUpdateStatusBar = [this](TFrameFont&, const std::string& aText, const std::string& aText2) {
    fCommands->ShowStatus(aText, aText2);
  };
  frame.OnResetToolBar = [this](TFrameFont&) { fCommands->ResetToolButtons(); };
  frame.OnUpdateAllOverviewForms = [this](TFrameFont&) {
    UpdateAllFontWindows();
    UpdateMenuAndToolWindows({TModelChange::mcMenu});
  };
  frame.OnLayerChanged = [this](TFrameFont&, const TBaseLayerInstance& aLayer) {
    // A layer event from a font can arrive when no form is active; there is nothing to update
    // then.
    if (!fActiveFormInfo.IsAvailable()) return;
    fActiveFormInfo.UpdateLayer(aLayer);
    FrameMasters1->LayerChanged(fActiveFormInfo.LayerInstance());
    UpdateMenuAndToolWindows({TModelChange::mcCoordinates});
  };
  frame.OnLayerChange = [this](TFrameFont&, int aDirection) { LayerChange(aDirection); };
  frame.fDragFontFiles = [this](const std::vector<std::string>& aFiles) { QueueFiles(aFiles); };
  frame.OnSetPreviewText = [this](TFrameFont&, bool aAppend, const std::string& aText) {
    fShellPanels->Preview()->SetPreviewText(aAppend, aText);
  };
  frame.OnCaptionChanged = [this](TFrameFont&) { UpdateTabCaptions(); };
  // Cut and copy enabling follow the text tool; the zoom box follows the grid.
  frame.OnTextToolChange = [this](TFrameFont&) { UpdateMenuAndToolWindows({TModelChange::mcMenu}); };
  frame.fUpdateZoomFactor = [this](TFrameFont&, int) { UpdateMenuAndToolWindows({TModelChange::mcMenu}); };
  frame.OnToggleGlyphProperties = [this](TFrameFont&) { ToggleGlyphPropertiesVisiblity(); };
  frame.fGlyphPropertiesVisible = [this](const TFrameFont&) { return dpGlyphProperties->isVisible(); };
  frame.fIsTemplate = aIsTemplate;
  // The overview needs its tab before Initialize runs, and it must know whether it is a template
  // before its caption is first asked for.
  BindGlyphWindowHost(frame);
  DockAsTabbedDoc(panel, panel);
  frame.Initialize();
  panel->OnCloseRequest = [this](TDockPanelFont& aPanel) { FontPanelCloseRequest(aPanel); };
  panel->OnDestroy = [this](TDockPanelFont& aPanel) { FontPanelDestroyed(aPanel); };
  panel->show();
  ChromeTabs1->setCurrentWidget(panel);
  // During an opening the window is still busy and ActiveWindowChanged would turn back;
  // OpenFontFile calls it after its EndBusy instead.
  if (!fIsFirstTime && !IsBusy()) ActiveWindowChanged(panel);
  return panel;
}

// Saves the font's project under its own name, or under a chosen one when asked to or when it has
// no usable place yet. It returns false when the user cancels, the save fails or an exception is
// caught, which is shown as a message.
bool TMainFormVellumforge::SaveToProject(TFrameFont& aFrame, bool aSaveAs) {
  TTrueTypeFontManager* manager = aFrame.fFontManager;
  if (!manager) return false;
  TVellumforgeProject& project = manager->Project();
  BeginBusy();
  bool saved = false;
  try {
    std::error_code error;
    const std::filesystem::path current(project.FileName());
    // A project never saved as one, or whose folder is gone, is saved as.
    const bool forced = aSaveAs || project.State() != TVXProjectState::psSavedProject || project.FileName().empty() ||
                        !std::filesystem::is_directory(current.parent_path(), error);
    bool go = true;
    if (forced) {
      const std::filesystem::path fontFile(manager->Filename());
      // A font from "Foo.ttf" proposes "Foo.vfp". A font without a file takes the name it would be
      // given, cleaned for use as a file name.
      const std::string proposed = !fontFile.empty()
                                       ? fontFile.stem().string() + ".vfp"
                                       : SafeFileNameComponent(manager->FontContainer().CalcFileName()) + ".vfp";
      const std::string folder = SaveFolderOfFont(manager->Filename());
      std::string chosen;
      if (MainHooks().fSaveProjectName) {
        chosen = MainHooks().fSaveProjectName(folder, proposed);
      } else {
        chosen = QFileDialog::getSaveFileName(
                     this, QStringLiteral("Save Project"),
                     QString::fromStdString((std::filesystem::path(folder) / proposed).string()),
                     QStringLiteral("Vellumforge Projects (*.vfp)"))
                     .toStdString();
      }
      if (chosen.empty()) {
        go = false;
      } else {
        std::filesystem::path target(chosen);
        // "Foo" becomes "Foo.vfp", but a name that already has some extension is kept as typed.
        if (!target.has_extension()) target += ".vfp";
        const std::string previous = project.FileName();
        project.SetFileName(target.string());
        AppSettings().SaveDialogInitialDirNew = target.parent_path().string();
        saved = manager->SaveFontToProject(false);
        // A failed save leaves the document where it was.
        if (!saved) project.SetFileName(previous);
      }
    } else {
      saved = manager->SaveFontToProject(AppSettings().AlwaysCreateBackupCopy);
    }
    if (go && saved) project.SetState(TVXProjectState::psSavedProject);
  } catch (const std::exception& e) {
    saved = false;
    Message(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
  }
  EndBusy();
  if (saved) {
    // Once it is saved the font is no longer a template, so CloseAllFonts will list it for the
    // next start.
    aFrame.fIsTemplate = false;
    AppSettings().Recents().Projects().Force(project.FileName(), 0);
    RebuildReopenMenu();
    aFrame.InvalidateCaption();
    aFrame.InvalidateFontModified();
    UpdateCaption();
  }
  UpdateTabCaptions();
  return saved;
}

// Proposes a folder for saving next to the font's file. If that folder is empty or gone, the last
// one used in the dialog is taken; and if the result is a font folder of the system, the user's
// documents folder is used, so projects do not land among installed fonts.
std::string TMainFormVellumforge::SaveFolderOfFont(const std::string& aFileName) {
  std::error_code error;
  std::string folder = std::filesystem::path(aFileName).parent_path().string();
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) folder = AppSettings().SaveDialogInitialDirNew;
  if (!folder.empty() && (TSystemUtils::IsFontsFolder(folder) || IsFontconfigFontFolder(folder)))
    folder = DocumentsFolder();
  return folder;
}

// Builds the menu anew from the recent lists, projects first and then fonts, with a separator only
// when both have entries. It has to be called after every change to those lists.
void TMainFormVellumforge::RebuildReopenMenu() {
  fReopenMenu->clear();
  auto add = [this](TRecentFileList& aList, bool aFonts) {
    for (size_t i = 0; i < aList.Count(); ++i) {
      const TRecentFile& file = aList[i];
      QString caption = QString::fromStdString(file.FileName);
      // A face of a collection shows its number, as in "a.ttc 1"; an index of -1 shows the name
      // alone.
      if (aFonts && file.FontIndex >= 0) caption += QStringLiteral(" %1").arg(file.FontIndex);
      QAction* action = fReopenMenu->addAction(caption);
      // The lambda keeps copies, because the list entry may move or vanish before the item is
      // clicked.
      const std::string name = file.FileName;
      const int32_t index = aFonts ? file.FontIndex : -1;
      connect(action, &QAction::triggered, this, [this, name, index] { OpenFontFile(name, index); });
    }
  };
  add(AppSettings().Recents().Projects(), false);
  if (AppSettings().Recents().Projects().Count() > 0 && AppSettings().Recents().Fonts().Count() > 0)
    fReopenMenu->addSeparator();
  add(AppSettings().Recents().Fonts(), true);
  if (fReopenMenu->isEmpty()) {
    fReopenMenu->addAction(QSnip(sNoRecentFiles))->setEnabled(false);
    return;
  }
  fReopenMenu->addSeparator();
  QAction* clear = fReopenMenu->addAction(QStringLiteral("Clear recent file lists"));
  clear->setObjectName(QStringLiteral("miFileReopenClear"));
  connect(clear, &QAction::triggered, this, [this] {
    AppSettings().Recents().Projects().Clear();
    AppSettings().Recents().Fonts().Clear();
    // Rebuilding deletes this very action, so it waits until the action's signal has returned.
    QTimer::singleShot(0, this, [this] { RebuildReopenMenu(); });
  });
}

// ---- drops ----

void TMainFormVellumforge::dragEnterEvent(QDragEnterEvent* aEvent) {
  // Drags are refused while a dialog is open, and so are those without URLs.
  if (QApplication::activeModalWidget() || !aEvent->mimeData()->hasUrls()) {
    aEvent->ignore();
    return;
  }
  aEvent->setDropAction(aEvent->proposedAction() == Qt::CopyAction ? Qt::CopyAction : Qt::IgnoreAction);
  aEvent->accept();
}

void TMainFormVellumforge::dropEvent(QDropEvent* aEvent) {
  try {
    std::vector<std::string> files;
    for (const QUrl& url : aEvent->mimeData()->urls())
      if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    // The files are only queued, so the drop ends at once and the program the files came from does
    // not wait for the fonts to open.
    QueueFiles(files);
    aEvent->acceptProposedAction();
  } catch (...) {
    TExceptionHandler::HandleApplicationException(std::current_exception());
  }
}

// ---- glyph tags, overview pass-throughs and theme colours ----

void TMainFormVellumforge::CreateHiddenTagItems() {
  // Items of the hidden shortcut menu: Ctrl+1 to Ctrl+5 tag the glyph of the
  // active glyph window with the font's first five tags.
  for (int tag = 0; tag < 5; ++tag) {
    auto* item = new QAction(QStringLiteral("Hidden"), this);
    item->setObjectName(QStringLiteral("miHSTag%1").arg(tag + 1));
    item->setData(tag);
    item->setShortcut(QKeySequence(QStringLiteral("CTRL+%1").arg(tag + 1)));
    // Tags are numbered from 0 inside, so Ctrl+1 sends tag 0. Outside a glyph window the shortcut
    // does nothing.
    connect(item, &QAction::triggered, this, [this, tag] {
      if (fActiveFormInfo.IsGlyph() && fActiveFormInfo.fFrameGlyph) fActiveFormInfo.fFrameGlyph->miGlyphTagClick(tag);
    });
    addAction(item);
  }
}

// The tag colour of a glyph window's glyph; an invalid colour for font windows and for glyphs
// without a tag.
QColor TMainFormVellumforge::TabFrameColour(int aIndex) const {
  auto* panel = qobject_cast<TDockPanelGlyph*>(ChromeTabs1->widget(aIndex));
  if (!panel) return {};
  TGlyphContainer* glyph = panel->FrameGlyph().GlyphContainer();
  if (!glyph || !glyph->TagObject().GetAvailable()) return {};
  const TAlphaColor colour = glyph->TagObject().GetTagColor();
  // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0xFF8000 gives 255, 128, 0.
  // The alpha byte is left out and the colour is opaque.
  return QColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}

bool TMainFormVellumforge::FrameFontImportFromFiles(const std::vector<int32_t>& aGlyphIndexes,
                                                    const std::vector<std::string>& aFileNames) {
  TFontOverViewFrmSelectionHelper* helper =
      fActiveFormInfo.fFrameFont ? fActiveFormInfo.fFrameFont->SelectionHelper() : nullptr;
  if (!helper) return false;
  // The bracket is closed on the error path too. A count left above zero would keep the window
  // busy and stop all later commits and refreshes.
  BeginBusy();
  bool result = false;
  try {
    result = helper->ImportFromFiles(aGlyphIndexes, aFileNames);
  } catch (...) {
    EndBusy();
    throw;
  }
  EndBusy();
  return result;
}

void TMainFormVellumforge::FrameFontPaste() {
  TFontOverViewFrmSelectionHelper* helper =
      fActiveFormInfo.fFrameFont ? fActiveFormInfo.fFrameFont->SelectionHelper() : nullptr;
  if (!helper) return;
  // Bracketed like the import above, so that the changes a paste brings are not taken as focus or
  // field changes halfway through.
  BeginBusy();
  try {
    helper->Paste();
  } catch (...) {
    EndBusy();
    throw;
  }
  EndBusy();
}

// Repaints the glyph windows of the active font, whereas UpdateAllGlyphForms below does so for
// every open font.
void TMainFormVellumforge::UpdateActiveGlyphForms() {
  TFrameFont* font = fActiveFormInfo.fFrameFont;
  if (!font || !font->Available()) return;
  for (int i = 0; i < ChromeTabs1->count(); ++i)
    if (auto* glyph = qobject_cast<TDockPanelGlyph*>(ChromeTabs1->widget(i)); glyph && &glyph->FrameGlyph().FrameFont() == font)
      glyph->FrameGlyph().update();
}

void TMainFormVellumforge::UpdateAllGlyphForms() {
  fFontPanels.UpdateFrameGlyphs();
  for (int i = 0; i < ChromeTabs1->count(); ++i)
    if (auto* glyph = qobject_cast<TDockPanelGlyph*>(ChromeTabs1->widget(i))) glyph->FrameGlyph().update();
}

void TMainFormVellumforge::LayoutStatusBar() {
  // The hint takes a third of the bar, the status text all but 151 pixels
  // (scaled) of the rest; the progress bar and the right text share those.
  QStatusBar* bar = statusBar();
  const int width = bar->contentsRect().width();
  const int reserve = static_cast<int>(std::lround(151.0 * logicalDpiX() / 96.0));
  // At 96 dpi, a bar 1200 wide gives the hint 400 and the status text 1200 - 400 - 151 = 649, with
  // up to 147 for the progress bar. The max keeps a narrow bar from giving negative widths.
  sbp1->setFixedWidth(width / 3);
  sbp2->setFixedWidth(std::max(0, width - width / 3 - reserve));
  ProgressBar1->setMaximumWidth(std::max(0, reserve - 4));
}

// Copies colours from the application's palette into the widgets that keep their own, so it must
// run again after each theme change.
void TMainFormVellumforge::ApplyThemeColours() {
  const QPalette palette = QApplication::palette();
  QPalette bar = menuBar()->palette();
  bar.setColor(QPalette::Window, palette.color(QPalette::Button));
  menuBar()->setPalette(bar);
  // Without this the Window colour just set would not be painted behind the menu bar's items.
  menuBar()->setAutoFillBackground(true);
  for (QToolBar* toolbar : fToolbars) {
    QPalette tools = toolbar->palette();
    tools.setColor(QPalette::Window, palette.color(QPalette::Window));
    toolbar->setPalette(tools);
    toolbar->setAutoFillBackground(true);
  }
  fDocumentTabBar->SetColours(DocumentTabColoursFromPalette(palette));
  fFontPropertiesFrame->StyleChanged();
  for (TToolPanelFrame* frame : std::initializer_list<TToolPanelFrame*>{FrameMasters1, FrameGlyphMember1,
                                                                       AnchorManagerFrame1, FrameValidation1})
    frame->StyleChanged();
  FramePalette1->StyleChanged();
  UpdateAllFontWindows();
}

}  // namespace vf

namespace vf {

// The Samples panel shows the installed sample family; without it, or when it
// cannot be read, the list stays empty and says why.
void TMainFormVellumforge::LoadSampleList() {
  if (fSampleListLoaded || !fSampleList) return;
  // Set before the loading, so a failure is not tried again each time the panel is shown. The list
  // is filled at most once while the window lives.
  fSampleListLoaded = true;
  // The chosen sample font; a file that vanished or cannot be read gives the
  // built-in samples.
  if (const std::string chosen = AppSettings().SampleFileName; !chosen.empty()) {
    try {
      fSampleList->LoadTrueTypeFontFromFile(chosen);
      // A chosen file that loads ends the method. If it throws, the empty handler lets control go
      // on to the built-in family.
      return;
    } catch (const std::exception&) {
    }
  }
  std::string fileName;
  int faceIndex = 0;
  if (!FindInstalledFontFace(kSampleListFamily, false, false, fileName, faceIndex)) {
    fSampleList->setToolTip(QStringLiteral("The font \"%1\" is not installed.").arg(QLatin1String(kSampleListFamily)));
    return;
  }
  try {
    fSampleList->LoadTrueTypeFontFromFile(fileName);
  } catch (const std::exception& e) {
    fSampleList->setToolTip(QString::fromStdString(e.what()));
  }
}

}  // namespace vf
