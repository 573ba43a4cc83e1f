// The per-user key store file (JSON): every key and value read, then one
// value written, which rewrites the whole store; the rewritten store must
// hold the new value and every value read before.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzzinput.h"
#include "platform/keystore.h"

VF_FUZZ_TARGET(keystore)(const uint8_t* aData, size_t aSize) {
  static const vf::fuzz::TScratchFolder scratch("keystore");
  const std::string file = scratch.WriteFile("keys.json", aData, aSize);
  vf::TKeyStore store(file);
  const std::string key = "Software\\Quillstone\\Vellumforge\\15.0\\Position\\Main Window";
  std::vector<std::string> names = store.ValueNames(key);
  std::vector<std::string> values;
  for (const std::string& name : names) {
    std::string value;
    if (!store.ReadString(key, name, value)) std::abort();
    values.push_back(value);
  }
  if (!store.WriteString(key, "Fuzz", "1")) return 0;
  std::string value;
  if (!store.ReadString(key, "Fuzz", value) || value != "1") std::abort();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] != "Fuzz" && (!store.ReadString(key, names[i], value) || value != values[i])) std::abort();
  return 0;
}
