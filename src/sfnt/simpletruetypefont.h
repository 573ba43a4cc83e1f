// TSimpleTrueTypeFont: a light holder of an sfnt file: the offset table and
// one TTrueTypeTableInfo per table record, each with a copy of its bytes. The
// WOFF reader and writer convert through it; nothing is parsed beyond the
// directory.
//
// Loading checks every record against the stream (a table that runs past the
// end raises ESimpleTrueTypeFontException) and does not verify checksums.
// Saving writes the tables in list order from position 0, each padded to a
// multiple of 4, with the records in list order and the checksums as stored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/tag.h"
#include "foundation/objectex.h"
#include "foundation/stream.h"

namespace vf {

class ESimpleTrueTypeFontException : public Exception { using Exception::Exception; };

struct TTrueTypeFontHeader {
  uint32_t SFNTVersion = 0;  // the four version bytes read big-endian
  uint16_t numTables = 0;
  uint16_t searchRange = 0;
  uint16_t entrySelector = 0;
  uint16_t rangeShift = 0;
};

// One table record; a tag's number is its four bytes read big-endian.
struct TTrueTypeTableEntry {
  uint32_t Tag = 0;
  uint32_t CheckSum = 0;
  uint32_t Offset = 0;
  uint32_t Length = 0;
};

class TTrueTypeTableInfo : public TObjectEx {
public:
  explicit TTrueTypeTableInfo(int aId) : fId(aId) {}
  std::string ClassName() const override { return "TTrueTypeTableInfo"; }

  TTag TableTag() const { return TTag::FromCardinal(Entry.Tag); }

  int fId;                      // creation number within the list, from 1
  TMemoryStream fStream;        // the table's bytes
  int64_t TransformLength = -1;  // WOFF2 input: the transformed length; -1 when not transformed
  TTrueTypeTableEntry Entry;
};

class TTrueTypeTableInfoList {
public:
  // A new table with the next creation number, at the end of the list.
  TTrueTypeTableInfo& Add();
  void Clear();
  int Count() const { return static_cast<int>(fItems.size()); }
  TTrueTypeTableInfo& operator[](int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  // The first table of that tag, or nullptr.
  TTrueTypeTableInfo* GetTableByTag(const TTag& aTag) const;
  void SortByIndex();
  void SortByOffset();
  // Ascending tag number ("glyf" before "loca").
  void SortByWOFF2Order();

private:
  std::vector<std::unique_ptr<TTrueTypeTableInfo>> fItems;
  int fLastId = 0;
};

class TSimpleTrueTypeFont : public TObjectEx {
public:
  std::string ClassName() const override { return "TSimpleTrueTypeFont"; }
  uint32_t LogTag() const override;
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<ESimpleTrueTypeFontException>(); }

  // The whole stream (from position 0) is the font; gives true.
  bool LoadFromStream(TStream& aStream);
  bool LoadFromFile(const std::string& aFileName);
  void SaveToStream(TStream& aStream);
  // Written to a temporary file beside aFileName, then renamed over it.
  void SaveToFile(const std::string& aFileName);
  // The version (big-endian number of the four bytes) and table count that
  // saving writes.
  void SetHeaderFields(uint32_t aSFNTVersion, uint16_t aNumTables);

  TTrueTypeTableInfoList& Tables() { return fTables; }
  const TTrueTypeTableInfoList& Tables() const { return fTables; }
  int64_t Size() const { return fSize; }
  const TTrueTypeFontHeader& Header() const { return fHeader; }

private:
  TTrueTypeTableInfoList fTables;
  int64_t fSize = 0;
  TTrueTypeFontHeader fHeader;
};

}  // namespace vf
