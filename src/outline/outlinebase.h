// TOutlineBase: the outline of one glyph layer: its elements, its TrueType
// instructions as raw bytes and four cached bounding boxes. The counts that
// look through components follow the component glyphs' main outlines; a guard
// stops every walk through components at a cycle, so a damaged font cannot
// make them run away.
//
// Stream forms:
//   glyf: one TrueType glyph record (simple or composite), big-endian
//   project (current): the element list's project form, instructions as a sized block
//   project (block versions up to 8, read only): a kind byte, then the old simple
//            or composite form
//   oldest project form (read only): a kind word, then the old glyph form
//   universal: the element list's universal form, instructions as a sized block
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/bulkmemory.h"
#include "foundation/enumset.h"
#include "foundation/objectex.h"
#include "foundation/stream.h"
#include "outline/glyphaccess.h"
#include "outline/outlineelements.h"

namespace vf {

class TCanvas;
class TOutlineBase;
struct TOutlinePositionScaleTransformData;

// The outlines a pass of UsesGlyph queries has found to reach no component
// cycle. A pass that only takes components away (clearing outlines) keeps
// every entry true, so later queries of the pass stop at them.
// The outlines it holds carry a mark while it lives; every outline it holds
// must outlive it.
class TCycleFreeOutlines {
public:
  TCycleFreeOutlines() = default;
  TCycleFreeOutlines(const TCycleFreeOutlines&) = delete;
  TCycleFreeOutlines& operator=(const TCycleFreeOutlines&) = delete;
  ~TCycleFreeOutlines();
  bool Contains(const TOutlineBase* aOutline) const;
  void Add(TOutlineBase* aOutline);

private:
  std::vector<TOutlineBase*> fItems;
};

// The guard of the walks through an outline's components: whether this
// thread is walking the outline further up, so that meeting it again closes
// a cycle. Outlines are drawn and measured from several threads at once: the
// first thread in holds the outline's own mark, and another thread walking
// the same outline meanwhile keeps it in a set of its own, so that no thread
// takes another's walk for a cycle of its own.
class TWalkMark {
public:
  bool Held() const;
  // Enter only what is not Held; Leave, on the same thread, what was entered.
  void Enter();
  void Leave();

private:
  std::atomic<uint32_t> fWalker{0};  // the thread holding the mark, or 0
};

// Where a pending outline's element list comes from: an immutable store the
// outlines of a font read share (the charstrings of a CFF font), asked once
// per outline, on the outline's first use of its elements, from any thread.
class TOutlineSource {
public:
  virtual ~TOutlineSource() = default;
  // Fills aTarget, an empty list nothing hooks, with the elements of item
  // aIndex, exactly as they were read when the outline was left pending.
  virtual void BuildOutline(int32_t aIndex, TOutlineElements& aTarget) const = 0;
  // The glyphs the components of item aIndex are connected to when it is
  // built, in element order; none for an item of paths alone.
  virtual std::span<TGlyphAccess* const> ComponentGlyphs(int32_t /*aIndex*/) const { return {}; }
  // The first component of item aIndex as built, connected; false for an
  // item of paths alone.
  virtual bool FirstComponent(int32_t /*aIndex*/, TCompositeMember& /*aMember*/) const { return false; }
};

// What a pending outline answers without its elements: an outline of paths
// alone (no components, no empty or invalid path), with its counts and its
// boxes as worked out for the italic angle Angle, or an outline of
// Components components alone, each connected to a glyph when built. An
// Angle of NaN leaves the boxes unknown: the first box asked for builds the
// element list.
struct TPendingOutlineFacts {
  int32_t Points = 0;
  int32_t Contours = 0;
  int32_t Components = 0;
  TBoundingRects Boxes;
  double Angle = 0;
};

// While one lives on a thread, that thread's walks through components (the
// composite counts and depth, whether a component has outlines, a
// component's decomposed contours) keep what they find for each component
// outline and reuse it, so a deep chain of composites is walked once rather
// than once for every glyph in it. Nothing in the font may change while one
// lives; one made while another lives adds to the outer one.
class TComponentWalkMemo {
public:
  TComponentWalkMemo();
  ~TComponentWalkMemo();
  TComponentWalkMemo(const TComponentWalkMemo&) = delete;
  TComponentWalkMemo& operator=(const TComponentWalkMemo&) = delete;
  // Drops what the thread's memo keeps for aOutline: for a walk that lets
  // the font change, once the outline or one of the outlines it reaches
  // through its components has changed. Answers whether the memo kept
  // anything for it.
  static bool Forget(const TOutlineBase* aOutline);

  struct TState;

private:
  std::unique_ptr<TState> fState;
};

// While one lives on a thread, the point and on-curve boxes of that thread's
// composites are made from their members' boxes where that gives exactly
// the decomposed outline's boxes (members moved by whole units, over
// outlines of whole-unit points), each component outline's boxes kept for
// the next composite that uses it; other composites decompose as before.
// Nothing in the font may change while one lives; one made while another
// lives adds to the outer one.
class TComponentBoxMemo {
public:
  TComponentBoxMemo();
  ~TComponentBoxMemo();
  TComponentBoxMemo(const TComponentBoxMemo&) = delete;
  TComponentBoxMemo& operator=(const TComponentBoxMemo&) = delete;

  struct TState;

private:
  std::unique_ptr<TState> fState;
};

// A decomposition stopped at TDecompositionBudget's limits; the message
// names the glyph.
class EDecompositionTooLarge : public EOutlineError {
public:
  using EOutlineError::EOutlineError;
};

// What one decomposition may append: points and component placements,
// counted as they are appended, so that composites whose components share
// components (each link using the next twice decomposes into 2^links copies)
// stop within a fraction of a second instead of taking the machine's time
// and memory. While one lives on a thread, the decompositions on it draw
// from it; one made while another lives joins the outer one, unless made
// fresh (for a result kept with its outline, which must not depend on what
// was decomposed around it). Past a limit, the decomposition raises
// EDecompositionTooLarge naming the glyph of the outline the budget was
// made for.
class TDecompositionBudget {
public:
  // The limit on each count: far above any real glyph (the largest
  // decomposed composite among Debian's fonts has 1,048 points from 28
  // placements) and three times what one TrueType glyph can hold; HarfBuzz
  // stops a glyph at the same number of points. Reaching it takes well under
  // a second.
  static constexpr int64_t kLimit = 200000;

  // With aReadsEmpty the caller reads an outline too large to decompose as
  // an empty one (drawing, boxes, hit tests): a budget made so stops at once
  // at a component outline known to be too large (see TOutlineBase), as far
  // as it would have got decomposing it.
  explicit TDecompositionBudget(const TOutlineBase* aOutline, bool aFresh = false, bool aReadsEmpty = false);
  ~TDecompositionBudget();
  TDecompositionBudget(const TDecompositionBudget&) = delete;
  TDecompositionBudget& operator=(const TDecompositionBudget&) = delete;
  // Takes aPoints points, or one component placement, from the thread's
  // budget (none open: nothing is counted); raises past the limit.
  static void TakePoints(int64_t aPoints);
  static void TakeComponent();
  // The number of times a decomposition has run past a limit since the
  // process started (an outline known to be too large stopping at once is
  // not counted).
  static int64_t RanOutCount();

private:
  [[noreturn]] void Exhausted(const char* aWhat);
  TDecompositionBudget* fOuter = nullptr;  // the budget this one set aside (fresh) or joined
  TDecompositionBudget* fUsed;             // the budget drawn from: this one or the outer one
  const TOutlineBase* fOutline;
  int64_t fPoints = 0, fComponents = 0;
  bool fReadsEmpty;
  bool fPointsRanOut = false;  // the last limit passed was the one on points

  friend class TOutlineBase;
};

class TOutlineBase : public TObjectEx {
public:
  VF_BULK_ALLOCATED
  explicit TOutlineBase(TOutlineOwner* aParent);
  ~TOutlineBase() override;
  TOutlineBase(const TOutlineBase&) = delete;
  TOutlineBase& operator=(const TOutlineBase&) = delete;
  std::string ClassName() const override { return "TOutlineBase"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EOutlineError>(); }

  std::function<void(TOutlineBase*)> fOnChange;

  TOutlineOwner* Parent() const { return fParent; }
  const TBaseLayer* BaseLayer() const { return fParent ? fParent->BaseLayer() : nullptr; }
  TGlyphAccess* GetGlyph() const { return fParent ? fParent->GetGlyph() : nullptr; }
  TMemoryStream& InstructionStream() { return fInstructionStream; }
  TOutlineElements& Elements() { return *Built(); }
  const TOutlineElements& Elements() const { return *Built(); }

  // --- pending outlines
  // Leaves the (empty, unchanged) outline pending: item aIndex of aSource
  // becomes its element list on first use; until then the counts, boxes,
  // type and dependencies are answered from aFacts.
  void SetPending(std::shared_ptr<const TOutlineSource> aSource, int32_t aIndex, const TPendingOutlineFacts& aFacts);
  // Pending: no element list yet (none was asked for, or a reader left it pending).
  bool IsPending() const { return fPending.load(std::memory_order_acquire); }
  // Builds the element list of a pending outline now (safe from any thread).
  void EnsureBuilt() const { Built(); }
  // The number of pending outlines built since the process started.
  static int64_t BuiltPendingCount();

  const TDoubleRect& BoundingBox();
  const TDoubleRect& BoundingBoxInk();
  const TDoubleRect& BoundingBoxOn();
  const TDoubleRect& BoundingBoxRevSlanted();
  THasOverlap fHasOverlap2 = THasOverlap::hoUnknown;

  virtual int32_t GetNumberOfComponentDepth();
  virtual int32_t GetNumberOfComponentsElements();
  virtual int32_t GetNumberOfCompositeContours();
  virtual int32_t GetNumberOfCompositePoints();
  virtual int32_t GetNumberOfContours();
  virtual int32_t GetNumberOfPoints();
  virtual int32_t GetSizeOfInstructions() { return static_cast<int32_t>(fInstructionStream.Size()); }
  virtual void RecalcBoundingBoxes();
  virtual bool GetHasOutlines();
  virtual void Changed();
  // Draws the elements through the direct drawing of drawitdirect.h.
  virtual void DrawOnBitmap(TCanvas& aCanvas, const TOutlineDrawOptions& aOutlineDrawOptions,
                            const TOutlinePositionScaleTransformData& aTransform);
  virtual void RemoveHintingData();
  virtual bool HasHintingData() { return fInstructionStream.Size() > 0; }
  virtual void LoadHintingDataFromStream(TStream& aStream);
  virtual void SaveHintingDataToStream(TStream& aStream);
  virtual void SaveToStreamTTF(TStream& aStreamData, bool aHasOverlap, bool aIncludeHinting, bool aInternal);
  virtual void LoadFromProjectStream(TStream& aStream, uint32_t aVersion);
  virtual void LoadFromUniversalStream(TStream& aStream, double aScale);
  virtual void SaveToUniversalStream(TStream& aStream);
  // SVG path data of the decomposed outline as cubic curves, containers
  // first: <path d="..." aFill/>.
  virtual std::string ToPath(bool aSingleLine, const std::string& aFill);
  virtual TGlyphType GlyphType() const;
  virtual bool UsesGlyph(int32_t aGlyphIndex);
  // UsesGlyph within a pass that shares aCycleFree. With aOwnMain (this is
  // the main outline of the glyph at aGlyphIndex) an outline free of cycles
  // cannot lead back to the glyph, and the walk does not enter it.
  bool UsesGlyph(int32_t aGlyphIndex, TCycleFreeOutlines& aCycleFree, bool aOwnMain);
  // TOutlineElements::UsesGlyph: the walk from a list's components.
  static bool ListUsesGlyph(const TOutlineElements& aList, int32_t aGlyphIndex);
  virtual TInterpolationIssues Compatible(TOutlineBase& aOther);
  virtual TInterpolationIssuesExtended CompatibleEx(TOutlineBase& aOther);
  virtual TGlyphContainerStates HasChangingDependancy() const;
  virtual bool HasChangedDependancy() const;
  virtual bool HasMemberChanges();

  bool HasOutlines() { return GetHasOutlines(); }
  int32_t NumberOfPoints() { return GetNumberOfPoints(); }
  int32_t NumberOfContours() { return GetNumberOfContours(); }
  int32_t NumberOfCompositePoints() { return GetNumberOfCompositePoints(); }
  int32_t NumberOfCompositeContours() { return GetNumberOfCompositeContours(); }
  int32_t NumberOfComponentsElements() { return GetNumberOfComponentsElements(); }
  int32_t NumberOfComponentDepth() { return GetNumberOfComponentDepth(); }
  int32_t SizeOfInstructions() { return GetSizeOfInstructions(); }

  // --- content
  void Clear();
  bool IsEmpty() const { return GlyphType() == TGlyphType::gtEmpty; }
  bool HasContours() const;
  bool HasComposites() const;
  // Elements by glyph name when the fonts differ; instructions replaced by the source's.
  void Assign(const TOutlineBase& aSource);
  // Elements with their glyph references (same font); instructions replaced.
  void AssignWithConnections(const TOutlineBase& aSource);
  // The elements (TOutlineElements::AssignStored) and instructions of an
  // outline of a glyph in another font with the same glyph order.
  void AssignStored(const TOutlineBase& aSource);
  void CopyFromEx(const TOutlineBase& aSource) { AssignWithConnections(aSource); }
  // Links every component to the glyph at its GlyphIndexOrg in the owning font.
  void InitCompositeConnections();
  // The glyphs of the components in element order, null for a component
  // connected to none; a pending outline answers without its list.
  void ComponentGlyphs(std::vector<TGlyphAccess*>& aGlyphs) const;
  // A copy of the first component; false without components. A pending
  // outline answers without its list.
  bool FirstComponent(TCompositeMember& aMember) const;

  // --- components
  bool AddGlyphMember(TGlyphAccess* aGlyph);
  bool HasComponentsMarkedForDeletion() const;
  void MoveGlyph(const TGlyphAccess* aGlyph, double aDiffX, double aDiffY);
  void FlattenComponents();
  void Decompose();
  void DecomposeHybrids();
  // Appends the outline as plain contours, components decomposed.
  void ConvertToSimple(TOutlineContours& aOutlineContours);
  void ConvertToSimple(TOutlineContours& aOutlineContours, const TCM& aMatrix, bool aOppositeDirection);
  // ConvertToSimple of aOutline (a component's outline), its decomposed
  // contours taken from the thread's TComponentWalkMemo when it holds them.
  static void ConvertComponentToSimple(const std::shared_ptr<TOutlineBase>& aOutline,
                                       TOutlineContours& aOutlineContours, const TCM& aMatrix,
                                       bool aOppositeDirection);

  // Copies each element to aElements: unchanged outside aSelectionIn, else as
  // its decomposed contours, whose new indexes go to aSelectionOut.
  void ConvertToSimple(TOutlineElements& aElements, const TElementIndexSelection& aSelectionIn,
                       TElementIndexSelection& aSelectionOut);
  // Decomposes the selected elements; the instructions go too.
  void Decompose(const TElementIndexSelection& aSelectionIn, TElementIndexSelection& aSelectionOut);
  void DecomposeComponentsMarkedForDeletion();

  // --- geometry
  void TransMatrix(const TCM& aMatrix);
  void MoveOutline(double aDiffX, double aDiffY);
  void ScaleOutline(double aScale);
  // Scales by the two factors about aPoint.
  void DoTransformScale(double aScaleX, double aScaleY, const TCoordinatePoint& aPoint);
  void AddMissingGlyphOutlines(double aWidth, double aHeight, double aThickness);
  std::string GetStatusGlyphInfoBasic();
  // Inserts on-curve points at the extremes: local ones of every curve, or
  // only where a curve passes beyond BoundingBoxOn. True when any was inserted.
  bool AddOnCurveExtremes(bool aLocal);
  // The same run as a check only: the off-curve extremes are collected.
  bool NeedsAddOnCurveExtremes(TCoordinateList& aOffCurveExtremePoints, bool aLocal);
  // Ink boxes: of component aIndex (among the components), of it skewed by
  // aAngle (radians) about (0, 0), and of the decomposed outline skewed.
  TDoubleRect GlyphVisualBoundingBox(int32_t aIndex);
  TDoubleRect GetSkewedBoundingBox(int32_t aMemberIndex, double aAngle);
  TDoubleRect VisualBoundingBoxSkewedMember(int32_t aMemberIndex, double aAngleX) {
    return GetSkewedBoundingBox(aMemberIndex, aAngleX);
  }
  virtual TDoubleRect VisualBoundingBoxSkewed(double aAngleX);
  // Whether the outline (through its components) crosses aContour.
  virtual bool IntersectsWithContour(const TContour& aContour, TCoordinateList* aIntersectingPoints);
  // Probes along y = aYPos or x = aXPos; false (aPoint untouched) without a crossing.
  bool HasPointOnCenterLeftStem(double aYPos, TCoordinatePoint& aPoint);
  bool HasPointOnOutlineMostLeft(double aYPos, TCoordinatePoint& aPoint);
  bool HasPointOnOutlineMostRight(double aYPos, TCoordinatePoint& aPoint);
  bool HasPointOnOutlineMostTop(double aXPos, TCoordinatePoint& aPoint);
  bool HasPointOnOutlineVertTopBot(double aXPos, TCoordinatePoint& aPoint);
  // Validation runs only on outlines within the process-wide limits, which the
  // application sets from its settings (defaults 1000 points, 100 contours, 25 members).
  bool AllowValidation();
  static void SetValidationLimits(int32_t aMaxPoints, int32_t aMaxContours, int32_t aMaxMembers);

  // --- masters (outlinebaseops.cpp)
  // Every component glyph adds its masters.
  void CollectMasters(TFontMasterReferenceList& aFontMasters);
  // The masters of the component glyphs about to be deleted (of all component
  // glyphs with aAllMembers); true when there is such a component.
  virtual bool NeedsSimplification(TFontMasterReferenceList& aMasters, bool aAllMembers);

  // --- edits, checks and repairs forwarded to the elements (outlinebaseops.cpp)
  // Scales every element about its own aCornerKind corner.
  void DoTransformScalePerContour(double aScaleX, double aScaleY, TCornerKind aCornerKind);
  void ChangeThickness(int32_t aSizeX, int32_t aSizeY);
  virtual void OptimizeContours(double aTolerance);
  virtual bool ContainsScaledComponent() { return !PathsPending() && Built()->ContainsScaledComponent(); }
  // Empty components removed, unsupported ones decomposed; the instructions
  // go when anything changed.
  bool ForceSupportedComponents();
  void FixAllNotAreXYValues();
  // Judged on a copy rounded to 3 decimals, so that nearly equal points do
  // not disturb the direction test.
  virtual bool CheckContourDirection(TElementIndexSelection& aContoursWrongDirection,
                                     TElementIndexSelection* aContoursOverlapping);
  bool CorrectContourDirections() { return Built()->CorrectContourDirections(0); }
  virtual bool CheckIntersectingElements(TElementIndexSelection& aIntersectingElements,
                                         TElementIndexSelection& aIntersectingComponents,
                                         TCoordinateList* aContoursPoints, TCoordinateList* aComponentsPoints) {
    return Built()->CheckIntersectingElements(aIntersectingElements, aIntersectingComponents, aContoursPoints,
                                                aComponentsPoints);
  }
  virtual bool CheckDuplicateKnots(IPointSelection& aSelection) { return Built()->CheckDuplicateKnots(aSelection); }
  virtual bool CheckRedundantPoints(IPointSelection* aRedundantPoints, IPointSelection* aSuspiciousPoints,
                                    bool aAllowOnCurveDiagonals, bool aAllowOffCurveDiagonals,
                                    double aMaximumRedundantOnCurvePointDistance,
                                    double aMaximumRedundantOffCurvePointDistance);
  virtual bool CheckDuplicateContours(TElementIndexSelection& aSelection) {
    return Built()->CheckDuplicateContours(aSelection);
  }
  virtual bool CheckDuplicateCompositeGlyphs(TElementIndexSelection& aSelection) {
    return Built()->CheckDuplicateComponents(aSelection);
  }
  virtual bool CheckEmptyComposites(TElementIndexSelection& aSelection) {
    return Built()->CheckEmptyComposites(aSelection);
  }
  virtual bool CheckScaledComponents(TElementIndexSelection& aSelection) {
    return Built()->CheckScaledComponents(&aSelection);
  }
  virtual bool NeedsRemoveContoursWithOneAndTwoPoints(TElementIndexSelection& aOneAndTwoPointsContours) {
    return Built()->NeedsRemoveContoursWithOneAndTwoPoints(aOneAndTwoPointsContours);
  }
  bool FixDuplicateKnots() { return Built()->FixDuplicateKnots(); }
  bool DeleteOpenContours() { return Built()->DeleteOpenContours(); }
  bool DeleteSinglePointContours() { return Built()->DeleteSinglePointContours(); }
  void ForceFirstOnCurve() { Built()->ForceFirstOnCurve(); }
  void ResetComposites() { Built()->ResetComposites(); }
  void ProcessElementsOutOfBounds() { Built()->ProcessElementsOutOfBounds(); }
  bool RemoveContoursWithOneAndTwoPoints() { return Built()->RemoveContoursWithOneAndTwoPoints(); }
  bool RemoveDuplicateComponents() { return Built()->RemoveDuplicateComponents(); }
  bool RemoveDuplicateContours() { return Built()->RemoveDuplicateContours(); }
  // Contours first; components only when no contour was removed.
  bool RemoveDuplicateElements();
  bool RemoveEmptyComponents() { return Built()->RemoveEmptyComponents(); }
  bool RemoveRedundantPoints(bool AllowOnCurveDiagonals, bool AllowOffCurveDiagonals,
                             double TheMaximumRedundantOnCurvePointDistance,
                             double TheMaximumRedundantOffCurvePointDistance) {
    return Built()->RemoveRedundantPoints(AllowOnCurveDiagonals, AllowOffCurveDiagonals,
                                            TheMaximumRedundantOnCurvePointDistance,
                                            TheMaximumRedundantOffCurvePointDistance);
  }

  // --- queries (outlinebaseops.cpp)
  TDoubleRect ElementVisualBoundingBox(int32_t aIndex) const { return Built()->Items(aIndex)->VisualBoundingBox(); }
  bool PointOnOutline(const TCoordinatePoint& aPos, double aMargin) const {
    return Built()->PointOnOutline(aPos, aMargin);
  }
  bool PointsInContour(const TContour& aContour, IPointSelection& aSelection) const {
    return Built()->PointsInContour(aContour, aSelection);
  }
  bool PointsInRectangle(const TDoubleRect& aRect, IPointSelection& aSelection) const {
    return Built()->PointsInRectangle(aRect, aSelection);
  }
  // Every element lies inside aContour.
  bool GlyphInContour(const TContour& aContour) { return Built()->ElementsInContour(aContour, nullptr, true); }
  bool ElementsInContour(const TContour& aContour, TElementIndexSelection& aSelection) {
    return Built()->ElementsInContour(aContour, &aSelection, false);
  }
  // The range box over the own contours (aIndex = aCount = 0: all), skewed.
  bool VisualBoundingBoxRangeSkewed(TDoubleRect& aBoundingBox, int32_t aIndex, int32_t aCount, double aAngleX);

  // --- hinting
  void HintingDataCopyFrom(TStream& aSource, int64_t aCount);

  // --- streams
  void LoadFromGlyfStream(TStream& aStreamData, int32_t aGlyphId, int64_t aStartPos, int64_t aEndPos);
  void WOFF2ForceBoundingBox(int16_t axMin, int16_t ayMin, int16_t axMax, int16_t ayMax);
  void PreciseSaveToStreamEx(TStream& aStream);
  void PreciseLoadFromStreamEx(TStream& aStream, uint32_t aVersion);

private:
  // The element list, built first when the outline is pending.
  TOutlineElements* Built() const {
    if (fPending.load(std::memory_order_acquire)) BuildPending();
    return fElements.get();
  }
  void BuildPending() const;
  // Pending with paths alone (or nothing): nothing to look through.
  bool PathsPending() const { return IsPending() && fPendingComponents == 0; }
  // The glyphs of a pending outline's components, and the source that
  // holds them.
  struct TPendingGlyphs {
    std::shared_ptr<const TOutlineSource> Source;
    std::span<TGlyphAccess* const> Glyphs;
  };
  // A pending outline of components gives their glyphs and answers true;
  // any other answers false.
  bool PendingComponentGlyphs(TPendingGlyphs& aGlyphs) const;
  void UpdateBoundingBoxes(TBoxHalf aHalf);
  // Works out one half of the boxes now (both, for a pending outline that
  // keeps the boxes it was read with).
  void RecalcBoxHalf(TBoxHalf aHalf);
  // The point and on-curve boxes from the members' boxes (TComponentBoxMemo);
  // false where they would not be exactly the decomposed outline's.
  bool PointBoxesFromMembers(TBoundingRects& aBoxes);
  TCoordinateList ProbeLine(bool aHorizontal, double aPos);
  void DecomposedContours(TOutlineContours& aContours, int32_t aMemberIndex);
  void CopyInstructionsFrom(const TOutlineBase& aSource);
  void LoadSimpleGlyf(TStream& s, int64_t aStart);
  void LoadCompositeGlyf(TStream& s);
  void SaveSimpleGlyf(TStream& s, bool aHasOverlap, bool aIncludeHinting);
  void SaveCompositeGlyf(TStream& s, bool aWithHeader, bool aHasOverlap, bool aIncludeHinting);
  void WriteGlyfHeader(TStream& s, int16_t aNumberOfContours);
  // The walk of UsesGlyph from aStart (marked on the way) or from aList's
  // components (aStart null).
  static bool WalkUsesGlyph(TOutlineBase* aStart, const TOutlineElements* aList, int32_t aGlyphIndex,
                            TCycleFreeOutlines* aCycleFree, bool aOwnMain);
  // Runs aWalk with the walk guard set; answers aOnCycle when the guard was
  // already set (this outline is being walked further up).
  template <class F, class R>
  R Guarded(R aOnCycle, F aWalk);
  // A count folded over the components' main outlines, walked on a stack of
  // its own; -1 when this outline is pending with paths alone or is being
  // walked further up. aFact(outline, members, folded) gives a component
  // outline's count from its number of members and the fold of their counts
  // (0 and 0 for one not walked into: pending with paths alone, or met again
  // on the way down, as a cycle); aFold folds one member's count in. Counts
  // found without meeting a cycle are kept in the thread's
  // TComponentWalkMemo under aField.
  template <class Field, class Fact, class Fold>
  int32_t FoldOverMembers(Field aField, Fact aFact, Fold aFold);
  // Appends aOutline decomposed to aDest, transformed by aMatrix and
  // reversed when asked; as a component's outline (aAsComponent) through the
  // thread's TComponentWalkMemo. The outlines on the way down are frames of
  // a stack of its own, so a deep chain of components takes no deeper a
  // call stack than a shallow one. aDest is as it was when this raises.
  static void WalkDecomposed(TOutlineBase& aOutline, const std::shared_ptr<TOutlineBase>& aAlive, bool aAsComponent,
                             TOutlineContours& aDest, const TCM& aMatrix, bool aOppositeDirection);

  TOutlineOwner* fParent;
  TMemoryStream fInstructionStream;
  // Null while the outline is pending (and before its first use); built once
  // under a lock, then fixed.
  mutable std::unique_ptr<TOutlineElements> fElements;
  mutable std::shared_ptr<const TOutlineSource> fSource;
  int32_t fSourceIndex = -1;
  int32_t fPendingPoints = 0;
  int32_t fPendingContours = 0;
  int32_t fPendingComponents = 0;
  double fPendingAngle = 0;
  bool fFromSource = false;
  mutable std::atomic<bool> fPending{true};
  TBoundingRects fBoxes;
  bool fBoundingBoxesOutdated = false;  // the point and on-curve boxes
  bool fInkBoxesOutdated = false;       // the ink and reverse-slanted boxes
  TOutlineStates fState;
  TWalkMark fWalking;
  // Known to be too large to decompose: a walk of the decomposition from an
  // untouched budget, without a TComponentWalkMemo, ran past a limit since
  // the outline last changed (Changed, which also reaches the composites
  // above a changed outline). Packed: known, which limit, and the points and
  // placements the budget held then. Set from any thread drawing the outline.
  mutable std::atomic<uint64_t> fTooLarge{0};

  friend class TCycleFreeOutlines;
};

}  // namespace vf
