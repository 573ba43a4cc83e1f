// Compiling OTLFD text in a benchmark's timed loop.
#pragma once
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "featurecode/otlfdcompiler.h"
#include "font/fontcontainer.h"

namespace vf::bench {

// Compiles aText against aFont's feature set; on failure the run is marked
// failed with aWhat and the first error, and nothing is returned.
inline std::unique_ptr<TOpenTypeFeatureSet> CompileOTLFDOrSkip(benchmark::State& aState, TFontContainer& aFont,
                                                             const std::string& aText, const std::string& aWhat) {
  TOTLFDCompiler compiler(&aFont.GetFeatureSet());
  compiler.SetBaseOptions(TBaseCompilerOptions());
  std::string error;
  compiler.Output().SetOnMessage([&](TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t, int32_t) {
    if (aLevel == TCompilerMessageLevel::cmlError && error.empty()) error = aMessage;
  });
  std::unique_ptr<TOpenTypeFeatureSet> compiled;
  compiler.CompileFeatureSet(aText, compiled);
  if (!compiled) aState.SkipWithError((aWhat + " did not compile: " + error).c_str());
  return compiled;
}

}  // namespace vf::bench
