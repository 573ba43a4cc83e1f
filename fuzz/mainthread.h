// The fuzz targets whose readers report to the main thread (the feature-code
// compilers synchronize their messages) make the fuzzer's thread it, once.
#pragma once

#include "platform/mainthreadqueue.h"

namespace vf::fuzz {

inline void UseAsMainThread() {
  static const bool done = [] {
    TMainThreadQueue::SetMainThread();
    return true;
  }();
  (void)done;
}

}  // namespace vf::fuzz
