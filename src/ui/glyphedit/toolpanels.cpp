#include "ui/glyphedit/toolpanels.h"

#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace vf {

TToolPanelFrame::TToolPanelFrame(QWidget* aParent, const char* aObjectName, const std::string& aDescription)
    : QWidget(aParent) {
  setObjectName(QString::fromLatin1(aObjectName));
  auto* layout = new QVBoxLayout(this);
  fDescription = new QLabel(QString::fromStdString(aDescription), this);
  fDescription->setWordWrap(true);
  fDescription->setEnabled(false);
  layout->addWidget(fDescription);
  layout->addStretch(1);
}

void TToolPanelFrame::ApplyToolbarStyle(QToolBar* aToolBar) {
  QPalette colours = aToolBar->palette();
  colours.setColor(QPalette::Window, palette().color(QPalette::Button));
  aToolBar->setPalette(colours);
  aToolBar->setAutoFillBackground(true);
}

}  // namespace vf
