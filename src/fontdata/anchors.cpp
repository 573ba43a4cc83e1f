/*
 * Implements the attachment points of glyph positioning, the lists that hold them and the classes
 * that name them. An anchor's place in its list is its index, so removing one sets its null flag
 * and leaves the entry standing; only trailing null entries are ever cut off, by Compact. Moves
 * and transformations pass over locked anchors and keep coordinates within 16 bits. The list
 * loaders check the stored count against the remaining bytes, then let each anchor read itself in
 * the bare table, project or VX14 form.
 */
#include "fontdata/anchors.h"

#include <atomic>
#include <cmath>

#include "fontdata/geometryhelpers.h"
#include "fontdata/namingrules.h"
#include "fontdata/streamprimitives.h"
#include "foundation/rounding.h"

namespace vf {

namespace {

// A coordinate rounded (halves to even) and kept within 16 bits.
int16_t ToCoordinate(double aValue) {
  // A NaN would pass through the clamp below unchanged, so it is caught here, and infinities
  // become 0 as well.
  if (!std::isfinite(aValue)) return 0;
  // The first clamp brings the value into integer range before rounding, the second into 16 bits:
  // 2.5 gives 2, 3.5 gives 4 and 40000 gives 32767.
  return static_cast<int16_t>(ClampToSmallInt(Round(std::clamp(aValue, -1e9, 1e9))));
}

}  // namespace

bool TOTGPOSAnchor::Matches(const TOTGPOSAnchor* aObject) const {
  if (!aObject) return false;
  // Two null anchors match whatever coordinates they still hold; a null one never matches an
  // existing one.
  if (fIsNULL || aObject->fIsNULL) return fIsNULL == aObject->fIsNULL;
  return fXCoord == aObject->fXCoord && fYCoord == aObject->fYCoord;
}

// Copies neither the lock nor the other flags, and a locked target is overwritten too.
void TOTGPOSAnchor::Assign(const TOTGPOSAnchor& aSource) {
  fIsNULL = aSource.fIsNULL;
  fXCoord = aSource.fXCoord;
  fYCoord = aSource.fYCoord;
}

// Each call rounds, so small steps do not add up: 10 moved twice by 0.4 stays 10.
void TOTGPOSAnchor::Move(double aDiffX, double aDiffY) {
  if (GetLocked()) return;
  fXCoord = ToCoordinate(fXCoord + aDiffX);
  fYCoord = ToCoordinate(fYCoord + aDiffY);
}

void TOTGPOSAnchor::TransMatrix(const TCM& aMatrix) {
  if (GetLocked()) return;
  const TIntPoint p = TransformIntPointByCM(aMatrix, {fXCoord, fYCoord});
  fXCoord = static_cast<int16_t>(ClampToSmallInt(p.X));
  fYCoord = static_cast<int16_t>(ClampToSmallInt(p.Y));
}

void TOTGPOSAnchor::Lock(bool aLock) {
  // Touches the lock bit alone; the other flags in fFlags keep their values.
  fFlags = aLock ? (fFlags | cFlagLocked) : (fFlags & ~cFlagLocked);
}

void TOTGPOSAnchor::SaveToStream(TStream& aStream) const {
  // Format 1, a format word and two coordinates. The null flag has no place in this form.
  WriteBigEndianWord(aStream, 1);
  WriteBigEndianSmallInt(aStream, fXCoord);
  WriteBigEndianSmallInt(aStream, fYCoord);
}

void TOTGPOSAnchor::LoadFromStreamInternal(TStream& aStream) {
  if (aStream.Remaining() < cMinTableSize) RaiseError("Anchor table truncated");
  const uint16_t format = ReadBigEndianWord(aStream);
  fXCoord = ReadBigEndianSmallInt(aStream);
  fYCoord = ReadBigEndianSmallInt(aStream);
  // Format 2 carries a contour point index after the coordinates. It is read and dropped so that
  // the stream stands at the next anchor.
  if (format == 2) {
    if (aStream.Remaining() < 2) RaiseError("Anchor table truncated: anchor point missing");
    ReadBigEndianWord(aStream);
  }
}

void TOTGPOSAnchor::LoadFromStreamProject(TStream& aStream) {
  if (aStream.Remaining() < cMinProjectSize) RaiseError("Anchor truncated");
  // The flag byte comes before the table, and the table follows even for a null anchor.
  fIsNULL = ReadByte(aStream) != 0;
  LoadFromStreamInternal(aStream);
}

void TOTGPOSAnchor::LoadFromStreamVX14(TStream& aStream) {
  if (aStream.Remaining() < cVX14Size) RaiseError("Anchor truncated");
  fIsNULL = ReadByte(aStream) != 0;
  // This form stores floating-point coordinates, which are rounded and limited on loading.
  fXCoord = ToCoordinate(ReadSingle(aStream));
  fYCoord = ToCoordinate(ReadSingle(aStream));
}

void TOTGPOSAnchor::SaveToStreamVX14(TStream& aStream) const {
  WriteByte(aStream, fIsNULL ? 1 : 0);
  // Coordinates are written for null anchors too: every record has the same length, which the size
  // check in ReadCount counts on.
  WriteSingle(aStream, fXCoord);
  WriteSingle(aStream, fYCoord);
}

// --- anchor lists

TOTGPOSAnchor* TOTGPOSAnchorList::FindAnchor(int aIndex) const {
  // An index outside the list gives null, but an entry with its null flag set is still returned;
  // ValidAnchor tells the two apart from a usable anchor.
  return aIndex >= 0 && aIndex < Count() ? fItems[static_cast<size_t>(aIndex)].get() : nullptr;
}

bool TOTGPOSAnchorList::ValidAnchor(int aIndex, TOTGPOSAnchor*& aAnchor) const {
  // Set even when the answer is false, so callers may use aAnchor only after true.
  aAnchor = FindAnchor(aIndex);
  return AnchorExists(aAnchor);
}

bool TOTGPOSAnchorList::ValidAnchor(int aIndex) const { return AnchorExists(FindAnchor(aIndex)); }

TOTGPOSAnchor& TOTGPOSAnchorList::Append() {
  fItems.push_back(std::make_unique<TOTGPOSAnchor>());
  return *fItems.back();
}

// Fills the gap up to aIndex with null anchors. With 2 entries and index 4, entries 2, 3 and 4 are
// added and only 4 becomes an existing anchor. An entry that was deleted comes back with its old
// coordinates.
TOTGPOSAnchor& TOTGPOSAnchorList::ForceAnchor(int aIndex) {
  if (aIndex < 0) RaiseError("TOTGPOSAnchorList.ForceAnchor: index %d out of range", {aIndex});
  while (Count() <= aIndex) Append().fIsNULL = true;
  TOTGPOSAnchor& a = *fItems[static_cast<size_t>(aIndex)];
  a.fIsNULL = false;
  return a;
}

void TOTGPOSAnchorList::DeleteAnchor(int aIndex) {
  // Marks instead of erasing, as erasing would shift the index of every later anchor.
  if (TOTGPOSAnchor* a = FindAnchor(aIndex)) a->fIsNULL = true;
}

// Drops null entries from the end only: existing, null, existing, null shrinks to three entries,
// and the inner null keeps its place.
void TOTGPOSAnchorList::Compact() {
  while (!fItems.empty() && fItems.back()->fIsNULL) fItems.pop_back();
}

bool TOTGPOSAnchorList::ContainsExistingAnchors() const {
  for (const auto& a : fItems)
    if (a->Exists()) return true;
  return false;
}

// The entries stay as null anchors, so the indexes of the others hold.
void TOTGPOSAnchorList::RemoveInheritedAnchors() {
  for (auto& a : fItems)
    if (a->WasInherited()) a->fIsNULL = true;
}

void TOTGPOSAnchorList::ReferenceAnchor(int aComponentIndex) {
  TOTGPOSAnchor* a;
  if (ValidAnchor(aComponentIndex, a)) a->Ref();
}

bool TOTGPOSAnchorList::Matches(const TOTGPOSAnchorList* aObject) const {
  // Lists that differ only by a trailing null anchor do not match unless Compact has run on them.
  if (!aObject || aObject->Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!fItems[static_cast<size_t>(i)]->Matches(aObject->fItems[static_cast<size_t>(i)].get())) return false;
  return true;
}

void TOTGPOSAnchorList::Assign(const TOTGPOSAnchorList& aSource) {
  // Without this test, clearing the list would destroy the source before it is copied.
  if (&aSource == this) return;
  fItems.clear();
  for (const auto& a : aSource.fItems) Append().Assign(*a);
}

void TOTGPOSAnchorList::LockAnchors(bool aLock) {
  for (auto& a : fItems) a->Lock(aLock);
}

void TOTGPOSAnchorList::ClearInternalFlags() {
  for (auto& a : fItems) a->ClearInternalFlags();
}

void TOTGPOSAnchorList::ClearReferences() {
  for (auto& a : fItems) a->ClearReferences();
}

void TOTGPOSAnchorList::TransMatrix(const TCM& aMatrix) {
  for (auto& a : fItems) a->TransMatrix(aMatrix);
}

int TOTGPOSAnchorList::ReadCount(TStream& aStream, int aMinItemSize) const {
  if (aStream.Remaining() < 4) RaiseError("Anchor list truncated: count missing");
  const int32_t count = ReadInteger(aStream);
  // Refuses a bad count before any anchor is allocated. With a minimum of 6 bytes, 10 anchors need
  // 60. Single anchors can be longer than the minimum, so each loader checks the remaining bytes
  // again.
  if (count < 0 || static_cast<int64_t>(count) * aMinItemSize > aStream.Remaining())
    RaiseError("Anchor list: %d anchors cannot fit in the %d bytes that remain", {count, aStream.Remaining()});
  return count;
}

// This form holds one bare table without a count, and the anchor is added to what the list already
// has.
void TOTGPOSAnchorList::LoadFromStreamLegacyV1(TStream& aStream) { Append().LoadFromStreamInternal(aStream); }

void TOTGPOSAnchorList::LoadFromStreamLegacyV2(TStream& aStream) {
  // Cleared before the count is read, so a failed load leaves an empty or partly filled list, not
  // the old one.
  Clear();
  const int count = ReadCount(aStream, TOTGPOSAnchor::cMinTableSize);
  for (int i = 0; i < count; ++i) Append().LoadFromStreamInternal(aStream);
}

void TOTGPOSAnchorList::LoadFromStream(TStream& aStream) {
  Clear();
  const int count = ReadCount(aStream, TOTGPOSAnchor::cMinProjectSize);
  for (int i = 0; i < count; ++i) Append().LoadFromStreamProject(aStream);
}

// Adds to the present entries, unlike LoadFromStream, which clears first.
void TOTGPOSAnchorList::LoadFromStreamVX14(TStream& aStream) {
  const int count = ReadCount(aStream, TOTGPOSAnchor::cVX14Size);
  for (int i = 0; i < count; ++i) Append().LoadFromStreamVX14(aStream);
}

void TOTGPOSAnchorList::SaveToStreamVX14(TStream& aStream) const {
  // Null anchors are counted and written as well, so indexes survive saving and loading.
  WriteInteger(aStream, Count());
  for (const auto& a : fItems) a->SaveToStreamVX14(aStream);
}

// --- anchor classes

namespace {
// Atomic, so classes created on different threads draw different numbers.
std::atomic<uint32_t> gNextAnchorClassNumber{0x00A0C1A5};
}  // namespace

// fetch_add returns the value before the increase, so the first class gets the starting number
// itself, padded to eight hexadecimal digits.
TAnchorClass::TAnchorClass() : fName(SafeFormat("Anchor_%.8x", {gNextAnchorClassNumber.fetch_add(1)})) {}

void TAnchorClass::ForceValidName() { fName = ForceValidPostScriptName(fName); }

// In a cursive class the mark side is the entry point and the base side the exit point.
std::string TAnchorClass::TypeName(bool aMark) const {
  if (fIsCursive) return aMark ? "Entry" : "Exit";
  return aMark ? "Mark" : "Base";
}

TAnchorClassCursive::TAnchorClassCursive() {
  fIsCursive = true;
  fId = -1;
  // Replaces the numbered name the base constructor has just made, so a cursive class uses up a
  // number as well.
  fName = "Cursive";
}

}  // namespace vf
