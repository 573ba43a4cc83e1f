// User-to-normalized conversion through an axis with seven value maps (the
// path every slider position and instance location takes), and metric
// formula evaluation with a trivial name resolver.
#include <benchmark/benchmark.h>

#include "outline/metricsexpression.h"
#include "variation/variationaxes.h"

namespace {

using namespace vf;

void BM_UserToNormalizedWithMaps(benchmark::State& state) {
  TVariationAxis axis;
  axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
  axis.SetMappingsString("100 100 | 200 150 | 300 260 | 400 400 | 500 480 | 700 720 | 900 900");
  double v = 100, sum = 0;
  for (auto _ : state) {
    sum += axis.UserToNormalized(v);
    v = v >= 900 ? 100 : v + 0.37;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_UserToNormalizedWithMaps);

void BM_MetricFormula(benchmark::State& state) {
  TBasicExpression e(
      [](TBasicExpression&, TExpressionDestination, const std::string&, const std::vector<std::string>& aParams,
         bool& aValid, double& aValue) {
        aValid = true;
        aValue = static_cast<double>(aParams.empty() ? 0 : aParams[0].size());
      },
      TExpressionDestination::edLSB);
  for (auto _ : state) benchmark::DoNotOptimize(e.Process("=round(lsb(n, Bold)*1.2)+max(\"o.sc\", 20)-3"));
}
BENCHMARK(BM_MetricFormula);

}  // namespace
