// What becomes of each table of a font file on import: a parsed object, a raw
// object, nothing (dropped tags), or an unknown-table object when the importer
// keeps unknown tables; and the objects of the parsed and raw tags this
// folder models.
#pragma once

#include <memory>

#include "fontdata/fonttable.h"

namespace vf {

enum class TTableDisposition : uint8_t { tdParsed, tdRaw, tdDropped, tdUnknown };

TTableDisposition TableDisposition(const TTag& aTableTag);
// A fresh object for a parsed or raw tag (TTableHinting for cvt, fpgm and
// prep) and a TTableUnknown for an unknown tag, which the importer keeps or
// drops; empty for the tag whose class lives elsewhere (name) and
// for dropped tags.
std::unique_ptr<TFontTable> CreateTableObject(const TTag& aTableTag);

}  // namespace vf
