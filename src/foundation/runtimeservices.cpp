/*
 * Start-up glue that claims the main thread, installs the exception handler and then runs the
 * services' initializer procedures.
 */
#include "foundation/runtimeservices.h"

#include "foundation/applicationprogress.h"
#include "foundation/exceptionhandler.h"
#include "foundation/garbagecollector.h"
#include "foundation/logging.h"
#include "foundation/performancemanager.h"
#include "foundation/threadlist.h"
#include "platform/mainthreadqueue.h"

namespace vf {

void RegisterRuntimeServices() {
  TMainThreadQueue::SetMainThread();
  TExceptionHandler::Install();
  // Only the register event is sent here; the same procedures take the event as their argument.
  for (TInitializerProc proc : {&LogCollectorInitializer, &ThreadListInitializer, &PerformanceManagerInitializer,
                                &GarbageCollectorInitializer, &ApplicationProgressInitializer})
    proc(TInitializerEvent::ieRegister);
}

}  // namespace vf
