// Composite recipe files (the shipped one and the user's copy) read into a
// catalogue: a malformed file ends the load with a warning and keeps the
// recipes read before it; nothing else may escape.
#include <string_view>

#include "project/compositecatalogues.h"
#include "fuzzinput.h"

VF_FUZZ_TARGET(compositedata)(const uint8_t* aData, size_t aSize) {
  vf::TCommonCompositesInstance catalogue;
  catalogue.LoadFromText(std::string_view(reinterpret_cast<const char*>(aData), aSize));
  for (int i = 0; i < catalogue.Count(); ++i) (void)catalogue.GetByGlyphName(catalogue.Get(i).fGlyphName);
  return 0;
}
