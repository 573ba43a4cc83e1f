// Extension lookups (GSUB type 7) exist only while a font is read: each
// extension subtable names a lookup type and points at a subtable of that
// type, which is read into one inner lookup. The layout reader then puts the
// inner lookup in place of the extension lookup. Lookup types the model does
// not know give a placeholder lookup that reads and writes nothing. The
// positioning side (GPOS type 9 and its placeholder) is in
// gposcontextlookup.h.
#pragma once

#include <cstdint>
#include <memory>

#include "layout/featuresetlookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"

namespace vf {

// Placeholder of an unknown GSUB lookup type.
class TGSUBUnknownLookupSub : public TAbstractGSUBSimpleLookupSub {
public:
  using TAbstractGSUBSimpleLookupSub::TAbstractGSUBSimpleLookupSub;
  void LoadFromFontStream(TStream&) override {}
  void SaveToFontStream(TStream&, TTableOptimizer*) override {}
};

class TGSUBUnknownLookup : public TAbstractGSUBSimpleLookup {
public:
  using TAbstractGSUBSimpleLookup::TAbstractGSUBSimpleLookup;
  TLookupKind GetLookupKind() const override { return TLookupKind::lkUnknown; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TGSUBUnknownLookupSub>(fFeatureSet, this);
  }
};

// A new lookup for an OpenType GSUB lookup type: 1 to 6 and 8 their
// classes, any other type the placeholder.
std::unique_ptr<TAbstractFeatureSetLookup> CreateGSUBLookupForType(TOpenTypeFeatureSet* aFeatureSet, uint16_t aType);

class TAbstractExtensionLookupSub : public TAbstractFeatureSetLookupSub {
public:
  using TAbstractFeatureSetLookupSub::TAbstractFeatureSetLookupSub;
  void BreakClass(TGlyphClass*) override {}
  void RemoveClass(TGlyphClass*) override {}
  // The inner subtable is read into the parent's inner lookup. An inner
  // extension type and an offset into the extension subtable itself raise
  // EOTLFTableReaderException.
  void LoadFromFontStream(TStream& aStream) override;
  // Extension lookups are never written.
  void SaveToFontStream(TStream&, TTableOptimizer*) override {}
};

class TAbstractExtensionLookup : public TAbstractFeatureSetLookup {
public:
  using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;

  // The inner lookup, made by the first extension subtable read (not in
  // the lookup list; TakeTable hands it over).
  TAbstractFeatureSetLookup* fTable = nullptr;
  // Bytes of inner subtable data read.
  int32_t fInfoOrgStreamSize = 0;

  TLookupKind GetLookupKind() const override { return TLookupKind::lkExtension; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TAbstractExtensionLookupSub>(fFeatureSet, this);
  }
  // The lookup for an OpenType lookup type of this table; none when the
  // type cannot be held.
  virtual std::unique_ptr<TAbstractFeatureSetLookup> GetLookupClassByType(uint16_t aType) = 0;
  // The extension lookup type of this table: an extension subtable that
  // names it would nest extensions and is refused.
  virtual uint16_t ExtensionLookupType() const = 0;

  void SetTable(std::unique_ptr<TAbstractFeatureSetLookup> aTable);
  // The inner lookup with the extension lookup's flags and filter class.
  std::unique_ptr<TAbstractFeatureSetLookup> TakeTable();

private:
  std::unique_ptr<TAbstractFeatureSetLookup> fOwnedTable;
};

class TGSUBExtensionLookup : public TAbstractExtensionLookup {
public:
  using TAbstractExtensionLookup::TAbstractExtensionLookup;
  std::unique_ptr<TAbstractFeatureSetLookup> GetLookupClassByType(uint16_t aType) override {
    return CreateGSUBLookupForType(fFeatureSet, aType);
  }
  uint16_t ExtensionLookupType() const override { return cGSUBExtensionLookupType; }
};

}  // namespace vf
