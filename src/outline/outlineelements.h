// The outline of a glyph layer as an ordered list of elements: paths, which
// own one contour each, and components, which own one composite member that
// refers to another glyph. Element order is the order of contours and
// components in the font file and of point numbering.
//
// Stream forms of the list (integers little-endian, type byte 0 path, 1 component):
//   project: count (i32), per element: type, then the contour's project stream
//            or the member's 77-byte index form
//   universal: count (i32), per element: type, then the contour's project stream
//            or the member's name form (components found again by glyph name)
//   element order: each element's index (i32), no count
//
// Undo records of the point edits (integers 32-bit little-endian):
//   moved points: a count n (written as 0 and patched), then n x (element
//            index, point index, point); the stream is left at its end
//   deleted points: the element count before the deletion; per element a
//            state byte (0 a component; for a path cdsNone 0, cdsSome 1,
//            cdsAll 2) and, for a path in state 1 or 2, its whole contour
//            right after the byte
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/bulkmemory.h"
#include "foundation/enumset.h"
#include "foundation/objectex.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "geometry/outlinecontours.h"
#include "geometry/pointactions.h"
#include "geometry/selectionservices.h"
#include "outline/compositemember.h"
#include "outline/glyphaccess.h"

namespace vf {

class TOutlineBase;
class TOutlineElements;
class TElementSelection;
class TPointSelection;
class TPathData;
class TOutlinePath;
class TOutlineComponent;

enum class TElementType : uint8_t { etPath = 0, etComponent = 1 };
using TElementTypes = TSet<TElementType>;
enum class TElementFlag : uint8_t { efSelected, efMarkedForDeletion };
using TElementFlags = TSet<TElementFlag>;

struct TElementSelectionInfo {
  int32_t SelectedComponents = 0;
  int32_t SelectedContours = 0;
  void Init() { *this = {}; }
};

// The element indexes that a selection holds, as the list reads them.
class TElementIndexSelection {
public:
  virtual ~TElementIndexSelection() = default;
  virtual void Clear() = 0;
  virtual void AddSelection(int32_t aElementIndex) = 0;
  virtual int32_t Count() const = 0;
  virtual int32_t ElementIndex(int32_t aItem) const = 0;
};

// A font-unit point mapped by the affine part of the matrix, in single
// precision: the one point mapping of the drawing paths.
TPointF TransMatrixToPointF(const TCoordinatePoint& aPoint, const TCM& aMatrix);

// The plain contours of an outline, not owned (in element order).
using TElementContours = std::vector<TContour*>;

class EOutlineError : public Exception {
  using Exception::Exception;
};

class TOutlineElement : public TObjectEx {
public:
  explicit TOutlineElement(TOutlineElements* aParent) : fParent(aParent) {}
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EOutlineError>(); }

  TOutlineElements* fParent;  // not owned
  TElementFlags Flags;
  int32_t fElementIndex = 0;
  int32_t fRevertIndex = 0;

  virtual TElementType ElementType() const = 0;
  virtual void UpdateDecomposed() {}
  virtual void ClearDecomposed() {}
  virtual void LoadFromStream(TStream& aStream) = 0;
  virtual void SaveToStream(TStream& aStream) const = 0;
  virtual void SaveToStreamUniversal(TStream& aStream) const = 0;
  // Appends the GLIF lines of the element.
  virtual void ExportToUFO(std::vector<std::string>& aOutput) const = 0;
  // Appends the element as plain paths (components decomposed).
  virtual void CopyDecomposed(TOutlineElements& aDest) const = 0;
  virtual void CopyDecomposed(TOutlineContours& aDest) const = 0;
  // Appends the element transformed by aMatrix, nested components replaced by
  // components of the innermost glyphs.
  virtual void AddFlattened(TOutlineElements& aDest, const TCM& aMatrix) const = 0;
  virtual void TransMatrix(const TCM& aMatrix) = 0;
  virtual void TransMatrixEx(const TCM& aMatrix) = 0;
  virtual void SetBezierCurve(TBezierCurve aBezierCurve, double aTolerance) = 0;
  virtual void OptimizeContour(double aTolerance) = 0;
  virtual void ChangeContourDirection() = 0;
  virtual void RoundCoordinates() = 0;
  virtual void RoundCoordinatesEx(int32_t aDecimals) = 0;
  virtual void ToggleOpenContour() = 0;
  // The element lies inside aContour (a component: all its decomposed paths).
  virtual bool ElementInContour(const TContour& aContour) const = 0;
  // The contour hit at aPoint within aMargin, or nullptr.
  virtual const TContour* PointInElement(const TCoordinatePoint& aPoint, double aMargin) const = 0;
  // Whether the element's outline crosses aContour; crossings go to aIntersectingPoints.
  virtual bool IntersectsWithContour(const TContour& aContour, TCoordinateList* aIntersectingPoints) const = 0;
  virtual bool IntersectsWithElement(const TOutlineElement& aElement, TCoordinateList* aPoints) const = 0;
  virtual bool CompatibleBasic(const TOutlineElement& aElement) const = 0;
  virtual bool IsEmpty() const = 0;
  virtual bool IsInvalid() const = 0;
  virtual TDoubleRect VisualBoundingBox() const = 0;
  virtual bool IsEqual(const TOutlineElement& aElement) const = 0;
  virtual bool OutOfBounds() const = 0;
  // Adds the element, mapped by aMatrix, to the path of closed shapes or to
  // the path of open strokes (open contours unless the options close them).
  virtual void AddToPath(TPathData& aPathDataClosed, TPathData& aPathDataOpen, const TCM& aMatrix,
                         const TOutlineDrawOptions& aOutlineDrawOptions) const = 0;

  void ClearFlags() { Flags = {}; }
  void MoveElement(double aX, double aY);
  void MarkForDeletion() { Flags.Include(TElementFlag::efMarkedForDeletion); }
  void MarkSelected() { Flags.Include(TElementFlag::efSelected); }
  bool IsSelected() const { return Flags.Contains(TElementFlag::efSelected); }
  TOutlinePath* AsPath();
  TOutlineComponent* AsComponent();
  const TOutlinePath* AsPath() const;
  const TOutlineComponent* AsComponent() const;
  const TBaseLayer* BaseLayer() const;
  void NotifyChanged();
};

class TOutlinePath : public TOutlineElement {
public:
  TOutlinePath(TOutlineElements* aParent, TBezierCurve aBezierCurve);
  // Takes ownership of the contour.
  TOutlinePath(TOutlineElements* aParent, std::unique_ptr<TContour> aContour);
  ~TOutlinePath() override;
  TOutlinePath(const TOutlinePath&) = delete;
  TOutlinePath& operator=(const TOutlinePath&) = delete;
  std::string ClassName() const override { return "TOutlinePath"; }

  TContour& Contour() const { return *fContour; }

  // Paths a reader makes live in bulk memory with their points (bulkmemory.h).
  VF_BULK_ALLOCATED

  TElementType ElementType() const override { return TElementType::etPath; }
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;
  void SaveToStreamUniversal(TStream& aStream) const override;
  void ExportToUFO(std::vector<std::string>& aOutput) const override;
  void CopyDecomposed(TOutlineElements& aDest) const override;
  void CopyDecomposed(TOutlineContours& aDest) const override;
  void AddFlattened(TOutlineElements& aDest, const TCM& aMatrix) const override;
  void TransMatrix(const TCM& aMatrix) override;
  void TransMatrixEx(const TCM& aMatrix) override { TransMatrix(aMatrix); }
  void SetBezierCurve(TBezierCurve aBezierCurve, double aTolerance) override;
  void OptimizeContour(double aTolerance) override;
  bool ElementInContour(const TContour& aContour) const override { return fContour->InContour(aContour); }
  const TContour* PointInElement(const TCoordinatePoint& aPoint, double aMargin) const override;
  bool IntersectsWithContour(const TContour& aContour, TCoordinateList* aIntersectingPoints) const override;
  bool IntersectsWithElement(const TOutlineElement& aElement, TCoordinateList* aPoints) const override;
  void ChangeContourDirection() override;
  void RoundCoordinates() override;
  void RoundCoordinatesEx(int32_t aDecimals) override;
  void ToggleOpenContour() override;
  bool CompatibleBasic(const TOutlineElement& aElement) const override;
  bool IsEmpty() const override { return fContour->Count() == 0; }
  bool IsInvalid() const override { return fContour->Count() == 0; }
  TDoubleRect VisualBoundingBox() const override { return fContour->CalculateVisualBoundingBox(); }
  bool IsEqual(const TOutlineElement& aElement) const override;
  bool OutOfBounds() const override { return fContour->OutOfBounds(); }
  void AddToPath(TPathData& aPathDataClosed, TPathData& aPathDataOpen, const TCM& aMatrix,
                 const TOutlineDrawOptions& aOutlineDrawOptions) const override;

private:
  // A path made for a curve kind holds its contour in itself (fInline, one
  // allocation an element); a contour handed in stays the object it was and
  // is owned through fContour.
  union {
    TContour fInline;
  };
  TContour* fContour;
};

class TOutlineComponent : public TOutlineElement {
public:
  explicit TOutlineComponent(TOutlineElements* aParent);
  ~TOutlineComponent() override;
  std::string ClassName() const override { return "TOutlineComponent"; }

  TCompositeMember& Component() const { return *fCompositeMember; }
  // The decomposed, transformed copy of the referenced glyph's outline while
  // the list holds it (between BuildDecomposedCaches and ReleaseDecomposedCaches).
  TOutlineElements* Decomposed() const { return fDecomposed.get(); }

  TElementType ElementType() const override { return TElementType::etComponent; }
  void UpdateDecomposed() override;
  void ClearDecomposed() override;
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;
  void SaveToStreamUniversal(TStream& aStream) const override;
  void ExportToUFO(std::vector<std::string>& aOutput) const override;
  void CopyDecomposed(TOutlineElements& aDest) const override;
  void CopyDecomposed(TOutlineContours& aDest) const override;
  void AddFlattened(TOutlineElements& aDest, const TCM& aMatrix) const override;
  void TransMatrix(const TCM& aMatrix) override;
  void TransMatrixEx(const TCM& aMatrix) override;
  void SetBezierCurve(TBezierCurve, double) override {}
  void OptimizeContour(double) override {}
  bool ElementInContour(const TContour& aContour) const override;
  const TContour* PointInElement(const TCoordinatePoint& aPoint, double aMargin) const override;
  bool IntersectsWithContour(const TContour& aContour, TCoordinateList* aIntersectingPoints) const override;
  bool IntersectsWithElement(const TOutlineElement& aElement, TCoordinateList* aPoints) const override;
  void ChangeContourDirection() override;
  void RoundCoordinates() override;
  void RoundCoordinatesEx(int32_t aDecimals) override;
  void ToggleOpenContour() override {}
  bool CompatibleBasic(const TOutlineElement& aElement) const override;
  bool IsEmpty() const override;
  bool IsInvalid() const override { return fCompositeMember->fGlyph == nullptr; }
  TDoubleRect VisualBoundingBox() const override;
  bool IsEqual(const TOutlineElement& aElement) const override;
  bool OutOfBounds() const override { return fCompositeMember->OutOfBounds(); }
  // The referenced glyph's outline at this element's layer, decomposed, placed
  // by the member's matrix and reversed when the member asks for it.
  void AddToPath(TPathData& aPathDataClosed, TPathData& aPathDataOpen, const TCM& aMatrix,
                 const TOutlineDrawOptions& aOutlineDrawOptions) const override;

  // AddFlattened of aList, or of aAlone when aList is null.
  static void Flatten(const TOutlineElements* aList, const TOutlineComponent* aAlone, TOutlineElements& aDest,
                      const TCM& aMatrix);

private:
  // The referenced glyph's outline at this element's layer, or nullptr.
  std::shared_ptr<TOutlineBase> ReferencedOutline() const;
  // The decomposed copy: the list's cache when it holds one, else aScratch filled now.
  const TOutlineElements& DecomposedOrBuild(std::unique_ptr<TOutlineElements>& aScratch) const;
  std::unique_ptr<TCompositeMember> fCompositeMember;
  std::unique_ptr<TOutlineElements> fDecomposed;
};

class TOutlineElements : public TObjectEx {
public:
  VF_BULK_ALLOCATED
  explicit TOutlineElements(TOutlineBase* aParent);
  ~TOutlineElements() override;
  TOutlineElements(const TOutlineElements&) = delete;
  TOutlineElements& operator=(const TOutlineElements&) = delete;
  std::string ClassName() const override { return "TOutlineElements"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EOutlineError>(); }

  TOutlineBase* fParent;  // not owned
  std::function<void(TOutlineElements*)> fOnChange;

  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  // Whether any element is a component: the walks that look for components
  // skip a list of paths alone without touching its elements.
  bool HasComponents() const { return fComponentCount > 0; }
  // The elements that are components (the others are paths).
  int32_t ComponentCount() const { return fComponentCount; }
  TOutlineElement* operator[](int32_t aIndex) const { return Items(aIndex); }
  TOutlineElement* Items(int32_t aIndex) const;
  void Delete(int32_t aIndex);
  std::unique_ptr<TOutlineElement> Extract(int32_t aIndex);
  void Clear();

  const TElementContours& OutlineContours();
  const TOutlineComponents& OutlineComponents();

  TGlyphAccess* GetGlyph() const;
  TFontAccess* GetFontContainer() const;
  const TBaseLayer* BaseLayer() const;

  void NotifyChanged();

  // --- creating elements
  TOutlinePath* AddPath(TBezierCurve aBezierCurve);
  TOutlinePath* AddPath(std::unique_ptr<TContour> aContour);
  TOutlinePath* InsertPath(int32_t aIndex, TBezierCurve aBezierCurve);
  TOutlineComponent* AddComponent();
  TOutlineComponent* InsertComponent(int32_t aIndex);

  // --- copying
  TOutlineElement* AddElement(const TOutlineElement& aElement);
  void AddElements(const TOutlineElements& aElements);
  void AddComponents(const TOutlineElements& aSrc);
  void AddContours(const TOutlineContours& aOutlineContours);
  void Assign(const TOutlineElements& aSource);
  void AssignUniversal(const TOutlineElements& aSource);
  // The elements of aSource, a list of a glyph in another font whose glyphs
  // stand in the same order: a component refers to the glyph of its glyph's
  // index in this list's font (none when that font has no such glyph) and
  // keeps its record flags; paths keep what the stream forms keep of their
  // points. What a write of aSource's stream form and a read give, and the
  // record flags besides. Reads aSource and this list's font only, so lists
  // of different glyphs may be copied on different threads at once.
  void AssignStored(const TOutlineElements& aSource);
  // Moves every element of aSource to the end of this list.
  void TakeFrom(TOutlineElements& aSource);
  void ClearPaths();
  void ClearComponents();
  void MoveEx(int32_t aCurIndex, int32_t aNewIndex);
  // Appends every element as plain paths (components decomposed at this list's layer).
  void Decompose(TOutlineElements& aDest) const;
  // Appends every element flattened by aMatrix.
  void AddFlattened(TOutlineElements& aDest, const TCM& aMatrix) const;
  void TransMatrix(const TCM& aMatrix);
  // Builds (releases) the decomposed copies of all components, around the
  // queries that read them: every element's UpdateDecomposed (ClearDecomposed).
  void BuildDecomposedCaches();
  void ReleaseDecomposedCaches();

  // --- streams
  void LoadFromStreamEx(TStream& aStream);
  void SaveToStreamEx(TStream& aStream) const;
  void LoadElementFromStream(TStream& aStream, int32_t aIndex);
  void SaveElementToStream(TStream& aStream, int32_t aIndex) const;
  void LoadFromStreamUniversal(TStream& aStream);
  void SaveToStreamUniversal(TStream& aStream) const;
  void LoadElementFromStreamUniversal(TStream& aStream);
  void SaveElementToStreamUniversal(TStream& aStream, int32_t aIndex) const;
  void SaveIndexesToStream(TStream& aStream) const;
  void RestoreIndexesFromStream(TStream& aStream);
  // The GLIF lines of all elements, in order.
  std::vector<std::string> ExportToUFO() const;

  // --- lookups and addressing
  bool ValidIndex(int32_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }
  void ForceValidIndexes();
  bool ElementAsPath(int32_t aElementIndex, TOutlinePath*& aElement) const;
  bool ElementAsComponent(int32_t aElementIndex, TOutlineComponent*& aElement) const;
  bool FindFirstPath(TOutlinePath*& aElement);
  bool FindFirstComponent(TOutlineComponent*& aElement);
  int32_t FindFirst(const std::string& aGlyphName) const;
  int32_t FindLast(const std::string& aGlyphName) const;
  bool GetNode(int32_t aElementIndex, int32_t aPointIndex, TTrueTypePoint*& aNode) const;
  // The point of that number when the path points are numbered in element order.
  bool GetNode(int32_t aPointIndex, TTrueTypePoint*& aNode) const;
  TElementSelectionInfo SelectionInfo(const TElementIndexSelection& aSelection) const;
  void UpdateSelection(TElementIndexSelection& aSelection);
  void ClearMarks();
  void MarkAllSelected();

  // --- operations over the elements (outlineelementops.cpp); those that
  // change something notify, the Boolean ones answer whether they did
  // Each element transformed by aMatrix about its own aCornerKind corner.
  void TransMatrixSolo(const TCM& aMatrix, TCornerKind aCornerKind);
  void SetAllBezierCurves(TBezierCurve aBezierCurve, double aTolerance);
  void OptimizeContours(double aTolerance);
  void ChangeThickness(int32_t aSizeX, int32_t aSizeY);
  bool RemoveRedundantPoints(bool AllowOnCurveDiagonals, bool AllowOffCurveDiagonals,
                             double TheMaximumRedundantOnCurvePointDistance,
                             double TheMaximumRedundantOffCurvePointDistance);
  bool FixDuplicateKnots();
  // Deletions; selection entries outside the list are ignored.
  void DeleteElements(const TElementIndexSelection& aSelection);
  void DeleteMarkedElements();
  void DecomposeElement(int32_t aIndex);
  void ProcessElementsOutOfBounds();
  bool RemoveContoursWithOneAndTwoPoints();
  bool RemoveDuplicateContours();
  bool RemoveDuplicateComponents();
  bool RemoveEmptyComponents();
  // Empty components go; scaled-out-of-bounds and mirrored ones become paths
  // at the end of the list.
  bool ForceSupportedComponents();
  // Point-matched members placed by offsets where their points meet.
  void FixAllNotAreXYValues();
  // Checks: true when they found something.
  bool CheckDuplicateElements(TElementIndexSelection& aSelection, TElementTypes aElementTypes);
  bool CheckDuplicateContours(TElementIndexSelection& aSelection);
  bool CheckDuplicateComponents(TElementIndexSelection& aSelection);
  bool CheckEmptyComposites(TElementIndexSelection& aSelection);
  bool CheckScaledComponents(TElementIndexSelection* aSelection);
  bool ContainsScaledComponent() { return CheckScaledComponents(nullptr); }
  bool NeedsRemoveContoursWithOneAndTwoPoints(TElementIndexSelection& aSelection);
  // The point lists are emptied first, then filled.
  bool CheckDuplicateKnots(IPointSelection& aDuplicateKnots);
  bool CheckRedundantPoints(IPointSelection* aRedundantPoints, IPointSelection* aSuspiciousPoints,
                            bool AllowOnCurveDiagonals, bool AllowOffCurveDiagonals,
                            double TheMaximumRedundantOnCurvePointDistance,
                            double TheMaximumRedundantOffCurvePointDistance);
  // Paths running against the direction their depth asks for (outer
  // TrueType contours clockwise, outer cubic ones counter-clockwise,
  // alternating inwards), and paths that cross others; open and tiny paths
  // and paths only maybe inside others get no verdict. The selections are
  // added to; true when a path runs the wrong way.
  bool CheckContourDirection(TElementIndexSelection& aContoursWrongDirection,
                             TElementIndexSelection* aContoursOverlapping);
  // Reverses the paths from aStartIndex on that run the wrong way.
  bool CorrectContourDirections(int32_t aStartIndex);
  // Self-crossing paths and crossing pairs of elements (duplicates left out);
  // crossing components go to their own list.
  bool CheckIntersectingElements(TElementIndexSelection& aIntersectingElements,
                                 TElementIndexSelection& aIntersectingComponents, TCoordinateList* aContoursPoints,
                                 TCoordinateList* aComponentsPoints);
  // Hit tests; points are added as (element index, point index).
  bool ElementsInContour(const TContour& aContour, TElementIndexSelection* aSelection, bool aAll);
  bool PointsInContour(const TContour& aContour, IPointSelection& aSelection) const;
  bool PointsInRectangle(TDoubleRect aRect, IPointSelection& aSelection) const;
  bool PointOnOutline(const TCoordinatePoint& aPos, double aMargin) const;

  // --- more element edits (outlineelementops.cpp)
  void TransMatrixEx(const TCM& aMatrix);
  void ChangeContourDirections();
  void RoundCoordinates();
  void RoundCoordinatesEx(int32_t aDecimals);
  // OptimizeContour with tolerance 2 on the selected elements.
  void OptimizeSelectedContours(const TElementIndexSelection& aSelection);
  // Every path becomes a pair: a copy grown by half the sizes outside the
  // path shrunk by half the sizes, the two running against each other.
  void MakeHollow(int32_t aSizeX, int32_t aSizeY);
  void ForceFirstOnCurve();
  void ExtendCorners();
  void PerformSingleStroke();
  void PerformDoubleStroke();
  void InitContourFlags();
  // The first path whose segment at aPosStart could be dragged to aPosEnd.
  bool PerformSegmentMove(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd, double aMargin);
  // Splits the first path hit at aPos; the new point becomes the selection.
  bool SplitContourSegmentAtPos(const TCoordinatePoint& aPos, double aMargin, TPointSelection& aPointSelection);
  // The selected components replaced by the outlines of their glyphs at this
  // list's layer, appended at the end with efSelected set.
  void DecomposeSelectedComponents(const TElementIndexSelection& aSelection);
  void DeleteInvalidElements();
  bool DeleteOpenContours();
  bool DeleteSinglePointContours();
  // Deletes the paths of fewer than aPoints points.
  bool RemoveSmallContours(int32_t aPoints);
  void ResetComposites();
  void MoveGlyph(const TGlyphAccess* aGlyph, double aDiffX, double aDiffY);
  // Links every component to the glyph at its GlyphIndexOrg; those left
  // without a glyph are deleted.
  void InitCompositeConnections();
  void ComponentsAutoAttach();
  // Members move back by the pending horizontal difference of their glyphs.
  void ProcessMemberHorDiff();
  bool ContainsMarkedComponent() const;
  // The elements of the allowed types hit at aPos; the innermost hit first.
  bool ElementsAtPos(const TCoordinatePoint& aPos, double aMargin, TElementSelection& aSelection,
                     TElementTypes aElementTypes);
  // Every element is asked, so all crossing points are collected.
  bool IntersectsWithContour(const TContour& aContour, TCoordinateList* aPoints);
  bool IntersectsWithElement(const TOutlineElement& aElement, TCoordinateList* aPoints);
  bool InsertOnCurveExtremePoints(bool aPerform, TCoordinateList* aIntersectingPoints, bool aLocal, bool aRound,
                                  const TDoubleRect& aBoundingBox);
  // Joins, pair by pair, the contours at their points marked ttpfCornerStart:
  // the nearest later marked point of the same curve kind; its contour is
  // inserted after the first point and deleted.
  void AddOverlap();
  // Reorders and adjusts this list to follow aMainElements element for
  // element (makecompatible.cpp): components first, then contours.
  void PerformMakeCompatible(const TOutlineElements& aMainElements);
  void MatchComponents(const TOutlineElements& aMainElements);
  void MatchContours(const TOutlineElements& aMainElements);

  // --- point edits with undo records (elementoperations.cpp)
  // Moves the selected points (and what aActions makes follow them); with an
  // undo stream (the live dragging passes none) the moved-points record is
  // appended first.
  void DoMovePoints(const TPointSelection& aPointSelection, double aOffsetX, double aOffsetY, TPointActions aActions,
                    TStream* aUndoStream);
  // Deletes the selected points, paths that lose all their points as a whole;
  // the deleted-points record goes to aUndoStream. With aSmart the curve
  // shape stays within aMargin.
  void DoDeletePoints(const TPointSelection& aPointSelection, bool aSmart, double aMargin, TStream& aUndoStream);

  // --- geometry and dependencies
  TBoundingRects CalcBoundings(double aAngle);
  // One half of the boxes (the other left empty), as CalcBoundings fills it.
  TBoundingRects CalcBoundings(double aAngle, TBoxHalf aHalf);
  // Copies of the paths' contours, in element order.
  void CopyPathContours(TOutlineContours& aDest);
  // Between the lists of two masters: the components' issues and the paths'.
  TInterpolationIssues Compatible(TOutlineElements& aElements);
  // The components' and the paths' extended issues.
  TInterpolationIssuesExtended CompatibleEx(TOutlineElements& aElements);
  bool UsesGlyph(int32_t aGlyphIndex) const;
  bool HasChangedDependancy() const;
  TGlyphContainerStates HasChangingDependancy() const;
  bool HasMemberChanges();
  // True when the referenced glyph is this list's own glyph or uses it.
  bool WouldMakeCycle(TGlyphAccess* aGlyph) const;
  // A glyph name composed from the components' glyphs (each by its preferred
  // code point's name, its own name failing that); empty without components
  // or when the font cannot compose the names.
  std::string GenerateGlyphName() const;

  // --- drawing (outlinepaths.cpp)
  void AddToPath(TPathData& aPathDataClosed, TPathData& aPathDataOpen, const TCM& aMatrix,
                 const TOutlineDrawOptions& aOutlineDrawOptions) const;

private:
  void Insert(int32_t aIndex, std::unique_ptr<TOutlineElement> aElement);
  // Selects the paths of fewer than aPoints points.
  bool FindSmallContours(TElementIndexSelection& aSelection, int32_t aPoints) const;
  bool RemoveSelected(bool (TOutlineElements::*aCheck)(TElementIndexSelection&));
  // Makes the contour and component lists unless they hold: under the list's
  // lock, since the overview's pool threads may ask for them at once.
  void ListsNeeded();
  void UpdateLists();
  // The steps of the point edits, over every path.
  void TransformSelectedPointsPrepare(TPointActions aActions);
  void TransformSelectedPointsPerform(TPointActions aActions, double aOffsetX, double aOffsetY);
  void SaveMovedPointsUndo(TStream& aStream);
  void DeleteSelectedPointsPrepare();
  // Writes the record and deletes the paths whose whole contour goes.
  void SaveDeletedPointsUndo(TStream& aStream);
  void DeleteSelectedPointsPerform(bool aSmart, double aMargin);

  std::vector<std::unique_ptr<TOutlineElement>> fItems;
  int32_t fComponentCount = 0;
  std::atomic<bool> fListsValid{false};
  TElementContours fOutlineContours;
  TOutlineComponents fOutlineComponents;
};

}  // namespace vf
