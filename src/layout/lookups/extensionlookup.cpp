/*
 * Reads extension subtables by following each one's offset and loading the real subtable into a
 * single inner lookup. The first subtable read picks the class of that inner lookup through
 * GetLookupClassByType, and later ones append to it. Once all subtables are read, TakeTable moves
 * the inner lookup out to the caller.
 */
#include "layout/lookups/extensionlookup.h"

#include "foundation/format.h"
#include "foundation/stream.h"
#include "layout/otlftablereader.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gsubligaturelookup.h"
#include "layout/lookups/gsubmultiplelookup.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/lookups/gsubsinglelookup.h"

namespace vf {

// Type 7 lands in the default branch like any unlisted number, so the result is never null.
std::unique_ptr<TAbstractFeatureSetLookup> CreateGSUBLookupForType(TOpenTypeFeatureSet* aFeatureSet, uint16_t aType) {
  switch (aType) {
    case 1:
      return std::make_unique<TGSUBSingleLookup>(aFeatureSet);
    case 2:
      return std::make_unique<TGSUBMultipleLookup>(aFeatureSet);
    case 3:
      return std::make_unique<TGSUBAlternateLookup>(aFeatureSet);
    case 4:
      return std::make_unique<TGSUBLigatureLookup>(aFeatureSet);
    case 5:
      return std::make_unique<TGSUBContextLookup>(aFeatureSet);
    case 6:
      return std::make_unique<TGSUBChainedContextLookup>(aFeatureSet);
    case 8:
      return std::make_unique<TGSUBRevChainingContextLookup>(aFeatureSet);
    default:
      return std::make_unique<TGSUBUnknownLookup>(aFeatureSet);
  }
}

void TAbstractExtensionLookup::SetTable(std::unique_ptr<TAbstractFeatureSetLookup> aTable) {
  fOwnedTable = std::move(aTable);
  fTable = fOwnedTable.get();
}

// The flags and filter class are copied at handover, since nothing here sets them on the inner
// lookup earlier. Afterwards both pointers are null; the result is null when no inner lookup was
// made.
std::unique_ptr<TAbstractFeatureSetLookup> TAbstractExtensionLookup::TakeTable() {
  if (fOwnedTable) {
    fOwnedTable->fFlags = fFlags;
    fOwnedTable->fFilterClass = fFilterClass;
  }
  fTable = nullptr;
  return std::move(fOwnedTable);
}

namespace {
// Format, extensionLookupType and the 32-bit extensionOffset.
constexpr uint32_t cSubtableSize = 8;
}  // namespace

void TAbstractExtensionLookupSub::LoadFromFontStream(TStream& aStream) {
  const int64_t start = aStream.Position();
  ReadBigEndianWord(aStream);  // format
  const uint16_t type = ReadBigEndianWord(aStream);
  const uint32_t offset = ReadBigEndianCardinal(aStream);
  auto& parent = static_cast<TAbstractExtensionLookup&>(*fParent);
  if (type == parent.ExtensionLookupType())
    throw EOTLFTableReaderException("Extension subtable wraps another extension lookup: refused");
  // The header takes 2 + 2 + 4 = 8 bytes, so 8 is the smallest offset that clears it.
  if (offset < cSubtableSize)
    throw EOTLFTableReaderException(
        SafeFormat("Extension subtable points into itself (offset %d): refused", {static_cast<int64_t>(offset)}));
  if (!parent.fTable) {
    std::unique_ptr<TAbstractFeatureSetLookup> inner = parent.GetLookupClassByType(type);
    if (!inner) return;
    parent.SetTable(std::move(inner));
  }
  TAbstractFeatureSetLookup& inner = *parent.fTable;
  if (inner.IsUnknown()) return;
  // The offset counts from the extension subtable's own start: a subtable at 100 with offset 8
  // leads to 108.
  const int64_t at = start + static_cast<int64_t>(offset);
  if (at >= aStream.Size())
    RaiseError("Offset to %d lies outside the %d bytes of the table", {at, aStream.Size()});
  aStream.SetPosition(at);
  // A subtable that cannot be read leaves the inner lookup as it was.
  TAbstractFeatureSetLookupSub* sub = inner.AddSubTable();
  try {
    sub->LoadFromFontStream(aStream);
  } catch (...) {
    inner.SubTables().Remove(sub);
    throw;
  }
  // Only reads that succeed are counted, from the subtable's start to where its reader stopped.
  parent.fInfoOrgStreamSize += static_cast<int32_t>(aStream.Position() - at);
}

}  // namespace vf
