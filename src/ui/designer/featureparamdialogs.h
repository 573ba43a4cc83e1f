// The small dialogs of the designer's feature parameter and variation pages:
// each gathers and checks one entry (a size feature's subfamily name, a
// stylistic-set or character-variant name, a character variant's label,
// tooltip and sample, a feature substitution, an axis condition) and leaves
// the records to the calling page. OK runs the dialog's close check; when it
// refuses, a message box says why and the dialog stays open.
#pragma once

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <string>

#include "foundation/ui/baseform.h"

class QVBoxLayout;
class QGridLayout;

namespace vf {

class TNameInfoList;
class TOpenTypeFeature;
class TOpenTypeFeatureList;
class TVariationAxes;
class TVariationAxis;

// The base of the five: OK, Cancel and Help under the content, the close
// check on OK, the system message font.
class TFeatureParamDialog : public TQSBaseForm {
  Q_OBJECT
public:
  TFeatureParamDialog(QWidget* aOwner, const char* aCaption);
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  // The refusal's text, empty when the values may be taken.
  virtual std::string CloseCheck() = 0;
  void Finalize() {}

protected:
  void done(int aResult) override;
  QGridLayout* fGrid;
  QVBoxLayout* fLayout;
};

// The editable list of the Windows locales, English (United States)
// preselected; a typed number is taken as a language ID.
class TLanguageIDCombo : public QComboBox {
  Q_OBJECT
public:
  explicit TLanguageIDCombo(QWidget* aParent);
  // The chosen item's ID, else the typed text as a number, -1 when it is none.
  int32_t LanguageID() const;
};

class TAddFPSizeNameForm : public TFeatureParamDialog {
  Q_OBJECT
public:
  explicit TAddFPSizeNameForm(QWidget* aOwner = nullptr);
  const TNameInfoList* Names = nullptr;
  void Initialize() {}
  int32_t GetLanguageID() const { return cbLanguageID->LanguageID(); }
  std::string GetContent() const { return edContent->text().toStdString(); }
  std::string CloseCheck() override;
  TLanguageIDCombo* cbLanguageID;
  QLineEdit* edContent;
};

class TAddFPStylisticSetNameForm : public TFeatureParamDialog {
  Q_OBJECT
public:
  enum class TFeatureParamType { fptStylisticSet, fptCharacterVariant };
  explicit TAddFPStylisticSetNameForm(QWidget* aOwner = nullptr);
  const TNameInfoList* Names = nullptr;
  TFeatureParamType FeatureParamType = TFeatureParamType::fptStylisticSet;
  const TOpenTypeFeatureList* Features = nullptr;
  void Initialize();
  int32_t GetLanguageID() const { return cbLanguageID->LanguageID(); }
  // The chosen set number or variant name number, -1 when none is chosen.
  int32_t GetNameID() const;
  std::string GetContent() const { return edContent->text().toStdString(); }
  std::string CloseCheck() override;
  TLanguageIDCombo* cbLanguageID;
  QLabel* lblNamingID;
  QComboBox* cbNamingID;
  QLineEdit* edContent;
};

class TAddFPCVLTSForm : public TFeatureParamDialog {
  Q_OBJECT
public:
  explicit TAddFPCVLTSForm(QWidget* aOwner = nullptr);
  const TNameInfoList* Names = nullptr;
  bool fEditMode = false;
  void Initialize();
  int32_t GetLanguageID() const { return cbLanguageID->LanguageID(); }
  std::string CloseCheck() override;
  QLabel* lblLanguageID;
  TLanguageIDCombo* cbLanguageID;
  QLineEdit* edLabel;
  QLineEdit* edTooltip;
  QLineEdit* edSample;
};

class TAddVariationSubstitutionForm : public TFeatureParamDialog {
  Q_OBJECT
public:
  explicit TAddVariationSubstitutionForm(QWidget* aOwner = nullptr);
  const TOpenTypeFeatureList* Features = nullptr;
  TOpenTypeFeature* fFeatureFrom = nullptr;
  TOpenTypeFeature* fFeatureTo = nullptr;
  void Initialize();
  std::string CloseCheck() override;
  QComboBox* cbFeatureFrom;
  QComboBox* cbFeatureTo;
};

class TAddVariationConditionForm : public TFeatureParamDialog {
  Q_OBJECT
public:
  explicit TAddVariationConditionForm(QWidget* aOwner = nullptr);
  const TVariationAxes* VariationAxes = nullptr;
  TVariationAxis* fAxis = nullptr;
  double fMinValue = 0;
  double fMaxValue = 0;
  void Initialize();
  std::string CloseCheck() override;
  QComboBox* cbAxis;
  QDoubleSpinBox* edMinValue;
  QDoubleSpinBox* edMaxValue;
};

// The text of an axis value shown to the user: up to five decimals, no
// trailing zeros, the user's decimal separator.
std::string AxisValueText(double aValue);

}  // namespace vf
