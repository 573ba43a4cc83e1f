/*
 * Builds the panel around the feature tree: the actions, the toolbar, Advanced menu and context
 * menu that offer them, and the handlers behind them. A handler calls a method of the tree, runs a
 * dialog or edit in the frame, or passes the click to a callback. FeaturesUpdateActions asks the
 * tree's Can methods which actions to enable. Edits made in the frame itself end alike: the
 * feature set is changed, the tree is rebuilt with its states stored, the actions are refreshed
 * and the data-change hook is called. Actions shown with another caption or icon are copies that
 * trigger the original.
 */
#include "ui/designer/tree/featuresframe.h"

#include <QAction>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/ui/baseform.h"
#include "layout/opentypefeatureset.h"
#include "ui/designer/tree/featuresetitemdialogs.h"
#include "ui/designer/tree/featuresettree.h"
#include "ui/designer/tree/opentypeitemaddform.h"

namespace vf {

namespace {

// One provider serves all frames; it is created empty on first use and stays so until
// SetImageProvider fills it.
std::function<QIcon(const std::string&)>& FeaturesFrameImageProvider() {
  static std::function<QIcon(const std::string&)> provider;
  return provider;
}

// Gives a null icon when no provider is set or the name is null or empty, as for acTrim, which
// passes an empty name.
QIcon FeaturesFrameImage(const char* aName) {
  const auto& provider = FeaturesFrameImageProvider();
  return provider && aName && *aName ? provider(aName) : QIcon();
}

}  // namespace

// Has to run before a frame is constructed, because the constructor fetches the icons once. Frames
// that already exist keep the icons they have.
void TFeaturesFrame::SetImageProvider(std::function<QIcon(const std::string&)> aProvider) {
  FeaturesFrameImageProvider() = std::move(aProvider);
}

// The action is a child of the frame, so Qt deletes it with the frame. aName is both the object
// name and the key under which Action() finds it, so it must be unique: a second action of the
// same name would replace the first in fActions.
QAction* TFeaturesFrame::MakeAction(const char* aName, const char* aCaption, const char* aHint, const char* aImage) {
  auto* action = new QAction(QString::fromUtf8(aCaption), this);
  action->setObjectName(QString::fromUtf8(aName));
  action->setToolTip(QString::fromUtf8(aHint));
  action->setStatusTip(QString::fromUtf8(aHint));
  action->setIcon(FeaturesFrameImage(aImage));
  fActions[aName] = action;
  return action;
}

TFeaturesFrame::TFeaturesFrame(QWidget* aParent) : TQSBaseFrame(aParent) {
  acNewItem = MakeAction("acNewItem", "&New Item", "Add a new script, language, feature or lookup", "Plus");
  acDelete = MakeAction("acDelete", "&Delete", "Delete the selected script, language, feature and/or lookup", "Minus");
  acRename = MakeAction("acRename", "Rename", "Rename the selected item", "Label_Edit");
  acChangeTag =
      MakeAction("acChangeTag", "&Change Tag", "Change the tag (type) of scripts, languages and features", "Label-Options");
  acMoveUp = MakeAction("acMoveUp", "Move &Up", "Move a lookup up", "Arrow-Up-Blue");
  acMoveDown = MakeAction("acMoveDown", "&Move Down", "Move a lookup down", "Arrow-Down-Blue");
  acAutoNaming = MakeAction("acAutoNaming", "Auto Naming (features and lookups)",
                            "Automatically create names for lookups and features", "Label-Green");
  acAutoKern = MakeAction("acAutoKern", "Auto Kern", "Generate kerning pair values", "Kern-Auto");
  acAutoClass = MakeAction("acAutoClass", "&Autoclass", "Make classes based on glyphs used within this lookup", "Group");
  acBreakClasses = MakeAction("acBreakClasses", "Break Classes", "Break classes within selected lookup", "Classes-Break");
  acAutoClassAll = MakeAction("acAutoClassAll", "Generate Classes (all lookups)",
                              "Make classes based on glyphs from pair and single adjustments", "Group");
  acBreakClassesAll = MakeAction("acBreakClassesAll", "Break Classes (all lookups)", "Break all classes", "Classes-Break");
  acCleanup = MakeAction("acCleanup", "Cleanup", "Permanently deletes all unused lookups and features", "Format Painter");
  acClearLookup = MakeAction("acClearLookup", "&Clear", "Clear the selected lookup", "Clear");
  acDuplicateLookup = MakeAction("acDuplicateLookup", "&Duplicate", "Duplicate the selected lookup", "");
  acTrim = MakeAction("acTrim", "Trim", "Remove specific items from the selected lookup", "");
  acExpand = MakeAction("acExpand", "&Expand", "Expand the selected item", "");
  acCollapse = MakeAction("acCollapse", "Co&llapse", "Collapse the selected item", "");
  acCodeEditor = MakeAction("acCodeEditor", "&Open in Code Editor...", "Open the selected lookup in the code editor",
                            "Script-Edit");
  acRebuild = MakeAction("acRebuild", "Reb&uild", "Rebuild lookup", "");
  acGenerateAndUpdate = MakeAction("acGenerateAndUpdate", "Generates and Update",
                                   "Generate and update OpenType layout features", "Macro-Play");
  acProofing = MakeAction("acProofing", "Proofing", "Proofing OpenType layout features", "Macro-View");
  acExplorer =
      MakeAction("acExplorer", "Explorer", "Find and explore where glyphs and glyph classes are used", "Search");
  acSettings = MakeAction("acSettings", "Settings", "Settings", "Settings");

  fTree = new TVirtualKerningFeatureTree(this);
  fToolBar = new QToolBar(this);
  fToolBar->setIconSize(QSize(16, 16));
  // The toolbar shows icons without captions, so the hint MakeAction sets as tool tip is what
  // explains a button there.
  fToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(fToolBar);
  layout->addWidget(fTree, 1);

  fToolBar->addAction(acGenerateAndUpdate);
  fToolBar->addAction(acProofing);
  fToolBar->addAction(acExplorer);
  fToolBar->addSeparator();
  fToolBar->addAction(acNewItem);
  fToolBar->addAction(acDelete);
  fToolBar->addSeparator();
  // The toolbar's Rename shows the plain label where the image list has one.
  QIcon renameImage = FeaturesFrameImage("Label");
  if (renameImage.isNull()) renameImage = acRename->icon();
  // A QAction has one icon for all the places it is shown in, so another icon needs a second
  // action. It bypasses MakeAction, so Action() does not find it by name.
  auto* toolbarRename = new QAction(renameImage, acRename->text(), this);
  toolbarRename->setObjectName(QStringLiteral("tbRename"));
  toolbarRename->setToolTip(acRename->toolTip());
  connect(toolbarRename, &QAction::triggered, acRename, &QAction::trigger);
  // setEnabled on acRename emits changed when the state differs, and this passes the state on to
  // the copy. The signal also fires for other properties, which merely sets the same value again.
  connect(acRename, &QAction::changed, toolbarRename, [toolbarRename, this] { toolbarRename->setEnabled(acRename->isEnabled()); });
  fToolBar->addAction(toolbarRename);
  fToolBar->addAction(acChangeTag);
  fToolBar->addSeparator();
  fToolBar->addAction(acMoveUp);
  fToolBar->addAction(acMoveDown);
  fToolBar->addSeparator();
  auto* advanced = new QMenu(QStringLiteral("Advanced"), this);
  advanced->setObjectName(QStringLiteral("mnAdvanced"));
  advanced->setIcon(FeaturesFrameImage("Macro-Details"));
  advanced->addAction(acAutoNaming);
  auto* generateKerning = advanced->addAction(QStringLiteral("Generate Kerning"));
  generateKerning->setIcon(acAutoKern->icon());
  connect(generateKerning, &QAction::triggered, acAutoKern, &QAction::trigger);
  // Works like the Rename copy: the menu has its own caption, while acAutoKern keeps the handler
  // and the enabled state.
  connect(acAutoKern, &QAction::changed, generateKerning,
          [generateKerning, this] { generateKerning->setEnabled(acAutoKern->isEnabled()); });
  advanced->addSeparator();
  advanced->addAction(acAutoClassAll);
  advanced->addAction(acBreakClassesAll);
  advanced->addAction(acCleanup);
  auto* advancedButton = new QToolButton(fToolBar);
  advancedButton->setMenu(advanced);
  advancedButton->setPopupMode(QToolButton::InstantPopup);
  advancedButton->setIcon(advanced->icon());
  advancedButton->setText(advanced->title());
  advancedButton->setToolTip(advanced->title());
  fToolBar->addWidget(advancedButton);

  pmFeatures = new QMenu(this);
  pmFeatures->setObjectName(QStringLiteral("pmFeatures"));
  // Makes a context menu entry with its own caption or, for null, the original's. Icon and text
  // are read once and later changes of the original are not forwarded, so PreparePopup sets the
  // state of the copies kept in fields.
  auto menuCopy = [this](QAction* aAction, const char* aCaption) {
    auto* copy = new QAction(aAction->icon(), aCaption ? QString::fromUtf8(aCaption) : aAction->text(), this);
    connect(copy, &QAction::triggered, aAction, &QAction::trigger);
    return copy;
  };
  fMenuNewItem = menuCopy(acNewItem, nullptr);
  fMenuRename = menuCopy(acRename, "&Rename");
  fMenuChangeTag = menuCopy(acChangeTag, "Change &Tag");
  fMenuAutoKern = menuCopy(acAutoKern, nullptr);
  pmFeatures->addAction(fMenuNewItem);
  pmFeatures->addAction(QStringLiteral("Add &Language"));
  pmFeatures->addAction(QStringLiteral("Add &Feature"));
  pmFeatures->addAction(QStringLiteral("Add L&ookup"));
  pmFeatures->addSeparator();
  pmFeatures->addAction(acCodeEditor);
  pmFeatures->addSeparator();
  pmFeatures->addAction(acDuplicateLookup);
  pmFeatures->addAction(acDelete);
  pmFeatures->addAction(acClearLookup);
  pmFeatures->addAction(fMenuRename);
  pmFeatures->addAction(fMenuChangeTag);
  pmFeatures->addSeparator();
  pmFeatures->addAction(acRebuild);
  pmFeatures->addAction(fMenuAutoKern);
  pmFeatures->addAction(acAutoClass);
  pmFeatures->addAction(menuCopy(acBreakClasses, "&Break Classes"));
  pmFeatures->addAction(menuCopy(acTrim, "Tri&m..."));
  pmFeatures->addSeparator();
  pmFeatures->addAction(acExpand);
  pmFeatures->addAction(acCollapse);
  pmFeatures->addSeparator();
  pmFeatures->addAction(acMoveUp);
  pmFeatures->addAction(menuCopy(acMoveDown, "Move Do&wn"));
  // acTrim itself is added to no menu here. Its visibility serves as a flag that PreparePopup sets
  // and then passes to the Trim entry.
  acTrim->setVisible(false);
  connect(pmFeatures, &QMenu::aboutToShow, this, [this] { PreparePopup(); });
  // A Qt scroll area reports this position in viewport coordinates, so the viewport has to map it.
  // Mapping from fTree could shift the menu by the frame or header.
  connect(fTree, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& aPos) { pmFeatures->popup(fTree->viewport()->mapToGlobal(aPos)); });

  connect(acNewItem, &QAction::triggered, this, [this] { NewItem(); });
  connect(acDelete, &QAction::triggered, this, [this] {
    fTree->DoDelete();
    FeaturesUpdateActions();
  });
  connect(acRename, &QAction::triggered, this, [this] { RenameItem(); });
  connect(acChangeTag, &QAction::triggered, this, [this] { ChangeTag(); });
  // A moved lookup may stay selected, and then no selectionChanged signal refreshes the actions,
  // although Move Up may no longer be possible. The refresh is therefore called directly, here and
  // after other edits.
  connect(acMoveUp, &QAction::triggered, this, [this] {
    fTree->DoMoveUp();
    FeaturesUpdateActions();
  });
  connect(acMoveDown, &QAction::triggered, this, [this] {
    fTree->DoMoveDown();
    FeaturesUpdateActions();
  });
  connect(acAutoNaming, &QAction::triggered, this, [this] { AutoNaming(); });
  connect(acAutoKern, &QAction::triggered, this, [this] { fTree->DoAutoKern(); });
  connect(acAutoClass, &QAction::triggered, this, [this] { fTree->DoAutoClass(); });
  connect(acBreakClasses, &QAction::triggered, this, [this] { fTree->DoBreakClasses(); });
  connect(acClearLookup, &QAction::triggered, this, [this] { fTree->DoClearLookup(); });
  connect(acTrim, &QAction::triggered, this, [this] { fTree->DoTrim(); });
  connect(acCodeEditor, &QAction::triggered, this, [this] { fTree->DoOpenInCodeEditor(); });
  connect(acRebuild, &QAction::triggered, this, [this] { fTree->DoRebuildLookup(); });
  connect(acGenerateAndUpdate, &QAction::triggered, this, [this] { fTree->DoGenerateAndUpdate(); });
  connect(acAutoClassAll, &QAction::triggered, this, [this] {
    fTree->DoAutoClassAll();
    FeaturesUpdateActions();
  });
  connect(acBreakClassesAll, &QAction::triggered, this, [this] {
    fTree->DoBreakClassAll();
    FeaturesUpdateActions();
  });
  connect(acCleanup, &QAction::triggered, this, [this] { Cleanup(); });
  connect(acDuplicateLookup, &QAction::triggered, this, [this] {
    fTree->DoDuplicateLookup();
    FeaturesUpdateActions();
  });
  connect(acExpand, &QAction::triggered, this, [this] { fTree->DoExpand(); });
  connect(acCollapse, &QAction::triggered, this, [this] { fTree->DoCollapse(); });
  // Proofing and Explorer are handled outside the frame: the click is passed on with the frame as
  // argument and does nothing while no callback is set.
  connect(acProofing, &QAction::triggered, this, [this] {
    if (fOnToggleProofing) fOnToggleProofing(*this);
  });
  connect(acExplorer, &QAction::triggered, this, [this] {
    if (fOnToggleExplorer) fOnToggleExplorer(*this);
  });
  // Bound to the selection model the tree has now. Setting another model on a Qt item view brings
  // a new selection model, which this connection would not follow.
  connect(fTree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { FeaturesUpdateActions(); });
  FeaturesUpdateActions();
}

TFeaturesFrame::~TFeaturesFrame() = default;

QAction* TFeaturesFrame::Action(const std::string& aName) const {
  auto it = fActions.find(aName);
  return it == fActions.end() ? nullptr : it->second;
}

// The frame keeps no selection of its own; these four ask the tree on each call.
TOpenTypeFeatureScript* TFeaturesFrame::GetActiveScript() const { return fTree->GetActiveScript(); }
TOpenTypeFeatureLanguage* TFeaturesFrame::GetActiveLanguage() const { return fTree->GetActiveLanguage(); }
TOpenTypeFeature* TFeaturesFrame::GetActiveFeature() const { return fTree->GetActiveFeature(); }
TAbstractFeatureSetLookup* TFeaturesFrame::GetActiveLookup() const { return fTree->GetActiveLookup(); }

void TFeaturesFrame::Rebuild(TOpenTypeFeatureSet* aFeatureSet, bool aStoreStates, bool aScrollIntoView) {
  fTree->Rebuild(aFeatureSet, aStoreStates, aScrollIntoView);
  // A rebuild can end with nothing selected, for example when no focus was remembered. The first
  // visible node then gets the focus, before the refresh asks the tree what is possible.
  if (!fTree->SelectedNode()) fTree->FocusNode(fTree->FirstVisibleNode(), false);
  FeaturesUpdateActions();
}

// The calls on acRename and acAutoKern also reach their copies on the toolbar and in the Advanced
// menu through the changed signal. Actions not listed, such as acNewItem and acCleanup, keep their
// state.
void TFeaturesFrame::FeaturesUpdateActions() {
  acDelete->setEnabled(fTree->CanDelete());
  acRename->setEnabled(fTree->CanRename());
  acChangeTag->setEnabled(fTree->CanChangeTag());
  acMoveUp->setEnabled(fTree->CanMoveUp());
  acMoveDown->setEnabled(fTree->CanMoveDown());
  acAutoNaming->setEnabled(fTree->CanAutoName());
  acAutoKern->setEnabled(fTree->CanAutoKern());
  acAutoClass->setEnabled(fTree->CanAutoClass());
  acBreakClasses->setEnabled(fTree->CanBreakClass());
  acClearLookup->setEnabled(fTree->CanClearLookup());
  acDuplicateLookup->setEnabled(fTree->CanClearLookup());
  acCodeEditor->setEnabled(fTree->CanOpenInCodeEditor());
  acRebuild->setEnabled(fTree->CanRebuildLookup());
}

void TFeaturesFrame::PreparePopup() {
  // Has to run first, because the copies below read the enabled state it sets on the originals.
  FeaturesUpdateActions();
  fMenuNewItem->setEnabled(fTree->CanAddItem());
  // Rename, Change Tag and Auto Kern disappear where they do not apply, while New Item stays
  // visible and is only disabled.
  fMenuRename->setVisible(fTree->CanRename());
  fMenuRename->setEnabled(acRename->isEnabled());
  fMenuChangeTag->setVisible(fTree->CanChangeTag());
  fMenuChangeTag->setEnabled(acChangeTag->isEnabled());
  fMenuAutoKern->setVisible(fTree->CanAutoKern());
  fMenuAutoKern->setEnabled(acAutoKern->isEnabled());
  acTrim->setVisible(fTree->CanAutoKern());
  // The Trim entry is a copy not kept in a field, so it is found by its caption. The text must
  // equal the one given to menuCopy, ampersand included; if only one of them changed, the entry
  // would stay visible for every node.
  for (QAction* a : pmFeatures->actions())
    if (a->text() == QStringLiteral("Tri&m...")) a->setVisible(acTrim->isVisible());
}

// The hook sits on the tree and receives the tree, not the frame.
void TFeaturesFrame::Notify() {
  if (fTree->fOnOpenTypeDataChange) fTree->fOnOpenTypeDataChange(*fTree);
}

// Rebuilds from the same feature set with the node states stored, so expanded nodes and the focus
// survive an edit.
void TFeaturesFrame::RebuildStored(bool aScrollIntoView) { Rebuild(fTree->fFeatureSet, true, aScrollIntoView); }

void TFeaturesFrame::NewItem() {
  TOpenTypeFeatureSet* featureSet = fTree->fFeatureSet;
  if (!featureSet) return;
  // A variation is added at once without a dialog; the other kinds of item go through the wizard,
  // where cancelling skips the rebuild and the notification.
  if (fTree->CanAddVariation()) {
    TOpenTypeFeatureVariation* variation = featureSet->fVariations.AddVariation();
    fTree->SuggestFocus(nullptr, nullptr, nullptr, nullptr, variation);
  } else {
    TOpenTypeItemAddFrm wizard(this);
    // The active items go in as the starting point. After acceptance the same fields are read back
    // as the path to focus.
    wizard.fScript = fTree->GetActiveScript();
    wizard.fLanguage = fTree->GetActiveLanguage();
    wizard.fFeature = fTree->GetActiveFeature();
    wizard.fLookup = fTree->GetActiveLookup();
    wizard.fAddingUnlinkedFeature = fTree->CanAddUnlinkedFeature();
    wizard.fCanAddUnlinkedLookup = fTree->CanAddUnlinkedLookup();
    wizard.Initialize(*featureSet);
    if (wizard.exec() != QDialog::Accepted) return;
    // Must come before the rebuild, because the views apply the focus while they create their
    // nodes.
    fTree->SuggestFocus(wizard.fScript, wizard.fLanguage, wizard.fFeature, wizard.fLookup, nullptr);
  }
  featureSet->UpdateReferenceCounters();
  RebuildStored(true);
  Notify();
}

void TFeaturesFrame::RenameItem() {
  if (!fTree->fFeatureSet || !fTree->CanRename()) return;
  TOTLFRenameForm form(this);
  form.fLookup = fTree->GetActiveLookup();
  // The lookup has precedence: where a lookup and a feature are both active, the lookup is the one
  // renamed.
  if (!form.fLookup) form.fFeature = fTree->GetActiveFeature();
  form.fFeatureSet = fTree->fFeatureSet;
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return;
  form.Finalize();
  // Node states are matched by object pointer, so the item keeps its expansion and focus under the
  // new name and no focus has to be suggested.
  RebuildStored(false);
  Notify();
}

void TFeaturesFrame::ChangeTag() {
  if (!fTree->fFeatureSet || !fTree->CanChangeTag()) return;
  TChangeTagForm form(this);
  // A feature is passed on its own. Only when none is active does the form get the active language
  // and script.
  form.fFeature = fTree->GetActiveFeature();
  if (!form.fFeature) {
    form.fLanguage = fTree->GetActiveLanguage();
    form.fScript = fTree->GetActiveScript();
  }
  form.fFeatureSet = fTree->fFeatureSet;
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return;
  form.Finalize();
  RebuildStored(false);
  Notify();
}

void TFeaturesFrame::AutoNaming() {
  // A feature set is all that is needed here; no active item is consulted, and the focus stays
  // where it was.
  if (!fTree->fFeatureSet) return;
  fTree->fFeatureSet->CreatePrettyNamesEx(true, true);
  RebuildStored(false);
  Notify();
}

void TFeaturesFrame::Cleanup() {
  // Any answer but Yes returns before something is deleted.
  if (MessageDlgLocalized("Are you sure you want to delete all unused lookups, features, languages and scripts?",
                          TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
                          this) != TMsgDlgBtn::mbYes)
    return;
  fTree->DoCleanup();
  FeaturesUpdateActions();
}

}  // namespace vf
