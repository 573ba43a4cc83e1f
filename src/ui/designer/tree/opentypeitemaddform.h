// TOpenTypeItemAddFrm: the wizard behind the features frame's New Item. It
// adds exactly one item to the feature set: a script (with its first
// language system), a language system, a feature (referenced by a language,
// or unlinked) or a lookup (referenced by a feature, or unlinked). The page
// it starts on follows from what the tree has selected; the item is added
// when the last page's button is pressed, and after OK the fields name the
// added item and its parents. Invalid or duplicate choices are refused with
// a message and the page stays open.
#pragma once

#include <QTabWidget>

#include <string>
#include <vector>

#include "foundation/ui/baseform.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vf {

class TAbstractFeatureSetLookup;
class TOpenTypeFeature;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureSet;

class TOpenTypeItemAddFrm : public TQSBaseForm {
  Q_OBJECT
public:
  enum TWizardPage { wpScript = 0, wpLanguage = 1, wpFeature = 2, wpLookup = 3 };

  explicit TOpenTypeItemAddFrm(QWidget* aOwner = nullptr);

  TOpenTypeFeatureScript* fScript = nullptr;
  TOpenTypeFeatureLanguage* fLanguage = nullptr;
  TOpenTypeFeature* fFeature = nullptr;
  TAbstractFeatureSetLookup* fLookup = nullptr;
  bool fAddingUnlinkedFeature = false;
  bool fCanAddUnlinkedLookup = false;
  TOpenTypeFeatureSet* fFeatureSet = nullptr;
  int fLookupIndex = -2;
  int fStartTab = wpScript;
  uint32_t fEnumS = 0;

  void Initialize(TOpenTypeFeatureSet& aFeatureSet);
  // The Next (or Finish) button; closes the wizard with OK when an item was
  // added.
  void Next();
  void Back();
  int CurrentPage() const { return pcWizard->currentIndex(); }

  QLabel* lblProgress;
  QTabWidget* pcWizard;
  // Script page
  QRadioButton* rbDefaultScript;
  QRadioButton* rbKnownScript;
  QComboBox* cmbKnownScript;
  QRadioButton* rbCustomScript;
  QLineEdit* edCustomScript;
  QLabel* lbHintStep1;
  // Language page
  QRadioButton* rbDefaultLanguage;
  QRadioButton* rbKnownLanguage;
  QComboBox* cmbKnownLanguage;
  QRadioButton* rbCustomLanguage;
  QLineEdit* edCustomLanguage;
  // Feature page
  QRadioButton* rbExistingFeature;
  QComboBox* cmbExistingFeature;
  QRadioButton* rbKerningFeature;
  QRadioButton* rbMarkBasePosFeature;
  QRadioButton* rbMarkMarkPosFeature;
  QRadioButton* rbSubscriptFeature;
  QRadioButton* rbSmallCapitalsFeature;
  QRadioButton* rbStandardLigaturesFeature;
  QRadioButton* rbKnownFeature;
  QComboBox* cmbKnownFeature;
  QRadioButton* rbCustomFeature;
  QLineEdit* edCustomFeature;
  // Lookup page: "Existing lookup" and the lookup kinds, one group when
  // clicked.
  QRadioButton* rbExistingLookup;
  QComboBox* cmbExistingLookup;
  std::vector<QRadioButton*> fLookupTypeButtons;
  QPushButton* btnBack;
  QPushButton* btnNext;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  // The lookup-type button of a caption ("Pair adjustment").
  QRadioButton* LookupTypeButton(const std::string& aCaption) const;

protected:
  bool eventFilter(QObject* aObject, QEvent* aEvent) override;

private:
  void ShowPage(int aPage);
  void UpdateScriptHint();
  void UpdateProgress();
  void FillExistingFeatures();
  void FillExistingLookups();
  void PreselectLookupType();
  void CheckLookupChoice(QRadioButton* aButton);
  bool NextScript();
  bool NextLanguage();
  bool NextFeature();
  bool NextLookup();
  void Refuse(const std::string& aMessage);
  std::string ScriptText(uint32_t aTag) const;
  std::string LanguageText(uint32_t aTag) const;
  uint32_t ChosenLanguageTag(bool& aValid) const;
};

}  // namespace vf
