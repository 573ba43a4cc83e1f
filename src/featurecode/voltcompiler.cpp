#include "featurecode/voltcompiler.h"

#include <mutex>

#include "font/fontcontainer.h"

namespace vf {

namespace {

class TVOLTImport : public IVOLTImport {
public:
  std::unique_ptr<TOpenTypeFeatureSet> CompileProject(const std::string& aText, TFontContainer& aFont,
                                                      TVOLTParseOptions aOptions) override {
    TVOLTCompiler compiler(&aFont.GetFeatureSet());
    compiler.fVOLTOptions = aOptions;
    // Only the messages of a failure matter to an import, and it has no one to tell.
    compiler.SetBaseOptions(TBaseCompilerOptions());
    std::unique_ptr<TOpenTypeFeatureSet> compiled;
    compiler.CompileFeatureSet(aText, compiled);
    return compiled;
  }
};

}  // namespace

void RegisterVOLTImport() {
  static std::once_flag once;
  std::call_once(once, [] { VOLTImportFactory() = [] { return std::make_unique<TVOLTImport>(); }; });
}

}  // namespace vf
