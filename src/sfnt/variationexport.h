// TVarExporter: the variation tables of a variable font written from the
// variation model of a font container: fvar (used axes, included instances),
// avar (the used axes' value maps), gvar (every glyph's tuple variations with
// shared tuples), STAT (every axis and the style attributes' axis values),
// MVAR (the font metrics that vary between the masters) and HVAR (advance
// width deltas). Each writer frames the model's own records and writes one
// complete table from position 0 of the stream it gets; errors of the
// model's writers pass through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/objectex.h"
#include "sfnt/variationimport.h"
#include "variation/itemvariationstore.h"
#include "variation/tuplevariations.h"

namespace vf {

class TFontContainer;
class TStream;

class TVarExporter : public TObjectEx {
public:
  explicit TVarExporter(TFontContainer& aFontContainer);
  ~TVarExporter() override;
  std::string ClassName() const override { return "TVarExporter"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EVARException>(); }
  uint32_t LogTag() const override;

  void SaveToStreamAvar(TStream& aStream);
  void SaveToStreamFvar(TStream& aStream);
  // Short offsets unless the data, padded to even lengths, ends past 0x1FFFF.
  void SaveToStreamGvar(TStream& aStream);
  // One value record per metric tag whose delta is not 0 in some region.
  void SaveToStreamMVAR(TStream& aStream);
  void SaveToStreamSTAT(TStream& aStream);
  void SaveToStreamHVAR(TStream& aStream);

  // The gvar offsets of glyph data blocks that end at aEnds (aEnds[0] is 0):
  // with short offsets (aLongOffsets false) every block padded to an even
  // length; long ones when the data, padded or not, ends past 0x1FFFF.
  static std::vector<int64_t> GvarOffsets(const std::vector<int64_t>& aEnds, bool& aLongOffsets);

private:
  TFontContainer& fFontContainer;
  // Work objects of the model kinds; each writer builds its own.
  TGlyphVariations fGlyphVariations;
  TMVValueRecords fValueRecords;
  TItemVariationStore fItemVariationStore;
};

}  // namespace vf
