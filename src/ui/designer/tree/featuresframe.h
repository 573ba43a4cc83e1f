// TFeaturesFrame: the designer's panel that holds the feature-set tree with
// its toolbar, context menu and actions. It turns the user's commands into
// the tree's tests and commands and opens the add-item wizard and the rename
// and change-tag dialogs; after each command that changed the feature set it
// rebuilds the tree and raises the tree's data-change event.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "foundation/ui/baseform.h"

class QAction;
class QIcon;
class QMenu;
class QToolBar;
class QToolButton;

namespace vf {

class TAbstractFeatureSetLookup;
class TOpenTypeFeature;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureSet;
class TVirtualKerningFeatureTree;

class TFeaturesFrame : public TQSBaseFrame {
  Q_OBJECT
public:
  explicit TFeaturesFrame(QWidget* aParent = nullptr);
  ~TFeaturesFrame() override;

  // The action images by their name in the program's image list; the shell
  // sets the provider.
  static void SetImageProvider(std::function<QIcon(const std::string& aName)> aProvider);

  TVirtualKerningFeatureTree* fTree;
  std::function<void(TFeaturesFrame& aFrame)> fOnToggleProofing;
  std::function<void(TFeaturesFrame& aFrame)> fOnToggleExplorer;

  TOpenTypeFeatureScript* GetActiveScript() const;
  TOpenTypeFeatureLanguage* GetActiveLanguage() const;
  TOpenTypeFeature* GetActiveFeature() const;
  TAbstractFeatureSetLookup* GetActiveLookup() const;

  // The tree's rebuild; then, with nothing selected, the first visible node
  // is selected, and the actions are enabled afresh.
  void Rebuild(TOpenTypeFeatureSet* aFeatureSet, bool aStoreStates, bool aScrollIntoView);
  void FeaturesUpdateActions();
  // Prepares the context menu as it opens (enabling and visibility).
  void PreparePopup();

  // The actions by name ("acNewItem").
  QAction* Action(const std::string& aName) const;
  QToolBar& ToolBar() const { return *fToolBar; }
  QMenu& Popup() const { return *pmFeatures; }

  QAction* acNewItem;
  QAction* acDelete;
  QAction* acRename;
  QAction* acChangeTag;
  QAction* acMoveUp;
  QAction* acMoveDown;
  QAction* acAutoNaming;
  QAction* acAutoKern;
  QAction* acAutoClass;
  QAction* acBreakClasses;
  QAction* acAutoClassAll;
  QAction* acBreakClassesAll;
  QAction* acCleanup;
  QAction* acClearLookup;
  QAction* acDuplicateLookup;
  QAction* acTrim;
  QAction* acExpand;
  QAction* acCollapse;
  QAction* acCodeEditor;
  QAction* acRebuild;
  QAction* acGenerateAndUpdate;
  QAction* acProofing;
  QAction* acExplorer;
  QAction* acSettings;

  // The context menu's own items where they differ from the toolbar's.
  QAction* fMenuNewItem;
  QAction* fMenuRename;
  QAction* fMenuChangeTag;
  QAction* fMenuAutoKern;

  // Command handlers.
  void NewItem();
  void RenameItem();
  void ChangeTag();
  void AutoNaming();
  void Cleanup();

private:
  QAction* MakeAction(const char* aName, const char* aCaption, const char* aHint, const char* aImage);
  void Notify();
  void RebuildStored(bool aScrollIntoView);

  QToolBar* fToolBar;
  QMenu* pmFeatures;
  std::map<std::string, QAction*> fActions;
};

}  // namespace vf
