// Drives the main-thread queue from Qt's event loop: every post schedules a
// drain on the thread of the application object.
#pragma once

namespace vf {

// Call once on the main thread after the application object was created; it
// marks that thread as the main thread and runs what was posted before.
void InstallQtMainThreadQueue();

}  // namespace vf
