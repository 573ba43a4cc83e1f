// Anchors and anchor classes of mark, ligature and cursive positioning.
//
// TOTGPOSAnchor is one anchor point of a glyph or of one ligature component,
// with its editing flags; TOTGPOSAnchorList the anchors of one glyph for one
// anchor class, indexed by ligature component; TAnchorClass the named class
// that pairs base with mark anchors (entry with exit anchors when cursive).
//
// Stream forms: the OpenType Anchor table (big-endian; written as format 1,
// read in any format, format 2 consuming its anchorPoint), the project form
// (a null byte, then the Anchor table) and the version-14 project form (a null
// byte, then X and Y as native singles). List readers check every count
// against the bytes that remain before they allocate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/bulkmemory.h"
#include "foundation/objectex.h"

namespace vf {

class TStream;

class TOTGPOSAnchor : public TObjectEx {
public:
  VF_BULK_ALLOCATED
  static constexpr uint8_t cFlagLocked = 0x01;        // moves and transforms leave it alone
  static constexpr uint8_t cFlagUsedByOther = 0x02;   // another glyph uses it
  static constexpr uint8_t cFlagAutoAttached = 0x04;  // attached automatically
  static constexpr uint8_t cFlagInherited = 0x08;     // was inherited

  // The smallest stream form of each layout, in bytes.
  static constexpr int cMinTableSize = 6;
  static constexpr int cMinProjectSize = 7;
  static constexpr int cVX14Size = 9;

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  // The slot holds no anchor (a ligature component without it, or deleted).
  bool fIsNULL = false;
  int16_t fXCoord = 0;
  int16_t fYCoord = 0;
  uint8_t fFlags = 0;
  int32_t fRefCount = 0;

  bool Exists() const { return !fIsNULL; }
  // Both null, or both not null at the same coordinates.
  bool Matches(const TOTGPOSAnchor* aObject) const;
  bool SameCoord(int32_t aXCoord, int32_t aYCoord) const {
    return !fIsNULL && fXCoord == aXCoord && fYCoord == aYCoord;
  }
  // Copies the null flag and the coordinates (not the flags or references).
  void Assign(const TOTGPOSAnchor& aSource);
  // Unless locked, each coordinate becomes the rounded sum (halves to even),
  // kept within 16 bits.
  void Move(double aDiffX, double aDiffY);
  void Move(const TIntPoint& aDiff) { Move(static_cast<double>(aDiff.X), static_cast<double>(aDiff.Y)); }
  // Unless locked, the point transformed by the matrix.
  void TransMatrix(const TCM& aMatrix);
  TIntPoint Diff(const TOTGPOSAnchor& aAnchor) const {
    return {fXCoord - aAnchor.fXCoord, fYCoord - aAnchor.fYCoord};
  }

  void Lock(bool aLock);
  bool GetLocked() const { return fFlags & cFlagLocked; }
  void UsedByOther() { fFlags |= cFlagUsedByOther; }
  bool GetUsedBy() const { return fFlags & cFlagUsedByOther; }
  void AutoAttached() { fFlags |= cFlagAutoAttached; }
  bool GetAutoAttach() const { return fFlags & cFlagAutoAttached; }
  bool WasInherited() const { return fFlags & cFlagInherited; }
  // An automatically attached anchor is remembered as inherited; the lock and
  // the used-by mark are cleared.
  void ClearInternalFlags() { fFlags = (fFlags & cFlagAutoAttached) ? cFlagInherited : 0; }
  void Ref() { ++fRefCount; }
  void ClearReferences() { fRefCount = 0; }

  // The Anchor table, format 1.
  void SaveToStream(TStream& aStream) const;
  // The Anchor table in any format; the null flag is left as it is.
  void LoadFromStreamInternal(TStream& aStream);
  void LoadFromStreamProject(TStream& aStream);
  void LoadFromStreamVX14(TStream& aStream);
  void SaveToStreamVX14(TStream& aStream) const;
};

// The anchor exists: given and not null.
inline bool AnchorExists(const TOTGPOSAnchor* aAnchor) { return aAnchor && aAnchor->Exists(); }

class TOTGPOSAnchorList : public TObjectEx {
public:
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  int Count() const { return static_cast<int>(fItems.size()); }
  // The anchor object at the index (null anchors too); nullptr out of range.
  TOTGPOSAnchor* FindAnchor(int aIndex) const;
  // True when the index is in range and the anchor exists; aAnchor is the
  // object whenever the index is in range.
  bool ValidAnchor(int aIndex, TOTGPOSAnchor*& aAnchor) const;
  bool ValidAnchor(int aIndex) const;
  // Appends null anchors until the index exists, then makes that anchor not
  // null (keeping its coordinates).
  TOTGPOSAnchor& ForceAnchor(int aIndex);
  void DeleteAnchor(int aIndex);
  // Removes the null anchors at the end.
  void Compact();
  bool ContainsExistingAnchors() const;
  void RemoveInheritedAnchors();
  void ReferenceAnchor(int aComponentIndex);
  bool Matches(const TOTGPOSAnchorList* aObject) const;
  void Assign(const TOTGPOSAnchorList& aSource);
  void LockAnchors(bool aLock);
  void ClearInternalFlags();
  void ClearReferences();
  void TransMatrix(const TCM& aMatrix);
  void Clear() { fItems.clear(); }

  // One Anchor table, appended.
  void LoadFromStreamLegacyV1(TStream& aStream);
  // Native int32 count, then Anchor tables; clears first.
  void LoadFromStreamLegacyV2(TStream& aStream);
  // Native int32 count, then anchors in the project form; clears first.
  void LoadFromStream(TStream& aStream);
  // Native int32 count, then anchors in the version-14 form; appends.
  void LoadFromStreamVX14(TStream& aStream);
  void SaveToStreamVX14(TStream& aStream) const;

private:
  TOTGPOSAnchor& Append();
  // The count of a list form, checked against the bytes that remain.
  int ReadCount(TStream& aStream, int aMinItemSize) const;
  std::vector<std::unique_ptr<TOTGPOSAnchor>> fItems;
};

class TAnchorClass {
public:
  // A distinct default name "Anchor_%.8x" for every new class.
  TAnchorClass();
  virtual ~TAnchorClass() = default;

  bool fIsCursive = false;
  std::string fName;
  int32_t fRefCount = 0;
  int32_t fId = 0;

  void SetName(const std::string& aValue) { fName = aValue; }
  // The name made a valid PostScript name.
  void ForceValidName();
  void Reference() { ++fRefCount; }
  void ClearReferences() { fRefCount = 0; }
  // "Mark" or "Base"; for cursive classes "Entry" or "Exit".
  std::string TypeName(bool aMark) const;
};

class TAnchorClassCursive : public TAnchorClass {
public:
  TAnchorClassCursive();
};

struct TMarkAnchorClasses {
  TAnchorClass* AnchorClassBase = nullptr;
  TAnchorClass* AnchorClassMark = nullptr;
};

}  // namespace vf
