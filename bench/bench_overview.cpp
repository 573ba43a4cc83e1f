// The overview's search over the same font's names, and its all-glyph result set of Noto Sans CJK member 0 (65,535
// glyphs), grouped by advance width and sorted by name, as the glyph list
// does on opening the font. The counter gives the heap the rows and the
// list take (glibc's allocator statistics).
#include <benchmark/benchmark.h>
#include "vfpaths.h"

#include <malloc.h>

#include <memory>
#include <string>

#include "font/fontcontainer.h"
#include "foundation/unicodereferencedata.h"
#include "layout/layoutservices.h"
#include "layout/unicodescripts.h"
#include "sfnt/opentypeimporter.h"
#include "ui/overview/categories.h"
#include "ui/overview/categorycatalogue.h"
#include "ui/overview/glyphlistsorter.h"
#include "ui/overview/resultset.h"
#include "ui/overview/searchquery.h"

namespace vf {
namespace {

const char* kCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

TFontContainer* CJKFont() {
  static std::unique_ptr<TFontContainer> font = [] {
    RegisterLayoutServices();
    LoadUnicodeReferenceData(std::string(VF_BUILD_DATA_DIR) + "/Unicode");
    MutableUnicodeScripts().LoadFromFile(std::string(VF_BUILD_DATA_DIR) + "/Unicode/Scripts.txt");
    auto f = std::make_unique<TFontContainer>();
    TOpenTypeImporter(*f).ImportFromFile(kCJK, 0);
    return f;
  }();
  return font.get();
}

class TAllGlyphs : public TExecutableCategory {
public:
  using TExecutableCategory::TExecutableCategory;
  std::string GetName() const override { return "Glyphs"; }
  bool MatchesGlyph(TGlyphContainer&, bool&) override { return true; }
};

void BM_AllGlyphsGroupedByAdvanceSortedByName(benchmark::State& aState) {
  TFontContainer& font = *CJKFont();
  TAllGlyphs category(nullptr, nullptr);
  size_t heap = 0;
  for (auto _ : aState) {
    const size_t before = mallinfo2().uordblks;
    auto rows = std::make_unique<TResultSet>();
    category.Execute(*rows, font);
    TGlyphListModel list;
    list.SetResultSet(rows.get());
    TGlyphListViewSorter sorter(list);
    sorter.SetSortColumn(TSortColumn::scGlyphName);
    sorter.SetGroupColumn(TGroupColumn::gcAdvanceWidth);
    heap = mallinfo2().uordblks - before;
    benchmark::DoNotOptimize(list.Groups().size());
  }
  aState.counters["rows"] = static_cast<double>(font.Count());
  aState.counters["heap_MB"] = static_cast<double>(heap) / (1024.0 * 1024.0);
}
BENCHMARK(BM_AllGlyphsGroupedByAdvanceSortedByName)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The search category over every name and character: a case-insensitive
// name pattern, counted and executed as the Find panel's list does.
void BM_SearchOverNames(benchmark::State& aState) {
  TFontContainer& font = *CJKFont();
  TSearchCategory search(nullptr, nullptr);
  int32_t found = 0;
  for (auto _ : aState) {
    search.SetQuery(&font, "*99", cAllSearchFields, 0);
    TResultSet rows;
    search.Execute(rows, font);
    found = search.Count();
  }
  aState.counters["found"] = found;
}
BENCHMARK(BM_SearchOverNames)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A full recalculation of the category tree, as after a font-wide change.
void BM_FullTreeRecalculation(benchmark::State& aState) {
  TFontContainer& font = *CJKFont();
  TCategoryManager manager;
  BuildCategoryTree(manager);
  manager.RecalculateCategories(font, true);  // the first pass fills caches (scripts, characters)
  for (auto _ : aState) manager.RecalculateCategories(font, true);
}
BENCHMARK(BM_FullTreeRecalculation)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace vf
