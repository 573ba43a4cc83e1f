// The anchor dialogs. TFormAddAnchor asks for the class, type, component
// and position of a new anchor of one glyph in one master and refuses one
// that the glyph already has; TFormEditAnchor asks for a new position.
// Both keep X and Y to the signed 16 bits an anchor is stored in.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/ui/baseform.h"

namespace vf {

class TAnchorClass;
class TFontMaster;
class TGlyphContainer;
class TOpenTypeFeatureSet;

inline constexpr int kAnchorCoordinateMin = -32768;
inline constexpr int kAnchorCoordinateMax = 32767;

class TFormAddAnchor : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TFormAddAnchor(QWidget* aOwner = nullptr);

  void Initialize(TOpenTypeFeatureSet* aFeatureSet, TGlyphContainer* aGlyph, int32_t aX, int32_t aY,
                  TFontMaster* aFontMaster);
  // Closes with OK unless no class is chosen or the anchor exists (then
  // the error is shown and the dialog stays).
  void btnOKClick();

  TAnchorClass* SelectedClass() const;
  bool IsMark() const { return rbSecond->isChecked(); }
  int32_t ValueX() const { return seXValue->value(); }
  int32_t ValueY() const { return seYValue->value(); }

  QListWidget* lbClasses;
  QGroupBox* rgAnchorType;
  QRadioButton* rbFirst;
  QRadioButton* rbSecond;
  QSpinBox* seXValue;
  QSpinBox* seYValue;
  QGroupBox* gbComponent;
  QSpinBox* seLigatureComponentIndex;
  QLabel* lbHint;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  int HelpContext = 199;

  TOpenTypeFeatureSet* fFeatureSet = nullptr;  // not owned
  TGlyphContainer* fGlyph = nullptr;            // not owned
  TFontMaster* fFontMaster = nullptr;           // not owned
  int32_t fComponentIndex = 0;

  // Shown by btnOKClick; tests replace it to see the text.
  std::function<void(const std::string&)> fShowError;

private:
  void ApplyState();
};

class TFormEditAnchor : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TFormEditAnchor(QWidget* aOwner = nullptr);
  void Initialize(int32_t aX, int32_t aY);
  int32_t ValueX() const { return seXValue->value(); }
  int32_t ValueY() const { return seYValue->value(); }

  QSpinBox* seXValue;
  QSpinBox* seYValue;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

}  // namespace vf
