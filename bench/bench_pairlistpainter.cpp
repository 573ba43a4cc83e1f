// The designer's pair list painted by its glyph painter, DejaVu Sans' letter
// pairs repeated to 1,000, 10,000 and 50,000 items: one repaint of the
// visible rows (a 320 x 900 list scrolled to its middle, rendered into an
// image as the window would). The time per repaint must not grow with the
// item count: only visible rows are drawn, and each glyph picture is drawn
// once and kept. "pictures" is the number of glyph pictures kept after the
// run. No peer draws designer lists.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "layout/glyphclass.h"
#include "layout/layoutservices.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypefeatureset.h"
#include "platform/qt/qtdrawing.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/glyphpainters.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

struct TPairListBench {
  std::unique_ptr<TTrueTypeFontManager> Manager;
  std::vector<std::unique_ptr<TGPOSPair>> Pairs;
};

TPairListBench& PairListBench() {
  static TPairListBench bench = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_pairlistpainter";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    InstallQtDrawing();
    RegisterLayoutServices();
    TPairListBench b;
    b.Manager = std::make_unique<TTrueTypeFontManager>();
    TFontContainer& font = b.Manager->FontContainer();
    TOpenTypeImporter(font).ImportFromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    TOpenTypeFeatureSet& set = font.GetFeatureSet();
    std::vector<TGlyphClass*> letters;
    for (char32_t c = U'A'; c <= U'z'; ++c) {
      TGlyphContainer* glyph = nullptr;
      if (font.GlyphByCodepoint(static_cast<int32_t>(c), glyph)) letters.push_back(set.GlyphClasses().ForceByGlyph(glyph));
    }
    TFontMaster* master = font.FontMasters().DefaultMaster();
    for (int i = 0; i < 50000; ++i) {
      auto pair = std::make_unique<TGPOSPair>(&set, letters[static_cast<size_t>(i) % letters.size()],
                                              letters[static_cast<size_t>(i / 7) % letters.size()]);
      pair->fLayersFirst->ForceMaster(master, false).fValue.fXAdvance = static_cast<int16_t>(i % 3 == 0 ? -40 : i % 3);
      b.Pairs.push_back(std::move(pair));
    }
    return b;
  }();
  return bench;
}

void BM_PairListRepaint(benchmark::State& aState) {
  TPairListBench& bench = PairListBench();
  TFontContainer& font = bench.Manager->FontContainer();
  const int count = static_cast<int>(aState.range(0));
  TGlyphListBox list;
  list.resize(320, 900);
  list.SetItemHeight(40);
  TListBoxGlyphPainterPairGroup painter(&list, &font, font.FontMasters().DefaultMaster());
  std::vector<void*> objects;
  for (int i = 0; i < count; ++i) objects.push_back(bench.Pairs[static_cast<size_t>(i)].get());
  list.SetObjects(objects);
  painter.OnGetPairGroup = [&list](TListBoxGlyphPainterPairGroup&, int aIndex, TGPOSPair*& aPair, bool& aRTL,
                                   bool& aFound) {
    aPair = static_cast<TGPOSPair*>(list.Object(aIndex));
    aRTL = false;
    aFound = aPair != nullptr;
  };
  list.show();
  QApplication::processEvents();
  list.SetItemIndex(count / 2);
  QApplication::processEvents();
  QImage frame(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  list.viewport()->render(&frame);  // the glyph pictures of the first screen
  for (auto _ : aState) {
    list.viewport()->render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
  }
  aState.counters["items"] = count;
  aState.counters["pictures"] = static_cast<double>(painter.GlyphPictureCount());
}
BENCHMARK(BM_PairListRepaint)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vf
