/*
 * Builds the frame the tool panels share: a greyed description over a stretch, which a panel can
 * trade for the whole area. Actions made here carry an image name as a property, and the icons
 * follow later, once an image source is handed in.
 */
#include "ui/glyphedit/toolpanels.h"

#include <QAction>
#include <QIcon>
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

// Auto-fill paints a widget with its palette's Window role, so the frame's Button colour is copied
// into that role. The copy does not follow later palette changes; call this again after a style
// change.
void TToolPanelFrame::ApplyToolbarStyle(QToolBar* aToolBar) {
  QPalette colours = aToolBar->palette();
  colours.setColor(QPalette::Window, palette().color(QPalette::Button));
  aToolBar->setPalette(colours);
  aToolBar->setAutoFillBackground(true);
}

// Call this before adding anything to the layout: the last item is taken to be the constructor's
// stretch and is deleted.
QVBoxLayout* TToolPanelFrame::UseWholeFrame() {
  fDescription->hide();
  auto* frameLayout = static_cast<QVBoxLayout*>(layout());
  frameLayout->setContentsMargins(0, 0, 0, 0);
  frameLayout->setSpacing(0);
  if (QLayoutItem* stretch = frameLayout->takeAt(frameLayout->count() - 1)) delete stretch;
  return frameLayout;
}

// The frame must stay the parent, because SetActionImages finds the actions through findChildren.
QAction* TToolPanelFrame::NewPanelAction(const char* aName, const char* aCaption, const char* aHint,
                                         const char* aImage, bool aCheckable) {
  auto* action = new QAction(QString::fromUtf8(aCaption), this);
  action->setObjectName(QString::fromLatin1(aName));
  if (*aHint) {
    action->setToolTip(QString::fromUtf8(aHint));
    action->setStatusTip(QString::fromUtf8(aHint));
  }
  action->setProperty("imageName", QString::fromLatin1(aImage));
  action->setCheckable(aCheckable);
  return action;
}

// An empty function returns early, so icons set before are kept.
void TToolPanelFrame::SetActionImages(const std::function<QIcon(const std::string& aImageName)>& aImage) {
  if (!aImage) return;
  for (QAction* action : findChildren<QAction*>()) {
    const QString name = action->property("imageName").toString();
    if (!name.isEmpty()) action->setIcon(aImage(name.toStdString()));
  }
}

void TToolPanelFrame::SetImages(const std::function<QIcon(const std::string& aImageName)>& aByName,
                                const std::function<QIcon(int aImageIndex)>& aByIndex) {
  SetActionImages(aByName);
  fImageByIndex = aByIndex;
}

QIcon TToolPanelFrame::ImageByIndex(int aIndex) const { return fImageByIndex ? fImageByIndex(aIndex) : QIcon(); }

}  // namespace vf
