/*
 * Copies and compares font tables by way of their serialized bytes, and holds raw tables. Assign
 * and Equals rest on the virtual SaveToStream and LoadFromStream, so a derived class gets both
 * from those two. In TTableStream every load ends in CopyFrom or Clear, which replace fStream.
 */
#include "fontdata/fonttable.h"

#include <cstring>

#include "fontdata/streamprimitives.h"

namespace vf {

void TFontTable::Assign(const TFontTable& aSource) {
  TMemoryStream data;
  aSource.SaveToStream(data);
  // Saving leaves the position at the end, while loading may read from the current one.
  data.SetPosition(0);
  LoadFromStream(data);
}

bool TFontTable::Equals(const TObjectEx* aOther) const {
  const auto* other = dynamic_cast<const TFontTable*>(aOther);
  if (!other) return aOther == this;
  if (other == this) return true;
  TMemoryStream mine, theirs;
  SaveToStream(mine);
  other->SaveToStream(theirs);
  return mine.Size() == theirs.Size() &&
         (mine.Size() == 0 || std::memcmp(mine.Memory(), theirs.Memory(), static_cast<size_t>(mine.Size())) == 0);
}

void TTableStream::CopyFrom(TStream& aStream, int64_t aCount) {
  if (aCount <= 0) {
    aStream.SetPosition(0);
    aCount = aStream.Size();
  }
  // Checked before Clear, so a short source raises with the old bytes still in place.
  if (aCount > aStream.Remaining()) TStream::RaiseReadError();
  fStream.Clear();
  fStream.CopyFrom(aStream, aCount);
  fStream.SetPosition(0);
}

void TTableStream::LoadFromStream(TStream& aStream) { CopyFrom(aStream, 0); }

void TTableStream::SaveToStream(TStream& aStream) const {
  const int64_t size = const_cast<TMemoryStream&>(fStream).Size();
  if (size > 0) aStream.WriteBuffer(fStream.Memory(), static_cast<size_t>(size));
}

void TTableStream::SaveToStreamEx(TStream& aStream) const {
  const int64_t size = const_cast<TMemoryStream&>(fStream).Size();
  WriteInteger(aStream, static_cast<int32_t>(size));
  SaveToStream(aStream);
}

void TTableStream::LoadFromStreamEx(TStream& aStream) {
  const int32_t count = ReadInteger(aStream);
  if (count < 0 || count > aStream.Remaining()) TStream::RaiseReadError();
  // CopyFrom would take a count of zero as the whole of aStream, rewind it and swallow unrelated
  // data.
  if (count == 0) Clear();
  else CopyFrom(aStream, count);
}

}  // namespace vf
