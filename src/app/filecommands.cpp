/*
 * Carries out the commands of the File menu and the standard toolbar: creating, opening, saving,
 * printing and exporting fonts. Menu items and buttons lead to the same methods, and those that
 * work on the current font find its panel through ActivePanel when they are triggered. Questions,
 * messages and file choices pass through a shared set of hooks first, so they can be answered
 * without showing a dialog. The exports run inside RunBusy, which turns an exception into a
 * message and a false result, and the follow-up steps run only after a true one.
 */
#include "app/filecommands.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>

#include <filesystem>

#include "app/clipboardviewer.h"
#include "app/exportsettingsform.h"
#include "app/imagelists.h"
#include "app/installedfontsform.h"
#include "app/mainwindow.h"
#include "app/newfontform.h"
#include "font/fontcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/recentfiles.h"
#include "foundation/snippets.h"
#include "foundation/stream.h"
#include "foundation/systemutils.h"
#include "platform/folders.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "sfnt/activefontfiles.h"
#include "sfnt/installedfonts.h"
#include "sfnt/opentypeexporter.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/overview/fontpanels.h"

namespace vf {

namespace {

namespace fs = std::filesystem;

constexpr TSnippetRec sFileCommandTemplateNotAFont{"FileCommands.TemplateNotAFont",
                                        "The specified file cannot be identified as a font file."};
constexpr TSnippetRec sFileCommandInvalidFolder{"FileCommands.InvalidFolder",
                                           "The selected folder is not valid. Please try again."};
constexpr TSnippetRec sFileCommandFontsFolder{
    "FileCommands.FontsFolderTarget",
    "Cannot export fonts into a fonts folder. If you want to install your font, please select Install Font from the "
    "Font menu"};
constexpr TSnippetRec sFileCommandUFOFolderExists{"FileCommands.UFOFolderExists",
                                       "The UFO export folder already exists. Do you want to continue?"};

// The first %s takes the folder and the second the file names; ExportedFilesText passes them in
// that order.
constexpr TSnippetRec sFileCommandExported{"FileCommands.Exported", "Exported to %s: %s"};
// How long the status bar tells where an export went (milliseconds).
constexpr int kFileCommandExportMessageTime = 30000;

// Set once the export folder of a font window was confirmed in its settings dialog.
constexpr const char* kFileCommandExportConfirmed = "vfExportFolderConfirmed";

// OpenFiles preselects the second entry by its position, so a filter inserted before it would
// change the default choice.
constexpr const char* kFileCommandOpenFilter =
    "All Files (*.*);;All Font Files (*.vfp *.ttf *.otf *.woff *.woff2 *.ttc *.otc *.plist *.designspace *.glyphs);;"
    "Vellumforge Projects (*.vfp);;TrueType/OpenType Fonts (*.ttf);;OpenType Fonts (*.otf);;"
    "Web Open Font Format 1 (*.woff);;Web Open Font Format 2 (*.woff2);;TrueType Collections (*.ttc);;"
    "OpenType Font Collections (*.otc);;Unified Font Object (*.plist);;Designspace (*.designspace);;"
    "Glyphs (*.glyphs);;Backup Projects (*.bck)";
constexpr const char* kFileCommandGlyphsFilter = "Glyphs (*.glyphs)";
constexpr const char* kFileCommandDesignspaceFilter = "Designspace (*.designspace)";

// A function-local static is created on first use, so it does not depend on the initialization
// order of other source files. The hooks start out empty, and an empty hook means that the real
// dialog is shown.
TFileCommandHooks& FileCommandHooksStore() {
  static TFileCommandHooks hooks;
  return hooks;
}

// A bare name such as "Font1.ttf" gives an empty string, which FileCommandFolderExists counts as
// no folder.
std::string FileCommandFolderOf(const std::string& aFileName) { return fs::path(aFileName).parent_path().string(); }

// With the error code, a path that cannot be examined counts as missing instead of throwing.
bool FileCommandFolderExists(const std::string& aFolder) {
  std::error_code error;
  return !aFolder.empty() && fs::is_directory(aFolder, error);
}

// Brings a folder into one form so that IsInstalledFontsFolder can compare paths as text:
// absolute, with links and ".." resolved and no slash at the end. Without links,
// "/usr/share/../share/fonts/" becomes "/usr/share/fonts".
std::string FileCommandNormalFolder(const std::string& aFolder) {
  std::error_code error;
  fs::path path = fs::weakly_canonical(fs::absolute(aFolder, error), error);
  // If the path cannot be resolved on disk, it is at least tidied as text, which needs no file
  // access.
  if (error) path = fs::path(aFolder).lexically_normal();
  // Slashes at the end are cut because "/a/b/" and "/a/b" must compare as equal. The size test
  // keeps the root "/" from becoming empty.
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// An empty result means that the user cancelled, and callers stop on it. The hook gets folder and
// name separately, while the dialog gets them joined as one proposed path; an empty folder leaves
// just the name.
std::string FileCommandAskSaveFile(QWidget* aParent, const std::string& aTitle, const std::string& aFilter,
                        const std::string& aFolder, const std::string& aName) {
  if (FileCommandHooksStore().fSaveFile) return FileCommandHooksStore().fSaveFile(aTitle, aFilter, aFolder, aName);
  return QFileDialog::getSaveFileName(aParent, QString::fromStdString(aTitle),
                                      QString::fromStdString((fs::path(aFolder) / aName).string()),
                                      QString::fromStdString(aFilter))
      .toStdString();
}

}  // namespace

// Replaces the whole set: a hook left empty in aHooks goes back to the real dialog, even if it was
// set before.
void SetFileCommandHooks(TFileCommandHooks aHooks) { FileCommandHooksStore() = std::move(aHooks); }

// The result is compared with QDialog::Accepted by the callers, so a hook has to answer with the
// same codes as exec.
int ExecFileCommandDialog(QDialog& aDialog) {
  if (FileCommandHooksStore().fExec) return FileCommandHooksStore().fExec(aDialog);
  return aDialog.exec();
}

// A hook's return value stands for the button pressed. ExportUFO, for example, goes on over an
// existing folder only for mbYes.
TMsgDlgBtn FileCommandMessage(const std::string& aMessage, TMsgDlgType aType, TMsgDlgButtons aButtons,
                              QWidget* aParent) {
  if (FileCommandHooksStore().fMessage) return FileCommandHooksStore().fMessage(aMessage, aType, aButtons);
  return MessageDlgLocalized(aMessage, aType, aButtons, 0, aParent);
}

// True for a fonts folder itself and for a folder at any depth below one. The quick system test
// comes first; after that the configured font folders are read anew on each call, so a changed
// configuration counts at once. An empty name is not a fonts folder.
bool IsInstalledFontsFolder(const std::string& aFolder) {
  if (aFolder.empty()) return false;
  if (TSystemUtils::IsFontsFolder(aFolder)) return true;
  const std::string folder = FileCommandNormalFolder(aFolder);
  TActiveFontFiles configuration;
  configuration.ReadConfiguration(InstalledFonts().ConfigFile());
  std::vector<std::string> roots = configuration.FontFolders();
  roots.push_back(TSystemUtils::FontsFolderEx());
  for (const std::string& root : roots) {
    if (root.empty()) continue;
    const std::string normal = FileCommandNormalFolder(root);
    // A matching beginning is not enough; the next character must be a slash. With the root
    // "/usr/share/fonts", the folder "/usr/share/fonts/truetype" matches but
    // "/usr/share/fonts-old" does not.
    if (folder == normal || (folder.size() > normal.size() && folder.compare(0, normal.size(), normal) == 0 &&
                             folder[normal.size()] == '/'))
      return true;
  }
  return false;
}

// aFolder is both the folder the picker starts in and the result. It changes only when the
// function returns true; after a cancel or a refusal the caller still has its old value.
bool ChooseTargetFolder(std::string& aFolder, const std::string& aTitle, QWidget* aParent) {
  std::string chosen;
  if (FileCommandHooksStore().fSelectFolder) {
    chosen = FileCommandHooksStore().fSelectFolder(aFolder, aTitle);
  } else {
    TSelectFolderEx picker;
    if (picker.SelectSingleDirectory(aFolder, aTitle, aParent)) chosen = picker.fFolder;
  }
  // Nothing chosen means cancelled, so no message is shown, unlike in the two refusals below.
  if (chosen.empty()) return false;
  if (!FileCommandFolderExists(chosen)) {
    FileCommandMessage(GetSnippetText(sFileCommandInvalidFolder), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, aParent);
    return false;
  }
  if (IsInstalledFontsFolder(chosen)) {
    FileCommandMessage(GetSnippetText(sFileCommandFontsFolder), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, aParent);
    return false;
  }
  aFolder = chosen;
  return true;
}

std::string SafeFileNameComponent(const std::string& aName) {
  // Without separators and control characters first, so that nothing is
  // refused; the exporter's rule then settles the rest.
  const std::string valid = TSystemUtils::GetValidFileName(aName);
  // "." and ".." contain no forbidden character but name folders, so they get the name that
  // SafeBaseName gives for an empty input.
  return valid == "." || valid == ".." ? sfnt::SafeBaseName({}) : sfnt::SafeBaseName(valid);
}

// The subfamily counts from 1 and the array from 0: 3 selects names[2], "UnicodeBold.ttf". NewFont
// casts the same number to TFontSubfamilyStyle, so the order of the names has to agree with that
// enum. An unknown number or an unreadable resource gives an empty array, on which NewFont stops.
QByteArray TemplateFontData(int aSubfamily) {
  static const char* const names[] = {"UnicodeRegular.ttf", "UnicodeItalic.ttf", "UnicodeBold.ttf",
                                      "UnicodeBoldItalic.ttf"};
  if (aSubfamily < 1 || aSubfamily > 4) return {};
  QFile file(QStringLiteral(":/templates/") + QLatin1String(names[aSubfamily - 1]));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// ---- the commands ----

TFileCommands::TFileCommands(TMainFormVellumforge& aWindow) : QObject(&aWindow), fWindow(aWindow) {}

TFileCommands::~TFileCommands() = default;

void TFileCommands::AddMenuItems(QMenu& aFile, QAction* aOpenBefore, QAction* aBefore) {
  // aBefore is captured by reference, so assigning to it below moves the place where the next
  // items go. Items given a submenu are appended there instead. The returned action lets the
  // caller add a shortcut.
  auto add = [&](const char* aName, const char* aCaption, auto aSlot, QMenu* aMenu = nullptr) {
    auto* action = new QAction(QString::fromUtf8(aCaption), &aFile);
    action->setObjectName(QString::fromLatin1(aName));
    (aMenu ? aMenu : &aFile)->insertAction(aMenu ? nullptr : aBefore, action);
    connect(action, &QAction::triggered, this, aSlot);
    return action;
  };
  QAction* const before = aBefore;
  // New, Open and Open Installed Font go before aOpenBefore; after them the saved position is
  // restored for the rest of the menu.
  aBefore = aOpenBefore;
  add("miFileNewProject", "&New...", [this] { NewFont(); })->setShortcut(QKeySequence::New);
  add("miFileOpenFont", "&Open...", [this] { OpenFiles(); })->setShortcut(QKeySequence::Open);
  add("miFileOpenInstalledFont", "Open &Installed Font...", [this] { OpenInstalledFonts(); });
  aBefore = before;
  aFile.insertSeparator(aBefore);
  add("miFileCloseAll", "C&lose All", [this] { fWindow.CloseAllFonts(false, false); });
  aFile.insertSeparator(aBefore);
  // The active panel is looked up when the item is triggered, not when the menu is built, so the
  // item follows the active font and does nothing without one.
  add("miFileSaveProject", "&Save Project", [this] {
    if (TDockPanelFont* panel = ActivePanel()) fWindow.SaveToProject(*panel->FrameFont(), false);
  })->setShortcut(QKeySequence::Save);
  add("miFileSaveProjectAs", "Save Pro&ject As...", [this] {
    if (TDockPanelFont* panel = ActivePanel()) fWindow.SaveToProject(*panel->FrameFont(), true);
  });
  add("miFileSaveAll", "Sa&ve All", [this] { SaveAll(); });
  aFile.insertSeparator(aBefore);
  add("miFilePrint", "&Print...", [this] { Print(); })->setShortcut(QKeySequence::Print);
  aFile.insertSeparator(aBefore);
  add("miFileExportSettings", "&Export Settings", [this] { ExportSettings(); });
  auto* exportMenu = new QMenu(QStringLiteral("E&xport"), &aFile);
  exportMenu->setObjectName("miFileExport");
  aFile.insertMenu(aBefore, exportMenu);
  // The flags are desktop, web and dialog. The plain items pass false for the last and ask only if
  // ExportFont finds a need; the "Export as" items below pass true and so always show the settings
  // first.
  add("miFileExportTTF", "Export Desktop Font (ttf/otf)", [this] { ExportActive(true, false, false); }, exportMenu);
  add("miFileExportWoff", "Export Web Font (woff/woff2)", [this] { ExportActive(false, true, false); }, exportMenu);
  add("miFileExportExportAll", "Export &All Formats", [this] { ExportActive(true, true, false); }, exportMenu);
  exportMenu->addSeparator();
  add("miFileExportAsTTF", "&Export as Desktop Font (ttf/otf)...", [this] { ExportActive(true, false, true); },
      exportMenu);
  add("miFileExportAsWOFF", "Export as &Web Font (woff/woff2)...", [this] { ExportActive(false, true, true); },
      exportMenu);
  exportMenu->addSeparator();
  add("miFileExportAllFontsTTF", "All Open Fonts as Desktop Fonts", [this] { ExportAllFonts(true, false); },
      exportMenu);
  add("miFileExportAllFontsWoff", "All Open Fonts as Web Fonts", [this] { ExportAllFonts(false, true); }, exportMenu);
  add("miFileExportAllFontsAllFormats", "All Open Fonts in All Formats", [this] { ExportAllFonts(true, true); },
      exportMenu);
  exportMenu->addSeparator();
  add("miFileExportAsGlyphs", "Export Font as &Glyphs...", [this] { ExportGlyphs(); }, exportMenu);
  add("miFileExportAsUFO", "Export Font as &UFO...", [this] { ExportUFO(); }, exportMenu);
  add("acFileExportDesignspace", "Export Designspace and UFOs...", [this] { ExportDesignspace(); }, exportMenu);
  aFile.insertSeparator(aBefore);
}

void TFileCommands::AddToolbarButtons(QToolBar& aStandard) {
  auto button = [&](const char* aName, int aIcon, const char* aCaption, auto aSlot) {
    // A negative icon index stands for a button without an icon, which keeps its caption.
    QAction* action = aStandard.addAction(aIcon >= 0 ? dm().ilIcons24.Icon(aIcon) : QIcon(), QString::fromUtf8(aCaption));
    action->setObjectName(QString::fromLatin1(aName));
    connect(action, &QAction::triggered, this, aSlot);
  };
  button("btnNew", 0, "New", [this] { NewFont(); });
  button("btnOpenFile", 2, "Open", [this] { OpenFiles(); });
  button("btnOpenInstalledFont", 160, "Open Installed Font", [this] { OpenInstalledFonts(); });
  button("btnSave", 3, "Save Project", [this] {
    if (TDockPanelFont* panel = ActivePanel()) fWindow.SaveToProject(*panel->FrameFont(), false);
  });
  button("btnSaveAll", -1, "Save All", [this] { SaveAll(); });
  button("btnExportSettings", 18, "Export Settings", [this] { ExportSettings(); });
  button("btnExportAsTTF", -1, "Export Desktop Font", [this] { ExportActive(true, false, false); });
  button("btnExportAsWOFF", -1, "Export Web Font", [this] { ExportActive(false, true, false); });
  button("btnExportAll", -1, "Export All Formats", [this] { ExportActive(true, true, false); });
  button("btnPrint", 7, "Print", [this] { Print(); });
}

// What is printed depends on the active window: the font for a font window, the active layer for a
// glyph window. If a part is missing, such as the active layer, nothing happens.
void TFileCommands::Print() {
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  if (info.IsFont() && info.fFrameFont && info.fFrameFont->fFontManager) {
    info.fFrameFont->fFontManager->PrintFont();
  } else if (info.IsGlyph() && info.fFrameGlyph) {
    TTrueTypeFontManager* manager = info.fFrameGlyph->FontManager();
    TControllerGlyph* glyph = info.fFrameGlyph->Controller();
    if (manager && glyph && glyph->ActiveLayer()) manager->PrintGlyph(*glyph->ActiveLayer());
  }
}

// Finds the panel by comparing manager pointers. Since the manager sought is not null, a panel
// returned here has both a FrameFont and a font manager, and the callers use them without testing
// again.
TDockPanelFont* TFileCommands::ActivePanel() const {
  TTrueTypeFontManager* manager = fWindow.ActiveFontManager();
  if (!manager) return nullptr;
  TFontPanels& panels = fWindow.FontPanels();
  for (int i = 0; i < panels.Count(); ++i)
    if (panels.Items(i)->FrameFont() && panels.Items(i)->FrameFont()->fFontManager == manager) return panels.Items(i);
  return nullptr;
}

// Gives the caller a loaded font with a temporary name, or null after telling the user. Empty
// data, an exception while loading and a container without fonts all count as failure.
std::unique_ptr<TTrueTypeFontManager> TFileCommands::LoadTemplateFont(const QByteArray& aTemplate, bool aQuadratic,
                                                                      bool aIncludeOutlines) {
  auto manager = std::make_unique<TTrueTypeFontManager>();
  // Override cursors are stacked, so this one needs exactly one restore. The handler below
  // swallows loading errors so that the restore is reached.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool loaded = false;
  try {
    if (!aTemplate.isEmpty()) {
      TMemoryStream stream;
      stream.WriteBuffer(aTemplate.constData(), aTemplate.size());
      // Writing leaves the position at the end of the stream, and the font has to be read from its
      // start.
      stream.SetPosition(0);
      manager->LoadFontFromStream(stream, aQuadratic ? TBezierCurve::bcQuadraticTTF : TBezierCurve::bcCubicCFF,
                                  aIncludeOutlines);
      loaded = manager->FontContainer().Count() > 0;
    }
  } catch (const std::exception&) {
    loaded = false;
  }
  QApplication::restoreOverrideCursor();
  if (!loaded) {
    try {
      manager.reset();
    } catch (...) {
    }
    FileCommandMessage(GetSnippetText(sFileCommandTemplateNotAFont), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, &fWindow);
    return nullptr;
  }
  // Counted only after a successful load, so the names run "Font1.ttf", "Font2.ttf" without gaps
  // for failed attempts.
  ++fTemplateCount;
  manager->SetFilename("Font" + std::to_string(fTemplateCount) + ".ttf");
  return manager;
}

void TFileCommands::NewFont() {
  TNewTrueTypeFontForm form(&fWindow);
  form.Initialize();
  if (ExecFileCommandDialog(form) != QDialog::Accepted) return;
  // The form's choices are read after Finalize, and only when the dialog was accepted.
  form.Finalize();
  const int subfamily = form.GetFontSubfamily();
  const QByteArray data = TemplateFontData(subfamily);
  if (data.isEmpty()) return;
  std::unique_ptr<TTrueTypeFontManager> manager = LoadTemplateFont(data, form.Quadratic(), form.IncludeOutlines());
  if (!manager) return;
  // The reference is taken before the move, because the window takes over the manager and the
  // local pointer is empty afterwards. The project properties are still to be set through it.
  TTrueTypeFontManager& created = *manager;
  fWindow.CreateFontWindow(std::move(manager), true);
  created.InitializeNewProjectProperties(form.Generated_FontFamilyName, static_cast<TFontSubfamilyStyle>(subfamily));
  // The family name and style were set after the window was created, so the windows are refreshed
  // to show them.
  fWindow.UpdateAllFontWindows();
  fWindow.UpdateMenuAndToolWindows({TModelChange::mcAny});
}

void TFileCommands::OpenFiles() {
  std::vector<std::string> chosen;
  const std::string folder = AppSettings().OpenDialogInitialDir;
  if (FileCommandHooksStore().fOpenFiles) {
    chosen = FileCommandHooksStore().fOpenFiles(folder);
  } else {
    QFileDialog dialog(&fWindow, QStringLiteral("Open file"), QString::fromStdString(folder));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(QString::fromLatin1(kFileCommandOpenFilter).split(QStringLiteral(";;")));
    dialog.selectNameFilter(dialog.nameFilters().value(1));
    if (dialog.exec() == QDialog::Accepted)
      for (const QString& file : dialog.selectedFiles()) chosen.push_back(file.toStdString());
  }
  if (chosen.empty()) return;
  // The folder of the first file is remembered as the start folder for the next time; a cancelled
  // dialog has returned before this and leaves it unchanged.
  AppSettings().OpenDialogInitialDir = FileCommandFolderOf(chosen.front());
  // The queue asks before opening many files and opens them one at a time.
  fWindow.QueueFiles(chosen);
}

void TFileCommands::OpenInstalledFonts() {
  TInstalledFontsForm form(&fWindow);
  form.Initialize();
  if (ExecFileCommandDialog(form) != QDialog::Accepted) {
    InstalledFonts().Stop();
    return;
  }
  form.Finalize();
  std::vector<std::string> entries;
  // Each entry is the file name, "?" and the index inside a collection: index 2 in
  // "/fonts/Serif.ttc" becomes "/fonts/Serif.ttc?2".
  for (const TFontItem* item : form.FontItems())
    entries.push_back(item->FileName + "?" + std::to_string(item->CollectionIndex));
  fWindow.QueueFiles(entries);
}

void TFileCommands::SaveAll() {
  TFontPanels& panels = fWindow.FontPanels();
  // The false asks for a plain save, as in Save Project; Save Project As passes true. Panels
  // without a font frame are skipped.
  for (int i = 0; i < panels.Count(); ++i)
    if (TFrameFont* frame = panels.Items(i)->FrameFont()) fWindow.SaveToProject(*frame, false);
}

void TFileCommands::ExportSettings() {
  TDockPanelFont* panel = ActivePanel();
  if (!panel) return;
  TExportSettingsForm form(*panel->FrameFont()->fFontManager, &fWindow);
  form.Initialize(TExportSettingsFormStyle::esfsSettings);
  if (ExecFileCommandDialog(form) != QDialog::Accepted) return;
  // OK in this dialog also counts as having seen the export folder, so ExportFont need not ask for
  // that reason again. The mark sits on the panel and is lost when the panel goes.
  panel->setProperty(kFileCommandExportConfirmed, true);
  panel->FrameFont()->UpdateTheOverview();
  fWindow.UpdateAllGlyphForms();
  fWindow.UpdateMenuAndToolWindows({TModelChange::mcAny});
}

// Exports one format of one panel's font, showing the settings dialog first where needed. False
// means no font, a cancelled dialog or a failed export.
bool TFileCommands::ExportFont(TDockPanelFont& aPanel, bool aWeb, bool aDemandDialog) {
  TFrameFont* frame = aPanel.FrameFont();
  if (!frame || !frame->fFontManager) return false;
  TTrueTypeFontManager& manager = *frame->fFontManager;
  const std::string path =
      manager.Project().ExportSettings().ReadString(aWeb ? kExportSectionWeb : kExportSectionDesktop, "path", "");
  // A folder read with a project from disk is only a suggestion until the
  // user has seen it once.
  const TVXProjectState state = manager.Project().State();
  const bool fromDisk = state == TVXProjectState::psSavedProject || state == TVXProjectState::psOlderProject;
  const bool confirmed = !fromDisk || aPanel.property(kFileCommandExportConfirmed).toBool();
  // Any one of four reasons brings up the dialog: it was demanded, the folder is missing, it is a
  // fonts folder, or it came with a project from disk and is not confirmed yet. A project just
  // opened with an existing folder therefore asks on the first export; after OK the mark is set
  // and the next export runs straight through.
  if (aDemandDialog || !FileCommandFolderExists(path) || IsInstalledFontsFolder(path) || !confirmed) {
    TExportSettingsForm form(manager, &fWindow);
    form.Initialize(aWeb ? TExportSettingsFormStyle::esfsExportWebfont : TExportSettingsFormStyle::esfsExportFont);
    if (ExecFileCommandDialog(form) != QDialog::Accepted) return false;
    aPanel.setProperty(kFileCommandExportConfirmed, true);
    frame->UpdateTheOverview();
    fWindow.UpdateAllGlyphForms();
    fWindow.UpdateMenuAndToolWindows({TModelChange::mcAny});
  }
  // The path read above served only to decide about the dialog, which may have changed it since.
  // The manager is therefore not given that value.
  const bool exported = RunBusy([&] { return aWeb ? manager.ExportFontWoff() : manager.ExportFontDesktop(); });
  if (exported) {
    // Where the files went is told nowhere else.
    const QString text = QString::fromStdString(ExportedFilesText(manager.LastExportedFiles()));
    if (!text.isEmpty()) fWindow.statusBar()->showMessage(text, kFileCommandExportMessageTime);
  }
  return exported;
}

// For "/out/Serif.ttf" and "/out/Serif-Bold.ttf" the default text reads "Exported to /out:
// Serif.ttf, Serif-Bold.ttf". No files give an empty text, which ExportFont does not show.
std::string ExportedFilesText(const std::vector<std::string>& aFiles) {
  if (aFiles.empty()) return {};
  // One export writes into one folder: named first, as a long list of files
  // may not fit the bar.
  std::string names;
  for (const std::string& file : aFiles) {
    if (!names.empty()) names += ", ";
    names += fs::path(file).filename().string();
  }
  return FormatSnippet(sFileCommandExported, {fs::path(aFiles.front()).parent_path().string(), names});
}

// Desktop comes before web, and the two are independent: cancelling the first still leads to the
// second.
void TFileCommands::ExportActive(bool aDesktop, bool aWeb, bool aDemandDialog) {
  TDockPanelFont* panel = ActivePanel();
  if (!panel) return;
  if (aDesktop) ExportFont(*panel, false, aDemandDialog);
  if (aWeb) ExportFont(*panel, true, aDemandDialog);
}

void TFileCommands::ExportAllFonts(bool aDesktop, bool aWeb) {
  TFontPanels& panels = fWindow.FontPanels();
  std::vector<TDockPanelFont*> list;
  // The panels are collected before the first export, so the loop does not depend on their
  // positions in the list while dialogs and exports run.
  for (int i = 0; i < panels.Count(); ++i) list.push_back(panels.Items(i));
  for (TDockPanelFont* panel : list) {
    if (aDesktop) ExportFont(*panel, false, false);
    if (aWeb) ExportFont(*panel, true, false);
  }
}

// Runs the work at once on the calling thread, which is why the callers' lambdas can capture their
// locals by reference. An exception derived from std::exception is shown as a message and gives
// false, and EndBusy still follows to balance BeginBusy.
bool TFileCommands::RunBusy(const std::function<bool()>& aWork) {
  bool done = false;
  fWindow.BeginBusy();
  try {
    done = aWork();
  } catch (const std::exception& e) {
    FileCommandMessage(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, &fWindow);
  }
  fWindow.EndBusy();
  return done;
}

// The target enters the list of recent fonts first, because the Reopen menu is rebuilt from that
// list. Called only after the export succeeded.
void TFileCommands::AfterSourceExport(TDockPanelFont& aPanel, const std::string& aTarget) {
  AppSettings().Recents().Fonts().Force(aTarget, -1);
  fWindow.RebuildReopenMenu();
  if (TFrameFont* frame = aPanel.FrameFont()) frame->InvalidateCaption();
  fWindow.UpdateMenuAndToolWindows({TModelChange::mcMenu});
}

void TFileCommands::ExportGlyphs() {
  TDockPanelFont* panel = ActivePanel();
  if (!panel) return;
  TTrueTypeFontManager& manager = *panel->FrameFont()->fFontManager;
  const std::string fileName = manager.Filename();
  // A font with a file name keeps its stem, so "/work/Serif.vfp" proposes "Serif.glyphs"; one
  // without gets a name computed from the font.
  const std::string name = SafeFileNameComponent(
      !fileName.empty() ? fs::path(fileName).stem().string() : manager.FontContainer().CalcFileName()) + ".glyphs";
  std::string folder = FileCommandFolderOf(fileName);
  // The proposed folder is the font's own, or the last save folder if that one is missing, as for
  // a new font whose name has no folder. If the result is a fonts folder, the desktop is proposed
  // instead.
  if (!FileCommandFolderExists(folder)) folder = AppSettings().SaveDialogInitialDirNew;
  if (IsInstalledFontsFolder(folder))
    folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
  const std::string chosen = FileCommandAskSaveFile(&fWindow, "Export Font as Glyphs", kFileCommandGlyphsFilter, folder, name);
  if (chosen.empty()) return;
  AppSettings().SaveDialogInitialDirNew = FileCommandFolderOf(chosen);
  const bool saved = RunBusy([&] { return manager.SaveFontToGlyphs(chosen); });
  if (saved) AfterSourceExport(*panel, chosen);
}

// A UFO is a folder rather than a single file, so the user chooses the parent folder and the name
// is derived from the font: "/work" and "Serif-Bold" give "/work/Serif-Bold.ufo". If that already
// exists, anything but Yes ends the command.
void TFileCommands::ExportUFO() {
  TDockPanelFont* panel = ActivePanel();
  if (!panel) return;
  TTrueTypeFontManager& manager = *panel->FrameFont()->fFontManager;
  std::string folder = TMainFormVellumforge::SaveFolderOfFont(manager.Filename());
  if (!ChooseTargetFolder(folder, "Export Font as UFO", &fWindow)) return;
  AppSettings().SaveDialogInitialDirNew = folder;
  const std::string target =
      (fs::path(folder) / (SafeFileNameComponent(manager.FontContainer().CalcFileName()) + ".ufo")).string();
  std::error_code error;
  if (fs::exists(target, error) &&
      FileCommandMessage(GetSnippetText(sFileCommandUFOFolderExists), TMsgDlgType::mtConfirmation,
                         {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, &fWindow) != TMsgDlgBtn::mbYes)
    return;
  const bool saved = RunBusy([&] { return manager.SaveFontToUFO(target); });
  if (saved) AfterSourceExport(*panel, target);
}

void TFileCommands::ExportDesignspace() {
  TDockPanelFont* panel = ActivePanel();
  if (!panel) return;
  TTrueTypeFontManager& manager = *panel->FrameFont()->fFontManager;
  std::string name = SafeFileNameComponent(manager.FontContainer().GetDisplayName()) + ".designspace";
  std::string folder;
  std::string chosen;
  // Asks until the user cancels or picks a place outside the fonts folders. After a refusal the
  // chosen folder and name are proposed again, so a typed name is not lost.
  for (;;) {
    chosen = FileCommandAskSaveFile(&fWindow, "Export Designspace and UFOs", kFileCommandDesignspaceFilter, folder, name);
    if (chosen.empty()) return;
    AppSettings().SaveDialogInitialDirNew = FileCommandFolderOf(chosen);
    if (!IsInstalledFontsFolder(FileCommandFolderOf(chosen))) break;
    FileCommandMessage(GetSnippetText(sFileCommandFontsFolder), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, &fWindow);
    folder = FileCommandFolderOf(chosen);
    name = fs::path(chosen).filename().string();
  }
  const bool saved = RunBusy([&] { return manager.SaveFontToDesignspace(chosen); });
  if (saved) AfterSourceExport(*panel, chosen);
}

}  // namespace vf
