/*
 * Builds a four-page wizard and turns its radio buttons, lists and tag fields into one change to a
 * feature set. The caller sets fScript, fLanguage, fFeature, fLookup and the two unlinked flags
 * first, then calls Initialize, which fills the lists and picks the start page from those fields.
 * Next hands over to the handler of the current page; a handler that returns true has made its
 * change and closes the dialog, one that returns false leaves it open. Only a new script other
 * than DFLT needs two pages: its tag waits in fEnumS until the language page adds script and
 * language together. The same fields that came in as the selection carry the result out.
 */
#include "ui/designer/tree/opentypeitemaddform.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "fontdata/opentypetags.h"
#include "foundation/ui/controlhelpers.h"
#include "foundation/ui/guimetrics.h"
#include "layout/featuresetnaming.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

// One row per lookup-type button: the caption shown, the kind handed to AddLookup, and the side
// (GPOS or GSUB) whose group box holds the button.
struct TWizardLookupChoice {
  const char* fCaption;
  TLookupKind fKind;
  bool fGPOS;
};

// The order matters: the constructor makes one button per row in this order, and NextLookup uses a
// button's index to find its row here. The first row is also the choice preset for an unlinked
// lookup. The captions double as keys, since PreselectedLookupCaption returns them as text, so a
// caption changed here must be changed there too or no type gets preselected.
constexpr TWizardLookupChoice kWizardLookupChoices[] = {
    {"Single adjustment", TLookupKind::lkSingleAdjustment, true},
    {"Pair adjustment", TLookupKind::lkPairAdjustment, true},
    {"Cursive attachment", TLookupKind::lkCursiveAttachment, true},
    {"Mark to base attachment", TLookupKind::lkMarkToBase, true},
    {"Mark to ligature attachment", TLookupKind::lkMarkToLigature, true},
    {"Mark to mark attachment", TLookupKind::lkMarkToMark, true},
    {"Chained context positioning", TLookupKind::lkChainedContextPositioning, true},
    {"Single substitution", TLookupKind::lkSingleSubstitution, false},
    {"Multiple substitution (decompose)", TLookupKind::lkMultipleSubstitution, false},
    {"Alternate substitution", TLookupKind::lkAlternate, false},
    {"Ligature substitution", TLookupKind::lkLigature, false},
    {"Chained context substitution", TLookupKind::lkChainingContext, false},
    {"Reverse chaining context substitution", TLookupKind::lkReverseChainingContext, false},
};

// The lookup kind a new lookup of a feature of that tag most likely has.
const char* PreselectedLookupCaption(uint32_t aTag) {
  // Compares the tag as text against fixed lists, and the first match wins. The strings returned
  // must equal captions in kWizardLookupChoices, because PreselectLookupType finds the button by
  // its text.
  const std::string tag = FeatureTagToString(aTag);
  // Matches two letters followed by two digits within a range. "ss07" with prefix "ss" gives 0 *
  // 10 + 7 = 7 and lies in 1 to 20; "ss21" gives 21 and fails, as does "cv00" against 1 to 99. The
  // size test comes first, so that reading tag[2] and tag[3] stays within the string.
  auto numbered = [&](const char* aPrefix, int aLow, int aHigh) {
    if (tag.size() != 4 || tag.compare(0, 2, aPrefix) != 0 || !isdigit(static_cast<unsigned char>(tag[2])) ||
        !isdigit(static_cast<unsigned char>(tag[3])))
      return false;
    const int number = (tag[2] - '0') * 10 + (tag[3] - '0');
    return number >= aLow && number <= aHigh;
  };
  auto oneOf = [&](std::initializer_list<const char*> aTags) {
    for (const char* t : aTags)
      if (tag == t) return true;
    return false;
  };
  if (numbered("ss", 1, 20) || oneOf({"trad", "rand", "ornm"})) return "Alternate substitution";
  if (numbered("cv", 1, 99) ||
      oneOf({"fina", "flac", "unic", "c2pc", "c2sc", "sinf", "swsh", "medi", "ital", "locl", "isol", "titl", "tnam",
             "dnom", "lnum", "onum", "pnum", "tnum", "rvrn", "zero", "pcap", "smcp", "numr", "subs", "dtls", "sups",
             "init", "nalt", "salt", "expt", "hist", "ruby"}))
    return "Single substitution";
  if (oneOf({"liga", "frac", "afrc", "dlig", "hlig", "rlig", "ccmp"})) return "Ligature substitution";
  if (oneOf({"cswh", "ordn", "calt", "rclt"})) return "Chained context substitution";
  if (tag == "mkmk") return "Mark to mark attachment";
  if (tag == "mark") return "Mark to base attachment";
  if (oneOf({"kern", "vkrn"})) return "Pair adjustment";
  if (tag == "cpsp") return "Single adjustment";
  if (tag == "curs") return "Cursive attachment";
  // A tag in none of the lists, such as a custom one, still gets a caption, so the lookup page
  // always starts with a type checked.
  return "Single adjustment";
}

QString WizardText(const std::string& aText) { return QString::fromStdString(aText); }

// A fixed drop-down list of registry rows, "description (tag)", sorted by text.
template <class Rows, class Tag, class Trim, class Less>
void FillWizardTagList(QComboBox& aList, const Rows& aRows, Tag aTag, Trim aTrim, Less aLess, bool aSkipDeprecated) {
  // The text is built before sorting, so the order follows the description first and the tag in
  // brackets only breaks ties. The tag travels along as a number and becomes the item's data,
  // which the page handlers read back with toUInt.
  std::vector<std::pair<std::string, uint32_t>> items;
  for (const auto& row : aRows) {
    // Resolved at compile time: row types without a Deprecated member skip this test, so one
    // template serves all three registries even though their rows differ.
    if constexpr (requires { row.Deprecated; }) {
      if (aSkipDeprecated && row.Deprecated) continue;
    }
    items.emplace_back(row.Description + " (" + aTrim(aTag(row)) + ")", aTag(row));
  }
  std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) { return aLess(a.first, b.first); });
  aList.clear();
  for (const auto& [text, tag] : items) aList.addItem(WizardText(text), tag);
  // An empty list gets index -1, which the page handlers test for and refuse as an invalid choice.
  aList.setCurrentIndex(aList.count() > 0 ? 0 : -1);
}

}  // namespace

TOpenTypeItemAddFrm::TOpenTypeItemAddFrm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setWindowTitle(QStringLiteral("Add"));
  QFont font = this->font();
  AssignSystemMessageFont(font);
  setFont(font);
  auto* layout = new QVBoxLayout(this);
  lblProgress = new QLabel(this);
  lblProgress->setObjectName(QStringLiteral("lblProgress"));
  layout->addWidget(lblProgress);
  pcWizard = new QTabWidget(this);
  pcWizard->setObjectName(QStringLiteral("pcWizard"));
  layout->addWidget(pcWizard, 1);
  // These small builders set object names equal to the member names, so the controls can be found
  // by name.
  auto listBox = [](QWidget* aParent, const char* aName) {
    auto* box = new QComboBox(aParent);
    box->setObjectName(QString::fromUtf8(aName));
    box->setMaxVisibleItems(20);
    box->setMinimumWidth(300);
    return box;
  };
  auto tagEdit = [](QWidget* aParent, const char* aName) {
    auto* edit = new QLineEdit(aParent);
    edit->setObjectName(QString::fromUtf8(aName));
    edit->setMaxLength(4);
    return edit;
  };
  auto radio = [](QWidget* aParent, const char* aName, const char* aCaption) {
    auto* button = new QRadioButton(QString::fromUtf8(aCaption), aParent);
    button->setObjectName(QString::fromUtf8(aName));
    return button;
  };
  // Each call adds a tab, and the tab's index is later read as a TWizardPage value. The four calls
  // must therefore stay in the order script, language, feature, lookup. The group box returned is
  // the parent of the page's radio buttons, which makes Qt treat them as one exclusive group.
  auto page = [&](const char* aTitle, const char* aGroup) {
    auto* widget = new QWidget(pcWizard);
    auto* pageLayout = new QVBoxLayout(widget);
    auto* group = new QGroupBox(QString::fromUtf8(aGroup), widget);
    pageLayout->addWidget(group);
    pcWizard->addTab(widget, QString::fromUtf8(aTitle));
    return group;
  };

  // Script
  QGroupBox* script = page("Script", " Script ");
  auto* scriptGrid = new QGridLayout(script);
  rbDefaultScript = radio(script, "rbDefaultScript", "Default script (comes with default language)");
  rbKnownScript = radio(script, "rbKnownScript", "Known script");
  cmbKnownScript = listBox(script, "cmbKnownScript");
  rbCustomScript = radio(script, "rbCustomScript", "Custom");
  edCustomScript = tagEdit(script, "edCustomScript");
  lbHintStep1 = new QLabel(script);
  lbHintStep1->setObjectName(QStringLiteral("lbHintStep1"));
  scriptGrid->addWidget(rbDefaultScript, 0, 0, 1, 2);
  scriptGrid->addWidget(rbKnownScript, 1, 0);
  scriptGrid->addWidget(cmbKnownScript, 1, 1);
  scriptGrid->addWidget(rbCustomScript, 2, 0);
  scriptGrid->addWidget(edCustomScript, 2, 1);
  scriptGrid->addWidget(lbHintStep1, 3, 0, 1, 2);
  scriptGrid->setRowStretch(4, 1);

  // Language
  QGroupBox* language = page("Language", " Language ");
  auto* languageGrid = new QGridLayout(language);
  rbDefaultLanguage = radio(language, "rbDefaultLanguage", "Default language");
  rbKnownLanguage = radio(language, "rbKnownLanguage", "Known language");
  cmbKnownLanguage = listBox(language, "cmbKnownLanguage");
  rbCustomLanguage = radio(language, "rbCustomLanguage", "Custom");
  edCustomLanguage = tagEdit(language, "edCustomLanguage");
  languageGrid->addWidget(rbDefaultLanguage, 0, 0, 1, 2);
  languageGrid->addWidget(rbKnownLanguage, 1, 0);
  languageGrid->addWidget(cmbKnownLanguage, 1, 1);
  languageGrid->addWidget(rbCustomLanguage, 2, 0);
  languageGrid->addWidget(edCustomLanguage, 2, 1);
  languageGrid->setRowStretch(3, 1);

  // Feature
  QGroupBox* feature = page("Feature", " Feature ");
  auto* featureGrid = new QGridLayout(feature);
  rbExistingFeature = radio(feature, "rbExistingFeature", "Existing feature");
  cmbExistingFeature = listBox(feature, "cmbExistingFeature");
  rbKerningFeature = radio(feature, "rbKerningFeature", "Kerning (kern)");
  rbMarkBasePosFeature = radio(feature, "rbMarkBasePosFeature", "Mark positioning (mark)");
  rbMarkMarkPosFeature = radio(feature, "rbMarkMarkPosFeature", "Mark to mark positioning (mkmk)");
  rbSubscriptFeature = radio(feature, "rbSubscriptFeature", "Subscript (subs)");
  rbSmallCapitalsFeature = radio(feature, "rbSmallCapitalsFeature", "Small capitals (smcp)");
  rbStandardLigaturesFeature = radio(feature, "rbStandardLigaturesFeature", "Standard ligatures (liga)");
  rbKnownFeature = radio(feature, "rbKnownFeature", "Known feature");
  cmbKnownFeature = listBox(feature, "cmbKnownFeature");
  rbCustomFeature = radio(feature, "rbCustomFeature", "Custom");
  edCustomFeature = tagEdit(feature, "edCustomFeature");
  featureGrid->addWidget(rbExistingFeature, 0, 0);
  featureGrid->addWidget(cmbExistingFeature, 0, 1);
  // Row 0 holds the existing feature, the six fixed features take rows 1 to 6, the known feature
  // row 7 and the custom one row 8. The increment sits on the second control of a row, so both
  // controls share it, and row 9 is left to take the spare height.
  int row = 1;
  for (QRadioButton* b : {rbKerningFeature, rbMarkBasePosFeature, rbMarkMarkPosFeature, rbSubscriptFeature,
                          rbSmallCapitalsFeature, rbStandardLigaturesFeature})
    featureGrid->addWidget(b, row++, 0, 1, 2);
  featureGrid->addWidget(rbKnownFeature, row, 0);
  featureGrid->addWidget(cmbKnownFeature, row++, 1);
  featureGrid->addWidget(rbCustomFeature, row, 0);
  featureGrid->addWidget(edCustomFeature, row++, 1);
  featureGrid->setRowStretch(row, 1);

  // Lookup
  QGroupBox* lookup = page("Lookup", " Lookup ");
  auto* lookupLayout = new QGridLayout(lookup);
  rbExistingLookup = radio(lookup, "rbExistingLookup", "Existing lookup");
  // Qt's automatic exclusion works only among buttons with the same parent, and the lookup choices
  // are spread over three parents. It is switched off for all of them because Qt also refuses to
  // uncheck the checked button of such a group, which CheckLookupChoice has to do.
  rbExistingLookup->setAutoExclusive(false);
  cmbExistingLookup = listBox(lookup, "cmbExistingLookup");
  lookupLayout->addWidget(rbExistingLookup, 0, 0);
  lookupLayout->addWidget(cmbExistingLookup, 0, 1);
  auto* gpos = new QGroupBox(QStringLiteral(" Glyph Positioning (GPOS) "), lookup);
  auto* gsub = new QGroupBox(QStringLiteral(" Glyph Substitution (GSUB) "), lookup);
  auto* gposLayout = new QVBoxLayout(gpos);
  auto* gsubLayout = new QVBoxLayout(gsub);
  for (const auto& choice : kWizardLookupChoices) {
    auto* button = new QRadioButton(QString::fromUtf8(choice.fCaption), choice.fGPOS ? gpos : gsub);
    button->setAutoExclusive(false);
    (choice.fGPOS ? gposLayout : gsubLayout)->addWidget(button);
    fLookupTypeButtons.push_back(button);
    // Without automatic exclusion a click on a button that is already checked unchecks it. The
    // clicked signal comes after that change, so CheckLookupChoice checks it again and a click
    // can't leave the page without a choice.
    connect(button, &QRadioButton::clicked, this, [this, button] { CheckLookupChoice(button); });
  }
  gposLayout->addStretch(1);
  gsubLayout->addStretch(1);
  lookupLayout->addWidget(gpos, 1, 0);
  lookupLayout->addWidget(gsub, 1, 1);
  connect(rbExistingLookup, &QRadioButton::clicked, this, [this] { CheckLookupChoice(rbExistingLookup); });
  // activated is sent for a user's pick only, not for setCurrentIndex, so filling a list in code
  // doesn't move the radio choice. The lists on the other pages rely on the same rule.
  connect(cmbExistingLookup, &QComboBox::activated, this, [this] { rbExistingLookup->setChecked(true); });

  auto* buttons = new QHBoxLayout;
  btnHelp = new QPushButton(QStringLiteral("&Help"), this);
  btnBack = new QPushButton(QStringLiteral("< &Back"), this);
  btnNext = new QPushButton(QStringLiteral("&Next >"), this);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnBack->setObjectName(QStringLiteral("btnBack"));
  btnNext->setObjectName(QStringLiteral("btnNext"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnNext->setDefault(true);
  buttons->addWidget(btnHelp);
  buttons->addStretch(1);
  buttons->addWidget(btnBack);
  buttons->addWidget(btnNext);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnNext, &QPushButton::clicked, this, [this] { Next(); });
  connect(btnBack, &QPushButton::clicked, this, [this] { Back(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Gives every page a starting choice. Initialize and the Fill methods move it where that choice
  // can't be used.
  rbDefaultScript->setChecked(true);
  rbDefaultLanguage->setChecked(true);
  rbExistingFeature->setChecked(true);
  rbExistingLookup->setChecked(true);

  // clicked is not sent when code calls setChecked, so each place that checks one of these buttons
  // in code must call UpdateScriptHint itself, as the handlers below and Initialize do.
  for (QRadioButton* b : {rbDefaultScript, rbKnownScript, rbCustomScript})
    connect(b, &QRadioButton::clicked, this, [this] { UpdateScriptHint(); });
  connect(cmbKnownScript, &QComboBox::activated, this, [this] {
    rbKnownScript->setChecked(true);
    UpdateScriptHint();
  });
  connect(edCustomScript, &QLineEdit::textChanged, this, [this] { UpdateScriptHint(); });
  // textEdited is sent for typing only, while textChanged above also covers text set in code. Only
  // typing should switch the choice to the custom script.
  connect(edCustomScript, &QLineEdit::textEdited, this, [this] {
    rbCustomScript->setChecked(true);
    UpdateScriptHint();
  });
  connect(cmbKnownLanguage, &QComboBox::activated, this, [this] { rbKnownLanguage->setChecked(true); });
  connect(edCustomLanguage, &QLineEdit::textEdited, this, [this] { rbCustomLanguage->setChecked(true); });
  connect(cmbKnownFeature, &QComboBox::activated, this, [this] { rbKnownFeature->setChecked(true); });
  connect(cmbExistingFeature, &QComboBox::activated, this, [this] { rbExistingFeature->setChecked(true); });
  connect(edCustomFeature, &QLineEdit::textEdited, this, [this] { rbCustomFeature->setChecked(true); });
  for (QLineEdit* e : {edCustomScript, edCustomLanguage, edCustomFeature}) e->installEventFilter(this);
}

// Pressing the mouse in a tag field picks the radio button beside it before anything is typed. The
// event is passed on to the base class, so the field still gets its focus and caret. Reaching a
// field by keyboard doesn't switch the choice; typing in it does.
bool TOpenTypeItemAddFrm::eventFilter(QObject* aObject, QEvent* aEvent) {
  if (aEvent->type() == QEvent::MouseButtonPress) {
    if (aObject == edCustomScript) {
      rbCustomScript->setChecked(true);
      UpdateScriptHint();
    } else if (aObject == edCustomLanguage) {
      rbCustomLanguage->setChecked(true);
    } else if (aObject == edCustomFeature) {
      rbCustomFeature->setChecked(true);
    }
  }
  return TQSBaseForm::eventFilter(aObject, aEvent);
}

// Compares the whole caption exactly and returns null when no button has it.
QRadioButton* TOpenTypeItemAddFrm::LookupTypeButton(const std::string& aCaption) const {
  for (QRadioButton* b : fLookupTypeButtons)
    if (b->text().toStdString() == aCaption) return b;
  return nullptr;
}

// Keeps the lookup page down to one choice by setting every button, the existing-lookup one
// included, according to whether it is the one passed in.
void TOpenTypeItemAddFrm::CheckLookupChoice(QRadioButton* aButton) {
  rbExistingLookup->setChecked(aButton == rbExistingLookup);
  for (QRadioButton* b : fLookupTypeButtons) b->setChecked(b == aButton);
}

// Call this once the selection fields and flags are set, since titles, lists and start page all
// derive from them. The feature set is kept by pointer and must outlive the dialog.
void TOpenTypeItemAddFrm::Initialize(TOpenTypeFeatureSet& aFeatureSet) {
  fFeatureSet = &aFeatureSet;
  // Remembers where the selected lookup stands before fLookup is overwritten with the result. A
  // negative value means there is no position to insert after, and NextLookup then leaves the new
  // lookup where it was added.
  fLookupIndex = fLookup ? fFeatureSet->fLookups.IndexOf(fLookup) : -2;

  auto byText = [](const std::string& a, const std::string& b) { return a < b; };
  FillWizardTagList(
      *cmbKnownScript, OpenTypeScripts(), [](const auto& r) { return r.Script; },
      [](uint32_t t) { return ScriptTagToTrimmedString(t); }, byText, false);
  // When the set has no Latin script yet, Latin is offered first. findData searches by the tag
  // stored with each item; if the registry list lacks it, the first entry stays current but the
  // known-script choice is still made.
  if (!fFeatureSet->fScripts.FindByTag(OTTag("latn"))) {
    const int latin = cmbKnownScript->findData(OTTag("latn"));
    if (latin >= 0) cmbKnownScript->setCurrentIndex(latin);
    rbKnownScript->setChecked(true);
  }
  FillWizardTagList(
      *cmbKnownLanguage, OpenTypeLanguages(), [](const auto& r) { return r.Language; },
      [](uint32_t t) { return LanguageTagToTrimmedString(t); }, byText, false);
  FillWizardTagList(
      *cmbKnownFeature, OpenTypeFeatures(), [](const auto& r) { return r.Feature; },
      [](uint32_t t) { return FeatureTagToTrimmedString(t); },
      [](const std::string& a, const std::string& b) { return NaturalCompareStr(a, b) < 0; }, true);

  SetAllTabsVisible(*pcWizard, false);
  // The deepest selected item decides, so it is tested first: a selected feature can come with its
  // language and script also set, and testing fScript first would then open the language page
  // instead. With nothing selected and no flag set, a script is added.
  if (fFeature || fCanAddUnlinkedLookup) {
    setWindowTitle(QStringLiteral("Add Lookup"));
    fStartTab = wpLookup;
  } else if (fLanguage || fAddingUnlinkedFeature) {
    setWindowTitle(QStringLiteral("Add Feature"));
    fStartTab = wpFeature;
  } else if (fScript) {
    setWindowTitle(QStringLiteral("Add Language"));
    fStartTab = wpLanguage;
  } else {
    setWindowTitle(QStringLiteral("Add Script"));
    fStartTab = wpScript;
  }
  btnBack->hide();
  UpdateScriptHint();
  switch (fStartTab) {
    case wpScript:
      // A set holds a tag only once as a script, so an existing DFLT rules this choice out.
      // Disabling the button doesn't uncheck it, so the choice is moved to the known script and
      // the hint and button caption are brought up to date by hand.
      if (fFeatureSet->fScripts.FindByTag(OTTag("DFLT"))) {
        rbDefaultScript->setEnabled(false);
        rbKnownScript->setChecked(true);
        UpdateScriptHint();
      }
      break;
    case wpLanguage:
      // fScript can't be null here, because this start page is chosen only when it is set.
      if (fScript->fDefaultLanguage) {
        rbDefaultLanguage->setEnabled(false);
        rbKnownLanguage->setChecked(true);
      }
      break;
    case wpFeature: FillExistingFeatures(); break;
    default:
      FillExistingLookups();
      break;
  }
  ShowPage(fStartTab);
}

void TOpenTypeItemAddFrm::FillExistingFeatures() {
  cmbExistingFeature->clear();
  // An unlinked feature is always a new one, so the existing features are not offered and kerning
  // becomes the preset choice.
  if (fAddingUnlinkedFeature) {
    cmbExistingFeature->setEnabled(false);
    rbExistingFeature->setEnabled(false);
    rbKerningFeature->setChecked(true);
    return;
  }
  for (const auto& feature : fFeatureSet->fFeatures.Items()) {
    // Compared by tag, not by object: a feature the language doesn't reference is still left out
    // when the language already has another one with that tag. NextFeature can therefore link a
    // listed feature without testing for duplicates.
    if (fLanguage && fLanguage->ContainsFeature(feature->fTag)) continue;
    cmbExistingFeature->addItem(WizardText(feature->DisplayName()),
                                QVariant::fromValue(static_cast<void*>(feature.get())));
  }
  const bool any = cmbExistingFeature->count() > 0;
  cmbExistingFeature->setEnabled(any);
  rbExistingFeature->setEnabled(any);
  // The constructor checked the existing-feature button, so with entries it simply stays chosen.
  // With none it is disabled, and the choice has to move to a button that can be used.
  if (any)
    cmbExistingFeature->setCurrentIndex(0);
  else
    rbKerningFeature->setChecked(true);
}

void TOpenTypeItemAddFrm::FillExistingLookups() {
  cmbExistingLookup->clear();
  // Same rule as for unlinked features: only a new lookup makes sense, so the first type button is
  // checked through CheckLookupChoice, which also clears the existing-lookup button.
  if (fCanAddUnlinkedLookup) {
    cmbExistingLookup->setEnabled(false);
    rbExistingLookup->setEnabled(false);
    CheckLookupChoice(fLookupTypeButtons.front());
    return;
  }
  std::vector<std::pair<std::string, TAbstractFeatureSetLookup*>> items;
  for (const auto& lookup : fFeatureSet->fLookups.Items())
    if (!fFeature || !fFeature->fLookups.Contains(lookup.get())) items.emplace_back(lookup->DisplayName(), lookup.get());
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [text, lookup] : items)
    cmbExistingLookup->addItem(WizardText(text), QVariant::fromValue(static_cast<void*>(lookup)));
  const bool any = cmbExistingLookup->count() > 0;
  cmbExistingLookup->setEnabled(any);
  rbExistingLookup->setEnabled(any);
  rbExistingLookup->setChecked(any);
  if (any) cmbExistingLookup->setCurrentIndex(0);
  // A type is preselected even when existing lookups are offered, so it is at hand if the user
  // turns to a new lookup. NextLookup looks at the existing-lookup button first.
  PreselectLookupType();
}

void TOpenTypeItemAddFrm::PreselectLookupType() {
  const char* caption = PreselectedLookupCaption(fFeature ? fFeature->fTag : 0);
  for (QRadioButton* b : fLookupTypeButtons) b->setChecked(b->text() == QString::fromUtf8(caption));
}

void TOpenTypeItemAddFrm::UpdateScriptHint() {
  // The default script is complete after this page, because NextScript adds its language too, so
  // the button reads Finish. Any other script goes on to the language page.
  if (rbDefaultScript->isChecked()) {
    lbHintStep1->setText(QStringLiteral("Click Finish to add the default script along with default language."));
    btnNext->setText(QStringLiteral("&Finish"));
  } else {
    lbHintStep1->setText(QStringLiteral("Click Next to continue, or click Cancel to exit."));
    btnNext->setText(QStringLiteral("&Next"));
  }
}

std::string TOpenTypeItemAddFrm::ScriptText(uint32_t aTag) const {
  // A script object, once there is one, wins over the tag. On the way from the script page to the
  // language page fScript is still null, so the name comes from the tag in fEnumS.
  if (fScript) return fScript->DisplayName();
  return ScriptTagToShortName(aTag);
}

std::string TOpenTypeItemAddFrm::LanguageText(uint32_t aTag) const {
  if (fLanguage) return fLanguage->DisplayName();
  return LanguageTagToShortName(aTag);
}

void TOpenTypeItemAddFrm::UpdateProgress() {
  std::string text;
  switch (pcWizard->currentIndex()) {
    case wpLanguage: text = ScriptText(fEnumS); break;
    case wpFeature:
      // The tags passed are fallbacks only: fScript is set here, so its own name is used, and the
      // default language tag counts only while fLanguage is null. Without a script the line stays
      // empty.
      if (fScript) text = ScriptText(fEnumS) + " -> " + LanguageText(DefaultLanguageSystemTag);
      break;
    case wpLookup:
      if (fScript && fFeature)
        text = ScriptText(fEnumS) + " -> " + LanguageText(DefaultLanguageSystemTag) + " -> " + fFeature->DisplayName();
      else if (fFeature)
        text = fFeature->DisplayName();
      break;
    default: break;
  }
  lblProgress->setText(WizardText(text));
}

void TOpenTypeItemAddFrm::ShowPage(int aPage) {
  pcWizard->setCurrentIndex(aPage);
  // Back is offered only past the start page, so the user can't reach pages whose answer the
  // tree's selection already gave.
  btnBack->setVisible(aPage != fStartTab);
  if (aPage == wpLookup) btnNext->setText(QStringLiteral("&Finish"));
  UpdateProgress();
}

void TOpenTypeItemAddFrm::Refuse(const std::string& aMessage) {
  MessageDlgLocalized(aMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
}

void TOpenTypeItemAddFrm::Next() {
  bool done = false;
  switch (pcWizard->currentIndex()) {
    case wpScript: done = NextScript(); break;
    case wpLanguage: done = NextLanguage(); break;
    case wpFeature: done = NextFeature(); break;
    case wpLookup: done = NextLookup(); break;
    default: break;
  }
  // The handlers have already changed the feature set when they return true, so accept only closes
  // the dialog. A refused choice keeps the page and its input.
  if (done) accept();
}

void TOpenTypeItemAddFrm::Back() {
  btnNext->setText(QStringLiteral("&Next"));
  const int page = pcWizard->currentIndex();
  // Pages before the start page were never filled for this run, so going back stops there.
  if (page <= fStartTab) return;
  ShowPage(page - 1);
  // Nothing needs undoing on the way back, as NextScript only stored a tag. The hint is refreshed
  // because the caption set above may not suit the script choice.
  if (page - 1 == wpScript) {
    lblProgress->clear();
    UpdateScriptHint();
  }
}

bool TOpenTypeItemAddFrm::NextScript() {
  uint32_t tag = 0;
  bool valid = true;
  // The enabled test matters because a disabled radio button can still be checked.
  if (rbDefaultScript->isChecked() && rbDefaultScript->isEnabled()) {
    tag = OTTag("DFLT");
  } else if (rbKnownScript->isChecked()) {
    valid = cmbKnownScript->currentIndex() >= 0;
    if (valid) tag = cmbKnownScript->currentData().toUInt();
  } else {
    TTag custom;
    valid = rbCustomScript->isChecked() && TryStrToTag(edCustomScript->text().toStdString(), custom);
    if (valid) tag = TagToOTTag(custom);
  }
  if (!valid) {
    Refuse("Please provide a valid script.");
    return false;
  }
  // Tested before anything is added, so a refusal leaves the feature set as it was. The language
  // page relies on this and doesn't check the script again.
  if (fFeatureSet->fScripts.FindByTag(tag)) {
    Refuse("This script already exists. Please provide another script.");
    return false;
  }
  // Decided by the tag and not by the radio button, so a DFLT that comes from the list or the
  // custom field is also finished here with its default language.
  if (tag == OTTag("DFLT")) {
    fScript = fFeatureSet->AddScript(tag);
    fFeatureSet->fScripts.SortByName();
    fLanguage = fFeatureSet->AddLanguage(*fScript, DefaultLanguageSystemTag);
    return true;
  }
  // Only the tag is kept. As the script is not yet added, Back or Cancel on the language page
  // leaves no script without a language behind.
  fEnumS = tag;
  ShowPage(wpLanguage);
  btnBack->show();
  btnNext->setText(QStringLiteral("&Next"));
  return false;
}

// Callers must go by aValid and not by the tag: 0 is returned for an invalid choice merely as a
// filler. A custom entry counts only if TryStrToTag accepts the text.
uint32_t TOpenTypeItemAddFrm::ChosenLanguageTag(bool& aValid) const {
  aValid = true;
  if (rbDefaultLanguage->isChecked() && rbDefaultLanguage->isEnabled()) return DefaultLanguageSystemTag;
  if (rbKnownLanguage->isChecked()) {
    aValid = cmbKnownLanguage->currentIndex() >= 0;
    return aValid ? cmbKnownLanguage->currentData().toUInt() : 0;
  }
  TTag custom;
  aValid = rbCustomLanguage->isChecked() && TryStrToTag(edCustomLanguage->text().toStdString(), custom);
  return aValid ? TagToOTTag(custom) : 0;
}

bool TOpenTypeItemAddFrm::NextLanguage() {
  bool valid = false;
  const uint32_t tag = ChosenLanguageTag(valid);
  if (!valid) {
    Refuse("Please provide a valid language.");
    return false;
  }
  // A null fScript means the user came from the script page. Script and language are added
  // together, and the duplicate tests below can be skipped because a new script has no languages
  // yet; DFLT never gets here, as NextScript finishes it.
  if (!fScript) {
    fScript = fFeatureSet->AddScript(fEnumS);
    fFeatureSet->fScripts.SortByName();
    fLanguage = fFeatureSet->AddLanguage(*fScript, tag);
    fScript->fLanguages.SortByName();
    return true;
  }
  // The default language is held in fDefaultLanguage and the others are looked up in fLanguages,
  // so the two cases need separate tests.
  if (tag == DefaultLanguageSystemTag && fScript->fDefaultLanguage) {
    Refuse("The default language already exists. Please provide another language.");
    return false;
  }
  if (tag != DefaultLanguageSystemTag && fScript->fLanguages.FindByTag(tag)) {
    Refuse("This language already exists. Please provide another language.");
    return false;
  }
  // A DFLT script may have the default language only. If it already has that one, the test above
  // refuses it and this one refuses the rest, so no language can be added to it.
  if (fScript->fTag == OTTag("DFLT") && tag != DefaultLanguageSystemTag) {
    Refuse(
        "The default script is only allowed in combination with a default language. No other languages are "
        "allowed.");
    return false;
  }
  fLanguage = fFeatureSet->AddLanguage(*fScript, tag);
  fScript->fLanguages.SortByName();
  return true;
}

bool TOpenTypeItemAddFrm::NextFeature() {
  TOpenTypeFeature* existing = nullptr;
  uint32_t tag = 0;
  bool valid = true;
  if (rbExistingFeature->isChecked() && rbExistingFeature->isEnabled()) {
    // currentData of an empty list converts to a null pointer, which makes the choice invalid
    // instead of failing later.
    existing = static_cast<TOpenTypeFeature*>(cmbExistingFeature->currentData().value<void*>());
    valid = existing != nullptr;
    if (valid) tag = existing->fTag;
  } else if (rbKerningFeature->isChecked()) {
    tag = OTTag("kern");
  } else if (rbMarkBasePosFeature->isChecked()) {
    tag = OTTag("mark");
  } else if (rbMarkMarkPosFeature->isChecked()) {
    tag = OTTag("mkmk");
  } else if (rbStandardLigaturesFeature->isChecked()) {
    tag = OTTag("liga");
  } else if (rbSmallCapitalsFeature->isChecked()) {
    tag = OTTag("smcp");
  } else if (rbSubscriptFeature->isChecked()) {
    tag = OTTag("subs");
  } else if (rbKnownFeature->isChecked()) {
    valid = cmbKnownFeature->currentIndex() >= 0;
    if (valid) tag = cmbKnownFeature->currentData().toUInt();
  } else {
    TTag custom;
    valid = rbCustomFeature->isChecked() && TryStrToTag(edCustomFeature->text().toStdString(), custom);
    if (valid) tag = TagToOTTag(custom);
  }
  if (!valid) {
    Refuse("Please provide a valid feature.");
    return false;
  }
  // An existing feature is reused as the same object, so languages can share it and a later change
  // to it shows in each of them.
  if (existing) {
    fFeature = existing;
  } else {
    // The tag must be new to this language only; another language may have its own feature with
    // the same tag. ForceUniqueName below then deals with the name of the new one. An unlinked
    // feature has no language to clash with and skips the test.
    if (!fAddingUnlinkedFeature && fLanguage && fLanguage->ContainsFeature(tag)) {
      Refuse("This feature already exists. Please provide another feature.");
      return false;
    }
    fFeature = fFeatureSet->AddFeature(tag, false);
    fFeatureSet->fFeatures.ForceUniqueName(*fFeature);
    fFeatureSet->fFeatures.SortByNaturalName();
  }
  // This reference is what separates a linked feature from an unlinked one, which exists in the
  // set without any language pointing to it.
  if (!fAddingUnlinkedFeature && fLanguage) fLanguage->fFeatures.Add(fFeature);
  return true;
}

bool TOpenTypeItemAddFrm::NextLookup() {
  // The existing lookup is tested first and wins even if a type button is checked as well, which
  // is how FillExistingLookups can leave the page.
  if (rbExistingLookup->isChecked() && rbExistingLookup->isEnabled() && cmbExistingLookup->currentIndex() >= 0) {
    fLookup = static_cast<TAbstractFeatureSetLookup*>(cmbExistingLookup->currentData().value<void*>());
  } else {
    const TWizardLookupChoice* choice = nullptr;
    for (size_t i = 0; i < fLookupTypeButtons.size(); ++i)
      if (fLookupTypeButtons[i]->isChecked()) choice = &kWizardLookupChoices[i];
    if (!choice) return false;
    fLookup = fFeatureSet->AddLookup(choice->fKind);
    fFeatureSet->fLookups.InitForFirstUse(*fLookup);
    // Places the new lookup right after the one that was selected, taking it to be the last in the
    // list. With index 2 selected and 6 lookups after the addition, this is Move(5, 3).
    if (fLookupIndex >= 0) fFeatureSet->fLookups.Move(fFeatureSet->fLookups.Count() - 1, fLookupIndex + 1);
  }
  if (!fCanAddUnlinkedLookup && fFeature) {
    fFeature->fLookups.Add(fLookup);
    // Or-ing in the bit keeps the flags the lookup already has. It applies to an existing lookup
    // too, so other features that share that lookup also see it as right-to-left from then on.
    if (fFeatureSet->FeatureInRTL(fFeature)) fLookup->SetFlags(fLookup->Flags() | cLookupFlagRightToLeft);
  }
  return true;
}

}  // namespace vf
