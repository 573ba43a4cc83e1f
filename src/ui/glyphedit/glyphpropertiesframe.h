// The "Glyph Properties" tool panel: name, code points, Unicode name, layout
// type and ligature component count, glyph and layer tag, note and the
// active layer's metrics of the glyphs selected in the active window. Values
// that differ between the selected glyphs read "Multiple". Name and code
// points are checked as they are typed; the main window commits a field
// when the focus leaves it or on Enter (CommitField), one controller action
// per field.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "ui/glyphedit/toolpanels.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;
class QWidget;

namespace vf {

class TLayerInstance;
struct TCombinedPairStringInteger;
enum class TGlyphOpenTypeType : uint8_t;
struct TCombinedTag;

class TGlyphPropertiesFrame : public TToolPanelFrame {
  Q_OBJECT
public:
  explicit TGlyphPropertiesFrame(QWidget* aParent);
  ~TGlyphPropertiesFrame() override;
  void SetData(TActiveFormInfo& aInfo);
  // The glyph type chosen in the combo.
  TGlyphOpenTypeType GetOTType() const;
  // Commits aControl when it is one of the panel's fields (and a glyph is
  // selected); true when it was one.
  bool CommitField(QWidget* aControl);
  void ValidateName();
  void ValidateCodePoints();
  // The error button beside an edit and its hint.
  bool ErrorShown(const QLineEdit* aEdit) const;
  std::string ErrorHint(const QLineEdit* aEdit) const;

  // Generating a name or code points and the character dialog are the
  // shell's; the dialog gives the chosen code point or -1.
  std::function<void()> OnGenerateName;
  std::function<void()> OnGenerateCodePoint;
  std::function<int32_t(int32_t aPreselected)> OnSelectCharacter;

  QLineEdit *edName, *edCodePoints, *edLSB, *edRSB, *edAW, *edTSB, *edBSB, *edAH;
  QLabel *lblUnicodeName, *lblComponent, *lblValueLSB, *lblValueRSB, *lblValueAW, *lblValueTSB, *lblValueBSB,
      *lblValueAH, *lblGlyphNoteMultiple;
  QComboBox *cbGlyphType, *cbTagGlyph, *cbTagLayer;
  QSpinBox* seLigaCompCount;
  QPlainTextEdit* mmGlyphNote;
  QToolButton *btnGenerateName, *btnGenerateCodePoint, *btnSelectCodepoint, *btnTagColor;
  QWidget *pnlTop, *pnlVertMet, *pnlBottom;

private:
  void ShowMetric(QLineEdit* aEdit, QLabel* aLabel, bool aInterpolated, int32_t aValue,
                  const TCombinedPairStringInteger& aPair);
  void ShowGlyphType(TGlyphOpenTypeType aType);
  void FillTagBox(QComboBox* aBox, const std::string& aWord, const TCombinedTag& aTag);
  void SetError(QLineEdit* aEdit, const std::string& aHint);
  void SelectCodePoint();
  void PickTagColor();

  TActiveFormInfo* fActiveFormInfo = nullptr;
  std::unique_ptr<TLayerInstance> fLayerInstance;
  int fUpdating = 0;
  std::string fNoteShown;
};

}  // namespace vf
