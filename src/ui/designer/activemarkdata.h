// The mark and cursive attachment page's state. The subtable holds a first
// list of classes (bases, first marks, ligatures or exit glyphs) and a
// second (marks, second marks or entry glyphs); a mark subtable also pairs
// every class of its second list with an anchor class. The page selects a
// class of each list and a glyph of each class and edits the two anchors
// that join them at the page's layer: the first glyph's base (or exit)
// anchor of the anchor class, at the chosen ligature component, and the
// second glyph's mark (or entry) anchor. The anchors live in the feature
// set's glyph anchors, not in the subtable.
//
// Left is always the first list and right the second; the lookup's
// right-to-left flag does not swap them. Anchors are written only on a
// master: a shown anchor of the master's own layer directly, else the
// master's anchor is made first.
#pragma once

#include "ui/designer/activedata.h"

namespace vf {

class TAnchorClass;
class TAnchorClassList;
class TGlyphAnchors;
class TGPOSXXXLookupSub;
class TMarkBaseSetAnchorPairList;
class TOTGPOSAnchor;
class TVarAnchorLayerInstance;

enum class TMarkDataChange : uint8_t {
  mdcRebuildMarkListBox,
  mdcRebuildAnchorCombo,
  mdcRebuildMarkComboLeft,
  mdcRebuildMarkComboRight,
  mdcRebuildComponentIndex,
  mdcAnchor,
  mdcGroupLeft,
  mdcGroupRight,
  mdcGlyphLeft,
  mdcGlyphRight,
  mdcValueLeft,
  mdcValueRight,
};
using TMarkDataChanges = TSet<TMarkDataChange>;

// Which list a multi-selection belongs to.
enum class TSelectionPart : uint8_t { spNone, spBase, spMark };

class TActiveGPOSMarkData : public TActiveData {
public:
  explicit TActiveGPOSMarkData(TBaseLayer* aLayer);
  ~TActiveGPOSMarkData() override;
  std::string ClassName() const override { return "TActiveGPOSMarkData"; }
  void Init() override;
  void UpdateTuple(TBaseLayer* aLayer) override;
  bool MasterHasData(int aColumn, const TFontMaster* aMaster) const override;
  bool HasChanges() const override { return TActiveData::HasChanges() || !fRequiredAdditionalUpdatesUI.Empty(); }
  void ClearChanges() override;
  // Both glyphs' anchor sets get (lose) a layer of their own for the master.
  void AddLayer(TFontMaster* aMaster) override;
  void DeleteLayer(TFontMaster* aMaster) override;
  std::string SelectionToPreviewText() override;
  // Removes the selected classes from the list SelectionPart names (and, for
  // marks, their anchor pairings); none of that list stays selected.
  void SelectionDelete() override;

  TMarkDataChanges fRequiredAdditionalUpdatesUI;
  TSelectionPart fSelectionPart = TSelectionPart::spNone;
  // The feature set's anchor classes, set by the window (not owned).
  TAnchorClassList* fAnchorClasses = nullptr;

  // The edited subtable (nil without one or without lookup).
  TGPOSXXXLookupSub* SubTable() const;
  // The first and second class lists of the subtable (nil without one).
  TGlyphClassReferenceList* FirstClasses() const;
  TGlyphClassReferenceList* SecondClasses() const;
  // The mark classes' anchor pairings (nil for cursive subtables).
  TMarkBaseSetAnchorPairList* Pairs() const { return fPairs; }
  bool IsCursive() const { return fIsCursive; }
  // The lookup is mark to ligature.
  bool IsLigature() const;

  TAnchorClass* AnchorClass() const { return fAnchorClass; }
  void SetAnchorClass(TAnchorClass* aClass);
  int ComponentIndex() const { return fComponentIndex; }
  void SetComponentIndex(int aIndex);
  int ComponentCount() const { return fComponentCount; }
  TGlyphContainer* GlyphLeft() const { return fGlyphLeft; }
  TGlyphContainer* GlyphRight() const { return fGlyphRight; }
  void SetGlyphLeft(TGlyphContainer* aGlyph);
  void SetGlyphRight(TGlyphContainer* aGlyph);
  TGlyphClass* GroupLeft() const { return fGroupLeft; }
  TGlyphClass* GroupRight() const { return fGroupRight; }
  void SetGroupLeft(TGlyphClass* aClass);
  void SetGroupRight(TGlyphClass* aClass);
  // The shown anchors (nil when none).
  TOTGPOSAnchor* ValueLeft() const { return fValueLeft; }
  TOTGPOSAnchor* ValueRight() const { return fValueRight; }
  // The glyph outlines at the layer.
  TBaseGlyphLayer* LayerLeft() const;
  TBaseGlyphLayer* LayerRight() const;
  // The anchor instances (nil without one).
  TVarAnchorLayerInstance* AnchorLayerLeft() const { return fInstanceAnchorLeft.get(); }
  TVarAnchorLayerInstance* AnchorLayerRight() const { return fInstanceAnchorRight.get(); }
  // The anchor instance is the layer a master stores (not interpolated).
  bool IsOwnLayerLeft() const;
  bool IsOwnLayerRight() const;
  // The page's layer is a master.
  bool IsMasterLayer() const;

  void SetValueLeftCoord(int16_t aX, int16_t aY);
  void SetValueRightCoord(int16_t aX, int16_t aY);
  void AnchorFirstAsNull();
  void AnchorSecondAsNull();
  void ClearValues();
  void ResetValues();
  // The anchor class of the selected mark class (not for cursive subtables).
  void ChangeAnchor(TAnchorClass* aClass);
  void ReinitAnchor();
  // The shown anchor copied to every glyph of the class, at the master.
  void SameFirst();
  void SameSecond();
  // Every combination of first class, its glyphs, second class, its glyphs,
  // the last changing fastest; nothing past either end.
  void SelectNext();
  void SelectPrevious();
  void AddBase(TGlyphClass* aClass);
  void DeleteBase();
  void AddMark(TGlyphClass* aClass);
  void DeleteMark();

  // The glyph anchors of the feature set (nil without a store).
  TGlyphAnchors* Anchors() const;

private:
  void RebuildLeft();
  void RebuildRight();
  void ResetSnapshot();
  // Removes the classes from the list; for the second list also their
  // pairings.
  void RemoveClasses(bool aFirst, const std::vector<const TGlyphClass*>& aClasses);
  // Forces the master's anchor of the glyph and stores the coordinates.
  void ForceAnchorAt(bool aLeft, TGlyphContainer* aGlyph, int16_t aX, int16_t aY);
  void SetValueCoord(bool aLeft, int16_t aX, int16_t aY);
  void AnchorAsNull(bool aLeft);
  void Same(bool aLeft);

  bool fIsCursive = false;
  TMarkBaseSetAnchorPairList* fPairs = nullptr;
  TAnchorClass* fAnchorClass = nullptr;
  TGlyphContainer* fGlyphLeft = nullptr;
  TGlyphContainer* fGlyphRight = nullptr;
  TGlyphClass* fGroupLeft = nullptr;
  TGlyphClass* fGroupRight = nullptr;
  TOTGPOSAnchor* fValueRight = nullptr;
  TOTGPOSAnchor* fValueLeft = nullptr;
  std::unique_ptr<TOTGPOSAnchor> fResetLeft, fResetRight;
  int fComponentIndex = 0;
  int fComponentCount = 0;
  std::unique_ptr<TVarAnchorLayerInstance> fInstanceAnchorLeft, fInstanceAnchorRight;
  std::unique_ptr<TLayerInstance> fInstanceOutlineLeft, fInstanceOutlineRight;
};

}  // namespace vf
