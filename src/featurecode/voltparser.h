// TVOLTParser: reads a VOLT project source (glyph definitions, scripts with
// their language systems and features, groups, anchors and lookups) into a
// feature set of the open font. The project names glyphs by its own names
// and IDs; the linker data maps them to the font's glyphs. Only whole
// projects compile; a single lookup is refused.
//
// What the project says of the glyphs themselves (types, ligature component
// counts, names) and the anchor positions go to the compilation's staging
// store, which the font receives only once the whole compilation succeeded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "featurecode/otlfparserbase.h"
#include "featurecode/voltimport.h"
#include "featurecode/voltlinkerdata.h"
#include "featurecode/volttokenizer.h"

namespace vf {

class TCompilerLookupContext;
class TContextRule;

class TVOLTParser : public TAbstractOTLFParser<TVOLTToken> {
public:
  TVOLTParser(TTokenList<TVOLTToken>* aTokens, TCompilerOutput<TVOLTToken>* aOutput);
  ~TVOLTParser() override;

  std::string ClassName() const override { return "TVOLTParser"; }

  TVOLTParseOptions fVOLTOptions;

  TVOLTParseOptions VOLTOptions() const { return fVOLTOptions; }
  void SetVOLTOptions(TVOLTParseOptions aOptions) { fVOLTOptions = aOptions; }
  TVOLTLinkerData& LinkerData() { return *fLinkerData; }

protected:
  bool DoParseLookup(TTokenList<TVOLTToken>* aTokens, TAbstractFeatureSetLookup*& aLookup) override;
  bool DoParseFeatureSet(TTokenList<TVOLTToken>* aTokens, TOpenTypeFeatureSet* aFeatureSet) override;
  TVOLTToken* GetCurrentToken() const override { return fWalker.Pivot(); }
  TGlyphContainer* FindGlyph(const std::string& aVoltName) override;
  void CheckClasses() override;
  void ResolveUnknownLookup(TAbstractFeatureSetLookup*& aLookup) override;

private:
  struct THeader {
    uint16_t fFlags = 0;
    TGlyphClass* fFilterClass = nullptr;
    bool fReversal = false;
  };
  enum class TElementMode : uint8_t { emFlatten, emLookup };

  TVOLTToken* Pivot() const { return fWalker.Pivot(); }
  bool PivotIsKeyword(TVOLTKeyword aKeyword) const { return Pivot()->IsKeyword(aKeyword); }
  bool PeekIsKeyword(TVOLTKeyword aKeyword) const;
  bool PeekIsType(TVoltTokenType aType) const;
  void Advance() { fWalker.NextCheckEOF(); }
  void ExpectNextKeyword(TVOLTKeyword aKeyword);
  std::string ExpectNextQuoted();
  [[noreturn]] void Unexpected() const { fErrors->RaiseUnExpectError(Pivot()); }
  [[noreturn]] void Error(const std::string& aMessage) const { fErrors->RaiseSyntaxError(Pivot(), aMessage); }
  void WarnOrHint(const TVOLTToken* aToken, const std::string& aMessage) const;
  int32_t ReadNumber(int32_t aMin, int32_t aMax);
  // After "POS": the value record up to and including "END_POS".
  void ParseValueRecord(TOTGPOSValue& aValue);
  void SkipDeviceAdjustments();
  void SetRefToken(TAbstractFeatureSetObject& aObject, TVOLTToken* aToken);
  TGlyphClass* FindGroup(const std::string& aName) const;
  TFontMaster* DefaultMaster() const;
  TGlyphAnchors& AnchorStore() const;

  void ParseStatement();
  void SkipToEnd();
  void ParseGlyphDefinitions();
  void ParseScripts();
  void ParseLanguageSystems(TOpenTypeFeatureScript& aScript);
  void ParseFeatures(TOpenTypeFeatureLanguage& aLanguage);
  void ParseFeatureLookups(TOpenTypeFeature& aFeature);
  void ParseAnchors();
  void ParseGroups();

  // True when the token after the pivot starts an element.
  bool NextStartsElement() const;
  // The element after the pivot; the pivot ends on its last token.
  TGlyphClass* ParseElement(TElementMode aMode);
  TGlyphClass* ParseRange();
  TGlyphClass* ParseEnum();
  // The elements that follow the pivot, in order; with aKeepEmpty an
  // element that yields nothing takes its place as nullptr.
  void ParseElements(std::vector<TGlyphClass*>& aClasses, TElementMode aMode, bool aKeepEmpty);

  void FlattenClass(TGlyphClass& aClass, int aDepth);
  void FlattenClasses();
  void CheckVoltClasses();
  void MergeSplitLookups();
  void ApplyLinkerData();

  // Lookups.
  void ParseLookupDefinitions();
  THeader ParseLookupHeader();
  TCompilerLookupContext* ParseLookupContexts(TVOLTToken* aNameToken, const THeader& aHeader);
  void ParseContextBody(TContextRule& aRule);
  TAbstractFeatureSetLookup* RefLookup(const std::string& aName, const THeader& aHeader);
  TAbstractFeatureSetLookup* ParseSubstitution(TVOLTToken* aNameToken, const THeader& aHeader);
  TAbstractFeatureSetLookup* ParsePositioning(TVOLTToken* aNameToken, const THeader& aHeader);
  TAbstractFeatureSetLookup* ParseAdjustSingle(TVOLTToken* aNameToken, const THeader& aHeader);
  TAbstractFeatureSetLookup* ParseAdjustPair(TVOLTToken* aNameToken, const THeader& aHeader);
  TAbstractFeatureSetLookup* ParseAttachCursive(TVOLTToken* aNameToken, const THeader& aHeader);
  TAbstractFeatureSetLookup* ParseAttach(TVOLTToken* aNameToken, const THeader& aHeader);
  void ParseAttachCaret();
  template <class L>
  L* PrepareLookup(TVOLTToken* aNameToken, const THeader& aHeader);
  void CompleteContextLookup(TAbstractFeatureSetLookup& aBody, TCompilerLookupContext& aContext, bool aReversal);
  void ConvertToAlternates(TAbstractFeatureSetLookup*& aLookup);

  int32_t fEnumLevel = 0;
  std::vector<TGlyphClass*> fFlattening;  // the groups being flattened, outermost first
  std::unique_ptr<TVOLTLinkerData> fLinkerData;
  TVOLTTokenWalker fWalker;
};

}  // namespace vf
