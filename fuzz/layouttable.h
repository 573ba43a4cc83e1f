// A feature set over a fresh reader test font of aGlyphs glyphs (g0, g1...)
// with aAxes variation axes, as the font importer hands the GDEF, GSUB and
// GPOS readers: every input gets its own font, so that the anchor classes,
// glyph types and variation store one table leaves behind meet no later input.
#pragma once

#include <memory>

#include "featuresetreader.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gposlookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"

namespace vf::fuzz {

constexpr int cMaxLayoutGlyphs = 1024;

inline std::unique_ptr<test::TReaderTestSet> LayoutTestSet(int aGlyphs, int aAxes) {
  static const bool registered = [] {
    RegisterGSUBSimpleLookups();
    RegisterGSUBContextLookups();
    RegisterGPOSLookups();
    return true;
  }();
  (void)registered;
  return std::make_unique<test::TReaderTestSet>(aGlyphs, aAxes);
}

}  // namespace vf::fuzz
