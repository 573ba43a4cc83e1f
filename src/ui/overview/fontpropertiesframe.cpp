/*
 * Shows the values of one font in a tabbed panel and turns what the user edits there into change
 * requests for the font's manager. RefreshAll carries the values from font to widgets, bracketed
 * by BeginUpdateUI and EndUpdateUI, and the handlers that write at once test IsUpdatingUI, so
 * filling a widget is not taken for an edit. Typed fields go the other way through
 * DetermineChangedFontData, which fills a TChangedFontData and leaves the sending to its caller,
 * while buttons and boxes send through SendChange. The export check boxes bypass this route and
 * write straight into the project's export settings. Commands that open a dialog or calculate
 * first commit a pending edit and only then read the font.
 */
#include "ui/overview/fontpropertiesframe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>
#include <QMenu>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTimeEdit>
#include <QFontMetrics>
#include <QLocale>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "font/codepages.h"
#include "font/fontcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/characterranges.h"
#include "foundation/ui/unicoderangeform.h"
#include "foundation/ui/vendoritemdelegate.h"
#include "foundation/ui/weblinks.h"
#include "sfnt/exportoptions.h"
#include "ui/overview/codepagerangeform.h"
#include "ui/overview/combinedfields.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namerecords.h"
#include "fontdata/namingrules.h"
#include "foundation/codepointnotation.h"
#include "foundation/fontvendors.h"
#include "foundation/inifile.h"
#include "foundation/textconv.h"
#include "fontdata/tag.h"
#include "fontdata/combinedproperties.h"
#include "fontdata/fontreferencetables.h"
#include "project/axisactions.h"
#include "project/fontactions.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "ui/overview/axislocationbox.h"
#include "ui/overview/fontpropertiesframeparts.h"
#include "ui/overview/fontpropertyvalues.h"
#include "ui/overview/localizededitform.h"
#include "variation/styleattributes.h"
#include "variation/varinstances.h"
#include "variation/variationaxes.h"

namespace vf {

using P = TUniversalFontProperty;

// Ties one font-wide name property to its edit and its "..." button. AddNameField fills the list,
// RefreshFontPage writes through it and DetermineChangedFontData searches it, so a name field
// added there needs no further code in those two.
struct TFontPropertiesFrame::TNameField {
  P Property;
  QLineEdit* Edit;
  QToolButton* Button;
};

namespace {

// Key of the dynamic widget property in which SetErrorHint keeps the message and from which
// ErrorHint reads it back.
const char* const kFramePropertyErrorHint = "vfErrorHint";


QLineEdit* NewFrameEdit(QWidget* aParent, const char* aName) {
  auto* edit = new QLineEdit(aParent);
  edit->setObjectName(QString::fromLatin1(aName));
  return edit;
}

}  // namespace

// Builds the four pages, then sets the default hooks and refreshes last. The order matters:
// RefreshAll reaches into the widgets of each page, so they must exist before it runs.
TFontPropertiesFrame::TFontPropertiesFrame(QWidget* aParent) : QWidget(aParent) {
  setObjectName(QStringLiteral("FontPropertiesFrame"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pcFontProperties = new QTabWidget(this);
  pcFontProperties->setObjectName(QStringLiteral("pcFontProperties"));
  layout->addWidget(pcFontProperties);

  sbFont = new QScrollArea(pcFontProperties);
  sbFont->setObjectName(QStringLiteral("sbFont"));
  // The page takes the width of the scroll box and there is no horizontal bar, so a control with a
  // large minimum width would push part of the page out of reach.
  sbFont->setWidgetResizable(true);
  sbFont->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* fontPage = new QWidget(sbFont);
  auto* column = new QVBoxLayout(fontPage);
  sbFont->setWidget(fontPage);
  pcFontProperties->addTab(sbFont, QStringLiteral("Font"));

  // General
  QVBoxLayout* general = AddSection(column, QStringLiteral("pnlFontGeneral"), QStringLiteral("General"),
                                    QStringLiteral("Show or hide general properties"));
  AddNameField(general, QStringLiteral("Family Name"), P::ufpFontName, edFontPreferredFamily);
  auto* form = new QFormLayout;
  general->addLayout(form);
  edFontUnitsPerEm = NewFrameEdit(this, "edFontUnitsPerEm");
  form->addRow(QStringLiteral("Units per Em"), edFontUnitsPerEm);
  auto* version = new QHBoxLayout;
  edFontRevisionMajor = NewFrameEdit(this, "edFontRevisionMajor");
  edFontRevisionMinor = NewFrameEdit(this, "edFontRevisionMinor");
  version->addWidget(edFontRevisionMajor);
  version->addWidget(new QLabel(QStringLiteral("."), this));
  version->addWidget(edFontRevisionMinor);
  form->addRow(QStringLiteral("Version"), version);
  auto addDate = [&](const QString& aLabel, QDateEdit*& aDate, QTimeEdit*& aTime, QPushButton*& aNow, const char* aName,
                     P aProperty) {
    auto* row = new QHBoxLayout;
    aDate = new QDateEdit(this);
    aDate->setObjectName(QStringLiteral("dtFont%1Date").arg(QLatin1String(aName)));
    // The long date format follows the user's locale, so the width it needs is measured below
    // instead of being fixed.
    aDate->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    aDate->setCalendarPopup(true);
    // Room for the longest date of the format (every month and weekday)
    // beside the calendar's arrow.
    int widest = 0;
    const QFontMetrics metrics(aDate->font());
    // Days 22 to 28 are seven days in a row, so each month is measured with each weekday and a
    // two-digit day: 12 times 7, or 84 texts.
    for (int month = 1; month <= 12; ++month)
      for (int day = 22; day <= 28; ++day)
        widest = std::max(widest, metrics.horizontalAdvance(QLocale().toString(QDate(2020, month, day),
                                                                               aDate->displayFormat())));
    // Asks the style how much of an editable combo box is left for text when the box is 200 pixels
    // wide; the rest is frame and arrow. If the field comes out 176 wide, chrome is 24, and with a
    // widest date of 180 the minimum width becomes 180 + 24 + 6 = 210.
    QStyleOptionComboBox option;
    option.initFrom(aDate);
    option.editable = true;
    option.frame = true;
    option.rect = QRect(0, 0, 200, aDate->sizeHint().height());
    const int chrome =
        200 - aDate->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, aDate).width();
    aDate->setMinimumWidth(widest + chrome + 6);
    aDate->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    aTime = new QTimeEdit(this);
    aTime->setObjectName(QStringLiteral("dtFont%1Time").arg(QLatin1String(aName)));
    aTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    aNow = new QPushButton(QStringLiteral("Now"), this);
    aNow->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    aTime->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(aDate, 1);
    row->addWidget(aTime);
    row->addWidget(aNow);
    form->addRow(aLabel, row);
    // The property is captured by value because the handler runs long after addDate has returned.
    connect(aNow, &QPushButton::clicked, this, [this, aProperty] { SendNow(aProperty); });
  };
  addDate(QStringLiteral("Created"), dtFontCreatedDate, dtFontCreatedTime, btnFontCreatedNow, "Created", P::ufpFontCreated);
  addDate(QStringLiteral("Modified"), dtFontModifiedDate, dtFontModifiedTime, btnFontModifiedNow, "Modified",
          P::ufpFontModified);
  cbAutoUpdateModifiedTimestamp = new QCheckBox(QStringLiteral("Update modified timestamp on export (recommended)"), this);
  cbAutoUpdateModifiedTimestamp->setObjectName(QStringLiteral("cbAutoUpdateModifiedTimestamp"));
  general->addWidget(cbAutoUpdateModifiedTimestamp);
  // This signal also fires when RefreshExportOptions sets the box; WriteExportOption drops those
  // calls by testing IsUpdatingUI.
  connect(cbAutoUpdateModifiedTimestamp, &QCheckBox::toggled, this,
          [this](bool aChecked) { WriteExportOption("automodified", aChecked); });

  // Legal
  QVBoxLayout* legal = AddSection(column, QStringLiteral("pnlFontLegal"), QStringLiteral("Legal"),
                                  QStringLiteral("Show or hide legal properties"));
  AddNameField(legal, QStringLiteral("Copyright"), P::ufpFontCopyright, edFontNameCopyright);
  AddNameField(legal, QStringLiteral("Description"), P::ufpFontDescription, edFontDescription);
  AddNameField(legal, QStringLiteral("Designer"), P::ufpFontDesigner, edFontDesigner);
  AddNameField(legal, QStringLiteral("Designer URL"), P::ufpFontDesignerURL, edFontDesignerLink, &btnFontDesignerLinkOpen,
               QStringLiteral("Go to designer page"));
  AddNameField(legal, QStringLiteral("Vendor (Manufacturer)"), P::ufpFontVendor, edFontVendor);
  AddNameField(legal, QStringLiteral("Vendor URL"), P::ufpFontVendorURL, edFontVendorLink, &btnFontVendorLinkOpen,
               QStringLiteral("Go to vendor page"));
  AddNameField(legal, QStringLiteral("License Agreement"), P::ufpFontLicense, edFontLicenseAgreement);
  AddNameField(legal, QStringLiteral("License URL"), P::ufpFontLicenseURL, edFontLicenseAgreementLink,
               &btnFontLicenseAgreementLinkOpen, QStringLiteral("Go to license page"));
  AddNameField(legal, QStringLiteral("Trademark"), P::ufpFontTrademark, edFontTrademark);
  AddNameField(legal, QStringLiteral("Sample Text"), P::ufpFontSample, edFontSample, &btnFontSampleCheck,
               QStringLiteral("Validate"));
  AddNameField(legal, QStringLiteral("Variations PostScript Prefix"), P::ufpFontVarPostScriptPrefix,
               edFontVariationsPostScriptNamePrefix);
  for (QLineEdit* link : {edFontDesignerLink, edFontVendorLink, edFontLicenseAgreementLink}) link->setMaxLength(1024);
  // The lambda outlives the loop, so it takes its own copy of the edit pointer. The text is read
  // at the click, so a link that was typed but not yet committed is the one opened.
  for (auto [button, edit] : {std::pair{btnFontDesignerLinkOpen, edFontDesignerLink},
                              std::pair{btnFontVendorLinkOpen, edFontVendorLink},
                              std::pair{btnFontLicenseAgreementLinkOpen, edFontLicenseAgreementLink}})
    connect(button, &QToolButton::clicked, this, [this, edit = edit] { OpenLink(edit->text()); });
  btnFontSampleCheck->setText(QStringLiteral("\u2713"));
  connect(btnFontSampleCheck, &QToolButton::clicked, this, &TFontPropertiesFrame::CheckSampleText);

  auto* legalForm = new QFormLayout;
  legal->addLayout(legalForm);
  cbFontVendorID = new QComboBox(this);
  cbFontVendorID->setObjectName(QStringLiteral("cbFontVendorID"));
  // Any ID of up to four characters can be typed, whether or not the list has it, and NoInsert
  // keeps typed IDs from being added to the list.
  cbFontVendorID->setEditable(true);
  cbFontVendorID->setInsertPolicy(QComboBox::NoInsert);
  cbFontVendorID->lineEdit()->setMaxLength(4);
  cbFontVendorID->setItemDelegate(new TVendorItemDelegate(cbFontVendorID));
  // Widens the popup list only; the box itself keeps the width the form gives it.
  cbFontVendorID->view()->setMinimumWidth(400);
  legalForm->addRow(QStringLiteral("Vendor ID"), cbFontVendorID);
  cbFontEmbedding = new QComboBox(this);
  cbFontEmbedding->setObjectName(QStringLiteral("cbFontEmbedding"));
  // The box asks for the width of about 12 characters instead of that of its longest caption, so
  // the long embedding texts do not widen the page.
  cbFontEmbedding->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbFontEmbedding->setMinimumContentsLength(12);
  legalForm->setRowWrapPolicy(QFormLayout::WrapLongRows);
  legalForm->addRow(QStringLiteral("Embedding Licensing Rights"), cbFontEmbedding);
  cbFontEmbeddingNoSubsetting = new QCheckBox(QStringLiteral("No subsetting"), this);
  cbFontEmbeddingBitmapOnly = new QCheckBox(QStringLiteral("Bitmap embedding only"), this);
  legalForm->addRow(QString(), cbFontEmbeddingNoSubsetting);
  legalForm->addRow(QString(), cbFontEmbeddingBitmapOnly);
  AddCoverageSection(column);
  column->addStretch(1);
  BuildAxesPage();
  BuildMastersPage();
  BuildInstancesPage();

  // Defaults for the hooks through which the frame shows messages, opens links and runs dialogs.
  // An owner can replace them; the code below tests each one before calling it, and without
  // OnExecuteDialog a dialog counts as cancelled.
  OnMessage = [this](const QString& aText, bool aError) {
    if (aError)
      QMessageBox::critical(this, QStringLiteral("Font Properties"), aText);
    else
      QMessageBox::information(this, QStringLiteral("Font Properties"), aText);
  };
  OnOpenUrl = [](const QUrl& aUrl) { QDesktopServices::openUrl(aUrl); };
  OnExecuteDialog = [](QDialog& aDialog) { return aDialog.exec() == QDialog::Accepted; };
  // Gives the plain labels the frame's own font. The section captions are bold and are skipped, so
  // they keep the larger font AddSection gave them.
  for (QLabel* label : findChildren<QLabel*>())
    if (!label->font().bold()) label->setFont(font());
  // Long check box captions give way to a narrow dock instead of widening
  // the page past its scroll box.
  for (QScrollArea* page : {sbAxes, sbMasters, sbInstances})
    for (QCheckBox* box : page->findChildren<QCheckBox*>())
      if (box->sizeHint().width() > 240) {
        // Ignored lets the layout go below the width the caption asks for, down to the minimum set
        // next: a box that wants 300 pixels can shrink to 120, with its caption cut.
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        box->setMinimumWidth(120);
      }
  RefreshAll(2);
}

// Defined here because destroying fNameFields needs the complete TNameField, which only this file
// has.
TFontPropertiesFrame::~TFontPropertiesFrame() = default;

// Makes a titled block whose arrow button folds its content away, and returns the layout of the
// content, not of the block, so that what the caller adds is folded with it.
QVBoxLayout* TFontPropertiesFrame::AddSection(QVBoxLayout* aColumn, const QString& aName, const QString& aCaption,
                                              const QString& aHint) {
  auto* section = new QWidget(this);
  section->setObjectName(aName);
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* header = new QWidget(section);
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(2, 2, 2, 2);
  auto* toggle = new QToolButton(header);
  toggle->setArrowType(Qt::DownArrow);
  toggle->setAutoRaise(true);
  toggle->setToolTip(aHint);
  auto* caption = new QLabel(aCaption, header);
  QFont bold = font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() + 1);
  caption->setFont(bold);
  headerLayout->addWidget(toggle);
  headerLayout->addWidget(caption, 1);
  layout->addWidget(header);
  auto* content = new QWidget(section);
  auto* contentLayout = new QVBoxLayout(content);
  layout->addWidget(content);
  connect(toggle, &QToolButton::clicked, this, [toggle, content] {
    // The visible state of the content is the only record of whether the section is folded, so the
    // arrow and the content are switched together here.
    const bool collapse = content->isVisible();
    content->setVisible(!collapse);
    toggle->setArrowType(collapse ? Qt::RightArrow : Qt::DownArrow);
  });
  aColumn->addWidget(section);
  fSections.push_back(section);
  return contentLayout;
}

// Adds a label, an edit, the "..." button and, when aOpenButton is given, one more button whose
// click the caller must connect. aEdit and *aOpenButton are set to the new widgets, so callers
// pass the frame's members and can use them right after the call.
void TFontPropertiesFrame::AddNameField(QVBoxLayout* aSection, const QString& aLabel, P aProperty, QLineEdit*& aEdit,
                                        QToolButton** aOpenButton, const QString& aOpenHint) {
  aSection->addWidget(new QLabel(aLabel, this));
  auto* row = new QHBoxLayout;
  aEdit = new QLineEdit(this);
  auto* button = new QToolButton(this);
  button->setText(QStringLiteral("..."));
  row->addWidget(aEdit, 1);
  row->addWidget(button);
  if (aOpenButton) {
    *aOpenButton = new QToolButton(this);
    (*aOpenButton)->setText(QStringLiteral("\u2197"));
    (*aOpenButton)->setToolTip(aOpenHint);
    row->addWidget(*aOpenButton);
  }
  aSection->addLayout(row);
  // Must come after aEdit is assigned, as the entry copies the pointer.
  fNameFields.push_back({aProperty, aEdit, button});
  connect(button, &QToolButton::clicked, this, [this, aProperty] { EditLocalizedNames(aProperty); });
}

// Answers the first field with the property, or null when no font-wide name field has it. Names of
// axes, axis values and instances are in fItemNameFields and are not found here.
QToolButton* TFontPropertiesFrame::NameButton(P aProperty) const {
  for (const TNameField& field : fNameFields)
    if (field.Property == aProperty) return field.Button;
  return nullptr;
}

QLineEdit* TFontPropertiesFrame::NameEdit(P aProperty) const {
  for (const TNameField& field : fNameFields)
    if (field.Property == aProperty) return field.Edit;
  return nullptr;
}

// Fills what does not depend on the font: the vendor list, the display settings and the menu of
// unofficial axes. The lists are cleared first, so running it again does not double their entries.
void TFontPropertiesFrame::Initialize() {
  BeginUpdateUI();
  pcFontProperties->setCurrentIndex(0);
  cbFontVendorID->clear();
  const TFontVendors& vendors = FontVendors();
  // The item text is the ID and the item data the vendor's name, so choosing an entry puts just
  // the ID into the edit. The first item added to an empty combo box also becomes its current one;
  // RefreshAll below replaces that text with the font's ID, or with nothing.
  for (int i = 0; i < vendors.Count(); ++i)
    cbFontVendorID->addItem(QString::fromStdString(vendors.Get(i).Id), QString::fromStdString(vendors.Get(i).Name));
  fUnicodeRangesSort = AppSettings().UnicodeRangesSort;
  fCodePageRangesSort = AppSettings().CodePageRangesSort;
  fDisplayAsHex = AppSettings().PanoseValueHexadecimal;
  fPanoseKind = -2;
  miAxisAddUnofficial->clear();
  const std::span<const TAxisRecord> registry = AxisRecords();
  for (size_t row = 0; row < registry.size(); ++row) {
    const TAxisRecord& record = registry[row];
    if (record.Official) continue;
    // Name and tag are passed with their lengths, so neither has to end in a null character.
    QAction* action = miAxisAddUnofficial->addAction(
        QStringLiteral("%1 (%2)").arg(QString::fromUtf8(record.Name.data(), static_cast<qsizetype>(record.Name.size())),
                                      QString::fromUtf8(record.Tag.data(), static_cast<qsizetype>(record.Tag.size()))));
    action->setData(static_cast<int>(row));
    // The tag is taken out of the record here and copied into the handler, so the click does not
    // depend on the row or the menu item.
    const TTag tag = StringToTag(std::string(record.Tag));
    connect(action, &QAction::triggered, this,
            [this, tag] { RunListAction([tag](TTrueTypeFontManager& m) { m.ActionFontAxesAdd(tag); }); });
  }
  edInstancePanose->setEnabled(false);
  edInstancePanose->clear();
  EndUpdateUI();
  // Runs after EndUpdateUI because RefreshAll brackets its own work.
  RefreshAll(2);
}

// Keeps the address of aInfo, not a copy, so the object must live as long as the frame may use it.
void TFontPropertiesFrame::SetData(TActiveFormInfo& aInfo, TTrueTypeFontManager* aManager) {
  ++fSetDataCount;
  fActiveFormInfo = &aInfo;
  SetFontManager(aManager);
}

// The manager is borrowed: the frame does not delete it, and refreshes, edits and button clicks
// read it. Pass null before the manager goes; the page then empties and its controls are disabled.
// Passing the same manager again still refreshes everything.
void TFontPropertiesFrame::SetFontManager(TTrueTypeFontManager* aManager) {
  fFontManager = aManager;
  RefreshAll(2);
}

TFontContainer* TFontPropertiesFrame::GetFontContainer() const {
  return fFontManager ? &fFontManager->FontContainer() : nullptr;
}

TVellumforgeProject* TFontPropertiesFrame::GetProject() const { return fFontManager ? &fFontManager->Project() : nullptr; }

// Gives the owner the chance to process a control whose edit is still open. Callers run it before
// they look up the font or a list, so that they work on the values as they are after that edit.
// Without the hook it does nothing.
void TFontPropertiesFrame::CommitPendingEdit() {
  if (OnForceProcessControl) OnForceProcessControl();
}

// The gate for changes sent from this frame as a TChangedFontData: without a manager, or with an
// undefined property, the request is dropped without a message.
void TFontPropertiesFrame::SendChange(const TChangedFontData& aData) {
  if (fFontManager && aData.FontProperty != P::ufpUndefined) fFontManager->ActionFontPropertyChange(aData);
}

// Writes the state of the font into all pages. UpdateAxisColumns has to run before the masters and
// instances are updated, since it gives their lists one column for each used axis. aSelectionMode
// is handed on unchanged to the four list updates. No step may return past EndUpdateUI, or later
// edits would still be taken for refreshes.
void TFontPropertiesFrame::RefreshAll(int aSelectionMode) {
  BeginUpdateUI();
  RefreshExportOptions();
  RefreshFontPage();
  RefreshCoverage();
  UpdateAxisColumns();
  UpdateAxes(aSelectionMode);
  UpdateAxisValues(aSelectionMode);
  UpdateMasters(aSelectionMode);
  UpdateInstances(aSelectionMode);
  EndUpdateUI();
}

// Fits the columns of the master and instance lists to the used axes. Columns 0 and 1 are fixed
// and the axis tags start at 2: with wght and wdth used and a third axis unused, each list gets
// four columns. Without a font the two fixed ones remain.
void TFontPropertiesFrame::UpdateAxisColumns() {
  TFontContainer* font = GetFontContainer();
  QStringList tags;
  for (int i = 0; font && i < font->VariationAxes().Count(); ++i)
    if (font->VariationAxes()[i].axisUsed) tags << QString::fromStdString(TagToString(font->VariationAxes()[i].AxisTag));
  // 70 pixels at 96 dpi, scaled to the screen: at 144 dpi it is 70 * 144 / 96 = 105. Multiplying
  // first keeps the integer division from losing the fraction too early.
  const int scaledWidth = 70 * logicalDpiX() / 96;
  for (QTreeWidget* list : {vstMasters, vstInstances}) {
    QStringList captions{QString(), list == vstMasters ? QStringLiteral("Name") : QStringLiteral("Style Name")};
    captions << tags;
    // When the count and the axis tags are the same, the list is left alone, so column widths the
    // user has dragged survive a refresh. The comparison starts at 2 because the captions before
    // it do not depend on the font.
    if (list->columnCount() == captions.size()) {
      bool same = true;
      for (int i = 2; i < captions.size() && same; ++i) same = list->headerItem()->text(i) == captions[i];
      if (same) continue;
    }
    list->setColumnCount(static_cast<int>(captions.size()));
    list->setHeaderLabels(captions);
    for (int i = 2; i < captions.size(); ++i) list->setColumnWidth(i, scaledWidth);
  }
  // The instances keep their sort by an axis column across rebuilds.
  if (!fInstancesSortColumnText.isEmpty()) {
    // The sort is remembered by tag, not by column number, so it follows its axis when others come
    // or go. With tags wght and wdth, a sort by wdth has index 1 and so column 3. If the tag is
    // gone the indicator stays where it is.
    const int column = static_cast<int>(tags.indexOf(fInstancesSortColumnText));
    if (column >= 0) vstInstances->header()->setSortIndicator(column + 2, vstInstances->header()->sortIndicatorOrder());
  }
  // Without a font the boxes keep their last axes but are hidden below, and
  // DetermineChangedFontData returns before it asks them.
  if (font) {
    fMastersAxisLocationBox->SetAxes(font->VariationAxes());
    fInstancesAxisLocationBox->SetAxes(font->VariationAxes());
  }
  fMastersAxisLocationBox->setVisible(font && font->IsVariable());
  fInstancesAxisLocationBox->setVisible(font && font->IsVariable());
}

// Runs a command on the manager after a pending edit is committed. The manager is tested after the
// commit, so one that the commit took away is not used.
void TFontPropertiesFrame::RunListAction(const std::function<void(TTrueTypeFontManager&)>& aAction) {
  CommitPendingEdit();
  if (fFontManager) aAction(*fFontManager);
}

// For check boxes that take effect at once. Their toggled signal also fires when a refresh sets
// them, and without the test each refresh would send the font its own value back as a change.
void TFontPropertiesFrame::SendImmediate(P aProperty, bool aValue) {
  if (IsUpdatingUI()) return;
  TChangedFontData data;
  data.Init();
  data.FontProperty = aProperty;
  data.PropertyType = TFontPropertyType::fptBoolean;
  data.ValueBoolean = aValue;
  SendChange(data);
}

void TFontPropertiesFrame::SendImmediateInteger(P aProperty, int64_t aValue) {
  if (!IsUpdatingUI()) SendIntegerChange(aProperty, aValue);
}

// Does not test IsUpdatingUI, so it suits clicks, which a refresh does not cause. Handlers of
// signals that a refresh can raise go through SendImmediateInteger.
void TFontPropertiesFrame::SendIntegerChange(P aProperty, int64_t aValue) {
  TChangedFontData data;
  data.Init();
  data.FontProperty = aProperty;
  data.PropertyType = TFontPropertyType::fptInteger;
  data.ValueInteger = aValue;
  SendChange(data);
}

// The counterpart of AddNameField for names that belong to the selected axis, axis value or
// instance. The button passes only the property; which item is meant is decided at the click.
void TFontPropertiesFrame::AddItemNameField(QVBoxLayout* aSection, const QString& aLabel, P aProperty, QLineEdit*& aEdit) {
  aSection->addWidget(new QLabel(aLabel, this));
  auto* row = new QHBoxLayout;
  aEdit = new QLineEdit(this);
  auto* button = new QToolButton(this);
  button->setText(QStringLiteral("..."));
  row->addWidget(aEdit, 1);
  row->addWidget(button);
  aSection->addLayout(row);
  fItemNameFields.push_back({aProperty, aEdit, button});
  connect(button, &QToolButton::clicked, this, [this, aProperty] { EditItemLocalizedNames(aProperty); });
}

// Goes on after a match, so a property shown in more than one field is updated in each of them.
void TFontPropertiesFrame::ShowItemName(P aProperty, const TCombinedName& aName) {
  for (const TItemNameField& field : fItemNameFields)
    if (field.Property == aProperty) ShowCombinedName(field.Edit, field.Button, aName);
}

namespace {

// The name list of the one selected axis, axis value or instance.
TSingleNameList* SelectedItemNameList(TFontContainer& aFont, P aProperty) {
  if (aProperty == P::ufpAxisName) {
    TVariationAxis* single = nullptr;
    for (int i = 0; i < aFont.VariationAxes().Count(); ++i) {
      if (!aFont.VariationAxes()[i].Selected()) continue;
      // A second selected axis means there is no single one, so the answer is null and the name
      // dialog does not open, instead of the first axis being edited alone.
      if (single) return nullptr;
      single = &aFont.VariationAxes()[i];
    }
    return single ? &single->Names : nullptr;
  }
  if (aProperty == P::ufpAxisValueName) {
    TStatAxisValue* value = SingleSelectedAxisValue(&aFont);
    return value ? &value->ValueNames : nullptr;
  }
  // Any other property is taken for a name of an instance, and InstanceNameList picks the list by
  // that property. Callers must therefore pass only item name properties.
  TVarInstance* instance = aFont.VarInstances().SingleSelected();
  return instance ? InstanceNameList(*instance, aProperty) : nullptr;
}

}  // namespace

// Edits the names of the one selected item in all languages. Nothing happens without a font or
// when there is no single selected item.
void TFontPropertiesFrame::EditItemLocalizedNames(P aProperty) {
  CommitPendingEdit();
  TFontContainer* font = GetFontContainer();
  TSingleNameList* list = font ? SelectedItemNameList(*font, aProperty) : nullptr;
  if (!list || !fFontManager) return;
  TLocalizedEditForm form(this);
  form.FontContainer = font;
  form.SingleLine = true;
  form.setWindowTitle(QString::fromStdString(UniversalFontPropertyCaption(aProperty)));
  // The dialog works on a copy, so cancelling leaves the font as it was; the result reaches the
  // font through the manager's action.
  form.SingleNameList().Assign(*list);
  form.Initialize();
  if (!OnExecuteDialog || !OnExecuteDialog(form)) return;
  TSingleNameList original;
  original.Assign(*list);
  // An OK without a change ends here and causes no action on the font.
  if (form.SingleNameList().Same(original)) return;
  fFontManager->ActionFontSetSingleName(aProperty, form.SingleNameList());
}

// Must run between BeginUpdateUI and EndUpdateUI, as RefreshAll does it. Outside of them
// setChecked would reach WriteExportOption and store the displayed state as if the user had chosen
// it.
void TFontPropertiesFrame::RefreshExportOptions() {
  TVellumforgeProject* project = GetProject();
  // Each box shows what the exporter will do.
  using C = TExportAutoCalc;
  for (auto [box, calc] : {std::pair{cbAutoUpdateModifiedTimestamp, C::eacModified},
                           std::pair{cbAutoUpdateCharacterRanges, C::eacCharRanges},
                           std::pair{cbAutoUpdateAdditionalMetrics, C::eacMetrics},
                           std::pair{cbAutoUpdateFontFamNames, C::eacFamilyNames},
                           std::pair{cbAutoUpdateExtendedNaming, C::eacExtendedNames}}) {
    // Without a project the boxes are disabled and unchecked.
    box->setEnabled(project != nullptr);
    box->setChecked(project && ExportAutoCalcOn(project->ExportSettings(), calc));
  }
}

// Stores one export switch in the project's settings, without a TChangedFontData.
// RefreshExportOptions reads the state back through ExportAutoCalcOn, so aKey has to be the entry
// that function looks at for the same box.
void TFontPropertiesFrame::WriteExportOption(const char* aKey, bool aValue) {
  if (IsUpdatingUI()) return;
  if (TVellumforgeProject* project = GetProject()) project->ExportSettings().WriteBool(kExportAutoCalcSection, aKey, aValue);
}

// Marks a control as wrong, or clears the mark when aHint is empty. The hint is kept as a widget
// property as well as in the tooltip, so ErrorHint can tell an error from an ordinary tooltip. The
// red border applies to line edits only.
void TFontPropertiesFrame::SetErrorHint(QWidget* aControl, const QString& aHint) {
  aControl->setProperty(kFramePropertyErrorHint, aHint);
  aControl->setToolTip(aHint);
  aControl->setStyleSheet(aHint.isEmpty() ? QString() : QStringLiteral("QLineEdit { border: 1px solid #d03030; }"));
}

// Empty for a control that was never marked, since an unset property converts to an empty string.
QString TFontPropertiesFrame::ErrorHint(QWidget* aControl) const {
  return aControl->property(kFramePropertyErrorHint).toString();
}

// Fills the General and Legal sections from the font, or blanks and disables them without one.
void TFontPropertiesFrame::RefreshFontPage() {
  TFontContainer* font = GetFontContainer();
  const bool enabled = font != nullptr;
  const std::vector<QWidget*> controls = {edFontUnitsPerEm, edFontRevisionMajor, edFontRevisionMinor, dtFontCreatedDate,
                                          dtFontCreatedTime, dtFontModifiedDate, dtFontModifiedTime, btnFontCreatedNow,
                                          btnFontModifiedNow, cbFontVendorID, cbFontEmbedding, cbFontEmbeddingNoSubsetting,
                                          cbFontEmbeddingBitmapOnly, btnFontDesignerLinkOpen, btnFontVendorLinkOpen,
                                          btnFontLicenseAgreementLinkOpen, btnFontSampleCheck};
  for (QWidget* control : controls) control->setEnabled(enabled);
  // The texts are replaced by the font's values below, so marks left by rejected input no longer
  // apply.
  for (QLineEdit* edit : {edFontUnitsPerEm, edFontRevisionMajor, edFontRevisionMinor}) SetErrorHint(edit, {});
  for (const TNameField& field : fNameFields) {
    field.Edit->setEnabled(enabled);
    field.Button->setEnabled(enabled);
    QString text, hint, caption = QStringLiteral("...");
    // The button counts the names the edit does not show. A default name with two others gives
    // "+2" and the default as text; two names without a default also give "+2", with an empty edit
    // and "<Localized>" as its hint; a default alone, or no name at all, leaves "...".
    if (const TSingleNameList* list = font ? FontNameList(*font, field.Property) : nullptr) {
      text = QString::fromStdString(list->GetDefaultName());
      if (list->GetContainsDefault()) {
        if (list->Count() > 1) caption = QStringLiteral("+%1").arg(list->Count() - 1);
      } else if (list->Count() > 0) {
        hint = QStringLiteral("<Localized>");
        caption = QStringLiteral("+%1").arg(list->Count());
      }
    }
    // setText also resets the edit's modified flag, on which DetermineChangedFontData relies to
    // tell typed text from text shown by a refresh.
    field.Edit->setText(text);
    // Shows the start of a long text; after setText the cursor would be at its end.
    field.Edit->setCursorPosition(0);
    field.Edit->setToolTip(hint);
    field.Edit->setPlaceholderText(hint);
    field.Button->setText(caption);
  }
  // Clearing sets the current index to -1, and the list is filled again only with a font.
  cbFontEmbedding->clear();
  if (!font) {
    for (QLineEdit* edit : {edFontUnitsPerEm, edFontRevisionMajor, edFontRevisionMinor}) edit->clear();
    // Date and time edits cannot be empty, so without a font they show the present moment while
    // disabled.
    const QDateTime now = QDateTime::currentDateTime();
    for (QDateEdit* date : {dtFontCreatedDate, dtFontModifiedDate}) date->setDate(now.date());
    for (QTimeEdit* time : {dtFontCreatedTime, dtFontModifiedTime}) time->setTime(now.time());
    cbFontVendorID->setEditText(QString());
    cbFontEmbeddingNoSubsetting->setChecked(false);
    cbFontEmbeddingBitmapOnly->setChecked(false);
    return;
  }
  const TGlobalMetrics& m = font->GlobalMetrics();
  edFontUnitsPerEm->setText(QString::number(m.fUnitsPerEm));
  edFontRevisionMajor->setText(QString::number(m.fFontRevision.Major));
  // The fraction is padded to three digits: 50 is shown as 050, so the version reads 1.050 and not
  // 1.50.
  edFontRevisionMinor->setText(QStringLiteral("%1").arg(m.fFontRevision.GetFractionThousandths(), 3, 10, QLatin1Char('0')));
  // Stored as seconds since 1904, shown in local time. DetermineChangedFontData makes the way back
  // with LocalDateTimeToSeconds1904, so the two conversions have to stay a pair.
  const QDateTime created = Seconds1904ToLocalDateTime(m.fCreated), modified = Seconds1904ToLocalDateTime(m.fModified);
  dtFontCreatedDate->setDate(created.date());
  dtFontCreatedTime->setTime(created.time());
  dtFontModifiedDate->setDate(modified.date());
  dtFontModifiedTime->setTime(modified.time());
  cbFontVendorID->setEditText(QString::fromStdString(TagToString(m.fVendID)));
  // The order of these four items is a contract: EmbeddingItemOfFsType and FsTypeOfEmbedding
  // exchange the choice as an index into this list.
  cbFontEmbedding->addItems({QStringLiteral("Installable (no embedding restrictions)"), QStringLiteral("Editable (read-write)"),
                             QStringLiteral("Preview & Print (read-only)"),
                             QStringLiteral("Restricted (embedding is not allowed)")});
  cbFontEmbedding->setCurrentIndex(EmbeddingItemOfFsType(m.fFontEmbedding));
  // The two boxes are single bits beside the embedding choice: 0x0104 checks "No subsetting"
  // alone, 0x0304 checks both.
  cbFontEmbeddingNoSubsetting->setChecked(m.fFontEmbedding & 0x0100);
  cbFontEmbeddingBitmapOnly->setChecked(m.fFontEmbedding & 0x0200);
}

// Finds which property aControl edits and puts its new value into aData. True means there is a
// change to send; false means the control is unknown, untouched or holds unusable text, which for
// number fields is also marked. It sends nothing itself. The first match wins, from the location
// boxes over the lists' own fields to the font-wide ones.
bool TFontPropertiesFrame::DetermineChangedFontData(QWidget* aControl, TChangedFontData& aData) {
  aData.Init();
  if (!aControl || !GetFontContainer()) return false;
  // Both boxes are of the same class and know only axis values, so whether a master or an instance
  // is meant is added here.
  if (fMastersAxisLocationBox->DetermineChangedFontData(aControl, aData)) {
    aData.FontProperty = P::ufpMasterLocation;
    return true;
  }
  if (fInstancesAxisLocationBox->DetermineChangedFontData(aControl, aData)) {
    aData.FontProperty = P::ufpInstanceLocation;
    return true;
  }
  // A location row whose text is no number sends nothing and says so.
  for (TAxisLocationBox* box : {fMastersAxisLocationBox, fInstancesAxisLocationBox})
    for (int i = 0; i < box->PanelCount(); ++i)
      if (box->Panel(i).Edit() == aControl) {
        // Only rows the boxes did not accept get here. Blank text is no error and clears an
        // earlier mark; neither case sends anything.
        const bool unreadable = !box->Panel(i).Edit()->text().trimmed().isEmpty();
        SetErrorHint(box->Panel(i).Edit(), unreadable ? QStringLiteral("Not a valid number") : QString());
        return false;
      }
  // The boxes were given aData to fill, so it is reset before the next group of fields is tried.
  aData.Init();
  for (const TItemNameField& field : fItemNameFields) {
    // An item name edit can be the inner edit of a combo box, and then the combo box may be passed
    // as the control. For an edit with another parent the cast gives null, which never equals
    // aControl because null was turned away at the start.
    if (aControl != field.Edit && qobject_cast<QComboBox*>(field.Edit->parentWidget()) != aControl)
      continue;
    // A disabled edit has no item to write to, and an unmodified one shows what the last refresh
    // put there.
    if (!field.Edit->isModified() || !field.Edit->isEnabled()) return false;
    aData.FontProperty = field.Property;
    aData.PropertyType = TFontPropertyType::fptText;
    aData.ValueText = field.Edit->text().toStdString();
    return true;
  }
  // A helper returning true means the control was its own. If it left the property undefined, the
  // search ends with nothing to send instead of trying the remaining fields.
  if (DetermineAxesChange(aControl, aData) || DetermineMastersChange(aControl, aData) ||
      DetermineInstancesChange(aControl, aData))
    return aData.FontProperty != P::ufpUndefined;
  // The helpers may have written to aData before they gave up, so it starts afresh once more.
  aData.Init();
  for (const TNameField& field : fNameFields) {
    if (aControl != field.Edit) continue;
    // An edit the user did not touch sends nothing: a long text shown cut
    // stays as stored.
    if (!field.Edit->isModified()) return false;
    aData.FontProperty = field.Property;
    aData.PropertyType = TFontPropertyType::fptText;
    aData.ValueText = field.Edit->text().toStdString();
    return true;
  }
  // The language lists follow the rule of the names: without typing, nothing is sent.
  for (auto [edit, property] : {std::pair{edDesignLanguages, P::ufpFontDesignLanguages},
                                std::pair{edSupportedLanguages, P::ufpFontSupportedLanguages}}) {
    if (aControl != edit) continue;
    if (!edit->isModified()) return false;
    aData.FontProperty = property;
    aData.ValueText = edit->text().toStdString();
    return true;
  }
  bool error = false;
  if (aControl == edFontUnitsPerEm) {
    // Only the range of a 32-bit integer is checked here. The hint is set in either case, so a
    // good value also removes an old mark; no value without an error clears the mark and sends
    // nothing.
    const std::optional<int64_t> value = ReadFieldInteger(edFontUnitsPerEm, INT32_MIN, INT32_MAX, error);
    SetErrorHint(edFontUnitsPerEm, error ? QStringLiteral("Not a valid number") : QString());
    if (!value) return false;
    aData.FontProperty = P::ufpFontUnitsPerEm;
    aData.PropertyType = TFontPropertyType::fptInteger;
    aData.ValueInteger = *value;
    return true;
  }
  // Major and minor form one value, so a change in either reads, checks and marks both and sends
  // the whole revision.
  if (aControl == edFontRevisionMajor || aControl == edFontRevisionMinor) {
    bool minorError = false;
    const std::optional<int64_t> major = ReadFieldInteger(edFontRevisionMajor, -32768, 32767, error);
    SetErrorHint(edFontRevisionMajor, error ? QStringLiteral("Not a number from -32768 to 32767") : QString());
    const std::optional<int64_t> minor = ReadFieldInteger(edFontRevisionMinor, INT32_MIN, INT32_MAX, minorError);
    SetErrorHint(edFontRevisionMinor, minorError ? QStringLiteral("Not a valid number") : QString());
    // The major part is required. A minor part that is missing without an error counts as 0, so
    // major 2 alone is sent as RevisionFromParts(2, 0).
    if (!major || minorError) return false;
    aData.FontProperty = P::ufpFontRevision;
    aData.PropertyType = TFontPropertyType::fptFixed;
    aData.ValueFixed = RevisionFromParts(static_cast<int>(*major), minor ? static_cast<int>(*minor) : 0);
    return true;
  }
  // Date and time are stored as one number, so a change in either sends both. The casts are
  // unchecked: the date edit has to be passed first and the time edit second.
  const auto datePair = [&](QWidget* aDate, QWidget* aTime, P aProperty) {
    if (aControl != aDate && aControl != aTime) return false;
    aData.FontProperty = aProperty;
    aData.PropertyType = TFontPropertyType::fptInteger;
    aData.ValueInteger = LocalDateTimeToSeconds1904(static_cast<QDateEdit*>(aDate)->date(), static_cast<QTimeEdit*>(aTime)->time());
    return true;
  };
  if (datePair(dtFontCreatedDate, dtFontCreatedTime, P::ufpFontCreated)) return true;
  if (datePair(dtFontModifiedDate, dtFontModifiedTime, P::ufpFontModified)) return true;
  // In an editable combo box the inner line edit can be the control with the focus, so both count
  // as the vendor ID field.
  if (aControl == cbFontVendorID || aControl == cbFontVendorID->lineEdit()) {
    aData.FontProperty = P::ufpFontVendorID;
    aData.ValueText = cbFontVendorID->currentText().toStdString();
    return true;
  }
  if (aControl == cbFontEmbedding || aControl == cbFontEmbeddingNoSubsetting || aControl == cbFontEmbeddingBitmapOnly) {
    // Index -1 means an empty list, which is no embedding choice.
    if (cbFontEmbedding->currentIndex() < 0) return false;
    aData.FontProperty = P::ufpFontEmbedding;
    aData.PropertyType = TFontPropertyType::fptInteger;
    // List and boxes are parts of one fsType value, so a change in any of the three sends the
    // value built from all of them.
    aData.ValueInteger = FsTypeOfEmbedding(cbFontEmbedding->currentIndex(), cbFontEmbeddingNoSubsetting->isChecked(),
                                           cbFontEmbeddingBitmapOnly->isChecked());
    return true;
  }
  return false;
}

namespace {

QToolButton* NewCoverageButton(QWidget* aParent, const QString& aText, const QString& aHint) {
  auto* button = new QToolButton(aParent);
  button->setText(aText);
  button->setToolTip(aHint);
  return button;
}

// The captions of the set bits, bit 0 of the first word first.
QStringList UnicodeRangeCaptions(const TUnicodeRanges& aRanges) {
  // Bit n is bit n % 32 of word n / 32: bit 57 is bit 25 of the second word.
  const uint32_t words[] = {aRanges.Range1, aRanges.Range2, aRanges.Range3, aRanges.Range4};
  QStringList captions;
  for (int bit = 0; bit < 128; ++bit) {
    if (!((words[bit / 32] >> (bit % 32)) & 1u)) continue;
    QStringList names;
    for (const TUnicodeRangesEntry& entry : UnicodeRangesVersion4())
      if (entry.Bit == bit) names << QString::fromStdString(entry.Description);
    // One bit can stand for several ranges, whose names are joined with commas. A set bit without
    // a name still gets a line, so the list has as many lines as there are bits set.
    captions << (names.isEmpty() ? QStringLiteral("Reserved for Unicode SubRanges") : names.join(QStringLiteral(", ")));
  }
  return captions;
}

QStringList CodePageRangeCaptions(const TCodePageRanges& aRanges) {
  const auto names = CodePageRangeBitNames();
  QStringList captions;
  // Bits 0 to 31 are in the first word and 32 to 63 in the second: bit 33 is bit 1 of Range2.
  // Unlike the Unicode ranges, a set bit past the end of the name table is left out.
  for (int bit = 0; bit < 64; ++bit)
    if ((((bit < 32 ? aRanges.Range1 : aRanges.Range2) >> (bit % 32)) & 1u) && bit < static_cast<int>(names.size()))
      captions << QString::fromUtf8(names[bit]);
  return captions;
}

}  // namespace

void TFontPropertiesFrame::AddCoverageSection(QVBoxLayout* aColumn) {
  QVBoxLayout* coverage = AddSection(aColumn, QStringLiteral("pnlFontCoverage"), QStringLiteral("Coverage"),
                                     QStringLiteral("Show or hide coverage properties"));
  // Builds one list with its three buttons above it. The pointers are references to the frame's
  // members, which the connections further down need to be set.
  const auto addList = [&](const QString& aLabel, QListWidget*& aList, QToolButton*& aSort, QToolButton*& aCalculate,
                           QToolButton*& aEdit) {
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(aLabel, this), 1);
    aSort = NewCoverageButton(this, QStringLiteral("A↓Z"), QStringLiteral("Sort"));
    aSort->setCheckable(true);
    aCalculate = NewCoverageButton(this, QStringLiteral("Calculate"), QStringLiteral("Calculate from the characters of the font"));
    aEdit = NewCoverageButton(this, QStringLiteral("..."), QStringLiteral("Edit"));
    header->addWidget(aSort);
    header->addWidget(aCalculate);
    header->addWidget(aEdit);
    coverage->addLayout(header);
    aList = new QListWidget(this);
    aList->setMinimumHeight(90);
    aList->setMaximumHeight(140);
    coverage->addWidget(aList);
  };
  addList(QStringLiteral("Unicode Character Ranges"), lbUnicodeRanges, btnUnicodeCRToggleSort,
          btnCalculateUnicodeCharacterRanges, btnEditUnicodeCharacterRanges);
  addList(QStringLiteral("Code Page Character Ranges"), lbCodePageRanges, btnCodePageCRToggleSort,
          btnCalculateCodePageCharacterRanges, btnEditCodePageCharacterRanges);
  cbAutoUpdateCharacterRanges = new QCheckBox(QStringLiteral("Update character ranges on export (recommended)"), this);
  coverage->addWidget(cbAutoUpdateCharacterRanges);
  coverage->addWidget(new QLabel(QStringLiteral("Design Languages"), this));
  edDesignLanguages = new QLineEdit(this);
  coverage->addWidget(edDesignLanguages);
  coverage->addWidget(new QLabel(QStringLiteral("Supported Languages"), this));
  edSupportedLanguages = new QLineEdit(this);
  coverage->addWidget(edSupportedLanguages);
  cbFontLastResort = new QCheckBox(QStringLiteral("Last resort font (not supported by Windows, so use with care)"), this);
  coverage->addWidget(cbFontLastResort);

  connect(cbAutoUpdateCharacterRanges, &QCheckBox::toggled, this,
          [this](bool aChecked) { WriteExportOption("autocharranges", aChecked); });
  connect(cbFontLastResort, &QCheckBox::toggled, this,
          [this](bool aChecked) { SendImmediate(P::ufpFontLastResort, aChecked); });
  // The signal also comes from RefreshCoverage setting the button; without the test that refresh
  // would start another one. A user's click goes to the application settings as well as the frame,
  // so the choice holds for other fonts too.
  connect(btnUnicodeCRToggleSort, &QToolButton::toggled, this, [this](bool aDown) {
    if (IsUpdatingUI()) return;
    fUnicodeRangesSort = AppSettings().UnicodeRangesSort = aDown;
    // The list is filled again instead of sorted in place, because switching the sort off needs
    // the bit order, which a sorted list no longer has.
    RefreshAll(0);
  });
  connect(btnCodePageCRToggleSort, &QToolButton::toggled, this, [this](bool aDown) {
    if (IsUpdatingUI()) return;
    fCodePageRangesSort = AppSettings().CodePageRangesSort = aDown;
    RefreshAll(0);
  });
  // Sends the calculated ranges as a change and leaves the list box alone; the box shows them with
  // the next refresh.
  connect(btnCalculateUnicodeCharacterRanges, &QToolButton::clicked, this, [this] {
    CommitPendingEdit();
    if (TFontContainer* font = GetFontContainer()) SendUnicodeRanges(font->CalculatedUnicodeRanges());
  });
  connect(btnCalculateCodePageCharacterRanges, &QToolButton::clicked, this, [this] {
    CommitPendingEdit();
    if (TFontContainer* font = GetFontContainer()) SendCodePageRanges(CodePages().CalculatedCodePageRanges(*font));
  });
  connect(btnEditUnicodeCharacterRanges, &QToolButton::clicked, this, &TFontPropertiesFrame::EditUnicodeRanges);
  connect(btnEditCodePageCharacterRanges, &QToolButton::clicked, this, &TFontPropertiesFrame::EditCodePageRanges);
}

// Fills the Coverage section from the font's metrics. It sets check states, so it belongs inside
// RefreshAll's update bracket.
void TFontPropertiesFrame::RefreshCoverage() {
  TFontContainer* font = GetFontContainer();
  // The sort buttons are not in this list: they are a setting of the application and work without
  // a font.
  for (QWidget* control : std::initializer_list<QWidget*>{
           btnCalculateUnicodeCharacterRanges, btnEditUnicodeCharacterRanges, btnCalculateCodePageCharacterRanges,
           btnEditCodePageCharacterRanges, edDesignLanguages, edSupportedLanguages, cbFontLastResort})
    control->setEnabled(font != nullptr);
  btnUnicodeCRToggleSort->setChecked(fUnicodeRangesSort);
  btnCodePageCRToggleSort->setChecked(fCodePageRangesSort);
  // Cleared before the test for a font, so that the entries of the previous font do not stay
  // behind when there is none.
  lbUnicodeRanges->clear();
  lbCodePageRanges->clear();
  if (!font) {
    edDesignLanguages->clear();
    edSupportedLanguages->clear();
    cbFontLastResort->setChecked(false);
    return;
  }
  const TGlobalMetrics& m = font->GlobalMetrics();
  lbUnicodeRanges->addItems(UnicodeRangeCaptions({m.fUnicodeRange1, m.fUnicodeRange2, m.fUnicodeRange3, m.fUnicodeRange4}));
  if (fUnicodeRangesSort) lbUnicodeRanges->sortItems();
  lbCodePageRanges->addItems(CodePageRangeCaptions({m.fCodePageRange1, m.fCodePageRange2}));
  if (fCodePageRangesSort) lbCodePageRanges->sortItems();
  edDesignLanguages->setText(QString::fromStdString(m.fDataDlng));
  edSupportedLanguages->setText(QString::fromStdString(m.fDataSlng));
  cbFontLastResort->setChecked(m.LastResort());
}

namespace {
// The common start of both range requests; the caller adds the ranges in the field that belongs to
// aProperty.
TChangedFontData RangesRequest(P aProperty) {
  TChangedFontData data;
  data.Init();
  data.FontProperty = aProperty;
  data.PropertyType = TFontPropertyType::fptRanges;
  return data;
}
}  // namespace

void TFontPropertiesFrame::SendUnicodeRanges(const TUnicodeRanges& aRanges) {
  TChangedFontData data = RangesRequest(P::ufpFontUnicodeCharacterRanges);
  data.ValueUnicodeRanges = aRanges;
  SendChange(data);
}

void TFontPropertiesFrame::SendCodePageRanges(const TCodePageRanges& aRanges) {
  TChangedFontData data = RangesRequest(P::ufpFontCodePageRanges);
  data.ValueCodePageRanges = aRanges;
  SendChange(data);
}

// Lets the user choose the Unicode ranges in a dialog that starts with the font's current ones and
// the frame's sort order. OK sends the result even if nothing was changed; cancelling sends
// nothing.
void TFontPropertiesFrame::EditUnicodeRanges() {
  CommitPendingEdit();
  TFontContainer* font = GetFontContainer();
  if (!font) return;
  const TGlobalMetrics& m = font->GlobalMetrics();
  TUnicodeRangeForm form(this);
  // A symbol font gets the ranges of OS/2 version 1, other fonts those of version 4.
  form.OS2Version = font->IsSymbol() ? 1 : 4;
  form.UnicodeRanges = {m.fUnicodeRange1, m.fUnicodeRange2, m.fUnicodeRange3, m.fUnicodeRange4};
  form.Initialize(fUnicodeRangesSort);
  if (OnExecuteDialog && OnExecuteDialog(form)) SendUnicodeRanges(form.UnicodeRanges);
}

void TFontPropertiesFrame::EditCodePageRanges() {
  CommitPendingEdit();
  TFontContainer* font = GetFontContainer();
  if (!font) return;
  const TGlobalMetrics& m = font->GlobalMetrics();
  TCodePageRangeForm form(this);
  form.CodePageRanges = {m.fCodePageRange1, m.fCodePageRange2};
  form.Initialize(fCodePageRangesSort);
  if (OnExecuteDialog && OnExecuteDialog(form)) SendCodePageRanges(form.CodePageRanges);
}

// Sets a timestamp to the present moment, for the two "Now" buttons. An edit still open is
// committed first, so it cannot overwrite the new time afterwards.
void TFontPropertiesFrame::SendNow(P aProperty) {
  CommitPendingEdit();
  // The system clock counts from 1970 and the font from 1904, hence the offset. No local time is
  // involved, unlike with the date and time edits.
  SendIntegerChange(aProperty, QDateTime::currentSecsSinceEpoch() + SecondsFrom1904To1970);
}

// Like EditItemLocalizedNames, but for names of the font itself, so it needs no selection.
void TFontPropertiesFrame::EditLocalizedNames(P aProperty) {
  CommitPendingEdit();
  TFontContainer* font = GetFontContainer();
  TSingleNameList* list = font ? FontNameList(*font, aProperty) : nullptr;
  if (!list || !fFontManager) return;
  TLocalizedEditForm form(this);
  form.FontContainer = font;
  // Description and license may run over several lines; the other names are held to one.
  form.SingleLine = aProperty != P::ufpFontDescription && aProperty != P::ufpFontLicense;
  form.setWindowTitle(QString::fromStdString(UniversalFontPropertyCaption(aProperty)));
  form.SingleNameList().Assign(*list);
  form.Initialize();
  if (!OnExecuteDialog || !OnExecuteDialog(form)) return;
  TSingleNameList original;
  original.Assign(*list);
  // Compares with what the font holds now, so an OK without a change causes no action.
  if (form.SingleNameList().Same(original)) return;
  fFontManager->ActionFontSetSingleName(aProperty, form.SingleNameList());
}

// Opens a link field's text in the browser or mail program. True when the text was recognised as a
// link, false when it was blank or refused; a blank text is passed over without a message.
bool TFontPropertiesFrame::OpenLink(const QString& aText) {
  if (aText.trimmed().isEmpty()) return false;
  // What is opened is the URL this function returns, not the text as typed.
  const std::optional<QUrl> url = SafeLinkUrl(aText);
  if (!url) {
    if (OnMessage)
      OnMessage(QStringLiteral("\"%1\" is not a web address (http or https) or e-mail address and is not opened.")
                    .arg(aText.trimmed().left(200)),
                true);
    return false;
  }
  if (OnOpenUrl) OnOpenUrl(*url);
  return true;
}

// Tests the text as it stands in the edit, committed or not, and reports the characters the font
// has no glyph for.
void TFontPropertiesFrame::CheckSampleText() {
  TFontContainer* font = GetFontContainer();
  if (!font) return;
  std::vector<int32_t> missing;
  // Goes by UTF-32, so a character outside the basic plane counts as one and not as two
  // surrogates.
  for (char32_t c : Utf8ToUtf32(edFontSample->text().toStdString())) {
    const auto codePoint = static_cast<int32_t>(c);
    // Skips null characters and those already noted, so a missing character that occurs five times
    // is reported once.
    if (codePoint == 0 || std::find(missing.begin(), missing.end(), codePoint) != missing.end()) continue;
    // Index 0 is the font's glyph for missing characters, so anything below 1 counts as not
    // included.
    if (font->GlyphIndexByCodepoint(codePoint) < 1) missing.push_back(codePoint);
    // Stops at ten, so the message names the first ten missing characters of the text, not the ten
    // lowest codes of all.
    if (missing.size() == 10) break;
  }
  // An empty sample text has nothing missing and gets this message too.
  if (missing.empty()) {
    if (OnMessage) OnMessage(QStringLiteral("All characters from the sample text are available in the font."), false);
    return;
  }
  // Sorted only after the search, so the order of the codes does not affect which ones are listed.
  std::sort(missing.begin(), missing.end());
  QString text = QStringLiteral("The sample text contains characters that are not included in the font:");
  for (int32_t codePoint : missing) text += QLatin1Char(' ') + QString::fromStdString(CodePointToStr(codePoint));
  if (OnMessage) OnMessage(text, true);
}

}  // namespace vf
