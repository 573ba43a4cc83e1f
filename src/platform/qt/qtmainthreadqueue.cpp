/*
 * Connects the queue to Qt through a wake handler that queues ProcessPending on the application
 * object, or does nothing while no such object exists.
 */
#include "platform/qt/qtmainthreadqueue.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/mainthreadqueue.h"

namespace vf {

void InstallQtMainThreadQueue() {
  TMainThreadQueue::SetMainThread();
  TMainThreadQueue::SetWakeHandler([] {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [] { TMainThreadQueue::ProcessPending(); }, Qt::QueuedConnection);
  });
  TMainThreadQueue::ProcessPending();
}

}  // namespace vf
