// The feature-set tree's rebuild after one structural change, which runs
// after every command of the designer's tree: a generated set of 5,000
// lookups under 100 language systems (10 scripts of 10 languages, each
// language system with its own two features of 25 lookups each) and DejaVu
// Sans, both shown in the tree with their expanded and focused nodes. One
// iteration moves the focused lookup one place in the lookup list (what
// Move Down does) and rebuilds. No peer does this work.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

#include "fontdata/opentypetags.h"
#include "layout/layoutservices.h"
#include "layout/opentypefeatureset.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "font/fontcontainer.h"
#include "ui/designer/tree/featuresettree.h"

namespace {

using namespace vf;

QApplication& FeatureTreeBenchApplication() {
  static int argc = 1;
  static char name[] = "bench_featuresettree";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    RegisterLayoutServices();
    return a;
  }();
  return *app;
}

void GenerateFeatureTreeBenchSet(TOpenTypeFeatureSet& aSet) {
  static const char* const kScripts[] = {"latn", "cyrl", "grek", "arab", "hebr", "deva", "thai", "geor", "armn", "ethi"};
  int lookupNumber = 0;
  for (const char* scriptTag : kScripts) {
    TOpenTypeFeatureScript* script = aSet.AddScript(OTTag(scriptTag));
    for (int l = 0; l < 10; ++l) {
      const std::string languageTag = {static_cast<char>('A' + l), static_cast<char>('A' + l), 'X'};
      TOpenTypeFeatureLanguage* language = aSet.AddLanguage(*script, OTTag(languageTag));
      for (const char* featureTag : {"kern", "liga"}) {
        TOpenTypeFeature* feature = aSet.AddFeature(OTTag(featureTag), false);
        aSet.fFeatures.ForceUniqueName(*feature);
        language->fFeatures.Add(feature);
        for (int k = 0; k < 25; ++k, ++lookupNumber) {
          TAbstractFeatureSetLookup* lookup =
              aSet.AddLookup(featureTag[0] == 'k' ? TLookupKind::lkPairAdjustment : TLookupKind::lkLigature);
          lookup->fName = "Lookup" + std::to_string(lookupNumber);
          lookup->AddSubTable();
          feature->fLookups.Add(lookup);
        }
      }
    }
  }
  aSet.UpdateReferenceCounters();
}

void RunFeatureTreeRebuild(benchmark::State& state, TOpenTypeFeatureSet& aSet) {
  TVirtualKerningFeatureTree tree;
  tree.resize(420, 900);
  tree.show();
  tree.Rebuild(&aSet, true, false);
  tree.SelectFirstLookup();
  TFeatureTreeNode* focused = tree.FocusedNode();
  if (!focused) {
    state.SkipWithError("no lookup node");
    return;
  }
  const int from = aSet.fLookups.IndexOf(tree.fActiveLookup);
  for (auto _ : state) {
    // The structural change: the active lookup moves one place and back.
    const int at = aSet.fLookups.IndexOf(tree.fActiveLookup);
    aSet.fLookups.Move(at, at == from ? at + 1 : from);
    tree.Rebuild(&aSet, true, false);
    QApplication::processEvents();
  }
  state.counters["nodes"] = tree.Nodes().NodeCount();
  state.counters["lookups"] = aSet.fLookups.Count();
  int languages = 0;
  for (const auto& s : aSet.fScripts.Items()) languages += s->fLanguages.Count() + (s->fDefaultLanguage ? 1 : 0);
  state.counters["languages"] = languages;
}

void BM_FeatureTreeRebuildGenerated(benchmark::State& state) {
  FeatureTreeBenchApplication();
  TOpenTypeFeatureSet set;
  GenerateFeatureTreeBenchSet(set);
  RunFeatureTreeRebuild(state, set);
}
BENCHMARK(BM_FeatureTreeRebuildGenerated)->Unit(benchmark::kMillisecond);

void BM_FeatureTreeRebuildDejaVuSans(benchmark::State& state) {
  FeatureTreeBenchApplication();
  TTrueTypeFontManager manager;
  TOpenTypeImporter(manager.FontContainer()).ImportFromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  TOpenTypeFeatureSet& set = manager.FontContainer().GetFeatureSet();
  set.UpdateReferenceCounters();
  RunFeatureTreeRebuild(state, set);
}
BENCHMARK(BM_FeatureTreeRebuildDejaVuSans)->Unit(benchmark::kMillisecond);

}  // namespace
