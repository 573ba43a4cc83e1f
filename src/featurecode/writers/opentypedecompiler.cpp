/*
 * Turns a feature set or a single lookup into feature code by choosing a writer for the requested
 * language, running it once and handing back its text and warnings. Both entry points build a
 * fresh writer through the same factory, so nothing carries over from one call to the next. The
 * warnings are fetched only after the text has been produced, since both come from that same run.
 */
#include "featurecode/writers/opentypedecompiler.h"

#include <memory>

#include "featurecode/writers/feadecompiler.h"
#include "featurecode/writers/otlfddecompiler.h"
#include "featurecode/writers/voltdecompiler.h"
#include "layout/featuresetlookup.h"

namespace vf {

namespace {

constexpr const char* kNotSupported = "# Decompiling not supported";

// The writer of the language; nullptr for a value outside the three.
std::unique_ptr<TAbstractOpenTypeDecompiler> CreateDecompiler(TOpenTypeCompilerType aType,
                                                              TOpenTypeFeatureSet* aFeatureSet,
                                                              const std::string& aFontName,
                                                              const std::string& aCopyright) {
  switch (aType) {
    case TOpenTypeCompilerType::octFEA: return std::make_unique<TFEADecompiler>(aFeatureSet, aFontName, aCopyright);
    case TOpenTypeCompilerType::octOTLFD: return std::make_unique<TOTLFDDecompiler>(aFeatureSet, aFontName, aCopyright);
    case TOpenTypeCompilerType::octVOLT: return std::make_unique<TVOLTDecompiler>(aFeatureSet, aFontName, aCopyright);
  }
  return nullptr;
}

}  // namespace

std::string TOpenTypeDecompiler::DecompileFeatureSet(TOpenTypeCompilerType aType, TOpenTypeFeatureSet& aFeatureSet,
                                                     const std::string& aFontName, const std::string& aCopyright,
                                                     std::string* aWarnings) {
  // Cleared before the writer is chosen, so the early return for an unsupported language does not
  // leave the warnings of an earlier call in the caller's string.
  if (aWarnings) aWarnings->clear();
  std::unique_ptr<TAbstractOpenTypeDecompiler> writer = CreateDecompiler(aType, &aFeatureSet, aFontName, aCopyright);
  if (!writer) return kNotSupported;
  std::string text = writer->DecompileAll();
  // Copied out here because the writer is destroyed when the function returns.
  if (aWarnings) *aWarnings = writer->Warnings();
  return text;
}

std::string TOpenTypeDecompiler::DecompileLookup(TOpenTypeCompilerType aType, TAbstractFeatureSetLookup& aLookup,
                                                 std::string* aWarnings) {
  if (aWarnings) aWarnings->clear();
  std::unique_ptr<TAbstractOpenTypeDecompiler> writer = CreateDecompiler(aType, aLookup.fFeatureSet, "", "");
  if (!writer) return kNotSupported;
  std::string text = writer->DecompileLookup(aLookup);
  if (aWarnings) *aWarnings = writer->Warnings();
  return text;
}

}  // namespace vf
