/*
 * Edits a private list of variable fonts and their axis subsets through two lists and the fields
 * beside them. The upper list picks a font, which fills the name fields and the lower list; the
 * lower list picks a subset, which fills the axis and value fields, so refreshing runs from font
 * to subset. Edits go straight into the selected object, and RepaintLists then rewrites the rows.
 * Row i of a list stands for element i of its container, so adding or deleting has to change both.
 * While fUpdating is set, the handlers ignore signals caused by the form's own changes.
 */
#include "app/subsetsform.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QToolBar>
#include <QVBoxLayout>

#include "font/fontcontainer.h"
#include "foundation/ui/guimetrics.h"
#include "variation/variablefonts.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

// Writes five decimals and takes the padding off again: 400.5 becomes 400.50000 and then 400.5,
// while 400 loses all its decimals and then the bare point. A value too small for five decimals,
// such as 0.000001, shows as 0.
QString SubsetNumberText(double aValue) {
  // "0.#####" in the user's locale.
  QString text = QLocale().toString(aValue, 'f', 5);
  const QString point = QLocale().decimalPoint();
  // Only zeros behind a decimal point are padding; in a text without a point they would be part of
  // the number.
  if (text.contains(point)) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(point)) text.chop(point.size());
  }
  return text;
}

// Both lists come from here, so RepaintLists can rely on the same columns in each: it writes the
// texts of columns 1 and 2.
QTreeWidget* NewSubsetsList(QWidget* aParent, const char* aName) {
  auto* tree = new QTreeWidget(aParent);
  tree->setObjectName(QString::fromLatin1(aName));
  tree->setRootIsDecorated(false);
  // Several rows may be selected at once. Deleting takes them all, while moving and editing need
  // exactly one (see RowOf).
  tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setHeaderLabels({QStringLiteral("Color"), QStringLiteral("Name"), QStringLiteral("File name")});
  tree->setColumnWidth(0, 44);
  tree->setColumnWidth(1, 120);
  tree->setTextElideMode(Qt::ElideRight);
  return tree;
}

QAction* NewSubsetsAction(QToolBar* aBar, const char* aCaption, const char* aHint) {
  QAction* action = aBar->addAction(QString::fromUtf8(aCaption));
  action->setToolTip(QString::fromUtf8(aHint));
  action->setStatusTip(QString::fromUtf8(aHint));
  return action;
}

// Rows come out in ascending order; the delete methods depend on that when they walk the result
// backwards.
std::vector<int> SelectedSubsetsRows(const QTreeWidget* aTree) {
  std::vector<int> rows;
  for (int i = 0; i < aTree->topLevelItemCount(); ++i)
    if (aTree->topLevelItem(i)->isSelected()) rows.push_back(i);
  return rows;
}

// Clearing and selecting send separate selection signals, with nothing selected in between.
// Callers therefore hold fUpdating and refresh once afterwards. A row without an item leaves the
// selection empty.
void SelectOnlySubsetsRow(QTreeWidget* aTree, int aRow) {
  aTree->clearSelection();
  if (QTreeWidgetItem* item = aTree->topLevelItem(aRow)) {
    item->setSelected(true);
    aTree->setCurrentItem(item);
  }
}

}  // namespace

std::string SubsetValuesText(const TVFSubset& aSubset) {
  const TVFSubsetIncludes includes = aSubset.Includes();
  // A single value hides the rest: minimum, default and maximum may still be flagged but are not
  // listed.
  if (includes.Contains(TVFSubsetInclude::siUserValue))
    return "user=" + SubsetNumberText(aSubset.UserValue()).toStdString();
  QString text;
  if (includes.Contains(TVFSubsetInclude::siUserMinimum)) text += " min=" + SubsetNumberText(aSubset.UserMinimum());
  if (includes.Contains(TVFSubsetInclude::siUserDefault)) text += " default=" + SubsetNumberText(aSubset.UserDefault());
  if (includes.Contains(TVFSubsetInclude::siUserMaximum)) text += " max=" + SubsetNumberText(aSubset.UserMaximum());
  // Each part brings its own leading space, so whichever comes first leaves one to trim. Minimum
  // 100 and maximum 900 without a default give "min=100 max=900"; no flags at all give an empty
  // text.
  return text.trimmed().toStdString();
}

// Creates the widgets, lays them out and connects them last, so that setting them up runs no
// handler. The font list exists from the start, which lets VariableFonts() return a valid, empty
// list before Initialize.
TSubsetsForm::TSubsetsForm(QWidget* aOwner) : TQSBaseForm(aOwner), fVariableFonts(std::make_unique<TVFVariableFonts>()) {
  setObjectName("SubsetsForm");
  setWindowTitle("Variable Font - Subsets");
  auto* fontBar = new QToolBar(this);
  acVFAdd = NewSubsetsAction(fontBar, "Add...", "Add variable font");
  acVFDelete = NewSubsetsAction(fontBar, "Delete", "Delete the selected variable font");
  acVFMoveUp = NewSubsetsAction(fontBar, "Move &Up", "Move the selected variable font up");
  acVFMoveDown = NewSubsetsAction(fontBar, "Move &Down", "Move the selected variable font down");
  vstVariableFonts = NewSubsetsList(this, "vstVariableFonts");
  edVFName = new QLineEdit(this);
  edVFName->setObjectName("edVFName");
  edVFFileName = new QLineEdit(this);
  edVFFileName->setObjectName("edVFFileName");
  auto* subsetBar = new QToolBar(this);
  acSubsetAdd = NewSubsetsAction(subsetBar, "Add...", "Add subset");
  acSubsetDelete = NewSubsetsAction(subsetBar, "Delete", "Delete the selected subset");
  acSubsetMoveUp = NewSubsetsAction(subsetBar, "Move &Up", "Move the selected subset up");
  acSubsetMoveDown = NewSubsetsAction(subsetBar, "Move &Down", "Move the selected subset down");
  vstSubsets = NewSubsetsList(this, "vstSubsets");
  cbAxis = new QComboBox(this);
  cbAxis->setObjectName("cbAxis");
  // Editable, so a subset can carry an axis name that the font's own list does not offer.
  cbAxis->setEditable(true);
  cbSingleValue = new QCheckBox("Single value (required with a discrete axis)", this);
  lblDefault = new QLabel("Default Value", this);
  lblDefaultHint = new QLabel(QString::fromUtf8("(leave empty for axis\u2019s default)"), this);
  edAxisValueDefault = new QLineEdit(this);
  edAxisValueDefault->setObjectName("edAxisValueDefault");
  edAxisValueMin = new QLineEdit(this);
  edAxisValueMin->setObjectName("edAxisValueMin");
  edAxisValueMax = new QLineEdit(this);
  edAxisValueMax->setObjectName("edAxisValueMax");
  btnOK = new QPushButton("&OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("&Cancel", this);
  btnHelp = new QPushButton("&Help", this);

  auto* names = new QGridLayout;
  names->addWidget(new QLabel("Name", this), 0, 0);
  names->addWidget(edVFName, 0, 1);
  names->addWidget(new QLabel("File Name", this), 1, 0);
  names->addWidget(edVFFileName, 1, 1);
  names->addWidget(new QLabel("(optional)", this), 1, 2);
  auto* editor = new QGridLayout;
  // The row advances with the last widget of each line, so label, field and hint share one row.
  int row = 0;
  editor->addWidget(new QLabel("Axis", this), row, 0);
  editor->addWidget(cbAxis, row++, 1);
  editor->addWidget(cbSingleValue, row++, 0, 1, 3);
  editor->addWidget(lblDefault, row, 0);
  editor->addWidget(edAxisValueDefault, row, 1);
  editor->addWidget(lblDefaultHint, row++, 2);
  editor->addWidget(new QLabel("Min Value", this), row, 0);
  editor->addWidget(edAxisValueMin, row, 1);
  editor->addWidget(new QLabel(QString::fromUtf8("(leave empty for axis\u2019s minimum)"), this), row++, 2);
  editor->addWidget(new QLabel("Max Value", this), row, 0);
  editor->addWidget(edAxisValueMax, row, 1);
  editor->addWidget(new QLabel(QString::fromUtf8("(leave empty for axis\u2019s maximum)"), this), row++, 2);
  // By now row is 5, one past the last used line; this empty row takes the spare height and keeps
  // the fields together at the top.
  editor->setRowStretch(row, 1);
  editor->setColumnStretch(1, 1);
  auto* subsetLeft = new QVBoxLayout;
  subsetLeft->addWidget(subsetBar);
  subsetLeft->addWidget(vstSubsets, 1);
  auto* subsetHalf = new QHBoxLayout;
  subsetHalf->addLayout(subsetLeft, 1);
  subsetHalf->addLayout(editor, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fontBar);
  layout->addWidget(vstVariableFonts, 1);
  layout->addLayout(names);
  layout->addLayout(subsetHalf, 1);
  layout->addLayout(buttons);

  // Nothing is stored here, because each edit has already gone into the form's copy; OK and Cancel
  // differ only in the dialog's result.
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(acVFAdd, &QAction::triggered, this, &TSubsetsForm::AddVariableFont);
  connect(acVFDelete, &QAction::triggered, this, &TSubsetsForm::DeleteVariableFonts);
  connect(acVFMoveUp, &QAction::triggered, this, [this] { MoveVariableFont(-1); });
  connect(acVFMoveDown, &QAction::triggered, this, [this] { MoveVariableFont(1); });
  connect(acSubsetAdd, &QAction::triggered, this, &TSubsetsForm::AddSubset);
  connect(acSubsetDelete, &QAction::triggered, this, &TSubsetsForm::DeleteSubsets);
  connect(acSubsetMoveUp, &QAction::triggered, this, [this] { MoveSubset(-1); });
  connect(acSubsetMoveDown, &QAction::triggered, this, [this] { MoveSubset(1); });
  // Not forced: if the selection still means the same font, the subset list and its selection are
  // left alone.
  connect(vstVariableFonts, &QTreeWidget::itemSelectionChanged, this, [this] { RefreshVariableFontHalf(false); });
  connect(vstSubsets, &QTreeWidget::itemSelectionChanged, this, [this] { RefreshSubsetHalf(false); });
  connect(edVFName, &QLineEdit::textEdited, this, [this](const QString& aText) {
    if (fUpdating || !fSelectedVariableFont) return;
    fSelectedVariableFont->SetName(aText.toStdString());
    RepaintLists();
  });
  connect(edVFFileName, &QLineEdit::textEdited, this, [this](const QString& aText) {
    if (fUpdating || !fSelectedVariableFont) return;
    fSelectedVariableFont->SetFileName(aText.toStdString());
    RepaintLists();
  });
  // Unlike textEdited, this signal also fires when code changes the text, as Initialize and
  // RefreshSubsetHalf do. Without the fUpdating test, showing a subset could rename one.
  connect(cbAxis, &QComboBox::currentTextChanged, this, [this](const QString& aText) {
    if (fUpdating || !fSelectedSubset) return;
    fSelectedSubset->SetName(aText.toStdString());
    RepaintLists();
  });
  connect(cbSingleValue, &QCheckBox::toggled, this, [this](bool aChecked) {
    if (fUpdating || !fSelectedSubset) return;
    // Only the single-value flag changes; the flags for minimum, default and maximum are passed on
    // as they were, so unticking the box can show those values again.
    TVFSubsetIncludes includes = fSelectedSubset->Includes();
    if (aChecked)
      includes.Include(TVFSubsetInclude::siUserValue);
    else
      includes.Exclude(TVFSubsetInclude::siUserValue);
    fSelectedSubset->SetIncludes(includes);
    // The selected subset is still the same object, so only a forced refresh switches the label,
    // hint and fields to the other mode.
    RefreshSubsetHalf(true);
    RepaintLists();
  });
  // The lambda keeps its own field, since ValueEdited tells by the pointer which value was typed.
  for (QLineEdit* edit : {edAxisValueDefault, edAxisValueMin, edAxisValueMax})
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { ValueEdited(edit); });
  ApplySystemFontToControl(this, 0);
  resize(640, 560);
}

// Defined here because the header only declares TVFVariableFonts, and the unique_ptr needs the
// complete type to delete it.
TSubsetsForm::~TSubsetsForm() = default;

// Fills the lists under fUpdating and then refreshes once. Clearing and refilling the axis box
// changes its current text, which would otherwise reach the axis handler.
void TSubsetsForm::Initialize(const TFontContainer& aFontContainer) {
  fUpdating = true;
  cbAxis->clear();
  const TVariationAxes& axes = aFontContainer.VariationAxes();
  for (int i = 0; i < axes.Count(); ++i) cbAxis->addItem(QString::fromStdString(axes[i].DisplayName()));
  fVariableFonts->Assign(aFontContainer.VariableFonts());
  vstVariableFonts->clear();
  // Items are created empty; the tree owns them, and RepaintLists supplies their texts.
  for (int i = 0; i < fVariableFonts->Count(); ++i) new QTreeWidgetItem(vstVariableFonts);
  if (fVariableFonts->Count() > 0) SelectOnlySubsetsRow(vstVariableFonts, 0);
  fUpdating = false;
  RepaintLists();
  // Forced, because with no fonts both the old and the new selection are null, and the fields
  // would otherwise not be disabled.
  RefreshVariableFontHalf(true);
}

// Gives -1 for no selection and also for several rows, so a multiple selection counts as nothing
// to edit or move.
int TSubsetsForm::RowOf(QTreeWidget* aTree) const {
  const std::vector<int> rows = SelectedSubsetsRows(aTree);
  return rows.size() == 1 ? rows.front() : -1;
}

// Rewrites texts only and never adds or removes items; both loops stop at the shorter of list and
// container. The fields are left untouched, so a number being typed is not reformatted under the
// cursor.
void TSubsetsForm::RepaintLists() {
  for (int i = 0; i < vstVariableFonts->topLevelItemCount() && i < fVariableFonts->Count(); ++i) {
    QTreeWidgetItem* item = vstVariableFonts->topLevelItem(i);
    item->setText(1, QString::fromStdString(fVariableFonts->Get(i).Name()));
    item->setText(2, QString::fromStdString(fVariableFonts->Get(i).FileName()));
  }
  if (!fSelectedVariableFont) return;
  for (int i = 0; i < vstSubsets->topLevelItemCount() && i < fSelectedVariableFont->Count(); ++i) {
    QTreeWidgetItem* item = vstSubsets->topLevelItem(i);
    item->setText(1, QString::fromStdString(fSelectedVariableFont->Get(i).Name()));
    item->setText(2, QString::fromStdString(SubsetValuesText(fSelectedVariableFont->Get(i))));
  }
}

// Finds the one selected font and, if it changed or aForce is set, reloads everything that depends
// on it. aForce is for callers whose change the pointer comparison may miss.
void TSubsetsForm::RefreshVariableFontHalf(bool aForce) {
  if (fUpdating) return;
  const int row = RowOf(vstVariableFonts);
  TVFVariableFont* selected = row >= 0 && row < fVariableFonts->Count() ? &fVariableFonts->Get(row) : nullptr;
  if (selected != fSelectedVariableFont || aForce) {
    fSelectedVariableFont = selected;
    fUpdating = true;
    vstSubsets->clear();
    // The old subset belongs to the former selection, so it is dropped before the new rows are
    // filled in.
    fSelectedSubset = nullptr;
    edVFName->setEnabled(selected);
    edVFFileName->setEnabled(selected);
    if (selected) {
      for (int i = 0; i < selected->Count(); ++i) new QTreeWidgetItem(vstSubsets);
      edVFName->setText(QString::fromStdString(selected->Name()));
      edVFFileName->setText(QString::fromStdString(selected->FileName()));
      if (selected->Count() > 0) SelectOnlySubsetsRow(vstSubsets, 0);
    } else {
      edVFName->clear();
      edVFFileName->clear();
    }
    fUpdating = false;
    RepaintLists();
    // Has to wait until fUpdating is off, as it would return at once. Forced, since a font without
    // subsets leaves the selection null and the fields must still be emptied.
    RefreshSubsetHalf(true);
  }
  // The actions are updated even when the font is unchanged: going from two selected rows to none
  // keeps the selection null, yet Delete must switch off.
  const int count = fVariableFonts->Count();
  acSubsetAdd->setEnabled(fSelectedVariableFont);
  acVFDelete->setEnabled(!SelectedSubsetsRows(vstVariableFonts).empty());
  // With three fonts and row 0 selected, Up is off and Down is on, as 0 < 2; at row 2 it is the
  // reverse.
  acVFMoveUp->setEnabled(fSelectedVariableFont && row > 0);
  acVFMoveDown->setEnabled(fSelectedVariableFont && row < count - 1);
}

// The counterpart of RefreshVariableFontHalf for the lower list. It reads fSelectedVariableFont,
// so that must be current before this runs.
void TSubsetsForm::RefreshSubsetHalf(bool aForce) {
  if (fUpdating) return;
  const int row = RowOf(vstSubsets);
  TVFSubset* selected = fSelectedVariableFont && row >= 0 && row < fSelectedVariableFont->Count()
                            ? &fSelectedVariableFont->Get(row)
                            : nullptr;
  if (selected != fSelectedSubset || aForce) {
    fSelectedSubset = selected;
    fUpdating = true;
    cbAxis->setEnabled(selected);
    cbSingleValue->setEnabled(selected);
    edAxisValueDefault->setEnabled(selected);
    if (selected) {
      const TVFSubsetIncludes includes = selected->Includes();
      cbAxis->setCurrentText(QString::fromStdString(selected->Name()));
      const bool single = includes.Contains(TVFSubsetInclude::siUserValue);
      cbSingleValue->setChecked(single);
      // A single value leaves no range, so minimum and maximum are locked and emptied; only the
      // fields are cleared, not the subset's values.
      edAxisValueMin->setEnabled(!single);
      edAxisValueMax->setEnabled(!single);
      if (single) {
        // One field serves both modes: it holds the user value here and the default in the other
        // branch, and the label tells which.
        lblDefault->setText("User Value");
        lblDefaultHint->setText("(required)");
        edAxisValueDefault->setText(SubsetNumberText(selected->UserValue()));
        edAxisValueMin->clear();
        edAxisValueMax->clear();
      } else {
        lblDefault->setText("Default Value");
        lblDefaultHint->setText(QString::fromUtf8("(leave empty for axis\u2019s default)"));
        // The flag decides, not the number: a given 0 shows as 0, while a value that was not given
        // shows an empty field.
        auto show = [&](QLineEdit* aEdit, TVFSubsetInclude aFlag, double aValue) {
          aEdit->setText(includes.Contains(aFlag) ? SubsetNumberText(aValue) : QString());
        };
        show(edAxisValueDefault, TVFSubsetInclude::siUserDefault, selected->UserDefault());
        show(edAxisValueMin, TVFSubsetInclude::siUserMinimum, selected->UserMinimum());
        show(edAxisValueMax, TVFSubsetInclude::siUserMaximum, selected->UserMaximum());
      }
    } else {
      cbAxis->setCurrentText(QString());
      cbSingleValue->setChecked(false);
      for (QLineEdit* edit : {edAxisValueDefault, edAxisValueMin, edAxisValueMax}) {
        edit->clear();
        edit->setEnabled(false);
      }
    }
    fUpdating = false;
  }
  const int count = fSelectedVariableFont ? fSelectedVariableFont->Count() : 0;
  acSubsetDelete->setEnabled(!SelectedSubsetsRows(vstSubsets).empty());
  acSubsetMoveUp->setEnabled(fSelectedSubset && row > 0);
  acSubsetMoveDown->setEnabled(fSelectedSubset && row < count - 1);
}

// Parses with the user's locale, matching SubsetNumberText, so with a decimal comma 12,5 is read
// as 12.5. Empty or unreadable text takes the value out of the includes instead of storing 0.
void TSubsetsForm::ValueEdited(QLineEdit* aEdit) {
  if (fUpdating || !fSelectedSubset) return;
  bool ok = false;
  const double value = QLocale().toDouble(aEdit->text().trimmed(), &ok);
  TVFSubset& subset = *fSelectedSubset;
  TVFSubsetIncludes includes = subset.Includes();
  if (aEdit == edAxisValueMin || aEdit == edAxisValueMax) {
    const bool minimum = aEdit == edAxisValueMin;
    if (ok) {
      minimum ? subset.SetUserMinimum(value) : subset.SetUserMaximum(value);
    } else {
      includes.Exclude(minimum ? TVFSubsetInclude::siUserMinimum : TVFSubsetInclude::siUserMaximum);
      subset.SetIncludes(includes);
    }
  } else if (ok) {
    // The shared field is read according to the check box, the same choice RefreshSubsetHalf made
    // when showing it.
    cbSingleValue->isChecked() ? subset.SetUserValue(value) : subset.SetUserDefault(value);
  } else {
    includes.Exclude(TVFSubsetInclude::siUserValue);
    includes.Exclude(TVFSubsetInclude::siUserDefault);
    subset.SetIncludes(includes);
  }
  RepaintLists();
}

// Adds to the container and the list together, then selects the new last row so that its name can
// be typed at once.
void TSubsetsForm::AddVariableFont() {
  fVariableFonts->Add().SetName("New");
  fUpdating = true;
  new QTreeWidgetItem(vstVariableFonts);
  SelectOnlySubsetsRow(vstVariableFonts, vstVariableFonts->topLevelItemCount() - 1);
  fUpdating = false;
  RepaintLists();
  RefreshVariableFontHalf(true);
}

void TSubsetsForm::DeleteVariableFonts() {
  const std::vector<int> rows = SelectedSubsetsRows(vstVariableFonts);
  fUpdating = true;
  // Both pointers refer to objects that may be about to go, so they are cleared first; the forced
  // refresh finds the new selection.
  fSelectedVariableFont = nullptr;
  fSelectedSubset = nullptr;
  // From the last row to the first, so that earlier row numbers stay valid: for rows 1 and 3,
  // deleting 1 first would turn 3 into 2.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    fVariableFonts->Delete(*it);
    // takeTopLevelItem passes ownership of the item to the caller, hence the delete.
    delete vstVariableFonts->takeTopLevelItem(*it);
  }
  fUpdating = false;
  RefreshVariableFontHalf(true);
}

// aDirection is -1 for up and 1 for down. The items stay where they are: the container swaps its
// elements, the texts are rewritten and the selection moves along.
void TSubsetsForm::MoveVariableFont(int aDirection) {
  const int row = RowOf(vstVariableFonts);
  const int other = row + aDirection;
  // The test on row is needed besides the one on other: with no single selection row is -1, and
  // moving down would give other = 0, which looks valid.
  if (row < 0 || other < 0 || other >= fVariableFonts->Count()) return;
  fVariableFonts->Exchange(row, other);
  fUpdating = true;
  SelectOnlySubsetsRow(vstVariableFonts, other);
  fUpdating = false;
  RepaintLists();
  // Forced, so that the selected pointer and the subset list are taken afresh from the font now at
  // the new row.
  RefreshVariableFontHalf(true);
}

// Works like AddVariableFont, but inside the selected font; without one there is nothing to add
// to.
void TSubsetsForm::AddSubset() {
  if (!fSelectedVariableFont) return;
  fSelectedVariableFont->AddSubset().SetName("New");
  fUpdating = true;
  new QTreeWidgetItem(vstSubsets);
  SelectOnlySubsetsRow(vstSubsets, vstSubsets->topLevelItemCount() - 1);
  fUpdating = false;
  RepaintLists();
  RefreshSubsetHalf(true);
}

void TSubsetsForm::DeleteSubsets() {
  if (!fSelectedVariableFont) return;
  const std::vector<int> rows = SelectedSubsetsRows(vstSubsets);
  fUpdating = true;
  fSelectedSubset = nullptr;
  // Backwards for the same reason as in DeleteVariableFonts. The remaining items keep their texts,
  // so no repaint is needed.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    fSelectedVariableFont->DeleteSubset(*it);
    delete vstSubsets->takeTopLevelItem(*it);
  }
  fUpdating = false;
  RefreshSubsetHalf(true);
}

// Follows MoveVariableFont, with the selected font as the container; the first and last subsets
// cannot move past the ends.
void TSubsetsForm::MoveSubset(int aDirection) {
  if (!fSelectedVariableFont) return;
  const int row = RowOf(vstSubsets);
  const int other = row + aDirection;
  if (row < 0 || other < 0 || other >= fSelectedVariableFont->Count()) return;
  fSelectedVariableFont->ExchangeSubsets(row, other);
  fUpdating = true;
  SelectOnlySubsetsRow(vstSubsets, other);
  fUpdating = false;
  RepaintLists();
  RefreshSubsetHalf(true);
}

}  // namespace vf
