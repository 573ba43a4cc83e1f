// TFontTable: the base of every object that stands for one table of an sfnt
// font file; TStreamTable: a table kept as its raw bytes. Tables are copied and
// compared through their serialized form.
#pragma once

#include "fontdata/tag.h"
#include "foundation/objectex.h"
#include "foundation/stream.h"

namespace vf {

class TFontTable : public TObjectEx {
public:
  explicit TFontTable(const TTag& aTableTag) : fTableTag(aTableTag) {}

  // Reads the table's bytes from the stream's current position.
  virtual void LoadFromStream(TStream& aStream) = 0;
  // Writes the table's bytes at the stream's current position.
  virtual void SaveToStream(TStream& aStream) const = 0;
  // True when the table has nothing to write.
  virtual bool IsEmpty() const { return false; }

  // Saves aSource into a fresh stream and loads this table from it.
  void Assign(const TFontTable& aSource);
  // Tables are equal when their serialized forms are; other objects only when
  // they are this very object.
  bool Equals(const TObjectEx* aOther) const override;

  const TTag& TableTag() const { return fTableTag; }

protected:
  TTag fTableTag;
};

class TStreamTable : public TFontTable {
public:
  explicit TStreamTable(const TTag& aTableTag) : TFontTable(aTableTag) {}

  void Clear() { fStream.Clear(); }
  // Copies aCount bytes from aStream's position; 0 or less copies all of
  // aStream from its start.
  void CopyFrom(TStream& aStream, int64_t aCount);
  // Takes the whole content of aStream, whatever its position.
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;

  TMemoryStream& Stream() { return fStream; }
  const TMemoryStream& Stream() const { return fStream; }

protected:
  TMemoryStream fStream;
};

}  // namespace vf
