// TOpenTypeFeatureSet: the layout model of a font. It owns the glyph classes,
// lookups, features and scripts; items refer to one another by position in
// these lists (see featuresetobject.h). This holds the lists and what their
// items need of the feature set so far: the font behind it, renumbering,
// the creation of lookups by kind and the error raising of the model.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "fontdata/gposvalues.h"
#include "fontdata/lookuptypes.h"
#include "foundation/format.h"
#include "foundation/objectex.h"
#include "layout/featuresetlookup.h"
#include "layout/glyphclass.h"
#include "layout/opentypefeature.h"

namespace vf {

class TFontContainer;
class ILayoutFont;

// The current version of the feature set's project block.
inline constexpr int cFeatureSetStreamVersion = 12;

class TOpenTypeFeatureSet : public TObjectEx {
public:
  TOpenTypeFeatureSet();
  ~TOpenTypeFeatureSet() override;

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EFeatureSetException>(); }

  // The font whose masters, axes and variation store the values refer to
  // (not owned).
  TFontContainer* fFontContainer = nullptr;
  // The same font as GPOS value layers see it; the font container sets both
  // when it takes the feature set. The value layers of this feature set are
  // created with it.
  IGPOSValueFont* fValueFont = nullptr;
  // The same font as glyph classes see it.
  ILayoutFont* fLayoutFont = nullptr;

  TGlyphClassList fGlyphClasses;
  TFeatureSetLookupList fLookups;
  // The features of the language systems, and those used only as
  // substitutes by feature variations.
  TOpenTypeFeatureList fFeatures;
  TOpenTypeFeatureList fVariationFeatures;
  TOpenTypeFeatureScriptList fScripts;

  TGlyphClassList& GlyphClasses() { return fGlyphClasses; }
  TFeatureSetLookupList& Lookups() { return fLookups; }
  TOpenTypeFeatureList& Features() { return fFeatures; }
  TOpenTypeFeatureScriptList& Scripts() { return fScripts; }

  // Renumbers every owning list so that identifiers equal positions.
  void RebuildIds();
  // Recounts the references: features by the language systems, lookups by the
  // features (and the lookups they call), glyph classes by the lookups.
  void RecountReferences();

  // A new lookup of the kind, appended to the lookup list; kinds without a
  // registered lookup class raise "Unsupported lookup type %d".
  TAbstractFeatureSetLookup* AddLookup(TLookupKind aKind);

  using TLookupFactory = std::function<std::unique_ptr<TAbstractFeatureSetLookup>(TOpenTypeFeatureSet*)>;
  // The lookup classes register here, once at start-up, before any feature
  // set is used; the table is read-only afterwards.
  static void RegisterLookupClass(TLookupKind aKind, TLookupFactory aFactory);
};

// The debug trace of the layout code; it writes nothing in this build.
inline void OTLFDebugLogFmt(std::string_view, const TFormatArgs&) {}

}  // namespace vf
