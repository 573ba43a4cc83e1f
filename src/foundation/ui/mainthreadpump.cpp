/*
 * Connects the main thread's call queue to Qt's event loop: a wake posts a queued ProcessPending
 * to the application object, or does nothing while none exists.
 */
#include "foundation/ui/mainthreadpump.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <atomic>

#include "platform/mainthreadqueue.h"

namespace vf {

void InstallMainThreadPump() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  TMainThreadQueue::SetWakeHandler([] {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [] { TMainThreadQueue::ProcessPending(); }, Qt::QueuedConnection);
  });
}

}  // namespace vf
