// The designer's pages for the feature parameters (the size feature's
// optical size data and subfamily names, the stylistic sets' names, one
// character variant's names and characters) and for one feature variation
// (its axis conditions and feature substitutions). Every edit goes straight
// into the designer's copy of the feature set.
#pragma once

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vf {

class TCharacterVariant;
class TFontContainer;
class TNameInfo;
class TNameInfoList;
class TOpenTypeFeatureSet;
class TOpenTypeFeatureVariation;

// What the pages need of the designer.
struct TParamPageContext {
  TOpenTypeFeatureSet* fFeatureSet = nullptr;
  TFontContainer* fFontContainer = nullptr;
  std::function<void()> fBeginUpdateFeature;
  std::function<void()> fEndUpdateFeature;
  std::function<bool()> fIsUpdatingFeature;
  // After a variation edit: reference counts, tree and preview.
  std::function<void()> fVariationEdited;
};

// A read-only report list with row select; each row refers to one record.
class TParamListView : public QTreeWidget {
  Q_OBJECT
public:
  TParamListView(QWidget* aParent, const char* aName, const QStringList& aColumns);
  struct TRow {
    void* fRef;
    QStringList fTexts;
  };
  // The rows in the order given (the caller sorts); the row of aSelect, else
  // the first, is selected.
  void Fill(std::vector<TRow> aRows, const void* aSelect = nullptr);
  void* SelectedRef() const;
  int SelectedIndex() const;
  // After a delete: the previous row, the first when the first went.
  void SelectAfterDelete(int aDeletedIndex);
};

// The buttons under a list, Modify and Delete only while a row is selected.
struct TParamListButtons {
  QPushButton* fAdd;
  QPushButton* fModify;
  QPushButton* fDelete;
};

class TParamPageBase : public QWidget {
  Q_OBJECT
public:
  TParamPageBase(QWidget* aParent, const char* aName, TParamPageContext aContext);
  void UpdateParamButtons();

protected:
  // A group with aList above its three buttons.
  TParamListButtons AddListWithButtons(QWidget* aGroup, TParamListView* aList, const char* aPrefix);
  void Bind(TParamListView* aList, const TParamListButtons& aButtons, std::function<void()> aAdd,
            std::function<void()> aModify, std::function<void()> aDelete);
  TParamPageContext fContext;
  std::vector<std::pair<TParamListView*, TParamListButtons>> fLists;
};

class TFeatureParamSizePage : public TParamPageBase {
  Q_OBJECT
public:
  TFeatureParamSizePage(QWidget* aParent, TParamPageContext aContext);
  // Shows the optical size data of the copy.
  void ShowPage();
  void FillSizeNames(const void* aSelect = nullptr);
  void seFPSizeChange();
  void btnFPSizeAddClick();
  void btnFPSizeModifyClick();
  void btnFPSizeDeleteClick();
  QDoubleSpinBox* seDesignSize;
  QSpinBox* seSubfamilyValue;
  QDoubleSpinBox* seRangeStartAfter;
  QDoubleSpinBox* seRangeEndAt;
  TParamListView* lvFPSizeNamingFields;
  TParamListButtons fButtons;
};

class TFeatureParamStylisticSetPage : public TParamPageBase {
  Q_OBJECT
public:
  TFeatureParamStylisticSetPage(QWidget* aParent, TParamPageContext aContext);
  void FillStylisticSetNames(const void* aSelect = nullptr);
  void btnFPSSAddClick();
  void btnFPSSModifyClick();
  void btnFPSSDeleteClick();
  TParamListView* lvFPSSNamingFields;
  TParamListButtons fButtons;
};

class TFeatureParamCharacterVariantPage : public TParamPageBase {
  Q_OBJECT
public:
  TFeatureParamCharacterVariantPage(QWidget* aParent, TParamPageContext aContext);
  void ShowPage(TCharacterVariant* aVariant);
  void ShowCodepoints();
  void FillCharacterVariantNames();
  void FillLabelTooltipSample(int32_t aSelectLanguage = -1);
  void FillVariantNames(const void* aSelect = nullptr);
  void btnFPCVLTSAddClick();
  void btnFPCVLTSModifyClick();
  void btnFPCVLTSDeleteClick();
  void btnFPCVVarAddClick();
  void btnFPCVVarModifyClick();
  void btnFPCVVarDeleteClick();
  void edFPCVCodepointsExit();
  void btnValidateCodepointsClick();
  TCharacterVariant* ActiveVariant() const { return fVariant; }
  QLineEdit* edFPCVCodepoints;
  QPushButton* btnValidateCodepoints;
  TParamListView* lvFPCVNamingFieldsLabelTooltipSample;
  TParamListView* lvFPCVNamingFieldsVariants;
  TParamListButtons fLTSButtons;
  TParamListButtons fVarButtons;

private:
  // Parses aText, drops duplicates and the code points the font maps to no
  // glyph; false (a message in aError) when the text does not parse.
  bool CleanCodepoints(const std::string& aText, std::vector<int32_t>& aCodepoints, std::string& aError) const;
  void ApplyCodepoints();
  TCharacterVariant* fVariant = nullptr;
};

class TFeatureVariationPage : public TParamPageBase {
  Q_OBJECT
public:
  TFeatureVariationPage(QWidget* aParent, TParamPageContext aContext);
  void FillVariation(TOpenTypeFeatureVariation* aVariation);
  void FillConditions(const void* aSelect = nullptr);
  void FillSubstitutions(const void* aSelect = nullptr);
  void btnVarConditionsAddClick();
  void btnVarConditionsModifyClick();
  void btnVarConditionsDeleteClick();
  void btnVarSubstitutionsAddClick();
  void btnVarSubstitutionsModifyClick();
  void btnVarSubstitutionsDeleteClick();
  TOpenTypeFeatureVariation* ActiveVariation() const { return fVariation; }
  TParamListView* lvVariationConditions;
  TParamListView* lvVariationSubstitutions;
  TParamListButtons fConditionButtons;
  TParamListButtons fSubstitutionButtons;

private:
  void VariationEdited();
  TOpenTypeFeatureVariation* fVariation = nullptr;
};

// The stored tenths of a point of a size box's value: rounded half to even,
// limited to 0 ... aMax.
uint16_t SizeBoxToTenths(double aValue, int aMax);

}  // namespace vf
