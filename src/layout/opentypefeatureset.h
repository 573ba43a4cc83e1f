// TOpenTypeFeatureSet: the layout model of a font. This holds what the layout
// primitives read of it so far: the font it belongs to.
#pragma once

#include <string_view>

#include "foundation/format.h"

namespace vf {

class TFontContainer;

class TOpenTypeFeatureSet {
public:
  virtual ~TOpenTypeFeatureSet() = default;

  // The font whose masters, axes and variation store the values refer to
  // (not owned).
  TFontContainer* fFontContainer = nullptr;
};

// The debug trace of the layout code; it writes nothing in this build.
inline void OTLFDebugLogFmt(std::string_view, const TFormatArgs&) {}

}  // namespace vf
