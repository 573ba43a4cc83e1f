/*
 * Publishes one script list through an atomic pointer; release and acquire make its earlier
 * filling visible to readers.
 */
#include "foundation/unicodescript.h"

#include <atomic>

namespace vf {

namespace {
std::atomic<const IUnicodeScripts*> gScripts{nullptr};
}

const IUnicodeScripts* UnicodeScriptsLookup() { return gScripts.load(std::memory_order_acquire); }
void SetUnicodeScriptsLookup(const IUnicodeScripts* aScripts) { gScripts.store(aScripts, std::memory_order_release); }

}  // namespace vf
