/*
 * Sorts table tags into classes of treatment and builds the matching objects, both from the
 * constant lists at the top. The two functions look at the lists in a different order, because a
 * tag may be listed as raw and still have a class of its own. A new table type therefore needs a
 * row in kMade, and a place in kRaw if it is to be treated as raw.
 */
#include "sfnt/tablefactory.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "sfnt/cfftable.h"
#include "sfnt/cmaptable.h"
#include "sfnt/colourtables.h"
#include "sfnt/gasptable.h"
#include "sfnt/kerntable.h"
#include "sfnt/metatable.h"
#include "sfnt/metrictables.h"
#include "sfnt/os2table.h"
#include "sfnt/posttable.h"
#include "sfnt/rawtables.h"
#include "sfnt/signaturetables.h"
#include "sfnt/svgtable.h"

namespace vf {

namespace {

// Each instance is a plain function of one signature, so classes of different types fit in one
// array. T is built without arguments, so its constructor must have a default for the tag.
template <class T>
std::unique_ptr<TFontTable> Make() {
  return std::make_unique<T>();
}

using TMaker = std::unique_ptr<TFontTable> (*)();

const std::pair<const char*, TMaker> kMade[] = {
    {"cmap", Make<TTableCmap>}, {"head", Make<TTableHead>}, {"hhea", Make<TTableHhea>}, {"hmtx", Make<TTableHmtx>},
    {"maxp", Make<TTableMaxp>}, {"OS/2", Make<TTableOS_2>}, {"post", Make<TTablePost>}, {"gasp", Make<TTableGasp>},
    {"meta", Make<TTableMeta>}, {"vhea", Make<TTableVhea>}, {"vmtx", Make<TTableVmtx>}, {"COLR", Make<TTableCOLR>},
    {"CPAL", Make<TTableCPAL>}, {"SVG ", Make<TTableSVG>}, {"TSIV", Make<TTableTSIV>}, {"loca", Make<TTableLoca>},
    {"glyf", Make<TTableGlyf>}, {"CFF2", Make<TTableCFF2>}, {"GDEF", Make<TTableGDEF>}, {"GPOS", Make<TTableGPOS>},
    {"GSUB", Make<TTableGSUB>}, {"fvar", Make<TTableFvar>}, {"avar", Make<TTableAvar>}, {"gvar", Make<TTableGvar>},
    {"HVAR", Make<TTableHVAR>}, {"MVAR", Make<TTableMVAR>}, {"STAT", Make<TTableSTAT>}, {"VVAR", Make<TTableVVAR>},
    {"kern", Make<TTableKern>},
};

// Parsed tags whose objects other folders make.
const char* const kParsedElsewhere[] = {"name"};
// These tags are in kRaw as well; this list only chooses their class.
const char* const kHinting[] = {"cvt ", "fpgm", "prep"};
// Several of these are also in kMade: this list settles the disposition, kMade the object.
const char* const kRaw[] = {"glyf", "cvt ", "fpgm", "prep", "CFF2", "GDEF", "GPOS", "GSUB",
                            "fvar", "avar", "gvar", "HVAR", "MVAR", "STAT", "VVAR"};
const char* const kDropped[] = {"JSTF", "DSIG", "hdmx", "LTSH", "PCLT", "VDMX", "VORG", "cvar", "PfEd", "TeX ",
                                "BDF ", "FFTM", "TSI0", "TSI1", "TSI2", "TSI3", "TSI4", "TSI5", "TSIB", "TSID",
                                "TSIJ", "TSIP", "TSIS", "TSI\xA9", "Silf", "Sile", "Sill", "Silt", "Gloc", "Glat",
                                "Feat"};

// N is deduced, so lists of any length can be passed without a count.
template <size_t N>
bool Listed(const char* const (&aTags)[N], const TTag& aTag) {
  return std::any_of(std::begin(aTags), std::end(aTags), [&](const char* t) { return TTag(t) == aTag; });
}

}  // namespace

TTableDisposition TableDisposition(const TTag& aTableTag) {
  // Has to come before kMade: "GPOS" is in both lists and must come out as raw.
  if (Listed(kRaw, aTableTag)) return TTableDisposition::tdRaw;
  if (Listed(kDropped, aTableTag)) return TTableDisposition::tdDropped;
  if (Listed(kParsedElsewhere, aTableTag) || aTableTag == TTag("CFF ")) return TTableDisposition::tdParsed;
  for (const auto& [tag, make] : kMade)
    if (TTag(tag) == aTableTag) return TTableDisposition::tdParsed;
  return TTableDisposition::tdUnknown;
}

std::unique_ptr<TFontTable> CreateTableObject(const TTag& aTableTag) {
  // Here kMade comes first, so "GPOS" gives a TTableGPOS although its disposition is raw, while
  // "cvt " falls through to TTableHinting.
  for (const auto& [tag, make] : kMade)
    if (TTag(tag) == aTableTag) return make();
  if (aTableTag == TTag("CFF ")) return std::make_unique<TTableCFF>(aTableTag);
  if (Listed(kHinting, aTableTag)) return std::make_unique<TTableHinting>(aTableTag);
  if (TableDisposition(aTableTag) == TTableDisposition::tdUnknown) return std::make_unique<TTableUnknown>(aTableTag);
  // Reached for "name" and the dropped tags, so callers must test the result before using it.
  return nullptr;
}

}  // namespace vf
