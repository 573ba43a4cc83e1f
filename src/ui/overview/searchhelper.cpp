/*
 * Runs the search commands of one overview, either by listing all matches in the tree's search
 * category or by moving the list's selection to a single match. Find passes a list request to the
 * category and every other action to FindItem, which prepares a fresh query and walks the rows
 * from the current selection. When a step forwards or backwards finds nothing, Find asks whether
 * to go on from the other end and, on Yes, walks once more. The file also keeps one process-wide
 * set of folder paths, which stay empty until they are initialised.
 */
#include "ui/overview/searchhelper.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStandardPaths>

#include "ui/overview/categorycatalogue.h"
#include "ui/overview/categorytree.h"
#include "ui/overview/glyphlistview.h"
#include "ui/overview/resultset.h"

namespace vf {

namespace {

// Inserts the query by plain text replacement, not by formatting, so percent signs in the query
// are kept as typed. Only the first mark of aFormat is replaced.
std::string ReplaceQueryMark(const char* aFormat, const std::string& aQuery) {
  std::string text(aFormat);
  const size_t mark = text.find("%s");
  if (mark != std::string::npos) text.replace(mark, 2, aQuery);
  return text;
}

TSpecialFolders& SpecialFolderStore() {
  static TSpecialFolders folders;
  return folders;
}

std::string WithTrailingSlash(const QString& aPath) {
  std::string path = aPath.toStdString();
  // An empty path stays empty; adding the slash would turn an unknown location into the root
  // folder.
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

}  // namespace

TFontOverViewFrmSearchHelper::TFontOverViewFrmSearchHelper(const TSearchOverview& aOverview) : fFrame(aOverview) {
  if (fFrame.fFrameCategory) {
    TCategoryList& top = fFrame.fFrameCategory->CategoryManager().RootItem().SubCategories();
    // Only the direct children of the root are looked at, and the first search category among them
    // is taken.
    for (int i = 0; i < top.Count() && !fSearchCat; ++i) fSearchCat = dynamic_cast<TSearchCategory*>(&top[i]);
    fAllGlyphsCat = dynamic_cast<TAllGlyphCategory*>(fFrame.fFrameCategory->GetGlyphsCategory());
  }
  // A missing category frame ends here too. Past this point fSearchCat is never null, which the
  // inline accessors and Find rely on.
  if (!fSearchCat) RaiseError("The category tree has no search category");
  QWidget* parent = fFrame.fListView ? fFrame.fListView->window() : nullptr;
  fConfirm = [parent](const std::string& aText) {
    return QMessageBox::question(parent, QCoreApplication::applicationName(), QString::fromStdString(aText),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
  };
  fInform = [parent](const std::string& aText) {
    QMessageBox::information(parent, QCoreApplication::applicationName(), QString::fromStdString(aText),
                             QMessageBox::Ok);
  };
}

void TFontOverViewFrmSearchHelper::Find(const std::string& aQuery, TSearchFields aFields, TSearchFlags aFlags,
                                        TSearchScope aScope, TSearchPerformAction aAction) {
  if (aAction == TSearchPerformAction::spaList) {
    // The query must be stored before NeedExecute, so that the category runs with the new text.
    // The flags tested below are the ones just passed in: OnQueryChanged is called only if the
    // caller set sflQueryChanged.
    fSearchCat->SetQuery(fFrame.fFontContainer, aQuery, aFields, aFlags);
    fSearchCat->NeedExecute();
    if ((fSearchCat->ActiveFlags() & sflQueryChanged) && OnQueryChanged) OnQueryChanged(*this);
    return;
  }
  if (FindItem(aQuery, aFields, aFlags, aScope, aAction)) return;
  if (aAction == TSearchPerformAction::spaFindNext) {
    // Without an fConfirm the answer counts as No, and the search ends with no further message.
    // After a Yes, a second failure falls through to the not-found message.
    if (!fConfirm || !fConfirm(ReplaceQueryMark(
                         "Could not find next occurrence of \"%s\". Do you want to restart from the beginning?", aQuery)))
      return;
    if (FindItem(aQuery, aFields, aFlags, aScope, TSearchPerformAction::spaFindFirst)) return;
  } else if (aAction == TSearchPerformAction::spaFindPrevious) {
    if (!fConfirm || !fConfirm(ReplaceQueryMark(
                         "Could not find previous occurrence of \"%s\". Do you want to restart from the end?", aQuery)))
      return;
    if (FindItem(aQuery, aFields, aFlags, aScope, TSearchPerformAction::spaFindLast)) return;
  }
  if (fInform) fInform(ReplaceQueryMark("Could not find \"%s\".", aQuery));
}

bool TFontOverViewFrmSearchHelper::FindItem(const std::string& aQuery, TSearchFields aFields, TSearchFlags aFlags,
                                            TSearchScope aScope, TSearchPerformAction aAction) {
  TGlyphListView* list = fFrame.fListView;
  if (!list || !fFrame.fFontContainer) return false;
  // A global search first switches to the category of all glyphs. The old selection says nothing
  // about a position in that list, so next becomes first and previous becomes last. Without such a
  // category the current list is searched.
  if (aScope == TSearchScope::sscGlobal && fAllGlyphsCat &&
      fFrame.fFrameCategory->GetSelectedCategory() != fAllGlyphsCat) {
    fAllGlyphsCat->NeedExecute();
    if (aAction == TSearchPerformAction::spaFindNext) aAction = TSearchPerformAction::spaFindFirst;
    if (aAction == TSearchPerformAction::spaFindPrevious) aAction = TSearchPerformAction::spaFindLast;
  }
  TPreparedQuery query;
  query.PrepareQuery(fFrame.fFontContainer, aQuery, aFields, aFlags);
  const int count = list->ItemCount();
  if (count == 0) return false;
  const int selected = list->FirstSelected();
  int start = 0;
  bool forwards = true;
  switch (aAction) {
    case TSearchPerformAction::spaFindFirst: start = 0; break;
    case TSearchPerformAction::spaFindLast: start = count - 1; forwards = false; break;
    // With the last row selected, start equals count and the loop below does not run, so Find
    // offers to restart. Likewise, Find previous from row 0 starts at -1.
    case TSearchPerformAction::spaFindNext: start = selected >= 0 ? selected + 1 : 0; break;
    case TSearchPerformAction::spaFindPrevious:
      start = selected >= 0 ? selected - 1 : count - 1;
      forwards = false;
      break;
    case TSearchPerformAction::spaList: return false;
  }
  for (int i = start; i >= 0 && i < count; i += forwards ? 1 : -1) {
    TAbstractRowData* data = list->GetRowData(i);
    if (!data || !data->GlyphContainer() || !query.IncludeGlyph(*data->GlyphContainer())) continue;
    list->BeginUpdate();
    // The old selection has to go, because the next search starts from FirstSelected. If row 2
    // stayed selected after a match in row 5, Find next would start at 3 and stop at 5 again.
    list->ClearSelection();
    list->SetSelected(i, true);
    list->SetFocusedItem(i);
    list->SetAnchorItem(i);
    list->EndUpdate();
    list->ScrollNodeIntoView(i);
    return true;
  }
  return false;
}

const TSpecialFolders& SpecialFolders() { return SpecialFolderStore(); }

void InitSpecialFolders() {
  TSpecialFolders& folders = SpecialFolderStore();
  // Qt puts the user's own writable folder first in this list, so a single entry is not a shared
  // folder and the fixed path is used instead.
  const QStringList shared = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
  // The last data folder is the system-wide one (/usr/share).
  folders.fCommonAppData = shared.size() > 1 ? WithTrailingSlash(shared.last()) : std::string("/usr/share/");
  folders.fSystem = "/usr/bin/";
  folders.fDesktop = WithTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
  folders.fDocuments = WithTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  folders.fProgramFiles = WithTrailingSlash(QCoreApplication::applicationDirPath());
  // Has to follow the assignment of fDocuments, which it copies.
  folders.fDocuments2 = folders.fDocuments;
}

// Empties the one shared object in place, so references obtained from SpecialFolders stay valid
// but read empty paths.
void ClearSpecialFolders() { SpecialFolderStore() = TSpecialFolders(); }

}  // namespace vf
