// The add-item wizard on each of its paths: a script (default, or with its
// first language), a language, a feature (existing, fixed, known, custom,
// unlinked) and a lookup (new or existing, after the selected lookup, right
// to left, unlinked), and the refusals that keep its page open.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "featuretreeharness.h"
#include "ui/designer/tree/opentypeitemaddform.h"

namespace vf {
namespace {

// Runs the add-item wizard by clicking its buttons and calling Next, mostly without showing it,
// and checks both the page it is on and what reached the feature set. Start passes in what is
// already selected, and this decides the first page: nothing leads to the script page, a script to
// the language page, a script with a language to the feature page, and a feature to the lookup
// page. Two flags lead to the feature or lookup page for an unlinked item instead. Next returns
// the messages shown, so an empty list means nothing was refused.
class ItemAddWizard : public ::testing::Test {
protected:
  void SetUp() override { test::FeatureTreeApplication(); }
  std::unique_ptr<TOpenTypeItemAddFrm> Start(TOpenTypeFeatureScript* aScript, TOpenTypeFeatureLanguage* aLanguage,
                                             TOpenTypeFeature* aFeature, TAbstractFeatureSetLookup* aLookup,
                                             bool aUnlinkedFeature = false, bool aUnlinkedLookup = false) {
    auto wizard = std::make_unique<TOpenTypeItemAddFrm>();
    wizard->fScript = aScript;
    wizard->fLanguage = aLanguage;
    wizard->fFeature = aFeature;
    wizard->fLookup = aLookup;
    wizard->fAddingUnlinkedFeature = aUnlinkedFeature;
    wizard->fCanAddUnlinkedLookup = aUnlinkedLookup;
    // Comes after the fields are set, because the title, the first page and the enabled choices
    // depend on them.
    wizard->Initialize(s.fSet);
    return wizard;
  }
  // Presses Next; the messages it showed (each answered OK).
  std::vector<std::string> Next(TOpenTypeItemAddFrm& aWizard) {
    std::vector<std::string> texts;
    // The box handler never reports that it is done, so the timer keeps running and answers
    // several messages in a row. It ends with this function.
    test::TModalAnswerer answerer(test::TModalAnswerer::Boxes(texts, QMessageBox::Ok));
    aWizard.Next();
    return texts;
  }
  // A dialog that has not finished still has the result 0, which is Rejected, so this is also
  // false while a page stays open.
  bool Accepted(const TOpenTypeItemAddFrm& aWizard) const { return aWizard.result() == QDialog::Accepted; }
  test::TSmallFeatureSet s;
};

TEST_F(ItemAddWizard, TheDefaultScriptFinishesOnTheFirstPage) {
  auto wizard = Start(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(wizard->windowTitle().toStdString(), "Add Script");
  EXPECT_EQ(wizard->CurrentPage(), TOpenTypeItemAddFrm::wpScript);
  EXPECT_FALSE(wizard->btnBack->isVisible());
  wizard->rbDefaultScript->click();
  EXPECT_EQ(wizard->btnNext->text().toStdString(), "&Finish");
  EXPECT_EQ(wizard->lbHintStep1->text().toStdString(),
            "Click Finish to add the default script along with default language.");
  EXPECT_TRUE(Next(*wizard).empty());
  EXPECT_TRUE(Accepted(*wizard));
  TOpenTypeFeatureScript* dflt = s.fSet.fScripts.FindByTag(OTTag("DFLT"));
  ASSERT_NE(dflt, nullptr);
  EXPECT_EQ(wizard->fScript, dflt);
  EXPECT_NE(dflt->fDefaultLanguage, nullptr);
  // The default language is held by the script in a member of its own, apart from the fLanguages
  // list.
  EXPECT_EQ(wizard->fLanguage, dflt->fDefaultLanguage.get());
  // The default script goes to the front of the list, before latn and arab, although it was added
  // last.
  EXPECT_EQ(s.fSet.fScripts[0], dflt);
  // Now the default script is there: disabled, Known checked.
  auto again = Start(nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(again->rbDefaultScript->isEnabled());
  EXPECT_TRUE(again->rbKnownScript->isChecked());
  EXPECT_EQ(again->btnNext->text().toStdString(), "&Next");
}

TEST_F(ItemAddWizard, AKnownScriptTakesItsLanguageOnTheSecondPage) {
  auto wizard = Start(nullptr, nullptr, nullptr, nullptr);
  wizard->rbKnownScript->click();
  // The entries carry the script tag as their data, so the choice does not depend on the label or
  // the position in the list.
  wizard->cmbKnownScript->setCurrentIndex(wizard->cmbKnownScript->findData(OTTag("cyrl")));
  EXPECT_TRUE(Next(*wizard).empty());
  EXPECT_FALSE(Accepted(*wizard));
  EXPECT_EQ(wizard->CurrentPage(), TOpenTypeItemAddFrm::wpLanguage);
  EXPECT_EQ(s.fSet.fScripts.FindByTag(OTTag("cyrl")), nullptr);  // nothing added yet
  EXPECT_EQ(wizard->lblProgress->text().toStdString(), ScriptTagToShortName(OTTag("cyrl")));
  // Back and forth keeps the choice.
  wizard->Back();
  EXPECT_EQ(wizard->CurrentPage(), TOpenTypeItemAddFrm::wpScript);
  EXPECT_TRUE(wizard->lblProgress->text().isEmpty());
  // Pressed without touching any control, so getting on to the language page depends on the script
  // choice having survived Back.
  Next(*wizard);
  wizard->rbKnownLanguage->click();
  wizard->cmbKnownLanguage->setCurrentIndex(wizard->cmbKnownLanguage->findData(OTTag("SRB")));
  EXPECT_TRUE(Next(*wizard).empty());
  EXPECT_TRUE(Accepted(*wizard));
  TOpenTypeFeatureScript* cyrillic = s.fSet.fScripts.FindByTag(OTTag("cyrl"));
  ASSERT_NE(cyrillic, nullptr);
  // Only the chosen language is created along with the script; a default language does not come
  // with it.
  EXPECT_EQ(cyrillic->fDefaultLanguage, nullptr);
  ASSERT_EQ(cyrillic->fLanguages.Count(), 1);
  EXPECT_EQ(wizard->fLanguage, cyrillic->fLanguages[0]);
  EXPECT_EQ(wizard->fLanguage->fTag, OTTag("SRB"));
}

TEST_F(ItemAddWizard, InvalidOrTakenScriptsAreRefused) {
  struct TCase {
    const char* fText;
    const char* fMessage;
  };
  // The texts fail for different reasons: empty, blanks only, character 127 just above the allowed
  // 32 to 126, a letter outside ASCII given as two UTF-8 bytes, and last a valid tag that the set
  // already has.
  const TCase cases[] = {
      {"", "Please provide a valid script."},
      {"    ", "Please provide a valid script."},
      {"a\x7f", "Please provide a valid script."},
      {"\xC3\xA9", "Please provide a valid script."},
      {"latn", "This script already exists. Please provide another script."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fText);
    // Read anew for each case, so the check at the end of the loop compares against the state just
    // before that attempt.
    const int scripts = s.fSet.fScripts.Count();
    auto wizard = Start(nullptr, nullptr, nullptr, nullptr);
    wizard->rbCustomScript->click();
    wizard->edCustomScript->setText(QString::fromUtf8(c.fText));
    EXPECT_EQ(Next(*wizard), (std::vector<std::string>{c.fMessage}));
    EXPECT_EQ(wizard->CurrentPage(), TOpenTypeItemAddFrm::wpScript);
    EXPECT_FALSE(Accepted(*wizard));
    EXPECT_EQ(s.fSet.fScripts.Count(), scripts);
  }
}

TEST_F(ItemAddWizard, LanguagesAreAddedOrRefused) {
  // latn has a default language: the button is off, a known one is added.
  auto wizard = Start(s.fLatn, nullptr, nullptr, nullptr);
  EXPECT_EQ(wizard->windowTitle().toStdString(), "Add Language");
  EXPECT_EQ(wizard->CurrentPage(), TOpenTypeItemAddFrm::wpLanguage);
  EXPECT_FALSE(wizard->rbDefaultLanguage->isEnabled());
  EXPECT_EQ(wizard->lblProgress->text().toStdString(), "Latin (latn)");
  wizard->cmbKnownLanguage->setCurrentIndex(wizard->cmbKnownLanguage->findData(OTTag("TRK")));
  // A refusal leaves the page open, so the same wizard goes on below with another language.
  EXPECT_EQ(Next(*wizard), (std::vector<std::string>{"This language already exists. Please provide another language."}));
  wizard->rbCustomLanguage->click();
  wizard->edCustomLanguage->setText(QStringLiteral("DEU"));
  EXPECT_TRUE(Next(*wizard).empty());
  EXPECT_TRUE(Accepted(*wizard));
  EXPECT_NE(s.fLatn->fLanguages.FindByTag(OTTag("DEU")), nullptr);
  EXPECT_EQ(s.fLatn->fLanguages[0]->fTag, OTTag("DEU"));  // sorted by name

  // DFLT takes no other language.
  TOpenTypeFeatureScript* dflt = s.fSet.AddScript(OTTag("DFLT"));
  auto onDefault = Start(dflt, nullptr, nullptr, nullptr);
  onDefault->rbCustomLanguage->click();
  onDefault->edCustomLanguage->setText(QStringLiteral("ENG"));
  EXPECT_EQ(Next(*onDefault),
            (std::vector<std::string>{"The default script is only allowed in combination with a default language. No "
                                      "other languages are allowed."}));
  // The refused language left nothing behind. The default language added next does not count in
  // this list either.
  EXPECT_EQ(dflt->fLanguages.Count(), 0);
  onDefault->rbDefaultLanguage->click();
  EXPECT_TRUE(Next(*onDefault).empty());
  EXPECT_NE(dflt->fDefaultLanguage, nullptr);
  // A second default is refused (the button is off; a custom text of the
  // default tag is not a tag).
  auto invalid = Start(s.fArab, nullptr, nullptr, nullptr);
  invalid->rbCustomLanguage->click();
  // A single blank holds no tag, so it is refused as invalid and does not pass for the default
  // language.
  invalid->edCustomLanguage->setText(QStringLiteral(" "));
  EXPECT_EQ(Next(*invalid), (std::vector<std::string>{"Please provide a valid language."}));
}

TEST_F(ItemAddWizard, FeaturesComeFromTheListTheButtonsOrATag) {
  // The existing-feature list leaves out what TRK references (kern).
  auto wizard = Start(s.fLatn, s.fTrk, nullptr, nullptr);
  EXPECT_EQ(wizard->windowTitle().toStdString(), "Add Feature");
  EXPECT_EQ(wizard->CurrentPage(), TOpenTypeItemAddFrm::wpFeature);
  EXPECT_EQ(wizard->lblProgress->text().toStdString(), "Latin (latn) -> Turkish (TRK)");
  std::vector<std::string> listed;
  for (int i = 0; i < wizard->cmbExistingFeature->count(); ++i)
    listed.push_back(wizard->cmbExistingFeature->itemText(i).toStdString());
  EXPECT_EQ(std::count(listed.begin(), listed.end(), s.fKern->DisplayName()), 0);
  // The set has four features and TRK already uses kern, which leaves liga, ss02 and ss10.
  EXPECT_EQ(listed.size(), 3u);
  EXPECT_TRUE(wizard->rbExistingFeature->isChecked());
  wizard->cmbExistingFeature->setCurrentIndex(wizard->cmbExistingFeature->findText(QString::fromStdString(s.fLiga->DisplayName())));
  EXPECT_TRUE(Next(*wizard).empty());
  EXPECT_EQ(wizard->fFeature, s.fLiga);
  EXPECT_TRUE(s.fTrk->fFeatures.Contains(s.fLiga));
  // Still four: choosing an existing feature links the same object to the language and makes no
  // copy.
  EXPECT_EQ(s.fSet.fFeatures.Count(), 4);

  // A fixed button whose tag the language has is refused; a new one added.
  auto fixed = Start(s.fLatn, s.fTrk, nullptr, nullptr);
  fixed->rbKerningFeature->click();
  // The check looks at the tags of this language: kern is already linked to TRK.
  EXPECT_EQ(Next(*fixed), (std::vector<std::string>{"This feature already exists. Please provide another feature."}));
  fixed->rbSmallCapitalsFeature->click();
  EXPECT_TRUE(Next(*fixed).empty());
  EXPECT_EQ(fixed->fFeature->fTag, OTTag("smcp"));
  // A feature made by a fixed button gets a name right away, without any text being entered.
  EXPECT_FALSE(fixed->fFeature->fName.empty());
  EXPECT_TRUE(s.fTrk->fFeatures.Contains(fixed->fFeature));
  // A custom tag outside 32 to 126 is refused.
  auto custom = Start(s.fLatn, s.fTrk, nullptr, nullptr);
  custom->rbCustomFeature->click();
  // The second character has code 1, below the lowest allowed value of 32.
  custom->edCustomFeature->setText(QString::fromUtf8("k\x01rn"));
  EXPECT_EQ(Next(*custom), (std::vector<std::string>{"Please provide a valid feature."}));

  // Unlinked (the Features category): only listed among the features.
  auto unlinked = Start(nullptr, nullptr, nullptr, nullptr, true);
  EXPECT_EQ(unlinked->CurrentPage(), TOpenTypeItemAddFrm::wpFeature);
  EXPECT_FALSE(unlinked->rbExistingFeature->isEnabled());
  EXPECT_TRUE(unlinked->rbKerningFeature->isChecked());
  const int features = s.fSet.fFeatures.Count();
  EXPECT_TRUE(Next(*unlinked).empty());
  // A second kern is accepted here because no language is involved. The refusal of a taken tag
  // seen above applies to a language's own features, not to the set as a whole.
  EXPECT_EQ(s.fSet.fFeatures.Count(), features + 1);
  EXPECT_EQ(unlinked->fFeature->fTag, OTTag("kern"));
  // The counts are refreshed before they are read. Zero then shows that the new feature is not
  // linked to any language.
  s.fSet.UpdateReferenceCounters();
  EXPECT_EQ(unlinked->fFeature->fRefCount, 0);
}

TEST_F(ItemAddWizard, LookupsAreNewOrExisting) {
  // Under kern with other lookups: Finish without a click takes the first
  // existing lookup and leaves the order alone.
  auto wizard = Start(s.fLatn, s.fLatnDefault, s.fKern, s.fPair1);
  EXPECT_EQ(wizard->windowTitle().toStdString(), "Add Lookup");
  EXPECT_EQ(wizard->btnNext->text().toStdString(), "&Finish");
  EXPECT_TRUE(wizard->rbExistingLookup->isChecked());
  EXPECT_TRUE(wizard->LookupTypeButton("Pair adjustment")->isChecked());
  EXPECT_EQ(wizard->lblProgress->text().toStdString(), "Latin (latn) -> Default -> " + s.fKern->DisplayName());
  const std::string firstListed = wizard->cmbExistingLookup->itemText(0).toStdString();
  // Remembers the lookups as pointers in their current order, so a move can be told apart from a
  // mere change of content.
  std::vector<TAbstractFeatureSetLookup*> order(s.fSet.fLookups.Count());
  for (int i = 0; i < s.fSet.fLookups.Count(); ++i) order[static_cast<size_t>(i)] = s.fSet.fLookups[i];
  EXPECT_TRUE(Next(*wizard).empty());
  EXPECT_EQ(wizard->fLookup->DisplayName(), firstListed);
  EXPECT_TRUE(s.fKern->fLookups.Contains(wizard->fLookup));
  // Linking an existing lookup must not move it next to the selected one; only a new lookup is
  // placed there.
  for (int i = 0; i < s.fSet.fLookups.Count(); ++i) EXPECT_EQ(s.fSet.fLookups[i], order[static_cast<size_t>(i)]);

  // After a click on a kind a new lookup lands right after the selected one.
  auto fresh = Start(s.fLatn, s.fLatnDefault, s.fKern, s.fPair1);
  fresh->LookupTypeButton("Pair adjustment")->click();
  // Clicking a kind switches from the existing lookup to a new one, so the click matters even
  // though this kind was already checked.
  EXPECT_FALSE(fresh->rbExistingLookup->isChecked());
  EXPECT_TRUE(Next(*fresh).empty());
  ASSERT_NE(fresh->fLookup, nullptr);
  EXPECT_EQ(fresh->fLookup->GetLookupKind(), TLookupKind::lkPairAdjustment);
  // With fPair1 at index i the new lookup has to be at i + 1; for example 0 gives 1, and the
  // lookups behind it move up by one.
  EXPECT_EQ(s.fSet.fLookups.IndexOf(fresh->fLookup), s.fSet.fLookups.IndexOf(s.fPair1) + 1);
  // A new lookup comes with one subtable.
  EXPECT_EQ(fresh->fLookup->SubTables().Count(), 1);
  // kern is arab's too: right to left.
  EXPECT_EQ(fresh->fLookup->Flags() & cLookupFlagRightToLeft, cLookupFlagRightToLeft);

  // liga is used only by latn: left to right. A feature of arab only: right
  // to left.
  TOpenTypeFeature* init = s.AddFeature("init");
  // Linked to arab alone, so the direction expected below does not come from a mix of scripts as
  // it does for kern.
  s.fArabDefault->fFeatures.Add(init);
  auto rtl = Start(s.fArab, s.fArabDefault, init, nullptr);
  EXPECT_TRUE(rtl->LookupTypeButton("Single substitution")->isChecked());
  rtl->LookupTypeButton("Chained context substitution")->click();
  EXPECT_TRUE(Next(*rtl).empty());
  EXPECT_EQ(rtl->fLookup->GetLookupKind(), TLookupKind::lkChainingContext);
  EXPECT_EQ(rtl->fLookup->Flags() & cLookupFlagRightToLeft, cLookupFlagRightToLeft);
  // No lookup was passed as the selected one, so the new lookup goes to the end of the list.
  EXPECT_EQ(s.fSet.fLookups.Last(), rtl->fLookup);
  auto ltr = Start(s.fLatn, s.fLatnDefault, s.fLiga, nullptr);
  ltr->LookupTypeButton("Ligature substitution")->click();
  Next(*ltr);
  // liga belongs to the default language of latn only, so the right-to-left bit stays clear.
  EXPECT_EQ(ltr->fLookup->Flags() & cLookupFlagRightToLeft, 0);

  // Unlinked (the Lookups category): no existing choice, no feature.
  auto unlinked = Start(nullptr, nullptr, nullptr, nullptr, false, true);
  EXPECT_EQ(unlinked->CurrentPage(), TOpenTypeItemAddFrm::wpLookup);
  // Without a feature there is nothing to link an existing lookup to, so only a new one can be
  // made.
  EXPECT_FALSE(unlinked->rbExistingLookup->isEnabled());
  EXPECT_TRUE(unlinked->LookupTypeButton("Single adjustment")->isChecked());
  EXPECT_TRUE(Next(*unlinked).empty());
  s.fSet.UpdateReferenceCounters();
  EXPECT_EQ(unlinked->fLookup->fRefCount, 0);
}

TEST_F(ItemAddWizard, PreselectedKindsFollowTheFeatureTag) {
  // Each tag is paired with the label of the kind expected to be checked. ss07 is a stylistic set,
  // while ss21 lies beyond the last one, ss20, and gets the same kind as the unknown zzzz.
  const std::pair<const char*, const char*> cases[] = {
      {"ss07", "Alternate substitution"}, {"ss21", "Single adjustment"}, {"cv42", "Single substitution"},
      {"frac", "Ligature substitution"},  {"calt", "Chained context substitution"},
      {"mkmk", "Mark to mark attachment"}, {"mark", "Mark to base attachment"},
      {"vkrn", "Pair adjustment"},         {"curs", "Cursive attachment"}, {"zzzz", "Single adjustment"}};
  for (const auto& [tag, kind] : cases) {
    SCOPED_TRACE(tag);
    TOpenTypeFeature* feature = s.AddFeature(tag);
    // A feature on its own is enough here; the script and the language stay null.
    auto wizard = Start(nullptr, nullptr, feature, nullptr);
    int checked = 0;
    for (QRadioButton* b : wizard->fLookupTypeButtons) checked += b->isChecked() ? 1 : 0;
    // Counts over all buttons, so a second checked kind would fail even when the expected one is
    // also checked.
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(wizard->LookupTypeButton(kind)->isChecked());
  }
}

TEST_F(ItemAddWizard, CancelAddsNothing) {
  TOpenTypeFeatureSet before;
  // A copy made before the wizard starts, so the comparison at the end covers the content of the
  // whole set and not just a count.
  before.AssignVX14(s.fSet);
  auto wizard = Start(nullptr, nullptr, nullptr, nullptr);
  wizard->show();
  wizard->btnCancel->click();
  EXPECT_EQ(wizard->result(), QDialog::Rejected);
  EXPECT_TRUE(s.fSet.EqualContent(before));
}

TEST_F(ItemAddWizard, PageImages) {
  struct TPage {
    const char* fName;
    TOpenTypeFeatureScript* fScript;
    TOpenTypeFeatureLanguage* fLanguage;
    TOpenTypeFeature* fFeature;
  };
  // Each row passes in one more level of selection than the row before, which opens the next of
  // the four pages.
  const TPage pages[] = {{"designer_add_script", nullptr, nullptr, nullptr},
                         {"designer_add_language", s.fLatn, nullptr, nullptr},
                         {"designer_add_feature", s.fLatn, s.fTrk, nullptr},
                         {"designer_add_lookup", s.fLatn, s.fLatnDefault, s.fKern}};
  for (const auto& p : pages) {
    auto wizard = Start(p.fScript, p.fLanguage, p.fFeature, nullptr);
    // The wizard is not shown here, so it is given its natural size before the image is taken.
    wizard->adjustSize();
    test::GrabFeatureTreeWidget(*wizard, p.fName);
    // The image is written only when VF_GRAB_DIR is set. This check runs either way and catches a
    // page that has collapsed to almost no height.
    EXPECT_GT(wizard->sizeHint().height(), 150) << p.fName;
  }
}

}  // namespace
}  // namespace vf
