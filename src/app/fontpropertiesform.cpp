/*
 * Shows a modal dialog with a font's computed figures on one page and, on the other, the tables
 * kept as raw bytes with a hex view. ShowFontPropertiesDialog hands over the font and file name
 * before exec, because the first show event fills both pages from them. Table rows carry pointers
 * to the font's own table objects, so those have to outlive the dialog. Deleting a row only
 * records its pointer. After OK the recorded pointers become tags and go back together with the
 * glyph picked by a double click.
 */
#include "app/fontpropertiesform.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "font/fontcontainer.h"
#include "fontdata/fontreferencetables.h"
#include "fontdata/tag.h"
#include "foundation/codepointnotation.h"
#include "foundation/rounding.h"
#include "foundation/ui/controlhelpers.h"
#include "foundation/ui/guimetrics.h"

namespace vf {

namespace {

// 4 offset digits, a blank, 16 times 2 hex digits and the gap after the eighth byte: 4 + 1 + 32 +
// 1 = 38.
constexpr int kHexPartWidth = 38;
constexpr int kFileNameMargin = 16;
constexpr int kHelpCalculated = 188, kHelpTables = 190;

QTreeWidget* ReportList(QWidget* aParent, const char* aName, const QStringList& aColumns, const QList<int>& aWidths) {
  auto* list = new QTreeWidget(aParent);
  list->setObjectName(aName);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setHeaderLabels(aColumns);
  for (int i = 0; i < aWidths.size(); ++i) list->setColumnWidth(i, aWidths[i]);
  return list;
}

}  // namespace

std::vector<std::string> TableHexLines(const uint8_t* aData, int64_t aSize) {
  std::vector<std::string> lines;
  // The clamp turns a negative size into 0, which gives no lines, and cuts a longer table at 4096
  // bytes. The last offset is then 4080, 0FF0 in hex, so four digits are enough.
  const int64_t shown = std::clamp<int64_t>(aSize, 0, TFontPropertiesForm::kHexViewLimit);
  char buffer[8];
  for (int64_t offset = 0; offset < shown; offset += 16) {
    std::string line;
    std::snprintf(buffer, sizeof buffer, "%4.4X", static_cast<unsigned>(offset));
    line += buffer;
    line += ' ';
    std::string characters;
    for (int i = 0; i < 16; ++i) {
      const int64_t at = offset + i;
      if (at < shown) {
        const uint8_t byte = aData[at];
        std::snprintf(buffer, sizeof buffer, "%2.2X", byte);
        line += buffer;
        if (i == 7) line += ' ';
        // Bytes 0xA0 to 0xFF stand for U+00A0 to U+00FF; control characters
        // (below 32, and 0x7F to 0x9F, which would break the view's lines)
        // show as blanks.
        if (byte < 32 || (byte >= 0x7F && byte < 0xA0))
          characters += ' ';
        else if (byte < 0x80)
          characters += static_cast<char>(byte);
        else {
          // Writes the code point as two UTF-8 bytes, since the lines are later read with
          // fromStdString. 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9, the UTF-8 form of
          // U+00E9.
          characters += static_cast<char>(0xC0 | (byte >> 6));
          characters += static_cast<char>(0x80 | (byte & 0x3F));
        }
      } else {
        line += ' ';
        characters += ' ';
      }
    }
    // Missing bytes add only one blank each, so a short last line needs filling up. With 5 bytes
    // it has 5 + 10 + 11 = 26 characters and gets 12 more, which puts its character part under
    // that of the full lines.
    if (line.size() < kHexPartWidth) line.append(kHexPartWidth - line.size(), ' ');
    line += ' ';
    line += characters;
    lines.push_back(std::move(line));
  }
  return lines;
}

TFontPropertiesForm::TFontPropertiesForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("FontPropertiesForm");
  setWindowTitle("Font Information");
  setSizeGripEnabled(true);
  resize(480, 520);
  lbFileName = new QLabel(this);
  lbFileName->setObjectName("lbFileName");
  pcPages = new QTabWidget(this);
  pcPages->setObjectName("pcPages");

  lvCalculated = ReportList(pcPages, "lvCalculated", {"Name", "Value", "Glyph Index"}, {220, 80, 90});
  lvCalculated->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  lvCalculated->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  // The tabs are added in the order of TPage, which FillPages and HelpContext use as page indexes;
  // a page put in between would shift them.
  pcPages->addTab(lvCalculated, "Calculated Fields");

  auto* tables = new QWidget(pcPages);
  lvTables = ReportList(tables, "lvTables", {"Tag", "Size", "Description"}, {60, 60, 230});
  lvTables->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  btnDelete = new QPushButton("&Delete", tables);
  btnDelete->setObjectName("btnDelete");
  btnDelete->setEnabled(false);
  meHex = new QPlainTextEdit(tables);
  meHex->setObjectName("meHex");
  meHex->setReadOnly(true);
  // Without wrapping each 16-byte line stays on one row, and the fixed-pitch font keeps the hex
  // and character columns aligned.
  meHex->setLineWrapMode(QPlainTextEdit::NoWrap);
  meHex->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* deleteRow = new QHBoxLayout;
  deleteRow->addStretch(1);
  deleteRow->addWidget(btnDelete);
  auto* tablesLayout = new QVBoxLayout(tables);
  tablesLayout->addWidget(lvTables, 1);
  tablesLayout->addLayout(deleteRow);
  tablesLayout->addWidget(meHex, 1);
  pcPages->addTab(tables, "Unsupported Tables");

  btnOK = CreateDialogButton(this, "&OK", "btnOK", true);
  btnHelp = CreateDialogButton(this, "&Help", "btnHelp");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbFileName);
  layout->addWidget(pcPages, 1);
  layout->addLayout(DialogButtonRow({btnOK, btnHelp}));

  connect(lvCalculated, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* aItem) { CalculatedRowDoubleClicked(lvCalculated->indexOfTopLevelItem(aItem)); });
  connect(lvTables, &QTreeWidget::itemSelectionChanged, this, [this] { TableSelectionChanged(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  ApplySystemFontToControl(this, 0);
}

int TFontPropertiesForm::HelpContext() const {
  // The current tab picks the help topic; 0 is returned for an index outside the two pages, such
  // as Qt's -1 for no page.
  switch (pcPages->currentIndex()) {
    case pgCalculatedFields: return kHelpCalculated;
    case pgUnsupportedTables: return kHelpTables;
    default: return 0;
  }
}

void TFontPropertiesForm::showEvent(QShowEvent* aEvent) {
  // A dialog can get more than one show event, for example after being minimised. Filling it again
  // would bring back deleted rows and reset the chosen glyph.
  if (!fFilled) FillPages();
  TQSBaseForm::showEvent(aEvent);
}

void TFontPropertiesForm::resizeEvent(QResizeEvent* aEvent) {
  TQSBaseForm::resizeEvent(aEvent);
  ShowFileName();
}

void TFontPropertiesForm::ShowFileName() {
  const QString path = QString::fromStdString(fFileName);
  // A 480 pixel wide dialog leaves 480 - 16 = 464 pixels for the path; max keeps a very narrow one
  // from passing a negative width.
  lbFileName->setText(ShortenPath(lbFileName->fontMetrics(), std::max(0, width() - kFileNameMargin), path));
  lbFileName->setToolTip(path);
}

void TFontPropertiesForm::FillPages() {
  fFilled = true;
  pcPages->setCurrentIndex(pgCalculatedFields);
  fSelectGlyphIndex = -1;
  ShowFileName();
  lvCalculated->clear();
  lvTables->clear();
  meHex->clear();
  if (!fFontContainer) return;
  TFontContainer& font = *fFontContainer;
  const TCalculatedProperties p = font.CalcCalculatedProperties(nullptr);
  const TDoubleRect& box = p.BoundingBoxInfo.BoundingBox;
  const TBoundingBoxInfo& boxInfo = p.BoundingBoxInfo;
  struct TRowValue {
    const char* Name;
    std::string Value;
    int32_t Glyph;  // -1 (or less): empty
  };
  const auto number = [](int64_t aValue) { return std::to_string(aValue); };
  // Each row pairs a figure with the glyph that holds it; -1 marks counts and averages, which
  // belong to no single glyph. Y Minimum comes from box.Top and Y Maximum from box.Bottom, so Top
  // is the lower y value here.
  const TRowValue rows[] = {
      {"Number of Glyphs", number(font.Count()), -1},
      {"Total Number of Points", number(p.TotalPoints), -1},
      {"Max. Points", number(p.MaxPoints), p.MaxPointsIndex},
      {"Max. Contours", number(p.MaxContours), p.MaxContoursIndex},
      {"Max. Composite Points", number(p.MaxCompositePoints), p.MaxCompositePointsIndex},
      {"Max. Composite Contours", number(p.MaxCompositeContours), p.MaxCompositeContoursIndex},
      {"Max. Component Elements", number(p.MaxComponentElements), p.MaxComponentElementsIndex},
      {"Max. Component Depth", number(p.MaxComponentDepth), p.MaxComponentDepthIndex},
      {"X Minimum", number(Round(box.Left)), boxInfo.xMinIndex},
      {"Y Minimum", number(Round(box.Top)), boxInfo.yMinIndex},
      {"X Maximum", number(Round(box.Right)), boxInfo.xMaxIndex},
      {"Y Maximum", number(Round(box.Bottom)), boxInfo.yMaxIndex},
      {"Average Character Width", number(p.AvgCharWidth), -1},
      {"Max. Advance Width", number(p.AdvanceWidthMax), p.AdvanceWidthMaxIndex},
      {"Min. Left Side Bearing", number(p.MinLeftSideBearing), p.MinLeftSideBearingIndex},
      {"Min. Right Side Bearing", number(p.MinRightSideBearing), p.MinRightSideBearingIndex},
      {"Max. Hor. Extent", number(p.MaxXExtent), p.MaxXExtentIndex},
      {"First Character", CodePointToStr(p.FirstCharacter), p.FirstCharacterIndex},
      {"Last Character", CodePointToStr(p.LastCharacter), p.LastCharacterIndex},
  };
  QList<QTreeWidgetItem*> items;
  for (const TRowValue& row : rows) {
    // The maxima of a font without glyphs name glyph 0, which it does not have.
    const bool glyph = font.ValidGlyphId(row.Glyph);
    // CalculatedRowDoubleClicked reads the glyph back from the text of column 2, so the empty text
    // is what makes a row without a glyph do nothing.
    auto* item = new QTreeWidgetItem(
        {row.Name, QString::fromStdString(row.Value), glyph ? QString::number(row.Glyph) : QString()});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    items << item;
  }
  lvCalculated->addTopLevelItems(items);
  TUnknownTables& tables = font.UnknownTables();
  QList<QTreeWidgetItem*> tableItems;
  for (int i = 0; i < tables.Count(); ++i) {
    TTableUnknown& table = tables.Items(i);
    auto* item = new QTreeWidgetItem({QString::fromStdString(TagToString(table.TableTag())),
                                      QString::number(table.Stream().Size()),
                                      QString::fromStdString(TableTagToDescription(table.TableTag()))});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // The pointer ties the row to its table whatever the row number becomes after deletions.
    // TableSelectionChanged and btnDeleteClick cast it back to TTableUnknown*, so exactly that
    // type has to go in.
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(&table)));
    tableItems << item;
  }
  lvTables->addTopLevelItems(tableItems);
}

void TFontPropertiesForm::CalculatedRowDoubleClicked(int aRow) {
  QTreeWidgetItem* item = lvCalculated->topLevelItem(aRow);
  if (!item) return;
  bool ok = false;
  const int glyph = item->text(2).toInt(&ok);
  // Empty text fails the conversion and the dialog stays open; a glyph number such as 0 or 37 is
  // stored and closes it with OK.
  if (!ok || glyph < 0) return;
  fSelectGlyphIndex = glyph;
  accept();
}

void TFontPropertiesForm::TableSelectionChanged() {
  const QList<QTreeWidgetItem*> selected = lvTables->selectedItems();
  btnDelete->setEnabled(!selected.isEmpty());
  meHex->clear();
  if (selected.isEmpty()) return;
  auto* table = static_cast<TTableUnknown*>(selected.front()->data(0, Qt::UserRole).value<void*>());
  if (!table) return;
  TMemoryStream& data = table->Stream();
  QStringList lines;
  for (const std::string& line : TableHexLines(static_cast<const uint8_t*>(data.Memory()), data.Size()))
    lines << QString::fromStdString(line);
  meHex->setPlainText(lines.join(QLatin1Char('\n')));
  meHex->moveCursor(QTextCursor::Start);
}

void TFontPropertiesForm::btnDeleteClick() {
  const QList<QTreeWidgetItem*> selected = lvTables->selectedItems();
  if (selected.isEmpty()) return;
  QTreeWidgetItem* item = selected.front();
  // The row number and the table pointer are both taken before the item is deleted, as they can't
  // be read from it afterwards.
  const int row = lvTables->indexOfTopLevelItem(item);
  fDeletedTableTags.push_back(static_cast<TTableUnknown*>(item->data(0, Qt::UserRole).value<void*>()));
  delete item;
  const int count = lvTables->topLevelItemCount();
  if (count > 0) {
    // Selects the row that moved up into the gap, or else the new last row. With three rows,
    // deleting row 0 selects row 0 again, while deleting row 2 leaves a count of 2 and selects
    // min(2, 1) = 1.
    QTreeWidgetItem* next = lvTables->topLevelItem(std::min(row, count - 1));
    lvTables->setCurrentItem(next);
    next->setSelected(true);
  }
  TableSelectionChanged();
}

bool ShowFontPropertiesDialog(QWidget* aOwner, TFontContainer& aFontContainer, const std::string& aFileName,
                              std::vector<TTag>& aDeletedTableTags, int32_t& aSelectGlyphIndex) {
  TFontPropertiesForm form(aOwner);
  form.fFontContainer = &aFontContainer;
  form.fFileName = aFileName;
  form.Initialize();
  // Reset before exec, so a cancelled dialog hands back -1 and an empty list, whatever the caller
  // passed in.
  aSelectGlyphIndex = -1;
  aDeletedTableTags.clear();
  if (form.exec() != QDialog::Accepted) return false;
  form.Finalize();
  // The dialog removed only rows, so the pointers still lead to the font's tables here. The caller
  // gets tags, which do not depend on those objects.
  for (const TTableUnknown* table : form.fDeletedTableTags) aDeletedTableTags.push_back(table->TableTag());
  aSelectGlyphIndex = form.fSelectGlyphIndex;
  return true;
}

}  // namespace vf
