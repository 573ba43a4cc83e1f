// The text samples file through its reader. Whatever it reads is saved, read
// again and saved again: the two saved forms must be the same bytes. A list
// read from a damaged file may be refused on saving (a text whose lone CRs
// become CR LF can outgrow a string); that is the writer's refusal.
#include <cstdlib>

#include "fuzzinput.h"
#include "tools/textsamples.h"

VF_FUZZ_TARGET(textsamples)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  TReadOnlyMemoryStream stream(aData, static_cast<int64_t>(aSize));
  TTextSamples samples;
  try {
    samples.LoadFromStream(stream);
  } catch (const Exception&) {
    // What was read before the damage stays and is saved below.
  }
  return fuzz::Read([&] {
    TMemoryStream saved;
    samples.SaveToStream(saved);
    saved.SetPosition(0);
    TTextSamples again;
    again.LoadFromStream(saved);
    if (again.Count() != samples.Count() || again.ItemIndex() != samples.ItemIndex()) std::abort();
    TMemoryStream twice;
    again.SaveToStream(twice);
    if (twice.Bytes() != saved.Bytes()) std::abort();
  });
}
