/*
 * Builds the dialog that chooses which OpenType features the generator includes, and moves those
 * choices between the application settings and the controls. The constructor creates the check
 * boxes through AddBox, which also ties each one to a bool setting in fBindings. Initialize and
 * Finalize then walk that one list, so a new on/off option needs only another AddBox call. The
 * capital spacing value and its unit are not bools and are copied by hand in both methods.
 * UpdateEnabling greys out the controls that depend on another box and must run after any change
 * made from code.
 */
#include "ui/designer/kerning/featuresettingsform.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace vf {

namespace {

// The indent of an option that belongs to the box above it.
constexpr int cSubOptionIndent = 20;

// Wraps a widget in a holder whose left margin shifts it, because a box layout has no indent per
// item. Adding the child to the row reparents it to the holder, so the parent it was created with
// is only temporary. The other margins are zero to keep the row as tight as its neighbours.
QWidget* Indented(QWidget* aParent, QWidget* aChild) {
  auto* holder = new QWidget(aParent);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(cSubOptionIndent, 0, 0, 0);
  row->addWidget(aChild);
  return holder;
}

}  // namespace

// Creates a box, stores it in the caller's member and records it with its setting. The binding
// holds a plain pointer and the Qt parent owns the box, so a box must not be deleted while the
// form still uses fBindings. Returning the box lets the call sit directly inside addWidget or
// Indented.
QCheckBox* TFeatureSettingsForm::AddBox(QWidget* aParent, QCheckBox*& aBox, const char* aName, const char* aCaption,
                                        bool TAppSettings::*aSetting) {
  aBox = new QCheckBox(aCaption, aParent);
  aBox->setObjectName(aName);
  fBindings.push_back({aBox, aSetting});
  return aBox;
}

// Creates the controls and connects them but reads no settings; the boxes stay unticked until
// Initialize runs.
TFeatureSettingsForm::TFeatureSettingsForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("FeatureSettingsForm");
  setWindowTitle("Generate and Update OpenType Features");
  auto* layout = new QVBoxLayout(this);
  pnlSettings = new QWidget(this);
  pnlSettings->setObjectName("pnlSettings");
  auto* columns = new QHBoxLayout(pnlSettings);
  columns->setContentsMargins(0, 0, 0, 0);
  auto* left = new QVBoxLayout;
  columns->addLayout(left, 1);

  gbSpacing = new QGroupBox(" Spacing and Positioning ", pnlSettings);
  gbSpacing->setObjectName("gbSpacing");
  {
    auto* box = new QVBoxLayout(gbSpacing);
    box->addWidget(AddBox(gbSpacing, cbIncludeAnchorBased, "cbIncludeAnchorBased",
                          "Anchor Based Positioning (ccmp, mark, mkmk)",
                          &TAppSettings::OpenTypeGeneratorIncludeAnchorBased));
    box->addWidget(AddBox(gbSpacing, cbIncludeCapitalSpacing, "cbIncludeCapitalSpacing", "Capital Spacing (cpsp)",
                          &TAppSettings::OpenTypeGeneratorIncludeCapitalSpacing));
    // The number and its unit share one row, so the indent is made here with a holder of their own
    // instead of Indented, which takes a single widget.
    auto* spacing = new QWidget(gbSpacing);
    auto* row = new QHBoxLayout(spacing);
    row->setContentsMargins(cSubOptionIndent, 0, 0, 0);
    seCapitalSpacing = new QDoubleSpinBox(spacing);
    seCapitalSpacing->setObjectName("seCapitalSpacing");
    seCapitalSpacing->setRange(-32768, 32767);
    seCapitalSpacing->setDecimals(2);
    seCapitalSpacing->setSuffix("%");
    cbCapitalSpacing = new QComboBox(spacing);
    cbCapitalSpacing->setObjectName("cbCapitalSpacing");
    // The item order matters: the index itself is stored in OpenTypeGeneratorCPSPKind, 0 for
    // advance width and 1 for unit per em. Reordering the items would change the meaning of
    // settings already stored.
    cbCapitalSpacing->addItems({"Percentage of advance width", "Percentage of unit per em"});
    row->addWidget(seCapitalSpacing);
    row->addWidget(cbCapitalSpacing, 1);
    box->addWidget(spacing);
    box->addWidget(AddBox(gbSpacing, cbIncludeCurs, "cbIncludeCurs", "Cursive Positioning (cursive script only) (curs)",
                          &TAppSettings::OpenTypeGeneratorIncludeCursive));
  }
  left->addWidget(gbSpacing);

  gbNumerals = new QGroupBox(" Numerals ", pnlSettings);
  gbNumerals->setObjectName("gbNumerals");
  {
    auto* box = new QVBoxLayout(gbNumerals);
    box->addWidget(AddBox(gbNumerals, cbIncludeAltFractions, "cbIncludeAltFractions",
                          "Alternative Fractions (e.g. stacked) (afrc)",
                          &TAppSettings::OpenTypeGeneratorIncludeAltFractions));
    box->addWidget(AddBox(gbNumerals, cbIncludeLnum, "cbIncludeLnum", "Lining Figures (lnum)",
                          &TAppSettings::OpenTypeGeneratorIncludeLnum));
    box->addWidget(AddBox(gbNumerals, cbIncludeOnum, "cbIncludeOnum", "Oldstyle Figures (onum)",
                          &TAppSettings::OpenTypeGeneratorIncludeOnum));
    box->addWidget(AddBox(gbNumerals, cbIncludeTnum, "cbIncludeTnum", "Tabular Figures (tnum)",
                          &TAppSettings::OpenTypeGeneratorIncludeTnum));
    box->addWidget(AddBox(gbNumerals, cbIncludePnum, "cbIncludePnum", "Proportional Figures (pnum)",
                          &TAppSettings::OpenTypeGeneratorIncludePnum));
    box->addWidget(AddBox(gbNumerals, cbIncludeSinf, "cbIncludeSinf", "Scientific Inferiors (sinf)",
                          &TAppSettings::OpenTypeGeneratorIncludeSinf));
    box->addWidget(AddBox(gbNumerals, cbIncludeZero, "cbIncludeZero", "Slashed Zero (zero)",
                          &TAppSettings::OpenTypeGeneratorIncludeZero));
    box->addWidget(AddBox(gbNumerals, cbIncludeFractions, "cbIncludeFractions", "Fractions (diagonal) (frac, dnom, numr)",
                          &TAppSettings::OpenTypeGeneratorIncludeFractions));
    // Usable only while cbIncludeFractions above it is ticked; see UpdateEnabling.
    box->addWidget(Indented(gbNumerals, AddBox(gbNumerals, cbIncludeFractionsAdv, "cbIncludeFractionsAdv",
                                               "Extended (smart math format)",
                                               &TAppSettings::OpenTypeGeneratorIncludeFractionsAdv)));
  }
  left->addWidget(gbNumerals);

  gbLocalized = new QGroupBox(" Localized Forms (locl) ", pnlSettings);
  gbLocalized->setObjectName("gbLocalized");
  {
    auto* box = new QVBoxLayout(gbLocalized);
    box->addWidget(AddBox(gbLocalized, cbIncludeLoclCommon, "cbIncludeLoclCommon",
                          "Common Localized Forms (CAT, NLD, TRK, ROM)",
                          &TAppSettings::OpenTypeGeneratorIncludeLoclCommon));
    box->addWidget(AddBox(gbLocalized, cbIncludeLoclCustom, "cbIncludeLoclCustom", "Custom Localized Forms (loclLANG)",
                          &TAppSettings::OpenTypeGeneratorIncludeLoclCustom));
  }
  left->addWidget(gbLocalized);
  // Takes up the spare height so that the three group boxes stay together at the top of the
  // column.
  left->addStretch(1);

  // The other forms in two columns, in reading order down the first and on
  // down the second.
  gbForms = new QGroupBox(" Other Forms and Variants ", pnlSettings);
  gbForms->setObjectName("gbForms");
  {
    auto* grid = new QGridLayout(gbForms);
    // Holds what goes into the grid, either a bare box or the holder around an indented one.
    // Positions are worked out only after the list is complete, because the split depends on its
    // length.
    std::vector<QWidget*> items;
    const auto add = [&](QCheckBox*& aBox, const char* aName, const char* aCaption, bool TAppSettings::*aSetting) {
      items.push_back(AddBox(gbForms, aBox, aName, aCaption, aSetting));
    };
    add(cbIncludeCharacterVariants, "cbIncludeCharacterVariants", "Character Variants (cv01-cv99)",
        &TAppSettings::OpenTypeGeneratorIncludeCharacterVariants);
    add(cbIncludeStylisticSets, "cbIncludeStylisticSets", "Stylistic Sets (ss01-ss20)",
        &TAppSettings::OpenTypeGeneratorIncludeStylisticSets);
    add(cbIncludeSmallCapitals, "cbIncludeSmallCapitals", "Small Capitals (smcp, c2sc)",
        &TAppSettings::OpenTypeGeneratorIncludeSmallCapitals);
    add(cbIncludePetiteCapitals, "cbIncludePetiteCapitals", "Petite Capitals (pcap, c2pc)",
        &TAppSettings::OpenTypeGeneratorIncludePetiteCapitals);
    add(cbIncludeOrnaments, "cbIncludeOrnaments", "Ornaments (ornm)", &TAppSettings::OpenTypeGeneratorIncludeOrnaments);
    add(cbIncludeNalt, "cbIncludeNalt", "Alternate Annotation Forms (nalt)", &TAppSettings::OpenTypeGeneratorIncludeNalt);
    add(cbIncludeCase, "cbIncludeCase", "Case-Sensitive Forms (case)", &TAppSettings::OpenTypeGeneratorIncludeCase);
    add(cbIncludeSubs, "cbIncludeSubs", "Subscript (subs)", &TAppSettings::OpenTypeGeneratorIncludeSubs);
    add(cbIncludeSups, "cbIncludeSups", "Superscript (sups)", &TAppSettings::OpenTypeGeneratorIncludeSups);
    add(cbIncludeInit, "cbIncludeInit", "Initial Forms (init)", &TAppSettings::OpenTypeGeneratorIncludeInit);
    add(cbIncludeSwsh, "cbIncludeSwsh", "Swash (swsh)", &TAppSettings::OpenTypeGeneratorIncludeSwsh);
    add(cbIncludeTitl, "cbIncludeTitl", "Titling (titl)", &TAppSettings::OpenTypeGeneratorIncludeTitl);
    add(cbIncludeLiga, "cbIncludeLiga", "Standard Ligatures (liga)", &TAppSettings::OpenTypeGeneratorIncludeLiga);
    add(cbIncludeOrdinals, "cbIncludeOrdinals", "Ordinals (ordn)", &TAppSettings::OpenTypeGeneratorIncludeOrdinals);
    // Pushed straight after its master box so that the two land on neighbouring rows: they are
    // items 13 and 14, which gives rows 2 and 3 of the second column. Adding or removing items can
    // move the column split between them.
    items.push_back(Indented(gbForms, AddBox(gbForms, cbIncludeOrdinalsAdv, "cbIncludeOrdinalsAdv",
                                             "Extended (use .ordn or .sups for all letters)",
                                             &TAppSettings::OpenTypeGeneratorIncludeOrdinalsExt)));
    add(cbIncludeDlig, "cbIncludeDlig", "Discretionary Ligatures (dlig)", &TAppSettings::OpenTypeGeneratorIncludeDlig);
    add(cbIncludeHlig, "cbIncludeHlig", "Historical Ligatures and Historical Forms (hlig, hist)",
        &TAppSettings::OpenTypeGeneratorIncludeHlig);
    add(cbIncludeMedi, "cbIncludeMedi", "Medial Forms (medi, med2)", &TAppSettings::OpenTypeGeneratorIncludeMedi);
    add(cbIncludeIsol, "cbIncludeIsol", "Isolated Forms (isol)", &TAppSettings::OpenTypeGeneratorIncludeIsol);
    add(cbIncludeFina, "cbIncludeFina", "Terminal Forms (fina, fin2, fin3)", &TAppSettings::OpenTypeGeneratorIncludeFina);
    add(cbIncludeSalt, "cbIncludeSalt", "Stylistic Alternates (uses ss01) (salt)",
        &TAppSettings::OpenTypeGeneratorIncludeSalt);
    add(cbIncludeAalt, "cbIncludeAalt", "Access All Alternates (aalt)", &TAppSettings::OpenTypeGeneratorIncludeAalt);
    // Rounds up, so with an odd count the first column gets the extra item. The 22 items here give
    // 23 / 2 = 11 rows: item 10 goes to row 10 of column 0, and item 11 to row 0 of column 1.
    const int half = static_cast<int>(items.size() + 1) / 2;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) grid->addWidget(items[i], i % half, i / half);
    // Row 11 is the empty one below the last item; stretching it keeps the rows above from
    // spreading apart.
    grid->setRowStretch(half, 1);
  }
  columns->addWidget(gbForms, 2);
  layout->addWidget(pnlSettings, 1);

  auto* buttons = new QHBoxLayout;
  // A child of the form and not of pnlSettings, so the searches for check boxes in AllClick and
  // PrepareScreenshot do not reach it.
  cbAll = new QCheckBox("All", this);
  cbAll->setObjectName("cbAll");
  btnOK = new QPushButton("&OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("&Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnHelp = new QPushButton("&Help", this);
  btnHelp->setObjectName("btnHelp");
  buttons->addWidget(cbAll);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  layout->addLayout(buttons);

  // These are the boxes that other controls depend on. The clicked signal comes from the user and
  // not from setChecked, which is why code that ticks boxes calls UpdateEnabling itself.
  for (QCheckBox* box : {cbIncludeCapitalSpacing, cbIncludeFractions, cbIncludeOrdinals})
    connect(box, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
  connect(cbAll, &QCheckBox::clicked, this, [this] { AllClick(); });
  // Accepting copies nothing at this point; the choices reach the settings in Finalize.
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    if (fOnHelp) fOnHelp(cHelpContext);
  });
}

TFeatureSettingsForm::~TFeatureSettingsForm() = default;

// Loads the controls from the settings. The state of cbAll is left alone, since it stands for no
// setting.
void TFeatureSettingsForm::Initialize() {
  const TAppSettings& settings = AppSettings();
  // The member access binds tighter than the pointer-to-member operator, so this reads the setting
  // that b.fSetting selects in settings.
  for (const TBinding& b : fBindings) b.fBox->setChecked(settings.*b.fSetting);
  // A stored kind outside the list is pulled to the nearest entry, for example 5 to 1 and -1 to 0,
  // so that one entry is always selected. Finalize then writes back the corrected index.
  cbCapitalSpacing->setCurrentIndex(
      std::clamp(settings.OpenTypeGeneratorCPSPKind, 0, cbCapitalSpacing->count() - 1));
  // The spin box rounds to two decimals and limits the value to its range, so Finalize may store a
  // slightly different number than was loaded.
  seCapitalSpacing->setValue(settings.OpenTypeGeneratorCPSPPerc);
  UpdateEnabling();
}

// Writes every bound box without looking at how the dialog ended, so call it only once the choices
// are to be kept. Disabled sub-options are written too, with the tick they still show.
void TFeatureSettingsForm::Finalize() {
  TAppSettings& settings = AppSettings();
  for (const TBinding& b : fBindings) settings.*b.fSetting = b.fBox->isChecked();
  settings.OpenTypeGeneratorCPSPKind = cbCapitalSpacing->currentIndex();
  settings.OpenTypeGeneratorCPSPPerc = seCapitalSpacing->value();
}

// Changes only whether the dependent controls can be used, never their values, so ticking the
// master box again brings back the earlier choice.
void TFeatureSettingsForm::UpdateEnabling() {
  const bool spacing = cbIncludeCapitalSpacing->isChecked();
  seCapitalSpacing->setEnabled(spacing);
  cbCapitalSpacing->setEnabled(spacing);
  cbIncludeFractionsAdv->setEnabled(cbIncludeFractions->isChecked());
  cbIncludeOrdinalsAdv->setEnabled(cbIncludeOrdinals->isChecked());
}

// Gives all option boxes the state of cbAll. The search is recursive and therefore finds the
// indented boxes inside their holders, and setChecked works on disabled boxes as well. Nothing
// runs the other way: unticking a single option leaves cbAll as it was.
void TFeatureSettingsForm::AllClick() {
  const bool all = cbAll->isChecked();
  for (QCheckBox* box : pnlSettings->findChildren<QCheckBox*>()) box->setChecked(all);
  UpdateEnabling();
}

// Ticks every option so that the dependent controls show as enabled, and puts the focus on the OK
// button. The settings stay unchanged unless Finalize is called afterwards.
void TFeatureSettingsForm::PrepareScreenshot() {
  for (QCheckBox* box : pnlSettings->findChildren<QCheckBox*>()) box->setChecked(true);
  UpdateEnabling();
  btnOK->setFocus();
}

}  // namespace vf
