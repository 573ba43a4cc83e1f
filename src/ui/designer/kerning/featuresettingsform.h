// TFeatureSettingsForm: the choice of the layout features that the
// designer's "Generate and Update OpenType Features" command builds. One
// check box per kind of feature, with capital spacing's kind and percentage
// and the extended forms of fractions and ordinals; every choice is a
// setting of its own, loaded by Initialize and stored by Finalize (after OK
// only, so Cancel stores nothing). The designer then runs the feature
// builder on its copy of the feature set with the stored choices
// (GenerateChosenFeatures).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>

#include <functional>
#include <vector>

#include "foundation/appsettings.h"
#include "foundation/ui/baseform.h"

namespace vf {

class TFeatureSettingsForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TFeatureSettingsForm(QWidget* aOwner = nullptr);
  ~TFeatureSettingsForm() override;

  static constexpr int cHelpContext = 324;

  // Every control from its setting, then the enabling rule.
  void Initialize();
  // Every control back into its setting.
  void Finalize();
  // Capital spacing's kind and percentage only while capital spacing is
  // ticked, the extended fractions and ordinals only while theirs are.
  void UpdateEnabling();
  // All or none of the panel's boxes, the extended options too.
  void AllClick();
  // For documentation images: every box ticked, OK focused.
  void PrepareScreenshot();
  std::function<void(int aHelpContext)> fOnHelp;

  QWidget* pnlSettings;
  QGroupBox* gbSpacing;
  QGroupBox* gbForms;
  QGroupBox* gbNumerals;
  QGroupBox* gbLocalized;
  QCheckBox* cbIncludeAnchorBased;
  QCheckBox* cbIncludeCapitalSpacing;
  QComboBox* cbCapitalSpacing;
  QDoubleSpinBox* seCapitalSpacing;
  QCheckBox* cbIncludeCurs;
  QCheckBox* cbIncludeCharacterVariants;
  QCheckBox* cbIncludeStylisticSets;
  QCheckBox* cbIncludeSmallCapitals;
  QCheckBox* cbIncludePetiteCapitals;
  QCheckBox* cbIncludeOrnaments;
  QCheckBox* cbIncludeNalt;
  QCheckBox* cbIncludeCase;
  QCheckBox* cbIncludeSubs;
  QCheckBox* cbIncludeSups;
  QCheckBox* cbIncludeInit;
  QCheckBox* cbIncludeSwsh;
  QCheckBox* cbIncludeTitl;
  QCheckBox* cbIncludeLiga;
  QCheckBox* cbIncludeOrdinals;
  QCheckBox* cbIncludeOrdinalsAdv;
  QCheckBox* cbIncludeDlig;
  QCheckBox* cbIncludeHlig;
  QCheckBox* cbIncludeMedi;
  QCheckBox* cbIncludeIsol;
  QCheckBox* cbIncludeFina;
  QCheckBox* cbIncludeSalt;
  QCheckBox* cbIncludeAalt;
  QCheckBox* cbIncludeAltFractions;
  QCheckBox* cbIncludeLnum;
  QCheckBox* cbIncludeOnum;
  QCheckBox* cbIncludeTnum;
  QCheckBox* cbIncludePnum;
  QCheckBox* cbIncludeSinf;
  QCheckBox* cbIncludeZero;
  QCheckBox* cbIncludeFractions;
  QCheckBox* cbIncludeFractionsAdv;
  QCheckBox* cbIncludeLoclCommon;
  QCheckBox* cbIncludeLoclCustom;
  QCheckBox* cbAll;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

private:
  // A check box and the setting it shows.
  struct TBinding {
    QCheckBox* fBox;
    bool TAppSettings::*fSetting;
  };
  QCheckBox* AddBox(QWidget* aParent, QCheckBox*& aBox, const char* aName, const char* aCaption,
                    bool TAppSettings::*aSetting);
  std::vector<TBinding> fBindings;
};

}  // namespace vf
