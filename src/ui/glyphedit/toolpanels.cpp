#include "ui/glyphedit/toolpanels.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "font/glyphcontainer.h"
#include "foundation/snippets.h"
#include "ui/glyphedit/activeforminfo.h"

namespace vf {

namespace {

const TSnippetRec sAnchorsPlaceholder{"Panels.AnchorsPlaceholder", "The anchors of the selected glyph."};

}  // namespace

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

TAnchorManagerFrame::TAnchorManagerFrame(QWidget* aParent)
    : TToolPanelFrame(aParent, "AnchorManagerFrame1", GetSnippetText(sAnchorsPlaceholder)) {}
void TAnchorManagerFrame::SetData(TActiveFormInfo&, bool) { CountSetData(); }

}  // namespace vf
