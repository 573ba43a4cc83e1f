// The actions on whole outline elements: adding a prepared element list,
// duplicating and deleting the selected elements, importing outlines from
// files (elementactions.cpp); transforming the selected elements and anchors,
// stacking order, alignment and distribution, pointing a component at
// another glyph, the mask outline, emptying and decomposing outlines
// (elementarrange.cpp).
//
// Layer records of the adding actions (after the Left pair of
// TActionOutlineBaseEx): u8 added; when added the element selection naming
// the new elements, and in an undo record every one of them in its stream
// form (type byte and project form). Deleting stores the sorted element
// selection and the deleted elements.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "project/actionbase.h"

namespace vf {

class TOutlineContours;
class TOutlineElements;
class TMemoryStream;

// Binds every class of this family to its action types in the controller's
// factory (replacing what was bound before).
void RegisterElementActionClasses();

// How the import asks the user whether to open the support forum after a
// failed import (true: Yes). The shell installs its question box; without
// one the answer is No.
using TImportFailureQuestion = std::function<bool(const std::string& aMessage)>;
void SetImportFailureQuestion(TImportFailureQuestion aQuestion);
// The page opened when the user answers Yes, and how it is opened (the
// system browser unless another opener is set; nullptr: the browser again).
extern const char* const kSupportForumAddress;
void SetSupportForumOpener(std::function<void(const std::string& aAddress)> aOpener);

// Fits imported vector contours with the persistent fitting settings of the
// application settings (VectorImageEPS*): the first import after a reset is
// scaled to the cap height of the font's default master and placed at the
// origin, and later imports keep that calibration.
void FitVectorImageContours(TOutlineContours& aContours, int32_t aUnitsPerEm, int32_t aCapHeight);

class TActionOutlineAddElementsBase : public TActionOutlineBaseEx {
public:
  using TActionOutlineBaseEx::TActionOutlineBaseEx;
  std::string ClassName() const override { return "TActionOutlineAddElementsBase"; }
  bool GetAutoSelectAll() const override { return true; }
  void UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
  void RedoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;

  uint8_t fPreferredOutlineFormat = 0;  // 2: quadratic, 3: cubic, else as they are
  bool fFixContourDirection = false;

protected:
  // Appends copies of aElements and selects exactly them; writes the added
  // flag and the new elements' selection.
  void AddElementsToLayer(TBaseGlyphLayer& aLayer, const TOutlineElements& aElements, TStream& aStream);
  // The fitting of FitVectorImageContours for this action's font.
  void FitContours(TOutlineContours& aContours) const;
};

class TActionOutlineAddElements : public TActionOutlineAddElementsBase {
public:
  using TActionOutlineAddElementsBase::TActionOutlineAddElementsBase;
  std::string ClassName() const override { return "TActionOutlineAddElements"; }
  void Prepare() override;
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override;

  TOutlineElements* fOutlineElements = nullptr;  // owned by the caller
  bool fPerformExchangeTransform = false;
};

class TActionOutlineDuplicateElements : public TActionOutlineAddElementsBase {
public:
  using TActionOutlineAddElementsBase::TActionOutlineAddElementsBase;
  std::string ClassName() const override { return "TActionOutlineDuplicateElements"; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override;

  TCoordinatePoint fOffset{};
};

class TActionOutlineImportFromFiles : public TActionOutlineAddElementsBase {
public:
  using TActionOutlineAddElementsBase::TActionOutlineAddElementsBase;
  std::string ClassName() const override { return "TActionOutlineImportFromFiles"; }
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void SkipLayer() override { ++fIndex; }

  int32_t fIndex = 0;
  std::vector<std::string> fFiles;
  bool fOnePerLayer = false;
  bool fShowUI = false;

private:
  // False when the import failed (the user was told).
  bool ImportFile(const std::string& aFileName, TBaseGlyphLayer& aLayer, TOutlineElements& aElements);
  void ImportByKind(const std::string& aFileName, TBaseGlyphLayer& aLayer, TOutlineElements& aElements);
  void ImportPostScriptContents(TOutlineElements& aElements, TMemoryStream& aContents, const TDoubleRect& aBox,
                                bool aRelativeCurves);
  void ImportEPS(const std::string& aFileName, TOutlineElements& aElements);
  bool ImportRaster(const std::string& aFileName, TOutlineElements& aElements);
};

class TActionOutlineDeleteElements : public TActionOutlineBaseEx {
public:
  using TActionOutlineBaseEx::TActionOutlineBaseEx;
  std::string ClassName() const override { return "TActionOutlineDeleteElements"; }
  bool GetAutoSelectAll() const override { return false; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
  void RedoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
};

// --- transforming and arranging

class TActionOutlineTransformElements : public TActionOutlineBaseEx {
public:
  using TActionOutlineBaseEx::TActionOutlineBaseEx;
  std::string ClassName() const override { return "TActionOutlineTransformElements"; }
  bool GetAutoSelectAll() const override { return false; }
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;

  TCM fMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
};


class TActionOutlineOrderBase : public TActionOutlineBase {
public:
  using TActionOutlineBase::TActionOutlineBase;
  std::string ClassName() const override { return "TActionOutlineOrderBase"; }
  std::string GetName() const override;
  TOrderAction fOrderAction = TOrderAction::oaBringToFront;
};

class TActionOutlineElementsOrder : public TActionOutlineOrderBase {
public:
  using TActionOutlineOrderBase::TActionOutlineOrderBase;
  std::string ClassName() const override { return "TActionOutlineElementsOrder"; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
};

class TActionOutlineAlignBase : public TActionOutlineBase {
public:
  using TActionOutlineBase::TActionOutlineBase;
  std::string ClassName() const override { return "TActionOutlineAlignBase"; }
  std::string GetName() const override;
  TAlignAction fAlignAction = TAlignAction::aaAlignLeft;
};

class TActionOutlineElementsAlign : public TActionOutlineAlignBase {
public:
  using TActionOutlineAlignBase::TActionOutlineAlignBase;
  std::string ClassName() const override { return "TActionOutlineElementsAlign"; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
};

class TActionOutlineDistributeBase : public TActionOutlineBase {
public:
  using TActionOutlineBase::TActionOutlineBase;
  std::string ClassName() const override { return "TActionOutlineDistributeBase"; }
  std::string GetName() const override;
  TDistributeAction fDistributeAction = TDistributeAction::daHorizontally;
};

// A layer with fewer than two selected elements is left as it is (count 0).
class TActionOutlineElementsDistribute : public TActionOutlineDistributeBase {
public:
  using TActionOutlineDistributeBase::TActionOutlineDistributeBase;
  std::string ClassName() const override { return "TActionOutlineElementsDistribute"; }
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
};

// A layer whose element at fMemberIndex is no component takes no part and
// stores nothing.
class TActionOutlineReplaceGlyphMember : public TActionOutlineBase {
public:
  using TActionOutlineBase::TActionOutlineBase;
  std::string ClassName() const override { return "TActionOutlineReplaceGlyphMember"; }
  bool Perform() override;
  bool IncludeLayer(TBaseGlyphLayer& aLayer) override;
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;

  int32_t fGlyphIndex = -1;
  int32_t fMemberIndex = -1;

private:
  bool NamesComponent(TBaseGlyphLayer& aLayer) const;
};

class TActionOutlineMaskGeneric : public TActionOutlineBase {
public:
  using TActionOutlineBase::TActionOutlineBase;
  std::string ClassName() const override { return "TActionOutlineMaskGeneric"; }
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
};

class TActionOutlineSwapWithMask : public TActionOutlineBaseEx {
public:
  using TActionOutlineBaseEx::TActionOutlineBaseEx;
  std::string ClassName() const override { return "TActionOutlineSwapWithMask"; }
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
  void RedoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
};

class TActionOutlineMakeEmpty : public TActionOutlineBase {
public:
  using TActionOutlineBase::TActionOutlineBase;
  std::string ClassName() const override { return "TActionOutlineMakeEmpty"; }
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;
  void RedoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;

private:
  void RestoreColor(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut);
};

class TActionOutlineDecompose : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionOutlineDecompose"; }
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
};

}  // namespace vf
