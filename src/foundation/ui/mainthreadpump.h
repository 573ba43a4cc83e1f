// Lets the Qt event loop run the main thread's queue of synchronized calls.
#pragma once

namespace vf {

// Installs the wake-up hook of the main thread's queue: every call added from
// any thread schedules a pump on the application's event loop. Idempotent.
void InstallMainThreadPump();

}  // namespace vf
