// What a layout-language parser hangs on the feature set while it parses:
// compiler data (where an object was declared and first referenced, for the
// messages of the post-passes) and placeholder lookups for lookups whose kind
// is not known yet. A placeholder reports lookup kind 0; the parser base
// converts or removes every one before a parse ends.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/objectex.h"
#include "layout/featuresetobject.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/lookups/gsubsimplelookupsub.h"

namespace vf {

enum class TCompilerDataState : uint8_t { udsReference, udsDeclared };

template <class T>
class TCompilerData : public TObjectEx {
public:
  TCompilerData(T* aToken, TCompilerDataState aState, TAbstractFeatureSetObject* aSetObject)
      : fRefToken(aState == TCompilerDataState::udsReference ? aToken : nullptr),
        fDeclToken(aState == TCompilerDataState::udsDeclared ? aToken : nullptr),
        fSetObject(aSetObject) {}

  T* RefToken() const { return fRefToken; }
  T* DeclToken() const { return fDeclToken; }
  TAbstractFeatureSetObject* SetObject() const { return fSetObject; }
  void SetRefToken(T* aToken) { fRefToken = aToken; }
  void SetDeclToken(T* aToken) { fDeclToken = aToken; }

  T* fRefToken;   // token list of the compiler, not owned
  T* fDeclToken;  // the same
  TAbstractFeatureSetObject* fSetObject;
};

enum class TCompilerLookupType : uint8_t { cltEmpty, cltReference, cltSimpleGSUB, cltContextRef };

class TCompilerLookupSub : public TAbstractGSUBSimpleLookupSub {
public:
  using TAbstractGSUBSimpleLookupSub::TAbstractGSUBSimpleLookupSub;

  // The substitution kind of the entries; an empty subtable counts as single.
  TGSUBSimpleItemType DetermineItemType() const;
};

// A lookup only referenced so far, or a substitution whose kind follows from
// its entries.
class TCompilerLookup : public TAbstractGSUBSimpleLookup {
public:
  TCompilerLookup(TOpenTypeFeatureSet* aFeatureSet, TCompilerLookupType aType)
      : TAbstractGSUBSimpleLookup(aFeatureSet), fCompilerLookupType(aType) {}

  TCompilerLookupType fCompilerLookupType;

  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TCompilerLookupSub>(fFeatureSet, this);
  }
  // The kind all entries fit: single mixes with one other kind; two
  // different other kinds, an invalid entry or no subtable give sitInvalid.
  TGSUBSimpleItemType DetermineItemType() const;
  // Clears aLookup, copies the flags and moves every subtable's entries
  // into a new subtable of aLookup.
  void AssignTo(TAbstractGSUBSimpleLookup& aLookup);
};

// Combines the kind so far with the next entry's (sitInvalid as the start).
// False when the two cannot share a lookup.
bool CombineCompilerItemType(TGSUBSimpleItemType& aResult, TGSUBSimpleItemType aNext);

enum class TLookupContextType : uint8_t { ctUnknown, ctGPOS, ctGSUB };

// A context rule whose table follows from the lookups it calls.
class TCompilerLookupContext : public TAbstractContextBaseLookup {
public:
  using TAbstractContextBaseLookup::TAbstractContextBaseLookup;

  TLookupContextType fLookupContextType = TLookupContextType::ctUnknown;
  bool fParserIsReverse = false;  // a reverse chaining rule

  void SetLookupContextType(TLookupContextType aType) { fLookupContextType = aType; }
  bool IsGPOS() const override { return fLookupContextType == TLookupContextType::ctGPOS; }
  bool IsGSUB() const override { return fLookupContextType == TLookupContextType::ctGSUB; }
};

}  // namespace vf
