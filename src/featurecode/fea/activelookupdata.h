// TActiveLookupData: the lookup and subtable that FEA rules are added to at
// the moment. The parser keeps two: the active one for the rules of the
// current feature or lookup block, and the helper one (in context) that
// pools the in-line lookups of contextual rules, whose lookups join no
// feature. Feature and lookup blocks prepare the lookups and start their
// subtables; the rule readers choose the lookup a rule needs.
#pragma once

#include <string>

#include "layout/glyphclass.h"
#include "layout/lookups/gsubsimpleitem.h"

namespace vf {

class TAbstractContextBaseLookupSub;
class TAbstractFeatureSetLookup;
class TAbstractFeatureSetLookupSub;
class TAbstractGSUBSimpleLookupSub;
class TFEAToken;
class TGPOSCursiveLookupSub;
class TGPOSMarkToLigatureLookupSub;
class TGPOSMarkToXXXLookupSub;
class TGPOSPairLookupSub;
class TGPOSSingleLookupSub;
class TGSUBRevChainingContextLookupSub;

// The answer of the conflict tests of a new entry against the entries of
// the current subtable: it may join, it conflicts (a new subtable or lookup
// must take it), or an equal entry is there already.
enum class TEntryFitValue : uint8_t { fvAllow, fvRefuse, fvDuplicate };

class TActiveLookupData {
public:
  explicit TActiveLookupData(bool aInContext) : fInContext(aInContext) {}

  // Forgets label, lookup, subtable and item kind; the pair source and the
  // in-context flag stay.
  void Clear() {
    fLookupToken = nullptr;
    fLookupLabel.clear();
    fLastSubtableToken = nullptr;
    fLookup = nullptr;
    fLookupSub = nullptr;
    fLookupItemType = TGSUBSimpleItemType::sitInvalid;
  }
  bool Available() const { return fLookup != nullptr; }
  bool InContext() const { return fInContext; }

  // The current subtable as the kind a rule needs; nil when there is none
  // or it is of another kind.
  TAbstractGSUBSimpleLookupSub* LookupSimple() const;
  TAbstractContextBaseLookupSub* LookupContext() const;
  TGSUBRevChainingContextLookupSub* LookupReverseContext() const;
  TGPOSSingleLookupSub* LookupSingle() const;
  TGPOSPairLookupSub* LookupPair() const;
  TGPOSCursiveLookupSub* LookupCursive() const;
  TGPOSMarkToXXXLookupSub* LookupMarkTo() const;
  TGPOSMarkToXXXLookupSub* LookupMarkToBase() const;
  TGPOSMarkToLigatureLookupSub* LookupMarkToLigature() const;
  TGPOSMarkToXXXLookupSub* LookupMarkToMark() const;
  // The lookup is a contextual placeholder of that table.
  bool IsLookupContextGPOS() const;
  bool IsLookupContextGSUB() const;
  // The lookup's last subtable deleted; the one before it, if any, is
  // current then.
  void DeleteLastSub();

  // The label token of the enclosing named lookup block; nil outside one.
  TFEAToken* fLookupToken = nullptr;
  std::string fLookupLabel;
  // Where the current subtable was started.
  TFEAToken* fLastSubtableToken = nullptr;
  TAbstractFeatureSetLookup* fLookup = nullptr;     // in the feature set, not owned
  TAbstractFeatureSetLookupSub* fLookupSub = nullptr;  // nil when a new one must be found
  // The kind of the first rule of a simple substitution lookup.
  TGSUBSimpleItemType fLookupItemType = TGSUBSimpleItemType::sitInvalid;
  // Pair subtables: fresh, holding enumerated pairs, or class pairs.
  TGlyphClassSource LookupPairSource = TGlyphClassSource::gcsUndefined;

private:
  bool fInContext;
};

}  // namespace vf
