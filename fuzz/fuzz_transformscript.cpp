// A transform script file through the script reader. A script that reads is
// saved and read again, and must give the same text; the script text
// encoding must give every input back.
#include <cstdlib>
#include <string>

#include "fuzzinput.h"
#include "tools/transformoutline.h"

VF_FUZZ_TARGET(transformscript)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  const std::string bytes(reinterpret_cast<const char*>(aData), aSize);
  if (DecodeScriptText(EncodeScriptText(bytes)) != bytes) std::abort();
  return fuzz::Read([&] {
    TTransformProgram program;
    program.LoadFromText(bytes, "script.xml");
    const std::string saved = program.SaveToText();
    TTransformProgram again;
    again.LoadFromText(saved, "saved.xml");
    if (again.SaveToText() != saved) std::abort();
  });
}
