// Owning lists of tables kept as raw bytes: the tables the program does not
// model (written back unchanged on export) and the TrueType hinting tables,
// with their project stream form.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/fonttable.h"

namespace vf {

class TStream;

template <class T>
class TRawTableList {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  // Raises EArgumentOutOfRangeException outside 0..Count()-1.
  T& Items(int aIndex) const;
  void Clear() { fItems.clear(); }
  // A new empty table of that tag at the end.
  T& Add(const TTag& aTag);
  // Copies of the source's tables (tag and bytes).
  void Assign(const TRawTableList& aSource);
  // The first table of that tag, or nullptr.
  T* TableByTag(const TTag& aTag) const;
  void RemoveTable(const TTag& aTag);

  // Version 2 and the count as 32-bit little-endian, then per table its tag
  // and its length-prefixed bytes.
  void SaveToStream(TStream& aStream) const;
  // Appends the stored tables; version 1 holds none and ends after the
  // version. Data shorter than the counts raises EReadError and leaves the
  // list and the stream position as they were.
  void LoadFromStream(TStream& aStream);

private:
  std::vector<std::unique_ptr<T>> fItems;
};

using TUnknownTables = TRawTableList<TTableUnknown>;
using THintingTables = TRawTableList<TTableHinting>;
// A selection of unknown tables, not owned.
using TUnknownTableList = std::vector<TTableUnknown*>;

extern template class TRawTableList<TTableUnknown>;
extern template class TRawTableList<TTableHinting>;

}  // namespace vf
