// TCompositeMember: one reference from an outline to another glyph, with its
// 2x2 transform, offset and the flags of a TrueType component record;
// TOutlineComponents: the members of an outline in element order (not owned).
//
// Stream forms (little-endian):
//   index form, 77 bytes: glyph index (i32), matrix (9 doubles), opposite direction (u8)
//   name form: glyph name (i32 count + UTF-16), matrix (9 doubles), opposite direction (u8)
//   legacy record, 62 bytes (read only): see LoadFromStream
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/stream.h"
#include "geometry/outlinecontours.h"
#include "outline/glyphaccess.h"

namespace vf {

class TContour;

class TCompositeMember {
public:
  TCompositeMember() = default;

  TGlyphAccess* fGlyph = nullptr;  // not owned
  uint16_t GlyphIndexOrg = 0;
  bool AreXYValues = true;
  bool UseRound = false;
  bool UseMetrics = false;
  double xScale = 1.0;
  double yScale = 1.0;
  double scale01 = 0;
  double scale10 = 0;
  double offsetX = 0;
  double offsetY = 0;
  // Point numbers of a point-matched placement (AreXYValues false): a point of
  // the outline built so far and a point of the member's own outline.
  uint16_t Match1 = 0;
  uint16_t Match2 = 0;
  bool OverlapCompound = false;
  bool ScaledComponentOffset = false;
  bool UnscaledComponentOffset = false;
  bool OppositeDirection = false;

  // Row order (xScale, scale10, offsetX, scale01, yScale, offsetY, 0, 0, 1).
  TCM GetMatrix() const;
  // Takes the first two rows.
  void SetMatrix(const TCM& aMatrix);

  TGlyphAccess* GetGlyph() const { return fGlyph; }
  // Stores the glyph and records its current index in GlyphIndexOrg.
  void SetGlyph(TGlyphAccess* aGlyph);
  // Stores the glyph only (after loading, GlyphIndexOrg already read).
  void SetGlyphRef(TGlyphAccess* aGlyph) { fGlyph = aGlyph; }
  // Refers to aFont's glyph at aIndex; to none where aFont has no such glyph
  // (or there is no font). GlyphIndexOrg stays.
  void ConnectGlyph(const TFontAccess* aFont, int32_t aIndex) {
    fGlyph = aFont && aFont->ValidGlyphId(aIndex) ? aFont->GlyphAt(aIndex) : nullptr;
  }
  std::string GlyphName() const { return fGlyph ? fGlyph->GetGlyphName() : std::string(); }

  void Reset();
  // Glyph index, matrix and direction; the glyph reference and flags stay.
  void Assign(const TCompositeMember& aSource);
  // Assign and the glyph reference.
  void AssignEx(const TCompositeMember& aSource);
  bool Equals(const TCompositeMember& aOther) const;
  bool SameScale(const TCompositeMember& aOther) const;
  void Move(double aDiffX, double aDiffY);
  // Matrix := aMatrix x Matrix.
  void TransMatrix(const TCM& aMatrix);
  // As TransMatrix, keeping xScale and yScale.
  void TransMatrixEx(const TCM& aMatrix);
  void RoundOffset();
  void RoundOffsetEx(int32_t aDecimals);
  bool Is2By2() const { return scale01 != 0 || scale10 != 0; }
  bool IsScaled() const;
  bool ScaleOutOfBounds() const;
  bool OutOfBounds() const;
  bool IdentityMatrix() const;
  // Appends the referenced glyph's contours at aBaseLayer, fully decomposed
  // and placed by this member, to aOutlineContours. A point-matched member is
  // moved so that its point Match2 meets point Match1 of the contours already
  // in aOutlineContours.
  void ConvertCompositeIndexToSimpleEx(TOutlineContours& aOutlineContours, const TBaseLayer* aBaseLayer) const;
  // The matrix that places the referenced glyph's contours: a point-matched
  // member's offsets are left out, as its points place it.
  TCM PlacingMatrix() const;
  // Moves the contours from aFirst on, the referenced glyph's placed by this
  // member, so that their point Match2 meets point Match1 of the contours
  // from aStart to aFirst (the points numbered from aStart); a member placed
  // by offsets, or whose points are not there, stays.
  void MatchPoints(TOutlineContours& aOutlineContours, int32_t aStart, int32_t aFirst) const;
  // Status-bar text: glyph, position, and rotation, skew and scale when present.
  std::string Info() const;

  void LoadFromStreamEx(TStream& aStream);
  void SaveToStreamEx(TStream& aStream) const;
  void SaveToStreamUniversal(TStream& aStream) const;
  // The legacy 62-byte record of old composite data.
  void LoadFromStream(TStream& aStream);
};

class TOutlineComponents {
public:
  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  TCompositeMember* operator[](int32_t aIndex) const { return fItems[aIndex]; }
  void Add(TCompositeMember* aMember) { fItems.push_back(aMember); }
  void Clear() { fItems.clear(); }

  TInterpolationIssues Compatible(const TOutlineComponents& aOther) const;
  TInterpolationIssuesExtended CompatibleExtended(const TOutlineComponents& aOther) const;
  void ResetUseMyMetrics();

private:
  std::vector<TCompositeMember*> fItems;
};

// Reads one component record of a glyf composite (flags, glyph index,
// arguments, scale) into aMember and gives its flags; 0x20 says another
// record follows, 0x100 that instructions follow the last one.
uint16_t ReadGlyfComponentRecord(TStream& aStream, TCompositeMember& aMember);
// Writes aMember as one such record in its shortest form: its own flags,
// and of aFlags only 0x20 (another record follows), 0x100 (instructions
// follow) and 0x400 (overlapping compound).
void WriteGlyfComponentRecord(TStream& aStream, const TCompositeMember& aMember, uint16_t aFlags);

}  // namespace vf
