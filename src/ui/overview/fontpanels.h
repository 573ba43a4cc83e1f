// The font windows as the main window sees them: the dock panel of a font,
// its overview frame (the category tree beside the glyph list) with the
// events it raises, the list of open font panels and the font properties
// frame. The overview listens to its font's container, collects the changes
// of one dispatch and rebuilds its tree, list, selection and scroll position
// once, at the end of it.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "font/fonteventmanager.h"
#include "foundation/languagemanager.h"
#include "fontdata/fontdatatypes.h"
#include "ui/overview/categorytree.h"
#include "ui/overview/fontpropertiesframe.h"
#include "ui/overview/searchquery.h"
#include "ui/glyphedit/glypheditorhosts.h"

class QLabel;
class QSplitter;

namespace vf {

class TActiveFormInfo;
class TBaseLayerInstance;
class TFontContainer;
class TDockPanelFont;
class TFontOverViewFrmPositionHelper;
class TFontOverViewFrmSearchHelper;
class TFontOverViewFrmSelectionHelper;
class TFrameGlyph;
class TGlyphContainer;
class TGlyphListView;
class TTrueTypeFontManager;
class TVarTuple;

// What a font panel borrows from the main window: the message box of its
// save question and the project save.
struct TFontPanelHooks {
  std::function<TMsgDlgBtn(const std::string& aMessage, TMsgDlgButtons aButtons)> fAsk;
  // Saves the frame's font as a project; true when it was saved.
  std::function<bool(class TFrameFont& aFrame, bool aSaveAs)> fSaveToProject;
  // An error dialog with an OK button.
  std::function<void(const std::string& aMessage)> fError;
};

// What the dispatches did to an overview so far, for watching.
struct TOverviewDispatchCounts {
  int fRebuilds = 0;
  int fFullRecalculations = 0;
  int fOutlineRecalculations = 0;
  int fGlyphWindowRepaints = 0;
  // Outline changes that left the list as it was, only the cells drawn again.
  int fInPlaceUpdates = 0;
};

// The font overview window.
class TFrameFont : public QWidget,
                   public IFontContainerEventListener,
                   public ICategoryFrameOwner,
                   public IControllerFontActions {
  Q_OBJECT
public:
  explicit TFrameFont(TDockPanelFont& aPanel);
  ~TFrameFont() override;

  TDockPanelFont& Panel() const { return fPanel; }

  // Shows the font of fFontManager and listens to its container.
  void Initialize();
  // Stops listening and lets go of the font (its controller is about to go).
  void Detach();
  TFrameCategory& FrameCategory() const { return *fFrameCategory; }
  TGlyphListView& GlyphListView() const { return *fGlyphListView; }
  class TGlyphPopupMenu& GlyphPopup() const { return *fGlyphPopup; }
  TFontOverViewFrmPositionHelper* Position() const { return fPosition.get(); }
  TFontOverViewFrmSearchHelper* SearchHelper() const { return fSearchHelper.get(); }
  // The focused item's glyph when it is selected, else the first selected
  // item's; null without a selection.
  TGlyphContainer* GetBestSelectedGlyph() const;
  // The glyph of the only selected item, else null.
  TGlyphContainer* GetSingleSelectedGlyph() const;
  void Find(const std::string& aQuery, TSearchFields aFields, TSearchFlags aFlags, TSearchScope aScope,
            TSearchPerformAction aAction);
  // The list's vertical scroll offset and collected events, for watching.
  TFontInvalidateEvents InvalidateEvents() const { return fInvalidateEvents; }
  bool InDispatch() const { return fInDispatch; }
  const TOverviewDispatchCounts& DispatchCounts() const { return fDispatchCounts; }

  // --- the glyph windows of the font, in opening order. A glyph window joins
  // the list when it is made and leaves it when it goes; the overview closes
  // those left when it closes itself.
  void GlyphWindowOpened(TFrameGlyph* aFrameGlyph);
  void GlyphWindowClosed(TFrameGlyph* aFrameGlyph);
  const std::vector<TFrameGlyph*>& GlyphWindows() const { return fGlyphWindows; }
  // Repaints every glyph window of the font.
  void InvalidateGlyphWindows();
  // Closes the glyph windows whose controller saw its glyph deleted in the
  // dispatch that ends.
  void CloseGlyphWindowsOfDeletedGlyphs();
  // Opens glyph windows for the first selected glyphs while fewer than
  // kMaxGlyphWindows of the font are open; the glyph editor opens each
  // through OnOpenGlyphWindow (with its place in the run). Answers how many
  // were asked for.
  static constexpr int kMaxGlyphWindows = 10;
  int OpenSelectedGlyphs();
  // The category tree's width while the splitter is dragged: at most a
  // third of the frame, at least 100 pixels (both scaled to aPPI), or 0 (the
  // tree folded away) below half the least.
  static int LimitTreeWidth(int aWidth, int aFrameWidth, int aPPI);
  std::function<void(TFrameFont& aSender, int32_t aGlyphIndex, int aPosition)> OnOpenGlyphWindow;

  // --- what the font's glyph windows ask of the overview (their
  // controllers' font host); the main window binds the hooks.
  void UpdateAllGlyphForms() override;
  TScriptLanguageInfo GetScriptLanguageInfo() override;
  int32_t AlternateIndex() override;
  void ToggleShowMask() override;
  std::function<void(TFrameFont& aSender)> OnUpdateAllGlyphForms;
  std::function<void(TFrameFont& aSender, TScriptLanguageInfo& aInfo)> OnGetScriptLanguageInfo;
  std::function<int32_t(TFrameFont& aSender)> OnGetAlternateIndex;
  std::function<void(TFrameFont& aSender)> OnToggleShowMask;

  // Files dropped on item aItem of the list (-1: not on a cell): font and
  // project files go to fDragFontFiles, other files are imported as images
  // into the cells from aItem on, one per file, when there are enough cells
  // and every file can be read; else an error and nothing is imported.
  // True when images were imported.
  bool DropFiles(const std::vector<std::string>& aFiles, int aItem);
  // A glyph dragged from a sample glyph list dropped on item aItem: at the
  // master layer the overview shows, the cell's glyph takes the sample's
  // default master contours (decomposed) and metrics, one undo step. At an
  // interpolated location, or off the cells, nothing changes. True when the
  // glyph changed.
  bool DropSampleGlyph(TGlyphContainer& aSample, int aItem);

  // --- container events
  void BeginDispatch(TFontContainerEventManager& aSender) override;
  void EndDispatch(TFontContainerEventManager& aSender) override;
  void FontChanged(TFontContainerEventManager& aSender, TFontChangeStates aFontChangeStates) override;
  void GlyphsInserted(TFontContainerEventManager& aSender, const TGlyphContainerList& aGlyphs) override;
  void GlyphsChanged(TFontContainerEventManager& aSender, const TGlyphContainerList& aGlyphs) override;
  void GlyphsDeleted(TFontContainerEventManager& aSender, const TGlyphContainerList& aGlyphs) override;
  void GlyphPropertiesChanged(TFontContainerEventManager& aSender, const TGlyphContainerList& aGlyphs) override;
  void GlyphOutlineSelectionChanged(TFontContainerEventManager& aSender, const TGlyphContainerList& aGlyphs) override;
  void GlyphSyncSelection(TFontContainerEventManager& aSender) override;

  // --- what the category tree asks of its overview
  bool GlyphListDragging() const override;
  TFontOverViewFrmSelectionHelper* CategorySelectionHelper() const override { return fSelectionHelper.get(); }
  // Whether the window may close (see TDockPanelFont::CanClose); the frame is
  // unavailable once it agreed.
  bool CheckFormClose(bool aForce);
  bool Available() const { return fAvailable; }
  void InvalidateCaption();
  void InvalidateFontModified();
  void UpdateTheOverview();
  // The container and the list show aLayer from now on.
  void UpdateLayer(const TBaseLayerInstance& aLayer);
  // The container and the list show the design-space location aTuple from
  // now on, unless the container shows it already.
  void UpdateTupleEx(const TVarTuple& aTuple);
  // Finds glyph aIndex in all glyphs and makes it the only selected item.
  void SelectGlyph(int32_t aIndex);
  // The font's display name and the tab's text ("*" marks a modified font).
  std::string FontDisplayName() const;
  std::string TabCaption() const;

  TTrueTypeFontManager* fFontManager = nullptr;
  bool fIsTemplate = false;

  // Events bound by the main window.
  std::function<void(TFrameFont& aSender)> OnGlyphSelectionChanged;
  std::function<void(TFrameFont& aSender)> OnElementSelectionChanged;
  std::function<void(TFrameFont& aSender)> OnGlyphChanged;
  std::function<void(TFrameFont& aSender, TModelChanges aChanges)> OnFontChanged;
  std::function<void(TFrameFont& aSender, const std::string& aText, const std::string& aText2)> OnUpdateStatusBar;
  std::function<void(TFrameFont& aSender)> OnUpdateAllOverviewForms;
  std::function<void(const std::vector<std::string>& aFiles)> fDragFontFiles;
  // The overview switched to another layer, or asks for the next (1) or
  // previous (0) one.
  std::function<void(TFrameFont& aSender, const TBaseLayerInstance& aLayer)> OnLayerChanged;
  std::function<void(TFrameFont& aSender, int aDirection)> OnLayerChange;
  // The tab's text changed.
  std::function<void(TFrameFont& aSender)> OnCaptionChanged;

  // Whether any glyph of the font uses a selected glyph as a component (or
  // colour layer); marks the selected glyphs for that question.
  bool SelectedGlyphsUsedByOthers();
  // The used-by dialog for the selected glyphs; the glyph it returns
  // becomes the selection.
  void ShowUsedBy();
  // The main window's glyph properties panel: shown or hidden, and whether
  // it is visible now.
  std::function<void(TFrameFont& aSender)> OnToggleGlyphProperties;
  std::function<bool(const TFrameFont& aSender)> fGlyphPropertiesVisible;
  // The image of the font's tab: "modified" (208) while the project is
  // dirty, none (-1) otherwise.
  static constexpr int kModifiedFontImageIndex = 208;
  int TabImageIndex() const;

  // The commands on the selected glyphs (null until the overview has its
  // grid); the frame owns the helper.
  TFontOverViewFrmSelectionHelper* SelectionHelper() const { return fSelectionHelper.get(); }
  void SetSelectionHelper(std::unique_ptr<TFontOverViewFrmSelectionHelper> aHelper);
  // The text tool was switched on or off; the grid's cell size changed; the
  // overview sets (or appends to) the preview text; the drawing tools go back
  // to their start state.
  std::function<void(TFrameFont& aSender)> OnTextToolChange;
  std::function<void(TFrameFont& aSender, int aFactor)> fUpdateZoomFactor;
  std::function<void(TFrameFont& aSender, bool aAppend, const std::string& aText)> OnSetPreviewText;
  std::function<void(TFrameFont& aSender)> OnResetToolBar;

  // --- what the main window's Edit, Insert and View commands read and run
  // on the overview. The permissions follow the selection and the
  // clipboard; first and last follow the glyph order of the overview.
  bool AllowCutAndCopyToClipboard() const;
  bool AllowPasteFromClipboard() const;
  bool AllowPasteSpecialFromClipboard() const;
  bool AllowAddCompositeGlyphMember() const;
  bool IsFirstGlyph(int32_t aIndex) const;
  // The glyph after (before) glyph aIndex in the list's visible order, for
  // the glyph editor's next and previous glyph: the first item past the run
  // of items showing aIndex; aIndex itself with a beep when that run ends
  // the list; aIndex + 1 (- 1) when the list does not show aIndex.
  int32_t NextGlyph(int32_t aIndex) const;
  int32_t PreviousGlyph(int32_t aIndex) const;
  // The beep at either end (unset: the application's).
  std::function<void(const TFrameFont& aSender)> OnBeep;
  bool IsLastGlyph(int32_t aIndex) const;
  // Undoes or redoes aCount steps of the font's history.
  void PerformUndo(int aCount);
  void PerformRedo(int aCount);
  // The insert-glyphs dialog and the composite-member choice for the
  // selected glyphs, through the font's controller.
  void ShowInsertGlyphs();
  // The insert-characters dialog, starting at aCodepoint (-1: the start).
  void ShowAddCharacter(int32_t aCodepoint);
  void AddCompositeGlyphMember();
  // Keeps the list's zoom in the settings and updates every overview.
  void GlyphListZoomChanged();

protected:
  void dragEnterEvent(QDragEnterEvent* aEvent) override;
  void dropEvent(QDropEvent* aEvent) override;

private:
  void CategoryChanged(TAbstractCategory& aCategory);
  // Shows the category's rows: aExecuted when it holds the category's rows
  // already, else the category executed afresh.
  void ShowCategory(TAbstractCategory& aCategory, std::unique_ptr<TResultSet> aExecuted);
  // The end of a dispatch that changed glyphs only, in a list whose order
  // does not follow their metrics.
  bool OutlineChangeMayStayInPlace() const;
  static bool SameRows(const TResultSet& aSet, const TResultSet* aShown);
  void FinishOutlineChangeInPlace();
  bool GlyphListKey(int aKey, Qt::KeyboardModifiers aModifiers);
  void ApplyOverviewSettings();

  TDockPanelFont& fPanel;
  std::unique_ptr<TFontOverViewFrmSelectionHelper> fSelectionHelper;
  std::unique_ptr<TFontOverViewFrmPositionHelper> fPosition;
  std::unique_ptr<TFontOverViewFrmSearchHelper> fSearchHelper;
  QSplitter* fSplitter = nullptr;
  TFrameCategory* fFrameCategory = nullptr;
  TGlyphListView* fGlyphListView = nullptr;
  class TGlyphPopupMenu* fGlyphPopup = nullptr;
  TFontContainer* fListenedFont = nullptr;
  TFontInvalidateEvents fInvalidateEvents;
  // The glyphs the dispatch reported changed.
  std::vector<TGlyphContainer*> fChangedGlyphs;
  // The category whose rows the list shows, and the list's result set
  // generation when it got them.
  TAbstractCategory* fShownCategory = nullptr;
  uint64_t fShownGeneration = 0;
  TOverviewDispatchCounts fDispatchCounts;
  std::vector<TFrameGlyph*> fGlyphWindows;
  bool fInDispatch = false;
  bool fAvailable = true;
};

// The page of one open font in the main window's document tabs.
class TDockPanelFont : public QWidget {
  Q_OBJECT
public:
  explicit TDockPanelFont(QWidget* aOwner = nullptr);
  ~TDockPanelFont() override;

  TFrameFont& CreateFrameFont();
  TFrameFont* FrameFont() const { return fFrameFont; }
  // Closes the overview (and its glyph windows) now, so that the font's
  // controller can go right after: nothing of the window reads it later.
  void DestroyFrameFont();
  TTrueTypeFontManager* FontManager() const;
  void SetFontManager(TTrueTypeFontManager* aManager);
  // A modified project asks whether to save it: Yes, No and Cancel, or Yes
  // and No when forced. Yes saves and closes when saving succeeded, No
  // closes, Cancel keeps the window; forced, it closes whatever the answer.
  bool CanClose(bool aForce);

  static void SetHooks(TFontPanelHooks aHooks);
  static const TFontPanelHooks& Hooks();

  // Bound by the main window: the tab's close request and the panel's end.
  std::function<void(TDockPanelFont& aSender)> OnCloseRequest;
  std::function<void(TDockPanelFont& aSender)> OnDestroy;

private:
  TFrameFont* fFrameFont = nullptr;
};

// The open font panels in opening order.
class TFontPanels {
public:
  void Add(TDockPanelFont* aPanel) { fItems.push_back(aPanel); }
  void Remove(TDockPanelFont* aPanel);
  int Count() const { return static_cast<int>(fItems.size()); }
  TDockPanelFont* Items(int aIndex) const { return fItems[static_cast<size_t>(aIndex)]; }
  int IndexOf(const TDockPanelFont* aPanel) const;
  // Repaints every overview.
  void UpdateFrameFonts();
  // Repaints every glyph window of every font.
  void UpdateFrameGlyphs();
  void InvalidateValidationIssues() {}

private:
  std::vector<TDockPanelFont*> fItems;
};


}  // namespace vf
