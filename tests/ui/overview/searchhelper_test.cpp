// Find first, last, next, previous and List over the overview's list, with
// the restart question answered through the real message box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "overviewharness.h"
#include "ui/overview/searchhelper.h"

namespace vf {
namespace {

// The glyph names are picked so that a case-sensitive "a*" matches exactly two, "a" and "a.alt".
// "A.sc" differs by case and "b" and "c" by letter, so wrapping around is visible after two steps.
class OverviewSearch : public ::testing::Test {
protected:
  OverviewSearch() {
    AppSettings().OverviewColCat = "";
    TFontContainer& font = fOverview.Font();
    for (const char* name : {"a", "b", "a.alt", "c", "A.sc"}) font.AddGlyph()->SetName(name);
    fOverview.Show();
    fSearch = std::make_unique<TFontOverViewFrmSearchHelper>(
        TSearchOverview{fOverview.fFrame.get(), fOverview.fList.get(), &font});
    fOverview.fList->resize(500, 300);
  }
  void Find(const std::string& aQuery, TSearchPerformAction aAction, TSearchScope aScope = TSearchScope::sscGlobal,
            TSearchFlags aFlags = sflCaseSensitive) {
    fSearch->Find(aQuery, sfiGlyphName, aFlags, aScope, aAction);
  }
  // With no row or several rows selected this returns a count such as "0 selected", so a failed
  // comparison shows what happened instead of reading a missing row.
  std::string SelectedName() const {
    const std::vector<int> items = fOverview.fList->SelectedItems();
    return items.size() == 1 ? fOverview.fList->Row(items[0])->Name() : std::to_string(items.size()) + " selected";
  }
  // Answers the next message box with aButton; keeps its text.
  void AnswerNextBox(QMessageBox::StandardButton aButton) {
    // Must be called before the Find that opens the box, since Find does not return until the box
    // is answered. The timer keeps firing while the box is open and does the click from there.
    fBoxText.clear();
    auto* timer = new QTimer(fOverview.fList.get());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, aButton] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // The box may not be up yet; the timer runs on and looks again 10 ms later.
      if (!box) return;
      fBoxText = box->text().toStdString();
      // Stopped before the click, so no further tick can answer another box. The timer is released
      // with deleteLater because its own signal is still being delivered.
      timer->stop();
      timer->deleteLater();
      QTest::mouseClick(box->button(aButton), Qt::LeftButton);
    });
    timer->start();
  }

  test::TOverviewHarness fOverview;
  // Declared after fOverview and so destroyed before it, because the helper holds pointers to the
  // harness's frame, list and font.
  std::unique_ptr<TFontOverViewFrmSearchHelper> fSearch;
  std::string fBoxText;
};

TEST_F(OverviewSearch, FindNextFromTheLastMatchAsksToRestartAndNoKeepsTheSelection) {
  Find("a*", TSearchPerformAction::spaFindFirst);
  EXPECT_EQ(SelectedName(), "a");
  Find("a*", TSearchPerformAction::spaFindNext);
  EXPECT_EQ(SelectedName(), "a.alt");
  AnswerNextBox(QMessageBox::No);
  Find("a*", TSearchPerformAction::spaFindNext);
  EXPECT_EQ(fBoxText, "Could not find next occurrence of \"a*\". Do you want to restart from the beginning?");
  EXPECT_EQ(SelectedName(), "a.alt");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // The refused restart left "a.alt" selected, so the same search asks again; Yes this time wraps
  // to "a".
  AnswerNextBox(QMessageBox::Yes);
  Find("a*", TSearchPerformAction::spaFindNext);
  EXPECT_FALSE(fBoxText.empty());
  EXPECT_EQ(SelectedName(), "a");
  EXPECT_TRUE(fOverview.fList->IsItemInView(fOverview.fList->FirstSelected(), true));

  // Backwards: the first match restarts from the end.
  AnswerNextBox(QMessageBox::Yes);
  // The selection is on "a", the first match, so nothing lies before it and Yes wraps to "a.alt".
  Find("a*", TSearchPerformAction::spaFindPrevious);
  EXPECT_EQ(fBoxText, "Could not find previous occurrence of \"a*\". Do you want to restart from the end?");
  EXPECT_EQ(SelectedName(), "a.alt");
  Find("a*", TSearchPerformAction::spaFindLast);
  EXPECT_EQ(SelectedName(), "a.alt");
}

TEST_F(OverviewSearch, WhatIsNotThereIsSaidOnceAndTheScopeDecidesTheList) {
  // A failed find-first has no restart to offer, so the box carries a plain OK.
  AnswerNextBox(QMessageBox::Ok);
  Find("zzz", TSearchPerformAction::spaFindFirst);
  EXPECT_EQ(fBoxText, "Could not find \"zzz\".");
  // A restart that finds nothing says so after the question.
  std::vector<std::string> said;
  // Both callbacks write to one list, which records their order: said[0] is the question, said[1]
  // the message. Answering true asks for the restart, and the size of 2 shows that the failed
  // restart does not ask a second time.
  fSearch->fConfirm = [&](const std::string& aText) {
    said.push_back(aText);
    return true;
  };
  fSearch->fInform = [&](const std::string& aText) { said.push_back(aText); };
  Find("zzz", TSearchPerformAction::spaFindNext);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[1], "Could not find \"zzz\".");

  // The global scope lists all glyphs first; the category scope searches
  // what is shown.
  fOverview.fFrame->FocusCategory(*fOverview.CategoryNamed("Unmapped"));
  // Taken before the search; an equal count afterwards shows that the category scope left the list
  // as it was.
  const int unmapped = fOverview.fList->ItemCount();
  Find("A.sc", TSearchPerformAction::spaFindFirst, TSearchScope::sscCategory, 0);
  EXPECT_EQ(fOverview.fList->ItemCount(), unmapped);
  EXPECT_EQ(SelectedName(), "A.sc");
  // Starts from another category, so that the switch to the glyphs category can only come from the
  // global search.
  fOverview.fFrame->FocusCategory(*fOverview.CategoryNamed("Empty"));
  Find("b", TSearchPerformAction::spaFindNext, TSearchScope::sscGlobal, sflWholeWords);
  EXPECT_EQ(fOverview.fFrame->GetSelectedCategory(), fOverview.fFrame->GetGlyphsCategory());
  EXPECT_EQ(SelectedName(), "b");
}

TEST_F(OverviewSearch, ListShowsTheSearchCategoryAndReportsAChangedQuery) {
  int reported = 0;
  // The first search below also brings a new query but lacks sflQueryChanged and reports nothing;
  // the second carries the flag and reports once.
  fSearch->OnQueryChanged = [&](TFontOverViewFrmSearchHelper&) { ++reported; };
  fSearch->Find("a*", sfiGlyphName, sflCaseSensitive, TSearchScope::sscGlobal, TSearchPerformAction::spaList);
  EXPECT_EQ(reported, 0);
  EXPECT_EQ(fOverview.fFrame->GetSelectedCategory(), &fSearch->SearchCategory());
  EXPECT_TRUE(fOverview.fFrame->CategoryShown(fSearch->SearchCategory()));
  ASSERT_EQ(fOverview.fList->ItemCount(), 2);
  EXPECT_EQ(fOverview.fList->Row(0)->Name(), "a");
  fSearch->Find("b", sfiGlyphName, sflQueryChanged, TSearchScope::sscGlobal, TSearchPerformAction::spaList);
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(fSearch->ActiveQuery(), "b");
}

TEST(OverviewSpecialFolders, ComeFromTheStandardLocationsWithATrailingSlash) {
  test::OverviewHarnessApplication();
  InitSpecialFolders();
  for (const std::string* folder : {&SpecialFolders().fDesktop, &SpecialFolders().fDocuments,
                                    &SpecialFolders().fCommonAppData, &SpecialFolders().fProgramFiles}) {
    // Has to be an ASSERT, since back() on an empty string is undefined.
    ASSERT_FALSE(folder->empty());
    EXPECT_EQ(folder->back(), '/');
  }
  EXPECT_EQ(SpecialFolders().fDocuments2, SpecialFolders().fDocuments);
  ClearSpecialFolders();
  EXPECT_TRUE(SpecialFolders().fDesktop.empty());
}

}  // namespace
}  // namespace vf
