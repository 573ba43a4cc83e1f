#include "outline/outlinebase.h"

#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"

namespace vf {

TOutlineBase::TOutlineBase(TOutlineOwner* aParent)
    : fParent(aParent), fElements(std::make_unique<TOutlineElements>(this)) {
  fElements->fOnChange = [this](TOutlineElements*) { Changed(); };
}

TOutlineBase::~TOutlineBase() {
  fOnChange = nullptr;
  fElements->fOnChange = nullptr;
}

template <class F, class R>
R TOutlineBase::Guarded(R aOnCycle, F aWalk) {
  if (fWalking) return aOnCycle;
  fWalking = true;
  try {
    R result = aWalk();
    fWalking = false;
    return result;
  } catch (...) {
    fWalking = false;
    throw;
  }
}

// --- boxes

void TOutlineBase::UpdateBoundingBoxes() {
  TGlyphAccess* glyph = GetGlyph();
  if (!fBoundingBoxesOutdated || (glyph && glyph->GetStates().Contains(TGlyphContainerState::gsLoading))) return;
  RecalcBoundingBoxes();
  fBoundingBoxesOutdated = false;
}

void TOutlineBase::RecalcBoundingBoxes() {
  TGlyphAccess* glyph = GetGlyph();
  TFontAccess* font = glyph ? glyph->GetFontAccess() : nullptr;
  const double angle = font ? font->ItalicAngle(BaseLayer()) : 0;
  fBoxes = Guarded(TOutlineBoundingRects{}, [&] { return fElements->CalcBoundings(angle); });
}

const TDoubleRect& TOutlineBase::BoundingBox() {
  UpdateBoundingBoxes();
  return fBoxes.Point;
}
const TDoubleRect& TOutlineBase::BoundingBoxInk() {
  UpdateBoundingBoxes();
  return fBoxes.Ink;
}
const TDoubleRect& TOutlineBase::BoundingBoxOn() {
  UpdateBoundingBoxes();
  return fBoxes.On;
}
const TDoubleRect& TOutlineBase::BoundingBoxRevSlanted() {
  UpdateBoundingBoxes();
  return fBoxes.RevSlanted;
}

// --- counts

int32_t TOutlineBase::GetNumberOfComponentDepth() {
  return Guarded(0, [&] {
    const TOutlineComponents& members = fElements->OutlineComponents();
    if (members.Count() == 0) return 0;
    int32_t deepest = 0;
    for (int32_t i = 0; i < members.Count(); ++i)
      if (TOutlineBase* outline = members[i]->fGlyph ? members[i]->fGlyph->MainOutline() : nullptr)
        deepest = std::max(deepest, outline->GetNumberOfComponentDepth());
    return 1 + deepest;
  });
}

int32_t TOutlineBase::GetNumberOfComponentsElements() { return fElements->OutlineComponents().Count(); }

int32_t TOutlineBase::GetNumberOfCompositeContours() {
  return Guarded(0, [&] {
    int32_t total = 0;
    const TOutlineComponents& members = fElements->OutlineComponents();
    for (int32_t i = 0; i < members.Count(); ++i)
      if (TOutlineBase* outline = members[i]->fGlyph ? members[i]->fGlyph->MainOutline() : nullptr)
        total += outline->GetNumberOfContours() + outline->GetNumberOfCompositeContours();
    return total;
  });
}

int32_t TOutlineBase::GetNumberOfCompositePoints() {
  return Guarded(0, [&] {
    int32_t total = 0;
    const TOutlineComponents& members = fElements->OutlineComponents();
    for (int32_t i = 0; i < members.Count(); ++i)
      if (TOutlineBase* outline = members[i]->fGlyph ? members[i]->fGlyph->MainOutline() : nullptr)
        total += outline->GetNumberOfPoints() + outline->GetNumberOfCompositePoints();
    return total;
  });
}

int32_t TOutlineBase::GetNumberOfContours() { return static_cast<int32_t>(fElements->OutlineContours().size()); }

int32_t TOutlineBase::GetNumberOfPoints() {
  int32_t total = 0;
  for (const TContour* c : fElements->OutlineContours()) total += c->Count();
  return total;
}

bool TOutlineBase::GetHasOutlines() {
  return Guarded(false, [&] {
    for (int32_t i = 0; i < fElements->Count(); ++i) {
      const TOutlineElement* e = fElements->Items(i);
      if (e->ElementType() == TElementType::etPath) return true;
      TGlyphAccess* glyph = e->AsComponent()->Component().fGlyph;
      if (!glyph) continue;
      std::shared_ptr<TOutlineBase> outline = glyph->OutlineAtLayer(BaseLayer());
      TOutlineBase* used = outline ? outline.get() : glyph->MainOutline();
      if (used && used->GetHasOutlines()) return true;
    }
    return false;
  });
}

// --- changes and hinting

void TOutlineBase::Changed() {
  fBoundingBoxesOutdated = true;
  if (fOnChange) fOnChange(this);
}

void TOutlineBase::RemoveHintingData() {
  fInstructionStream.Clear();
  Changed();
}

void TOutlineBase::LoadHintingDataFromStream(TStream& s) {
  ReadSizedMemoryStream(s, fInstructionStream);
  Changed();
}

void TOutlineBase::SaveHintingDataToStream(TStream& s) { WriteSizedMemoryStream(s, fInstructionStream); }

void TOutlineBase::HintingDataCopyFrom(TStream& aSource, int64_t aCount) {
  if (aCount == 0) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(aCount));
  aSource.ReadBuffer(bytes.data(), bytes.size());
  fInstructionStream.WriteBuffer(bytes.data(), bytes.size());
}

void TOutlineBase::CopyInstructionsFrom(const TOutlineBase& aSource) {
  if (&aSource == this) return;
  fInstructionStream.Clear();
  TMemoryStream& source = const_cast<TMemoryStream&>(aSource.fInstructionStream);
  const int64_t n = source.Size();
  if (n > 0) fInstructionStream.WriteBuffer(source.Memory(), static_cast<size_t>(n));
}

// --- content

TGlyphType TOutlineBase::GlyphType() const {
  bool contours = false, components = false;
  for (int32_t i = 0; i < fElements->Count(); ++i)
    (fElements->Items(i)->ElementType() == TElementType::etPath ? contours : components) = true;
  if (contours && components) return TGlyphType::gtHybrid;
  if (contours) return TGlyphType::gtSimple;
  return components ? TGlyphType::gtComposite : TGlyphType::gtEmpty;
}

bool TOutlineBase::HasContours() const {
  const TGlyphType t = GlyphType();
  return t == TGlyphType::gtSimple || t == TGlyphType::gtHybrid;
}

bool TOutlineBase::HasComposites() const {
  const TGlyphType t = GlyphType();
  return t == TGlyphType::gtComposite || t == TGlyphType::gtHybrid;
}

void TOutlineBase::Clear() {
  fInstructionStream.Clear();
  fElements->Clear();
  Changed();
}

void TOutlineBase::Assign(const TOutlineBase& aSource) {
  if (&aSource == this) return;
  fElements->AssignUniversal(aSource.Elements());
  CopyInstructionsFrom(aSource);
  Changed();
}

void TOutlineBase::AssignWithConnections(const TOutlineBase& aSource) {
  if (&aSource == this) return;
  fElements->Assign(aSource.Elements());
  CopyInstructionsFrom(aSource);
  Changed();
}

void TOutlineBase::InitCompositeConnections() {
  TGlyphAccess* glyph = GetGlyph();
  TFontAccess* font = glyph ? glyph->GetFontAccess() : nullptr;
  for (int32_t i = 0; i < fElements->Count(); ++i)
    if (TOutlineComponent* c = fElements->Items(i)->AsComponent()) {
      TCompositeMember& m = c->Component();
      m.SetGlyphRef(font && font->ValidGlyphId(m.GlyphIndexOrg) ? font->GlyphAt(m.GlyphIndexOrg) : nullptr);
    }
  fElements->NotifyChanged();
}

bool TOutlineBase::UsesGlyph(int32_t aGlyphIndex) {
  if (fState.Contains(TOutlineState::osRecursiveCheck)) return true;
  fState.Include(TOutlineState::osRecursiveCheck);
  try {
    const bool result = fElements->UsesGlyph(aGlyphIndex);
    fState.Exclude(TOutlineState::osRecursiveCheck);
    return result;
  } catch (...) {
    fState.Exclude(TOutlineState::osRecursiveCheck);
    throw;
  }
}

TInterpolationIssues TOutlineBase::Compatible(TOutlineBase& aOther) {
  return fElements->OutlineComponents().Compatible(aOther.Elements().OutlineComponents());
}

TInterpolationIssuesExtended TOutlineBase::CompatibleEx(TOutlineBase& aOther) {
  return fElements->OutlineComponents().CompatibleExtended(aOther.Elements().OutlineComponents());
}

bool TOutlineBase::HasMemberChanges() {
  if (!fElements->HasMemberChanges()) return false;
  Changed();
  return true;
}

// --- components

bool TOutlineBase::AddGlyphMember(TGlyphAccess* aGlyph) {
  TGlyphAccess* own = GetGlyph();
  if (!aGlyph || aGlyph == own) return false;
  if (own) {
    std::shared_ptr<TOutlineBase> outline = aGlyph->OutlineAtLayer(BaseLayer());
    if (outline && outline->UsesGlyph(own->GetGlyphIndex())) return false;
  }
  fElements->AddComponent()->Component().SetGlyph(aGlyph);
  Changed();
  return true;
}

bool TOutlineBase::HasComponentsMarkedForDeletion() const {
  for (int32_t i = 0; i < fElements->Count(); ++i)
    if (const TOutlineComponent* c = fElements->Items(i)->AsComponent())
      if (c->Component().fGlyph &&
          c->Component().fGlyph->GetStates().Contains(TGlyphContainerState::gsDeletePending))
        return true;
  return false;
}

void TOutlineBase::MoveGlyph(const TGlyphAccess* aGlyph, double aDiffX, double aDiffY) {
  bool moved = false;
  for (int32_t i = 0; i < fElements->Count(); ++i)
    if (TOutlineComponent* c = fElements->Items(i)->AsComponent())
      if (c->Component().fGlyph == aGlyph) {
        c->Component().Move(aDiffX, aDiffY);
        moved = true;
      }
  if (moved) fElements->NotifyChanged();
}

void TOutlineBase::FlattenComponents() {
  if (GetNumberOfComponentDepth() < 2) return;
  auto flat = std::make_unique<TOutlineElements>(this);
  fElements->FlattenInto(*flat, kIdentityCM);
  fElements->Assign(*flat);
}

void TOutlineBase::ConvertToSimple(TElementContours& aOutlineContours,
                                   std::vector<std::unique_ptr<TContour>>& aOwner) {
  ConvertToSimple(aOutlineContours, aOwner, kIdentityCM, false);
}

void TOutlineBase::ConvertToSimple(TElementContours& aOutlineContours, std::vector<std::unique_ptr<TContour>>& aOwner,
                                   const TCM& aMatrix, bool aOppositeDirection) {
  // A component cycle decomposes into nothing at the point where it closes.
  Guarded(0, [&] {
    TElementContours contours;
    std::vector<std::unique_ptr<TContour>> owner;
    for (int32_t i = 0; i < fElements->Count(); ++i) fElements->Items(i)->CopyDecomposed(contours, owner);
    for (TContour* c : contours) {
      auto copy = std::make_unique<TContour>(c->BezierCurve());
      copy->Assign(*c);
      if (aOppositeDirection) copy->ChangeDirection();
      copy->TransMatrixComplete(aMatrix);
      aOutlineContours.push_back(copy.get());
      aOwner.push_back(std::move(copy));
    }
    return 0;
  });
}

void TOutlineBase::Decompose() {
  TElementContours contours;
  std::vector<std::unique_ptr<TContour>> owner;
  ConvertToSimple(contours, owner);
  Clear();
  fElements->AddContours(contours);
  Changed();
}

void TOutlineBase::DecomposeHybrids() {
  if (GlyphType() == TGlyphType::gtHybrid) Decompose();
}

// --- geometry

void TOutlineBase::TransMatrix(const TCM& aMatrix) {
  fElements->TransMatrix(aMatrix);
  Changed();
}

void TOutlineBase::MoveOutline(double aDiffX, double aDiffY) {
  TCM m;
  SetTranslationCM(m, aDiffX, aDiffY);
  TransMatrix(m);
}

void TOutlineBase::ScaleOutline(double aScale) {
  TCM m = kIdentityCM;
  ScaleCMUniform(m, aScale);
  for (int32_t i = 0; i < fElements->Count(); ++i) fElements->Items(i)->TransMatrixEx(m);
  Changed();
}

void TOutlineBase::AddMissingGlyphOutlines(double aWidth, double aHeight, double aThickness) {
  Clear();
  TContour& outer = fElements->AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  outer.AddNewPointDouble(256, 0, true);
  outer.AddNewPointDouble(256, aHeight, true);
  outer.AddNewPointDouble(aWidth + 256, aHeight, true);
  outer.AddNewPointDouble(aWidth + 256, 0, true);
  TContour& inner = fElements->AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  inner.AddNewPointDouble(aThickness + 256, aThickness, true);
  inner.AddNewPointDouble(aWidth + 256 - aThickness, aThickness, true);
  inner.AddNewPointDouble(aWidth + 256 - aThickness, aHeight - aThickness, true);
  inner.AddNewPointDouble(aThickness + 256, aHeight - aThickness, true);
  fElements->NotifyChanged();
}

std::string TOutlineBase::GetStatusGlyphInfoBasic() {
  std::string result;
  const int32_t components = GetNumberOfComponentsElements();
  if (components > 0) result = components == 1 ? "1 component" : SafeFormat("%d components", {components});
  const int32_t contours = GetNumberOfContours();
  if (contours > 0) {
    if (!result.empty()) result += ", ";
    result += contours == 1 ? "1 contour" : SafeFormat("%d contours", {contours});
    const int32_t points = GetNumberOfPoints();
    result += ", ";
    result += points == 1 ? "1 node" : SafeFormat("%d nodes", {points});
  }
  return result.empty() ? "Empty" : result;
}

}  // namespace vf
