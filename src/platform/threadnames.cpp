#include "platform/threadnames.h"

#include <pthread.h>
#include <unistd.h>

namespace vf {

void SetCurrentThreadName(const std::string& aName) {
  pthread_setname_np(pthread_self(), aName.substr(0, 15).c_str());
}

std::string CurrentThreadName() {
  char buf[32] = {};
  pthread_getname_np(pthread_self(), buf, sizeof buf);
  return buf;
}

uint32_t CurrentThreadId() { return static_cast<uint32_t>(gettid()); }

}  // namespace vf
