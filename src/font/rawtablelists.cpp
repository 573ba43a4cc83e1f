/*
 * Holds raw tables as owned objects in insertion order and carries whole lists to and from a
 * stream. Saving writes a short header, then the tables in turn; loading reads them into a side
 * list and appends it after the last table is complete. The member templates are instantiated at
 * the end for both table types, because their bodies are not in the header.
 */
#include "font/rawtablelists.h"

#include <algorithm>

#include "fontdata/streamprimitives.h"
#include "foundation/exceptions.h"

namespace vf {

namespace {
// Tag and byte count of one stored table.
constexpr int64_t kTableHeaderBytes = 8;
}  // namespace

template <class T>
T& TRawTableList<T>::Items(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    throw EArgumentOutOfRangeException("Table index out of range (" + std::to_string(aIndex) + ")");
  return *fItems[static_cast<size_t>(aIndex)];
}

template <class T>
T& TRawTableList<T>::Add(const TTag& aTag) {
  fItems.push_back(std::make_unique<T>(aTag));
  return *fItems.back();
}

template <class T>
void TRawTableList<T>::Assign(const TRawTableList& aSource) {
  // Clear would otherwise destroy the very tables about to be copied.
  if (&aSource == this) return;
  Clear();
  for (const auto& t : aSource.fItems) Add(t->TableTag()).Assign(*t);
}

template <class T>
T* TRawTableList<T>::TableByTag(const TTag& aTag) const {
  for (const auto& t : fItems)
    if (t->TableTag() == aTag) return t.get();
  return nullptr;
}

template <class T>
void TRawTableList<T>::RemoveTable(const TTag& aTag) {
  // Add accepts a repeated tag, so this removes every match, where TableByTag stops at the first.
  std::erase_if(fItems, [&](const auto& t) { return t->TableTag() == aTag; });
}

template <class T>
void TRawTableList<T>::SaveToStream(TStream& aStream) const {
  WriteInteger(aStream, 2);
  WriteInteger(aStream, Count());
  for (const auto& t : fItems) {
    WriteTag(aStream, t->TableTag());
    t->SaveToStreamEx(aStream);
  }
}

template <class T>
void TRawTableList<T>::LoadFromStream(TStream& aStream) {
  const int64_t start = aStream.Position();
  if (ReadInteger(aStream) == 1) return;
  try {
    const int32_t count = ReadInteger(aStream);
    // Bounds the count before looping: 3 tables need at least 24 bytes, so 20 remaining fail at
    // once. The 64-bit product cannot overflow.
    if (count < 0 || static_cast<int64_t>(count) * kTableHeaderBytes > aStream.Remaining())
      TStream::RaiseReadError();
    std::vector<std::unique_ptr<T>> tables;
    for (int32_t i = 0; i < count; ++i) {
      tables.push_back(std::make_unique<T>(ReadTag(aStream)));
      tables.back()->LoadFromStreamEx(aStream);
    }
    for (auto& t : tables) fItems.push_back(std::move(t));
  } catch (const EReadError&) {
    aStream.SetPosition(start);
    throw;
  }
}

template class TRawTableList<TTableUnknown>;
template class TRawTableList<TTableHinting>;

}  // namespace vf
