// TVOLTCompiler: the compiler of VOLT project source, over the compiler base
// of the layout languages (featurecode/otlfdcompiler.h). It compiles whole
// projects only; its VOLT options go to the parser. RegisterVOLTImport lets
// the font importer compile the VOLT source a font carries.
#pragma once

#include <memory>

#include "featurecode/otlfdcompiler.h"
#include "featurecode/voltimport.h"
#include "featurecode/voltparser.h"
#include "featurecode/volttokenizer.h"

namespace vf {

class TVOLTCompiler : public TAbstractOTLFCompiler<TVOLTToken> {
public:
  using TAbstractOTLFCompiler<TVOLTToken>::TAbstractOTLFCompiler;

  std::string ClassName() const override { return "TVOLTCompiler"; }

  TVOLTParseOptions fVOLTOptions;

protected:
  std::unique_ptr<TTokenizer<TVOLTToken>> CreateTokenizer() override { return std::make_unique<TVOLTTokenizer>(); }
  std::unique_ptr<TAbstractOTLFParser<TVOLTToken>> CreateParser() override {
    auto parser = std::make_unique<TVOLTParser>(&fTokens, &fOutput);
    parser->fVOLTOptions = fVOLTOptions;
    return parser;
  }
};

// Registers the VOLT compiler with the font importer; once per process.
void RegisterVOLTImport();

}  // namespace vf
