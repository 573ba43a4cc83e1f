/*
 * Shows the name, code points, glyph class, metrics, tags and note of the current glyph or
 * selection, and turns user edits into font manager actions. SetData copies the state held by the
 * active form info into the controls and clears their modified marks. User input sets those marks
 * again, and CommitField sends a control's value to the manager only if its mark is set. The
 * fUpdating counter keeps programmatic changes to the combo boxes and the spin box from counting
 * as user input. The name and code-point checks run on every text change and drive the warning
 * buttons beside the edits.
 */
#include "ui/glyphedit/glyphpropertiesframe.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/characterselection.h"
#include "fontdata/combinedproperties.h"
#include "fontdata/tagsettings.h"
#include "foundation/format.h"
#include "foundation/unicodedata.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/metricsexpression.h"
#include "outline/outlinemetrics.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/panellayer.h"

namespace vf {

namespace {

// Indexed by the numeric value of TGlyphOpenTypeType, so the order must follow that enum. The
// cbGlyphType list has a different order, with "Automatic" first: "Ligature" is index 2 here but
// item 3 there.
const char* const kGlyphTypeNames[] = {"Unassigned", "Base", "Ligature", "Mark", "Component", "Automatic"};
const QString kMultipleHint = QStringLiteral("Multiple");

QString PropertiesText(const std::string& aText) { return QString::fromStdString(aText); }

// A code point in the program's notation.
std::string CodePointNotation(int32_t aCodePoint) {
  // Going through a one-element selection keeps the notation in TCharacterSelection.
  // SelectCodePoint hands this text to ActionGlyphCodepointsChange, so it has to stay in a form
  // that the manager reads as code points.
  TCharacterSelection one;
  one.AddUnique(aCodePoint);
  return one.ToStringEx(false);
}

}  // namespace

// Builds three stacked panels and wires their signals. The object names given here matter beyond
// styling, because SetError, ErrorShown and ErrorHint find a warning button by the name of its
// edit.
TGlyphPropertiesFrame::TGlyphPropertiesFrame(QWidget* aParent)
    : TToolPanelFrame(aParent, "GlyphPropertiesFrame1", std::string()) {
  fDescription->hide();
  // The unchecked cast relies on the base constructor having installed a QVBoxLayout; another
  // layout type there would make the insertWidget calls below undefined.
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  // Returns the edit and passes its container back through aBox, since it is the container that
  // goes into the grid. The warning button gets the edit's name plus "Error", for example
  // "edLSBError", and starts hidden, which stands for "no error".
  auto makeEdit = [this](const char* aName, QWidget* aParent2, QWidget*& aBox) {
    aBox = new QWidget(aParent2);
    auto* row = new QHBoxLayout(aBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* edit = new QLineEdit(aBox);
    edit->setObjectName(QString::fromLatin1(aName));
    auto* error = new QToolButton(aBox);
    error->setObjectName(QString::fromLatin1(aName) + QStringLiteral("Error"));
    error->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    error->setAutoRaise(true);
    error->hide();
    row->addWidget(edit, 1);
    row->addWidget(error);
    return edit;
  };
  auto makeButton = [this](const char* aName, const char* aText, const char* aHint, QWidget* aParent2) {
    auto* b = new QToolButton(aParent2);
    b->setObjectName(QString::fromLatin1(aName));
    b->setText(QString::fromUtf8(aText));
    b->setToolTip(QString::fromUtf8(aHint));
    b->setAutoRaise(true);
    return b;
  };
  auto makeLabel = [](const char* aName, const QString& aText, QWidget* aParent2) {
    auto* l = new QLabel(aText, aParent2);
    if (aName) l->setObjectName(QString::fromLatin1(aName));
    return l;
  };
  auto caption = [](const char* aText, QWidget* aParent2) { return new QLabel(QString::fromUtf8(aText), aParent2); };

  pnlTop = new QWidget(this);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  auto* top = new QGridLayout(pnlTop);
  top->setContentsMargins(4, 4, 4, 0);
  // Reused for each row: makeEdit overwrites it, so the box must be placed in a layout before the
  // next call.
  QWidget* box = nullptr;
  edName = makeEdit("edName", pnlTop, box);
  btnGenerateName = makeButton("btnGenerateName", "\u2192N", "Auto complete glyph name based on code-points", pnlTop);
  top->addWidget(caption("Name", pnlTop), 0, 0);
  top->addWidget(box, 0, 1, 1, 2);
  top->addWidget(btnGenerateName, 0, 3);
  edCodePoints = makeEdit("edCodePoints", pnlTop, box);
  btnSelectCodepoint = makeButton("btnSelectCodepoint", "\u2026", "Select Unicode character", pnlTop);
  btnGenerateCodePoint =
      makeButton("btnGenerateCodePoint", "\u2192U", "Auto complete code-points based on glyphname", pnlTop);
  auto* codeRow = new QHBoxLayout();
  codeRow->setSpacing(2);
  codeRow->addWidget(box, 1);
  codeRow->addWidget(btnSelectCodepoint);
  top->addWidget(caption("Code-points", pnlTop), 1, 0);
  top->addLayout(codeRow, 1, 1, 1, 2);
  top->addWidget(btnGenerateCodePoint, 1, 3);
  lblUnicodeName = makeLabel("lblUnicodeName", QString(), pnlTop);
  lblUnicodeName->setWordWrap(true);
  lblUnicodeName->setEnabled(false);
  top->addWidget(caption("Unicode name", pnlTop), 2, 0);
  top->addWidget(lblUnicodeName, 2, 1, 1, 3);
  cbGlyphType = new QComboBox(pnlTop);
  cbGlyphType->setObjectName(QStringLiteral("cbGlyphType"));
  // Item 0 is automatic and the others follow the enum order shifted by one. GetOTType,
  // ShowGlyphType and the activated handler all depend on this offset.
  cbGlyphType->addItems({QStringLiteral("Automatic"), QStringLiteral("Unassigned"), QStringLiteral("Base"),
                         QStringLiteral("Ligature"), QStringLiteral("Mark"), QStringLiteral("Component")});
  lblComponent = makeLabel("lblComponent", QString(), pnlTop);
  seLigaCompCount = new QSpinBox(pnlTop);
  seLigaCompCount->setObjectName(QStringLiteral("seLigaCompCount"));
  seLigaCompCount->setRange(0, 255);
  auto* typeRow = new QHBoxLayout();
  typeRow->addWidget(cbGlyphType, 1);
  typeRow->addWidget(lblComponent);
  typeRow->addWidget(seLigaCompCount);
  top->addWidget(caption("OT Class", pnlTop), 3, 0);
  top->addLayout(typeRow, 3, 1, 1, 3);
  // Lays out one metric as caption, calculated value and editable expression. The number goes to a
  // label of its own because the edit may hold an expression and not a plain number.
  auto metricRow = [&](QGridLayout* aGrid, int aRow, const char* aCaption, const char* aEdit, const char* aLabel,
                       QLabel*& aValue, QWidget* aPanel) {
    QWidget* editBox = nullptr;
    QLineEdit* edit = makeEdit(aEdit, aPanel, editBox);
    // Wide enough for what an interpolated layer shows in it.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("Interpolated")) +
                          2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) + 8);
    aValue = makeLabel(aLabel, QStringLiteral("--"), aPanel);
    aValue->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-00000")));
    aValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    aGrid->addWidget(caption(aCaption, aPanel), aRow, 0);
    aGrid->addWidget(aValue, aRow, 1);
    aGrid->addWidget(editBox, aRow, 2, 1, 2);
    return edit;
  };
  edLSB = metricRow(top, 4, "LSB", "edLSB", "lblValueLSB", lblValueLSB, pnlTop);
  edRSB = metricRow(top, 5, "RSB", "edRSB", "lblValueRSB", lblValueRSB, pnlTop);
  edAW = metricRow(top, 6, "AW", "edAW", "lblValueAW", lblValueAW, pnlTop);
  top->setColumnStretch(2, 1);

  pnlVertMet = new QWidget(this);
  pnlVertMet->setObjectName(QStringLiteral("pnlVertMet"));
  auto* vert = new QGridLayout(pnlVertMet);
  vert->setContentsMargins(4, 0, 4, 0);
  edAH = metricRow(vert, 0, "AH", "edAH", "lblValueAH", lblValueAH, pnlVertMet);
  edTSB = metricRow(vert, 1, "TSB", "edTSB", "lblValueTSB", lblValueTSB, pnlVertMet);
  edBSB = metricRow(vert, 2, "BSB", "edBSB", "lblValueBSB", lblValueBSB, pnlVertMet);
  vert->setColumnStretch(2, 1);
  // The two grids share their caption and value columns so the rows line up.
  const int captionWidth = fontMetrics().horizontalAdvance(QStringLiteral("Unicode name")) + 8;
  const int valueWidth = fontMetrics().horizontalAdvance(QStringLiteral("-00000")) + 4;
  for (QGridLayout* grid : {top, vert}) {
    grid->setColumnMinimumWidth(0, captionWidth);
    grid->setColumnMinimumWidth(1, valueWidth);
  }

  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  auto* bottom = new QGridLayout(pnlBottom);
  bottom->setContentsMargins(4, 0, 4, 4);
  cbTagGlyph = new QComboBox(pnlBottom);
  cbTagGlyph->setObjectName(QStringLiteral("cbTagGlyph"));
  cbTagLayer = new QComboBox(pnlBottom);
  cbTagLayer->setObjectName(QStringLiteral("cbTagLayer"));
  btnTagColor = makeButton("btnTagColor", "\u25A0", "Custom tag colour", pnlBottom);
  auto* tagRow = new QHBoxLayout();
  tagRow->addWidget(cbTagGlyph, 1);
  tagRow->addWidget(cbTagLayer, 1);
  tagRow->addWidget(btnTagColor);
  bottom->addWidget(caption("Tag", pnlBottom), 0, 0);
  bottom->addLayout(tagRow, 0, 1);
  lblGlyphNoteMultiple = makeLabel("lblGlyphNoteMultiple", QStringLiteral("(Multiple)"), pnlBottom);
  lblGlyphNoteMultiple->hide();
  auto* noteRow = new QHBoxLayout();
  noteRow->addWidget(caption("Note", pnlBottom));
  noteRow->addWidget(lblGlyphNoteMultiple);
  noteRow->addStretch(1);
  bottom->addLayout(noteRow, 1, 0, 1, 2);
  mmGlyphNote = new QPlainTextEdit(pnlBottom);
  mmGlyphNote->setObjectName(QStringLiteral("mmGlyphNote"));
  mmGlyphNote->setMaximumHeight(fontMetrics().height() * 5);
  bottom->addWidget(mmGlyphNote, 2, 0, 1, 2);

  // Explicit positions 0 to 2 put the panels ahead of whatever the base class already has in its
  // layout.
  layout->insertWidget(0, pnlTop);
  layout->insertWidget(1, pnlVertMet);
  layout->insertWidget(2, pnlBottom);

  // textChanged also fires on setText, so both checks run while SetData fills the edits, not just
  // while the user types.
  connect(edName, &QLineEdit::textChanged, this, [this] { ValidateName(); });
  connect(edCodePoints, &QLineEdit::textChanged, this, [this] { ValidateCodePoints(); });
  connect(btnGenerateName, &QToolButton::clicked, this, [this] {
    if (OnGenerateName) OnGenerateName();
  });
  connect(btnGenerateCodePoint, &QToolButton::clicked, this, [this] {
    if (OnGenerateCodePoint) OnGenerateCodePoint();
  });
  connect(btnSelectCodepoint, &QToolButton::clicked, this, [this] { SelectCodePoint(); });
  connect(btnTagColor, &QToolButton::clicked, this, [this] { PickTagColor(); });
  for (QComboBox* combo : {cbGlyphType, cbTagGlyph, cbTagLayer})
    connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this, combo] {
      if (fUpdating) return;
      combo->setProperty("modified", true);
      // Refreshes the calculated text and the component count at once, before the new type is
      // committed. Item 0 maps to gotAuto, and item 3 to enum value 2.
      if (combo == cbGlyphType)
        ShowGlyphType(combo->currentIndex() == 0 ? TGlyphOpenTypeType::gotAuto
                                                 : static_cast<TGlyphOpenTypeType>(combo->currentIndex() - 1));
    });
  connect(seLigaCompCount, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
    // valueChanged fires for setValue and for clamping by setMinimum as well, so without the
    // fUpdating test a mere refresh would look like an edit.
    if (!fUpdating) seLigaCompCount->setProperty("modified", true);
  });
  // Stays disabled until SetData finds a layer to show.
  setEnabled(false);
}

TGlyphPropertiesFrame::~TGlyphPropertiesFrame() = default;

// Translates the selected item back to the enum: no selection gives gotUnassigned, item 0 gives
// gotAuto, and item n gives value n - 1. CommitField never commits index -1, so a "Multiple"
// display is not written back as unassigned.
TGlyphOpenTypeType TGlyphPropertiesFrame::GetOTType() const {
  const int item = cbGlyphType->currentIndex();
  if (item < 0) return TGlyphOpenTypeType::gotUnassigned;
  if (item == 0) return TGlyphOpenTypeType::gotAuto;
  return static_cast<TGlyphOpenTypeType>(item - 1);
}

// An empty hint clears the error by hiding the button; any other text becomes its tooltip and
// shows it. An edit without a matching "Error" button is silently ignored.
void TGlyphPropertiesFrame::SetError(QLineEdit* aEdit, const std::string& aHint) {
  auto* button = findChild<QToolButton*>(aEdit->objectName() + QStringLiteral("Error"));
  if (!button) return;
  button->setToolTip(PropertiesText(aHint));
  button->setVisible(!aHint.empty());
}

bool TGlyphPropertiesFrame::ErrorShown(const QLineEdit* aEdit) const {
  auto* button = findChild<QToolButton*>(aEdit->objectName() + QStringLiteral("Error"));
  // isHidden reports the button's own explicit state. isVisible would also be false whenever a
  // parent panel is hidden, such as pnlVertMet, and would then lose the error.
  return button && !button->isHidden();
}

std::string TGlyphPropertiesFrame::ErrorHint(const QLineEdit* aEdit) const {
  auto* button = findChild<QToolButton*>(aEdit->objectName() + QStringLiteral("Error"));
  return button ? button->toolTip().toStdString() : std::string();
}

// Fills one metric row from the shown layer's number and the combined expression of the selection.
// The number is set first and stays in view for interpolated layers, whose edit is disabled and
// shows a fixed word in place of an expression.
void TGlyphPropertiesFrame::ShowMetric(QLineEdit* aEdit, QLabel* aLabel, bool aInterpolated, int32_t aValue,
                                       const TCombinedPairStringInteger& aPair) {
  aLabel->setText(QString::number(aValue));
  aEdit->setPlaceholderText(QString());
  if (aInterpolated) {
    aEdit->setEnabled(false);
    aEdit->setText(QStringLiteral("Interpolated"));
    return;
  }
  switch (aPair.fCombined) {
    // No value to show, so the number set above is replaced by dashes and the edit is locked.
    case TCombinedProperty::cpNone:
      aEdit->setEnabled(false);
      aEdit->clear();
      aLabel->setText(QStringLiteral("--"));
      break;
    case TCombinedProperty::cpSingle:
    case TCombinedProperty::cpSame:
      aEdit->setEnabled(true);
      aEdit->setText(PropertiesText(aPair.fValStr.fValue));
      break;
    case TCombinedProperty::cpMultiple:
      aEdit->setEnabled(true);
      // The pair carries two states, one for the whole and one for its string part. Values may
      // differ while the expression text is shared, and then that text is still shown; the
      // "Multiple" placeholder appears only when the strings themselves differ.
      if (aPair.fValStr.fCombined == TCombinedProperty::cpMultiple) {
        aEdit->clear();
        aEdit->setPlaceholderText(kMultipleHint);
      } else {
        aEdit->setText(PropertiesText(aPair.fValStr.fValue));
      }
      break;
  }
  // Marks the edit as untouched, so CommitField does not write the displayed text back.
  aEdit->setModified(false);
}

// Shows a type together with what the glyph itself calculates. In automatic mode the label names
// the calculated type, such as "Ligature (3)", and the count box is hidden. With an explicit type
// the count box is visible only for ligatures. Without a glyph the calculated values fall back to
// gotUnassigned and 0.
void TGlyphPropertiesFrame::ShowGlyphType(TGlyphOpenTypeType aType) {
  TGlyphContainer* glyph = fActiveFormInfo ? fActiveFormInfo->SelectedGlyph() : nullptr;
  const TGlyphOpenTypeType calculated = glyph ? glyph->OTTypeCalc() : TGlyphOpenTypeType::gotUnassigned;
  const int32_t calculatedCount = glyph ? glyph->LigaCompCountCalc() : 0;
  // A counter and not a flag, because SetData calls this while it is already updating; leaving
  // here must not end the outer update.
  ++fUpdating;
  if (aType == TGlyphOpenTypeType::gotAuto) {
    cbGlyphType->setCurrentIndex(0);
    std::string text = kGlyphTypeNames[static_cast<int>(calculated)];
    if (calculated == TGlyphOpenTypeType::gotLigature) text = Format("%s (%d)", {text, calculatedCount});
    lblComponent->setText(PropertiesText(text));
    seLigaCompCount->hide();
  } else {
    cbGlyphType->setCurrentIndex(static_cast<int>(aType) + 1);
    const bool ligature = aType == TGlyphOpenTypeType::gotLigature;
    // The calculated count appears only where it differs from the stored one: stored 2 and
    // calculated 3 shows "(3)" beside the box, while equal counts show nothing.
    if (ligature && glyph && glyph->LigaCompCount() != calculatedCount)
      lblComponent->setText(PropertiesText(Format("(%d)", {calculatedCount})));
    else
      lblComponent->clear();
    seLigaCompCount->setVisible(ligature);
    // Undoes the "Multiple" setup that SetData may have left for an earlier selection, where -1
    // was the minimum and had a special text.
    seLigaCompCount->setSpecialValueText(QString());
    seLigaCompCount->setMinimum(0);
    if (ligature && glyph) seLigaCompCount->setValue(glyph->LigaCompCount());
  }
  --fUpdating;
}

// Rebuilds a tag list as "No ..." at item 0 followed by the font's tags, so tag i sits at item i +
// 1. CommitField subtracts the same offset.
void TGlyphPropertiesFrame::FillTagBox(QComboBox* aBox, const std::string& aWord, const TCombinedTag& aTag) {
  aBox->clear();
  aBox->addItem(PropertiesText("No " + aWord));
  TTrueTypeFontManager* manager = fActiveFormInfo ? fActiveFormInfo->FontManager() : nullptr;
  if (manager) {
    const TTagSettings& tags = manager->FontContainer().Tags();
    for (int i = 0; i < tags.Count(); ++i) aBox->addItem(PropertiesText(tags.Items(i).TagDescription()));
  }
  aBox->setPlaceholderText(QString());
  if (aTag.fTag == TCombinedProperty::cpMultiple) {
    // With no current item the box shows its placeholder. CommitField also skips index -1, so
    // mixed tags stay untouched until the user picks an entry.
    aBox->setCurrentIndex(-1);
    aBox->setPlaceholderText(kMultipleHint);
    return;
  }
  switch (aTag.fTagType) {
    case TTagType::ttNone: aBox->setCurrentIndex(0); break;
    case TTagType::ttCustom:
      aBox->setCurrentIndex(-1);
      aBox->setPlaceholderText(QStringLiteral("Custom"));
      break;
    case TTagType::ttIndex: aBox->setCurrentIndex(aTag.fTagIndex + 1); break;
  }
  // A valid tag index wins over the tag type handled above: index 2 selects item 3 and removes a
  // "Custom" placeholder.
  if (aTag.fTagIndex >= 0) {
    aBox->setCurrentIndex(aTag.fTagIndex + 1);
    aBox->setPlaceholderText(QString());
  }
}

// Reloads every control for the current glyph, or empties them if there is no glyph or manager. It
// keeps a pointer to aInfo, which must therefore outlive its use by this frame. Name and code
// points come from the one selected glyph, while type, tags, note and expressions come from the
// combined properties and can read "Multiple".
void TGlyphPropertiesFrame::SetData(TActiveFormInfo& aInfo) {
  CountSetData();
  ++fUpdating;
  // Must be set before any edit is filled, since setText runs ValidateName and ValidateCodePoints
  // straight away and both read this pointer.
  fActiveFormInfo = &aInfo;
  TTrueTypeFontManager* manager = aInfo.FontManager();
  TGlyphContainer* glyph = aInfo.SelectedGlyph();
  TGlyphLayerNew* layer = manager && glyph ? ShownGlyphLayer(*manager, *glyph, fLayerInstance) : nullptr;
  if (!layer) fLayerInstance.reset();
  if (isEnabled() != (layer != nullptr)) setEnabled(layer != nullptr);
  SetError(edCodePoints, {});
  // metrics, labels, values and pairs are parallel arrays, and their index is also cast to
  // TExpressionDestination below. Reordering one means reordering all of them in line with that
  // enum.
  QLineEdit* metrics[] = {edLSB, edRSB, edAW, edTSB, edBSB, edAH};
  QLabel* labels[] = {lblValueLSB, lblValueRSB, lblValueAW, lblValueTSB, lblValueBSB, lblValueAH};
  // Drops marks left from the previous glyph, so that a choice not yet committed cannot be applied
  // to the new one.
  for (QComboBox* combo : {cbGlyphType, cbTagGlyph, cbTagLayer}) combo->setProperty("modified", false);
  seLigaCompCount->setProperty("modified", false);
  if (glyph && manager) {
    edName->setText(PropertiesText(glyph->Name()));
    TCharacterSelection codePoints = glyph->CodePoints();
    edCodePoints->setText(PropertiesText(codePoints.ToStringEx(true)));
    std::string unicodeName = glyph->ReleaseName() + " - ";
    TCharacterSelection typed;
    // Reads the code points back from the text just shown and describes only the first one. The
    // non-throwing parser is used because the edit may be empty or not parse.
    if (typed.TryAssignCharactersEx(edCodePoints->text().toStdString()) && typed.Count() > 0)
      unicodeName += UnicodeNames().GetCharacterDescription(typed.Items().front(), false);
    lblUnicodeName->setText(PropertiesText(unicodeName));
    const TCombinedGlyphProperties combined = manager->CalcCombinedGlyphProperties();
    if (combined.fCombinedOTType == TCombinedProperty::cpMultiple) {
      cbGlyphType->setCurrentIndex(-1);
      cbGlyphType->setPlaceholderText(kMultipleHint);
      lblComponent->clear();
      seLigaCompCount->hide();
    } else {
      cbGlyphType->setPlaceholderText(QString());
      ShowGlyphType(combined.fOTType);
    }
    FillTagBox(cbTagGlyph, "Glyph Tag", combined.fTagGlyph);
    FillTagBox(cbTagLayer, "Layer Tag", combined.fTagLayer);
    if (combined.fNote.fCombined != TCombinedProperty::cpMultiple) {
      mmGlyphNote->setPlainText(PropertiesText(combined.fNote.fValue));
      lblGlyphNoteMultiple->hide();
    } else {
      mmGlyphNote->clear();
      lblGlyphNoteMultiple->show();
    }
    // setPlainText and clear are not user edits; resetting the document's flag lets CommitField
    // react to typing alone.
    mmGlyphNote->document()->setModified(false);
    // Has to come after ShowGlyphType, which resets the minimum to 0 and sets a real count. The
    // minimum is lowered first because setValue clamps to the range, and QSpinBox shows the
    // special text only at its minimum. CommitField ignores the resulting -1.
    if (combined.fOTType == TGlyphOpenTypeType::gotLigature && combined.fOTComp.fCombined == TCombinedProperty::cpMultiple) {
      seLigaCompCount->setMinimum(-1);
      seLigaCompCount->setSpecialValueText(kMultipleHint);
      seLigaCompCount->setValue(-1);
    }
    // Counts as interpolated only if the selection agrees on one value and that value is true; a
    // mixed selection keeps its edits usable.
    const bool interpolated = HoldsOneValue(combined.fInterpolated.fCombined) && combined.fInterpolated.fValue;
    TOutlineMetrics& m = layer->Metrics();
    const int32_t values[] = {m.IntValueLSBSlanted(), m.IntValueRSBSlanted(), m.IntValueAW(),
                              m.IntValueTSB(),        m.IntValueBSB(),        m.IntValueAH()};
    const TCombinedPairStringInteger* pairs[] = {&combined.fLSB, &combined.fRSB, &combined.fAW,
                                                 &combined.fTSB, &combined.fBSB, &combined.fAH};
    const bool master = layer->IsMaster();
    for (int i = 0; i < 6; ++i) {
      ShowMetric(metrics[i], labels[i], interpolated, values[i], *pairs[i]);
      // Expressions are checked only on master layers; on other layers the warning is always
      // cleared.
      const bool invalid = master && !m.ExpressionValid(static_cast<TExpressionDestination>(i));
      SetError(metrics[i], invalid ? "Invalid expression" : "");
    }
  } else {
    edName->clear();
    edCodePoints->clear();
    lblUnicodeName->clear();
    cbGlyphType->setCurrentIndex(-1);
    cbGlyphType->setPlaceholderText(QString());
    lblComponent->clear();
    seLigaCompCount->hide();
    for (QComboBox* combo : {cbTagGlyph, cbTagLayer}) {
      combo->clear();
      combo->setPlaceholderText(QString());
    }
    mmGlyphNote->clear();
    lblGlyphNoteMultiple->hide();
    for (int i = 0; i < 6; ++i) {
      metrics[i]->clear();
      metrics[i]->setPlaceholderText(QString());
      SetError(metrics[i], {});
      labels[i]->setText(QStringLiteral("--"));
    }
  }
  edName->setModified(false);
  edCodePoints->setModified(false);
  // The vertical metrics are filled in either way and only their panel is hidden when the font has
  // none.
  pnlVertMet->setVisible(manager && manager->FontContainer().IncludesVertical());
  --fUpdating;
  // Called explicitly because textChanged does not fire when the new name equals the text already
  // in the edit, yet the verdict can differ for another glyph or font.
  ValidateName();
}

// Checks the typed name for being empty, for double quotes and for use by another glyph, and stops
// at the first problem. The result only sets the warning button; CommitField does not consult it.
void TGlyphPropertiesFrame::ValidateName() {
  TGlyphContainer* glyph = fActiveFormInfo ? fActiveFormInfo->SelectedGlyph() : nullptr;
  TTrueTypeFontManager* manager = fActiveFormInfo ? fActiveFormInfo->FontManager() : nullptr;
  if (!glyph || !manager) {
    SetError(edName, {});
    return;
  }
  const std::string name = edName->text().toStdString();
  if (name.empty()) return SetError(edName, "Glyph name should not be empty");
  if (name.find('"') != std::string::npos)
    return SetError(edName, "Double quotation marks are not allowed in the glyph name");
  const int32_t other = manager->FontContainer().GlyphIndexByName(name);
  // A negative index means that the name is free. The glyph's own index is accepted, otherwise an
  // unchanged name would be reported as a duplicate.
  if (other >= 0 && other != glyph->GlyphIndex())
    return SetError(edName, "This name is also used by glyph " + std::to_string(other));
  SetError(edName, {});
}

// Parses the typed text and looks up each code point's present owner, so conflicts show before the
// edit is committed. An empty selection gives no conflicts.
void TGlyphPropertiesFrame::ValidateCodePoints() {
  TGlyphContainer* glyph = fActiveFormInfo ? fActiveFormInfo->SelectedGlyph() : nullptr;
  TTrueTypeFontManager* manager = fActiveFormInfo ? fActiveFormInfo->FontManager() : nullptr;
  if (!glyph || !manager) return SetError(edCodePoints, {});
  TCharacterSelection typed;
  try {
    typed.AssignCharactersEx(edCodePoints->text().toStdString());
  } catch (const ECharacterSelectionException& e) {
    return SetError(edCodePoints, e.what());
  } catch (const std::exception&) {
    return SetError(edCodePoints, "Invalid code-point(s)");
  }
  // Without this, a code point typed twice would count as two conflicts and give the plural
  // message instead of naming the owning glyph.
  typed.SortAndRemoveDuplicates();
  std::vector<std::pair<int32_t, TGlyphContainer*>> taken;
  for (int32_t codePoint : typed.Items()) {
    TGlyphContainer* owner = nullptr;
    if (manager->FontContainer().GlyphByCodepoint(codePoint, owner) && owner && owner != glyph)
      taken.emplace_back(codePoint, owner);
  }
  // One conflict names the code point and its owner; with three the hint is just "3 code-points
  // are already mapped to other glyphs."
  if (taken.size() == 1)
    return SetError(edCodePoints, Format("Code-point (%s) is already mapped to glyph (%s).",
                                         {CodePointNotation(taken[0].first), taken[0].second->DisplayName()}));
  if (taken.size() > 1)
    return SetError(edCodePoints,
                    std::to_string(taken.size()) + " code-points are already mapped to other glyphs.");
  SetError(edCodePoints, {});
}

// Writes the value of one control to the font if the user changed it. True means that the control
// belongs to this frame and was handled, even when nothing had changed; false means an unknown
// control, no manager or glyph, or an update in progress. Each branch syncs the form info first,
// so that the manager's action follows the current glyph or selection.
bool TGlyphPropertiesFrame::CommitField(QWidget* aControl) {
  TTrueTypeFontManager* manager = fActiveFormInfo ? fActiveFormInfo->FontManager() : nullptr;
  if (!manager || !fActiveFormInfo->SelectedGlyph() || fUpdating) return false;
  TActiveFormInfo& info = *fActiveFormInfo;
  // Tests and clears the mark in one go, so a second commit of the same edit does nothing.
  auto editChanged = [](QLineEdit* aEdit) {
    if (!aEdit->isModified()) return false;
    aEdit->setModified(false);
    return true;
  };
  auto comboChanged = [](QComboBox* aCombo) {
    // Index -1 means a placeholder such as "Multiple" is showing, which is no value to commit. The
    // mark is cleared in that case too.
    const bool changed = aCombo->property("modified").toBool() && aCombo->currentIndex() >= 0;
    aCombo->setProperty("modified", false);
    return changed;
  };
  if (aControl == edName) {
    if (editChanged(edName)) {
      info.SyncSelectedGlyph();
      manager->ActionGlyphPropertyChange(TGlyphProperty::gpName, edName->text().toStdString());
    }
    return true;
  }
  if (aControl == edCodePoints) {
    if (editChanged(edCodePoints)) {
      info.SyncSelectedGlyph();
      manager->ActionGlyphCodepointsChange(edCodePoints->text().toStdString());
    }
    return true;
  }
  if (aControl == cbGlyphType) {
    if (comboChanged(cbGlyphType)) {
      info.SyncActiveSelection();
      manager->ActionGlyphType(GetOTType());
    }
    return true;
  }
  if (aControl == seLigaCompCount) {
    // The value -1 stands for "Multiple" and is never sent to the manager.
    if (seLigaCompCount->property("modified").toBool() && seLigaCompCount->value() >= 0) {
      seLigaCompCount->setProperty("modified", false);
      info.SyncSelectedGlyph();
      manager->ActionGlyphPropertyChange(TGlyphProperty::gpLigaCount, seLigaCompCount->value());
    }
    return true;
  }
  // Metrics are passed on as text, not as numbers, so expressions reach the manager as typed.
  const std::pair<QLineEdit*, TGlyphProperty> metrics[] = {
      {edLSB, TGlyphProperty::gpLSB}, {edRSB, TGlyphProperty::gpRSB}, {edAW, TGlyphProperty::gpAW},
      {edTSB, TGlyphProperty::gpTSB}, {edBSB, TGlyphProperty::gpBSB}, {edAH, TGlyphProperty::gpAH}};
  for (const auto& [edit, property] : metrics) {
    if (aControl != edit) continue;
    if (editChanged(edit)) {
      info.SyncActiveSelection();
      manager->ActionLayerPropertyChange(property, edit->text().toStdString());
    }
    return true;
  }
  if (aControl == cbTagGlyph || aControl == cbTagLayer) {
    auto* combo = static_cast<QComboBox*>(aControl);
    if (comboChanged(combo)) {
      info.SyncActiveSelection();
      // Reverses the offset of FillTagBox: the "No ..." item gives -1 and the first tag gives 0.
      // The two boxes differ only in their target, glyphs or all layers.
      manager->ActionGlyphTagIndex(combo->currentIndex() - 1, false,
                                   combo == cbTagGlyph ? TSelectionTarget::stGlyphs : TSelectionTarget::stAllLayers);
    }
    return true;
  }
  if (aControl == mmGlyphNote) {
    if (mmGlyphNote->document()->isModified()) {
      mmGlyphNote->document()->setModified(false);
      info.SyncActiveSelection();
      manager->ActionGlyphPropertyChange(TGlyphProperty::gpNote, mmGlyphNote->toPlainText().toStdString());
    }
    return true;
  }
  return false;
}

// Lets the OnSelectCharacter callback choose a character, starting from the first typed code
// point, or from -1 if the text is empty or does not parse. The choice goes straight to the
// manager, without passing through the edit and CommitField, and is sent as the only code point.
void TGlyphPropertiesFrame::SelectCodePoint() {
  TTrueTypeFontManager* manager = fActiveFormInfo ? fActiveFormInfo->FontManager() : nullptr;
  if (!manager || !OnSelectCharacter) return;
  TCharacterSelection typed;
  int32_t preselected = -1;
  if (typed.TryAssignCharactersEx(edCodePoints->text().toStdString()) && typed.Count() > 0)
    preselected = typed.Items().front();
  const int32_t chosen = OnSelectCharacter(preselected);
  // A negative result means that nothing was chosen, and the font stays unchanged.
  if (chosen < 0) return;
  fActiveFormInfo->SyncSelectedGlyph();
  manager->ActionGlyphCodepointsChange(CodePointNotation(chosen));
}

void TGlyphPropertiesFrame::PickTagColor() {
  TTrueTypeFontManager* manager = fActiveFormInfo ? fActiveFormInfo->FontManager() : nullptr;
  if (!manager) return;
  const QColor color = QColorDialog::getColor(QColor(0, 0, 128), this);
  // QColorDialog returns an invalid colour when the user cancels.
  if (!color.isValid()) return;
  fActiveFormInfo->SyncActiveSelection();
  // Packs the colour as opaque ARGB, with alpha fixed at 0xFF: red 255, green 128, blue 0 gives
  // 0xFFFF8000.
  const TAlphaColor argb = 0xFF000000u | (static_cast<TAlphaColor>(color.red()) << 16) |
                           (static_cast<TAlphaColor>(color.green()) << 8) | static_cast<TAlphaColor>(color.blue());
  // When the form info reports a glyph, the colour goes to the active layer; otherwise it goes to
  // the glyphs.
  manager->ActionGlyphTagCustom(argb, fActiveFormInfo->IsGlyph() ? TSelectionTarget::stActiveLayer
                                                                 : TSelectionTarget::stGlyphs);
}

}  // namespace vf
