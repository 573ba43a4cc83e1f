// Translation files (the user-interface texts of a language): the bytes
// decoded by their byte-order mark, every line split into its element,
// property and text, and every element looked up again by its key.
#include <cstdlib>
#include <string_view>

#include "foundation/translationfiles.h"
#include "fuzzinput.h"

VF_FUZZ_TARGET(translation)(const uint8_t* aData, size_t aSize) {
  return vf::fuzz::Read([&] {
    const auto translation =
        vf::TTranslation::LoadFromBytes(std::string_view(reinterpret_cast<const char*>(aData), aSize));
    for (size_t i = 0; i < translation->Count(); ++i) {
      const vf::TDetailedTranslationItem& item = translation->Item(i);
      if (translation->FindTranslation(item.fElement) != &item) std::abort();
    }
    (void)translation->Description();
    for (int64_t n : {0, 1, 2, 5, 11, 21, 101, -1}) (void)translation->GetPluralFormIndex(n);
  });
}
