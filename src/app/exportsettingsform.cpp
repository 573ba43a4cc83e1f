/*
 * Dialog that edits a project's desktop and web export settings on two parallel tab pages. The
 * constructor builds both pages with one routine, loads them from the project's settings and then
 * applies the rules that tie the lists together; Initialize picks the page to show and what OK
 * demands. OK writes both pages back, whichever was visible. Lists are stored as item positions,
 * except for the instances list, which goes through a mapping table. Loading and rule code share
 * fUpdating, so changes made by the program do not start the rules again.
 */
#include "app/exportsettingsform.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <filesystem>

#include "app/filecommands.h"
#include "app/subsetsform.h"
#include "font/fontcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/progressthread.h"
#include "foundation/snippets.h"
#include "foundation/ui/guimetrics.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"

namespace vf {

namespace {

constexpr TSnippetRec sFormFontExportDesktop{"FormFontExportDesktop", "Export as Desktop Font (ttf/otf)"};
constexpr TSnippetRec sFormFontExportWeb{"FormFontExportWeb", "Export as Web Font (woff/woff2)"};
constexpr TSnippetRec sExportSettingsNoValidFolder{"FormExportSettings.NoValidOutputFolder",
                                           "Please provide a valid output folder."};

// Stored "instances" value by list index.
constexpr int32_t kExportInstancesValues[] = {0, 1, 2, 4, 3};

// Item order is part of the settings format, since callers store and compare the index: an item
// inserted in the middle would change the meaning of saved values. The parent widget owns the
// list.
QComboBox* NewExportSettingsList(QWidget* aParent, const char* aName, std::initializer_list<const char*> aItems) {
  auto* list = new QComboBox(aParent);
  list->setObjectName(QString::fromLatin1(aName));
  for (const char* item : aItems) list->addItem(QString::fromUtf8(item));
  return list;
}

// The error_code overload turns a missing or unreadable path into false instead of an exception.
// The installed fonts folder is refused although it is a directory.
bool ExportSettingsFolderUsable(const std::string& aFolder) {
  std::error_code error;
  return !aFolder.empty() && std::filesystem::is_directory(aFolder, error) && !IsInstalledFontsFolder(aFolder);
}

}  // namespace

// The last two positions are swapped in storage: index 3 is stored as 4 and index 4 as 3. An index
// outside the table, such as the -1 of a list without selection, gives 0.
int32_t ExportInstancesValue(int aListIndex) {
  return aListIndex >= 0 && aListIndex < 5 ? kExportInstancesValues[aListIndex] : 0;
}

// Inverse of ExportInstancesValue: a stored 3 selects index 4. An unknown value, say 7, falls back
// to the first item.
int ExportInstancesListIndex(int32_t aValue) {
  for (int i = 0; i < 5; ++i)
    if (kExportInstancesValues[i] == aValue) return i;
  return 0;
}

TExportSettingsForm::TExportSettingsForm(TTrueTypeFontManager& aManager, QWidget* aOwner)
    : TQSBaseForm(aOwner), fManager(aManager), fProject(aManager.Project()), fSettings(aManager.Project().ExportSettings()) {
  // The static initializer makes the declarations run once per process, at the first construction,
  // however many dialogs follow.
  static const bool declared = [] {
    DeclareSnippet(sFormFontExportDesktop);
    DeclareSnippet(sFormFontExportWeb);
    return true;
  }();
  (void)declared;
  setObjectName("ExportSettingsForm");
  setWindowTitle("Font Export Settings");
  fVariable = aManager.FontContainer().IsVariable();
  pcPages = new QTabWidget(this);
  pcPages->setObjectName("pcPages");
  BuildPage(fTTF, false);
  BuildPage(fWOFF, true);
  pcPages->addTab(fTTF.Page, "Desktop Font (ttf/otf)");
  pcPages->addTab(fWOFF.Page, "Web Font (woff/woff2)");
  btnSubsets = new QPushButton("Subsets...", this);
  btnOK = new QPushButton("&OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("&Cancel", this);
  btnHelp = new QPushButton("&Help", this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnSubsets);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pcPages);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnSubsets, &QPushButton::clicked, this, [this] { EditSubsets(); });

  // Loading.
  fUpdating = true;
  // A font that is not variable has no instances to choose. On the web page the version list
  // shares that row, so the freed row label is renamed for it and its own label is hidden.
  if (!fVariable) {
    fTTF.lblExport->hide();
    fTTF.cbInstances->hide();
    fWOFF.lblExport->setText("Version");
    fWOFF.cbInstances->hide();
    fWOFF.lblVersion->hide();
    btnSubsets->hide();
  }
  // Each index set while loading can fire the signal connected in BuildPage; with fUpdating set
  // those calls return at once, so no rule acts on a half-loaded page.
  LoadPage(fTTF, kExportSectionDesktop);
  LoadPage(fWOFF, kExportSectionWeb);
  // The row goes away only if the feature is off and both pages hold index 0. If one page has 2
  // stored, the row stays on both, so a setting in effect can still be seen and changed.
  if (!AppSettings().FontEnableOpenContours && fTTF.cbOpenContours->currentIndex() == 0 &&
      fWOFF.cbOpenContours->currentIndex() == 0) {
    for (TPage* page : {&fTTF, &fWOFF}) {
      page->lblOpenContours->hide();
      page->cbOpenContours->hide();
    }
  }
  // The flag must be cleared first, or ApplyEnableStates would return at once and the loaded
  // values would not be reflected in the enabled states.
  fUpdating = false;
  ApplyEnableStates();
  ApplySystemFontToControl(this, 0);
  resize(560, sizeHint().height());
}

// The tab is remembered only in the settings style, even after a cancel. In the export styles
// Initialize forces the page, and saving it would overwrite the user's own last choice. The child
// widgets still exist here, as the base class destructor deletes them.
TExportSettingsForm::~TExportSettingsForm() {
  if (fStyle == TExportSettingsFormStyle::esfsSettings) AppSettings().ExportSettingsPage = pcPages->currentIndex();
}

// Fills one page struct. The version list and its label are created only for the web page, which
// is why LoadPage and SavePage test cbVersion before using it.
void TExportSettingsForm::BuildPage(TPage& aPage, bool aWeb) {
  const char* p = aWeb ? "cbWOFF" : "cbTTF";
  // Returns a temporary string whose c_str() stays valid until the end of the calling expression;
  // the list copies the name before that.
  auto name = [p](const char* aSuffix) { return (std::string(p) + aSuffix); };
  aPage.Page = new QWidget(this);
  QWidget* page = aPage.Page;
  // These five items must stay in step with kExportInstancesValues, and index 0 must remain the
  // variable font, because ApplyPageEnableStates tests for it.
  aPage.cbInstances = NewExportSettingsList(page, name("Instances").c_str(),
                                            {"Variable font", "Statics from Masters", "Statics from Instances",
                                             "Statics from Axis Values", "Current layer"});
  aPage.cbOutlineFmt = NewExportSettingsList(page, name("OutlineFmt").c_str(), {"TrueType", "CFF (PostScript)"});
  aPage.cbComponents = NewExportSettingsList(page, name("Components").c_str(),
                                             {"No change", "Decompose overlapping", "Decompose scaled (recommended)",
                                              "Decompose overlapping and scaled", "Decompose all"});
  aPage.cbContours = NewExportSettingsList(page, name("Contours").c_str(), {"No change", "Remove overlap"});
  aPage.cbColor = NewExportSettingsList(page, name("Color").c_str(),
                                        {"No", "COLR (layered glyphs)", "SVG without color palettes",
                                         "SVG with color palettes", "Both COLR and SVG"});
  aPage.cbPsNames =
      NewExportSettingsList(page, name("PsNames").c_str(), {"No", "Regenerate for release", "Use current glyph names"});
  aPage.cbHinting = NewExportSettingsList(page, name("Hinting").c_str(), {"No", "Auto hinting", "Keep original"});
  aPage.cbOpenContours = NewExportSettingsList(page, name("OpenContours").c_str(),
                                               {"Close (recommended)", "Exclude", "Single stroke", "Double stroke"});
  aPage.cbFiles = NewExportSettingsList(page, name("Files").c_str(),
                                        {"Rename existing files", "Overwrite existing files",
                                         "Skip export if existing file found", "Force unique file names"});
  aPage.edPath = new QLineEdit(page);
  aPage.edPath->setObjectName(aWeb ? "edWOFFPath" : "edTTFPath");
  aPage.btnPath = new QToolButton(page);
  aPage.btnPath->setText("...");
  aPage.lblExport = new QLabel("Export", page);
  aPage.lblOpenContours = new QLabel("Open Contours", page);
  auto* grid = new QGridLayout(page);
  aPage.Grid = grid;
  auto* exportRow = new QHBoxLayout;
  exportRow->setContentsMargins(0, 0, 0, 0);
  exportRow->addWidget(aPage.cbInstances, 1);
  if (aWeb) {
    aPage.cbVersion = NewExportSettingsList(page, "cbWOFFVersion", {"V. 1 and 2", "Version 1", "Version 2"});
    aPage.lblVersion = new QLabel("Version", page);
    exportRow->addWidget(aPage.lblVersion);
    exportRow->addWidget(aPage.cbVersion, 1);
  }
  int row = 0;
  grid->addWidget(aPage.lblExport, row, 0);
  grid->addLayout(exportRow, row++, 1);
  // The counter is captured by reference, so rows added here and rows added by hand share one
  // numbering. The label uses the row before the increment moves on.
  auto addRow = [&](const char* aLabel, QWidget* aControl) {
    grid->addWidget(new QLabel(QString::fromUtf8(aLabel), page), row, 0);
    grid->addWidget(aControl, row++, 1);
  };
  addRow("Outline Format", aPage.cbOutlineFmt);
  addRow("Components", aPage.cbComponents);
  addRow("Contours", aPage.cbContours);
  addRow("Color", aPage.cbColor);
  addRow("Glyph Names", aPage.cbPsNames);
  addRow("Hinting", aPage.cbHinting);
  // Added by hand because the constructor needs the label to hide the row; addRow keeps no pointer
  // to the labels it creates.
  grid->addWidget(aPage.lblOpenContours, row, 0);
  grid->addWidget(aPage.cbOpenContours, row++, 1);
  auto* pathRow = new QHBoxLayout;
  pathRow->setContentsMargins(0, 0, 0, 0);
  pathRow->addWidget(aPage.edPath, 1);
  pathRow->addWidget(aPage.btnPath);
  grid->addWidget(new QLabel("Output Folder", page), row, 0);
  grid->addLayout(pathRow, row++, 1);
  addRow("Existing Files", aPage.cbFiles);
  // Rows 0 to 9 are in use, so row is now 10, an empty row that takes the spare height and keeps
  // the controls together at the top.
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(1, 1);
  for (QComboBox* list : {aPage.cbInstances, aPage.cbOutlineFmt, aPage.cbComponents, aPage.cbContours, aPage.cbColor,
                          aPage.cbPsNames, aPage.cbHinting, aPage.cbOpenContours, aPage.cbFiles})
    connect(list, &QComboBox::currentIndexChanged, this, [this] { ApplyEnableStates(); });
  // The page is captured by reference, so the struct passed in must live as long as the form, as
  // the members fTTF and fWOFF do.
  connect(aPage.btnPath, &QToolButton::clicked, this, [this, &aPage] { SelectOutputFolder(aPage); });
}

void TExportSettingsForm::LoadPage(TPage& aPage, const char* aSection) {
  auto set = [&](QComboBox* aList, const char* aKey, int32_t aDefault) {
    const int32_t value = fSettings.ReadInteger(aSection, aKey, aDefault);
    // A stored value outside the list falls back to the default: with five component items, 4 is
    // kept but 7 becomes 2. The default itself is not checked and must be a valid index.
    aList->setCurrentIndex(value >= 0 && value < aList->count() ? value : aDefault);
  };
  aPage.cbInstances->setCurrentIndex(ExportInstancesListIndex(fSettings.ReadInteger(aSection, "instances", 0)));
  set(aPage.cbOutlineFmt, "outlinefmt", 0);
  set(aPage.cbComponents, "components", 2);
  set(aPage.cbContours, "contours", 0);
  set(aPage.cbColor, "color", 0);
  set(aPage.cbPsNames, "psnames", 0);
  set(aPage.cbHinting, "hinting", 0);
  set(aPage.cbOpenContours, "opencontours", 0);
  set(aPage.cbFiles, "files", 0);
  if (aPage.cbVersion) set(aPage.cbVersion, "versions", 0);
  std::string path = fSettings.ReadString(aSection, "path", "");
  // A project without a stored folder starts with the one last used in the application; OK then
  // writes it into the project.
  if (path.empty()) path = AppSettings().SaveDialogInitialDirNew;
  aPage.edPath->setText(QString::fromStdString(path));
}

// Writes the indexes as they stand, hidden and disabled lists included, so a value forced by
// ApplyPageEnableStates is what gets stored. The keys must match those in LoadPage.
void TExportSettingsForm::SavePage(const TPage& aPage, const char* aSection) {
  if (aPage.cbVersion) fSettings.WriteInteger(aSection, "versions", aPage.cbVersion->currentIndex());
  fSettings.WriteInteger(aSection, "instances", ExportInstancesValue(aPage.cbInstances->currentIndex()));
  fSettings.WriteInteger(aSection, "outlinefmt", aPage.cbOutlineFmt->currentIndex());
  fSettings.WriteInteger(aSection, "components", aPage.cbComponents->currentIndex());
  fSettings.WriteInteger(aSection, "contours", aPage.cbContours->currentIndex());
  fSettings.WriteInteger(aSection, "color", aPage.cbColor->currentIndex());
  fSettings.WriteInteger(aSection, "psnames", aPage.cbPsNames->currentIndex());
  fSettings.WriteInteger(aSection, "hinting", aPage.cbHinting->currentIndex());
  fSettings.WriteInteger(aSection, "opencontours", aPage.cbOpenContours->currentIndex());
  fSettings.WriteString(aSection, "path", aPage.edPath->text().toStdString());
  fSettings.WriteInteger(aSection, "files", aPage.cbFiles->currentIndex());
}

// The rules set list indexes themselves, which fires the change signal again; the flag ends those
// nested calls at once.
void TExportSettingsForm::ApplyEnableStates() {
  if (fUpdating) return;
  fUpdating = true;
  ApplyPageEnableStates(fTTF);
  ApplyPageEnableStates(fWOFF);
  fUpdating = false;
}

void TExportSettingsForm::ApplyPageEnableStates(TPage& aPage) {
  // The index alone is not enough: for a font that is not variable the hidden list can also stand
  // at 0, and the outline format would then be locked to TrueType.
  const bool variableExport = fVariable && aPage.cbInstances->currentIndex() == 0;
  aPage.cbOutlineFmt->setEnabled(!variableExport);
  aPage.cbContours->setEnabled(!variableExport);
  if (variableExport) {
    aPage.cbOutlineFmt->setCurrentIndex(0);
    aPage.cbContours->setCurrentIndex(0);
  }
  // Read after the block above, which may just have moved the list from CFF back to TrueType. Read
  // earlier, it would still report CFF and reset the components needlessly.
  const bool cff = aPage.cbOutlineFmt->currentIndex() == 1;
  aPage.cbComponents->setEnabled(!cff);
  if (cff) aPage.cbComponents->setCurrentIndex(0);
  aPage.cbPsNames->setEnabled(!cff);
  // With CFF output, hinting stays available for symbol fonts only.
  aPage.cbHinting->setEnabled(!cff || fManager.FontContainer().IsSymbol());
}

// Has to run before the dialog is shown, since the style set here also decides which folder
// OKClick checks and whether the destructor saves the tab.
void TExportSettingsForm::Initialize(TExportSettingsFormStyle aStyle) {
  fStyle = aStyle;
  switch (aStyle) {
    case TExportSettingsFormStyle::esfsExportFont:
    case TExportSettingsFormStyle::esfsExportWebfont: {
      const bool web = aStyle == TExportSettingsFormStyle::esfsExportWebfont;
      // Without the tab bar the user cannot leave the page being exported, which is the one whose
      // folder gets checked.
      pcPages->tabBar()->hide();
      pcPages->setCurrentIndex(web ? 1 : 0);
      setWindowTitle(QString::fromStdString(GetSnippetText(web ? sFormFontExportWeb : sFormFontExportDesktop)));
      btnOK->setText(QString::fromStdString(GetSnippetText(sGlobalTextExport)));
      break;
    }
    case TExportSettingsFormStyle::esfsSettings: {
      pcPages->tabBar()->show();
      const int page = AppSettings().ExportSettingsPage;
      // The remembered page may be out of range; with two tabs, a saved 5 opens page 0.
      pcPages->setCurrentIndex(page >= 0 && page < pcPages->count() ? page : 0);
      break;
    }
  }
}

void TExportSettingsForm::OKClick() {
  // Every key is written first, so the values are kept even when the folder
  // check keeps the dialog open.
  fSettings.BeginUpdate();
  SavePage(fTTF, kExportSectionDesktop);
  SavePage(fWOFF, kExportSectionWeb);
  fSettings.WriteInteger("", "version", 2);
  fSettings.EndUpdate();
  // Only the page about to be exported needs a usable folder. In the settings style the pointer is
  // null and OK accepts any path, even an empty one.
  const TPage* checked = fStyle == TExportSettingsFormStyle::esfsExportFont      ? &fTTF
                         : fStyle == TExportSettingsFormStyle::esfsExportWebfont ? &fWOFF
                                                                                 : nullptr;
  if (checked && !ExportSettingsFolderUsable(checked->edPath->text().toStdString())) {
    FileCommandMessage(GetSnippetText(sExportSettingsNoValidFolder), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, this);
    return;
  }
  accept();
}

void TExportSettingsForm::SelectOutputFolder(TPage& aPage) {
  std::error_code error;
  // Looser than ExportSettingsFolderUsable: the folder only has to exist to serve as a starting
  // point, and the stricter test follows on OK.
  auto usable = [&](const std::string& aFolder) {
    return !aFolder.empty() && std::filesystem::is_directory(aFolder, error);
  };
  // Candidates are tried in order: the edit field, the project file's folder, the last used
  // folder. Trailing slashes are cut first, so /work/out// becomes /work/out, while the size test
  // keeps a lone / intact.
  std::string start = aPage.edPath->text().toStdString();
  while (start.size() > 1 && start.back() == '/') start.pop_back();
  if (!usable(start)) start = std::filesystem::path(fProject.FileName()).parent_path().string();
  if (!usable(start)) start = AppSettings().SaveDialogInitialDirNew;
  if (!ChooseTargetFolder(start, "Output Folder", this)) return;
  aPage.edPath->setText(QString::fromStdString(start));
  // Takes effect at once for the whole application, even if this dialog is cancelled later,
  // whereas the edit field reaches the project only through OK.
  AppSettings().SaveDialogInitialDirNew = start;
}

// Subsets bypass the export settings: accepting the inner dialog hands them straight to the
// manager, so a later Cancel here does not take them back.
void TExportSettingsForm::EditSubsets() {
  TSubsetsForm form(this);
  form.Initialize(fManager.FontContainer());
  if (ExecFileCommandDialog(form) != QDialog::Accepted) return;
  form.Finalize();
  fManager.ApplyVariableFonts(form.VariableFonts());
}

}  // namespace vf
