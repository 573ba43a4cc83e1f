// The feature-set item dialogs: rename and change tag take valid input and
// refuse the rest with their messages while staying open, the delete
// question offers its options, the lookup picker leaves out what it must,
// and the subtable manager edits the lookup at once.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "featuretreeharness.h"
#include "layout/featuresetnaming.h"
#include "layout/lookups/contextlookupbase.h"
#include "ui/designer/tree/featuresetitemdialogs.h"

namespace vf {
namespace {

// Each test gets its own small feature set in s, and the dialogs write straight into it. The forms
// are not executed: a test fills in the public fields, calls Initialize, sets the controls as a
// user would and then calls the accept method itself. Message boxes and prompts opened on the way
// are answered by a TModalAnswerer, which must exist before the call that opens them.
class FeatureSetItemDialogs : public ::testing::Test {
protected:
  // Qt allows no widget without an application object, so it has to exist before a test body
  // builds its first form.
  void SetUp() override { test::FeatureTreeApplication(); }
  // Runs aAct with every message box answered OK; the texts shown.
  std::vector<std::string> WithBoxes(const std::function<void()>& aAct) {
    std::vector<std::string> texts;
    {
      // The inner block limits the answerer to aAct, so it is gone before texts is returned. An
      // empty result means that no box came up.
      test::TModalAnswerer answerer(test::TModalAnswerer::Boxes(texts, QMessageBox::Ok));
      aAct();
    }
    return texts;
  }
  test::TSmallFeatureSet s;
};

TEST_F(FeatureSetItemDialogs, RenameTakesUniqueNamesOnly) {
  struct TCase {
    const char* fText;
    bool fFeature;
    bool fAccepted;
  };
  // These two names are the obstacles: the cases rename fKern and fPair2, so a clash is always
  // with another item and not with the item's own name.
  s.fLiga->fName = "Ligatures";
  s.fPair1->fName = "Kerning pairs";
  // The rows run in order on one set and accepted names stay. The first row leaves fPair2 called
  // "ligatures", which the later lookup rows then start from.
  const TCase cases[] = {
      {"ligatures", false, true},       // a lookup may take a feature's name
      {"LIGATURES", true, false},       // another feature's name, other case
      {"   ", true, false},             // blank
      {"", false, false},               // empty
      {"kerning PAIRS", false, false},  // another lookup's name, other case
      {"  Kern 2  ", true, true},       // trimmed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fText);
    TOTLFRenameForm form;
    // The set and exactly one of fFeature and fLookup are given before Initialize, which copies
    // the current name of that item into edCustom.
    form.fFeatureSet = &s.fSet;
    if (c.fFeature)
      form.fFeature = s.fKern;
    else
      form.fLookup = s.fPair2;
    form.Initialize();
    // Read afresh in each round, because an earlier accepted row may have changed the name that a
    // refused row must leave alone.
    const std::string before = c.fFeature ? s.fKern->fName : s.fPair2->fName;
    EXPECT_EQ(form.edCustom->text().toStdString(), before);
    form.edCustom->setText(QString::fromUtf8(c.fText));
    bool accepted = false;
    const auto texts = WithBoxes([&] { accepted = form.AcceptName(); });
    EXPECT_EQ(accepted, c.fAccepted);
    const std::string after = c.fFeature ? s.fKern->fName : s.fPair2->fName;
    if (c.fAccepted) {
      EXPECT_TRUE(texts.empty());
      // The stored name is the trimmed text: "  Kern 2  " ends up as "Kern 2".
      EXPECT_EQ(after, QString::fromUtf8(c.fText).trimmed().toStdString());
    } else {
      EXPECT_EQ(texts, (std::vector<std::string>{"Please provide a unique name."}));
      EXPECT_EQ(after, before);
    }
  }
  // The feature list is kept in natural name order.
  for (int i = 1; i < s.fSet.fFeatures.Count(); ++i)
    EXPECT_LE(NaturalCompareStr(s.fSet.fFeatures[i - 1]->fName, s.fSet.fFeatures[i]->fName), 0);
}

TEST_F(FeatureSetItemDialogs, ChangeTagOfLanguagesMovesThemBetweenTheDefaultSlotAndTheList) {
  // This form is kept for the whole test. Its first attempt is refused, and the same form succeeds
  // once the second dialog has emptied the default slot.
  TChangeTagForm form;
  form.fFeatureSet = &s.fSet;
  form.fScript = s.fLatn;
  // TRK to the default tag: refused while latn has a default language.
  form.fLanguage = s.fTrk;
  form.Initialize();
  EXPECT_TRUE(form.rbPredefined->isChecked());
  // The combo box carries the tag as a number in its item data, so the check does not depend on
  // the label shown.
  EXPECT_EQ(form.lbPredefined->currentData().toUInt(), OTTag("TRK"));
  EXPECT_EQ(form.rbDefault->text().toStdString(), "Default");
  form.rbDefault->setChecked(true);
  EXPECT_EQ(WithBoxes([&] { EXPECT_FALSE(form.AcceptTag()); }),
            (std::vector<std::string>{"A language with this tag already exist. Please provide a unique tag."}));
  // The default language to a custom tag: appended to the list, sorted.
  TChangeTagForm toCustom;
  toCustom.fFeatureSet = &s.fSet;
  toCustom.fScript = s.fLatn;
  toCustom.fLanguage = s.fLatnDefault;
  toCustom.Initialize();
  EXPECT_TRUE(toCustom.rbDefault->isChecked());
  toCustom.rbCustom->setChecked(true);
  toCustom.edCustom->setText(QStringLiteral("ABC"));
  EXPECT_TRUE(toCustom.AcceptTag());
  EXPECT_EQ(s.fLatn->fDefaultLanguage, nullptr);
  // The list held TRK alone; the former default language joins it as ABC and sorts before TRK,
  // which gives two entries.
  ASSERT_EQ(s.fLatn->fLanguages.Count(), 2);
  EXPECT_EQ(s.fLatn->fLanguages[0]->fTag, OTTag("ABC"));
  // And TRK to the default tag now goes into the default slot.
  form.rbDefault->setChecked(true);
  EXPECT_TRUE(form.AcceptTag());
  // Comparing pointers shows that the TRK object itself moved into the slot and that no copy
  // replaced it. The list drops from two entries to one, ABC.
  EXPECT_EQ(s.fLatn->fDefaultLanguage.get(), s.fTrk);
  EXPECT_EQ(s.fLatn->fLanguages.Count(), 1);
  EXPECT_TRUE(s.fTrk->IsDefault());
}

TEST_F(FeatureSetItemDialogs, ChangeTagRefusesWhatItMust) {
  struct TCase {
    const char* fName;
    int fMode;  // 0 script latn, 1 script arab, 2 feature kern
    const char* fCustom;
    const char* fMessage;
  };
  // The first row clashes with the arab script of the set. The second is refused because latn
  // still has TRK beside its default language.
  const TCase cases[] = {
      {"duplicate script", 0, "arab", "A script with this tag already exist. Please provide a unique tag."},
      {"DFLT with other languages", 0, "DFLT",
       "The default script is only allowed in combination with a default language. No other languages are allowed, "
       "so please first ensure the language requirement is fixed."},
      {"duplicate feature", 2, "liga", "A feature with this tag already exists. Please provide a unique tag."},
      {"blank tag", 2, "   ", "The tag in invalid. Please provide a unique tag."},
      {"control character", 2, "a\tb", "The tag in invalid. Please provide a unique tag."},
      {"non-ASCII", 2, "\xC3\xA9t", "The tag in invalid. Please provide a unique tag."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fName);
    // The snapshot is compared after the refusal, so a tag that was written and then rejected
    // would show up as a difference anywhere in the set.
    TOpenTypeFeatureSet before;
    before.AssignVX14(s.fSet);
    TChangeTagForm form;
    form.fFeatureSet = &s.fSet;
    if (c.fMode == 2)
      form.fFeature = s.fKern;
    else
      form.fScript = c.fMode == 0 ? s.fLatn : s.fArab;
    form.Initialize();
    form.rbCustom->setChecked(true);
    // Decoding as UTF-8 matters for the last row: its three bytes become two characters, an
    // accented e and a t, and the first of them is outside ASCII.
    form.edCustom->setText(QString::fromUtf8(c.fCustom));
    EXPECT_EQ(WithBoxes([&] { EXPECT_FALSE(form.AcceptTag()); }), (std::vector<std::string>{c.fMessage}));
    EXPECT_TRUE(s.fSet.EqualContent(before));
  }
}

TEST_F(FeatureSetItemDialogs, ChangeTagOfScriptsAndFeatures) {
  // arab has only its default language system: it may become DFLT.
  TChangeTagForm script;
  script.fFeatureSet = &s.fSet;
  script.fScript = s.fArab;
  script.Initialize();
  EXPECT_TRUE(script.rbPredefined->isChecked());
  // findData gives -1 for a missing entry: DFLT is not in the predefined list and is chosen with
  // the default button instead.
  EXPECT_EQ(script.lbPredefined->findData(OTTag("DFLT")), -1);
  script.rbDefault->setChecked(true);
  EXPECT_TRUE(script.AcceptTag());
  EXPECT_EQ(s.fArab->fTag, OTTag("DFLT"));
  // The renamed script must also stand first in the script list, ahead of latn.
  EXPECT_EQ(s.fSet.fScripts[0], s.fArab);
  // A language other than the default one is refused for DFLT.
  TChangeTagForm language;
  language.fFeatureSet = &s.fSet;
  // This relies on the step before: fArab now carries the DFLT tag, and that is why its language
  // may not become URD.
  language.fScript = s.fArab;
  language.fLanguage = s.fArabDefault;
  language.Initialize();
  language.rbCustom->setChecked(true);
  language.edCustom->setText(QStringLiteral("URD"));
  EXPECT_EQ(WithBoxes([&] { EXPECT_FALSE(language.AcceptTag()); }),
            (std::vector<std::string>{"The default script is only allowed in combination with a default language."}));
  // A known feature tag renames the feature after it; an unknown one keeps
  // the name.
  TChangeTagForm feature;
  feature.fFeatureSet = &s.fSet;
  feature.fFeature = s.fSs10;
  feature.Initialize();
  EXPECT_FALSE(feature.rbDefault->isVisible());
  EXPECT_EQ(feature.lbPredefined->currentData().toUInt(), OTTag("ss10"));
  // Kept to tell the two outcomes apart: zz01 must leave this name as it is, while smcp must
  // replace it with another one that is not empty.
  const std::string name = s.fSs10->fName;
  feature.rbCustom->setChecked(true);
  feature.edCustom->setText(QStringLiteral("zz01"));
  EXPECT_TRUE(feature.AcceptTag());
  EXPECT_EQ(s.fSs10->fTag, OTTag("zz01"));
  EXPECT_EQ(s.fSs10->fName, name);
  feature.rbPredefined->setChecked(true);
  // The entry is looked up by its tag, so the test holds whatever the order of the list is.
  feature.lbPredefined->setCurrentIndex(feature.lbPredefined->findData(OTTag("smcp")));
  EXPECT_TRUE(feature.AcceptTag());
  EXPECT_EQ(s.fSs10->fTag, OTTag("smcp"));
  EXPECT_NE(s.fSs10->fName, name);
  EXPECT_FALSE(s.fSs10->fName.empty());
}

TEST_F(FeatureSetItemDialogs, DeleteQuestionOffersItsOptions) {
  struct TCase {
    TDeleteConfirmationType fKind;
    // Passed as the second constructor argument. It drops the option that removes the reference
    // from the one parent only, for items picked where they have no such parent.
    bool fLeftOut;
    std::vector<std::string> fOptions;
    // An index into the options actually offered. With all three shown it is 0, the mildest
    // choice; with the first left out it is 1, which is then the full deletion.
    int fPreselected;
  };
  const TCase cases[] = {
      {TDeleteConfirmationType::dctFeature, false,
       {"Delete reference from language", "Delete reference from all languages", "Delete feature"}, 0},
      {TDeleteConfirmationType::dctFeature, true, {"Delete reference from all languages", "Delete feature"}, 1},
      {TDeleteConfirmationType::dctLookup, true,
       {"Delete reference from all features and lookups (Note: this will also remove all Chained Context subtables "
        "referencing this lookup!)",
        "Delete lookup (Note: this will also remove all Chained Context subtables referencing this lookup!)"},
       1},
  };
  for (const auto& c : cases) {
    TDeleteFeatureLookupForm form(c.fKind, c.fLeftOut);
    std::vector<std::string> options;
    // Stays -1 if no button is checked, so a form without a preselection fails the comparison.
    int preselected = -1;
    for (size_t i = 0; i < form.fOptionButtons.size(); ++i) {
      options.push_back(form.fOptionButtons[i]->text().toStdString());
      if (form.fOptionButtons[i]->isChecked()) preselected = static_cast<int>(i);
    }
    EXPECT_EQ(options, c.fOptions);
    EXPECT_EQ(preselected, c.fPreselected);
    EXPECT_EQ(form.windowTitle(), form.rgOptions->title());
  }
}

TEST_F(FeatureSetItemDialogs, LookupPickerLeavesOutExcludedAndContextPositioningLookups) {
  // Added only to be left out by its kind. The set now has six lookups; this one and the excluded
  // fPair1 drop out, and four remain.
  TAbstractFeatureSetLookup* context = s.AddLookup(TLookupKind::lkChainedContextPositioning);
  TSelectLookupTableForm form(nullptr, s.fSet);
  // The exclusions have to be in place before Initialize, which fills the list.
  form.fExcludeList.AddUnique(s.fPair1);
  form.Initialize();
  std::vector<std::string> listed;
  for (int i = 0; i < form.lbLookupTables->count(); ++i) listed.push_back(form.lbLookupTables->item(i)->text().toStdString());
  EXPECT_EQ(listed, (std::vector<std::string>{s.fPair2->DisplayName(), s.fLigature->DisplayName(),
                                              s.fAlternate->DisplayName(), s.fUnused->DisplayName()}));
  (void)context;
  // Two rows that are not neighbours are selected, so the list must allow multiple selection. Rows
  // 1 and 3 of the shortened list stand for fLigature and fUnused, and SelectedLookups must map
  // them back correctly.
  form.lbLookupTables->item(1)->setSelected(true);
  form.lbLookupTables->item(3)->setSelected(true);
  EXPECT_EQ(form.SelectedLookups(), (std::vector<TAbstractFeatureSetLookup*>{s.fLigature, s.fUnused}));
}

TEST_F(FeatureSetItemDialogs, SubtableManagerAddsRenamesMovesAndDeletesAll) {
  // The manager works on the lookup itself. There is no accept step, so each triggered action is
  // checked directly in SubTables().
  TSubLookupMgr manager(nullptr, *s.fPair1);
  manager.Initialize();
  ASSERT_EQ(manager.fList->count(), 1);
  // Add through the name prompt.
  {
    // The callback returns false for a widget that is not the expected prompt and true once it has
    // arranged an answer.
    test::TModalAnswerer answerer([](QWidget& aWidget) {
      auto* prompt = qobject_cast<TBasicEditForm*>(&aWidget);
      if (!prompt) return false;
      EXPECT_EQ(prompt->windowTitle().toStdString(), "Enter subtable name");
      // The proposed name counts on from the one subtable already there.
      EXPECT_EQ(prompt->edContent->text().toStdString(), "Subtable 2");
      // The click is queued, so it runs from the event loop after this callback has returned
      // rather than in the middle of it.
      QMetaObject::invokeMethod(prompt, [prompt] { prompt->btnOK->click(); }, Qt::QueuedConnection);
      return true;
    });
    manager.acNewLookup->trigger();
  }
  ASSERT_EQ(s.fPair1->SubTables().Count(), 2);
  // The new subtable becomes the current row. As row 1 of two it is the last, so it can move up
  // but not down.
  EXPECT_EQ(manager.fList->currentRow(), 1);
  EXPECT_TRUE(manager.acMoveUp->isEnabled());
  EXPECT_FALSE(manager.acMovedown->isEnabled());
  // Remembered by pointer, so the check after the move proves that the same subtable went from
  // place 1 to place 0.
  TAbstractFeatureSetLookupSub* second = s.fPair1->SubTables()[1];
  manager.acMoveUp->trigger();
  EXPECT_EQ(s.fPair1->SubTables()[0], second);
  // A cancelled prompt adds nothing.
  {
    test::TModalAnswerer answerer([](QWidget& aWidget) {
      auto* prompt = qobject_cast<TBasicEditForm*>(&aWidget);
      if (!prompt) return false;
      QMetaObject::invokeMethod(prompt, [prompt] { prompt->btnCancel->click(); }, Qt::QueuedConnection);
      return true;
    });
    manager.acNewLookup->trigger();
  }
  EXPECT_EQ(s.fPair1->SubTables().Count(), 2);
  // With both rows selected, renaming is off because it needs a single target, while deleting
  // takes the whole selection and empties the lookup.
  manager.acEditSelectAll->trigger();
  EXPECT_FALSE(manager.acRename->isEnabled());
  manager.acDelete->trigger();
  EXPECT_EQ(s.fPair1->SubTables().Count(), 0);
  EXPECT_EQ(manager.fList->count(), 0);
  EXPECT_FALSE(manager.acDelete->isEnabled());
}

TEST_F(FeatureSetItemDialogs, OneLineEditorGivesTheTextOnOkOnly) {
  for (const bool ok : {true, false}) {
    std::string text = "Regular";
    test::TModalAnswerer answerer([ok](QWidget& aWidget) {
      auto* form = qobject_cast<TBasicEditForm*>(&aWidget);
      if (!form) return false;
      // The new text is typed in both rounds, so the Cancel round proves that an edited text is
      // discarded and the caller's string stays "Regular".
      form->edContent->setText(QStringLiteral("Bold"));
      QMetaObject::invokeMethod(form, [form, ok] { (ok ? form->btnOK : form->btnCancel)->click(); },
                                Qt::QueuedConnection);
      return true;
    });
    EXPECT_EQ(EditBasicText("Style", text), ok);
    EXPECT_EQ(text, ok ? "Bold" : "Regular");
  }
}

// Builds each dialog in a typical state and grabs its picture under a fixed name. They all live
// side by side in one test, so none of them may change the set while being initialized.
TEST_F(FeatureSetItemDialogs, DialogImages) {
  TOTLFRenameForm rename;
  rename.fFeatureSet = &s.fSet;
  rename.fFeature = s.fKern;
  rename.Initialize();
  TChangeTagForm tag;
  tag.fFeatureSet = &s.fSet;
  tag.fScript = s.fLatn;
  tag.fLanguage = s.fTrk;
  tag.Initialize();
  TDeleteFeatureLookupForm remove(TDeleteConfirmationType::dctLookup, false);
  TSelectLookupTableForm picker(nullptr, s.fSet);
  picker.Initialize();
  TSubLookupMgr manager(nullptr, *s.fPair1);
  manager.Initialize();
  TBasicEditForm edit;
  TAbstractFeatureSetLookup* context = s.AddLookup(TLookupKind::lkChainingContext);
  // The rule manager takes a context subtable, so the first subtable of the new lookup is cast to
  // that base. The ASSERT stops the test before a null pointer could be dereferenced.
  auto* contextSub = dynamic_cast<TAbstractContextBaseLookupSub*>(context->SubTables()[0]);
  ASSERT_NE(contextSub, nullptr);
  TRuleMgr rules(nullptr, *contextSub);
  rules.Initialize();
  // A freshly added chaining context subtable already shows one rule, so the picture is not of an
  // empty list.
  EXPECT_EQ(rules.fList->count(), 1);
  const std::pair<QWidget*, const char*> dialogs[] = {{&rules, "designer_rulemanager"},
      {&rename, "designer_rename"}, {&tag, "designer_changetag"}, {&remove, "designer_deletelookup"},
      {&picker, "designer_selectlookup"}, {&manager, "designer_subtablemanager"}, {&edit, "designer_basicedit"}};
  for (const auto& [dialog, name] : dialogs) {
    // The dialogs are not shown first, so they are given their preferred size explicitly before
    // the picture is taken.
    dialog->adjustSize();
    test::GrabFeatureTreeWidget(*dialog, name);
    // A rough lower bound that catches a dialog whose layout came out empty.
    EXPECT_GT(dialog->sizeHint().width(), 100) << name;
  }
}

}  // namespace
}  // namespace vf
