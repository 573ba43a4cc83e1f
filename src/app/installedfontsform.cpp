/*
 * Lists the installed fonts in a dialog with filter, sorting and preview, and hands back the
 * chosen ones. Initialize shows the entries already known and starts a scan, whose callbacks
 * rebuild the tree through Refill. Each row stores its index in the shared InstalledFonts() list,
 * and the Selected flags of that list carry the selection from one rebuild to the next.
 * SelectionChanged writes these flags and updates the preview, but leaves the flags alone while
 * fInUpdate says that code is changing the tree. Finalize stops the scan and collects the selected
 * rows, and SaveLayout stores the window state once. The last functions build and open the web
 * links.
 */
#include "app/installedfontsform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QShowEvent>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <sstream>

#include "app/versioninfo.h"
#include "foundation/appsettings.h"
#include "foundation/ui/guimetrics.h"
#include "sfnt/installedfonts.h"
#include "ui/glyphedit/installedfonttree.h"
#include "ui/overview/formposition.h"

namespace vf {

namespace {

// Holds a row's index in InstalledFonts() from the time of filling. Sorting moves the rows, so a
// row's place in the tree cannot be used to find its font.
constexpr int kInstalledFontsIndexRole = Qt::UserRole + 7;
constexpr int kInstalledFontsHideInfoMs = 1500;
constexpr int kInstalledFontsFamilyLength = 31;
// The maker's web site, forum and support address.
constexpr const char* kWebSiteHost = "https://www.quillstone.example";
constexpr const char* kForumHost = "https://forum.quillstone.example";
constexpr const char* kSupportMail = "mailto:support@quillstone.example";

const std::vector<TInstalledFontColumn>& InstalledFontsFormKinds() {
  // The icon column sorts by the font type.
  static const std::vector<TInstalledFontColumn> kinds = {
      TInstalledFontColumn::ifcTypeName, TInstalledFontColumn::ifcFamily,   TInstalledFontColumn::ifcStyle,
      TInstalledFontColumn::ifcFileName, TInstalledFontColumn::ifcSize,     TInstalledFontColumn::ifcFolder};
  return kinds;
}

// Starting widths in column order. This array, the captions in the constructor and the kinds above
// must stay in the same order, one entry per column.
constexpr int kInstalledFontsDesignWidths[ifcolCount] = {28, 200, 120, 180, 70, 260};

// One small badge per font type: TrueType, CFF, Type 1, bitmap.
const std::vector<QIcon>& InstalledFontTypeIcons() {
  // Built on the first call and not at program start, because a QPixmap needs the application
  // object.
  static const std::vector<QIcon> icons = [] {
    std::vector<QIcon> list;
    const std::pair<const char*, QColor> badges[] = {
        {"T", QColor(0x2f, 0x6f, 0xb5)}, {"O", QColor(0xb5, 0x4a, 0x2f)}, {"a", QColor(0x6b, 0x6b, 0x6b)},
        {"B", QColor(0x4a, 0x8a, 0x3a)}};
    for (const auto& [letter, colour] : badges) {
      QIcon icon;
      for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        // The half-pixel inset keeps the smoothed edge inside the pixmap. At size 16 the badge
        // runs from 0.5 to 15.5 with a corner radius of 3.2, and its letter is 12 pixels high.
        painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 5.0, size / 5.0);
        QFont font = painter.font();
        font.setPixelSize(size * 3 / 4);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString::fromLatin1(letter));
        // Painting has to end before the pixmap is handed to the icon, as it must not be copied
        // while a painter is still active on it.
        painter.end();
        icon.addPixmap(pixmap);
      }
      list.push_back(icon);
    }
    return list;
  }();
  return icons;
}

int InstalledFontRowIndex(const QTreeWidgetItem* aItem) { return aItem->data(0, kInstalledFontsIndexRole).toInt(); }

}  // namespace

// Reads the text that SaveLayout writes: a leading 1, then one width per column.
// "1,28,200,120,180,70,260" gives the six widths behind the 1. The result is all or nothing: a
// wrong first field, a bad number or a wrong count returns an empty list, which the caller takes
// as no stored widths.
std::vector<int> ParseInstalledFontsColumns(const std::string& aValue) {
  std::vector<int> widths;
  std::istringstream in(aValue);
  std::string part;
  bool first = true;
  while (std::getline(in, part, ',')) {
    int value = 0;
    size_t used = 0;
    try {
      // stoi throws when there is no number or it does not fit an int. It also stops quietly at
      // the first foreign character, so the length check below is needed to refuse a part such as
      // "12px".
      value = std::stoi(part, &used);
    } catch (...) {
      return {};
    }
    if (used != part.size() || value < 0 || value > 10000) return {};
    if (first) {
      if (value != 1) return {};
      first = false;
    } else {
      widths.push_back(value);
    }
  }
  if (widths.size() != ifcolCount) return {};
  return widths;
}

// Drops leading folders one at a time until the text fits. "/usr/share/fonts/a.ttf" is tried as
// ".../share/fonts/a.ttf", then ".../fonts/a.ttf", then ".../a.ttf". The file name is never cut,
// so the last form is returned even when it is wider than aWidth.
QString ShortenFontPath(const QString& aPath, const QFontMetrics& aMetrics, int aWidth) {
  if (aMetrics.horizontalAdvance(aPath) <= aWidth) return aPath;
  QStringList parts = aPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return aPath;
  const QString file = parts.takeLast();
  while (!parts.isEmpty()) {
    parts.removeFirst();
    const QString text = QStringLiteral(".../") + (parts.isEmpty() ? QString() : parts.join('/') + '/') + file;
    if (aMetrics.horizontalAdvance(text) <= aWidth) return text;
  }
  return QStringLiteral(".../") + file;
}

TInstalledFontsForm::TInstalledFontsForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("InstalledFontsForm");
  setWindowTitle("Open Installed Fonts");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  setMinimumSize(480, 300);
  edFilter = new QLineEdit(this);
  edFilter->setObjectName("edFilter");
  edFilter->setPlaceholderText("Filter");
  edFilter->setClearButtonEnabled(true);
  sbShowPreview = new QToolButton(this);
  sbShowPreview->setObjectName("sbShowPreview");
  sbShowPreview->setCheckable(true);
  sbShowPreview->setText("Aa");
  sbShowPreview->setToolTip("Preview the family names in their own fonts");
  pnlInfo = new QWidget(this);
  lblInfo = new QLabel("Updating the list of installed fonts...", pnlInfo);
  pbProgress = new QProgressBar(pnlInfo);
  pbProgress->setTextVisible(false);
  pbProgress->setMaximumHeight(12);
  auto* info = new QHBoxLayout(pnlInfo);
  info->setContentsMargins(0, 0, 0, 0);
  info->addWidget(lblInfo);
  info->addWidget(pbProgress, 1);

  vstFontsPro = new QTreeWidget(this);
  vstFontsPro->setObjectName("vstFontsPro");
  vstFontsPro->setRootIsDecorated(false);
  vstFontsPro->setUniformRowHeights(true);
  vstFontsPro->setSelectionMode(QAbstractItemView::ExtendedSelection);
  vstFontsPro->setSelectionBehavior(QAbstractItemView::SelectRows);
  vstFontsPro->setTextElideMode(Qt::ElideRight);
  SetInstalledFontColumns(*vstFontsPro, InstalledFontsFormKinds());
  const char* captions[ifcolCount] = {"", "Font Family Name", "Font Style", "File Name", "Size", "Folder"};
  for (int i = 0; i < ifcolCount; ++i) {
    vstFontsPro->headerItem()->setText(i, QString::fromLatin1(captions[i]));
    vstFontsPro->setColumnWidth(i, kInstalledFontsDesignWidths[i]);
  }
  vstFontsPro->headerItem()->setTextAlignment(ifcolSize, Qt::AlignRight | Qt::AlignVCenter);
  // After the view's own auto-size, which would measure the previews' fonts.
  connect(vstFontsPro->header(), &QHeaderView::sectionHandleDoubleClicked, this,
          [this](int aColumn) { vstFontsPro->setColumnWidth(aColumn, MeasuredColumnWidth(aColumn)); });

  edPreview = new QLineEdit(this);
  edPreview->setObjectName("edPreview");
  edPreview->setFrame(false);
  lblFilename = new QLabel(this);
  lblFilename->setObjectName("lblFilename");
  auto* previewArea = new QWidget(this);
  auto* previewLayout = new QVBoxLayout(previewArea);
  previewLayout->setContentsMargins(0, 0, 0, 0);
  previewLayout->addWidget(edPreview, 1);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel("File Name", previewArea));
  fileRow->addWidget(lblFilename, 1);
  previewLayout->addLayout(fileRow);
  fSplitter = new QSplitter(Qt::Vertical, this);
  fSplitter->addWidget(vstFontsPro);
  fSplitter->addWidget(previewArea);
  fSplitter->setStretchFactor(0, 1);
  fSplitter->setChildrenCollapsible(false);

  lblCount = new QLabel(this);
  lblCount->setObjectName("lblCount");
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnHelp = new QPushButton("&Help", this);
  auto* top = new QHBoxLayout;
  top->addWidget(edFilter, 1);
  top->addWidget(sbShowPreview);
  top->addWidget(pnlInfo, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblCount, 1);
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  bottom->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(fSplitter, 1);
  layout->addLayout(bottom);

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(edFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
  connect(sbShowPreview, &QToolButton::toggled, this, [this] { ApplyRowHeight(); });
  connect(vstFontsPro, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  // Needed besides the selection signal, because the current row can move between selected rows
  // without changing the selection, and the preview follows the current row.
  connect(vstFontsPro, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
  connect(vstFontsPro, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
  fHideInfoTimer.setSingleShot(true);
  connect(&fHideInfoTimer, &QTimer::timeout, this, [this] { pnlInfo->hide(); });

  const TAppSettings& settings = AppSettings();
  edPreview->setText(QString::fromStdString(settings.InstalledFontsPreviewText));
  // The toggled signal is already connected, so a stored true runs ApplyRowHeight here, which
  // finds no rows yet.
  sbShowPreview->setChecked(settings.InstalledFontsShowPreview);
  ApplySystemFontToControl(this, 0);
  resize(820, 520);
  fSplitter->setSizes({400, 90});
  // The preview stays hidden until SelectionChanged has a font to show in it.
  edPreview->hide();
  UpdateCount();
}

TInstalledFontsForm::~TInstalledFontsForm() {
  // The callbacks set in Initialize refer to this form, so the scan is stopped before anything
  // else is taken down.
  InstalledFonts().Stop();
  SaveLayout();
}

void TInstalledFontsForm::showEvent(QShowEvent* aEvent) {
  // Spontaneous show events come from the window system, for example after minimising, and must
  // not undo what the user has since moved. The column widths are restored only together with a
  // stored position.
  if (!aEvent->spontaneous() && RestoreFormPosition(*this, kInstalledFontsPositionKey)) {
    const std::vector<int> widths = ParseInstalledFontsColumns(AppSettings().InstalledFontsColumns);
    for (size_t i = 0; i < widths.size(); ++i) vstFontsPro->setColumnWidth(static_cast<int>(i), widths[i]);
  }
  const int previewHeight = AppSettings().InstalledFontsPreviewHeight;
  // A negative height leaves the sizes from the constructor. With a splitter of 500 and a stored
  // height of 120 the list gets 380; the lower bound of 1 keeps its share positive when the stored
  // height exceeds the splitter.
  if (previewHeight >= 0) {
    const int total = fSplitter->height();
    fSplitter->setSizes({std::max(1, total - previewHeight), previewHeight});
  }
  TQSBaseForm::showEvent(aEvent);
}

void TInstalledFontsForm::done(int aResult) {
  // Must come before the base call, which hides the dialog, because SaveLayout does nothing for a
  // hidden form. Accepting and rejecting both pass through here.
  SaveLayout();
  TQSBaseForm::done(aResult);
}

void TInstalledFontsForm::SaveLayout() {
  // Both done and the destructor call this, and the flag lets only the first call store. A form
  // that was never shown is skipped, so its starting layout does not replace the stored one.
  if (fLayoutSaved || !isVisible()) return;
  fLayoutSaved = true;
  StoreFormPosition(*this, kInstalledFontsPositionKey);
  TAppSettings& settings = AppSettings();
  // The leading 1 is required by ParseInstalledFontsColumns, which refuses the text without it.
  std::string columns = "1";
  for (int i = 0; i < ifcolCount; ++i) columns += "," + std::to_string(vstFontsPro->columnWidth(i));
  settings.InstalledFontsColumns = columns;
  settings.InstalledFontsShowPreview = sbShowPreview->isChecked();
  settings.InstalledFontsPreviewText = edPreview->text().toStdString();
  const QList<int> sizes = fSplitter->sizes();
  if (sizes.size() == 2) settings.InstalledFontsPreviewHeight = sizes[1];
}

void TInstalledFontsForm::Initialize() {
  // Makes the first Refill that finds entries pick a starting row. If that happens in the Refill
  // below, the picked row's flag is set in time to be among the chosen entries collected further
  // down.
  fFirstTime = true;
  fUpdated = false;
  pnlInfo->show();
  lblInfo->setText("Updating the list of installed fonts...");
  TInstalledFonts& fonts = InstalledFonts();
  // Results of an earlier scan show at once.
  Refill();
  // Both callbacks are set before Update starts the scan, so that none of its reports is missed.
  fonts.SetOnProgress([this](TObjectEx*) { ScanProgress(); });
  fonts.SetOnUpdated([this](TObjectEx*) { ScanFinished(); });
  // A new scan starts with no entry selected; the rows chosen last time stay
  // chosen, and the entries outlive the scan that refreshes them.
  std::vector<TFontItem*> chosen;
  for (int i = 0; i < fonts.Count(); ++i)
    if (fonts.Get(i).Selected) chosen.push_back(&fonts.Get(i));
  fonts.Update();
  for (TFontItem* item : chosen) item->Selected = true;
}

void TInstalledFontsForm::Finalize() {
  // The scan is stopped first so that the list is at rest while pointers into it are collected.
  // fFontItems does not own the entries; they belong to the shared list.
  InstalledFonts().Stop();
  fFontItems.clear();
  TInstalledFonts& fonts = InstalledFonts();
  for (int i = 0; i < vstFontsPro->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = vstFontsPro->topLevelItem(i);
    // Rows are taken in the order shown. Hidden ones are left out, so a font the filter has
    // removed from view is not returned.
    if (!item->isSelected() || item->isHidden()) continue;
    if (const TFontItem* font = fonts.GetSafeItem(InstalledFontRowIndex(item))) fFontItems.push_back(font);
  }
}

void TInstalledFontsForm::ScanProgress() {
  const TInstalledFonts& fonts = InstalledFonts();
  // A progress bar whose minimum and maximum are both 0 shows a busy animation, so the maximum is
  // at least 1 even before a file is found.
  pbProgress->setMaximum(std::max(1, fonts.NumberOfFilesFound()));
  pbProgress->setValue(fonts.NumberOfFilesProcessed());
  Refill();
}

void TInstalledFontsForm::ScanFinished() {
  // Fills the bar whatever count the last progress report gave.
  pbProgress->setValue(pbProgress->maximum());
  lblInfo->setText("List of installed fonts updated.");
  fUpdated = true;
  fHideInfoTimer.start(kInstalledFontsHideInfoMs);
  Refill();
}

void TInstalledFontsForm::Refill() {
  // Stays set while the rows are rebuilt, so that the half-built tree cannot overwrite the
  // Selected flags from which the selection is restored.
  fInUpdate = true;
  vstFontsPro->setUpdatesEnabled(false);
  // Silences the tree until the method ends; clearing it would otherwise report a selection
  // change. For the same reason SelectionChanged has to be called by hand at the end.
  const QSignalBlocker blocker(vstFontsPro);
  vstFontsPro->clear();
  fSelectedFontItem = nullptr;
  TInstalledFonts& fonts = InstalledFonts();
  QList<QTreeWidgetItem*> rows;
  rows.reserve(fonts.Count());
  for (int i = 0; i < fonts.Count(); ++i) {
    const TFontItem& font = fonts.Get(i);
    // Made without a parent so that all rows can be added in one call, which is cheaper than
    // inserting them one by one.
    auto* row = new TInstalledFontTreeItem(nullptr, font);
    row->setData(0, kInstalledFontsIndexRole, i);
    rows.push_back(row);
  }
  vstFontsPro->addTopLevelItems(rows);
  // A second pass is needed because an item can be selected only once it belongs to a tree.
  for (QTreeWidgetItem* row : rows) {
    auto* fontRow = static_cast<TInstalledFontTreeItem*>(row);
    fontRow->UpdateTexts(InstalledFontTypeIcons(), ifcolIcon);
    fontRow->setText(ifcolIcon, QString());
    fontRow->setTextAlignment(ifcolSize, Qt::AlignRight | Qt::AlignVCenter);
    if (fontRow->Font().Selected) fontRow->setSelected(true);
  }
  SortInstalledFontTree(*vstFontsPro);
  ApplyRowHeight();
  // Runs with fInUpdate set, so it hides rows and drops their selection without calling
  // SelectionChanged itself.
  ApplyFilter();
  vstFontsPro->setUpdatesEnabled(true);
  // Has to be reset before SelectionChanged below, which writes the flags only when no update is
  // running.
  fInUpdate = false;
  // Only the first list with entries gets a starting row. Later rebuilds during the scan take the
  // selection from the flags alone. If earlier choices are already selected, the first visible row
  // becomes current but is not added to them.
  if (fFirstTime && vstFontsPro->topLevelItemCount() > 0) {
    fFirstTime = false;
    QTreeWidgetItem* first = nullptr;
    for (int i = 0; i < vstFontsPro->topLevelItemCount() && !first; ++i)
      if (!vstFontsPro->topLevelItem(i)->isHidden()) first = vstFontsPro->topLevelItem(i);
    if (first && vstFontsPro->selectedItems().isEmpty()) first->setSelected(true);
    // Typing searches the family column, or the sort column once there is one.
    const int column = vstFontsPro->header()->isSortIndicatorShown() && vstFontsPro->sortColumn() > 0
                           ? vstFontsPro->sortColumn()
                           : int(ifcolFamily);
    // NoUpdate moves the current cell and leaves the selection as it is.
    if (first) vstFontsPro->setCurrentItem(first, column, QItemSelectionModel::NoUpdate);
  }
  SelectionChanged();
}

void TInstalledFontsForm::ApplyRowHeight() {
  const bool preview = sbShowPreview->isChecked();
  const int height = preview ? 28 : 21;
  for (int i = 0; i < vstFontsPro->topLevelItemCount(); ++i) {
    auto* row = static_cast<TInstalledFontTreeItem*>(vstFontsPro->topLevelItem(i));
    row->setSizeHint(ifcolIcon, QSize(-1, height));
    if (preview) {
      QFont font(QString::fromStdString(row->Font().FontFamilyName).left(kInstalledFontsFamilyLength));
      font.setPointSize(14);
      row->setFont(ifcolFamily, font);
    } else {
      // A font set on a row stays there, so leaving the preview has to put the view's own font
      // back.
      row->setFont(ifcolFamily, vstFontsPro->font());
    }
  }
}

void TInstalledFontsForm::ApplyFilter() {
  // Only the family name is searched, without regard to case: " sans " becomes "SANS" and finds
  // "My Sans". A filter of spaces alone shows every row.
  fFilter = edFilter->text().trimmed().toUpper();
  // Refill calls this with the flag already set, so the old value is put back instead of false.
  const bool wasInUpdate = fInUpdate;
  fInUpdate = true;
  for (int i = 0; i < vstFontsPro->topLevelItemCount(); ++i) {
    auto* row = static_cast<TInstalledFontTreeItem*>(vstFontsPro->topLevelItem(i));
    const bool visible =
        fFilter.isEmpty() || QString::fromStdString(row->Font().FontFamilyName).toUpper().contains(fFilter);
    row->setHidden(!visible);
    // A row that gets hidden loses its selection for good; clearing the filter later does not
    // bring it back. The flag is cleared by hand because SelectionChanged writes no flags during
    // an update, and the next Refill would select the row again.
    if (!visible && row->isSelected()) {
      row->setSelected(false);
      InstalledFonts().Get(InstalledFontRowIndex(row)).Selected = false;
    }
  }
  fInUpdate = wasInUpdate;
  if (!fInUpdate) SelectionChanged();
}

void TInstalledFontsForm::SelectionChanged() {
  TInstalledFonts& fonts = InstalledFonts();
  const QTreeWidgetItem* firstSelected = nullptr;
  for (int i = 0; i < vstFontsPro->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = vstFontsPro->topLevelItem(i);
    // The index is looked up through GetSafeItem and a null result is skipped, so a row without a
    // matching entry changes nothing.
    if (!fInUpdate)
      if (TFontItem* font = fonts.GetSafeItem(InstalledFontRowIndex(row))) font->Selected = row->isSelected();
    if (!firstSelected && row->isSelected()) firstSelected = row;
  }
  const QTreeWidgetItem* current = vstFontsPro->currentItem();
  // The current row wins if it is selected. After it has been deselected with Ctrl and a click,
  // the first selected row in tree order is previewed instead.
  const QTreeWidgetItem* shown = current && current->isSelected() ? current : firstSelected;
  fSelectedFontItem = shown ? fonts.GetSafeItem(InstalledFontRowIndex(shown)) : nullptr;
  if (fSelectedFontItem) {
    const QString path = QString::fromStdString(fSelectedFontItem->FileName);
    // Leaves 16 pixels of room: a label 200 wide gives 184 for the path. The minimum of 40 covers
    // a label that is still very narrow.
    lblFilename->setText(ShortenFontPath(path, lblFilename->fontMetrics(), std::max(40, lblFilename->width() - 16)));
    lblFilename->setToolTip(path);
    QFont font(QString::fromStdString(fSelectedFontItem->FontFamilyName).left(kInstalledFontsFamilyLength));
    font.setPointSize(30);
    // Keeps the weight within the range QFont accepts, so a stored 0 becomes 1 and 1200 becomes
    // 1000.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(fSelectedFontItem->Weight, 1, 1000)));
    font.setItalic(fSelectedFontItem->Italic);
    edPreview->setFont(font);
    edPreview->show();
  } else {
    lblFilename->clear();
    edPreview->hide();
  }
  UpdateCount();
}

void TInstalledFontsForm::UpdateCount() {
  // Counts the whole shared list, so the number does not shrink when the filter hides rows.
  QString text = QStringLiteral("%1 fonts").arg(InstalledFonts().Count());
  const int selected = static_cast<int>(vstFontsPro->selectedItems().size());
  if (selected > 0) text += QStringLiteral("    %1 selected").arg(selected);
  lblCount->setText(text);
}

// ---- web links ----

std::string BuildWebLinkQuery() {
#if defined(_WIN32)
  const char* platform = "win";
#elif defined(__APPLE__)
  const char* platform = "mac";
#else
  const char* platform = "other";
#endif
  std::string version = ProgramFileVersionInfo().FileVersion;
  if (version.empty()) version = "0.0.0.0";
  return std::string("plt=") + platform + "&prod=vx&ver=" + version;
}

// Gives the width for a double click on a column's edge. The texts are measured in the view's
// plain font, so large preview fonts do not widen the column. Hidden rows count too, the caption
// does not. A widest text of 150 with a style margin of 2 gives 2 * 3 + 150 = 156.
int TInstalledFontsForm::MeasuredColumnWidth(int aColumn) const {
  QFont regular = vstFontsPro->font();
  regular.setBold(false);
  regular.setItalic(false);
  const QFontMetrics metrics(regular);
  int widest = 0;
  for (int i = 0; i < vstFontsPro->topLevelItemCount(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(vstFontsPro->topLevelItem(i)->text(aColumn)));
  const int margin = vstFontsPro->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vstFontsPro) + 1;
  return 2 * margin + widest;
}

// Kinds without a case of their own, such as 3 and 4, lead to the start page of the web site. The
// mail address returns at once, so the query is never added to it.
std::string WebLinkAddress(int aKind, bool aWithQuery) {
  std::string address;
  switch (aKind) {
    case 1: address = std::string(kWebSiteHost) + "/support"; break;
    case 2: address = std::string(kWebSiteHost) + "/company/news"; break;
    case 5: address = std::string(kWebSiteHost) + "/download"; break;
    case 6: address = std::string(kWebSiteHost) + "/officialdownload.html"; break;
    case 7: address = std::string(kForumHost) + "/"; break;
    case 8: address = std::string(kWebSiteHost) + "/font-editor/vellumforge"; break;
    case 9: address = std::string(kWebSiteHost) + "/font-editor/vellumforge/faq"; break;
    case 10: address = std::string(kWebSiteHost) + "/vellumforge/manual15/"; break;
    case 11: address = std::string(kWebSiteHost) + "/font-manager/faceyard"; break;
    case 12: return kSupportMail;
    default: address = std::string(kWebSiteHost) + "/"; break;
  }
  // A plain question mark is enough, because none of the addresses above has a query yet. Kind 5
  // ends in "/download?plt=" and so on. An address added with its own query would need a different
  // separator.
  if (aWithQuery) address += "?" + BuildWebLinkQuery();
  return address;
}

// The result tells whether the desktop took the address, not whether the page could be loaded.
bool OpenWebLink(int aKind, bool aWithQuery) {
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(WebLinkAddress(aKind, aWithQuery))));
}

}  // namespace vf
