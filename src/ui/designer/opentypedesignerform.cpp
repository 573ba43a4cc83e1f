/*
 * Runs the OpenType layout designer: a modal window that edits a feature set handed to it, with a
 * feature tree, one editor page per group of lookup kinds, a preview and a variation panel. A
 * choice in the tree sets fActiveLookup, then fActiveLookupSub, and SelectEditorPage hands both to
 * the pages' active data. Edits run between BeginUpdate and EndUpdate, whose outermost end
 * refreshes the page and, after a change, the preview. A second bracket, BeginLookupChange,
 * silences the list painters while lookups are replaced. Initialize must follow construction
 * before the window is shown; Finalize comes after it closes.
 */
#include "ui/designer/opentypedesignerform.h"

#include "ui/codeeditor/codeeditorform.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

#include "featurecode/opentypefeaturebuilder.h"
#include "featurecode/writers/opentypedecompiler.h"
#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/stagedlayoutdata.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/opentypetags.h"
#include "foundation/appsettings.h"
#include "foundation/format.h"
#include "foundation/snippets.h"
#include "foundation/textconv.h"
#include "foundation/progressthread.h"
#include "foundation/ui/progressdialog.h"
#include "tools/fonttools.h"
#include "tools/opticalmetrics.h"
#include "layout/featureparams.h"
#include "layout/featuresetlookup.h"
#include "layout/featurevariations.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubsimpleitem.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "platform/files.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "ui/codeeditor/opentypedesignersettingsform.h"
#include "ui/designer/activechaineddata.h"
#include "ui/designer/activedata.h"
#include "ui/designer/anchormanagerform.h"
#include "ui/designer/designerchainpage.h"
#include "ui/designer/activemarkdata.h"
#include "ui/designer/activereversedata.h"
#include "ui/designer/activesimpledata.h"
#include "ui/designer/activesingledata.h"
#include "ui/designer/designermarkpage.h"
#include "ui/designer/designerpages.h"
#include "ui/designer/designerreversepage.h"
#include "ui/designer/designersimplepage.h"
#include "ui/designer/designersinglepage.h"
#include "ui/designer/designerparampages.h"
#include "ui/designer/opentypedesignerproofingform.h"
#include "ui/designer/opentypedesignersearchform.h"
#include "layout/featuresetexplorer.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/contextlookupbase.h"
#include "ui/designer/designerpreview.h"
#include "ui/designer/editarea.h"
#include "foundation/ui/qscpaintbox.h"
#include "ui/designer/designertarget.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/glyphpainters.h"
#include "ui/designer/kerning/autokernform.h"
#include "ui/designer/kerning/classmanagerform.h"
#include "ui/designer/kerning/featuresettingsform.h"
#include "ui/designer/kerning/kerningdialogs.h"
#include "ui/designer/kerning/opticalkerningthread.h"
#include "ui/designer/tree/featuresetitemdialogs.h"
#include "ui/designer/tree/featuresettree.h"
#include "ui/designer/tree/featuresframe.h"
#include "ui/designer/uvsform.h"
#include "ui/glyphedit/variationbox.h"
#include "ui/overview/formposition.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

const TSnippetRec sDialogsConfirmCloseCaption{"Dialogs.ConfirmCloseCaption", "Confirm close"};
const TSnippetRec sDialogsConfirmCloseMessage{"Dialogs.ConfirmCloseMessage",
                                              "Are you sure you want to close this dialog without saving changes?"};

constexpr const char* cDesignerPositionName = "OTLD";
// Splitters limit their panels to 120 pixels up to a third of the window.
constexpr int cDesignerMinPanel = 120;

// The zoom box is filled from this table in order, and a chosen row's index picks the factor here.
// Row 6, "50%", gives 0.5, so a new entry needs its text and its factor to agree.
const std::pair<const char*, double> cZoomChoices[] = {
    {"5%", 0.05}, {"10%", 0.1}, {"15%", 0.15}, {"20%", 0.2},   {"25%", 0.25},  {"35%", 0.35},
    {"50%", 0.5}, {"75%", 0.75}, {"100%", 1},  {"200%", 2},    {"400%", 4},    {"1000%", 10}};

std::string DesignerPositionKey() { return std::string(kPositionKeyBase) + cDesignerPositionName; }

QString DesignerText(const std::string& aText) { return QString::fromStdString(aText); }

// "n subtable" with "s" appended unless n is 1.
std::string PluralText(const std::string& aWord, int aCount) {
  return std::to_string(aCount) + " " + aWord + (aCount == 1 ? "" : "s");
}

}  // namespace

// --- zoom texts

std::string ZoomFactorText(double aFactor) {
  // Group separators are left out so that large zooms stay plain digits. Factors from 9.99 up show
  // no decimals: 10 gives "1000%", while 0.5 gives "50.00%" with the decimal sign of the user's
  // locale.
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  const double percent = aFactor * 100;
  const QString number = aFactor >= 9.99 ? locale.toString(percent, 'f', 0) : locale.toString(percent, 'f', 2);
  return (number + QStringLiteral("%")).toStdString();
}

// The result is the number as typed, in percent: "50%" and "50" both give 50, and the caller
// divides by 100. Negative, infinite or unreadable text returns false and leaves aFactor as it
// was.
bool ZoomFactorFromText(const std::string& aText, double& aFactor) {
  QString text = DesignerText(Trim(aText));
  if (text.endsWith(QLatin1Char('%'))) text.chop(1);
  bool ok = false;
  const QLocale locale;
  double value = locale.toDouble(text.trimmed(), &ok);
  if (!ok) value = -1;
  if (value < 0 || !std::isfinite(value)) return false;
  aFactor = value;
  return true;
}

// --- creation

TOpenTypeDesignerFrm::TOpenTypeDesignerFrm(QWidget* aOwner, TOpenTypeFeatureSet& aFeatureSet,
                                           TTrueTypeFontManager& aFontManager, TDesignerShellHooks aHooks)
    : TQSBaseForm(aOwner),
      fFontManager(aFontManager),
      fFontContainer(aFontManager.FontContainer()),
      fFeatureSet(aFeatureSet),
      fHooks(std::move(aHooks)),
      fBaseLayerInstance(std::make_unique<TBaseLayerInstance>()) {
  // The order here matters. The base layer is set before the active data, the active data exist
  // before CreateControls binds the editor pages to them, and the pages exist before the painters
  // attach to their lists. The proofing and search windows come after the preview, whose callbacks
  // lead to them.
  setObjectName("OpenTypeDesignerForm");
  setWindowTitle(DesignerText("OpenType Designer - " + fFontManager.Project().Name()));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setSizeGripEnabled(true);
  resize(1120, 780);
  TFontMaster* master = fFontContainer.FontMasters().DefaultMaster();
  fBaseLayerInstance->SetLayer(master);
  fActiveGPOSSingle = std::make_unique<TActiveGPOSSingleData>(master);
  fActiveGPOSPair = std::make_unique<TActiveGPOSPairData>(master);
  fActiveGPOSMark = std::make_unique<TActiveGPOSMarkData>(master);
  // The mark data work on the anchor classes of the edited set itself, by address, so the set has
  // to outlive the window.
  fActiveGPOSMark->fAnchorClasses = &fFeatureSet.AnchorClasses();
  fActiveChain = std::make_unique<TActiveChainedContextData>(master);
  fActiveGSUBSimple = std::make_unique<TActiveGSUBSimpleData>(master);
  fActiveReverse = std::make_unique<TActiveGSUBReverseData>(master);
  CreateControls();
  SetMainPage(tsDesign);
  FillMasters();
  // A font that is not variable has no masters list and no sliders (the
  // splitter hides its handle with them).
  if (!fFontContainer.IsVariable()) pnlVariations->hide();
  // The tree's callbacks are set once the pages and the preview they reach have been made.
  HookTreeEvents();
  CreatePainters();
  fProofing = std::make_unique<TOpenTypeDesignerProofingForm>(this, *fBaseLayerInstance, fFontManager);
  fProofing->setWindowTitle(DesignerText("OpenType Layout Feature Proofing - " + fFontManager.Project().Name()));
  // A node chosen in the proofing window takes the same way as one chosen in the preview: it ends
  // in GoToDebugNode and moves the tree and the pages.
  fProofing->fDebugDataOnSelectItem = [this](const TOTLFDebugBase* aNode) { SelectProofingItem(aNode); };
  fProofing->fDebugDataOnSetBreakPoint = [this](const TOTLFDebugBase* aNode) { SetProofingBreakPoint(aNode); };
  fProofing->fOnHoverGlyph = [](QWidget& aControl, double aX, double aY, TGlyphRun& aRun) {
    UpdateHoverGlyph(aControl, aX, aY, aRun);
  };
  // The preview hands both runs over; the window catches up when shown.
  fPreview->OnUpdateGlyphRunComplete = [this](TGlyphRun& aRun) { fProofing->UpdateGlyphRunComplete(&aRun); };
  fPreview->OnUpdateGlyphRunBreakPoint = [this](TGlyphRun& aRun) { fProofing->UpdateGlyphRunBreakPoint(&aRun); };
  fSearch = std::make_unique<TOpenTypeDesignerSearchForm>(this, fFeatureSet, fFontManager);
  fSearch->fExplorerDataOnSelectItem = [this](const TOTLFExplorerBase* aNode) { GoToExplorerNode(aNode); };
  // Each time the preview reports an explorer update, the search window rebuilds its view. The
  // destructor takes this callback off before it frees the search window.
  fPreview->OnUpdateExplorer = [this] { fSearch->UpdateExplorer(); };
  fGUISettings.Load();
  // The window's place as the user left it, inside a screen's work area.
  RestoreFormPosition(*this, DesignerPositionKey(), true);
  setAcceptDrops(true);
}

TOpenTypeDesignerFrm::~TOpenTypeDesignerFrm() {
  // Place and panel sizes are read while the widgets still exist; Qt deletes the child widgets
  // after this body has run.
  StoreFormPosition(*this, DesignerPositionKey(), true);
  StoreLayout();
  // Preview settings are stored only after Initialize got as far as loading them. Otherwise a
  // window that failed to open would overwrite the user's saved choices with empty ones.
  if (fReadyToRock) fPreview->StoreSettings();
  // The preview is a child widget and lives on until the base class is destroyed, so it must lose
  // its way to the search window before that window goes.
  fPreview->OnUpdateExplorer = nullptr;
  fSearch.reset();
  fProofing.reset();
  // The painters leave their lists before the lists go.
  fPairPainter.reset();
  fSinglePainter.reset();
  fMarkPainterLeft.reset();
  fMarkPainterRight.reset();
  fChainPainterBacktrack.reset();
  fChainPainterBacktrackExcl.reset();
  fChainPainterInput.reset();
  fChainPainterInputExcl.reset();
  fChainPainterLookahead.reset();
  fChainPainterLookaheadExcl.reset();
  fRevChainPainterBacktrack.reset();
  fRevChainPainterLookahead.reset();
  fSubSinglePainter.reset();
}

// Builds the widget tree from the outside in: the content splitter holds the tree and main pages
// above and the preview below, with the buttons under it. Page indexes in both stacks come from
// the order of the addWidget calls, and the rest of the class switches pages by those numbers.
void TOpenTypeDesignerFrm::CreateControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  splContent = new QSplitter(Qt::Vertical, this);
  splContent->setObjectName("splContent");
  splTop = new QSplitter(Qt::Horizontal, splContent);
  splTop->setObjectName("splTop");
  pnlLeft = new QWidget(splTop);
  pnlLeft->setObjectName("pnlLeft");
  auto* left = new QVBoxLayout(pnlLeft);
  left->setContentsMargins(0, 0, 0, 0);
  FeaturesFrame1 = new TFeaturesFrame(pnlLeft);
  FeaturesFrame1->setObjectName("FeaturesFrame1");
  left->addWidget(FeaturesFrame1);
  pnlRight = new QWidget(splTop);
  pnlRight->setObjectName("pnlRight");
  auto* right = new QVBoxLayout(pnlRight);
  right->setContentsMargins(0, 0, 0, 0);
  pcMain = new QStackedWidget(pnlRight);
  pcMain->setObjectName("pcMain");
  right->addWidget(pcMain);
  splTop->addWidget(pnlLeft);
  splTop->addWidget(pnlRight);
  splTop->setStretchFactor(0, 0);
  splTop->setStretchFactor(1, 1);
  // These are starting sizes. RestoreLayout replaces them on the first show when a saved layout
  // exists.
  splTop->setSizes({320, 800});

  // pcMain: 0 nothing, 1 the visual designer, 2 to 4 the feature parameter
  // pages, 5 the feature variations.
  auto placeholder = [this](const char* aName, const char* aText) {
    auto* page = new QWidget(pcMain);
    page->setObjectName(aName);
    auto* box = new QVBoxLayout(page);
    auto* label = new QLabel(aText, page);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    box->addWidget(label);
    pcMain->addWidget(page);
  };
  // An empty first page takes index 0, so the visual designer, added next, gets index 1.
  placeholder("tsMainNone", "");
  tsDesignPage = new QWidget(pcMain);
  tsDesignPage->setObjectName("tsDesign");
  auto* design = new QVBoxLayout(tsDesignPage);
  design->setContentsMargins(0, 0, 0, 0);
  design->addWidget(CreateFlagsRow(tsDesignPage));
  pcEditor = new QStackedWidget(tsDesignPage);
  pcEditor->setObjectName("pcEditor");
  design->addWidget(pcEditor, 1);
  pcMain->addWidget(tsDesignPage);
  // The parameter pages know nothing of this class; the context gives them the set, the font and
  // callbacks. They use the feature bracket, whose count is separate from the lookup brackets, so
  // it neither refreshes the lookup page nor rebuilds the preview.
  TParamPageContext context;
  context.fFeatureSet = &fFeatureSet;
  context.fFontContainer = &fFontContainer;
  context.fBeginUpdateFeature = [this] { BeginUpdateFeature(); };
  context.fEndUpdateFeature = [this] { EndUpdateFeature(); };
  context.fIsUpdatingFeature = [this] { return IsUpdatingFeature(); };
  // A changed variation can alter the tree's texts as well as the shaping, so both are brought up
  // to date.
  context.fVariationEdited = [this] {
    Tree().viewport()->update();
    RebuildPreview();
  };
  fSizePage = new TFeatureParamSizePage(pcMain, context);
  fStylisticSetPage = new TFeatureParamStylisticSetPage(pcMain, context);
  fCharacterVariantPage = new TFeatureParamCharacterVariantPage(pcMain, context);
  fVariationPage = new TFeatureVariationPage(pcMain, context);
  // The order of this list fixes the indexes 2 to 5 that FeatureChanged and VariationChanged
  // switch to.
  for (QWidget* page : std::initializer_list<QWidget*>{fSizePage, fStylisticSetPage, fCharacterVariantPage, fVariationPage})
    pcMain->addWidget(page);

  // The editor pages.
  auto* none = new QWidget(pcEditor);
  // The empty page is the one shown when no subtable is active; it must be added first, ahead of
  // the real pages.
  none->setObjectName("tsNone");
  pcEditor->addWidget(none);
  // Each page keeps a reference to its active data object. The data belong to this window, and the
  // page reads the chosen lookup and subtable through them.
  fPages[tsSingle] = new TDesignerSinglePage(*fActiveGPOSSingle, pcEditor);
  fPages[tsPair] = new TDesignerPairPage(*fActiveGPOSPair, pcEditor);
  fPages[tsMarkToBase] = new TDesignerMarkPage(*fActiveGPOSMark, pcEditor);
  fPages[tsChainedContext] = new TDesignerChainPage(*fActiveChain, pcEditor);
  fPages[tsSimple] = new TDesignerSimplePage(*fActiveGSUBSimple, *this, pcEditor);
  fPages[tsRevChainContext] = new TDesignerReversePage(*fActiveReverse, *this, pcEditor);
  // Adding the pages by their index keeps the stack position equal to the index in fPages. Code
  // elsewhere uses the same number for both.
  for (int i = tsSingle; i <= tsRevChainContext; ++i) {
    pcEditor->addWidget(fPages[i]);
    // A page wraps its own edits in this. The flag is false, so the page is refreshed but the
    // preview is rebuilt only if a bracket nested inside reports a change.
    fPages[i]->fUpdate = [this](const std::function<void()>& aEdit) {
      BeginUpdate();
      try {
        aEdit();
      } catch (...) {
        EndUpdate(false);
        throw;
      }
      EndUpdate(false);
    };
    // Mouse presses go to a list's viewport, not to the list, so the filter sits there.
    // eventFilter finds the list again as the viewport's parent.
    for (TGlyphListBox* list : fPages[i]->Lists()) list->viewport()->installEventFilter(this);
  }
  static_cast<TDesignerChainPage*>(fPages[tsChainedContext])->ConnectDesigner(*this);
  {
    auto* pair = static_cast<TDesignerPairPage*>(fPages[tsPair]);
    // True while the window itself fills the controls. The page asks this before it treats a
    // control's signal as an edit by the user.
    pair->fIsBusy = [this] { return fIsUpdating || IsUpdatingView(); };
    pair->fOnAddPair = [this] { AddPairClick(); };
    pair->fFindGlyph = [this](const std::string& aText) { return FilterGlyph(aText); };
  }
  CreatePositioningPageHooks();

  // The glyph picture the lookup pages share (its drawing is the edit area's).
  pnlEditArea = new QWidget(tsDesignPage);
  pnlEditArea->setObjectName("pnlEditArea");
  auto* area = new QGridLayout(pnlEditArea);
  area->setContentsMargins(0, 0, 0, 0);
  area->setSpacing(0);
  pbKerningMark = new TQscPaintBox(pnlEditArea);
  pbKerningMark->setObjectName("pbKerningMark");
  pbKerningMark->setFocusPolicy(Qt::NoFocus);
  pbKerningMark->setMinimumSize(120, 120);
  ScrollBarWidth = new QScrollBar(Qt::Horizontal, pnlEditArea);
  ScrollBarWidth->setObjectName("ScrollBarWidth");
  ScrollBarHeight = new QScrollBar(Qt::Vertical, pnlEditArea);
  ScrollBarHeight->setObjectName("ScrollBarHeight");
  area->addWidget(pbKerningMark, 0, 0);
  area->addWidget(ScrollBarHeight, 0, 1);
  area->addWidget(ScrollBarWidth, 1, 0);
  // The edit area draws into the paint box and reads both scroll bars by reference, so these three
  // are made first.
  fEditArea = new TDesignerEditArea(*this, *pbKerningMark, *ScrollBarWidth, *ScrollBarHeight);
  // There is one picture for all pages. It stays hidden until SelectEditorPage moves it into the
  // page that needs it.
  pnlEditArea->hide();

  splContent->addWidget(splTop);
  splContent->addWidget(CreatePreviewPanel(splContent));
  splContent->setStretchFactor(0, 1);
  splContent->setStretchFactor(1, 0);
  splContent->setSizes({560, 150});
  layout->addWidget(splContent, 1);
  layout->addWidget(CreateButtons(this));

  // Splitters: 120 pixels up to a third of the window; a panel dragged under
  // half the minimum closes.
  auto limit = [this](QSplitter* aSplitter, int aPanel, int aMinimum) {
    // Works on splitters with two panels, where 1 - aPanel is the other one. In a window 1120 wide
    // with a minimum of 120, a panel dragged to 50 closes, 80 becomes 120 and 500 becomes 373; the
    // other panel takes the rest, so the total stays the same.
    connect(aSplitter, &QSplitter::splitterMoved, this, [this, aSplitter, aPanel, aMinimum] {
      QList<int> sizes = aSplitter->sizes();
      if (aPanel >= sizes.size()) return;
      const int total = sizes[0] + sizes[1];
      const int maximum = std::max(aMinimum, width() / 3);
      int size = std::min(sizes[aPanel], maximum);
      if (size < aMinimum) size = size < aMinimum / 2 ? 0 : aMinimum;
      // Sizes within the limits are left alone, so an ordinary drag is not set a second time.
      if (size == sizes[aPanel]) return;
      sizes[aPanel] = size;
      sizes[1 - aPanel] = total - size;
      aSplitter->setSizes(sizes);
    });
  };
  // The tree panel has a minimum of 0: it may be dragged to any small width and has only the upper
  // limit.
  limit(splTop, 0, 0);
  limit(splContent, 1, cDesignerMinPanel);
  for (int i : {static_cast<int>(tsSingle), static_cast<int>(tsPair), static_cast<int>(tsMarkToBase),
                static_cast<int>(tsSimple)})
    if (auto* splitter = fPages[i]->findChild<QSplitter*>()) limit(splitter, 0, cDesignerMinPanel);

  tmrOpenFiles = new QTimer(this);
  tmrOpenFiles->setObjectName("tmrOpenFiles");
  // The timer fires once for each start. It lets a drop event return to the system that delivered
  // it before the modal code editor opens.
  tmrOpenFiles->setSingleShot(true);
  tmrOpenFiles->setInterval(50);
  connect(tmrOpenFiles, &QTimer::timeout, this, [this] { OpenFileTimer(); });
}

// Builds three rows: the subtable choice, the lookup flags, and the mark filter with the toolbar.
// The controls act through ApplyLookupFlags, LookupSubChanged and SetZoomFactor; showing a
// lookup's state in them is the work of RefreshActivePage.
QWidget* TOpenTypeDesignerFrm::CreateFlagsRow(QWidget* aParent) {
  pnlVisualDesignerTop = new QWidget(aParent);
  pnlVisualDesignerTop->setObjectName("pnlVisualDesignerTop");
  auto* rows = new QVBoxLayout(pnlVisualDesignerTop);
  rows->setContentsMargins(0, 0, 0, 4);
  auto* first = new QHBoxLayout;
  lblSubtables = new QLabel("Subtable", pnlVisualDesignerTop);
  lblSubtables->setObjectName("lblSubtables");
  cmbSubTable = new QComboBox(pnlVisualDesignerTop);
  cmbSubTable->setObjectName("cmbSubTable");
  cmbSubTable->setMinimumContentsLength(16);
  cmbSubTable->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  spbManageSubtables = new QPushButton("Manage subtables", pnlVisualDesignerTop);
  spbManageSubtables->setObjectName("spbManageSubtables");
  btnClearSubtable = new QPushButton("Clear Subtable", pnlVisualDesignerTop);
  btnClearSubtable->setObjectName("btnClearSubtable");
  tbMain = new QToolBar(pnlVisualDesignerTop);
  tbMain->setObjectName("tbMain");
  tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
  edZoomFactor = new QComboBox(tbMain);
  edZoomFactor->setObjectName("edZoomFactor");
  edZoomFactor->setEditable(true);
  // Typed zooms must not become rows of the list, because a row's index is used as an index into
  // cZoomChoices.
  edZoomFactor->setInsertPolicy(QComboBox::NoInsert);
  for (const auto& [text, factor] : cZoomChoices) edZoomFactor->addItem(text);
  edZoomFactor->setMinimumContentsLength(7);
  tbMain->addWidget(edZoomFactor);
  acZoom = tbMain->addAction("Zoom");
  acZoom->setObjectName("acZoom");
  acZoomReset = tbMain->addAction("Reset Zoom");
  acZoomReset->setObjectName("acZoomReset");
  acZoomAnchor = tbMain->addAction("Center to anchor");
  acZoomAnchor->setObjectName("acZoomAnchor");
  tbMain->addSeparator();
  acClassManager = tbMain->addAction("&Class Manager");
  acClassManager->setObjectName("acClassManager");
  acCodeEditor = tbMain->addAction("&Code Editor");
  acCodeEditor->setObjectName("acCodeEditor");
  acAnchorCloud = tbMain->addAction("Anchor Cloud");
  acAnchorCloud->setObjectName("acAnchorCloud");
  acAnchorCloud->setCheckable(true);
  acSettings = tbMain->addAction("&Settings");
  acSettings->setObjectName("acSettings");
  first->addWidget(lblSubtables);
  first->addWidget(cmbSubTable, 1);
  first->addWidget(spbManageSubtables);
  first->addWidget(btnClearSubtable);
  rows->addLayout(first);

  auto* second = new QHBoxLayout;
  auto box = [this](QCheckBox*& aBox, const char* aName, const char* aCaption) {
    aBox = new QCheckBox(aCaption, pnlVisualDesignerTop);
    aBox->setObjectName(aName);
    // The signal is clicked, not toggled: setChecked does not emit it, so showing a lookup's flags
    // in the boxes does not write them back.
    connect(aBox, &QCheckBox::clicked, this, [this] { ApplyLookupFlags(); });
  };
  box(cbRightToLeft, "cbRightToLeft", "&Right to Left");
  box(cbIgnoreBase, "cbIgnoreBase", "Ignore &Base Glyphs");
  box(cbIgnoreLigatures, "cbIgnoreLigatures", "Ignore &Ligatures");
  box(cbIgnoreMarks, "cbIgnoreMarks", "Ignore &Marks");
  lblProcessMarks = new QLabel("Process Marks:", pnlVisualDesignerTop);
  lblProcessMarks->setObjectName("lblProcessMarks");
  cbMarkAttachNM = new QComboBox(pnlVisualDesignerTop);
  cbMarkAttachNM->setObjectName("cbMarkAttachNM");
  cbMarkAttachNM->addItems({"All", "None"});
  lblMarkFilteringSet = new QLabel("Mark Filtering Set:", pnlVisualDesignerTop);
  lblMarkFilteringSet->setObjectName("lblMarkFilteringSet");
  cbMarkFilter = new QComboBox(pnlVisualDesignerTop);
  cbMarkFilter->setObjectName("cbMarkFilter");
  cbMarkFilter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbMarkFilter->setMinimumContentsLength(14);
  cbPairPosFormat1 = new QCheckBox("Pair Pos Format 1", pnlVisualDesignerTop);
  cbPairPosFormat1->setObjectName("cbPairPosFormat1");
  // Starts disabled; RefreshActivePage enables it when a pair subtable is shown.
  cbPairPosFormat1->setEnabled(false);
  connect(cbPairPosFormat1, &QCheckBox::clicked, this, [this](bool aChecked) {
    TGPOSPairLookupSub* sub = fActiveGPOSPair->SubTable();
    // Needs a pair subtable, and ignores clicks that come while a refresh is under way.
    if (!sub || fIsUpdating || IsUpdatingView()) return;
    Updating([&] {
      sub->fPairPosFormat1 = aChecked;
      fActiveGPOSPair->ForceInvalidateTree();
    });
  });
  for (QWidget* w : std::initializer_list<QWidget*>{cbRightToLeft, cbIgnoreBase, cbIgnoreLigatures, cbIgnoreMarks})
    second->addWidget(w);
  second->addStretch(1);
  second->addWidget(cbPairPosFormat1);
  rows->addLayout(second);
  auto* third = new QHBoxLayout;
  third->addWidget(lblProcessMarks);
  third->addWidget(cbMarkAttachNM);
  third->addSpacing(12);
  third->addWidget(lblMarkFilteringSet);
  third->addWidget(cbMarkFilter, 1);
  third->addSpacing(12);
  third->addWidget(tbMain);
  rows->addLayout(third);

  connect(cbMarkAttachNM, &QComboBox::activated, this, [this] { ApplyLookupFlags(); });
  connect(cbMarkFilter, &QComboBox::activated, this, [this] { ApplyLookupFlags(); });
  connect(cmbSubTable, &QComboBox::activated, this, [this](int aIndex) {
    // The pointer was stored as a void pointer when the list was filled, so it has to be read back
    // as the same type. The lists are refilled whenever subtables change, which keeps these
    // pointers valid.
    auto* sub = static_cast<TAbstractFeatureSetLookupSub*>(cmbSubTable->itemData(aIndex).value<void*>());
    LookupSubChanged(fActiveLookup, sub);
  });
  connect(spbManageSubtables, &QPushButton::clicked, this, [this] { ManageSubtables(); });
  connect(btnClearSubtable, &QPushButton::clicked, this, [this] { ClearSubtable(); });
  // A row picked from the list gives an exact factor from the table, while text confirmed with
  // Enter goes through ZoomTextEntered and is parsed.
  connect(edZoomFactor, &QComboBox::activated, this, [this](int aIndex) {
    if (aIndex >= 0 && aIndex < static_cast<int>(std::size(cZoomChoices))) SetZoomFactor(cZoomChoices[aIndex].second);
  });
  connect(edZoomFactor->lineEdit(), &QLineEdit::returnPressed, this, [this] { ZoomTextEntered(); });
  connect(acZoom, &QAction::triggered, this, [this] { pbKerningMark->update(); });
  connect(acZoomReset, &QAction::triggered, this, [this] { fEditArea->ZoomReset(); });
  // Centres the view on the mark page's first anchor.
  connect(acZoomAnchor, &QAction::triggered, this, [this] {
    // An anchor exists only on the mark page, so the command does nothing while another page is
    // shown.
    if (pcMain->currentIndex() == tsDesign && EditorPageIndex() == tsMarkToBase) fEditArea->CenterToAnchor();
  });
  connect(acClassManager, &QAction::triggered, this, [this] { ShowClassManager(nullptr); });
  connect(acCodeEditor, &QAction::triggered, this, [this] {
    EditLookupInCodeEditor(fActiveLookup, true);
  });
  connect(acAnchorCloud, &QAction::toggled, this, [this](bool aChecked) {
    // Unlike clicked, toggled is also emitted by setChecked. Initialize and ShowSettings raise the
    // view counter around their calls, and this test stops the setting from being written back.
    if (IsUpdatingView()) return;
    AppSettings().KerningShowAnchorCloud = aChecked;
    // The settings are read again before the repaint, since the drawing uses fGUISettings and not
    // the application settings themselves.
    fGUISettings.Load();
    ForceRepaintAll(false);
  });
  connect(acSettings, &QAction::triggered, this, [this] { ShowSettings(); });
  return pnlVisualDesignerTop;
}

// Puts the preview and the variation panel side by side. The preview gets the window's base layer
// instance by reference, so a master or slider choice that changes the instance is seen by the
// preview and the proofing window alike.
QWidget* TOpenTypeDesignerFrm::CreatePreviewPanel(QWidget* aParent) {
  pnlPreview = new QWidget(aParent);
  pnlPreview->setObjectName("pnlPreview");
  auto* layout = new QHBoxLayout(pnlPreview);
  layout->setContentsMargins(0, 0, 0, 0);
  SpTBXSplitter2 = new QSplitter(Qt::Horizontal, pnlPreview);
  SpTBXSplitter2->setObjectName("SpTBXSplitter2");
  fPreview = new TDesignerPreview(fFontManager, fFeatureSet, *fBaseLayerInstance, pnlPreview);
  pnlPreviewPreview = fPreview->pnlPreviewPreview;
  // The preview paints nothing until Initialize has loaded its settings and filled its lists.
  fPreview->fCanPaint = [this] { return fReadyToRock; };
  fPreview->OnGoToDebugNode = [this](const TOTLFDebugBase* aNode) { GoToDebugNode(aNode); };
  // The text comes from whichever editor page is open; with no page it is empty.
  fPreview->OnSelectionToPreviewText = [this]() -> std::string {
    TActiveData* data = GetActiveData();
    return data ? data->SelectionToPreviewText() : std::string();
  };
  pnlVariations = new QWidget(pnlPreview);
  pnlVariations->setObjectName("pnlVariations");
  auto* variations = new QVBoxLayout(pnlVariations);
  variations->setContentsMargins(0, 0, 0, 0);
  tbLayers = new QToolBar(pnlVariations);
  tbLayers->setObjectName("tbLayers");
  tbLayers->setToolButtonStyle(Qt::ToolButtonTextOnly);
  acLayerAdd = tbLayers->addAction("Add...");
  acLayerAdd->setObjectName("acLayerAdd");
  acLayerDelete = tbLayers->addAction("Delete");
  acLayerDelete->setObjectName("acLayerDelete");
  vstMasters = new QTreeWidget(pnlVariations);
  vstMasters->setObjectName("vstMasters");
  vstMasters->setColumnCount(3);
  vstMasters->setHeaderLabels({"", "", "Master"});
  vstMasters->setRootIsDecorated(false);
  vstMasters->setUniformRowHeights(true);
  vstMasters->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  vstMasters->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  vstMasters->header()->setStretchLastSection(true);
  pnlSliders = new QWidget(pnlVariations);
  pnlSliders->setObjectName("pnlSliders");
  auto* sliders = new QVBoxLayout(pnlSliders);
  sliders->setContentsMargins(0, 0, 0, 0);
  fVariationBox = new TVariationBox(pnlSliders);
  sliders->addWidget(fVariationBox);
  variations->addWidget(tbLayers);
  variations->addWidget(vstMasters, 1);
  variations->addWidget(pnlSliders, 1);
  SpTBXSplitter2->addWidget(fPreview);
  SpTBXSplitter2->addWidget(pnlVariations);
  SpTBXSplitter2->setStretchFactor(0, 1);
  SpTBXSplitter2->setStretchFactor(1, 0);
  layout->addWidget(SpTBXSplitter2);
  // Moving a slider selects a master or an instance between masters, and the masters list then
  // follows it. The other way round, a row picked in the list sets the sliders.
  fVariationBox->OnCoordinatesChanged = [this](const TVarCoordinates& aCoordinates) {
    VariationCoordinatesChanged(aCoordinates);
  };
  connect(vstMasters, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* aItem) {
    // The signal also comes with a null item when the list is emptied or loses its current row.
    // The row's position is the master's index.
    if (aItem) MasterSelected(vstMasters->indexOfTopLevelItem(aItem));
  });
  connect(acLayerAdd, &QAction::triggered, this, [this] { LayerAdd(); });
  connect(acLayerDelete, &QAction::triggered, this, [this] { LayerDelete(); });
  return pnlPreview;
}

QWidget* TOpenTypeDesignerFrm::CreateButtons(QWidget* aParent) {
  pnlButtonsBottom = new QWidget(aParent);
  pnlButtonsBottom->setObjectName("pnlButtonsBottom");
  auto* row = new QHBoxLayout(pnlButtonsBottom);
  row->setContentsMargins(0, 4, 0, 0);
  auto button = [this](QPushButton*& aButton, const char* aName, const char* aCaption) {
    aButton = new QPushButton(aCaption, pnlButtonsBottom);
    aButton->setObjectName(aName);
    // Push buttons in a Qt dialog are auto-default, so Enter in a text field such as the zoom box
    // could press one of them. Turning this off leaves Enter to the field.
    aButton->setAutoDefault(false);
  };
  button(btnImport, "btnImport", "&Import...");
  button(btnExport, "btnExport", "&Export");
  button(btnClear, "btnClear", "Clear");
  button(btnCodeEditorScript, "btnCodeEditorScript", "Co&de Editor...");
  button(btnKernWizard, "btnKernWizard", "Kern Wizard...");
  button(btnHelp, "btnHelp", "&Help");
  button(btnCancel, "btnCancel", "&Cancel");
  button(btnOk, "btnOk", "&OK");
  button(btnApply, "btnApply", "&Apply");
  for (QPushButton* b : {btnImport, btnExport, btnClear, btnCodeEditorScript, btnKernWizard}) row->addWidget(b);
  row->addStretch(1);
  for (QPushButton* b : {btnHelp, btnCancel, btnOk, btnApply}) row->addWidget(b);
  connect(btnImport, &QPushButton::clicked, this, [this] { ImportClick(); });
  connect(btnExport, &QPushButton::clicked, this, [this] { ExportClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { ClearClick(); });
  connect(btnCodeEditorScript, &QPushButton::clicked, this, [this] { EditScriptInCodeEditor(); });
  connect(btnKernWizard, &QPushButton::clicked, this, [this] { DoAutoKern(nullptr); });
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    if (fHooks.fShowHelp) fHooks.fShowHelp(HelpContext());
  });
  // Cancel and OK both end in done, which asks about unsaved edits on all results but Accepted.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnApply, &QPushButton::clicked, this, [this] { ApplyClick(); });
  return pnlButtonsBottom;
}

// Connects the feature tree with the window. The tree calls these functions on selection and for
// its menu commands; they lead to the same methods as the window's own buttons, so each command
// has one implementation.
void TOpenTypeDesignerFrm::HookTreeEvents() {
  TVirtualKerningFeatureTree& tree = Tree();
  tree.fOnLookupChange = [this](TVirtualKerningFeatureTree& aTree, TAbstractFeatureSetLookup* aLookup) {
    // The lookup bracket keeps the painters silent until the lists match the new lookup. Its end
    // refreshes the page as changed, which also rebuilds the preview.
    BeginLookupChange();
    try {
      LookupChanged(&aTree, aLookup);
    } catch (...) {
      EndLookupChange();
      throw;
    }
    EndLookupChange();
    FeaturesFrame1->FeaturesUpdateActions();
  };
  tree.fOnFeatureChange = [this](TVirtualKerningFeatureTree& aTree, TOpenTypeFeature* aFeature) {
    FeatureChanged(&aTree, aFeature);
  };
  tree.fOnVariationChange = [this](TVirtualKerningFeatureTree& aTree, TOpenTypeFeatureVariation* aVariation) {
    VariationChanged(&aTree, aVariation);
  };
  tree.fOnDoAutokern = [this](TAbstractFeatureSetLookup* aLookup) {
    // Automatic kerning works on pair lookups only. The check also stops a null lookup, which
    // DoAutoKern would take as a wish for a new one.
    if (aLookup && aLookup->GetLookupKind() == TLookupKind::lkPairAdjustment) DoAutoKern(aLookup);
  };
  tree.fOnDoOpenInCodeEditor = [this](TAbstractFeatureSetLookup* aLookup) {
    EditLookupInCodeEditor(aLookup, true);
  };
  tree.fOnDoClearLookup = [this](TAbstractFeatureSetLookup* aLookup) { DoClearLookup(aLookup); };
  tree.fOnDoBreakClasses = [this](TAbstractFeatureSetLookup* aLookup) {
    if (!aLookup) return;
    // The command changes the classes the lookup's items refer to, so every page reads its data
    // again afterwards.
    aLookup->BreakReferencedClasses();
    RefreshAllPages();
  };
  tree.fOnDoAutoClass = [this](TAbstractFeatureSetLookup* aLookup) {
    if (!aLookup) return;
    aLookup->AutoClass();
    RefreshAllPages();
  };
  tree.fOnOpenTypeDataChange = [this](TVirtualKerningFeatureTree&) { RefreshAllPages(); };
  // The copy's scripts may have changed: the preview's lists are refilled,
  // keeping the current choices.
  tree.fOnRebuildDone = [this](TVirtualKerningFeatureTree&) {
    // The tree is also rebuilt inside Initialize, before the preview has its settings; the lists
    // are then filled by Initialize itself.
    if (fReadyToRock) fPreview->FillScriptCombo({}, {});
  };
  tree.fOnDoGenerateAndUpdate = [this](TVirtualKerningFeatureTree&) { DoGenerateAndUpdate(); };
  FeaturesFrame1->fOnToggleProofing = [this](TFeaturesFrame&) { ToggleProofing(); };
  FeaturesFrame1->fOnToggleExplorer = [this](TFeaturesFrame&) { ToggleExplorer(); };
  connect(FeaturesFrame1->acSettings, &QAction::triggered, this, [this] { ShowSettings(); });
}

bool TOpenTypeDesignerFrm::PaintersAnswer() const {
  // The lists hold bare pointers to pairs, classes and items. While a lookup is being replaced
  // these may point to deleted objects, so the painters get no answer and draw no glyphs.
  return fActiveLookup && fActiveLookupSub && !fIsLookupChanging;
}

// Attaches a painter to each glyph list. A painter asks back with a row index, and the callback
// turns the list's stored object into the pair, class or item to draw. Nothing is copied: the
// objects stay with the subtable. aFound is set only when there is something to draw.
void TOpenTypeDesignerFrm::CreatePainters() {
  TBaseLayer* layer = fBaseLayerInstance->Layer();
  TFontContainer* font = &fFontContainer;
  auto* pair = static_cast<TDesignerPairPage*>(fPages[tsPair]);
  fPairPainter = std::make_unique<TListBoxGlyphPainterPairGroup>(pair->lbKerningPairs, font, layer);
  fPairPainter->OnGetPairGroup = [this, pair](TListBoxGlyphPainterPairGroup&, int aIndex, TGPOSPair*& aPair,
                                              bool& aRightToLeft, bool& aFound) {
    if (!PaintersAnswer()) return;
    // The cast must match what the page stored with the row, since the list keeps untyped
    // pointers.
    aPair = static_cast<TGPOSPair*>(pair->lbKerningPairs->Object(aIndex));
    // The direction comes from the lookup's flag at each paint, so a change of the Right to Left
    // box shows with the next repaint.
    aRightToLeft = (fActiveLookup->Flags() & cLookupFlagRightToLeft) != 0;
    aFound = aPair != nullptr;
  };
  auto* single = static_cast<TDesignerSinglePage*>(fPages[tsSingle]);
  fSinglePainter = std::make_unique<TListBoxGlyphPainterSingleGroup>(single->lbKerningSingle, font, layer);
  fSinglePainter->OnGetSingleGroup = [this, single](TListBoxGlyphPainterSingleGroup&, int aIndex,
                                                    TGlyphClass*& aGroup, bool& aFound) {
    if (!PaintersAnswer()) return;
    auto* item = static_cast<TGPOSSingle*>(single->lbKerningSingle->Object(aIndex));
    aGroup = item ? item->fGlyphClass : nullptr;
    aFound = aGroup != nullptr;
  };
  // The class lists: the list's object is the class.
  auto classes = [this, font, layer](TGlyphListBox* aList) {
    // The painter is returned to a member that owns it. The callback captures the list by value as
    // a pointer, so it stays usable after this lambda's frame is gone.
    auto painter = std::make_unique<TListBoxGlyphPainterSingleGroup>(aList, font, layer);
    painter->OnGetSingleGroup = [this, aList](TListBoxGlyphPainterSingleGroup&, int aIndex, TGlyphClass*& aGroup,
                                              bool& aFound) {
      if (!PaintersAnswer()) return;
      aGroup = static_cast<TGlyphClass*>(aList->Object(aIndex));
      aFound = aGroup != nullptr;
    };
    return painter;
  };
  auto* mark = static_cast<TDesignerMarkPage*>(fPages[tsMarkToBase]);
  fMarkPainterLeft = classes(mark->lbKerningMarkLeft);
  fMarkPainterRight = classes(mark->lbKerningMarkRight);
  auto* chain = static_cast<TDesignerChainPage*>(fPages[tsChainedContext]);
  fChainPainterBacktrack = classes(chain->lbChainBack);
  fChainPainterBacktrackExcl = classes(chain->lbChainBackExcl);
  fChainPainterInput = classes(chain->lbChainInput);
  fChainPainterInputExcl = classes(chain->lbChainInputExcl);
  fChainPainterLookahead = classes(chain->lbChainAhead);
  fChainPainterLookaheadExcl = classes(chain->lbChainAheadExcl);
  auto* reverse = static_cast<TDesignerReversePage*>(fPages[tsRevChainContext]);
  fRevChainPainterBacktrack = classes(reverse->lbRevChainedBackTrack);
  fRevChainPainterLookahead = classes(reverse->lbRevChainedLookahead);
  auto* simple = static_cast<TDesignerSimplePage*>(fPages[tsSimple]);
  fSubSinglePainter = std::make_unique<TListBoxGlyphPainterSubSingle>(simple->lbSubSingle, font, layer);
  fSubSinglePainter->OnGetSubSingle = [this, simple](TListBoxGlyphPainterSubSingle&, int aIndex,
                                                     TGlyphClassReferenceList*& aInput,
                                                     TGlyphClassReferenceList*& aOutput, bool& aRightToLeft,
                                                     bool& aFound) {
    if (!PaintersAnswer()) return;
    auto* item = static_cast<TGSUBSimpleItem*>(simple->lbSubSingle->Object(aIndex));
    if (!item) return;
    // The item keeps both reference lists; the painter only borrows them for the paint.
    aInput = item->fInput.get();
    aOutput = item->fOutput.get();
    aRightToLeft = (fActiveLookup->Flags() & cLookupFlagRightToLeft) != 0;
    aFound = true;
  };
}

// --- the controller's side

void TOpenTypeDesignerFrm::Initialize() {
  // The whole preparation is one bracket, so the calls below, which open brackets of their own,
  // lead to a single refresh at the end.
  BeginUpdate();
  try {
    SetMainPage(tsDesign);
    // The plain title is saved before a lookup is shown, because LookupChanged builds its titles
    // from it.
    fCaptionOrg = windowTitle().toStdString();
    RebuildTree(false, true);
    LookupChanged(nullptr, nullptr);
    LookupSubChanged(nullptr, nullptr);
    pcEditor->setCurrentIndex(tsNone);
    fGUISettings.Load();
    // setChecked emits toggled, and the handler would store the value it has just been given. The
    // raised counter makes it return at once.
    ++fUpdatingViewCount;
    acAnchorCloud->setChecked(fGUISettings.fAnchorCloudEnabled);
    --fUpdatingViewCount;
    // Starts from a known factor, so the scaling of the scroll positions in the next call has a
    // defined base.
    SetZoomFactor(1);
    double zoom = AppSettings().OpenTypeDesignerZoomFactor;
    // Written as a negation so that NaN is caught along with zero and negative values. These mean
    // that no usable zoom was saved.
    if (!(zoom > 0) || !std::isfinite(zoom)) {
      // Fit: the em fills half the edit area. The area is not laid out
      // before the window shows; half the window's height stands for it.
      const int upm = std::max(16, fFontContainer.GlobalMetrics().fUnitsPerEm);
      const int areaHeight = std::max(pbKerningMark->height(), height() / 2);
      // Rounded to whole percents: an area 400 high and an em of 2048 give 200 / 2048 = 0.0977, so
      // the zoom is 0.10.
      zoom = std::round(areaHeight / 2.0 / upm * 100) / 100;
    }
    SetZoomFactor(zoom);
    edZoomFactor->setEditText(DesignerText(ZoomFactorText(fActualZoomFactor)));
    {
      const int upm = std::max(1, fFontContainer.GlobalMetrics().fUnitsPerEm);
      // Centres on a point a quarter of the em to the right and a third up: 250 and 333 for an em
      // of 1000.
      fEditArea->CenterOn(upm / 4, upm / 3);
    }
    try {
      // A snapshot of the set as the user found it. HasEdits compares with this, so differences
      // that were there before the first edit do not count as the user's.
      fUnchanged = NewStagedFeatureSet(fFontContainer);
      fUnchanged->AssignVX14(fFeatureSet);
    } catch (const std::exception&) {
      // A set the model cannot copy (a lookup of a kind only reading
      // knows): every difference from the font's set counts as an edit.
      fUnchanged.reset();
    }
    fPreview->LoadSettings();
    fPreview->FillScriptCombo(AppSettings().OpenTypeDesignerPreviewScript, AppSettings().OpenTypeDesignerPreviewLanguage);
    // Set before the bracket ends, because the refresh in EndUpdate is what builds the first
    // preview, and RebuildPreview does nothing while this is false.
    fReadyToRock = true;
  } catch (...) {
    EndUpdate(true);
    throw;
  }
  EndUpdate(true);
}

bool TOpenTypeDesignerFrm::ShowModal() { return exec() == QDialog::Accepted; }

bool TOpenTypeDesignerFrm::HasEdits() {
  const TStagedLayoutData* staged = StagedLayoutDataOf(fFeatureSet);
  // Any of three things counts as an edit: no snapshot to compare with, staged font data waiting
  // to be applied, or content unlike the snapshot. The cheap tests come first; the comparison of
  // whole sets runs only when they say nothing.
  return !fUnchanged || (staged && staged->HasFontData()) || !fFeatureSet.EqualContent(*fUnchanged);
}

void TOpenTypeDesignerFrm::Finalize() {
  // Handles a copy that differs from the font's set although the user changed nothing. The font's
  // content is put back, so closing with OK does not carry such a difference into the font.
  if (!HasEdits() && fFontManager.OpenTypeDesignerChanges(fFeatureSet))
    fFeatureSet.AssignVX14(fFontContainer.GetFeatureSet());
}

void TOpenTypeDesignerFrm::showEvent(QShowEvent* aEvent) {
  TQSBaseForm::showEvent(aEvent);
  // Qt sends a show event each time the window is shown again; the layout, the first selection and
  // the automatic kerning belong to the first one only.
  if (fShown) return;
  fShown = true;
  // A negative height means that no layout was saved, and then the sizes from CreateControls stay.
  // The splitters can be sized here because the window is being shown.
  if (AppSettings().OpenTypeDesignerPreviewHeight >= 0) RestoreLayout();
  Tree().SelectFirstLookup();
  // A zero timer runs after the show event has been handled, so the kerning wizard opens over a
  // window that is already visible.
  QTimer::singleShot(0, this, [this] {
    if (fStartAutoKern) DoAutoKern(nullptr);
  });
}

void TOpenTypeDesignerFrm::ToggleProofing() {
  // The window is only hidden, never freed, so it keeps its content between two uses.
  fProofing->setVisible(!fProofing->isVisible());
  if (fProofing->isVisible()) fProofing->raise();
}

void TOpenTypeDesignerFrm::ToggleExplorer() {
  fSearch->setVisible(!fSearch->isVisible());
  if (fSearch->isVisible()) fSearch->raise();
}

void TOpenTypeDesignerFrm::done(int aResult) {
  // Any close but OK asks first when there are edits the font lacks.
  if (aResult != QDialog::Accepted && !CanCloseDesigner()) return;
  // These are windows of their own and would stay on the screen after the designer has closed.
  fProofing->hide();
  fSearch->hide();
  TQSBaseForm::done(aResult);
}

bool TOpenTypeDesignerFrm::CanCloseDesigner() {
  // The tests run from cheap to costly. Without the warning setting, without a difference from the
  // font, or without an edit by the user, the window closes unasked.
  if (!AppSettings().WarnBeforeCloseOpenTypeDesigner || !fFontManager.OpenTypeDesignerChanges(fFeatureSet) ||
      !HasEdits())
    return true;
  const std::string caption = GetSnippetText(sDialogsConfirmCloseCaption);
  const std::string message = GetSnippetText(sDialogsConfirmCloseMessage);
  // Only the hook's dialog can clear this. With the plain message box it stays true, so the
  // warning setting is kept.
  bool showAgain = true;
  bool yes;
  if (fHooks.fConfirm)
    yes = fHooks.fConfirm(this, caption, message, showAgain);
  else
    yes = MessageDlgLocalized(message, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0, this) ==
          TMsgDlgBtn::mbYes;
  // Answering No returns before the setting is stored, so a ticked "do not show again" counts only
  // together with Yes.
  if (!yes) return false;
  AppSettings().WarnBeforeCloseOpenTypeDesigner = showAgain;
  return true;
}

void TOpenTypeDesignerFrm::ApplyClick() {
  // The order the tree shows things in is no change of the user's.
  const bool changed = HasEdits() && fFontManager.ApplyChangesOpenTypeDesigner(fFeatureSet);
  // The snapshot moves up to the applied state, so closing right after Apply raises no question.
  // Where no snapshot could be made, none is made here either.
  if (changed && fUnchanged) fUnchanged->AssignVX14(fFeatureSet);
  MessageDlgLocalized(changed ? "The changes have been applied." : "No changes have been found.",
                      TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0, this);
}

void TOpenTypeDesignerFrm::NotAvailable(const std::string& aWhat) {
  MessageDlgLocalized(Format("%s is not available.", {aWhat}), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0,
                      this);
}

// --- brackets

void TOpenTypeDesignerFrm::BeginUpdate() {
  // Brackets nest: the count rises with each call and only the last EndUpdate refreshes. While
  // fIsUpdating is true, control handlers take signals as the window's own work and not as edits.
  ++fUpdateCount;
  fIsUpdating = true;
}

void TOpenTypeDesignerFrm::EndUpdate(bool aHasChanged) {
  // A change inside the bracket counts for the whole bracket.
  fPendingChanged = fPendingChanged || aHasChanged;
  --fUpdateCount;
  // Inside an outer bracket only the pending flag is kept. If an inner edit ends with true and the
  // outer bracket with false, the final refresh still runs as changed.
  if (fUpdateCount == 0) {
    const bool changed = fPendingChanged;
    fPendingChanged = false;
    // While a lookup is being exchanged the refresh is left to EndLookupChange, which does it once
    // the pointers are valid again.
    if (fLookupChangeCount == 0) {
      try {
        // fIsUpdating is still true here, so filling the controls does not set off their handlers.
        // It is cleared after the refresh, and also when the refresh raises.
        RefreshActivePage(changed);
      } catch (...) {
        fIsUpdating = false;
        throw;
      }
    }
    fIsUpdating = false;
  }
}

void TOpenTypeDesignerFrm::BeginLookupChange() {
  // Used around work that deletes or replaces lookups or subtables. It stops the painters and
  // holds back the page refresh of nested BeginUpdate brackets.
  ++fLookupChangeCount;
  fIsLookupChanging = true;
}

void TOpenTypeDesignerFrm::EndLookupChange() {
  --fLookupChangeCount;
  if (fLookupChangeCount == 0) fIsLookupChanging = false;
  // Refreshes as changed, whatever the nested brackets reported. If an update bracket is still
  // open, that bracket does the refresh when it ends, with its own flag.
  if (fLookupChangeCount == 0 && fUpdateCount == 0) RefreshActivePage(true);
}

void TOpenTypeDesignerFrm::BeginUpdateFeature() {
  // A separate count for the parameter pages. It marks their edits in progress and sets off no
  // refresh.
  ++fUpdateFeatureCount;
  fIsUpdatingFeature = true;
}

void TOpenTypeDesignerFrm::EndUpdateFeature() {
  if (--fUpdateFeatureCount == 0) fIsUpdatingFeature = false;
}

// Runs an edit in a bracket that always reports a change, so the preview is rebuilt at the end.
// The bracket is closed on an exception too; otherwise the count would never return to zero and
// the page would stop refreshing.
void TOpenTypeDesignerFrm::Updating(const std::function<void()>& aEdit) {
  BeginUpdate();
  try {
    aEdit();
  } catch (...) {
    EndUpdate(true);
    throw;
  }
  EndUpdate(true);
}

void TOpenTypeDesignerFrm::ApplyRequiredUpdates(TActiveData& aData) {
  // The active data collect what an edit made stale, and only those parts of the window are
  // rebuilt. RefreshActivePage clears the collected changes afterwards.
  const TCommonDataChanges changes = aData.RequiredUpdatesUI();
  if (changes.Contains(TCommonDataChange::cdcRebuildFilterClass)) RebuildFilterClassList(aData);
  if (changes.Contains(TCommonDataChange::cdcFlags)) ShowLookupFlags(aData.Flags());
  if (changes.Contains(TCommonDataChange::cdcInvalidateTree)) {
    RefreshSubTableCombo();
    Tree().viewport()->update();
  }
}

// --- tree to pages

void TOpenTypeDesignerFrm::RebuildTree(bool aStoreStates, bool aScrollIntoView) {
  FeaturesFrame1->Rebuild(&fFeatureSet, aStoreStates, aScrollIntoView);
}

TVirtualKerningFeatureTree& TOpenTypeDesignerFrm::Tree() const { return *FeaturesFrame1->fTree; }

void TOpenTypeDesignerFrm::SetMainPage(int aPage) {
  // Leaving early when the page is already shown also ends the circle between this method,
  // UpdateDesignPage and SelectEditorPage.
  if (pcMain->currentIndex() == aPage) return;
  pcMain->setCurrentIndex(aPage);
  UpdateDesignPage();
}

// First step of showing a lookup: it stores the lookup and sets the title, and FillSubTableCombo
// then picks its first subtable. Null is allowed and empties the pages. The tree argument is not
// used, so other callers pass null.
void TOpenTypeDesignerFrm::LookupChanged(TVirtualKerningFeatureTree*, TAbstractFeatureSetLookup* aLookup) {
  BeginUpdate();
  try {
    fActiveLookup = aLookup;
    if (aLookup)
      setWindowTitle(DesignerText(Format("%s : %s (%s)", {fCaptionOrg, aLookup->GetDisplayName(),
                                                           LookupTypeToString(aLookup->GetLookupKind())})));
    else if (!fCaptionOrg.empty())
      setWindowTitle(DesignerText(fCaptionOrg));
    FillSubTableCombo();
    spbManageSubtables->setEnabled(aLookup != nullptr);
  } catch (...) {
    EndUpdate(false);
    throw;
  }
  EndUpdate(false);
}

// Fills the list for a newly chosen lookup and moves on to its first subtable. To update the texts
// while keeping the current subtable, RefreshSubTableCombo is the one to call.
void TOpenTypeDesignerFrm::FillSubTableCombo() {
  lblSubtables->setText("Subtable");
  cmbSubTable->clear();
  if (!fActiveLookup) {
    LookupSubChanged(nullptr, nullptr);
    return;
  }
  TFeatureSetLookupSubList& subs = fActiveLookup->SubTables();
  lblSubtables->setText(DesignerText(std::to_string(subs.Count()) + " subtables"));
  for (int i = 0; i < subs.Count(); ++i)
    cmbSubTable->addItem(DesignerText(subs[i]->GetDisplayName()), QVariant::fromValue<void*>(subs[i]));
  if (subs.Count() > 0) {
    LookupSubChanged(fActiveLookup, subs.First());
    // setCurrentIndex does not emit activated, so the subtable is announced by the explicit call
    // above and not twice.
    cmbSubTable->setCurrentIndex(0);
  } else {
    LookupSubChanged(fActiveLookup, nullptr);
    cmbSubTable->setCurrentIndex(-1);
  }
}

void TOpenTypeDesignerFrm::RefreshSubTableCombo() {
  cmbSubTable->clear();
  if (!fActiveLookup) {
    lblSubtables->setText("Subtable");
    return;
  }
  TFeatureSetLookupSubList& subs = fActiveLookup->SubTables();
  lblSubtables->setText(DesignerText(PluralText("subtable", subs.Count())));
  // The shown subtable is looked for by pointer. If it is no longer in the lookup, the box shows
  // no choice, and btnClearSubtable is disabled at the next refresh.
  int selected = -1;
  for (int i = 0; i < subs.Count(); ++i) {
    cmbSubTable->addItem(DesignerText(subs[i]->GetDisplayName()), QVariant::fromValue<void*>(subs[i]));
    if (subs[i] == fActiveLookupSub) selected = i;
  }
  cmbSubTable->setCurrentIndex(selected);
}

// Only fActiveLookupSub is stored here. aLookup merely decides whether to switch to the design
// page, so fActiveLookup has to be set by the caller beforehand.
void TOpenTypeDesignerFrm::LookupSubChanged(TAbstractFeatureSetLookup* aLookup, TAbstractFeatureSetLookupSub* aSub) {
  BeginUpdate();
  try {
    fActiveLookupSub = aSub;
    if (aLookup) SetMainPage(tsDesign);
    UpdateDesignPage();
  } catch (...) {
    EndUpdate(false);
    throw;
  }
  EndUpdate(false);
}

void TOpenTypeDesignerFrm::UpdateDesignPage() {
  // The editor page is chosen only while the design page is in front; SetMainPage calls this again
  // when the user comes back to it.
  if (pcMain->currentIndex() == tsDesign) SelectEditorPage();
  acCodeEditor->setEnabled(fActiveLookup && fActiveLookup->SubTables().Count() > 0);
}

// Shows the parameter page that fits the feature's tag, or the visual designer for a feature
// without parameters and for null. The page is switched first and filled afterwards.
void TOpenTypeDesignerFrm::FeatureChanged(TVirtualKerningFeatureTree*, TOpenTypeFeature* aFeature) {
  int page = tsDesign;
  if (aFeature) {
    const TOpenTypeFeatureTagRec tag = TOpenTypeFeatureTagRec::FromSignature(aFeature->fTag);
    switch (tag.GetParamsKind()) {
      case TFeatureParamGroup::fpgOpticalSize: page = tsFPSZ; break;
      case TFeatureParamGroup::fpgStylisticSet: page = tsFPSS; break;
      case TFeatureParamGroup::fpgCharacterVariants: {
        const int number = tag.GetNumber();
        TFeatureParamCharacterVariants& variants = fFeatureSet.FeatureParams().fOTLFFeatureParamCharacterVariants;
        // Variant numbers start at 1 and the list at 0, so number 5 uses Items(4). A number
        // outside the range leaves the design page selected.
        if (number >= 1 && number <= TFeatureParamCharacterVariants::cVariantCount) {
          fActiveCharacterVariant = &variants.Items(number - 1);
          page = tsFPCV;
        }
        break;
      }
      default: break;
    }
  }
  SetMainPage(page);
  if (page == tsFPSZ) fSizePage->ShowPage();
  if (page == tsFPSS) fStylisticSetPage->FillStylisticSetNames();
  if (page == tsFPCV) fCharacterVariantPage->ShowPage(fActiveCharacterVariant);
  FeaturesFrame1->FeaturesUpdateActions();
}

// Null means that no variation is selected any more and leads back to the visual designer;
// fActiveVariation then keeps its last value.
void TOpenTypeDesignerFrm::VariationChanged(TVirtualKerningFeatureTree*, TOpenTypeFeatureVariation* aVariation) {
  if (aVariation) {
    fActiveVariation = aVariation;
    SetMainPage(tsVariations);
    fVariationPage->FillVariation(aVariation);
  } else {
    SetMainPage(tsDesign);
  }
  FeaturesFrame1->FeaturesUpdateActions();
}

// Makes every editor page read its data again, not only the visible one, because classes and items
// are shared between lookups. Needed after a change made outside the pages' own edit methods.
void TOpenTypeDesignerFrm::RefreshAllPages() {
  Updating([this] {
    for (int i = tsSingle; i <= tsRevChainContext; ++i) Data(i).Init();
    RefreshSubTableCombo();
    Tree().viewport()->update();
  });
}

// --- pages by lookup kind

TActiveData& TOpenTypeDesignerFrm::Data(int aEditorPage) const { return fPages.at(static_cast<size_t>(aEditorPage))->Data(); }

// The at call checks the index and raises on a number outside the array, where the plain brackets
// would read past it.
TDesignerEditorPage& TOpenTypeDesignerFrm::Page(int aEditorPage) const {
  return *fPages.at(static_cast<size_t>(aEditorPage));
}

int TOpenTypeDesignerFrm::EditorPageIndex() const { return pcEditor->currentIndex(); }

TActiveData* TOpenTypeDesignerFrm::GetActiveData() {
  const int page = EditorPageIndex();
  // Null stands for the empty page, so callers must test the result before using it.
  return page >= tsSingle && page <= tsRevChainContext ? &Data(page) : nullptr;
}

TDesignerEditorPage* TOpenTypeDesignerFrm::ActivePage() const {
  const int page = EditorPageIndex();
  return page >= tsSingle && page <= tsRevChainContext ? fPages[static_cast<size_t>(page)] : nullptr;
}

// Chooses the editor page for the active lookup's kind, moves the shared picture into it and gives
// every page's data the new lookup and subtable. Without a subtable it shows the empty page.
// Ending with true rebuilds the preview as well.
void TOpenTypeDesignerFrm::SelectEditorPage() {
  cmbSubTable->setEnabled(fActiveLookupSub != nullptr);
  BeginUpdate();
  try {
    int page = tsNone;
    if (fActiveLookupSub && fActiveLookup) {
      const TLookupKind kind = fActiveLookup->GetLookupKind();
      page = EditorPageOfLookupKind(kind);
      // Several lookup kinds share one page, and a page without a picture returns no visual area;
      // the picture then stays where it was.
      if (QWidget* area = page > tsNone ? fPages[static_cast<size_t>(page)]->VisualArea() : nullptr) {
        if (pnlEditArea->parentWidget() != area) {
          // Qt hides a widget when its parent changes, hence the show call below. The area's
          // layout has to be a box layout for the cast to hold.
          pnlEditArea->setParent(area);
          static_cast<QBoxLayout*>(area->layout())->addWidget(pnlEditArea, 1);
        }
        pnlEditArea->show();
      }
      // The mark page serves more than one lookup kind, so its captions depend on the kind and are
      // set each time.
      if (page == tsMarkToBase)
        static_cast<TDesignerMarkPage*>(fPages[tsMarkToBase])->SetCaptions(static_cast<int>(kind));
      if (page == tsSimple) fSubSinglePainter->fLookupType = static_cast<int>(kind);
      if (page > tsNone) SetMainPage(tsDesign);
    } else {
      // With a lookup but no subtable, the data are still told the lookup, ahead of the call that
      // clears their subtable.
      for (int i = tsSingle; i <= tsRevChainContext; ++i) Data(i).SetLookup(fActiveLookup);
    }
    // All pages are told, also those that do not suit the kind, so none keeps a pointer to a
    // subtable that is no longer shown.
    for (int i = tsSingle; i <= tsRevChainContext; ++i) Data(i).SetSubTable(fActiveLookup, fActiveLookupSub);
    pcEditor->setCurrentIndex(page);
  } catch (...) {
    EndUpdate(true);
    throw;
  }
  EndUpdate(true);
}

// Brings the visible controls in line with the data. It runs at the end of the outermost bracket;
// aChanged says whether the preview has to be rebuilt too.
void TOpenTypeDesignerFrm::RefreshActivePage(bool aChanged) {
  ++fRefreshCount;
  const int page = EditorPageIndex();
  EnableLookupFlags(page > tsNone);
  cbPairPosFormat1->setEnabled(false);
  if (TDesignerEditorPage* shown = ActivePage()) {
    TActiveData& data = shown->Data();
    // Raised around the filling so that handlers testing IsUpdatingView return at once. Both ways
    // out lower it again, or the controls would stay dead after an exception.
    ++fUpdatingViewCount;
    try {
      // The class list and flags come before the page itself, and the marks in the masters list
      // last, as they depend on the selected item.
      ApplyRequiredUpdates(data);
      shown->RefreshPage();
      RepaintMasters();
    } catch (...) {
      data.ClearChanges();
      --fUpdatingViewCount;
      throw;
    }
    // The changes are cleared only after they have been shown, and on an exception too, so the
    // next refresh does not repeat them.
    data.ClearChanges();
    --fUpdatingViewCount;
  }
  if (page == tsPair) {
    // The box has a meaning for pair subtables alone; on other pages it stays disabled by the line
    // near the top.
    if (TGPOSPairLookupSub* sub = fActiveGPOSPair->SubTable()) {
      const QSignalBlocker block(cbPairPosFormat1);
      cbPairPosFormat1->setEnabled(true);
      cbPairPosFormat1->setChecked(sub->fPairPosFormat1);
    }
  }
  btnClearSubtable->setEnabled(cmbSubTable->currentIndex() >= 0);
  if (aChanged) RebuildPreview();
}

void TOpenTypeDesignerFrm::RebuildPreview() {
  if (!fReadyToRock) return;
  // Counts the rebuilds that really took place, not the calls that came before the window was
  // ready.
  ++fPreviewRebuildCount;
  fPreview->UpdatePreview(true, true);
}

// --- the flag row

uint16_t TOpenTypeDesignerFrm::FlagBoxes() const {
  // With the bit values of the OpenType format, Right to Left and Ignore Marks together give 1 + 8
  // = 9.
  uint16_t boxes = 0;
  if (cbRightToLeft->isChecked()) boxes |= cLookupFlagRightToLeft;
  if (cbIgnoreBase->isChecked()) boxes |= cLookupFlagIgnoreBaseGlyphs;
  if (cbIgnoreLigatures->isChecked()) boxes |= cLookupFlagIgnoreLigatures;
  if (cbIgnoreMarks->isChecked()) boxes |= cLookupFlagIgnoreMarks;
  return boxes;
}

void TOpenTypeDesignerFrm::ApplyLookupFlags() {
  TActiveData* data = GetActiveData();
  // Needs a page with valid data, and ignores signals from a refresh. Without the second test,
  // showing one lookup's flags could write half-filled boxes into it.
  if (!data || !data->Valid() || fIsUpdating || IsUpdatingView()) return;
  Updating([&] {
    // "None" is no filter class; no choice (a cleared box) keeps the class.
    const int filter = cbMarkFilter->currentIndex();
    if (filter == 0)
      data->SetFilterClass(nullptr);
    else if (filter > 0)
      data->SetFilterClass(static_cast<TGlyphClass*>(cbMarkFilter->itemData(filter).value<void*>()));
    // The boxes give bits 0 to 3 only: the mark attachment type, the
    // filtering-set bit of the class and the other bits stay.
    data->SetFlags(ApplyLookupFlagBoxes(data->Flags(), FlagBoxes(), data->FilterClass() != nullptr));
  });
}

void TOpenTypeDesignerFrm::RebuildFilterClassList(TActiveData& aData) {
  cbMarkFilter->clear();
  // Row 0 is the choice without a class. ApplyLookupFlags relies on this position and reads class
  // pointers only from the rows after it.
  cbMarkFilter->addItem("None", QVariant::fromValue<void*>(nullptr));
  TGlyphClassList& classes = fFeatureSet.GlyphClasses();
  TGlyphClass* current = aData.FilterClass();
  int selected = 0;
  for (int i = 0; i < classes.Count(); ++i) {
    TGlyphClass* c = classes[i];
    // Classes that stand for a single glyph are not offered. If the current class is one of them,
    // or is gone, the box shows "None".
    if (!c || c->fSource == TGlyphClassSource::gcsSingle) continue;
    cbMarkFilter->addItem(DesignerText(c->GetDisplayName()), QVariant::fromValue<void*>(c));
    if (c == current) selected = cbMarkFilter->count() - 1;
  }
  cbMarkFilter->setCurrentIndex(selected);
}

void TOpenTypeDesignerFrm::ShowLookupFlags(uint16_t aFlags) {
  // Shows the flags of a lookup without applying them; the raised counter marks this as the
  // window's own work.
  ++fUpdatingViewCount;
  cbRightToLeft->setChecked(aFlags & cLookupFlagRightToLeft);
  cbIgnoreBase->setChecked(aFlags & cLookupFlagIgnoreBaseGlyphs);
  cbIgnoreLigatures->setChecked(aFlags & cLookupFlagIgnoreLigatures);
  cbIgnoreMarks->setChecked(aFlags & cLookupFlagIgnoreMarks);
  auto* pair = static_cast<TDesignerPairPage*>(fPages[tsPair]);
  const bool rtl = aFlags & cLookupFlagRightToLeft;
  // In a right-to-left lookup the two captions change places, so "First" and "Second" stand at the
  // other fields.
  pair->lblFirstGlyph->setText(rtl ? "&Second:" : "&First:");
  pair->lblSecondGlyph->setText(rtl ? "&First:" : "&Second:");
  --fUpdatingViewCount;
}

void TOpenTypeDesignerFrm::EnableLookupFlags(bool aEnabled) {
  ++fUpdatingViewCount;
  if (!aEnabled) {
    for (QCheckBox* box : {cbRightToLeft, cbIgnoreBase, cbIgnoreLigatures, cbIgnoreMarks}) box->setChecked(false);
    // No choice at all, unlike row 0: ApplyLookupFlags takes -1 as keeping the class, so the
    // emptied box cannot remove one.
    cbMarkFilter->setCurrentIndex(-1);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{cbRightToLeft, cbIgnoreBase, cbIgnoreLigatures, cbIgnoreMarks,
                                                    cbMarkFilter, lblProcessMarks, lblMarkFilteringSet})
    w->setEnabled(aEnabled);
  --fUpdatingViewCount;
}

// --- layers and masters

void TOpenTypeDesignerFrm::FillMasters() {
  // One row for each master, in the masters' order. MasterSelected and RepaintMasters use the row
  // number as the master's index, so the list must be neither sorted nor filtered.
  TFontMasters& masters = fFontContainer.FontMasters();
  vstMasters->clear();
  for (int i = 0; i < masters.Count(); ++i) {
    auto* item = new QTreeWidgetItem(vstMasters);
    item->setText(2, DesignerText(masters[i].GetName()));
    item->setData(2, Qt::UserRole, i);
  }
  ++fMastersUpdateCount;
  SelectMaster();
  --fMastersUpdateCount;
  // The sliders exist to the user only in a variable font, so they get axes and values only there.
  if (fFontContainer.IsVariable()) fVariationBox->SetData(fBaseLayerInstance->Layer()->GetTuple(), fFontContainer.VariationAxes());
}

void TOpenTypeDesignerFrm::RepaintMasters() {
  TActiveData* data = GetActiveData();
  const int page = EditorPageIndex();
  TFontMasters& masters = fFontContainer.FontMasters();
  for (int i = 0; i < vstMasters->topLevelItemCount() && i < masters.Count(); ++i) {
    QTreeWidgetItem* item = vstMasters->topLevelItem(i);
    for (int column = 0; column < 2; ++column) {
      // The first two columns are the two sides of a positioning item, and "V" shows that the
      // master has a value there. Pages after the mark page hold no values per master, so their
      // rows stay empty.
      const bool marked = data && page >= tsSingle && page <= tsMarkToBase && data->MasterHasData(column, &masters[i]);
      item->setText(column, marked ? "V" : "");
    }
  }
}

void TOpenTypeDesignerFrm::SelectMaster() {
  TBaseLayer* layer = fBaseLayerInstance->Layer();
  TFontMaster* master = nullptr;
  ++fMastersUpdateCount;
  // The selection is cleared first: at an instance between masters none of them matches, and the
  // list then shows no selected row.
  vstMasters->clearSelection();
  // The master is found by its place in the design space, not by the layer's address, so an
  // instance lying exactly on a master selects it.
  if (layer && fFontContainer.FontMasters().FindByTuple(layer->GetTuple(), master) && master) {
    TFontMasters& masters = fFontContainer.FontMasters();
    for (int i = 0; i < masters.Count(); ++i)
      if (&masters[i] == master && i < vstMasters->topLevelItemCount()) {
        // This would emit currentItemChanged and lead back into MasterSelected; the counter raised
        // above makes that call return.
        vstMasters->setCurrentItem(vstMasters->topLevelItem(i));
        vstMasters->topLevelItem(i)->setSelected(true);
      }
  }
  --fMastersUpdateCount;
}

// Handles a row picked by the user: the base layer becomes that master, the sliders move to its
// place, and the data and painters follow.
void TOpenTypeDesignerFrm::MasterSelected(int aIndex) {
  if (fMastersUpdateCount > 0) return;
  TFontMasters& masters = fFontContainer.FontMasters();
  if (aIndex < 0 || aIndex >= masters.Count()) return;
  fBaseLayerInstance->SetLayer(&masters[aIndex]);
  fVariationBox->SetData(masters[aIndex].GetTuple(), fFontContainer.VariationAxes());
  UpdateActiveTuples();
}

void TOpenTypeDesignerFrm::VariationCoordinatesChanged(const TVarCoordinates& aCoordinates) {
  TFontMaster* master = nullptr;
  // Coordinates that hit a master use the master itself, which can be edited. Other places get an
  // instance with a tuple made from the coordinates, and LayerAdd and LayerDelete refuse to work
  // there.
  if (fFontContainer.FontMasters().FindByCoordinates(aCoordinates, master) && master) {
    fBaseLayerInstance->SetLayer(master);
  } else {
    TVarTuple tuple;
    fFontContainer.VariationAxes().SetTuple(tuple, aCoordinates);
    fBaseLayerInstance->SetInstance(tuple);
  }
  SelectMaster();
  UpdateActiveTuples();
}

void TOpenTypeDesignerFrm::UpdateActiveTuples() {
  TBaseLayer* layer = fBaseLayerInstance->Layer();
  // Every page's data and every painter keep the layer for themselves, so each has to be told;
  // after that everything is drawn again. The painters must have been made, since the pointers are
  // not tested.
  for (int i = tsSingle; i <= tsRevChainContext; ++i) Data(i).UpdateTuple(layer);
  for (TAbstractGlyphPainter* painter : std::initializer_list<TAbstractGlyphPainter*>{
           fPairPainter.get(), fSinglePainter.get(), fMarkPainterLeft.get(), fMarkPainterRight.get(),
           fChainPainterBacktrack.get(), fChainPainterBacktrackExcl.get(), fChainPainterInput.get(),
           fChainPainterInputExcl.get(), fChainPainterLookahead.get(), fChainPainterLookaheadExcl.get(),
           fRevChainPainterBacktrack.get(), fRevChainPainterLookahead.get(), fSubSinglePainter.get()})
    painter->SetLayer(layer);
  ForceRepaintAll(true);
}

void TOpenTypeDesignerFrm::ForceRepaintAll(bool aChanged) {
  // Marks the pages' data for repainting inside one bracket. With aChanged false, as after a
  // change of settings, the preview is not rebuilt.
  BeginUpdate();
  for (int i : {static_cast<int>(tsSingle), static_cast<int>(tsPair), static_cast<int>(tsMarkToBase),
                static_cast<int>(tsSimple), static_cast<int>(tsChainedContext)})
    Data(i).ForceRepaint();
  pbKerningMark->update();
  EndUpdate(aChanged);
}

void TOpenTypeDesignerFrm::ReinitActivePages() { RefreshAllPages(); }

void TOpenTypeDesignerFrm::LayerAdd() {
  TBaseLayer* layer = fBaseLayerInstance->Layer();
  const int page = EditorPageIndex();
  // Values belong to masters, so nothing is added at an instance between masters, and only the
  // single, pair and mark pages have such values.
  if (!layer || !layer->IsMaster() || page < tsSingle || page > tsMarkToBase) return;
  Updating([&] { Data(page).AddLayer(&layer->AsMaster()); });
}

void TOpenTypeDesignerFrm::LayerDelete() {
  TBaseLayer* layer = fBaseLayerInstance->Layer();
  const int page = EditorPageIndex();
  if (!layer || !layer->IsMaster() || page < tsSingle || page > tsMarkToBase) return;
  // The default master's values are the base the other masters vary from, so they cannot be
  // deleted.
  if (&layer->AsMaster() == fFontContainer.FontMasters().DefaultMaster()) return;
  Updating([&] { Data(page).DeleteLayer(&layer->AsMaster()); });
}

// --- jumps

void TOpenTypeDesignerFrm::GoToDebugNode(const TOTLFDebugBase* aNode) {
  // The target collects script, language, feature, lookup and subtable of the node; true tells
  // GoToTarget to walk the tree by them.
  TDesignerTarget target;
  target.FromDebugNode(aNode);
  GoToTarget(target, true);
}

void TOpenTypeDesignerFrm::GoToExplorerNode(const TOTLFExplorerBase* aNode) {
  TDesignerTarget target;
  target.FromExplorerNode(aNode);
  if (!target.Lookup) return;
  // One bracket around the jump and the item selection, so the page is refreshed once, with the
  // item already chosen.
  BeginUpdate();
  try {
    GoToTarget(target, false);
    // An item node: its page shows the item (the explorer sees the copy the
    // pages edit).
    const bool onSub = target.LookupSub && target.LookupSub == fActiveLookupSub;
    if (onSub && dynamic_cast<const TOTLFExplorerAction*>(aNode)) {
      if (const auto* simple = dynamic_cast<const TOTLFExplorerGSUBSimple*>(aNode)) {
        // The explorer offers its nodes as const, while the page edits the item. Both mean the
        // same object in the designer's set, so the const is taken off.
        fActiveGSUBSimple->SetSelectedItem(const_cast<TGSUBSimpleItem*>(simple->fGSUBSimple));
      } else if (const auto* single = dynamic_cast<const TOTLFExplorerGPOSSingle*>(aNode)) {
        fActiveGPOSSingle->SetSingle(const_cast<TGPOSSingle*>(single->fGPOSSingle));
      } else if (const auto* pair = dynamic_cast<const TOTLFExplorerGPOSPair*>(aNode)) {
        fActiveGPOSPair->SetPair(const_cast<TGPOSPair*>(pair->fGPOSPair));
      } else if (const auto* mark = dynamic_cast<const TOTLFExplorerGPOSXXX*>(aNode)) {
        if (mark->fGlyphClassFirst) fActiveGPOSMark->SetGroupLeft(const_cast<TGlyphClass*>(mark->fGlyphClassFirst));
        if (mark->fGlyphClassSecond)
          fActiveGPOSMark->SetGroupRight(const_cast<TGlyphClass*>(mark->fGlyphClassSecond));
        fActiveGPOSMark->ForceRepaint();
      } else if (const auto* rule = dynamic_cast<const TOTLFExplorerContextRule*>(aNode)) {
        if (auto* sub = dynamic_cast<TAbstractContextBaseLookupSub*>(fActiveLookupSub)) {
          // The chain page selects rules by index. A rule that is no longer in the subtable gives
          // -1 and leaves the selection as it was.
          const int index = sub->fRules.IndexOf(rule->fContextRule);
          if (index >= 0) fActiveChain->SetSelectedRuleIndex(index);
          fActiveChain->ForceRepaint();
        }
      }
    }
  } catch (...) {
    EndUpdate(false);
    throw;
  }
  EndUpdate(false);
}

void TOpenTypeDesignerFrm::GoToTarget(const TDesignerTarget& aTarget, bool aDebug) {
  BeginUpdate();
  try {
    // A debug target goes by variation first, otherwise it needs a script and a language; an
    // explorer target needs just a lookup, which is selected in the tree's lookups category. A
    // target without these does nothing.
    TVirtualKerningFeatureTree& tree = Tree();
    if (aDebug && aTarget.Variation) {
      tree.SetActiveVariation(aTarget.Variation);
    } else if (aDebug ? aTarget.Script && aTarget.Language : aTarget.Lookup != nullptr) {
      if (!aDebug) {
        tree.SetActiveLookupInLookupsCategory(aTarget.Lookup);
        LookupChanged(nullptr, aTarget.Lookup);
      } else if (!aTarget.Feature) {
        // The target may end early: with a language but no feature, or a feature but no lookup,
        // the tree goes as deep as there is something to select.
        tree.SetActiveLanguage(aTarget.Script->fTag, aTarget.Language->fTag);
      } else if (!aTarget.Lookup) {
        tree.SetActiveFeature(aTarget.Script->fTag, aTarget.Language->fTag, aTarget.Feature);
      } else {
        tree.SetActiveLookup(aTarget.Script->fTag, aTarget.Language->fTag, aTarget.Feature, aTarget.Lookup);
        LookupChanged(nullptr, aTarget.Lookup);
      }
      // LookupChanged has selected the first subtable, so the wanted one is set afterwards. It
      // must still belong to the lookup, since a node can be older than the last edit.
      if (aTarget.Lookup && aTarget.LookupSub && aTarget.Lookup == fActiveLookup &&
          aTarget.Lookup->SubTables().IndexOf(aTarget.LookupSub) >= 0) {
        LookupSubChanged(aTarget.Lookup, aTarget.LookupSub);
        // LookupSubChanged does not touch the subtable box, so the box is brought to the new
        // subtable here.
        RefreshSubTableCombo();
      }
    }
  } catch (...) {
    EndUpdate(false);
    throw;
  }
  EndUpdate(false);
}

// --- the preview

void TOpenTypeDesignerFrm::UpdatePreview(bool aComplete, bool aBreakpoint) {
  fPreview->UpdatePreview(aComplete, aBreakpoint);
}

void TOpenTypeDesignerFrm::GetPreviewScriptLanguage(TScriptLanguageInfo& aInfo) const {
  fPreview->GetPreviewScriptLanguage(aInfo);
}

void TOpenTypeDesignerFrm::SetProofingBreakPoint(const TOTLFDebugBase* aDebugItem) {
  fPreview->SetProofingBreakPoint(aDebugItem);
}

void TOpenTypeDesignerFrm::SelectProofingItem(const TOTLFDebugBase* aDebugItem) { GoToDebugNode(aDebugItem); }

// --- zoom

void TOpenTypeDesignerFrm::SetZoomFactor(double aFactor) {
  // Compared before the clamp; an unchanged factor costs no refresh. ZoomTextEntered therefore
  // sets the text of the box itself.
  if (aFactor == fActualZoomFactor) return;
  Updating([&] {
    // Infinite and NaN values become 1, because clamp cannot order NaN; the rest is held between
    // the smallest and largest zoom.
    const double factor = std::clamp(std::isfinite(aFactor) ? aFactor : 1.0, cMinZoomFactor, cMaxZoomFactor);
    const double old = fActualZoomFactor > 0 ? fActualZoomFactor : 1;
    fActualZoomFactor = factor;
    // The scroll positions keep their place in font units; the ranges
    // follow the zoomed em.
    for (QScrollBar* bar : {ScrollBarWidth, ScrollBarHeight}) {
      const QSignalBlocker block(bar);
      // From 0.5 to 1.0 a position of 200 becomes 400, so the same part of the glyph stays in
      // view.
      const int position = static_cast<int>(std::lround(bar->value() * factor / old));
      // setValue would cut a position outside the range, so the range is widened first.
      // UpdateScrollRanges, called after the loop, then works out the ranges for the new zoom.
      bar->setRange(std::min(bar->minimum(), position), std::max(bar->maximum(), position));
      bar->setValue(position);
    }
    fEditArea->UpdateScrollRanges();
    edZoomFactor->setEditText(DesignerText(ZoomFactorText(fActualZoomFactor)));
    pbKerningMark->update();
  });
}

void TOpenTypeDesignerFrm::ZoomTextEntered() {
  double value = 0;
  if (!ZoomFactorFromText(edZoomFactor->currentText().toStdString(), value)) {
    // Text that cannot be read is replaced by the zoom in force.
    edZoomFactor->setEditText(DesignerText(ZoomFactorText(fActualZoomFactor)));
    return;
  }
  SetZoomFactor(value / 100);
  // Writes the text again even when the zoom did not change: a typed "50" becomes "50.00%".
  edZoomFactor->setEditText(DesignerText(ZoomFactorText(fActualZoomFactor)));
}

// --- commands of the window

int TOpenTypeDesignerFrm::HelpContext() const {
  // Picks the help topic from what is on the screen: the parameter pages go first, then the active
  // lookup's kind, and the general topic serves everything else.
  const int main = pcMain->currentIndex();
  if (main == tsFPSZ || main == tsFPSS || main == tsFPCV) return 353;
  if (fActiveLookup) {
    switch (fActiveLookup->GetLookupKind()) {
      case TLookupKind::lkSingleAdjustment: return 339;
      case TLookupKind::lkPairAdjustment: return 340;
      case TLookupKind::lkMarkToBase:
      case TLookupKind::lkMarkToMark:
      case TLookupKind::lkMarkToLigature: return 341;
      case TLookupKind::lkCursiveAttachment: return 352;
      case TLookupKind::lkChainedContextPositioning:
      case TLookupKind::lkContextPositioning:
      case TLookupKind::lkChainingContext:
      case TLookupKind::lkContext:
      case TLookupKind::lkReverseChainingContext: return 342;
      default: break;
    }
  }
  return 338;
}

void TOpenTypeDesignerFrm::ShowSettings() {
  TFormOpenTypeDesignerSettings form(this);
  form.fOnHelp = fHooks.fShowHelp;
  form.Initialize(0);
  if (form.exec() != QDialog::Accepted) return;
  // Finalize comes before Load, because the window's settings are read from what the dialog has
  // just stored.
  form.Finalize();
  fGUISettings.Load();
  ++fUpdatingViewCount;
  acAnchorCloud->setChecked(fGUISettings.fAnchorCloudEnabled);
  --fUpdatingViewCount;
  ForceRepaintAll(false);
}

void TOpenTypeDesignerFrm::ClearSubtable() {
  if (!fActiveLookupSub) return;
  // Any answer but Yes keeps the subtable, closing the box included.
  if (MessageDlgLocalized("Are you sure you want to clear the subtable?", TMsgDlgType::mtConfirmation,
                          {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0, this) != TMsgDlgBtn::mbYes)
    return;
  Updating([this] {
    // The pages may still refer to the removed items, so all of them are initialised again within
    // the same bracket, before anything is painted from them.
    fActiveLookupSub->Clear();
    RefreshAllPages();
  });
}

// --- import, export, clear

void TOpenTypeDesignerFrm::ImportClick() {
  // The question comes only when there is something to lose. The import itself happens in the code
  // editor: the file opens there, and its result replaces the set when the user accepts.
  if (!fFeatureSet.IsEmpty() &&
      MessageDlgLocalized("This will overwrite all your existing scripts, languages, features, lookups, anchors, and "
                          "classes. Do you want to continue? ",
                          TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
                          this) != TMsgDlgBtn::mbYes)
    return;
  QFileDialog dialog(this, QStringLiteral("Import Script"),
                     QString::fromStdString(AppSettings().OpenDialogInitialDirOpenTypeScripts));
  dialog.setObjectName(QStringLiteral("odImportScript"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("fea"));
  dialog.setNameFilters({QStringLiteral("All script files (*.fea *.otlfd *.ot *.vtp)"),
                         QStringLiteral("AFDKO Feature file (*.fea)"),
                         QStringLiteral("OpenType Layout Feature Definition (*.otlfd)"),
                         QStringLiteral("OTComp script (*.ot)"), QStringLiteral("VOLT Project file (*.vtp)"),
                         QStringLiteral("All files (*)")});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QFileInfo file(dialog.selectedFiles().first());
  AppSettings().OpenDialogInitialDirOpenTypeScripts = file.absolutePath().toStdString();
  // Remembered so that a later export proposes the same file name.
  fExportFileName = file.fileName().toStdString();
  OpenInCodeEditor(file.absoluteFilePath().toStdString());
}

void TOpenTypeDesignerFrm::ExportClick() {
  QFileDialog dialog(this, QStringLiteral("Export Script"),
                     QString::fromStdString(AppSettings().OpenDialogInitialDirOpenTypeScripts));
  dialog.setObjectName(QStringLiteral("sdExportScript"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("fea"));
  dialog.setNameFilters({QStringLiteral("AFDKO Feature file (*.fea)"), QStringLiteral("VOLT Project file (*.vtp)"),
                         QStringLiteral("OpenType Layout Feature Definition (*.otlfd)")});
  if (!fExportFileName.empty()) dialog.selectFile(QString::fromStdString(fExportFileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QFileInfo file(dialog.selectedFiles().first());
  // Folder and file name are remembered only after the file was written; a failed export leaves
  // the earlier ones in place.
  if (!ExportToFile(file.absoluteFilePath().toStdString())) return;
  AppSettings().OpenDialogInitialDirOpenTypeScripts = file.absolutePath().toStdString();
  fExportFileName = file.fileName().toStdString();
}

bool TOpenTypeDesignerFrm::ExportToFile(const std::string& aFileName) {
  // The file's extension decides the format, whichever filter was chosen in the dialog. Case does
  // not matter, and an unknown or missing extension gives a feature file.
  const std::string extension = UpperCaseText(QFileInfo(QString::fromStdString(aFileName)).suffix().toStdString());
  const TOpenTypeCompilerType type = extension == "OTLFD" ? TOpenTypeCompilerType::octOTLFD
                                     : extension == "VTP" ? TOpenTypeCompilerType::octVOLT
                                                          : TOpenTypeCompilerType::octFEA;
  std::string warnings;
  const std::string text = TOpenTypeDecompiler::DecompileFeatureSet(
      type, fFeatureSet, fFontContainer.GetDisplayName(),
      fFontContainer.GlobalMetrics().fNameCopyright.GetDefaultName(), &warnings);
  // Lines end in CR LF; VOLT text is ASCII, everything else UTF-8, OTLFD
  // text with a byte-order mark (FEA compilers refuse one).
  const bool ascii = type == TOpenTypeCompilerType::octVOLT;
  std::string data = type == TOpenTypeCompilerType::octOTLFD ? std::string("\xEF\xBB\xBF") : std::string();
  std::set<char32_t> dropped;
  // The text is walked by whole characters, not bytes or UTF-16 units, so a character outside the
  // first plane becomes one "?" and not several.
  const std::u32string characters = QString::fromStdString(text).toStdU32String();
  for (size_t i = 0; i < characters.size(); ++i) {
    const char32_t c = characters[i];
    // The CR of a CR LF pair is dropped and written again with its LF, so "a\r\nb" does not get
    // two CRs. A CR standing alone goes through as it is.
    if (c == '\r' && i + 1 < characters.size() && characters[i + 1] == '\n') continue;
    if (c == '\n') {
      data += "\r\n";
    } else if (c < 0x80) {
      data += static_cast<char>(c);
    } else if (ascii) {
      // The set lists each lost character once and in code point order, however often it occurs in
      // the text.
      dropped.insert(c);
      data += '?';
    } else {
      data += QString::fromStdU32String(std::u32string(1, c)).toStdString();
    }
  }
  if (!text.empty() && text.back() != '\n') data += "\r\n";
  if (!dropped.empty()) {
    std::string list;
    for (char32_t c : dropped) {
      if (!list.empty()) list += ", ";
      // The code is filled up to four hex digits: é is listed as "é (U+00E9)".
      list += QString::fromStdU32String(std::u32string(1, c)).toStdString() + " (U+" +
              QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, '0').toStdString() + ")";
    }
    if (!warnings.empty() && warnings.back() != '\n') warnings += '\n';
    warnings += "VOLT text is ASCII; these characters are written as \"?\": " + list;
  }
  try {
    // Nothing is written before this point, so the whole text is ready when the file is replaced.
    // An error is shown to the user and ends the export with false.
    WriteFileReplacing(aFileName, data);
  } catch (const std::exception& e) {
    MessageDlgLocalized(SafeFormat("Cannot write \"%s\": %s", {aFileName, std::string(e.what())}),
                        TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
    return false;
  }
  if (!warnings.empty())
    MessageDlgLocalized(Trim(warnings), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0, this);
  return true;
}

void TOpenTypeDesignerFrm::ClearClick() {
  const TMsgDlgBtn answer = MessageDlgLocalized(
      "This will clear all your OpenType layout features. Do you also want to remove all anchor data?",
      TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, 0, this);
  // Yes and No both clear the layout data and differ only in the anchors. Cancel and a closed box
  // leave everything as it is.
  if (answer != TMsgDlgBtn::mbYes && answer != TMsgDlgBtn::mbNo) return;
  // Clear deletes the lookups the lists point to, so the painters stay silent until LookupChanged
  // has dropped the old pointers.
  BeginLookupChange();
  try {
    fFeatureSet.Clear(answer == TMsgDlgBtn::mbYes);
    RebuildTree(false, true);
    LookupChanged(nullptr, nullptr);
  } catch (...) {
    EndLookupChange();
    throw;
  }
  EndLookupChange();
}

void TOpenTypeDesignerFrm::DoClearLookup(TAbstractFeatureSetLookup* aLookup) {
  if (!aLookup) return;
  if (MessageDlgLocalized("Are you sure you want to clear this lookup table?", TMsgDlgType::mtConfirmation,
                          {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0, this) != TMsgDlgBtn::mbYes)
    return;
  // The lists paint nothing while the lookup's subtables are replaced.
  BeginLookupChange();
  try {
    aLookup->Clear();
    // A cleared lookup gets one empty subtable, so there is something to select and edit
    // afterwards.
    aLookup->AddSubTable();
    FillSubTableCombo();
  } catch (...) {
    EndLookupChange();
    throw;
  }
  EndLookupChange();
  // Every page reads its data again after the bracket, since the old items are gone.
  RefreshAllPages();
}

void TOpenTypeDesignerFrm::OpenInCodeEditor(const std::string& aFileName) {
  TCodeEditorForm editor(this, fFeatureSet, fFontManager);
  editor.fFilename = aFileName;
  // Preparing the editor includes the given file, which may fail; the message is shown here and
  // the set stays untouched.
  try {
    editor.Initialize();
  } catch (const std::exception& e) {
    MessageDlgLocalized(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
    return;
  }
  if (editor.exec() != QDialog::Accepted) return;
  editor.Finalize();
  // The editor gives up ownership of its result, which lives to the end of this statement. No
  // result means nothing to take over.
  if (std::unique_ptr<TOpenTypeFeatureSet> output = editor.TakeFeatureSetOutput()) TakeCodeEditorSet(*output, true);
}

void TOpenTypeDesignerFrm::TakeCodeEditorSet(TOpenTypeFeatureSet& aOutput, bool aReplace) {
  // Table values, masters and glyph data the compilation staged join the
  // copy's staging, so that they reach the font with the designer's result
  // (a copy without staging takes them now); the anchors come with the set.
  if (TStagedLayoutData* staging = StagedLayoutDataOf(aOutput)) {
    if (TStagedLayoutData* own = StagedLayoutDataOf(fFeatureSet))
      staging->MergeAllButAnchorsInto(*own);
    else
      staging->ApplyToFont();
  }
  // The staging is dealt with before the set is assigned or merged. The bracket then covers the
  // exchange, as the old lookups may be deleted by it.
  BeginLookupChange();
  try {
    if (aReplace) fFeatureSet.AssignVX14(aOutput);
    else fFeatureSet.Merge(aOutput);
    // After a replacement the tree scrolls to its selection; after a merge it stays where the user
    // was.
    RebuildTree(false, aReplace);
    LookupChanged(nullptr, nullptr);
  } catch (...) {
    EndLookupChange();
    throw;
  }
  EndLookupChange();
}

void TOpenTypeDesignerFrm::EditScriptInCodeEditor() {
  TCodeEditorForm editor(this, fFeatureSet, fFontManager);
  editor.Initialize();
  if (editor.exec() != QDialog::Accepted) return;
  editor.Finalize();
  // Here the result is merged into the set, while an imported file replaces it.
  if (std::unique_ptr<TOpenTypeFeatureSet> output = editor.TakeFeatureSetOutput()) TakeCodeEditorSet(*output, false);
}

void TOpenTypeDesignerFrm::EditLookupInCodeEditor(TAbstractFeatureSetLookup* aLookup, bool aSelect) {
  if (!aLookup || aLookup->SubTables().Count() == 0) return;
  TCodeEditorForm editor(this, fFeatureSet, fFontManager);
  editor.fActiveLookup = aLookup;
  editor.Initialize();
  if (editor.exec() != QDialog::Accepted) return;
  editor.Finalize();
  TAbstractFeatureSetLookup* made = editor.LookupOutput();
  // The same object back means there is nothing to exchange, and going on would delete the lookup
  // in use.
  if (!made || made == aLookup) return;
  // What the lookup staged joins the copy's staging, so that it reaches the
  // font with the designer's result (a copy without staging takes it now).
  if (std::unique_ptr<TStagedLayoutData> staging = editor.TakeLookupStaging()) {
    if (TStagedLayoutData* own = StagedLayoutDataOf(fFeatureSet))
      staging->MergeInto(*own);
    else
      staging->ApplyToFont();
  }
  BeginLookupChange();
  try {
    // The order matters: the new lookup takes the old one's place in the set and in the tree
    // before the old one is deleted, so nothing is left pointing at it.
    fFeatureSet.ReplaceLookup(aLookup, made, true, true);
    Tree().ReplaceLookup(aLookup, made);
    const bool wasActive = fActiveLookup == aLookup;
    // fActiveLookup is emptied before the delete, so no code reached from there can use the freed
    // lookup.
    if (wasActive) fActiveLookup = nullptr;
    fFeatureSet.DeleteLookup(aLookup);
    Tree().viewport()->update();
    // The new lookup is shown if the caller asked for it or if the old one was on the screen,
    // which otherwise would show nothing valid.
    if (aSelect || wasActive) LookupChanged(nullptr, made);
  } catch (...) {
    EndLookupChange();
    throw;
  }
  EndLookupChange();
}

void TOpenTypeDesignerFrm::ManageSubtables() {
  if (!fActiveLookup) return;
  TSubLookupMgr manager(this, *fActiveLookup);
  manager.Initialize();
  // The dialog changes the lookup's subtables directly, so the bracket is already open while it
  // runs and the lists behind it paint none of the changing items.
  BeginLookupChange();
  try {
    manager.exec();
    BeginUpdate();
    FillSubTableCombo();
    // Subtables may have been added or removed, and with them uses of classes, so the counts are
    // taken anew before the tree is rebuilt.
    fFeatureSet.UpdateReferenceCounters();
    RebuildTree(true, false);
    EndUpdate(true);
  } catch (...) {
    EndLookupChange();
    throw;
  }
  EndLookupChange();
  manager.Finalize();
  RebuildPreview();
}

bool TOpenTypeDesignerFrm::IsFeatureCodeFile(const std::string& aFileName) {
  // Only the part after the last dot counts, in any case: "Text.FEA" is accepted.
  const QString suffix = QFileInfo(DesignerText(aFileName)).suffix().toLower();
  return suffix == "fea" || suffix == "otlfd" || suffix == "ot" || suffix == "vtp";
}

void TOpenTypeDesignerFrm::DropFile(const std::string& aFileName) {
  if (!IsFeatureCodeFile(aFileName)) return;
  // Only the name is kept here. A further drop before the timer fires replaces it and starts the
  // wait again.
  FileToBeOpened_ = aFileName;
  tmrOpenFiles->start();
}

void TOpenTypeDesignerFrm::OpenFileTimer() {
  tmrOpenFiles->stop();
  // The name is taken out of the member before the modal editor opens, so a drop that arrives
  // meanwhile is not wiped afterwards.
  const std::string file = std::move(FileToBeOpened_);
  FileToBeOpened_.clear();
  if (!file.empty()) OpenInCodeEditor(file);
}

void TOpenTypeDesignerFrm::dragEnterEvent(QDragEnterEvent* aEvent) {
  const QMimeData* data = aEvent->mimeData();
  // Only the first file of a drag is looked at, and it must be local. dropEvent tests the same
  // again, so both must be changed together.
  if (data && data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile() &&
      IsFeatureCodeFile(data->urls().first().toLocalFile().toStdString()))
    aEvent->acceptProposedAction();
}

void TOpenTypeDesignerFrm::dropEvent(QDropEvent* aEvent) {
  const QMimeData* data = aEvent->mimeData();
  if (!data || !data->hasUrls() || data->urls().isEmpty() || !data->urls().first().isLocalFile()) return;
  const std::string file = data->urls().first().toLocalFile().toStdString();
  if (!IsFeatureCodeFile(file)) return;
  // The drop is answered before the file is dealt with; the editor itself opens later, from the
  // timer.
  aEvent->acceptProposedAction();
  DropFile(file);
}

void TOpenTypeDesignerFrm::keyPressEvent(QKeyEvent* aEvent) {
  if (aEvent->modifiers() == Qt::ControlModifier && aEvent->key() == Qt::Key_L) {
    // The tree panel closes and opens again at its width.
    QList<int> sizes = splTop->sizes();
    if (sizes.size() == 2) {
      // The total is kept, so only the border moves: {320, 800} becomes {0, 1120}, and the next
      // press brings back {320, 800}.
      const int total = sizes[0] + sizes[1];
      if (sizes[0] > 0) {
        fSavedTreeWidth = sizes[0];
        sizes = {0, total};
      } else {
        // If the panel was closed by dragging or by the saved layout, no width was remembered in
        // this session, and the saved setting is used.
        const int width = fSavedTreeWidth > 0 ? fSavedTreeWidth : AppSettings().OpenTypeDesignerTreeWidth;
        sizes = {width, std::max(0, total - width)};
      }
      splTop->setSizes(sizes);
    }
    return;
  }
  if (aEvent->modifiers() == Qt::ControlModifier && aEvent->key() == Qt::Key_W) {
    // close ends in done like the Cancel button, so unsaved edits are asked about here too.
    close();
    return;
  }
  TQSBaseForm::keyPressEvent(aEvent);
}

bool TOpenTypeDesignerFrm::eventFilter(QObject* aWatched, QEvent* aEvent) {
  // A right click on a list selects the item under the mouse first, so that
  // the context menu acts on it.
  if (aEvent->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(aEvent)->button() == Qt::RightButton)
    if (auto* list = qobject_cast<TGlyphListBox*>(aWatched->parent())) {
      // The position is relative to the viewport, where the filter is installed, so it can be used
      // as a list position directly.
      const int index = list->ItemAtPos(static_cast<QMouseEvent*>(aEvent)->position().toPoint());
      list->SetItemIndex(index);
      list->Click();
    }
  // The event is passed on, so the list still handles the press itself and its menu opens.
  return TQSBaseForm::eventFilter(aWatched, aEvent);
}

void TOpenTypeDesignerFrm::RestoreLayout() {
  const TAppSettings& s = AppSettings();
  // Saved sizes are cut to the current window, which may be smaller than the one they came from.
  // With a window 980 wide, a saved tree width of 700 becomes max(326, 600) = 600.
  const int third = std::max(cDesignerMinPanel, width() / 3);
  auto sized = [](QSplitter* aSplitter, int aPanel, int aSize) {
    QList<int> sizes = aSplitter->sizes();
    if (sizes.size() != 2 || aSize < 0) return;
    // A splitter not laid out yet gives the rest to its stretching side later.
    const int total = std::max(sizes[0] + sizes[1], aSize + 400);
    sizes[aPanel] = aSize;
    sizes[1 - aPanel] = total - aSize;
    aSplitter->setSizes(sizes);
  };
  sized(splTop, 0, std::clamp(s.OpenTypeDesignerTreeWidth, 0, std::max(third, 600)));
  // The preview may take at most half the window's height: in a window 780 high, a saved height of
  // 500 becomes 390.
  sized(splContent, 1, std::clamp(s.OpenTypeDesignerPreviewHeight, 0, std::max(cDesignerMinPanel, height() / 2)));
  const std::pair<int, int> widths[] = {{tsPair, s.OpenTypeDesignerPairWidth},
                                        {tsSingle, s.OpenTypeDesignerSingleWidth},
                                        {tsMarkToBase, s.OpenTypeDesignerMarkWidth},
                                        {tsSimple, s.OpenTypeDesignerSimpleWidth}};
  for (const auto& [page, width] : widths)
    if (auto* splitter = fPages[static_cast<size_t>(page)]->findChild<QSplitter*>())
      sized(splitter, 0, std::clamp(width, 0, std::max(third, 400)));
}

void TOpenTypeDesignerFrm::StoreLayout() {
  TAppSettings& s = AppSettings();
  if (fActualZoomFactor > 0) s.OpenTypeDesignerZoomFactor = fActualZoomFactor;
  // The zoom is stored in any case, but the panel sizes only after the window was shown: a
  // splitter that was never laid out has no sizes worth keeping.
  if (!fShown) return;
  s.OpenTypeDesignerTreeWidth = splTop->sizes().value(0, s.OpenTypeDesignerTreeWidth);
  s.OpenTypeDesignerPreviewHeight = splContent->sizes().value(1, s.OpenTypeDesignerPreviewHeight);
  auto width = [this](int aPage, int aDefault) {
    auto* splitter = fPages[static_cast<size_t>(aPage)]->findChild<QSplitter*>();
    // Each setting is its own default, so a page without a splitter leaves the saved width
    // unchanged.
    return splitter ? splitter->sizes().value(0, aDefault) : aDefault;
  };
  s.OpenTypeDesignerPairWidth = width(tsPair, s.OpenTypeDesignerPairWidth);
  s.OpenTypeDesignerSingleWidth = width(tsSingle, s.OpenTypeDesignerSingleWidth);
  s.OpenTypeDesignerMarkWidth = width(tsMarkToBase, s.OpenTypeDesignerMarkWidth);
  s.OpenTypeDesignerSimpleWidth = width(tsSimple, s.OpenTypeDesignerSimpleWidth);
}

void TOpenTypeDesignerFrm::PrepareScreenshot(int aIndex) {
  // Fixed size and zoom make the pictures alike on every run. Each index selects a tree entry; an
  // unknown index changes only size and zoom.
  resize(980, 700);
  SetZoomFactor(0.1);
  TVirtualKerningFeatureTree& tree = Tree();
  switch (aIndex) {
    case 1: tree.ForceSelection(1); break;
    case 2: tree.ForceSelection(2); break;
    case 3: {
      tree.ForceSelection(1);
      auto* pair = static_cast<TDesignerPairPage*>(fPages[tsPair]);
      pair->lbKerningPairs->SetItemIndex(5);
      pair->lbKerningPairs->Click();
      break;
    }
    case 4: tree.ForceSelection(3); break;
    case 5: tree.ForceSelection(4); break;
    default: break;
  }
  btnOk->setFocus();
}

// --- shared with the pages

bool TOpenTypeDesignerFrm::PickGlyphOrClass(TGlyphClass*& aClass, bool aAllowClass0) {
  TKerningNewSingleForm form(this, fFontContainer, fFeatureSet);
  form.fOnHelp = fHooks.fShowHelp;
  form.SetGlyphType(TFilterGlyphType::fgtAll);
  form.Initialize(TKerningNewSingleFormStyle::knsfItemSelect, false, aAllowClass0);
  form.SetSelected(aClass);
  // aClass goes in as the preselected class and comes out as the answer. It is emptied before the
  // dialog runs, so after Cancel it is null and not the old class.
  aClass = nullptr;
  if (form.exec() != QDialog::Accepted) return false;
  form.Finalize();
  TKernListBoxItem* item = form.GetSelected();
  if (!item) return false;
  // The user may pick a plain glyph, while the pages work with classes, so the glyph is turned
  // into its one-glyph class.
  aClass = ForceClassOfItem(fFeatureSet, *item);
  return aClass != nullptr;
}

TGlyphContainer* TOpenTypeDesignerFrm::FilterGlyph(const std::string& aText) {
  TGlyphContainer* glyph = nullptr;
  // A glyph name wins over a character: "A" is tried as a name first, and only then as the
  // character U+0041. Longer text that is no name gives null.
  if (fFontContainer.GlyphByName(aText, glyph) && glyph) return glyph;
  const int32_t cp = SingleCodePoint(aText);
  TCharacterContainer* c = cp >= 0 ? fFontContainer.CharacterByCodepoint(cp) : nullptr;
  return c ? c->Glyph() : nullptr;
}

void TOpenTypeDesignerFrm::CreatePositioningPageHooks() {
  // The same test serves both pages: true while the window fills their controls, so that their
  // handlers do not take this for input.
  auto busy = [this] { return fIsUpdating || IsUpdatingView(); };
  auto* single = static_cast<TDesignerSinglePage*>(fPages[tsSingle]);
  single->fIsBusy = busy;
  single->fFindGlyph = [this](const std::string& aText) { return FilterGlyph(aText); };
  single->fOnAddSingle = [this] { AddSingleClick(); };
  auto* mark = static_cast<TDesignerMarkPage*>(fPages[tsMarkToBase]);
  mark->fIsBusy = busy;
  mark->fOnAdd = [this](bool aFirst) { AddMarkClassClick(aFirst); };
  mark->fOnEditClass = [this](TGlyphClass* aClass) { ShowClassManager(aClass); };
  mark->fOnAnchorManager = [this] { AnchorManagerClick(); };
  // The page's lock control goes through the flag row's own method, so the flags are written in
  // one place.
  mark->fOnLock = [this] { ApplyLookupFlags(); };
  mark->fConfirm = [this](const std::string& aQuestion) {
    return MessageDlgLocalized(aQuestion, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
                               this) == TMsgDlgBtn::mbYes;
  };
}

// The single-item dialog on a subtable: the chosen class, or the one-glyph
// class of the chosen glyph; nil when cancelled.
TGlyphClass* TOpenTypeDesignerFrm::PickItemClass(TKerningNewSingleForm& aForm, TFilterGlyphType aGlyphType,
                                                 TKerningNewSingleFormStyle aStyle, TGlyphClass* aSelected) {
  aForm.fOnHelp = fHooks.fShowHelp;
  aForm.SetGlyphType(aGlyphType);
  aForm.Initialize(aStyle, false, false);
  if (aSelected) aForm.SetSelected(aSelected);
  // A hook can run the dialog in place of exec; both answer with the dialog's result code.
  const int result = fHooks.fExecDialog ? fHooks.fExecDialog(aForm) : aForm.exec();
  if (result != QDialog::Accepted) return nullptr;
  aForm.Finalize();
  TKernListBoxItem* item = aForm.GetSelected();
  return item ? ForceClassOfItem(fFeatureSet, *item) : nullptr;
}

void TOpenTypeDesignerFrm::AddSingleClick() {
  TGPOSSingleLookupSub* sub = fActiveGPOSSingle->SubTable();
  if (!sub) return;
  TKerningNewSingleForm form(this, fFontContainer, fFeatureSet);
  form.fSubSingle = sub;
  TGlyphClass* selected = fActiveGPOSSingle->GlyphClass();
  // The dialog runs inside the bracket, so choosing the class and adding the item lead to one
  // refresh. A return from the lambda on Cancel still closes the bracket.
  Updating([&] {
    TGlyphClass* chosen = PickItemClass(form, TFilterGlyphType::fgtBase, TKerningNewSingleFormStyle::knsfSingleEntry,
                                        selected);
    if (!chosen) return;
    auto single = std::make_unique<TGPOSSingle>(&fFeatureSet, chosen);
    // A new item gets a value for the default master at once, so the page has something to edit.
    single->fLayers->AddMaster(fFontContainer.FontMasters().DefaultMaster());
    fActiveGPOSSingle->AddSingle(std::move(single));
  });
}

void TOpenTypeDesignerFrm::AddMarkClassClick(bool aFirst) {
  TGPOSXXXLookupSub* sub = fActiveGPOSMark->SubTable();
  if (!sub || !fActiveLookup) return;
  const TLookupKind kind = fActiveLookup->GetLookupKind();
  TFilterGlyphType type = TFilterGlyphType::fgtMark;
  // The first side takes marks for mark-to-mark, ligatures for mark-to-ligature and base glyphs
  // for the rest. The second side takes marks, except in a cursive lookup, where both sides are
  // base glyphs.
  if (aFirst) {
    type = kind == TLookupKind::lkMarkToMark       ? TFilterGlyphType::fgtMark
           : kind == TLookupKind::lkMarkToLigature ? TFilterGlyphType::fgtLigature
                                                   : TFilterGlyphType::fgtBase;
  } else if (kind == TLookupKind::lkCursiveAttachment) {
    type = TFilterGlyphType::fgtBase;
  }
  TKerningNewSingleForm form(this, fFontContainer, fFeatureSet);
  (aFirst ? form.fSubBase : form.fSubMark) = sub;
  TGlyphClass* selected = aFirst ? fActiveGPOSMark->GroupLeft() : fActiveGPOSMark->GroupRight();
  Updating([&] {
    TGlyphClass* chosen = PickItemClass(form, type, TKerningNewSingleFormStyle::knsfItemSelect, selected);
    if (!chosen) return;
    aFirst ? fActiveGPOSMark->AddBase(chosen) : fActiveGPOSMark->AddMark(chosen);
  });
}

void TOpenTypeDesignerFrm::AnchorManagerClick() {
  std::unique_ptr<TAnchorManagerForm> form = DesignerForms().NewAnchorManagerForm();
  // The form comes from the installed factory; without one the user is told and nothing changes.
  if (!form) {
    NotAvailable("The anchor manager");
    return;
  }
  form->Initialize(fFeatureSet);
  if (!form->ShowModal()) return;
  form->Finalize();
  // The anchors may have changed under the mark page, so its data are read anew.
  Updating([this] { fActiveGPOSMark->Init(); });
}

void TOpenTypeDesignerFrm::AddPairClick() {
  TGPOSPairLookupSub* sub = fActiveGPOSPair->SubTable();
  if (!sub) return;
  TKerningNewPairForm form(this, fFontContainer, fFeatureSet, sub);
  if (cbRightToLeft->isChecked()) form.fTextDirection = TTextDirection::tdRightToLeft;
  form.fActiveGPOSPairData = fActiveGPOSPair.get();
  form.fOnHelp = fHooks.fShowHelp;
  form.Initialize();
  const int result = fHooks.fExecDialog ? fHooks.fExecDialog(form) : form.exec();
  // Unlike AddSingleClick, the dialog runs before the bracket opens, so Cancel causes no refresh
  // at all.
  if (result != QDialog::Accepted) return;
  form.Finalize();
  TKernListBoxItem* first = form.GetLeftSelected();
  TKernListBoxItem* second = form.GetRightSelected();
  if (!first || !second) return;
  Updating([&] {
    TGlyphClass* firstClass = ForceClassOfItem(fFeatureSet, *first);
    TGlyphClass* secondClass = ForceClassOfItem(fFeatureSet, *second);
    // If either side has no class, no pair is made; the return leaves only the lambda and the
    // bracket still ends.
    if (!firstClass || !secondClass) return;
    auto pair = std::make_unique<TGPOSPair>(&fFeatureSet, firstClass, secondClass);
    TFontMaster* master = fFontContainer.FontMasters().DefaultMaster();
    // Both sides get an entry for the default master, so the first and the second glyph can be
    // edited right away.
    pair->fLayersFirst->AddMaster(master);
    pair->fLayersSecond->AddMaster(master);
    fActiveGPOSPair->AddPair(std::move(pair));
  });
}

bool TOpenTypeDesignerFrm::DoGenerateAndUpdate() {
  TFeatureSettingsForm form(this);
  form.fOnHelp = fHooks.fShowHelp;
  form.Initialize();
  const int result = fHooks.fExecDialog ? fHooks.fExecDialog(form) : form.exec();
  if (result != QDialog::Accepted) return false;
  form.Finalize();
  // A regenerated lookup is a new object in the old one's place: the lookup
  // shown is found again by its name (else by its place).
  TFeatureSetLookupList& lookups = fFeatureSet.Lookups();
  // Name and places are noted before the builder runs, since the lookup pointers may be dead
  // afterwards.
  const std::string shownName = fActiveLookup ? fActiveLookup->fName : std::string();
  const int shownIndex = fActiveLookup ? lookups.IndexOf(fActiveLookup) : -1;
  const int sub = fActiveLookup && fActiveLookupSub ? fActiveLookup->SubTables().IndexOf(fActiveLookupSub) : -1;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    ChangeLookupsAndShow([&](int& aSub) {
      {
        TOpenTypeFeatureBuilder builder(fFontContainer);
        builder.SetFeatureSet(fFeatureSet);
        GenerateChosenFeatures(builder, AppSettings());
      }
      fFeatureSet.UpdateReferenceCounters();
      TAbstractFeatureSetLookup* shown = shownName.empty() ? nullptr : lookups.FindByName(shownName);
      // The old place is used only if no lookup has the name, and only if the list is still long
      // enough.
      if (!shown && shownIndex >= 0 && lookups.ValidIndex(shownIndex)) shown = lookups[shownIndex];
      aSub = sub;
      return shown;
    });
  } catch (...) {
    // The wait cursor is a stack in Qt, so it has to be taken off on this way too, or it would
    // stay for the whole program.
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  return true;
}

bool TOpenTypeDesignerFrm::DoAutoKern(TAbstractFeatureSetLookup* aExisting) {
  auto* existing = dynamic_cast<TGPOSPairLookup*>(aExisting);
  // A lookup that is no pair lookup, or has no subtable, is refused before any dialog. Null is
  // allowed and means that a new lookup is to be made.
  if (aExisting && (!existing || existing->SubTables().Count() == 0)) return false;
  // Without an engine there is nothing to measure: said before the wizard.
  std::unique_ptr<TOpticalMetrics> engine;
  try {
    engine = FontTools().NewOpticalMetrics(fFontContainer, fFontContainer.FontMasters().DefaultMaster());
  } catch (const std::exception& e) {
    MessageDlgLocalized(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
    return false;
  }
  TAutoKernExForm wizard(this, fFontManager);
  wizard.PerformOnExistingLookup = existing != nullptr;
  wizard.OnHelp = fHooks.fShowHelp;
  wizard.Initialize();
  const int result = fHooks.fExecDialog ? fHooks.fExecDialog(wizard) : wizard.exec();
  if (result != QDialog::Accepted) return false;
  wizard.Finalize();
  // The dialog gives percent: 80 is passed on as 0.8 to one setter and as 80 to the other.
  const int factor = wizard.seOpticalFactor->value();
  engine->SetUpemPerc(factor / 100.0);
  engine->SetFaultFactor1(factor);
  // With 0 here, a new run leaves the digits out of its classes.
  engine->SetFigures(0);
  engine->SetExcludeLowerUpper(wizard.cbExcludeLowerUpper->isChecked());
  engine->SetExcludeLowerLower(wizard.cbExcludeLowerLower->isChecked());
  engine->SetUseBaseGlyphMetrics(wizard.cbUseGlyphMetrics->isChecked());
  engine->SetTrimValue(wizard.seTrimValue->value());

  // A new lookup belongs to this pointer until the run has succeeded, so after a failure or a stop
  // it disappears by itself and the set never held it.
  std::unique_ptr<TAbstractFeatureSetLookup> created;
  TGPOSPairLookup* lookup = existing;
  if (!lookup) {
    created = fFeatureSet.CreateLookup(TLookupKind::lkPairAdjustment);
    created->fName = "latn_kern";
    created->AddSubTable();
    lookup = static_cast<TGPOSPairLookup*>(created.get());
  }
  std::unique_ptr<TOpticalKerningThread> worker = TThreadEx::New<TOpticalKerningThread>();
  worker->PerformOnExistingLookup = existing != nullptr;
  worker->Lookup = lookup;
  worker->OpticalMetrics = engine.get();
  TActionStatus status;
  // The pages show nothing of the lookup while the worker changes it.
  BeginLookupChange();
  // Opened after the lookup bracket and closed before it, on both ways out.
  fFontContainer.BeginUpdate();
  try {
    ShowProgressDialog(this, *worker, GetSnippetText(sMetricsGeneratingKerning), status);
  } catch (...) {
    fFontContainer.EndUpdate(false);
    EndLookupChange();
    throw;
  }
  fFontContainer.EndUpdate(false);
  EndLookupChange();
  // The worker points to the engine and is the reason for its callbacks, so it goes first and the
  // engine after it.
  worker.reset();
  engine.reset();
  if (!status.IsSuccessful()) {
    // A stop by the user may come without a text, and then no message is shown.
    if (!status.fInfo.empty()) MessageDlgLocalized(status.fInfo, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
    // A stopped recompute keeps the values it wrote.
    if (existing) RefreshAllPages();
    return false;
  }
  if (existing) {
    Updating([&] { Data(tsPair).Init(); });
    RefreshAllPages();
    return true;
  }
  // The new lookup replaces any of its name and joins latn/kern.
  ChangeLookupsAndShow([&](int& aSub) {
    while (fFeatureSet.Lookups().FindByName("latn_kern")) fFeatureSet.DeleteLookup("latn_kern");
    // Any older lookup of this name is gone before the new one joins, so the name stays unique.
    // The set owns the lookup from here on; added is the pointer for the steps that follow.
    TAbstractFeatureSetLookup* added = fFeatureSet.Lookups().Add(std::move(created));
    fFeatureSet.AddLookupToFeature(OTTag("latn"), OTTag("kern"), added, false);
    aSub = 0;
    return added;
  });
  return true;
}

// Common frame for changes that may delete or replace lookups. aChange does the work, returns the
// lookup to show or null, and sets aSub to the subtable wanted. The tree, the boxes and the pages
// are then rebuilt around that answer.
void TOpenTypeDesignerFrm::ChangeLookupsAndShow(const std::function<TAbstractFeatureSetLookup*(int& aSub)>& aChange) {
  BeginLookupChange();
  try {
    // Everything that points to a lookup lets go before aChange runs, since aChange may delete it.
    // Callers that need the old lookup's place must note it before the call.
    fActiveLookup = nullptr;
    fActiveLookupSub = nullptr;
    for (int i = tsSingle; i <= tsRevChainContext; ++i) Data(i).SetSubTable(nullptr, nullptr);
    int sub = -1;
    TAbstractFeatureSetLookup* shown = aChange(sub);
    RebuildTree(true, false);
    if (shown) Tree().SetActiveLookupInLookupsCategory(shown);
    LookupChanged(nullptr, shown);
    // The value -1, or an index the lookup no longer has, leaves the first subtable, which
    // LookupChanged has chosen.
    if (shown && shown->SubTables().ValidIndex(sub)) {
      LookupSubChanged(shown, shown->SubTables()[sub]);
      RefreshSubTableCombo();
    }
  } catch (...) {
    EndLookupChange();
    throw;
  }
  EndLookupChange();
  RefreshAllPages();
}

bool TOpenTypeDesignerFrm::ShowClassManager(TGlyphClass* aClass) {
  TClassManagerForm manager(fFontManager, fFeatureSet, this);
  manager.fOnHelp = fHooks.fShowHelp;
  // Null is allowed and opens the manager without a chosen class.
  manager.fActiveGroup = aClass;
  manager.Initialize();
  if (manager.exec() != QDialog::Accepted) return false;
  // The copy is assigned anew: the lookup and subtable shown are found again
  // by their places.
  TFeatureSetLookupList& lookups = fFeatureSet.Lookups();
  const int lookup = fActiveLookup ? lookups.IndexOf(fActiveLookup) : -1;
  const int sub = fActiveLookup && fActiveLookupSub ? fActiveLookup->SubTables().IndexOf(fActiveLookupSub) : -1;
  ChangeLookupsAndShow([&](int& aSub) {
    // Finalize is what rewrites the set, so it runs inside the frame, after the window has let go
    // of its pointers.
    manager.Finalize();
    aSub = sub;
    return lookups.ValidIndex(lookup) ? lookups[lookup] : nullptr;
  });
  return true;
}

bool TOpenTypeDesignerFrm::CanEditClass(const TGlyphClass* aClass) const {
  // A class that stands for one glyph is made by the designer and not by the user, so it is not
  // offered for editing.
  return aClass && aClass->fSource != TGlyphClassSource::gcsSingle;
}

void TOpenTypeDesignerFrm::SelectComboObject(QComboBox& aCombo, const void* aObject) {
  // Without a match the choice stays as it is, so a caller that wants an empty box has to clear it
  // first.
  for (int i = 0; i < aCombo.count(); ++i)
    if (aCombo.itemData(i).value<void*>() == aObject) {
      aCombo.setCurrentIndex(i);
      return;
    }
}

void TOpenTypeDesignerFrm::PageEdit(const std::function<void()>& aEdit, bool aChanged) {
  // Unlike Updating, this does nothing during a refresh, so it can be called straight from a
  // control's signal. The caller also decides whether the preview has to follow.
  if (fIsUpdating || IsUpdatingView()) return;
  BeginUpdate();
  try {
    aEdit();
  } catch (...) {
    EndUpdate(aChanged);
    throw;
  }
  EndUpdate(aChanged);
}

int TOpenTypeDesignerFrm::ExecDialog(QDialog& aDialog) {
  return fHooks.fExecDialog ? fHooks.fExecDialog(aDialog) : aDialog.exec();
}

int32_t TOpenTypeDesignerFrm::SingleCodePoint(const std::string& aText) {
  const std::u32string text = QString::fromStdString(aText).toStdU32String();
  // "A" gives 65; empty text and text of two or more characters give -1. Counting in UTF-32 makes
  // a character outside the first plane count as one.
  return text.size() == 1 ? static_cast<int32_t>(text[0]) : -1;
}

// --- the designer library's dialogs

TOpenTypeDesignerForms::TOpenTypeDesignerForms(QWidget* aOwner, TDesignerShellHooks aHooks)
    : fOwner(aOwner), fHooks(std::move(aHooks)) {}

std::unique_ptr<TOpenTypeDesignerForm> TOpenTypeDesignerForms::NewOpenTypeDesignerForm(
    TOpenTypeFeatureSet& aFeatureSet, TTrueTypeFontManager& aManager) {
  // The owner window may be missing, and then the active window becomes the parent, so the dialog
  // still has one to stand over.
  QWidget* owner = fOwner ? fOwner.data() : QApplication::activeWindow();
  return std::make_unique<TOpenTypeDesignerFrm>(owner, aFeatureSet, aManager, fHooks);
}

std::unique_ptr<TAnchorManagerForm> TOpenTypeDesignerForms::NewAnchorManagerForm() {
  QWidget* owner = fOwner ? fOwner.data() : QApplication::activeWindow();
  return std::make_unique<TAnchorManagerFrm>(owner);
}

std::unique_ptr<TUVSForm> TOpenTypeDesignerForms::NewUVSForm(TFontContainer& aFontContainer) {
  QWidget* owner = fOwner ? fOwner.data() : QApplication::activeWindow();
  auto form = std::make_unique<TUVSFrm>(owner, aFontContainer);
  // The help hook is handed on here because the form does not know the shell.
  form->fOnHelp = fHooks.fShowHelp;
  return form;
}

void InstallOpenTypeDesignerForms(QWidget* aMainWindow, TDesignerShellHooks aHooks) {
  // The installed object keeps the hooks and gives them to each form it makes later.
  SetDesignerForms(std::make_unique<TOpenTypeDesignerForms>(aMainWindow, std::move(aHooks)));
}

void RemoveOpenTypeDesignerForms(QWidget* aMainWindow) {
  auto* forms = dynamic_cast<TOpenTypeDesignerForms*>(&DesignerForms());
  // Removes the factory only if it belongs to this window, so a closing main window does not take
  // away the one another window has installed.
  if (forms && forms->Owner() == aMainWindow) SetDesignerForms(nullptr);
}

}  // namespace vf
