// Showing the combined value of a multi-selection in the fields of the font
// properties frame: nothing selected disables and empties a field, one value
// shows it, differing values leave the field empty with the hint "Multiple"
// (a check box turns grey). Read-only fields (interpolated masters) stay
// disabled and show only a shared value.
#pragma once

#include <QString>

#include <optional>

#include "fontdata/combinedproperties.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QTreeWidget;

namespace vf {

// A number as the frame shows it: up to five decimals under the user's locale.
QString FrameFloatText(double aValue);

void ShowCombinedText(QLineEdit* aEdit, TCombinedProperty aState, const QString& aValue, bool aReadOnly = false);
void ShowCombinedString(QLineEdit* aEdit, const TCombinedString& aValue);
void ShowCombinedInteger(QLineEdit* aEdit, const TCombinedInteger& aValue, bool aReadOnly = false);
void ShowCombinedDouble(QLineEdit* aEdit, const TCombinedDouble& aValue, bool aReadOnly = false);
void ShowCombinedBoolean(QCheckBox* aBox, const TCombinedBoolean& aValue);
// The name's default text; the button reads "+N" for N translations and is
// enabled for one selected item only.
void ShowCombinedName(QLineEdit* aEdit, QToolButton* aButton, const TCombinedName& aValue);
void ShowCombinedMemo(QPlainTextEdit* aMemo, const TCombinedString& aValue, bool aReadOnly);
// A combo box's item (none for -1 or beyond its items) by the combined state.
void ShowCombinedItem(QComboBox* aCombo, TCombinedProperty aState, int aItem);

// A check box clicked out of its grey state becomes checked; the state to send.
bool ClickedCheckState(QCheckBox* aBox);

// The trimmed text of an edit as an integer in aMin..aMax; nothing for an
// empty edit; aError when the text is unreadable or outside the range.
std::optional<int64_t> ReadFieldInteger(const QLineEdit* aEdit, int64_t aMin, int64_t aMax, bool& aError);

// Sets up the look the frame's lists share: single-line rows, no root
// decoration, full-row selection, the given column captions and widths.
void SetUpFrameList(QTreeWidget* aList, const QStringList& aCaptions, const QList<int>& aWidths, bool aMultiSelect);

}  // namespace vf
