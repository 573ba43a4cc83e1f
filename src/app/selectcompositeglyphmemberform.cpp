/*
 * Shows a modal list of a font's glyphs, narrowed by name, tag and anchor filters, and returns the
 * indexes of the glyphs the user picked. The entry function copies the request into the form's
 * fields, calls Initialize and runs the dialog; Initialize fills the filter lists from the font
 * and starts the first query. A change to a filter runs the query again, which replaces the list's
 * results and selects the first glyph. Zoom and caption choices go straight to the application
 * settings, so they last even after Cancel.
 */
#include "app/selectcompositeglyphmemberform.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include <unordered_set>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/tagsettings.h"
#include "foundation/appsettings.h"
#include "foundation/ui/controlhelpers.h"
#include "foundation/ui/guimetrics.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "project/selectedglyphlist.h"
#include "tools/fonttools.h"
#include "ui/overview/categorycatalogue.h"
#include "ui/overview/formposition.h"
#include "ui/overview/resultset.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

constexpr int kFilterGap = 4;

}  // namespace

// The switch has no default, so a compiler can warn when a new style lacks a caption; the last
// return covers a value outside the enumeration.
const char* TSelectCompositeGlyphMemberForm::StyleCaption(TGlyphMemberFormStyle aStyle) {
  switch (aStyle) {
    case TGlyphMemberFormStyle::gmfsCompositeMemberSingle: return "Select Composite Glyph Member";
    case TGlyphMemberFormStyle::gmfsCompositeMemberMultiple: return "Select Composite Glyph Member(s)";
    case TGlyphMemberFormStyle::gmfsColorSelection: return "Select Color Glyph Member";
    case TGlyphMemberFormStyle::gmfsKerningGroup: return "Select Class Members";
    case TGlyphMemberFormStyle::gmfsGlyphsAutoMetrics:
    case TGlyphMemberFormStyle::gmfsTextTool: return "Select Glyphs";
  }
  return "Select Glyphs";
}

int TSelectCompositeGlyphMemberForm::HelpContext() const {
  switch (fStyle) {
    case TGlyphMemberFormStyle::gmfsCompositeMemberSingle:
    case TGlyphMemberFormStyle::gmfsCompositeMemberMultiple: return 139;
    case TGlyphMemberFormStyle::gmfsColorSelection: return 327;
    case TGlyphMemberFormStyle::gmfsKerningGroup: return 336;
    case TGlyphMemberFormStyle::gmfsGlyphsAutoMetrics: return 181;
    case TGlyphMemberFormStyle::gmfsTextTool: return 0;
  }
  return 0;
}

TSelectCompositeGlyphMemberForm::TSelectCompositeGlyphMemberForm(QWidget* aOwner)
    : TQSBaseForm(aOwner), fLayerInstance(std::make_unique<TBaseLayerInstance>()) {
  setObjectName("SelectCompositeGlyphMemberForm");
  setWindowTitle(StyleCaption(fStyle));
  setSizeGripEnabled(true);
  resize(640, 480);
  fGlyphListView = new TChooserGlyphListView(this);
  fGlyphListView->setObjectName("fGlyphListView");
  fGlyphListView->SetMultiSelect(false);
  fGlyphListView->setToolTip(QString());
  edFilter = new QLineEdit(this);
  edFilter->setObjectName("edFilter");
  edFilter->setPlaceholderText("Filter by Name");
  edFilter->setClearButtonEnabled(true);
  cbTagFilter = new QComboBox(this);
  cbTagFilter->setObjectName("cbTagFilter");
  cbTagFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cbAnchorFilter = new QComboBox(this);
  cbAnchorFilter->setObjectName("cbAnchorFilter");
  cbAnchorFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // Laid out from the right: the anchor filter at the edge, the tag filter
  // before it, the text filter taking the rest.
  auto* filters = new QHBoxLayout;
  filters->setSpacing(kFilterGap);
  filters->addWidget(edFilter, 1);
  filters->addWidget(cbTagFilter);
  filters->addWidget(cbAnchorFilter);

  pmCaption = new QMenu(this);
  QMenu* caption = pmCaption->addMenu("Ca&ption");
  miCaptionGlyphName = caption->addAction("&Glyph Name");
  miCaptionGlyphIndex = caption->addAction("&Glyph Index");
  miCaptionCodePoints = caption->addAction("&Code-points");
  // The three actions form no exclusive group. ApplyListSettings sets the three check marks from
  // the stored caption type, which also restores the mark when the user clicks the caption already
  // in use.
  for (QAction* action : {miCaptionGlyphName, miCaptionGlyphIndex, miCaptionCodePoints}) action->setCheckable(true);
  connect(miCaptionGlyphName, &QAction::triggered, this, [this] { SetCaptionType(TGlyphCaptionType::gctGlyphName); });
  connect(miCaptionGlyphIndex, &QAction::triggered, this, [this] { SetCaptionType(TGlyphCaptionType::gctGlyphIndex); });
  connect(miCaptionCodePoints, &QAction::triggered, this, [this] { SetCaptionType(TGlyphCaptionType::gctCodePoint); });
  fGlyphListView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(fGlyphListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& aPos) {
    // A scroll area reports the menu position in viewport coordinates, so the viewport does the
    // mapping to the screen.
    pmCaption->popup(fGlyphListView->viewport()->mapToGlobal(aPos));
  });

  btnOK = CreateDialogButton(this, "&OK", "btnOK", true);
  // Nothing is selected yet; the selection callback and RunQuery enable the button later.
  btnOK->setEnabled(false);
  btnCancel = CreateDialogButton(this, "Cancel", "btnCancel");
  btnHelp = CreateDialogButton(this, "&Help", "btnHelp");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fGlyphListView, 1);
  layout->addLayout(filters);
  layout->addLayout(DialogButtonRow({btnOK, btnCancel, btnHelp}));

  fGlyphListView->OnSelectionChanged = [this](TGlyphListView& aList) { btnOK->setEnabled(aList.SelectedCount() > 0); };
  // A double-click stands for OK, and is held to the same condition as the button.
  fGlyphListView->OnItemDoubleClick = [this](TGlyphListView&, int) {
    if (btnOK->isEnabled()) accept();
  };
  fGlyphListView->OnZoomChanged = [](TGlyphListView& aList) {
    AppSettings().SelectCompositeGridZoom = aList.GridZoomFactor();
    AppSettings().SelectCompositeFontZoom = aList.FontZoomFactor();
  };
  // The text filter queries at each change of its text. The combo boxes use activated, which fires
  // only for a choice by the user, so filling them in Initialize starts no query of its own.
  connect(edFilter, &QLineEdit::textChanged, this, [this] { RunQuery(); });
  connect(cbTagFilter, qOverload<int>(&QComboBox::activated), this, [this] { RunQuery(); });
  connect(cbAnchorFilter, qOverload<int>(&QComboBox::activated), this, [this] { RunQuery(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplySystemFontToControl(this, 0);
  // The caller has not set the fields yet, so this uses the default contour mode; Initialize
  // applies the settings again with the final one.
  ApplyListSettings();
}

// The position is stored only if the form was shown, otherwise an unplaced window would overwrite
// the user's last placement. The destructor is defined here because deleting fLayerInstance needs
// the complete type, which the header only declares.
TSelectCompositeGlyphMemberForm::~TSelectCompositeGlyphMemberForm() {
  if (fPositionRestored) StoreFormPosition(*this, kSelectCompositePositionKey);
}

void TSelectCompositeGlyphMemberForm::showEvent(QShowEvent* aEvent) {
  // Restored at the first show only, so hiding and showing the form again keeps the place where
  // the user has since moved it.
  if (!fPositionRestored) {
    fPositionRestored = true;
    RestoreFormPosition(*this, kSelectCompositePositionKey);
  }
  TQSBaseForm::showEvent(aEvent);
}

void TSelectCompositeGlyphMemberForm::ApplyListSettings() {
  const TAppSettings& s = AppSettings();
  TGlyphListView& list = *fGlyphListView;
  list.BeginUpdate();
  list.SetGlyphDrawMode(static_cast<TGlyphDrawMode>(s.GlyphDrawMode));
  list.SetFilledOutlines(true);
  // A stroke mode requested by the caller takes precedence; for other contour modes the list fills
  // outlines by the alternate or winding rule chosen in the application settings.
  if (fOpenContours == TOpenContours::ocSingleStroke || fOpenContours == TOpenContours::ocDoubleStroke)
    list.SetOpenContours(fOpenContours);
  else
    list.SetGlyphOutlineMode(s.GlyphOutlineFillMode != 0 ? TGlyphOutlineMode::gomFMX_Alternate
                                                         : TGlyphOutlineMode::gomFMX_Winding);
  list.SetGridZoomFactor(s.SelectCompositeGridZoom);
  list.SetFontZoomFactor(s.SelectCompositeFontZoom);
  const auto caption = static_cast<TGlyphCaptionType>(s.SelectCompositeGlyphCaptionType);
  list.SetCaptionType(caption);
  list.SetShowGroupHeaders(false);
  list.EndUpdate();
  miCaptionGlyphName->setChecked(caption == TGlyphCaptionType::gctGlyphName);
  miCaptionGlyphIndex->setChecked(caption == TGlyphCaptionType::gctGlyphIndex);
  miCaptionCodePoints->setChecked(caption == TGlyphCaptionType::gctCodePoint);
}

// The setting is written first because ApplyListSettings reads the caption type back from it, for
// the list and for the menu's check marks.
void TSelectCompositeGlyphMemberForm::SetCaptionType(TGlyphCaptionType aType) {
  AppSettings().SelectCompositeGlyphCaptionType = static_cast<int32_t>(aType);
  ApplyListSettings();
  fGlyphListView->Repaint();
}

// Needs the public fields to be set already. Without a font the combo boxes hold just their
// captions and RunQuery returns at once.
void TSelectCompositeGlyphMemberForm::Initialize() {
  fGlyphListView->SetMultiSelect(fStyle != TGlyphMemberFormStyle::gmfsCompositeMemberSingle);
  setWindowTitle(StyleCaption(fStyle));
  ApplyListSettings();
  fGlyphListView->AssignFont(fFontContainer);
  fLayerInstance->SetLayer(fLayer);
  fGlyphListView->SetLayerInstance(*fLayerInstance);
  cbTagFilter->clear();
  // Entry 0 means no filter, so tag i of the font sits at entry i + 1, an offset RunQuery takes
  // off again.
  cbTagFilter->addItem("Filter by Tag");
  cbAnchorFilter->clear();
  cbAnchorFilter->addItem("Filter by Anchor");
  if (fFontContainer) {
    const TTagSettings& tags = fFontContainer->Tags();
    for (int i = 0; i < tags.Count(); ++i) cbTagFilter->addItem(QString::fromStdString(tags.Items(i).TagDescription()));
    const TAnchorClassList& classes = fFontContainer->GetFeatureSet().AnchorClasses();
    for (int i = 0; i < classes.Count(); ++i) {
      const TAnchorClass& anchorClass = classes[i];
      // Two entries per class, the base side before the mark side. RunQuery works out class and
      // side from the entry's position alone, so this order must not change without changing it
      // there.
      for (const bool mark : {false, true})
        cbAnchorFilter->addItem(QString::fromStdString(anchorClass.fName + " " + anchorClass.TypeName(mark)));
    }
  }
  cbTagFilter->setCurrentIndex(0);
  cbAnchorFilter->setCurrentIndex(0);
  RunQuery();
}

void TSelectCompositeGlyphMemberForm::RunQuery() {
  if (!fFontContainer) return;
  TAlmostAllGlyphCategory category(nullptr, nullptr);
  // The hidden glyphs are turned into a set of pointers for the query, so the order and repeats in
  // fHiddenGlyphs do not matter.
  category.fHiddenGlyphs = std::unordered_set<const TGlyphContainer*>(fHiddenGlyphs.begin(), fHiddenGlyphs.end());
  category.fFilter = edFilter->text().trimmed().toStdString();
  // The caption entry 0 becomes -1, no tag; entry 3 becomes tag 2.
  category.fTagIndex = cbTagFilter->currentIndex() - 1;
  const int anchor = cbAnchorFilter->currentIndex();
  if (anchor >= 1) {
    TAnchorClassList& classes = fFontContainer->GetFeatureSet().AnchorClasses();
    // Undoes the pairing made in Initialize. Entry 3 gives (3 - 1) / 2 = 1 and is odd, so it is
    // the second class with fMark false; entry 4 also gives 1 but is even, so fMark is true.
    const int index = (anchor - 1) / 2;
    // The class count is checked again at query time, because the combo box was filled earlier and
    // the pointer goes into the font's own list.
    if (index < classes.Count()) {
      category.fAnchorClassInfo.fClass = &classes[index];
      category.fAnchorClassInfo.fMark = anchor % 2 == 0;
    }
  }
  auto results = std::make_unique<TResultSet>();
  category.Execute(*results, *fFontContainer);
  fGlyphListView->BeginUpdate();
  fGlyphListView->SetResultSet(std::move(results));
  fGlyphListView->EndUpdate();
  fGlyphListView->SelectFirst();
  // Set directly after the new results are in, so that a filter matching nothing leaves OK
  // disabled.
  btnOK->setEnabled(fGlyphListView->SelectedCount() > 0);
}

std::vector<int32_t> TSelectCompositeGlyphMemberForm::SelectedGlyphIndexes() const {
  std::vector<int32_t> glyphs;
  for (const int item : fGlyphListView->SelectedItems()) {
    TAbstractRowData* data = fGlyphListView->GetRowData(item);
    // Rows without data or without a glyph are skipped, so the result can be shorter than the
    // selection.
    if (data && data->GlyphContainer()) glyphs.push_back(data->GlyphIndex());
  }
  return glyphs;
}

void TSelectCompositeGlyphMemberForm::GetMultiGlyphSelection(TSelectedGlyphList& aGlyphs) const {
  aGlyphs.Clear();
  for (const int32_t glyph : SelectedGlyphIndexes()) aGlyphs.SetSelected(glyph, true);
}

bool ShowSelectCompositeGlyphMemberDialog(QWidget* aOwner, const TCompositeMemberRequest& aRequest,
                                          std::vector<int32_t>& aChosen) {
  // Emptied before any return, so the caller finds no old indexes in aChosen when the answer is
  // false.
  aChosen.clear();
  if (!aRequest.FontContainer) return false;
  TSelectCompositeGlyphMemberForm form(aOwner);
  form.fFontContainer = aRequest.FontContainer;
  form.fLayer = const_cast<TBaseLayer*>(aRequest.Layer);
  form.fOpenContours = aRequest.OpenContours;
  form.fStyle = aRequest.Style;
  // Ids the font does not have are dropped before Items is asked for them.
  for (const int32_t glyph : aRequest.HiddenGlyphs)
    if (aRequest.FontContainer->ValidGlyphId(glyph)) form.fHiddenGlyphs.push_back(aRequest.FontContainer->Items(glyph));
  // Initialize reads the fields set above and runs the first query, so it must follow them and
  // come before exec.
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return false;
  form.Finalize();
  aChosen = form.SelectedGlyphIndexes();
  return true;
}

}  // namespace vf
