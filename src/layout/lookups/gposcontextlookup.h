// The contextual and reading-only lookups of GPOS: chaining context (OpenType
// type 8) and context (type 7) positioning, which hold the rules of the
// context base exactly as their GSUB counterparts do and are written as
// chaining context subtables; the extension lookup (type 9), whose subtables
// are read into one inner lookup; and the placeholder of a lookup type the
// model does not know, which reads and writes nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/extensionlookup.h"
#include "layout/lookups/gposlookup.h"

namespace vf {

class TGPOSChainedContextLookupSub : public TAbstractChainedContextLookupSub {
public:
  using TAbstractChainedContextLookupSub::TAbstractChainedContextLookupSub;
};

class TGPOSChainedContextLookup : public TAbstractChainedContextLookup {
public:
  using TAbstractChainedContextLookup::TAbstractChainedContextLookup;
  TLookupKind GetLookupKind() const override { return TLookupKind::lkChainedContextPositioning; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TGPOSChainedContextLookupSub>(fFeatureSet, this);
  }
};

class TGPOSContextLookupSub : public TAbstractContextLookupSub {
public:
  using TAbstractContextLookupSub::TAbstractContextLookupSub;
  // Written as a chaining context subtable (same rules, no chaining
  // context), never as nothing.
  void SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) override {
    SaveChainedContextToFontStream(*this, aStream, aOptimizer);
  }
};

// Reports the chaining context kind, so that a copy of the feature set
// holds chaining lookups only.
class TGPOSContextLookup : public TAbstractContextLookup {
public:
  using TAbstractContextLookup::TAbstractContextLookup;
  TLookupKind GetLookupKind() const override { return TLookupKind::lkChainedContextPositioning; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TGPOSContextLookupSub>(fFeatureSet, this);
  }
};

// Placeholder of an unknown GPOS lookup type.
class TGPOSUnknownLookupSub : public TAbstractGPOSLookupSub {
public:
  using TAbstractGPOSLookupSub::TAbstractGPOSLookupSub;
  void BreakClass(TGlyphClass*) override {}
  void RemoveClass(TGlyphClass*) override {}
  void LoadFromFontStream(TStream&) override {}
  void SaveToFontStream(TStream&, TTableOptimizer*) override {}
};

class TGPOSUnknownLookup : public TAbstractGPOSLookup {
public:
  using TAbstractGPOSLookup::TAbstractGPOSLookup;
  TLookupKind GetLookupKind() const override { return TLookupKind::lkUnknown; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TGPOSUnknownLookupSub>(fFeatureSet, this);
  }
};

// A new lookup for an OpenType GPOS lookup type: single and pair
// adjustment, context and chaining context positioning; any other type
// (the attachment kinds until they are built) the placeholder.
std::unique_ptr<TAbstractFeatureSetLookup> CreateGPOSLookupForType(TOpenTypeFeatureSet* aFeatureSet, uint16_t aType);

class TGPOSExtensionLookup : public TAbstractExtensionLookup {
public:
  using TAbstractExtensionLookup::TAbstractExtensionLookup;
  std::unique_ptr<TAbstractFeatureSetLookup> GetLookupClassByType(uint16_t aType) override {
    return CreateGPOSLookupForType(fFeatureSet, aType);
  }
  uint16_t ExtensionLookupType() const override { return cGPOSExtensionLookupType; }
};

}  // namespace vf
