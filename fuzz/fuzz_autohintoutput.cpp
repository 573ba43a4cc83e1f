// What ttfautohint writes while it hints a font, as the hinting runner reads
// it: the input's first line is the options file's "extraparams" text, split
// into words; the rest is the program's output, cut into the chunks the pipe
// delivers at each 0 byte, and the run ends with the exit code of the first
// byte and the last chunk as its last output. Progress must stay within
// 0..100.
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/threadex.h"
#include "sfnt/autohintrunner.h"
#include "fuzzinput.h"

namespace {

class TFuzzAutoHintRunner : public vf::TTTFAutoHintRunner {
public:
  using TTTFAutoHintRunner::ApplicationTerminated;
  using TTTFAutoHintRunner::DataReceived;
};

}  // namespace

VF_FUZZ_TARGET(autohintoutput)(const uint8_t* aData, size_t aSize) {
  const std::string input(reinterpret_cast<const char*>(aData), aSize);
  const size_t lineEnd = std::min(input.find('\n'), input.size());
  (void)vf::TTTFAutoHintRunner::SplitParameters(input.substr(0, lineEnd));
  if (lineEnd == input.size()) return 0;
  const uint32_t exitCode = static_cast<uint8_t>(input[lineEnd + 1]);
  auto runner = vf::TThreadEx::New<TFuzzAutoHintRunner>();
  runner->SetOnHintingProgress([](uint8_t aProgress) {
    if (aProgress > 100) std::abort();
  });
  std::string chunk;
  for (size_t at = lineEnd + 2; at <= input.size(); ++at) {
    if (at < input.size() && input[at] != '\0') {
      chunk += input[at];
      continue;
    }
    runner->DataReceived(chunk);
    if (at < input.size()) chunk.clear();
  }
  runner->ApplicationTerminated(exitCode, chunk);
  return 0;
}
