// TOTLFDDecompiler: writes a feature set as OTLFD, the program's own layout
// description, which the OTLFD compiler (featurecode/otlfdcompiler.h) reads
// back: scripts naming their features, glyph classes, features naming their
// lookups and parameters, the parameter blocks, and the lookups with their
// subtables. Names are the model's own, quoted (inner quotes doubled) where
// they are no plain OTLFD name or are keywords. Values and anchors are those
// of the default master; feature variations are not written.
#pragma once

#include <map>
#include <string>

#include "featurecode/writers/abstractdecompiler.h"

namespace vf {

class TFontContainer;
class TGlyphClass;
class TGlyphContainer;
class TAnchorClass;
class TContextRule;
class TOpenTypeFeature;
class TGPOSValueLayers;
class TGlyphClassReferenceList;
class TVarAnchorSet;

class TOTLFDDecompiler : public TAbstractOpenTypeDecompiler {
public:
  TOTLFDDecompiler(TOpenTypeFeatureSet* aFeatureSet, const std::string& aFontName, const std::string& aCopyright);
  std::string ClassName() const override { return "TOTLFDDecompiler"; }

  // A name as OTLFD text.
  static std::string EscapeName(const std::string& aName);

protected:
  void EndLookup(TAbstractFeatureSetLookup& aLookup) override;
  void EndSubTable(TAbstractFeatureSetLookup& aLookup, TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void BeginLookup(TAbstractFeatureSetLookup& aLookup) override;
  void BeginSubTable(TAbstractFeatureSetLookup& aLookup, TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteSinglePos(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WritePairPos(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteCursivePos(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteMarkPos(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteContextPos(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteSimpleSubst(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteAlternateSubst(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteContextSubst(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteReverseSubst(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteFeatureSet() override;

private:
  void WriteScripts();
  void WriteClasses();
  void WriteFeatures();
  void WriteFeatureParameters();
  void WriteNameLine(int32_t aLanguageID, const std::string& aText);
  void WriteContext(TAbstractFeatureSetLookupSub& aSubTable);
  // A single-glyph class by its glyph's name, any other as "@" and its name.
  std::string ClassReference(const TGlyphClass* aClass) const;
  std::string GlyphName(const TGlyphContainer* aGlyph) const;
  std::string Sequence(const TGlyphClassReferenceList& aList) const;
  // The default master's anchor k of the set, or "NULL".
  std::string AnchorText(const TVarAnchorSet* aSet, int aComponent) const;
  TFontContainer* Font() const;
  // The name a feature is written and referred to by.
  std::string FeatureName(const TOpenTypeFeature* aFeature) const;

  bool fSubSyntaxAdded = false;
  // Features are referred to by name: one without a name, or with the name
  // of another, is written under a name of its own for this call.
  std::map<const TOpenTypeFeature*, std::string> fFeatureNames;
};

}  // namespace vf
