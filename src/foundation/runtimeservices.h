// The runtime's process-wide services in one call for the program's start-up.
#pragma once

namespace vf {

// Marks the calling thread as the main thread, installs the error-report
// handler and registers the runtime services with the unit initializer: log
// collector, thread registry, performance manager, garbage collector and
// application progress. The unit initializer then starts them by priority.
void RegisterRuntimeServices();

}  // namespace vf
