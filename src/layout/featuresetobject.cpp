/*
 * Copies and streams the name and comment that layout items share, and guards the item counts of
 * stored lists. Assign and AssignByRef do their checks, then leave the copying to the virtual
 * DoAssign and DoAssignByRef. A writer that learns its count late calls WriteCountPlaceholder,
 * writes its records and passes the returned position to PatchCount.
 */
#include "layout/featuresetobject.h"

#include <typeinfo>

#include "fontdata/namingrules.h"
#include "foundation/stream.h"

namespace vf {

void TObjectExData::ForceValidName() { fName = ForceValidPostScriptName(fName); }

uint32_t TAbstractFeatureSetObject::LogTag() const {
  static std::atomic<uint32_t> cache{0};
  return CachedLogTag(cache, "DBG:FeatureSet");
}

void TAbstractFeatureSetObject::DoAssign(const TAbstractFeatureSetObject& aSource) {
  fName = aSource.fName;
  fComment = aSource.fComment;
}

void TAbstractFeatureSetObject::DoAssignByRef(const TAbstractFeatureSetObject& aSource) {
  fName = aSource.fName;
  fComment = aSource.fComment;
}

void TAbstractFeatureSetObject::LoadFromProjectStreamVX13(TStream& aStream, int) {
  // Clear is virtual, so a descendant drops its old content before the new name arrives. The reads
  // follow the order in which SaveToProjectStreamVX14 writes.
  Clear();
  fName = ReadUnicodeString(aStream);
  fComment = ReadUnicodeString(aStream);
}

void TAbstractFeatureSetObject::SaveToProjectStreamVX14(TStream& aStream) {
  WriteUnicodeString(aStream, fName);
  WriteUnicodeString(aStream, fComment);
}

void TAbstractFeatureSetObject::AssignVX14(const TAbstractFeatureSetObject& aSource) {
  Clear();
  fName = aSource.fName;
  fComment = aSource.fComment;
}

bool TAbstractFeatureSetObject::AcceptsClassOf(const TAbstractFeatureSetObject& aSource) const {
  return typeid(aSource) == typeid(*this);
}

void TAbstractFeatureSetObject::Assign(const TAbstractFeatureSetObject* aObject) {
  if (!aObject) RaiseError("Cannot assign \"nil\" to \"%s\"", {ClassName()});
  if (aObject == this) return;
  DoAssign(*aObject);
}

void TAbstractFeatureSetObject::AssignByRef(const TAbstractFeatureSetObject* aObject) {
  if (!aObject) RaiseError("Cannot assign \"nil\" to \"%s\"", {ClassName()});
  if (!AcceptsClassOf(*aObject)) RaiseError("Cannot assign \"%s\" to \"%s\"", {aObject->ClassName(), ClassName()});
  if (aObject->fFeatureSet != fFeatureSet)
    RaiseError("Cannot assign \"%s\" by reference to \"%s\" because they are not part of the same featureset!",
               {aObject->ClassName(), ClassName()});
  if (aObject == this) return;
  DoAssignByRef(*aObject);
}

void RaiseListIndexError(int aIndex, int aCount) {
  throw EArgumentOutOfRangeException(SafeFormat("Argument out of range: index %d, count %d", {aIndex, aCount}));
}

int64_t WriteCountPlaceholder(TStream& aStream) {
  const int64_t position = aStream.Position();
  WriteInteger(aStream, 0);
  return position;
}

void PatchCount(TStream& aStream, int64_t aCountPosition, int32_t aCount) {
  // Writing the count moves the position, so the end is kept and restored; otherwise the next
  // write would land on the records behind the count.
  const int64_t end = aStream.Position();
  aStream.SetPosition(aCountPosition);
  WriteInteger(aStream, aCount);
  aStream.SetPosition(end);
}

int32_t ReadItemCount(TStream& aStream, int aMinItemSize) {
  const int32_t count = ReadInteger(aStream);
  // The product is taken in 64 bits: 1073741824 items of 4 bytes would wrap to 0 in 32 bits and
  // pass the test.
  if (count < 0 || static_cast<int64_t>(count) * aMinItemSize > aStream.Remaining())
    throw EReadError(SafeFormat("Stored list of %d items does not fit the %d bytes that remain",
                                {count, aStream.Remaining()}));
  return count;
}

}  // namespace vf
