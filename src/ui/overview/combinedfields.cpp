/*
 * Puts the combined values of a selection into Qt widgets and reads an edited integer back. The
 * string, integer and double variants format their value and hand it to ShowCombinedText, which
 * sets enabling, text and hint together. Check boxes, memos and combo boxes follow the same states
 * by their own means. A show call also resets what the previous one left behind, such as a hint or
 * the grey state, so the same widget can be refreshed for each new selection.
 */
#include "ui/overview/combinedfields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include "foundation/codepointnotation.h"

namespace vf {

namespace {

const QString& CombinedMultipleHint() {
  static const QString hint = QStringLiteral("Multiple");
  return hint;
}

}  // namespace

QString FrameFloatText(double aValue) { return QString::fromStdString(FormatFloatUser(true, aValue)); }

void ShowCombinedText(QLineEdit* aEdit, TCombinedProperty aState, const QString& aValue, bool aReadOnly) {
  const bool one = HoldsOneValue(aState);
  aEdit->setEnabled(aState != TCombinedProperty::cpNone && !aReadOnly);
  aEdit->setText(one ? aValue : QString());
  aEdit->setCursorPosition(0);
  // Code that collects edits asks isModified to tell typed text from shown text, so a value just
  // shown has to count as unmodified.
  aEdit->setModified(false);
  const QString hint = aState == TCombinedProperty::cpMultiple && !aReadOnly ? CombinedMultipleHint() : QString();
  aEdit->setPlaceholderText(hint);
  aEdit->setToolTip(hint);
}

void ShowCombinedString(QLineEdit* aEdit, const TCombinedString& aValue) {
  ShowCombinedText(aEdit, aValue.fCombined, QString::fromStdString(aValue.fValue));
}

void ShowCombinedInteger(QLineEdit* aEdit, const TCombinedInteger& aValue, bool aReadOnly) {
  ShowCombinedText(aEdit, aValue.fCombined, QString::number(aValue.fValue), aReadOnly);
}

void ShowCombinedDouble(QLineEdit* aEdit, const TCombinedDouble& aValue, bool aReadOnly) {
  ShowCombinedText(aEdit, aValue.fCombined, FrameFloatText(aValue.fValue), aReadOnly);
}

void ShowCombinedBoolean(QCheckBox* aBox, const TCombinedBoolean& aValue) {
  aBox->setEnabled(aValue.fCombined != TCombinedProperty::cpNone);
  if (aValue.fCombined == TCombinedProperty::cpMultiple) {
    aBox->setTristate(true);
    aBox->setCheckState(Qt::PartiallyChecked);
    aBox->setToolTip(CombinedMultipleHint());
    return;
  }
  // With tristate left on, the user could click the box back into grey.
  aBox->setTristate(false);
  aBox->setChecked(HoldsOneValue(aValue.fCombined) && aValue.fValue);
  aBox->setToolTip(QString());
}

bool ClickedCheckState(QCheckBox* aBox) {
  // Runs after Qt has already advanced the state on the click. A box that is still grey is forced
  // to checked, and tristate goes off so that later clicks toggle between two states.
  if (aBox->checkState() == Qt::PartiallyChecked) aBox->setCheckState(Qt::Checked);
  aBox->setTristate(false);
  return aBox->isChecked();
}

void ShowCombinedName(QLineEdit* aEdit, QToolButton* aButton, const TCombinedName& aValue) {
  ShowCombinedText(aEdit, aValue.fCombined, QString::fromStdString(aValue.fValue));
  // Replaces the plain hint, so this has to come after ShowCombinedText, which would overwrite it.
  if (aValue.fCombined == TCombinedProperty::cpMultiple && aValue.fNonDefaultCount > 0) {
    aEdit->setPlaceholderText(QStringLiteral("Multiple and Localized"));
    aEdit->setToolTip(aEdit->placeholderText());
  }
  if (!aButton) return;
  aButton->setText(aValue.fNonDefaultCount > 0 ? QStringLiteral("+%1").arg(aValue.fNonDefaultCount)
                                               : QStringLiteral("..."));
  aButton->setEnabled(aValue.fCombined == TCombinedProperty::cpSingle);
}

void ShowCombinedMemo(QPlainTextEdit* aMemo, const TCombinedString& aValue, bool aReadOnly) {
  aMemo->setEnabled(aValue.fCombined != TCombinedProperty::cpNone && !aReadOnly);
  aMemo->setPlainText(HoldsOneValue(aValue.fCombined) && !aReadOnly ? QString::fromStdString(aValue.fValue) : QString());
  aMemo->document()->setModified(false);
  const QString hint = aValue.fCombined == TCombinedProperty::cpMultiple && !aReadOnly ? CombinedMultipleHint() : QString();
  aMemo->setPlaceholderText(hint);
  aMemo->setToolTip(hint);
}

void ShowCombinedItem(QComboBox* aCombo, TCombinedProperty aState, int aItem) {
  aCombo->setEnabled(aState != TCombinedProperty::cpNone);
  const bool one = HoldsOneValue(aState) && aItem >= 0 && aItem < aCombo->count();
  aCombo->setCurrentIndex(one ? aItem : -1);
  if (aCombo->isEditable() && !one) aCombo->setEditText(QString());
  const QString hint = aState == TCombinedProperty::cpMultiple ? CombinedMultipleHint() : QString();
  aCombo->setPlaceholderText(hint);
  aCombo->setToolTip(hint);
}

std::optional<int64_t> ReadFieldInteger(const QLineEdit* aEdit, int64_t aMin, int64_t aMax, bool& aError) {
  // Cleared first because both failures return nothing: an empty edit leaves aError false, while
  // "12a" or, for the range 0 to 65535, "70000" sets it.
  aError = false;
  const QString text = aEdit->text().trimmed();
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  // Like QString::number in ShowCombinedInteger, this uses the C locale, so a shown integer reads
  // back the same under any user locale.
  const qlonglong value = text.toLongLong(&ok);
  if (!ok || value < aMin || value > aMax) {
    aError = true;
    return std::nullopt;
  }
  return value;
}

void SetUpFrameList(QTreeWidget* aList, const QStringList& aCaptions, const QList<int>& aWidths, bool aMultiSelect) {
  aList->setRootIsDecorated(false);
  aList->setUniformRowHeights(true);
  aList->setAllColumnsShowFocus(true);
  aList->setSelectionBehavior(QAbstractItemView::SelectRows);
  aList->setSelectionMode(aMultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  aList->setTextElideMode(Qt::ElideRight);
  aList->setColumnCount(static_cast<int>(aCaptions.size()));
  aList->setHeaderLabels(aCaptions);
  aList->header()->setStretchLastSection(true);
  // There may be fewer widths than captions: with five captions and four widths the last column
  // takes the remaining space.
  for (int i = 0; i < aWidths.size(); ++i) aList->setColumnWidth(i, aWidths[i]);
}

}  // namespace vf
