// TFontTables: the ordered list of table objects an importer or exporter works
// on, kept in ascending binary tag order (capitals before small letters), at
// most one table per tag. TPreferredTableOffsetOrder: the order in which the
// writers lay the table data out while the directory stays in list order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fonttable.h"

namespace vf {

// Raises FontException "Creating Fonttable <class> with tag <tag>" unless
// aTable was created for aOwnTag; table classes call it in their constructor.
void CheckTableTag(const TFontTable& aTable, const TTag& aOwnTag);
// Runs aRead, turning a read past the end of the data into FontException
// "The <tag> table is cut short.".
void ReadTableData(const TTag& aTableTag, const std::function<void()>& aRead);

struct TPreferredTableOffsetOrderItem {
  TFontTable* FontTable = nullptr;  // not owned
  uint16_t OffsetTableIndex = 0;    // the table's index in TFontTables
};

class TPreferredTableOffsetOrder : public TObjectEx {
public:
  void Add(const TPreferredTableOffsetOrderItem& aItem) { fItems.push_back(aItem); }
  void Clear() { fItems.clear(); }
  const TPreferredTableOffsetOrderItem& Get(int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)); }
  int Count() const { return static_cast<int>(fItems.size()); }

private:
  std::vector<TPreferredTableOffsetOrderItem> fItems;
};

class TFontTables : public TObjectEx {
public:
  TFontTables() = default;
  TFontTables(const TFontTables&) = delete;
  TFontTables& operator=(const TFontTables&) = delete;
  ~TFontTables() override;

  // Inserts in tag order; a tag already present raises FontException
  // "Table <tag> already exists!" and the list keeps its tables (aTable is
  // freed).
  void Add(std::unique_ptr<TFontTable> aTable);
  // Tags are compared padded to four characters: "CFF" finds "CFF ".
  TFontTable* TableByName(const TTag& aTableTag) const;
  void DeleteTableByName(const TTag& aTableTag);
  // Hands the table over to the caller; empty when absent.
  std::unique_ptr<TFontTable> ExtractTableByName(const TTag& aTableTag);
  void Delete(int aIndex);
  std::unique_ptr<TFontTable> Extract(int aIndex);
  TFontTable* Get(int aIndex) const { return fTables.at(static_cast<size_t>(aIndex)).get(); }
  int Count() const { return static_cast<int>(fTables.size()); }
  void Clear();
  void RemoveEmptyTables();

  // Rebuilds the preferred order: the tables named by aOrder (exact,
  // blank-padded four-character texts) in that order, each once, then the
  // others in list order.
  void InitialisePreferredTableOffsetOrder(const std::vector<std::string>& aOrder);
  const TPreferredTableOffsetOrder& PreferredTableOffsetOrder() const { return fPreferredOrder; }

private:
  int IndexOf(const TTag& aTableTag) const;

  std::vector<std::unique_ptr<TFontTable>> fTables;
  TPreferredTableOffsetOrder fPreferredOrder;
};

}  // namespace vf
