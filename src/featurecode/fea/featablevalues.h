// The font-wide values of FEA table blocks, as a compilation stages them
// (font/stagedlayoutdata.h): the keys of the values, the master metrics the
// metric statements set, and the STAT data, held by axis tag so that axes a
// DesignAxis statement of the same text adds can be named before they exist.
//
// RegisterFEATableValueFields registers every key once, with how an undo
// record keeps the font's present value: master metrics master by master,
// names by id, the OS/2 and head fields, the STAT axis values, the fallback
// names and the design axes (their count, tags, orderings and names; axes
// beyond a recorded count are deleted, missing ones added).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fontdata/tag.h"

namespace vf {

class TFontContainer;
class TFontMaster;

void RegisterFEATableValueFields();

// A metric statement of the hhea, vhea or OS/2 table.
struct TFEAMetricStatement {
  const char* fTable;
  const char* fName;
  int32_t& (*fField)(TFontMaster&);
  bool fNegated;  // stored with the opposite sign (winDescent)
};
// nullptr when aName is no metric statement of aTable.
const TFEAMetricStatement* FindFEAMetricStatement(std::string_view aTable, std::string_view aName);
std::string FEAMetricKey(const TFEAMetricStatement& aStatement);
// The key of the names of one name id; empty for an id the font keeps no
// names of.
std::string FEANameKey(int32_t aNameId);

using TFEANames = std::vector<std::pair<int32_t, std::string>>;  // language id, text

struct TFEAStatLocation {
  TTag fTag;
  double fValue = 0;
};

struct TFEAStatAxisValue {
  uint16_t fFlags = 0;
  uint16_t fFormat = 1;
  TFEANames fNames;
  std::vector<TFEAStatLocation> fLocations;
  double fRangeMin = 0, fRangeMax = 0, fLinked = 0;
};

struct TFEADesignAxis {
  TTag fTag;
  uint16_t fOrdering = 0;
  TFEANames fNames;
};

// What the table blocks of one text stage, shared with the closures that
// apply it, so that later statements add to what earlier ones staged.
struct TFEATableStaging {
  std::map<std::string, std::shared_ptr<std::vector<std::pair<TFontMaster*, int32_t>>>> fMetrics;
  std::map<int32_t, std::shared_ptr<TFEANames>> fNames;
  std::shared_ptr<std::vector<TFEAStatAxisValue>> fStatValues;
  std::shared_ptr<std::vector<TFEADesignAxis>> fDesignAxes;
  struct TElided {
    int32_t fFromId = -1;
    TFEANames fNames;
  };
  std::shared_ptr<TElided> fElided;
  // The tags of the axes DesignAxis statements add.
  std::vector<TTag> fNewAxes;
};

// The STAT values replace the font's; locations on axes the font lacks are
// left out, and a value left without location is dropped.
void ApplyFEAStatAxisValues(TFontContainer& aFont, const std::vector<TFEAStatAxisValue>& aValues);
// Each axis found by tag (appended as an axis the design space does not
// use when missing) takes its ordering and names.
void ApplyFEADesignAxes(TFontContainer& aFont, const std::vector<TFEADesignAxis>& aAxes);

}  // namespace vf
