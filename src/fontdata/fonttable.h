// TFontTable: the base of every object that stands for one table of an sfnt
// font file; TTableStream: a table kept as its raw bytes, the base of the
// tables the program does not model (TTableUnknown) and of the TrueType
// hinting tables (TTableHinting). Tables are copied and compared through their
// serialized form.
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

class TTableStream : public TFontTable {
public:
  explicit TTableStream(const TTag& aTableTag) : TFontTable(aTableTag) {}

  void Clear() { fStream.Clear(); }
  // Copies aCount bytes from aStream's position; 0 or less copies all of
  // aStream from its start.
  void CopyFrom(TStream& aStream, int64_t aCount);
  // Takes the whole content of aStream, whatever its position.
  void LoadFromStream(TStream& aStream) override;
  // The bytes as they are; nothing when there are none.
  void SaveToStream(TStream& aStream) const override;
  // The length-prefixed form of project data: a 32-bit little-endian byte
  // count, then the bytes. Reading takes exactly that many bytes from the
  // position and raises EReadError, keeping the old bytes, when the count is
  // negative or more than remain.
  void SaveToStreamEx(TStream& aStream) const;
  void LoadFromStreamEx(TStream& aStream);

  TMemoryStream& Stream() { return fStream; }
  const TMemoryStream& Stream() const { return fStream; }

protected:
  TMemoryStream fStream;
};

// A table whose tag the program does not model, kept as read.
class TTableUnknown : public TTableStream {
public:
  using TTableStream::TTableStream;
};

// A TrueType hinting table (fpgm, prep, cvt and the like), kept as read.
class TTableHinting : public TTableStream {
public:
  using TTableStream::TTableStream;
};

}  // namespace vf
