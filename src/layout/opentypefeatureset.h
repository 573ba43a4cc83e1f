// TOpenTypeFeatureSet: the layout model of a font. This holds what the layout
// primitives read of it so far: the font it belongs to.
#pragma once

#include <string_view>

#include "fontdata/gposvalues.h"
#include "foundation/format.h"

namespace vf {

class TFontContainer;

class TOpenTypeFeatureSet {
public:
  virtual ~TOpenTypeFeatureSet() = default;

  // The font whose masters, axes and variation store the values refer to
  // (not owned).
  TFontContainer* fFontContainer = nullptr;
  // The same font as GPOS value layers see it; the font container sets both
  // when it takes the feature set. The value layers of this feature set are
  // created with it.
  IGPOSValueFont* fValueFont = nullptr;
};

// The debug trace of the layout code; it writes nothing in this build.
inline void OTLFDebugLogFmt(std::string_view, const TFormatArgs&) {}

}  // namespace vf
