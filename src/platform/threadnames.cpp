#include "platform/threadnames.h"

#include <pthread.h>
#include <unistd.h>

namespace vf {

void SetCurrentThreadName(const std::string& aName) {
  // The system keeps 15 bytes; the cut never ends inside a UTF-8 sequence.
  size_t cut = aName.size() < 15 ? aName.size() : 15;
  if (cut < aName.size())
    while (cut > 0 && (static_cast<unsigned char>(aName[cut]) & 0xC0) == 0x80) --cut;
  pthread_setname_np(pthread_self(), aName.substr(0, cut).c_str());
}

std::string CurrentThreadName() {
  char buf[32] = {};
  pthread_getname_np(pthread_self(), buf, sizeof buf);
  return buf;
}

uint32_t CurrentThreadId() { return static_cast<uint32_t>(gettid()); }

}  // namespace vf
