// TFEACompiler: the compiler of FEA text over the compiler base of the layout
// languages (featurecode/otlfdcompiler.h): the FEA tokenizer and a parser
// given the include path, the font its table blocks use and the size of the
// text its budgets grow with.
#pragma once

#include <memory>
#include <string>

#include "featurecode/fea/feaparser.h"
#include "featurecode/otlfdcompiler.h"

namespace vf {

class TFEACompiler : public TAbstractOTLFCompiler<TFEAToken> {
public:
  using TAbstractOTLFCompiler<TFEAToken>::TAbstractOTLFCompiler;

  std::string ClassName() const override { return "TFEACompiler"; }

  std::string fFEAPath;
  TFontContainer* fFontContainer = nullptr;  // may be nil
  // Off: include statements are errors and no file is opened.
  bool fFollowIncludes = true;
  // A script's tokens are read in batches of about this many as it is
  // parsed, and the parser frees those behind it; 0 reads them all first.
  size_t fStreamBatch = 8192;

protected:
  // Comments never reach the grammar.
  std::unique_ptr<TTokenizer<TFEAToken>> CreateTokenizer() override { return std::make_unique<TFEATokenizer>(false); }
  // The parser frees the tokens of the statements behind it.
  size_t StreamBatch() const override { return fStreamBatch; }
  std::unique_ptr<TAbstractOTLFParser<TFEAToken>> CreateParser() override {
    auto parser = std::make_unique<TFEAParser>(&fTokens, &fOutput);
    parser->SetFEAPath(fFEAPath);
    parser->SetFontContainer(fFontContainer);
    parser->SetSourceSize(fInputSize);
    parser->SetFollowIncludes(fFollowIncludes);
    return parser;
  }
};

}  // namespace vf
