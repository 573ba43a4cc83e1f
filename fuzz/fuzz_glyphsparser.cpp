// Glyphs source text through the parser into the item tree, once on the
// whole token list and streamed (the glyphs' dictionaries dropped and read
// again on demand), in large batches and small ones (where the
// glyphs' dictionaries are checked on the text itself); all must accept the
// same texts and give the same tree with the same positions. Every value is
// then read through the typed readers.
#include <cstdlib>
#include <string>

#include "featurecode/compileroutput.h"
#include "fuzzinput.h"
#include "interchange/glyphsparser.h"
#include "variation/variationaxes.h"

namespace {

// The tree as text, the dropped dictionaries read again; every value also
// goes through the readers, which may refuse it.
std::string GlyphsFuzzTree(vf::TGlyphsParser& aParser, vf::TGlyphsItem& aItem, const vf::TVariationAxes& aAxes) {
  using namespace vf;
  std::string out = aItem.Debug() + aItem.Key() + "=" + aItem.Value() + "{";
  TGlyphsItem& item = aParser.Expand(aItem);
  fuzz::Read([&] { item.ValueAsInteger(); });
  fuzz::Read([&] { item.ValueAsFloat(); });
  fuzz::Read([&] { item.ValueAsHex(); });
  fuzz::Read([&] { item.ValueAsDate(); });
  fuzz::Read([&] { item.ValueAsColor(); });
  fuzz::Read([&] { item.ValueAsBits(); });
  fuzz::Read([&] { item.AsPanose(); });
  fuzz::Read([&] {
    TVarCoordinates coordinates;
    item.TryValueAsCoordinates(aAxes, coordinates);
  });
  fuzz::Read([&] { item.KeyAsFloat(); });
  (void)item.ValueUncurled();
  (void)item.Info();
  for (const auto& child : item.Children()) out += GlyphsFuzzTree(aParser, *child, aAxes);
  aParser.Collapse(aItem);
  return out + "}";
}

}  // namespace

VF_FUZZ_TARGET(glyphsparser)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  const std::string text(reinterpret_cast<const char*>(aData), aSize);
  const TBaseCompilerOptions options = kDefaultBaseCompilerOptions;
  TCompilerOutput<TGlyphsToken> output(&options);
  TVariationAxes axes;
  for (int i = 0; i < 2; ++i) axes.AddVariationAxis();
  std::string whole, streamed, single;
  bool wholeRead = true, streamedRead = true, singleRead = true;
  try {
    TTokenList<TGlyphsToken> tokens;
    TGlyphsTokenizer().Tokenize(text, tokens);
    TGlyphsParser parser(&tokens, &output);
    parser.ParseTree();
    whole = GlyphsFuzzTree(parser, parser.Root(), axes);
  } catch (const Exception&) {
    wholeRead = false;
  }
  const auto stream = [&](int aBatch, std::string& aTree, bool& aRead) {
    try {
      TGlyphsTokenizer tokenizer;
      tokenizer.Begin(text);
      TGlyphsParser parser(tokenizer, &output, aBatch);
      parser.ParseTree();
      aTree = GlyphsFuzzTree(parser, parser.Root(), axes);
    } catch (const Exception&) {
      aRead = false;
    }
  };
  stream(4096, streamed, streamedRead);
  stream(16, single, singleRead);
  // Streaming changed the tree.
  if (wholeRead != streamedRead || whole != streamed || wholeRead != singleRead || whole != single) std::abort();
  return 0;
}
