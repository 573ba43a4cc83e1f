#include "ui/glyphedit/toolpanels.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "font/glyphcontainer.h"
#include "foundation/snippets.h"
#include "ui/glyphedit/activeforminfo.h"

namespace vf {

namespace {

const TSnippetRec sMastersPlaceholder{"Panels.MastersPlaceholder", "The font's masters and the glyph's layers."};
const TSnippetRec sMembersPlaceholder{"Panels.MembersPlaceholder", "The components of the selected glyph."};
const TSnippetRec sAnchorsPlaceholder{"Panels.AnchorsPlaceholder", "The anchors of the selected glyph."};
const TSnippetRec sValidationPlaceholder{"Panels.ValidationPlaceholder", "Outline problems of the selected glyphs."};
const TSnippetRec sGlyphPropertiesPlaceholder{"Panels.GlyphPropertiesPlaceholder",
                                              "Metrics, code points and tags of the glyph come here."};
const TSnippetRec sGlyphNameLabel{"Panels.GlyphNameLabel", "Name:"};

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

TFrameMasters::TFrameMasters(QWidget* aParent)
    : TToolPanelFrame(aParent, "FrameMasters1", GetSnippetText(sMastersPlaceholder)) {}
void TFrameMasters::SetData(TActiveFormInfo&, TModelChanges) { CountSetData(); }
void TFrameMasters::LayerChanged(const TBaseLayerInstance*) {}
TFontMaster* TFrameMasters::LayerChange(int) { return nullptr; }

TFrameGlyphMembers::TFrameGlyphMembers(QWidget* aParent)
    : TToolPanelFrame(aParent, "FrameGlyphMember1", GetSnippetText(sMembersPlaceholder)) {}
void TFrameGlyphMembers::SetData(TActiveFormInfo&) { CountSetData(); }

TAnchorManagerFrame::TAnchorManagerFrame(QWidget* aParent)
    : TToolPanelFrame(aParent, "AnchorManagerFrame1", GetSnippetText(sAnchorsPlaceholder)) {}
void TAnchorManagerFrame::SetData(TActiveFormInfo&, bool) { CountSetData(); }

TFrameValidation::TFrameValidation(QWidget* aParent)
    : TToolPanelFrame(aParent, "FrameValidation1", GetSnippetText(sValidationPlaceholder)) {}
void TFrameValidation::SetData(TActiveFormInfo&) { CountSetData(); }

TGlyphPropertiesFrame::TGlyphPropertiesFrame(QWidget* aParent)
    : TToolPanelFrame(aParent, "GlyphPropertiesFrame1", GetSnippetText(sGlyphPropertiesPlaceholder)) {
  auto* form = new QFormLayout();
  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  edName->setEnabled(false);
  form->addRow(QString::fromStdString(GetSnippetText(sGlyphNameLabel)), edName);
  static_cast<QVBoxLayout*>(layout())->insertLayout(0, form);
}

void TGlyphPropertiesFrame::SetData(TActiveFormInfo& aInfo) {
  CountSetData();
  TGlyphContainer* glyph = aInfo.SelectedGlyph();
  edName->setEnabled(glyph != nullptr);
  edName->setText(glyph ? QString::fromStdString(glyph->Name()) : QString());
}

}  // namespace vf
