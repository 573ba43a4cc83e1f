#include "ui/designer/designerpages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubsimpleitem.h"
#include "ui/designer/activedata.h"
#include "ui/designer/glyphlistbox.h"

namespace vf {

namespace {

// A page split into its list panel (left) and visual area (right).
void MakeSplitPage(QWidget& aPage, const char* aPrefix, QWidget*& aListPanel, QWidget*& aVisualArea) {
  auto* layout = new QHBoxLayout(&aPage);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(Qt::Horizontal, &aPage);
  splitter->setObjectName(QStringLiteral("spVisual%1").arg(aPrefix));
  splitter->setChildrenCollapsible(true);
  aListPanel = new QWidget(splitter);
  aListPanel->setObjectName(QStringLiteral("pnl%1VisualLeft").arg(aPrefix));
  auto* lists = new QVBoxLayout(aListPanel);
  lists->setContentsMargins(0, 0, 0, 0);
  aVisualArea = new QWidget(splitter);
  aVisualArea->setObjectName(QStringLiteral("pnl%1VisualArea").arg(aPrefix));
  auto* area = new QVBoxLayout(aVisualArea);
  area->setContentsMargins(0, 0, 0, 0);
  splitter->addWidget(aListPanel);
  splitter->addWidget(aVisualArea);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter);
}

// The items of a data object's subtable, as list objects.
template <class TData>
std::vector<void*> PageItemObjects(const TData& aData) {
  std::vector<void*> items;
  items.reserve(static_cast<size_t>(aData.ItemCount()));
  for (int i = 0; i < aData.ItemCount(); ++i) items.push_back(aData.Item(i));
  return items;
}

QLabel* PageLabel(const char* aName, const char* aText, QWidget* aParent) {
  auto* label = new QLabel(aText, aParent);
  label->setObjectName(aName);
  return label;
}

}  // namespace

TDesignerEditorPage::TDesignerEditorPage(TActiveData& aData, const char* aName, QWidget* aParent)
    : QWidget(aParent), fData(aData) {
  setObjectName(aName);
}

TGlyphListBox* TDesignerEditorPage::AddList(QWidget* aParent, const char* aName, QLabel* aCaption) {
  auto* list = new TGlyphListBox(aParent);
  list->setObjectName(aName);
  if (auto* box = qobject_cast<QBoxLayout*>(aParent->layout())) {
    if (aCaption) box->addWidget(aCaption);
    box->addWidget(list, 1);
  }
  if (aCaption) aCaption->setBuddy(list);
  connect(list, &TGlyphListBox::Clicked, this, [this, list] { ItemClicked(*list, list->ItemIndex()); });
  fLists.push_back(list);
  return list;
}

void TDesignerEditorPage::ShowItems(TGlyphListBox& aList, std::vector<void*> aObjects, void* aSelected) {
  if (aObjects != aList.Objects()) aList.SetObjects(std::move(aObjects));
  int selected = -1;
  if (aSelected) {
    const auto& objects = aList.Objects();
    const auto found = std::find(objects.begin(), objects.end(), aSelected);
    if (found != objects.end()) selected = static_cast<int>(found - objects.begin());
  }
  if (selected != aList.ItemIndex()) aList.SetItemIndex(selected);
  aList.InvalidateItems();
}

std::vector<void*> TDesignerEditorPage::ClassObjects(const TGlyphClassReferenceList* aList) {
  std::vector<void*> objects;
  if (!aList) return objects;
  objects.reserve(static_cast<size_t>(aList->Count()));
  for (int i = 0; i < aList->Count(); ++i) objects.push_back(aList->Items(i));
  return objects;
}

// --- single adjustment

TDesignerSinglePage::TDesignerSinglePage(TActiveGPOSSingleData& aData, QWidget* aParent)
    : TDesignerEditorPage(aData, "tsSingle", aParent), fSingle(aData) {
  MakeSplitPage(*this, "Single", fListPanel, fVisualArea);
  lbKerningSingle = AddList(fListPanel, "lbKerningSingle");
  lbKerningSingle->SetItemHeight(32);
}

void TDesignerSinglePage::RefreshPage() {
  ShowItems(*lbKerningSingle, PageItemObjects(fSingle), fSingle.fSingle);
}

void TDesignerSinglePage::ItemClicked(TGlyphListBox& aList, int aIndex) {
  auto* single = static_cast<TGPOSSingle*>(aList.Object(aIndex));
  if (!single || single == fSingle.fSingle || !fUpdate) return;
  fUpdate([&] {
    fSingle.fSingle = single;
    fSingle.ForceRepaint();
  });
}

// --- pair adjustment

TDesignerPairPage::TDesignerPairPage(TActiveGPOSPairData& aData, QWidget* aParent)
    : TDesignerEditorPage(aData, "tsPair", aParent), fPair(aData) {
  MakeSplitPage(*this, "Pair", fListPanel, fVisualArea);
  lbKerningPairs = AddList(fListPanel, "lbKerningPairs");
  lbKerningPairs->SetItemHeight(40);
  auto* header = new QWidget(fVisualArea);
  header->setObjectName("pnlPairHeader");
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(4, 2, 4, 2);
  lblFirstGlyph = PageLabel("lblFirstGlyph", "&First:", header);
  lblFirstGlyphName = PageLabel("lblFirstGlyphName", "", header);
  lblSecondGlyph = PageLabel("lblSecondGlyph", "&Second:", header);
  lblSecondGlyphName = PageLabel("lblSecondGlyphName", "", header);
  lblFirstGlyph->setBuddy(lbKerningPairs);
  lblSecondGlyph->setBuddy(lbKerningPairs);
  row->addWidget(lblFirstGlyph);
  row->addWidget(lblFirstGlyphName);
  row->addSpacing(16);
  row->addWidget(lblSecondGlyph);
  row->addWidget(lblSecondGlyphName);
  row->addStretch(1);
  static_cast<QBoxLayout*>(fVisualArea->layout())->addWidget(header);
}

void TDesignerPairPage::RefreshPage() {
  ShowItems(*lbKerningPairs, PageItemObjects(fPair), fPair.fPair);
  const TGPOSPair* pair = fPair.fPair;
  lblFirstGlyphName->setText(pair && pair->fClassFirst ? QString::fromStdString(pair->fClassFirst->GetDisplayName())
                                                       : QString());
  lblSecondGlyphName->setText(pair && pair->fClassSecond
                                  ? QString::fromStdString(pair->fClassSecond->GetDisplayName())
                                  : QString());
}

void TDesignerPairPage::ItemClicked(TGlyphListBox& aList, int aIndex) {
  auto* pair = static_cast<TGPOSPair*>(aList.Object(aIndex));
  if (!pair || pair == fPair.fPair || !fUpdate) return;
  fUpdate([&] {
    fPair.fPair = pair;
    fPair.ForceRepaint();
  });
}

// --- mark and cursive attachment

TDesignerMarkPage::TDesignerMarkPage(TActiveGPOSMarkData& aData, QWidget* aParent)
    : TDesignerEditorPage(aData, "tsMarkToBase", aParent), fMark(aData) {
  MakeSplitPage(*this, "Mark", fListPanel, fVisualArea);
  lblMarkGroupFirst = PageLabel("lblMarkGroupFirst", "Base", fListPanel);
  lbMarkFirst = AddList(fListPanel, "lbMarkFirst", lblMarkGroupFirst);
  lblMarkGroupSecond = PageLabel("lblMarkGroupSecond", "Mark", fListPanel);
  lbMarkSecond = AddList(fListPanel, "lbMarkSecond", lblMarkGroupSecond);
  for (TGlyphListBox* list : {lbMarkFirst, lbMarkSecond}) list->SetItemHeight(32);
  auto* header = new QWidget(fVisualArea);
  header->setObjectName("pnlMarkHeader");
  auto* grid = new QGridLayout(header);
  grid->setContentsMargins(4, 2, 4, 2);
  lblMarkFirst = PageLabel("lblMarkFirst", "Base", header);
  lblMarkSecond = PageLabel("lblMarkSecond", "Mark", header);
  lblMarkValuesFirst = PageLabel("lblMarkValuesFirst", "Base", header);
  lblMarkValuesSecond = PageLabel("lblMarkValuesSecond", "Mark", header);
  lblCompIndex = PageLabel("lblCompIndex", "Component:", header);
  cmbMarkCompIndex = new QComboBox(header);
  cmbMarkCompIndex->setObjectName("cmbMarkCompIndex");
  grid->addWidget(lblMarkFirst, 0, 0);
  grid->addWidget(lblMarkSecond, 0, 1);
  grid->addWidget(lblCompIndex, 0, 2);
  grid->addWidget(cmbMarkCompIndex, 0, 3);
  grid->addWidget(lblMarkValuesFirst, 1, 0);
  grid->addWidget(lblMarkValuesSecond, 1, 1);
  grid->setColumnStretch(4, 1);
  static_cast<QBoxLayout*>(fVisualArea->layout())->addWidget(header);
}

void TDesignerMarkPage::RefreshPage() {
  ShowItems(*lbMarkFirst, ClassObjects(fMark.FirstClasses()), fMark.fFirstClass);
  ShowItems(*lbMarkSecond, ClassObjects(fMark.SecondClasses()), fMark.fSecondClass);
}

void TDesignerMarkPage::ItemClicked(TGlyphListBox& aList, int aIndex) {
  auto* group = static_cast<TGlyphClass*>(aList.Object(aIndex));
  if (!group || !fUpdate) return;
  TGlyphClass*& target = &aList == lbMarkFirst ? fMark.fFirstClass : fMark.fSecondClass;
  if (target == group) return;
  fUpdate([&] {
    target = group;
    fMark.ForceRepaint();
  });
}

// --- chained context

TDesignerChainPage::TDesignerChainPage(TActiveChainedContextData& aData, QWidget* aParent)
    : TDesignerEditorPage(aData, "tsChainedContext", aParent), fChain(aData) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  lblRule = PageLabel("lblRule", "", this);
  layout->addWidget(lblRule);
  fListPanel = new QWidget(this);
  fListPanel->setObjectName("pnlChainLists");
  auto* grid = new QGridLayout(fListPanel);
  grid->setContentsMargins(0, 0, 0, 0);
  const struct {
    TGlyphListBox** List;
    const char* Name;
    const char* Caption;
    int Row, Column;
  } lists[] = {{&lbBacktrack, "lbBacktrack", "Backtrack", 0, 0},
               {&lbInput, "lbInput", "Input", 0, 1},
               {&lbLookahead, "lbLookahead", "Lookahead", 0, 2},
               {&lbBacktrackExcl, "lbBacktrackExcl", "Backtrack (excluded)", 2, 0},
               {&lbInputExcl, "lbInputExcl", "Input (excluded)", 2, 1},
               {&lbLookaheadExcl, "lbLookaheadExcl", "Lookahead (excluded)", 2, 2}};
  for (const auto& l : lists) {
    auto* caption = new QLabel(l.Caption, fListPanel);
    auto* list = new TGlyphListBox(fListPanel);
    list->setObjectName(l.Name);
    list->SetItemHeight(32);
    caption->setBuddy(list);
    grid->addWidget(caption, l.Row, l.Column);
    grid->addWidget(list, l.Row + 1, l.Column);
    connect(list, &TGlyphListBox::Clicked, this, [this, list] { ItemClicked(*list, list->ItemIndex()); });
    fLists.push_back(list);
    *l.List = list;
  }
  layout->addWidget(fListPanel, 1);
}

void TDesignerChainPage::RefreshPage() {
  using L = TActiveChainedContextData::TContextList;
  const int rules = fChain.RuleCount();
  lblRule->setText(rules > 0 ? QStringLiteral("Rule %1 of %2").arg(fChain.fRuleIndex + 1).arg(rules)
                             : QStringLiteral("No rules"));
  const std::pair<TGlyphListBox*, L> lists[] = {{lbBacktrack, L::clBacktrack},         {lbInput, L::clInput},
                                                {lbLookahead, L::clLookahead},         {lbBacktrackExcl, L::clBacktrackExcl},
                                                {lbInputExcl, L::clInputExcl},         {lbLookaheadExcl, L::clLookaheadExcl}};
  for (const auto& [list, which] : lists) {
    std::vector<void*> objects = ClassObjects(fChain.List(which));
    // A backtrack shows its classes in reading order: the rule keeps the
    // one nearest to the input first.
    if (which == L::clBacktrack || which == L::clBacktrackExcl) std::reverse(objects.begin(), objects.end());
    ShowItems(*list, std::move(objects), nullptr);
  }
}

// --- simple substitution

TDesignerSimplePage::TDesignerSimplePage(TActiveGSUBSimpleData& aData, QWidget* aParent)
    : TDesignerEditorPage(aData, "tsSimple", aParent), fSimple(aData) {
  MakeSplitPage(*this, "Simple", fListPanel, fVisualArea);
  lbSubSingle = AddList(fListPanel, "lbSubSingle");
  lbSubSingle->SetItemHeight(32);
}

void TDesignerSimplePage::RefreshPage() {
  ShowItems(*lbSubSingle, PageItemObjects(fSimple), fSimple.fItem);
}

void TDesignerSimplePage::ItemClicked(TGlyphListBox& aList, int aIndex) {
  auto* item = static_cast<TGSUBSimpleItem*>(aList.Object(aIndex));
  if (!item || item == fSimple.fItem || !fUpdate) return;
  fUpdate([&] {
    fSimple.fItem = item;
    fSimple.ForceRepaint();
  });
}

// --- reverse chaining

TDesignerReversePage::TDesignerReversePage(TActiveGSUBReverseData& aData, QWidget* aParent)
    : TDesignerEditorPage(aData, "tsRevChainContext", aParent), fReverse(aData) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  fListPanel = new QWidget(this);
  fListPanel->setObjectName("pnlRevChainLists");
  auto* lists = new QHBoxLayout(fListPanel);
  lists->setContentsMargins(0, 0, 0, 0);
  for (auto [target, name, caption] : {std::tuple{&lbRevBacktrack, "lbRevBacktrack", "Backtrack"},
                                       std::tuple{&lbRevLookahead, "lbRevLookahead", "Lookahead"}}) {
    auto* column = new QWidget(fListPanel);
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(0, 0, 0, 0);
    *target = AddList(column, name, new QLabel(caption, column));
    (*target)->SetItemHeight(32);
    lists->addWidget(column);
  }
  layout->addWidget(fListPanel, 1);
}

void TDesignerReversePage::RefreshPage() {
  std::vector<void*> backtrack = ClassObjects(fReverse.Backtrack());
  std::reverse(backtrack.begin(), backtrack.end());
  ShowItems(*lbRevBacktrack, std::move(backtrack), nullptr);
  ShowItems(*lbRevLookahead, ClassObjects(fReverse.Lookahead()), nullptr);
}

}  // namespace vf
