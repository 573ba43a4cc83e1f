/*
 * Converts PANOSE values between ten numeric digits, list items and a dash-separated text, and
 * runs the section of the font properties frame that shows and edits them. Digit 1, the family
 * kind, decides what digits 2 to 10 mean, so it selects their captions and name lists. ShowPanose
 * rebuilds the lists when the kind changes and then shows the combined values;
 * DeterminePanoseChange goes the other way and turns a list choice or the typed text into a change
 * record. Both directions rely on the item index in each list being the digit's value.
 */
#include "ui/overview/panoseeditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <array>
#include <vector>

#include "fontdata/combinedproperties.h"
#include "foundation/appsettings.h"
#include "ui/overview/combinedfields.h"
#include "ui/overview/fontpropertiesframe.h"

namespace vf {

namespace {

using TPanoseNames = std::vector<const char*>;

// In this and the other name lists the position plus 2 is the digit's value, as 0 and 1 are the
// same for every digit and are added by PanoseDigitItems. "Book" at position 3 is therefore value
// 5, and inserting or reordering names changes what gets stored. Kinds 2 and 4 share this list for
// digit 3.
const TPanoseNames& PanoseWeightNames() {
  static const TPanoseNames names{"Very Light", "Light", "Thin", "Book", "Medium", "Demi", "Bold", "Heavy", "Black",
                                  "Extra Black"};
  return names;
}

// Used for digit 5 of kind 2 and digit 6 of kind 3. Kind 4 has a list of its own that starts with
// the same eight names and adds four.
const TPanoseNames& PanoseContrastNames() {
  static const TPanoseNames names{"None", "Very Low", "Low", "Medium Low", "Medium", "Medium High", "High", "Very High"};
  return names;
}

// Digit 2 of kind 2. The serif list of kind 4 repeats these fourteen names and adds "Script" as
// value 16.
const TPanoseNames& PanoseSerifNames() {
  static const TPanoseNames names{"Cove", "Obtuse Cove", "Square Cove", "Obtuse Square Cove", "Square", "Thin", "Oval",
                                  "Exaggerated", "Triangle", "Normal Sans", "Obtuse Sans", "Perpendicular Sans",
                                  "Flared", "Rounded"};
  return names;
}

// Digit 4 of kinds 3 and 5, where monospaced is value 3; in kind 2 it is value 9 of the proportion
// digit.
const TPanoseNames& PanoseSpacingNames() {
  static const TPanoseNames names{"Proportional Spaced", "Monospaced"};
  return names;
}

// Shared by digits 6 to 10 of kind 5, which differ only in the character their caption names.
const TPanoseNames& PanoseSymbolAspectNames() {
  static const TPanoseNames names{"No Width", "Exceptionally Wide", "Super Wide", "Very Wide", "Wide", "Normal",
                                  "Narrow", "Very Narrow"};
  return names;
}

// For digits without names of their own, which then offer just "Any" and "No Fit".
const TPanoseNames& PanoseEmptyNames() {
  static const TPanoseNames names;
  return names;
}

// Names of digits 2 to 10 for kinds 2 to 5.
const TPanoseNames& PanoseNames(int aKind, int aDigit) {
  // The lists are static because the tables below keep their addresses and the function returns
  // references to them.
  static const TPanoseNames latinStroke{"No Variation", "Gradual/ Diagonal", "Gradual/ Transitional", "Gradual/ Vertical",
                                        "Gradual/ Horizontal", "Rapid/ Vertical", "Rapid/ Horizontal",
                                        "Instant/ Vertical", "Instant/ Horizontal"};
  static const TPanoseNames latinArms{"Straight Arms/ Horizontal", "Straight Arms/ Wedge", "Straight Arms/ Vertical",
                                      "Straight Arms/ Single Serif", "Straight Arms/ Double Serif",
                                      "Non-Straight/ Horizontal", "Non-Straight/ Wedge", "Non-Straight/ Vertical",
                                      "Non-Straight/ Single Serif", "Non-Straight/ Double Serif"};
  static const TPanoseNames latinLetterform{"Normal/ Contact",   "Normal/ Weighted",   "Normal/ Boxed",
                                            "Normal/ Flattened", "Normal/ Rounded",    "Normal/ Off Center",
                                            "Normal/ Square",    "Oblique/ Contact",   "Oblique/ Weighted",
                                            "Oblique/ Boxed",    "Oblique/ Flattened", "Oblique/ Rounded",
                                            "Oblique/ Off Center", "Oblique/ Square"};
  static const TPanoseNames latinMidline{"Standard/ Trimmed", "Standard/ Pointed", "Standard/ Serifed",
                                         "High/ Trimmed",     "High/ Pointed",     "High/ Serifed",
                                         "Constant/ Trimmed", "Constant/ Pointed", "Constant/ Serifed",
                                         "Low/ Trimmed",      "Low/ Pointed",      "Low/ Serifed"};
  static const TPanoseNames latinXHeight{"Constant/ Small",  "Constant/ Standard", "Constant/ Large",
                                         "Ducking/ Small",   "Ducking/ Standard",  "Ducking/ Large"};
  static const TPanoseNames latinProportion{"Old Style", "Modern",        "Even Width",     "Extended",
                                            "Condensed", "Very Extended", "Very Condensed", "Monospaced"};
  static const TPanoseNames handTool{"Flat Nib", "Pressure Point", "Engraved", "Ball (Round Cap)", "Brush", "Rough",
                                     "Felt Pen/ Brush Tip", "Wild Brush - Drips a lot"};
  static const TPanoseNames handWeight{"Very Light", "Light", "Thin", "Book", "Medium", "Demi", "Bold", "Heavy", "Black",
                                       "Extra Black (Nord)"};
  static const TPanoseNames handAspect{"Very Condensed", "Condensed", "Normal", "Expanded", "Very Expanded"};
  static const TPanoseNames handTopology{"Roman Disconnected",      "Roman Trailing",      "Roman Connected",
                                         "Cursive Disconnected",    "Cursive Trailing",    "Cursive Connected",
                                         "Blackletter Disconnected", "Blackletter Trailing", "Blackletter Connected"};
  static const TPanoseNames handForm{"Upright/ No Wrapping",      "Upright/ Some Wrapping",     "Upright/ More Wrapping",
                                     "Upright/ Extreme Wrapping", "Oblique/ No Wrapping",       "Oblique/ Some Wrapping",
                                     "Oblique/ More Wrapping",    "Oblique/ Extreme Wrapping",  "Exaggerated/ No Wrapping",
                                     "Exaggerated/ Some Wrapping", "Exaggerated/ More Wrapping",
                                     "Exaggerated/ Extreme Wrapping"};
  static const TPanoseNames handFinials{"None/ No loops",    "None/ Closed loops",    "None/ Open loops",
                                        "Sharp/ No loops",   "Sharp/ Closed loops",   "Sharp/ Open loops",
                                        "Tapered/ No loops", "Tapered/ Closed loops", "Tapered/ Open loops",
                                        "Round/ No loops",   "Round/ Closed loops",   "Round/ Open loops"};
  static const TPanoseNames handXAscent{"Very Low", "Low", "Medium", "High", "Very High"};
  static const TPanoseNames decoClass{"Derivative",  "Non-standard Topology", "Non-standard Elements",
                                      "Non-standard Aspect", "Initials", "Cartoon", "Picture Stems", "Ornamented",
                                      "Text and Background", "Collage", "Montage"};
  static const TPanoseNames decoAspect{"Super Condensed", "Very Condensed", "Condensed",      "Normal",
                                       "Extended",        "Very Extended",  "Super Extended", "Monospaced"};
  static const TPanoseNames decoContrast{"None",   "Very Low",  "Low",            "Medium Low",
                                         "Medium", "Medium High", "High",         "Very High",
                                         "Horizontal Low", "Horizontal Medium", "Horizontal High", "Broken"};
  static const TPanoseNames decoSerif{"Cove",        "Obtuse Cove", "Square Cove",  "Obtuse Square Cove", "Square",
                                      "Thin",        "Oval",        "Exaggerated",  "Triangle",           "Normal Sans",
                                      "Obtuse Sans", "Perpendicular Sans", "Flared", "Rounded",           "Script"};
  static const TPanoseNames decoTreatment{"None - Standard Solid Fill", "White/ No Fill", "Patterned Fill",
                                          "Complex Fill", "Shaped Fill", "Drawn/ Distressed"};
  static const TPanoseNames decoLining{"None", "Inline", "Outline", "Engraved (Multiple Lines)", "Shadow", "Relief",
                                       "Backdrop"};
  static const TPanoseNames decoTopology{"Standard",         "Square",          "Multiple Segment",
                                         "Deco (E,M,S) Waco midlines", "Uneven Weighting", "Diverse Arms",
                                         "Diverse Forms",    "Lombardic Forms", "Upper Case in Lower Case",
                                         "Implied Topology", "Horseshoe E and A", "Cursive", "Blackletter",
                                         "Swash Variance"};
  static const TPanoseNames decoRange{"Extended Collection", "Literals", "No Lower Case", "Small Caps"};
  static const TPanoseNames symbolKind{"Montages", "Pictures", "Shapes",  "Scientific", "Music",           "Expert",
                                       "Patterns", "Boarders", "Icons",   "Logos",      "Industry specific"};
  // Each table holds the lists of digits 2 to 10 in order, so digit d is at d - 2. Nothing checks
  // the digit here: the caller must pass 2 to 10. A kind outside 2 to 5, including the -1 for
  // differing kinds, gets the empty list.
  switch (aKind) {
    // Kind 2, digit 4 reads position 2, the proportion list, where "Monospaced" at position 7 is
    // value 9; this is the pair the note in the section recommends.
    case 2: {
      static const std::array<const TPanoseNames*, 9> digits{&PanoseSerifNames(),    &PanoseWeightNames(), &latinProportion,
                                                             &PanoseContrastNames(), &latinStroke,         &latinArms,
                                                             &latinLetterform,       &latinMidline,        &latinXHeight};
      return *digits[static_cast<size_t>(aDigit - 2)];
    }
    // Contrast is digit 6 here, not 5 as in kinds 2 and 4, because digit 5 holds the aspect ratio.
    case 3: {
      static const std::array<const TPanoseNames*, 9> digits{&handTool,     &handWeight, &PanoseSpacingNames(),
                                                             &handAspect,   &PanoseContrastNames(), &handTopology,
                                                             &handForm,     &handFinials, &handXAscent};
      return *digits[static_cast<size_t>(aDigit - 2)];
    }
    case 4: {
      static const std::array<const TPanoseNames*, 9> digits{&decoClass,     &PanoseWeightNames(), &decoAspect,
                                                             &decoContrast,  &decoSerif,           &decoTreatment,
                                                             &decoLining,    &decoTopology,        &decoRange};
      return *digits[static_cast<size_t>(aDigit - 2)];
    }
    // Digits 3 and 5 have captions for this kind but no named values.
    case 5: {
      static const std::array<const TPanoseNames*, 9> digits{
          &symbolKind,          &PanoseEmptyNames(),     &PanoseSpacingNames(),   &PanoseEmptyNames(),
          &PanoseSymbolAspectNames(), &PanoseSymbolAspectNames(), &PanoseSymbolAspectNames(),
          &PanoseSymbolAspectNames(), &PanoseSymbolAspectNames()};
      return *digits[static_cast<size_t>(aDigit - 2)];
    }
    default: return PanoseEmptyNames();
  }
}

}  // namespace

// Digit 1 has the same caption whatever the kind, so it stays readable when the kind is unknown.
// The rows must keep the order of the tables in PanoseNames: kind 3, digit 8 reads row 1, column
// 6, "Form", and the form list is at position 6 there.
QString PanoseDigitCaption(int aKind, int aDigit) {
  if (aDigit == 1) return QStringLiteral("Family Kind");
  static const char* const captions[4][9] = {
      {"Serif Style", "Weight", "Proportion", "Contrast", "Stroke Variation", "Arm Style", "Letterform", "Midline",
       "X-height"},
      {"Tool Kind", "Weight", "Spacing", "Aspect Ratio", "Contrast", "Topology", "Form", "Finials", "X-ascent"},
      {"Class", "Weight", "Aspect", "Contrast", "Serif Variant", "Treatment", "Lining", "Topology", "Range of Characters"},
      {"Kind", "Weight", "Spacing", "Aspect Ratio & Contrast", "Aspect R. of Char. 94", "Aspect R. of Char. 119",
       "Aspect R. of Char. 157", "Aspect R. of Char. 163", "Aspect R. of Char. 211"}};
  // Guards the array access below, and gives digits 2 to 10 a caption when the fonts have
  // different kinds.
  if (aKind < 2 || aKind > 5 || aDigit < 2 || aDigit > 10) return QStringLiteral("Undefined");
  return QString::fromLatin1(captions[aKind - 2][aDigit - 2]);
}

// Builds the items so that index and value agree, from 0 upwards without gaps. The names of digit
// 1 do not depend on aKind, so a kind can be chosen even when the current one is unknown.
QStringList PanoseDigitItems(int aKind, int aDigit, bool aHex) {
  static const TPanoseNames kinds{"Latin Text", "Latin Hand Written", "Latin Decorative", "Latin Symbol (Pictorial)"};
  const TPanoseNames& names = aDigit == 1 ? kinds : (aDigit >= 2 && aDigit <= 10 ? PanoseNames(aKind, aDigit) : PanoseEmptyNames());
  QStringList items;
  const auto add = [&](int aValue, const char* aName) {
    // Only the number follows aHex: value 10 of the serif style is "10 - Triangle" in decimal and
    // "A - Triangle" in hexadecimal.
    items << QStringLiteral("%1 - %2").arg(QString::number(aValue, aHex ? 16 : 10).toUpper(), QString::fromLatin1(aName));
  };
  add(0, "Any");
  add(1, "No Fit");
  for (size_t i = 0; i < names.size(); ++i) add(static_cast<int>(i) + 2, names[i]);
  return items;
}

// Digits count from 1 to 10 in the order of the text form; any other number gives 0.
uint8_t PanoseDigit(const TPanose& aPanose, int aDigit) {
  const uint8_t digits[] = {aPanose.FamilyType, aPanose.SerifStyle,      aPanose.Weight,   aPanose.Proportion,
                            aPanose.Contrast,   aPanose.StrokeVariation, aPanose.ArmStyle, aPanose.Letterform,
                            aPanose.Midline,    aPanose.XHeight};
  return aDigit >= 1 && aDigit <= 10 ? digits[aDigit - 1] : 0;
}

// Hexadecimal letters are lower case here, unlike in the list items; ParsePanoseText reads both.
QString PanoseText(const TPanose& aPanose, bool aHex) {
  QStringList fields;
  for (int digit = 1; digit <= 10; ++digit) fields << QString::number(PanoseDigit(aPanose, digit), aHex ? 16 : 10);
  return fields.join(QLatin1Char('-'));
}

// Reads the text form with the same base it was written in. Missing trailing fields count as 0, so
// "2-11" is valid and leaves digits 3 to 10 at 0. A field that is present but unreadable becomes 0
// and sets its bit in aBadFields, which may be null: errors in digits 2 and 4 give 2 + 8 = 10.
TPanose ParsePanoseText(const QString& aText, bool aHex, int* aBadFields) {
  // Surplus fields are glued back onto the tenth, so an eleventh number is not silently dropped:
  // "3" followed by "4" becomes "3-4", which fails to parse and marks digit 10.
  QStringList fields = aText.split(QLatin1Char('-'));
  while (fields.size() > 10) fields[9] += QLatin1Char('-') + fields.takeAt(10);
  uint8_t digits[10] = {};
  int bad = 0;
  for (int i = 0; i < 10; ++i) {
    const QString field = i < fields.size() ? fields[i] : QString();
    bool ok = false;
    int value = 0;
    value = field.trimmed().toInt(&ok, aHex ? 16 : 10);
    // Only a field beyond the end of the text is excused. An empty one between two dashes, as in
    // "2--5", has failed to parse and is marked bad.
    if (i >= fields.size()) {
      ok = true;
      value = 0;
    }
    // The range is that of the uint8_t the value is cast to. A negative number can only arise in
    // the tenth field, when an empty one is glued to a surplus "4" as "-4".
    if (!ok || value < 0 || value > 255) {
      bad |= 1 << i;
      value = 0;
    }
    digits[i] = static_cast<uint8_t>(value);
  }
  if (aBadFields) *aBadFields = bad;
  return {digits[0], digits[1], digits[2], digits[3], digits[4], digits[5], digits[6], digits[7], digits[8], digits[9]};
}

}  // namespace vf

// --- The PANOSE section of the instances page

namespace vf {

// Creates the controls without values; the lists stay empty until ShowPanose fills them. The
// labels and lists are indexed from 0, while digits and object names count from 1, so cbPanose[3]
// is digit 4 and is named "cbPanose4".
void TFontPropertiesFrame::BuildPanoseSection(QVBoxLayout* aColumn) {
  QVBoxLayout* section = AddSection(aColumn, QStringLiteral("pnlInstancesPanose"), QStringLiteral("PANOSE"),
                                    QStringLiteral("Show or hide Panose"));
  auto* note = new QLabel(QStringLiteral("Note: for monospaced fonts set Family Kind to 2 and Proportion to 9"), this);
  note->setWordWrap(true);
  section->addWidget(note);
  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  section->addLayout(grid);
  for (int i = 0; i < 10; ++i) {
    lblP[i] = new QLabel(i == 0 ? QStringLiteral("Family Kind") : QStringLiteral("Undefined"), this);
    cbPanose[i] = new QComboBox(this);
    cbPanose[i]->setObjectName(QStringLiteral("cbPanose%1").arg(i + 1));
    // Enough for the longest list without scrolling: the 15 serif names of kind 4 plus "Any" and
    // "No Fit".
    cbPanose[i]->setMaxVisibleItems(17);
    // The width follows the minimum length set below, not the longest name, so a change of kind
    // does not resize the column.
    cbPanose[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbPanose[i]->setMinimumContentsLength(10);
    grid->addWidget(lblP[i], i, 0);
    grid->addWidget(cbPanose[i], i, 1);
  }
  // A new family kind is applied at once, so the other lists follow it.
  connect(cbPanose[0], &QComboBox::activated, this, [this] { CommitPendingEdit(); });
  auto* valueRow = new QGridLayout;
  valueRow->setColumnStretch(1, 1);
  valueRow->addWidget(new QLabel(QStringLiteral("Value"), this), 0, 0);
  edInstancePanose = new QLineEdit(this);
  edInstancePanose->setObjectName(QStringLiteral("edInstancePanose"));
  valueRow->addWidget(edInstancePanose, 0, 1);
  cbHex = new QCheckBox(QStringLiteral("Show hexadecimal "), this);
  valueRow->addWidget(cbHex, 0, 2);
  section->addLayout(valueRow);
  connect(cbHex, &QCheckBox::clicked, this, [this](bool aChecked) {
    if (IsUpdatingUI()) return;
    fDisplayAsHex = AppSettings().PanoseValueHexadecimal = aChecked;
    // ShowPanose rebuilds the lists only when the kind differs from this field. It uses -1 for
    // differing kinds, so -2 forces a rebuild, which the item numbers need after a change of base.
    fPanoseKind = -2;
    // The refresh runs inside the update bracket because it sets controls without the user having
    // edited them.
    BeginUpdateUI();
    UpdateInstancesSelection(0);
    EndUpdateUI();
  });
}

// Shows the combined digits of the selection: first the lists for the kind, then the value text,
// then the chosen items. The array fixes the digit order that all the loops below rely on.
void TFontPropertiesFrame::ShowPanose(const TCombinedPanose& aPanose) {
  const TCombinedInteger* digits[] = {&aPanose.fFamilyType, &aPanose.fSerifStyle,      &aPanose.fWeight,
                                      &aPanose.fProportion, &aPanose.fContrast,        &aPanose.fStrokeVariation,
                                      &aPanose.fArmStyle,   &aPanose.fLetterform,      &aPanose.fMidline,
                                      &aPanose.fXHeight};
  // Without a single common kind, -1 leads to "Undefined" captions and unnamed values for digits 2
  // to 10.
  const int kind = HoldsOneValue(digits[0]->fCombined) ? digits[0]->fValue : -1;
  // Lists are refilled only for a new kind. Going from 2 to 4, for instance, turns digit 2 from
  // "Serif Style" into "Class" and replaces its names.
  if (kind != fPanoseKind) {
    fPanoseKind = kind;
    for (int i = 0; i < 10; ++i) {
      lblP[i]->setText(PanoseDigitCaption(kind, i + 1));
      cbPanose[i]->clear();
      cbPanose[i]->addItems(PanoseDigitItems(kind, i + 1, fDisplayAsHex));
    }
  }
  // A hint left by a rejected text no longer applies once the field shows the current value.
  SetErrorHint(edInstancePanose, {});
  if (HoldsOneValue(aPanose.fCombined)) {
    TPanose value;
    // Must list the fields in the same order as the digits array, since values are copied by
    // position.
    uint8_t* fields[] = {&value.FamilyType, &value.SerifStyle, &value.Weight,   &value.Proportion, &value.Contrast,
                         &value.StrokeVariation, &value.ArmStyle, &value.Letterform, &value.Midline, &value.XHeight};
    for (int i = 0; i < 10; ++i) *fields[i] = static_cast<uint8_t>(digits[i]->fValue);
    ShowCombinedText(edInstancePanose, aPanose.fCombined, PanoseText(value, fDisplayAsHex));
  } else {
    // A differing digit leaves the value text empty.
    TCombinedProperty state = aPanose.fCombined;
    // One differing digit is enough to mark the whole text as multiple, whatever state the
    // combined value itself has.
    for (const TCombinedInteger* digit : digits)
      if (digit->fCombined == TCombinedProperty::cpMultiple) state = TCombinedProperty::cpMultiple;
    ShowCombinedText(edInstancePanose, state, {});
  }
  // Has to come after the refill, which clears the lists and their selection. Each digit is shown
  // by its own state, so digits that agree stay visible even when the text is empty.
  for (int i = 0; i < 10; ++i) ShowCombinedItem(cbPanose[i], digits[i]->fCombined, digits[i]->fValue);
}

// Fills aData and returns true only if aControl belongs to this section and holds a usable value.
// A list sends one digit, the text field all ten.
bool TFontPropertiesFrame::DeterminePanoseChange(QWidget* aControl, TChangedFontData& aData) {
  for (int i = 0; i < 10; ++i) {
    if (aControl != cbPanose[i]) continue;
    // Index -1 means nothing is chosen, and cast to a digit it would not be a value.
    if (cbPanose[i]->currentIndex() < 0 || !cbPanose[i]->isEnabled()) return false;
    aData.FontProperty = TUniversalFontProperty::ufpInstancePanoseField;
    aData.PropertyType = TFontPropertyType::fptInteger;
    // The index is the value itself: item 9 of the fourth list gives ValueInteger 9 with Index 4,
    // the digit counted from 1.
    aData.ValueInteger = cbPanose[i]->currentIndex();
    aData.Index = i + 1;
    return true;
  }
  if (aControl != edInstancePanose) return false;
  const QString text = edInstancePanose->text().trimmed();
  // An empty text is what ShowPanose leaves for differing values, so it means no change. Parsed,
  // it would be reported as an error in digit 1.
  if (text.isEmpty() || !edInstancePanose->isEnabled()) return false;
  int bad = 0;
  // The base must be the one on display: "10" is ten in decimal but sixteen in hexadecimal.
  const TPanose panose = ParsePanoseText(text, fDisplayAsHex, &bad);
  // Unreadable or out-of-range digits send nothing and keep the value.
  if (bad != 0) {
    // Turns the mask into digit numbers counted from 1, so a mask of 10 is reported as "2, 4".
    QStringList digits;
    for (int i = 0; i < 10; ++i)
      if (bad & (1 << i)) digits << QString::number(i + 1);
    SetErrorHint(edInstancePanose, QStringLiteral("Not a number from 0 to 255 (digit %1)").arg(digits.join(QStringLiteral(", "))));
    return false;
  }
  // Removes the hint of an earlier failed attempt now that the text is readable.
  SetErrorHint(edInstancePanose, {});
  aData.FontProperty = TUniversalFontProperty::ufpInstancePanose;
  aData.PropertyType = TFontPropertyType::fptPanose;
  aData.ValuePanose = panose;
  return true;
}

}  // namespace vf
