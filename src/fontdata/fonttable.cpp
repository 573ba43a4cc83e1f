#include "fontdata/fonttable.h"

#include <cstring>

namespace vf {

void TFontTable::Assign(const TFontTable& aSource) {
  TMemoryStream data;
  aSource.SaveToStream(data);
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

void TStreamTable::CopyFrom(TStream& aStream, int64_t aCount) {
  fStream.Clear();
  if (aCount <= 0) {
    aStream.SetPosition(0);
    aCount = aStream.Size();
  }
  if (aCount > aStream.Remaining()) TStream::RaiseReadError();
  fStream.CopyFrom(aStream, aCount);
  fStream.SetPosition(0);
}

void TStreamTable::LoadFromStream(TStream& aStream) { CopyFrom(aStream, 0); }

void TStreamTable::SaveToStream(TStream& aStream) const {
  const int64_t size = const_cast<TMemoryStream&>(fStream).Size();
  if (size > 0) aStream.WriteBuffer(fStream.Memory(), static_cast<size_t>(size));
}

}  // namespace vf
