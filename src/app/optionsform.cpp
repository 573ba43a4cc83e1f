/*
 * Builds the tabbed options dialog and moves values between its controls and the shared
 * AppSettings object. The constructor creates the pages, Initialize fills the controls from the
 * settings, and Finalize writes them back. Most edits stay in the controls until Finalize, but a
 * chosen language takes effect at once, so RestoreSettings has to be called to go back to the old
 * one. The preview texts pass through PreviewTexts and SetPreviewTexts instead of the settings.
 * Check boxes that switch other controls on and off are listed in fEnableRules, which the page
 * builders fill and ApplyEnableStates applies.
 */
#include "app/optionsform.h"

#include "foundation/ui/vendoritemdelegate.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/advancededitform.h"
#include "foundation/appsettings.h"
#include "foundation/codepointnotation.h"
#include "foundation/fontvendors.h"
#include "foundation/languagemanager.h"
#include "foundation/systemutils.h"
#include "foundation/ui/guimetrics.h"
#include "foundation/ui/weblinks.h"

namespace vf {

namespace {

// The position in this list is the page number used everywhere: the pages array in the
// constructor, kHelpContexts and the saved OptionsPage follow the same order. Moving a page means
// changing them together, and a saved number then opens another page.
constexpr const char* kOptionsPageCaptions[TOptionsForm::kPageCount] = {
    "General", "View", "Preview", "Font", "Personalize", "Validation", "Exchange", "Advanced"};

// The data the copy button takes into the user data folder: whole folders,
// then single files (folder inside the data, file name).
constexpr const char* kCopiedDataFolders[] = {"Transform", "WOFFTest"};
// The folder part is used on both sides, below the source root and below the user folder, so
// "Blocks.txt" is read from and written to a "Unicode" subfolder.
constexpr std::pair<const char*, const char*> kCopiedDataFiles[] = {
    {"", "vendor.dat"},           {"", "tags.txt"},          {"", "preview.txt"},
    {"", "glyphlist.dat"},        {"", "glyphnamesnew.dat"}, {"Unicode", "UnicodeData.txt"},
    {"Unicode", "Blocks.txt"},    {"Unicode", "Scripts.txt"}, {"Unicode", "ArabicShaping.txt"},
    {"Composites", "CompositeData.xml"}};

QGroupBox* OptionsGroup(const char* aCaption, QWidget* aParent) {
  return new QGroupBox(QString::fromUtf8(aCaption), aParent);
}

QCheckBox* OptionsCheck(const char* aName, const char* aCaption, QWidget* aParent) {
  auto* box = new QCheckBox(QString::fromUtf8(aCaption), aParent);
  box->setObjectName(aName);
  return box;
}

// The order of the items matters to the callers, because Initialize and Finalize exchange list
// indexes with the settings and not captions. New items belong at the end unless the saved numbers
// are converted.
QComboBox* OptionsList(const char* aName, std::initializer_list<const char*> aItems, QWidget* aParent) {
  auto* box = new QComboBox(aParent);
  box->setObjectName(aName);
  for (const char* item : aItems) box->addItem(QString::fromUtf8(item));
  return box;
}

QSpinBox* OptionsIntSpin(const char* aName, int aMin, int aMax, QWidget* aParent) {
  auto* box = new QSpinBox(aParent);
  box->setObjectName(aName);
  box->setRange(aMin, aMax);
  return box;
}

// Qt forces values set later into the range and rounds them to aDecimals. A saved 6 in a box with
// the range 0 to 4 shows as 4, and Finalize then stores 4.
QDoubleSpinBox* OptionsDoubleSpin(const char* aName, double aMin, double aMax, double aStep, int aDecimals,
                                  QWidget* aParent) {
  auto* box = new QDoubleSpinBox(aParent);
  box->setObjectName(aName);
  box->setRange(aMin, aMax);
  box->setSingleStep(aStep);
  box->setDecimals(aDecimals);
  return box;
}


}  // namespace

// Text that SafeLinkUrl does not accept gives an empty QUrl, whose isValid() is false; the link
// buttons test that and then open nothing.
QUrl OptionsWebLink(const QString& aText) {
  // A bare host name is read as a web address.
  return SafeLinkUrl(QUrl::fromUserInput(aText.trimmed()).toString()).value_or(QUrl());
}

// Fills gaps in the user folder and leaves what is there alone. For each entry the roots are tried
// in order and the first one that has it is the source, so earlier roots win. The result counts
// entries, not files: a folder with 20 files adds 1. Errors are not reported; an entry that could
// not be copied is just not counted.
int CopyDataFilesToFolder(const std::vector<std::string>& aSourceRoots, const std::string& aUserFolder) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path user(aUserFolder);
  fs::create_directories(user, error);
  int copied = 0;
  for (const char* folder : kCopiedDataFolders) {
    // A folder that already exists is skipped as a whole, even when files are missing in it, so
    // the user's own changes in it are not mixed with installed files.
    if (fs::exists(user / folder, error)) continue;
    for (const std::string& root : aSourceRoots) {
      const fs::path source = fs::path(root) / folder;
      // An empty root has to be skipped: joined with the folder name it would give a relative
      // path, which is looked up in the current working directory.
      if (root.empty() || !fs::is_directory(source, error)) continue;
      error.clear();
      fs::copy(source, user / folder, fs::copy_options::recursive, error);
      if (!error) ++copied;
      // The search ends at the first root that has the folder, also when the copy failed; later
      // roots are not a second try.
      break;
    }
  }
  for (const auto& [folder, name] : kCopiedDataFiles) {
    const fs::path target = user / folder / name;
    if (fs::exists(target, error)) continue;
    for (const std::string& root : aSourceRoots) {
      const fs::path source = fs::path(root) / folder / name;
      if (root.empty() || !fs::is_regular_file(source, error)) continue;
      // Single files can lie in a subfolder such as "Unicode" that the user folder does not have
      // yet, and copy_file does not create folders. A failure here shows up as a failed copy
      // below.
      fs::create_directories(target.parent_path(), error);
      error.clear();
      // Never over an existing file, also one made since the check above.
      if (fs::copy_file(source, target, fs::copy_options::none, error) && !error) ++copied;
      break;
    }
  }
  return copied;
}

struct TOptionsForm::TNamingRow {
  QCheckBox* fCheck;
  QLineEdit* fEdit;
  QToolButton* fButton;
};

TOptionsForm::TOptionsForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("OptionsForm");
  setWindowTitle("Options");
  // Opening links and folders and editing a naming text go through these two function members, so
  // the page code does not depend on the desktop or on a particular editor dialog.
  fOpenInShell = [](const QUrl& aUrl) { QDesktopServices::openUrl(aUrl); };
  // The contract the "..." buttons rely on: return true only when the text was accepted, and leave
  // aText unchanged otherwise.
  fEditNamingField = [this](const std::string& aCaption, std::string& aText) {
    TAdvancedEditForm editor(this);
    editor.setWindowTitle(QString::fromStdString("Edit Naming Field: " + aCaption));
    editor.SetText(aText);
    if (editor.exec() != QDialog::Accepted) return false;
    aText = editor.Text();
    return true;
  };
  auto* layout = new QVBoxLayout(this);
  pcOptions = new QTabWidget(this);
  pcOptions->setObjectName("pcOptions");
  // The pages are created without a parent; addTab hands them to the tab widget, which then owns
  // them. The elements are built from left to right and must stand in the order of
  // kOptionsPageCaptions.
  QWidget* pages[] = {CreateGeneralPage(),     CreateViewPage(),       CreatePreviewPage(),  CreateFontPage(),
                      CreatePersonalizePage(), CreateValidationPage(), CreateExchangePage(), CreateAdvancedPage()};
  for (int i = 0; i < kPageCount; ++i) pcOptions->addTab(pages[i], QString::fromLatin1(kOptionsPageCaptions[i]));
  layout->addWidget(pcOptions, 1);
  btnHelp = new QPushButton("&Help", this);
  btnOK = new QPushButton("&OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("&Cancel", this);
  btnCancel->setObjectName("btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnHelp);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // This has to come after the pages are created, since they fill fEnableRules. clicked comes only
  // from the user, not from setChecked, so filling the form does not run the rules once per box;
  // Initialize applies them itself at the end.
  for (auto& [check, controls] : fEnableRules) connect(check, &QCheckBox::clicked, this, &TOptionsForm::ApplyEnableStates);
  ApplySystemFontToControl(this, 0);
  resize(600, 480);
}

TOptionsForm::~TOptionsForm() = default;

QWidget* TOptionsForm::CreateGeneralPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  QGroupBox* startup = OptionsGroup(" Startup ", page);
  auto* startupLayout = new QGridLayout(startup);
  cbOnStartupShowWelcome = OptionsCheck("cbOnStartupShowWelcome", "On start show &Welcome dialog", startup);
  cbOnStartupOpenFonts = OptionsCheck("cbOnStartupOpenFonts", "On start open &files from last time", startup);
  // The row number is an index into kUpdateCheckIntervals, in both Initialize and Finalize, so the
  // captions must stay in the order of that table.
  cbUpdateCheckInterval = OptionsList("cbUpdateCheckInterval",
                                      {"Every day", "Once a week (recommended)", "Once a month", "Twice a year",
                                       "Once a year", "Never"},
                                      startup);
  startupLayout->addWidget(cbOnStartupShowWelcome, 0, 0, 1, 2);
  startupLayout->addWidget(cbOnStartupOpenFonts, 1, 0, 1, 2);
  startupLayout->addWidget(new QLabel("Check for updates", startup), 2, 0);
  startupLayout->addWidget(cbUpdateCheckInterval, 2, 1);
  layout->addWidget(startup);
  QGroupBox* ui = OptionsGroup(" Interface ", page);
  auto* uiLayout = new QFormLayout(ui);
  cbLanguage = new QComboBox(ui);
  cbLanguage->setObjectName("cbLanguage");
  // The row is stored as GlyphOutlineFillMode: 0 for Winding, 1 for Alternate.
  cmbInterfaceFillMode = OptionsList("cmbInterfaceFillMode", {"Winding", "Alternate"}, ui);
  cbForceLightGlyphBackground = OptionsCheck("cbForceLightGlyphBackground", "Force light glyph background", ui);
  uiLayout->addRow("&Language", cbLanguage);
  uiLayout->addRow("Glyph outline fill mode", cmbInterfaceFillMode);
  uiLayout->addRow(cbForceLightGlyphBackground);
  layout->addWidget(ui);
  QGroupBox* samples = OptionsGroup(" Samples Panel Font ", page);
  auto* samplesLayout = new QGridLayout(samples);
  edSamplesFontFileName = new QLineEdit(samples);
  edSamplesFontFileName->setObjectName("edSamplesFontFileName");
  btnSamplesFontFileName = new QToolButton(samples);
  btnSamplesFontFileName->setText("...");
  auto* fileLabel = new QLabel("&Filename", samples);
  // The buddy makes the mnemonic in the label move the focus to the line edit, since a label
  // cannot take it itself.
  fileLabel->setBuddy(edSamplesFontFileName);
  samplesLayout->addWidget(fileLabel, 0, 0);
  samplesLayout->addWidget(edSamplesFontFileName, 0, 1);
  samplesLayout->addWidget(btnSamplesFontFileName, 0, 2);
  samplesLayout->addWidget(new QLabel("Leave empty for default samples", samples), 1, 1);
  layout->addWidget(samples);
  layout->addStretch(1);
  // activated is sent for a choice by the user and not for setCurrentIndex, so showing the current
  // language does not count as choosing one.
  connect(cbLanguage, &QComboBox::activated, this, &TOptionsForm::LanguageChosen);
  connect(btnSamplesFontFileName, &QToolButton::clicked, this, [this] {
    // The dialog starts in the folder of the file named in the field. Qt expects ";;" between
    // filters, so this list with '|' between captions and patterns passes through
    // QtFileDialogFilter first.
    QFileDialog dialog(this, QString(), QFileInfo(edSamplesFontFileName->text()).absolutePath(),
                       QtFileDialogFilter("All Font Files (*.ttf;*.otf)|*.ttf;*.otf|TrueType Fonts (*.ttf)|*.ttf|"
                                          "OpenType Fonts (*.otf)|*.otf"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      edSamplesFontFileName->setText(dialog.selectedFiles().first());
  });
  return page;
}

QWidget* TOptionsForm::CreateViewPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  QGroupBox* overview = OptionsGroup(" Font Overview Panel ", page);
  auto* overviewLayout = new QFormLayout(overview);
  cbShowSample = OptionsCheck("cbShowSample", "Sh&ow sample in empty glyphs", overview);
  cbSamples = new QComboBox(overview);
  cbSamples->setObjectName("cbSamples");
  // Editable, so that a font that is not installed here can still be shown, typed and saved.
  // NoInsert keeps typed names out of the list of installed families.
  cbSamples->setEditable(true);
  cbSamples->setInsertPolicy(QComboBox::NoInsert);
  overviewLayout->addRow(cbShowSample);
  overviewLayout->addRow("&Font used in cells", cbSamples);
  layout->addWidget(overview);
  QGroupBox* notation = OptionsGroup(" Code-Point Notation ", page);
  auto* notationLayout = new QVBoxLayout(notation);
  // The row is the notation number from 0 to 3 that Finalize stores and makes current. The samples
  // all show the same code point: hexadecimal 20AC is 8364 in decimal.
  cbHexPrefix = OptionsList("cbHexPrefix",
                            {"Decimal (8364)", "Hexadecimal $ prefix ($20AC)", "Hexadecimal 0x prefix (0x20AC)",
                             "Hexadecimal without prefix (20AC)"},
                            notation);
  notationLayout->addWidget(cbHexPrefix);
  layout->addWidget(notation);
  layout->addStretch(1);
  return page;
}

// The list items hold the texts themselves and the line edit is only a view of the current one: a
// selection change loads the edit, and typing writes straight back into the item. There is no
// separate copy that would have to be applied before PreviewTexts reads the list.
QWidget* TOptionsForm::CreatePreviewPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  QGroupBox* preview = OptionsGroup(" Preview Text ", page);
  auto* previewLayout = new QGridLayout(preview);
  lbPreviewText = new QListWidget(preview);
  lbPreviewText->setObjectName("lbPreviewText");
  edPreviewText = new QLineEdit(preview);
  edPreviewText->setObjectName("edPreviewText");
  btnAddPreviewText = new QPushButton("&Add", preview);
  btnDeletePreviewText = new QPushButton("&Delete", preview);
  previewLayout->addWidget(lbPreviewText, 0, 0, 3, 1);
  previewLayout->addWidget(btnAddPreviewText, 0, 1);
  previewLayout->addWidget(btnDeletePreviewText, 1, 1);
  previewLayout->addWidget(edPreviewText, 3, 0, 1, 2);
  layout->addWidget(preview, 1);
  connect(lbPreviewText, &QListWidget::currentRowChanged, this, [this] { UpdatePreviewEdit(); });
  // textEdited is sent only for typing, unlike textChanged. With textChanged, each setText in
  // UpdatePreviewEdit would also write into the current item.
  connect(edPreviewText, &QLineEdit::textEdited, this, [this](const QString& aText) {
    if (QListWidgetItem* item = lbPreviewText->currentItem()) item->setText(aText);
  });
  connect(btnAddPreviewText, &QPushButton::clicked, this, [this] {
    lbPreviewText->addItem("New preview text");
    // The new item is the last row, for example row 2 when the list now has 3 items. Making it
    // current lets the user type over its text right away.
    lbPreviewText->setCurrentRow(lbPreviewText->count() - 1);
    UpdatePreviewEdit();
  });
  connect(btnDeletePreviewText, &QPushButton::clicked, this, [this] {
    const int row = lbPreviewText->currentRow();
    if (row < 0) return;
    // takeItem removes the item from the list and passes its ownership to the caller, so it has to
    // be deleted here.
    delete lbPreviewText->takeItem(row);
    // Keeps the selection near the deleted row. With rows 0 to 2, deleting row 0 selects the item
    // that moved up to 0, deleting row 2 selects row 1, and deleting the last remaining item
    // leaves no row current (-1).
    lbPreviewText->setCurrentRow(lbPreviewText->count() == 0 ? -1 : std::min(row, lbPreviewText->count() - 1));
    // setCurrentRow sends no signal when that row is already current, although another item may
    // have moved into it, so the line edit is refreshed here in any case.
    UpdatePreviewEdit();
  });
  return page;
}

// These boxes have no effect on one another and need no enable rule; Initialize and Finalize copy
// each to and from a setting of its own.
QWidget* TOptionsForm::CreateFontPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  QGroupBox* open = OptionsGroup(" Open Font ", page);
  auto* openLayout = new QVBoxLayout(open);
  cbFontOpenFriendlyGlyphNames =
      OptionsCheck("cbFontOpenFriendlyGlyphNames", "&Generate friendly glyph names (recommended)", open);
  openLayout->addWidget(cbFontOpenFriendlyGlyphNames);
  layout->addWidget(open);
  QGroupBox* exportGroup = OptionsGroup(" Export Font ", page);
  auto* exportLayout = new QVBoxLayout(exportGroup);
  cbFontExportExcludeLegacy = OptionsCheck("cbFontExportExcludeLegacy", "E&xclude legacy data (recommended)", exportGroup);
  cbFontExportExcludeUnused =
      OptionsCheck("cbFontExportExcludeUnused", "Exclude &unused glyphs (recommended)", exportGroup);
  cbFontExportCompressOTLF =
      OptionsCheck("cbFontExportCompressOTLF", "Optimize storage of OpenType layout features", exportGroup);
  cbFontExportForceNotdef =
      OptionsCheck("cbFontExportForceNotdef", "Ensure first glyph is .notdef (recommended)", exportGroup);
  cbFontExportFlattenComponents = OptionsCheck("cbFontExportFlattenComponents", "Flatten components", exportGroup);
  cbFontExportCalcOverlap = OptionsCheck("cbFontExportCalcOverlap", "Calculate overlap flags", exportGroup);
  for (QCheckBox* b : {cbFontExportExcludeLegacy, cbFontExportExcludeUnused, cbFontExportCompressOTLF,
                       cbFontExportForceNotdef, cbFontExportFlattenComponents, cbFontExportCalcOverlap})
    exportLayout->addWidget(b);
  layout->addWidget(exportGroup);
  QGroupBox* special = OptionsGroup(" Special Features ", page);
  auto* specialLayout = new QVBoxLayout(special);
  cbFontEnableOpenContours =
      OptionsCheck("cbFontEnableOpenContours", "&Enable open contours (design time only)", special);
  auto* hint = new QLabel(
      "Open contours are mainly useful for designing single line (CNC) fonts. To actually make use of this feature, "
      "also ensure it is enabled in the font export settings dialog.",
      special);
  hint->setWordWrap(true);
  specialLayout->addWidget(cbFontEnableOpenContours);
  specialLayout->addWidget(hint);
  layout->addWidget(special);
  layout->addStretch(1);
  return page;
}

// Most rows have the same shape: a check box that says whether the default is used, a line edit
// for its text and a button. addRow builds these. The embedding and vendor ID rows have a combo
// box instead and are laid out by hand, sharing the same row counter.
QWidget* TOptionsForm::CreatePersonalizePage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  QGroupBox* group = OptionsGroup(" Default Settings for New Fonts ", page);
  auto* grid = new QGridLayout(group);
  int row = 0;
  // Creates one row and stores the new controls in the members passed by reference. aLink decides
  // what the button does: open the text as a web address, or edit it in a larger editor. The
  // lambda itself captures by reference and may be used only while this function runs.
  auto addRow = [&](QCheckBox*& aCheck, const char* aCheckName, const char* aCaption, QLineEdit*& aEdit,
                    const char* aEditName, bool aLink) {
    aCheck = OptionsCheck(aCheckName, aCaption, group);
    aEdit = new QLineEdit(group);
    aEdit->setObjectName(aEditName);
    auto* button = new QToolButton(group);
    button->setObjectName(QString::fromLatin1(aEditName) + "Button");
    button->setText(aLink ? QStringLiteral("\u2197") : QStringLiteral("..."));
    button->setToolTip(aLink ? "Open link" : "Edit");
    grid->addWidget(aCheck, row, 0);
    grid->addWidget(aEdit, row, 1);
    grid->addWidget(button, row, 2);
    ++row;
    // The click handlers outlive this call, so they capture these local copies by value. Capturing
    // aEdit or the caption parameter by reference would leave them with dangling references.
    QLineEdit* edit = aEdit;
    const std::string caption = aCaption;
    if (aLink) {
      connect(button, &QToolButton::clicked, this, [this, edit] {
        if (const QUrl url = OptionsWebLink(edit->text()); url.isValid()) fOpenInShell(url);
      });
    } else {
      connect(button, &QToolButton::clicked, this, [this, edit, caption] {
        // The editor works on a copy, and the field is changed only when the editor returns true,
        // so a cancelled edit leaves it as it was.
        std::string text = edit->text().toStdString();
        if (fEditNamingField(caption, text)) edit->setText(QString::fromStdString(text));
      });
    }
    // The check box controls the edit and the button as a pair. Clearing it only disables them;
    // the text stays, and Finalize saves it along with the "included" flag.
    fEnableRules.push_back({aCheck, {aEdit, button}});
  };
  addRow(cbNamingCopyright, "cbNamingCopyright", "Copyright Notice", edNamingCopyright, "edNamingCopyright", false);
  addRow(cbNamingTrademark, "cbNamingTrademark", "Trademark", edNamingTrademark, "edNamingTrademark", false);
  addRow(cbNamingFontDesigner, "cbNamingFontDesigner", "Designer", edNamingFontDesigner, "edNamingFontDesigner", false);
  addRow(cbNamingFontDesignerLink, "cbNamingFontDesignerLink", "Designer URL", edNamingFontDesignerLink,
         "edNamingFontDesignerLink", true);
  addRow(cbNamingLicenseAgreement, "cbNamingLicenseAgreement", "License Agreement", edNamingLicenseAgreement,
         "edNamingLicenseAgreement", false);
  addRow(cbNamingLicenseAgreementLink, "cbNamingLicenseAgreementLink", "License URL", edNamingLicenseAgreementLink,
         "edNamingLicenseAgreementLink", true);
  // The row is saved as DefaultPersFontEmbeddingItemIndex, 0 to 3, so the order is part of the
  // saved format. Another row also needs a wider clamp in Initialize.
  cbFontEmbedding = OptionsList("cbFontEmbedding",
                                {"Installable (no embedding restrictions)", "Editable (read-write)",
                                 "Preview & Print (read-only)", "Restricted (embedding is not allowed)"},
                                group);
  auto* embeddingLabel = new QLabel("E&mbedding Lic. Rights", group);
  embeddingLabel->setBuddy(cbFontEmbedding);
  grid->addWidget(embeddingLabel, row, 0);
  grid->addWidget(cbFontEmbedding, row, 1);
  ++row;
  cbPersVendorID = OptionsCheck("cbPersVendorID", "Vendor ID", group);
  cbVendor = new QComboBox(group);
  cbVendor->setObjectName("cbVendor");
  // Editable, so that an ID that is not in the vendor list can be entered; NoInsert keeps such an
  // ID from becoming a list item.
  cbVendor->setEditable(true);
  cbVendor->setInsertPolicy(QComboBox::NoInsert);
  // The vendor ID in an OpenType font is a four-character tag, so longer text is not let in.
  cbVendor->lineEdit()->setMaxLength(4);
  cbVendor->setItemDelegate(new TVendorItemDelegate(cbVendor));
  cbVendor->view()->setMinimumWidth(320);
  grid->addWidget(cbPersVendorID, row, 0);
  grid->addWidget(cbVendor, row, 1);
  ++row;
  // The vendor ID has no button, so its rule controls just the combo box.
  fEnableRules.push_back({cbPersVendorID, {cbVendor}});
  addRow(cbPersVendor, "cbPersVendor", "Vendor", edPersVendor, "edPersVendor", false);
  addRow(cbPersVendorURL, "cbPersVendorURL", "Vendor URL", edPersVendorURL, "edPersVendorURL", true);
  // Choosing a listed vendor also fills in its name, which Initialize stored as the user data of
  // the item. Code that only sets the edit text or the index does not come here, so filling the
  // form keeps the saved vendor name.
  connect(cbVendor, &QComboBox::activated, this, [this](int aIndex) {
    if (aIndex >= 0) edPersVendor->setText(cbVendor->itemData(aIndex, Qt::UserRole).toString());
  });
  layout->addWidget(group);
  layout->addStretch(1);
  return page;
}

QWidget* TOptionsForm::CreateValidationPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  QGroupBox* diagonal = OptionsGroup(" Diagonal redundant points detection ", page);
  auto* diagonalLayout = new QGridLayout(diagonal);
  cbMaxOnCurveDistance = OptionsCheck("cbMaxOnCurveDistance", "Maximum on-curve distance", diagonal);
  // The two limits share range and step: 0 to 4 by 0.1. With two decimals a value between the
  // steps, such as 0.25, can still be typed.
  edMaximumRedundantOnCurvePointsDistance =
      OptionsDoubleSpin("edMaximumRedundantOnCurvePointsDistance", 0, 4, 0.1, 2, diagonal);
  cbMaxOffCurveDistance = OptionsCheck("cbMaxOffCurveDistance", "Maximum off-curve distance", diagonal);
  edMaximumRedundantOffCurvePointsDistance =
      OptionsDoubleSpin("edMaximumRedundantOffCurvePointsDistance", 0, 4, 0.1, 2, diagonal);
  diagonalLayout->addWidget(cbMaxOnCurveDistance, 0, 0);
  diagonalLayout->addWidget(edMaximumRedundantOnCurvePointsDistance, 0, 1);
  diagonalLayout->addWidget(cbMaxOffCurveDistance, 1, 0);
  diagonalLayout->addWidget(edMaximumRedundantOffCurvePointsDistance, 1, 1);
  // The distance can be edited only while its detection is on; both values are saved either way.
  fEnableRules.push_back({cbMaxOnCurveDistance, {edMaximumRedundantOnCurvePointsDistance}});
  fEnableRules.push_back({cbMaxOffCurveDistance, {edMaximumRedundantOffCurvePointsDistance}});
  layout->addWidget(diagonal);
  QGroupBox* realtime = OptionsGroup(" Real-time glyph validation ", page);
  auto* realtimeLayout = new QFormLayout(realtime);
  seDisableValidationMaxNumberOfPoints = OptionsIntSpin("seDisableValidationMaxNumberOfPoints", 0, 65535, realtime);
  seDisableValidationMaxNumberOfContours = OptionsIntSpin("seDisableValidationMaxNumberOfContours", 0, 65535, realtime);
  seDisableValidationMaxNumberOfCompositeGlyphMembers =
      OptionsIntSpin("seDisableValidationMaxNumberOfCompositeGlyphMembers", 0, 65535, realtime);
  realtimeLayout->addRow("Disable when number of points exceeds", seDisableValidationMaxNumberOfPoints);
  realtimeLayout->addRow("Disable when number of contours exceeds", seDisableValidationMaxNumberOfContours);
  realtimeLayout->addRow("Disable when number of members exceeds", seDisableValidationMaxNumberOfCompositeGlyphMembers);
  layout->addWidget(realtime);
  QGroupBox* extremes = OptionsGroup(" Off-curve extreme coordinates ", page);
  extremes->setObjectName("rgLocalExtremeCoordinatesDetection");
  auto* extremesLayout = new QHBoxLayout(extremes);
  // The index matches the boolean setting: 0 is false for global, 1 is true for local. Both
  // buttons have the same parent, so Qt keeps them exclusive, and Finalize needs to look only at
  // button 1.
  rgLocalExtremeCoordinatesDetection[0] = new QRadioButton("Global detection", extremes);
  rgLocalExtremeCoordinatesDetection[1] = new QRadioButton("Local detection", extremes);
  extremesLayout->addWidget(rgLocalExtremeCoordinatesDetection[0]);
  extremesLayout->addWidget(rgLocalExtremeCoordinatesDetection[1]);
  layout->addWidget(extremes);
  layout->addStretch(1);
  return page;
}

QWidget* TOptionsForm::CreateExchangePage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  QGroupBox* vector = OptionsGroup(" Vector Based Images (EPS, AI, PDF, SVG) ", page);
  auto* vectorLayout = new QFormLayout(vector);
  // The lower limit of 0.01 keeps the value above zero, whereas the origins may be negative.
  seEPSPixelsPerEm = OptionsDoubleSpin("seEPSPixelsPerEm", 0.01, 10000, 1, 2, vector);
  seEPSOriginX = OptionsDoubleSpin("seEPSOriginX", -32000, 32000, 1, 2, vector);
  seEPSOriginY = OptionsDoubleSpin("seEPSOriginY", -32000, 32000, 1, 2, vector);
  cbImportForceRepositioning = OptionsCheck("cbImportForceRepositioning", "Move imported outlines to origin (0,0)", vector);
  cbImportReset = OptionsCheck("cbImportReset", "Reset on next import", vector);
  vectorLayout->addRow("Pixels per em", seEPSPixelsPerEm);
  vectorLayout->addRow("Origin X", seEPSOriginX);
  vectorLayout->addRow("Origin Y", seEPSOriginY);
  vectorLayout->addRow(cbImportForceRepositioning);
  vectorLayout->addRow(cbImportReset);
  layout->addWidget(vector);
  QGroupBox* outlines = OptionsGroup(" Exchange Glyph Outlines ", page);
  auto* outlinesLayout = new QFormLayout(outlines);
  // The row is saved as ExchangeOutlineFormat, 0 to 4. Initialize clamps to this range, so a sixth
  // item would need the clamp changed as well.
  cbExchangeOutlineFormat = OptionsList("cbExchangeOutlineFormat",
                                        {"Don't change it, but use quadratic with new contours",
                                         "Don't change it, but use cubic with new contours",
                                         "Always convert to quadratic", "Always convert to cubic",
                                         "Project based (from desktop font export settings)"},
                                        outlines);
  outlinesLayout->addRow("&Preferred outline format", cbExchangeOutlineFormat);
  layout->addWidget(outlines);
  layout->addStretch(1);
  return page;
}

QWidget* TOptionsForm::CreateAdvancedPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  QGroupBox* settings = OptionsGroup(" Settings ", page);
  auto* settingsLayout = new QVBoxLayout(settings);
  cbWarnWhenOpening10OrMoreFonts =
      OptionsCheck("cbWarnWhenOpening10OrMoreFonts", "Warn when opening 10 or more fonts", settings);
  cbAlwaysCreateBackupCopy =
      OptionsCheck("cbAlwaysCreateBackupCopy", "Create &backup copy (bck) on saving a font project", settings);
  cbWarnBeforeCloseOpenTypeDesigner = OptionsCheck(
      "cbWarnBeforeCloseOpenTypeDesigner",
      "Warn about losing changes when cancelling or closing OpenType Designer dialog", settings);
  cbWarnBeforeAnchorDelete = OptionsCheck(
      "cbWarnBeforeAnchorDelete", "Warn when deleting an anchor used by OpenType layout features", settings);
  cbWarnImportSmallImage = OptionsCheck("cbWarnImportSmallImage", "Warn when importing small image", settings);
  for (QCheckBox* b : {cbWarnWhenOpening10OrMoreFonts, cbAlwaysCreateBackupCopy, cbWarnBeforeCloseOpenTypeDesigner,
                       cbWarnBeforeAnchorDelete, cbWarnImportSmallImage})
    settingsLayout->addWidget(b);
  layout->addWidget(settings);
  QGroupBox* data = OptionsGroup(" Data Files ", page);
  auto* dataLayout = new QVBoxLayout(data);
  btnOpenUserDataFolder = new QPushButton("Open User Data Folder", data);
  btnCopyDataFiles = new QPushButton("Copy Data Files to User Data Folder", data);
  auto* dataButtons = new QHBoxLayout;
  dataButtons->addWidget(btnOpenUserDataFolder);
  dataButtons->addWidget(btnCopyDataFiles);
  dataButtons->addStretch(1);
  dataLayout->addLayout(dataButtons);
  dataLayout->addWidget(new QLabel("Restart Vellumforge after making changes to these data files.", data));
  layout->addWidget(data);
  layout->addStretch(1);
  connect(btnOpenUserDataFolder, &QPushButton::clicked, this, [this] {
    // Asking for a path in the folder creates it when missing.
    std::string folder;
    // The path that comes back is not used; the call matters for its effect on the folder and for
    // its result. When it returns false, nothing is opened.
    if (TSystemUtils::GetDataPath("", "", false, folder)) fOpenInShell(QUrl::fromLocalFile(QString::fromStdString(TSystemUtils::GetSettingsFolder())));
  });
  connect(btnCopyDataFiles, &QPushButton::clicked, this, [] {
    // The program's own folder comes first and so wins over the installed copy when both have an
    // entry. The second root is added only when an installed program is known, and is the folder
    // that holds it.
    std::vector<std::string> roots{TSystemUtils::AppPath()};
    const std::string installed = TSystemUtils::GetVellumforgeExeFileName();
    if (!installed.empty()) roots.push_back(QFileInfo(QString::fromStdString(installed)).absolutePath().toStdString());
    std::string folder;
    if (TSystemUtils::GetDataPath("", "", false, folder)) CopyDataFilesToFolder(roots, TSystemUtils::GetSettingsFolder());
  });
  return page;
}

// Fills the controls in place, so lists are cleared before they are filled and a second call does
// not double their entries. It has to run before Finalize, which would otherwise write the empty
// or default state of the controls over the settings.
void TOptionsForm::Initialize() {
  fFilling = true;
  const TAppSettings& s = AppSettings();
  // A saved page number outside 0 to kPageCount - 1 opens the first page.
  SetActivePage(s.OptionsPage >= 0 && s.OptionsPage < kPageCount ? s.OptionsPage : 0);

  // Remembers the language in use on opening, the one RestoreSettings goes back to.
  fLangOrg = LanguageManager().Lang();
  cbLanguage->clear();
  for (size_t i = 0; i < LanguageManager().TranslationCount(); ++i) {
    const TTranslation& translation = LanguageManager().Translation(i);
    // The row shows the description but carries the locale as its data; LanguageChosen reads the
    // data, so the wording of the description does not matter.
    cbLanguage->addItem(QString::fromStdString(translation.Description()), QString::fromStdString(translation.fLocale));
    if (translation.fLocale == fLangOrg) cbLanguage->setCurrentIndex(static_cast<int>(i));
  }
  // Qt makes the first item added to an empty combo box current. When the language in use is not
  // in the list, that would show the first translation as if it were chosen, so the selection is
  // cleared.
  if (cbLanguage->findData(QString::fromStdString(fLangOrg)) < 0) cbLanguage->setCurrentIndex(-1);

  cbOnStartupShowWelcome->setChecked(s.OnStartupShowWelcome);
  cbOnStartupOpenFonts->setChecked(s.OnStartupOpenFonts);
  // Starts with the last entry, which stays selected when the saved interval equals none in the
  // table. Finalize then stores the value of that last entry.
  int interval = static_cast<int>(std::size(kUpdateCheckIntervals)) - 1;
  for (size_t i = 0; i < std::size(kUpdateCheckIntervals); ++i)
    if (kUpdateCheckIntervals[i] == s.UpdateCheckInterval) interval = static_cast<int>(i);
  cbUpdateCheckInterval->setCurrentIndex(interval);
  // A value other than 1 shows as Winding, so the box has a selection even for an unknown saved
  // number.
  cmbInterfaceFillMode->setCurrentIndex(s.GlyphOutlineFillMode == 1 ? 1 : 0);
  cbForceLightGlyphBackground->setChecked(s.ForceLightGlyphBackground);
  edSamplesFontFileName->setText(QString::fromStdString(s.SampleFileName));
  cbShowSample->setChecked(s.OverviewShowSample);
  cbFontOpenFriendlyGlyphNames->setChecked(s.FontOpenFriendlyGlyphNames);
  cbFontExportExcludeLegacy->setChecked(s.FontExportExcludeLegacy);
  cbFontExportExcludeUnused->setChecked(s.FontExportExcludeUnusedGlyphs);
  cbFontExportCompressOTLF->setChecked(s.FontExportCompressOTLF);
  cbFontExportForceNotdef->setChecked(s.FontExportForceNotdef);
  cbFontExportFlattenComponents->setChecked(s.FontExportFlattenComponents);
  cbFontExportCalcOverlap->setChecked(s.FontExportCalcOverlap);
  cbFontEnableOpenContours->setChecked(s.FontEnableOpenContours);
  // Pairs each box with its flag. A new naming default needs an entry here, one in the text table
  // below if it has a text, and the matching lines in Finalize.
  const std::pair<QCheckBox*, bool> namingChecks[] = {
      {cbNamingCopyright, s.DefaultNamingCopyrightIncluded},
      {cbNamingTrademark, s.DefaultNamingTrademarkIncluded},
      {cbNamingFontDesigner, s.DefaultNamingFontDesignerIncluded},
      {cbNamingFontDesignerLink, s.DefaultNamingFontDesignerLinkIncluded},
      {cbNamingLicenseAgreement, s.DefaultNamingLicenseAgreementIncluded},
      {cbNamingLicenseAgreementLink, s.DefaultNamingLicenseAgreementLinkIncluded},
      {cbPersVendorID, s.DefaultVendorIDIncluded},
      {cbPersVendor, s.DefaultVendorIncluded},
      {cbPersVendorURL, s.DefaultVendorURLIncluded}};
  for (const auto& [box, value] : namingChecks) box->setChecked(value);
  const std::pair<QLineEdit*, const std::string*> namingTexts[] = {
      {edNamingCopyright, &s.DefaultNamingCopyrightText},
      {edNamingTrademark, &s.DefaultNamingTrademarkText},
      {edNamingFontDesigner, &s.DefaultNamingFontDesignerText},
      {edNamingFontDesignerLink, &s.DefaultNamingFontDesignerLinkText},
      {edNamingLicenseAgreement, &s.DefaultNamingLicenseAgreementText},
      {edNamingLicenseAgreementLink, &s.DefaultNamingLicenseAgreementLinkText},
      {edPersVendor, &s.DefaultPersVendorText},
      {edPersVendorURL, &s.DefaultPersVendorURLText}};
  for (const auto& [edit, value] : namingTexts) edit->setText(QString::fromStdString(*value));
  // An index outside the list is moved to the nearest end: -1 becomes 0 and 7 becomes 3.
  cbFontEmbedding->setCurrentIndex(std::clamp(s.DefaultPersFontEmbeddingItemIndex, 0, 3));
  cbMaxOnCurveDistance->setChecked(s.DiagonalRedundantOnCurvePointsDetection);
  edMaximumRedundantOnCurvePointsDistance->setValue(s.MaximumRedundantOnCurvePointsDistance);
  cbMaxOffCurveDistance->setChecked(s.DiagonalRedundantOffCurvePointsDetection);
  edMaximumRedundantOffCurvePointsDistance->setValue(s.MaximumRedundantOffCurvePointsDistance);
  seDisableValidationMaxNumberOfPoints->setValue(s.ValidationMaxNumberOfPoints);
  seDisableValidationMaxNumberOfContours->setValue(s.ValidationMaxNumberOfContours);
  seDisableValidationMaxNumberOfCompositeGlyphMembers->setValue(s.ValidationMaxNumberOfCompositeGlyphMembers);
  seEPSPixelsPerEm->setValue(s.VectorImageEPSPixelsPerEm);
  seEPSOriginX->setValue(s.VectorImageEPSOriginX);
  seEPSOriginY->setValue(s.VectorImageEPSOriginY);
  cbImportForceRepositioning->setChecked(s.VectorImageEPSForceRepositioning);
  cbImportReset->setChecked(s.VectorImageEPSReset);
  cbExchangeOutlineFormat->setCurrentIndex(std::clamp(s.ExchangeOutlineFormat, 0, 4));
  cbWarnWhenOpening10OrMoreFonts->setChecked(s.WarnWhenOpening10OrMoreFonts);
  cbAlwaysCreateBackupCopy->setChecked(s.AlwaysCreateBackupCopy);
  cbWarnBeforeCloseOpenTypeDesigner->setChecked(s.WarnBeforeCloseOpenTypeDesigner);
  cbWarnBeforeAnchorDelete->setChecked(s.WarnBeforeAnchorDelete);
  cbWarnImportSmallImage->setChecked(s.WarnImportSmallImage);

  cbSamples->clear();
  cbSamples->addItems(QFontDatabase::families());
  const QString sampleFont = QString::fromStdString(s.OverviewSampleFont);
  // The lookup ignores case and gives -1 for a font that is not installed. The edit text is set
  // afterwards, because changing the index replaces it; this way the saved name stays visible and
  // Finalize writes it back unchanged.
  cbSamples->setCurrentIndex(cbSamples->findText(sampleFont, Qt::MatchFixedString));
  cbSamples->setEditText(sampleFont);

  cbVendor->clear();
  for (int i = 0; i < FontVendors().Count(); ++i) {
    const TFontVendor& vendor = FontVendors().Get(i);
    // The ID is the visible text and the name goes along as user data, where the handler on the
    // Personalize page looks for it.
    cbVendor->addItem(QString::fromStdString(vendor.Id), QString::fromStdString(vendor.Name));
  }
  // Must follow the loop: adding the first vendor selects it and puts its ID in the edit. The
  // saved ID replaces that, whether or not it is in the list.
  cbVendor->setEditText(QString::fromStdString(s.DefaultPersVendorIDText));

  // setChecked does not send clicked, so the dependent controls are brought in line here, after
  // all the boxes have their values.
  ApplyEnableStates();
  rgLocalExtremeCoordinatesDetection[s.LocalExtremeCoordinatesDetection ? 1 : 0]->setChecked(true);
  // Shows the notation in force in the running program, not the saved setting; Finalize sets both
  // to the same number.
  cbHexPrefix->setCurrentIndex(std::clamp<int>(CurrentCodePointNotation(), 0, 3));
  UpdatePreviewEdit();
  fFilling = false;
}

// Copies the state of the controls into the settings object, including the texts of unchecked and
// disabled fields, so switching an option off and on again does not lose its text. It does not
// check whether the dialog was accepted; that is up to the caller.
void TOptionsForm::Finalize() {
  TAppSettings& s = AppSettings();
  // fLangNew is filled only when the user picks a language. Without a pick the setting stays as it
  // is, also when the list showed no selection.
  if (!fLangNew.empty()) s.Language = fLangNew;
  s.OnStartupShowWelcome = cbOnStartupShowWelcome->isChecked();
  s.OnStartupOpenFonts = cbOnStartupOpenFonts->isChecked();
  const int interval = cbUpdateCheckInterval->currentIndex();
  // The index is checked before it is used on the table; with no row selected (-1) the stored
  // interval is 0.
  s.UpdateCheckInterval =
      interval >= 0 && interval < static_cast<int>(std::size(kUpdateCheckIntervals)) ? kUpdateCheckIntervals[interval] : 0;
  s.GlyphOutlineFillMode = cmbInterfaceFillMode->currentIndex();
  s.ForceLightGlyphBackground = cbForceLightGlyphBackground->isChecked();
  s.SampleFileName = edSamplesFontFileName->text().toStdString();
  s.OverviewShowSample = cbShowSample->isChecked();
  // For an editable combo box currentText is the text in the edit, so a typed font name is saved
  // even when no row matches it. The vendor ID below works the same way.
  s.OverviewSampleFont = cbSamples->currentText().toStdString();
  s.FontOpenFriendlyGlyphNames = cbFontOpenFriendlyGlyphNames->isChecked();
  s.FontExportExcludeLegacy = cbFontExportExcludeLegacy->isChecked();
  s.FontExportExcludeUnusedGlyphs = cbFontExportExcludeUnused->isChecked();
  s.FontExportCompressOTLF = cbFontExportCompressOTLF->isChecked();
  s.FontExportForceNotdef = cbFontExportForceNotdef->isChecked();
  s.FontExportFlattenComponents = cbFontExportFlattenComponents->isChecked();
  s.FontExportCalcOverlap = cbFontExportCalcOverlap->isChecked();
  s.FontEnableOpenContours = cbFontEnableOpenContours->isChecked();
  s.DefaultNamingCopyrightIncluded = cbNamingCopyright->isChecked();
  s.DefaultNamingCopyrightText = edNamingCopyright->text().toStdString();
  s.DefaultNamingTrademarkIncluded = cbNamingTrademark->isChecked();
  s.DefaultNamingTrademarkText = edNamingTrademark->text().toStdString();
  s.DefaultNamingFontDesignerIncluded = cbNamingFontDesigner->isChecked();
  s.DefaultNamingFontDesignerText = edNamingFontDesigner->text().toStdString();
  s.DefaultNamingFontDesignerLinkIncluded = cbNamingFontDesignerLink->isChecked();
  s.DefaultNamingFontDesignerLinkText = edNamingFontDesignerLink->text().toStdString();
  s.DefaultNamingLicenseAgreementIncluded = cbNamingLicenseAgreement->isChecked();
  s.DefaultNamingLicenseAgreementText = edNamingLicenseAgreement->text().toStdString();
  s.DefaultNamingLicenseAgreementLinkIncluded = cbNamingLicenseAgreementLink->isChecked();
  s.DefaultNamingLicenseAgreementLinkText = edNamingLicenseAgreementLink->text().toStdString();
  s.DefaultPersFontEmbeddingItemIndex = cbFontEmbedding->currentIndex();
  s.DefaultVendorIDIncluded = cbPersVendorID->isChecked();
  s.DefaultPersVendorIDText = cbVendor->currentText().toStdString();
  s.DefaultVendorIncluded = cbPersVendor->isChecked();
  s.DefaultPersVendorText = edPersVendor->text().toStdString();
  s.DefaultVendorURLIncluded = cbPersVendorURL->isChecked();
  s.DefaultPersVendorURLText = edPersVendorURL->text().toStdString();
  s.DiagonalRedundantOnCurvePointsDetection = cbMaxOnCurveDistance->isChecked();
  s.MaximumRedundantOnCurvePointsDistance = edMaximumRedundantOnCurvePointsDistance->value();
  s.DiagonalRedundantOffCurvePointsDetection = cbMaxOffCurveDistance->isChecked();
  s.MaximumRedundantOffCurvePointsDistance = edMaximumRedundantOffCurvePointsDistance->value();
  s.ValidationMaxNumberOfPoints = seDisableValidationMaxNumberOfPoints->value();
  s.ValidationMaxNumberOfContours = seDisableValidationMaxNumberOfContours->value();
  s.ValidationMaxNumberOfCompositeGlyphMembers = seDisableValidationMaxNumberOfCompositeGlyphMembers->value();
  s.LocalExtremeCoordinatesDetection = rgLocalExtremeCoordinatesDetection[1]->isChecked();
  s.VectorImageEPSPixelsPerEm = seEPSPixelsPerEm->value();
  s.VectorImageEPSOriginX = seEPSOriginX->value();
  s.VectorImageEPSOriginY = seEPSOriginY->value();
  s.VectorImageEPSForceRepositioning = cbImportForceRepositioning->isChecked();
  s.VectorImageEPSReset = cbImportReset->isChecked();
  s.ExchangeOutlineFormat = cbExchangeOutlineFormat->currentIndex();
  s.WarnWhenOpening10OrMoreFonts = cbWarnWhenOpening10OrMoreFonts->isChecked();
  s.AlwaysCreateBackupCopy = cbAlwaysCreateBackupCopy->isChecked();
  s.WarnBeforeCloseOpenTypeDesigner = cbWarnBeforeCloseOpenTypeDesigner->isChecked();
  s.WarnBeforeAnchorDelete = cbWarnBeforeAnchorDelete->isChecked();
  s.WarnImportSmallImage = cbWarnImportSmallImage->isChecked();
  // With no row selected the index is -1, which becomes 0 (decimal) and so also fits the cast to
  // uint8_t below.
  const int notation = std::max(0, cbHexPrefix->currentIndex());
  s.CodePointNotation = notation;
  // The setting alone would not change the notation now in use, so the running value is set along
  // with it.
  SetCurrentCodePointNotation(static_cast<uint8_t>(notation));
}

// Undoes the language change that LanguageChosen made while the dialog was open. It does nothing
// when no language was picked or the pick ended on the original one. done does not call it, so the
// caller has to do so when the dialog is cancelled.
void TOptionsForm::RestoreSettings() {
  if (!fLangNew.empty() && fLangNew != fLangOrg) LanguageManager().TrySetLang(fLangOrg, false);
}

// OK and Cancel both end here, through accept and reject, so the page last viewed is remembered
// even when the other changes are dropped.
void TOptionsForm::done(int aResult) {
  AppSettings().OptionsPage = ActivePage();
  TQSBaseForm::done(aResult);
}

// The tab widget reports -1 when it has no current page; that and any other number outside the
// table give 0.
int TOptionsForm::ActiveHelpContext() const {
  const int page = ActivePage();
  return page >= 0 && page < kPageCount ? kHelpContexts[page] : 0;
}

void TOptionsForm::SetActivePage(int aIndex) { pcOptions->setCurrentIndex(aIndex); }
int TOptionsForm::ActivePage() const { return pcOptions->currentIndex(); }

// Returns the texts in list order, including empty and repeated ones.
std::vector<std::string> TOptionsForm::PreviewTexts() const {
  std::vector<std::string> texts;
  for (int i = 0; i < lbPreviewText->count(); ++i) texts.push_back(lbPreviewText->item(i)->text().toStdString());
  return texts;
}

// Replaces the whole list. Clearing it also removes the current item, so the line edit is emptied
// and disabled until a row becomes current.
void TOptionsForm::SetPreviewTexts(const std::vector<std::string>& aTexts) {
  lbPreviewText->clear();
  for (const std::string& text : aTexts) lbPreviewText->addItem(QString::fromStdString(text));
  UpdatePreviewEdit();
}

// Applies every rule, whichever box was clicked, so the result depends only on the check boxes and
// repeated calls do no harm. It works as long as each control belongs to one rule; with two, the
// later rule would decide.
void TOptionsForm::ApplyEnableStates() {
  for (const auto& [check, controls] : fEnableRules)
    for (QWidget* control : controls) control->setEnabled(check->isChecked());
}

// Brings the line edit in line with the current item. Without one it is emptied and disabled,
// since typed text would have no item to go to.
void TOptionsForm::UpdatePreviewEdit() {
  QListWidgetItem* item = lbPreviewText->currentItem();
  const bool selected = item != nullptr && lbPreviewText->currentRow() >= 0;
  edPreviewText->setEnabled(selected);
  edPreviewText->setText(selected ? item->text() : QString());
}

// Switches the language at once, so the user sees it while the dialog is still open. fLangNew
// keeps the choice for Finalize to save or RestoreSettings to undo. Calls while Initialize fills
// the list, or without a valid row, are ignored so that they do not count as a choice.
void TOptionsForm::LanguageChosen(int aIndex) {
  if (fFilling || aIndex < 0) return;
  fLangNew = cbLanguage->itemData(aIndex).toString().toStdString();
  LanguageManager().TrySetLang(fLangNew, false);
}

}  // namespace vf
