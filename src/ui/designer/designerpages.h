// The lookup editor pages of the visual designer, one per group of lookup
// kinds: each shows its data object's items in glyph lists on the left and
// holds the place (the visual area) that the shared glyph picture moves into.
// A page rebuilds its lists in its own refresh; the designer runs the
// refresh (TOpenTypeDesignerFrm::RefreshActivePage) once at the outer end of
// its update bracket, after the part common to every page.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <vector>

namespace vf {

class TActiveChainedContextData;
class TActiveData;
class TActiveGPOSMarkData;
class TActiveGPOSPairData;
class TActiveGPOSSingleData;
class TActiveGSUBReverseData;
class TActiveGSUBSimpleData;
class TGlyphClassReferenceList;
class TGlyphListBox;

class TDesignerEditorPage : public QWidget {
  Q_OBJECT
public:
  TDesignerEditorPage(TActiveData& aData, const char* aName, QWidget* aParent);
  TActiveData& Data() const { return fData; }
  // The panel the glyph picture moves into (none on the context pages).
  QWidget* VisualArea() const { return fVisualArea; }
  // The panel of the item lists whose width the designer keeps.
  QWidget* ListPanel() const { return fListPanel; }
  const std::vector<TGlyphListBox*>& Lists() const { return fLists; }
  // Rebuilds the page's own controls from the data object.
  virtual void RefreshPage() = 0;
  // A click on an item of one of the page's lists.
  virtual void ItemClicked(TGlyphListBox&, int) {}
  // The designer's update bracket around the page's own edits.
  std::function<void(const std::function<void()>& aEdit)> fUpdate;

protected:
  // A list with its caption in the list panel.
  TGlyphListBox* AddList(QWidget* aParent, const char* aName, QLabel* aCaption = nullptr);
  // The list shows aObjects (kept when they are the same) with aSelected chosen.
  static void ShowItems(TGlyphListBox& aList, std::vector<void*> aObjects, void* aSelected);
  static std::vector<void*> ClassObjects(const TGlyphClassReferenceList* aList);

  TActiveData& fData;
  QWidget* fVisualArea = nullptr;
  QWidget* fListPanel = nullptr;
  std::vector<TGlyphListBox*> fLists;
};

class TDesignerSinglePage : public TDesignerEditorPage {
  Q_OBJECT
public:
  TDesignerSinglePage(TActiveGPOSSingleData& aData, QWidget* aParent);
  void RefreshPage() override;
  void ItemClicked(TGlyphListBox& aList, int aIndex) override;
  TGlyphListBox* lbKerningSingle;

private:
  TActiveGPOSSingleData& fSingle;
};

class TDesignerPairPage : public TDesignerEditorPage {
  Q_OBJECT
public:
  TDesignerPairPage(TActiveGPOSPairData& aData, QWidget* aParent);
  void RefreshPage() override;
  void ItemClicked(TGlyphListBox& aList, int aIndex) override;
  TGlyphListBox* lbKerningPairs;
  QLabel* lblFirstGlyph;
  QLabel* lblSecondGlyph;
  QLabel* lblFirstGlyphName;
  QLabel* lblSecondGlyphName;

private:
  TActiveGPOSPairData& fPair;
};

class TDesignerMarkPage : public TDesignerEditorPage {
  Q_OBJECT
public:
  TDesignerMarkPage(TActiveGPOSMarkData& aData, QWidget* aParent);
  void RefreshPage() override;
  void ItemClicked(TGlyphListBox& aList, int aIndex) override;
  QLabel* lblMarkGroupFirst;
  QLabel* lblMarkGroupSecond;
  QLabel* lblMarkValuesFirst;
  QLabel* lblMarkValuesSecond;
  QLabel* lblMarkFirst;
  QLabel* lblMarkSecond;
  QLabel* lblCompIndex;
  QComboBox* cmbMarkCompIndex;
  TGlyphListBox* lbMarkFirst;
  TGlyphListBox* lbMarkSecond;

private:
  TActiveGPOSMarkData& fMark;
};

class TDesignerChainPage : public TDesignerEditorPage {
  Q_OBJECT
public:
  TDesignerChainPage(TActiveChainedContextData& aData, QWidget* aParent);
  void RefreshPage() override;
  QLabel* lblRule;
  TGlyphListBox* lbBacktrack;
  TGlyphListBox* lbBacktrackExcl;
  TGlyphListBox* lbInput;
  TGlyphListBox* lbInputExcl;
  TGlyphListBox* lbLookahead;
  TGlyphListBox* lbLookaheadExcl;

private:
  TActiveChainedContextData& fChain;
};

class TDesignerSimplePage : public TDesignerEditorPage {
  Q_OBJECT
public:
  TDesignerSimplePage(TActiveGSUBSimpleData& aData, QWidget* aParent);
  void RefreshPage() override;
  void ItemClicked(TGlyphListBox& aList, int aIndex) override;
  TGlyphListBox* lbSubSingle;

private:
  TActiveGSUBSimpleData& fSimple;
};

class TDesignerReversePage : public TDesignerEditorPage {
  Q_OBJECT
public:
  TDesignerReversePage(TActiveGSUBReverseData& aData, QWidget* aParent);
  void RefreshPage() override;
  TGlyphListBox* lbRevBacktrack;
  TGlyphListBox* lbRevLookahead;

private:
  TActiveGSUBReverseData& fReverse;
};

}  // namespace vf
