#include "ui/glyphedit/glypheditservices.h"

#include <QWidget>

namespace vf {

namespace {
TDMFMX* gDMFMX = nullptr;
}

void EnableControlTree(QWidget* aControl, bool aEnabled) {
  if (!aControl) return;
  aControl->setEnabled(aEnabled);
  // A child that was disabled on its own stays disabled while its parent is;
  // switching every child as well makes the whole tree follow.
  for (QWidget* child : aControl->findChildren<QWidget*>()) child->setEnabled(aEnabled);
}

TDMFMX::TDMFMX(QObject* aOwner) : QObject(aOwner) {
  // The start-up creates it only while there is none.
  if (!gDMFMX) gDMFMX = this;
}

TDMFMX::~TDMFMX() {
  if (gDMFMX == this) gDMFMX = nullptr;
}

TDMFMX* TDMFMX::Instance() { return gDMFMX; }

}  // namespace vf
