/*
 * Reads translatable properties from Qt components and writes translated ones back. The handlers
 * form one ordered chain: each tests by cast whether the component is its kind, and the first to
 * return true ends the search, both for collecting and for applying. Within a handler the two
 * directions mirror each other, and a property the translation entry lacks leaves the component as
 * it is. Handlers added later are sorted into the same chain by priority.
 */
#include "foundation/ui/localizationhandlers.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace vf {

namespace {

using P = TItemPropertyType;

std::string S(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// 96 dots per inch is 1.0, so 144 gives 1.5.
double ScaleOf(const QWidget* w) { return w->logicalDpiX() / 96.0; }

// The tool tip of an action unless it is only Qt's default (the text without
// access-key markers).
QString ExplicitToolTip(const QAction* a) {
  // For the text "&Open" Qt's default tip is "Open", which equals the plain text and is reported
  // as empty.
  QString t = a->toolTip();
  QString plain = a->text();
  plain.remove('&');
  return t == plain ? QString() : t;
}

// Buttons placed on a toolbar are the toolbar handler's (priority 800).
bool IsToolbarItem(const QAbstractButton* b) {
  // Only a tool button whose direct parent is the toolbar counts; one inside another widget on the
  // toolbar is an ordinary button.
  return qobject_cast<const QToolButton*>(b) && qobject_cast<const QToolBar*>(b->parentWidget());
}

void ApplyHint(QWidget* w, const TDetailedTranslationItem& i) {
  // An entry without a hint must not clear a tool tip set in code.
  if (i.Has(P::Hint)) w->setToolTip(Q(i.fHint));
}

// Replaces list entries by position only when the counts agree.
template <class TSetter>
void ApplyList(const std::vector<std::string>& aTexts, int aCount, TSetter aSet) {
  // A list of three texts for four entries changes nothing. The check also keeps the loop inside
  // aTexts, and protects lists whose entries were filled in at run time from a shifted
  // translation.
  if (static_cast<int>(aTexts.size()) != aCount) return;
  for (int k = 0; k < aCount; ++k) aSet(k, Q(aTexts[k]));
}

class TControlHandlerForm : public TLocalizationHandler {
  using TLocalizationHandler::TLocalizationHandler;
  bool AddProperties(QObject* c, TLocalizationProperties& p) override {
    auto* w = qobject_cast<QWidget*>(c);
    // The cast gives null for an object that is no widget, which IsFormWidget answers with false.
    if (!IsFormWidget(w)) return false;
    p.AddText(S(w->windowTitle()));
    return true;
  }
  bool SetProperties(QObject* c, const TDetailedTranslationItem& i) override {
    auto* w = qobject_cast<QWidget*>(c);
    if (!IsFormWidget(w)) return false;
    if (i.Has(P::Text)) w->setWindowTitle(Q(i.fText));
    return true;
  }
};

// Collecting treats check boxes and radio buttons first, because both are also QAbstractButtons
// and would otherwise fall into the general case. Applying needs no such distinction, since text
// and tool tip are set the same way for all of them.
class TControlHandlerButton : public TLocalizationHandler {
  using TLocalizationHandler::TLocalizationHandler;
  bool AddProperties(QObject* c, TLocalizationProperties& p) override {
    if (auto* b = qobject_cast<QCheckBox*>(c)) {
      const double scale = ScaleOf(b);
      // The recorded width is 18 pixels less at 96 dots per inch, scaled along with the widget: at
      // 1.5 it is 27 less, so a width of 120 is recorded as 93.
      p.AddSize(b->height(), b->width() - static_cast<int>(18 * scale), scale);
      p.AddText(S(b->text()));
      p.AddHint(S(b->toolTip()));
      return true;
    }
    // A radio button reports text and hint but no size.
    if (auto* b = qobject_cast<QRadioButton*>(c)) {
      p.AddText(S(b->text()));
      p.AddHint(S(b->toolTip()));
      return true;
    }
    auto* b = qobject_cast<QAbstractButton*>(c);
    // Returning false passes a toolbar button on to the handlers after this one. SetProperties
    // repeats the test, so both directions leave the button alone.
    if (!b || IsToolbarItem(b)) return false;
    p.AddSize(b->height(), b->width(), ScaleOf(b));
    auto* tool = qobject_cast<QToolButton*>(b);
    QAction* action = tool ? tool->defaultAction() : nullptr;
    // Text that equals the default action's is left to the action, which is a component with its
    // own entry. Buttons up to 22 pixels wide report no text.
    if (b->width() > 22 && (!action || b->text() != action->text())) p.AddText(S(b->text()));
    if (!action || b->toolTip() != action->toolTip()) p.AddHint(S(b->toolTip()));
    return true;
  }
  bool SetProperties(QObject* c, const TDetailedTranslationItem& i) override {
    auto* b = qobject_cast<QAbstractButton*>(c);
    if (!b || IsToolbarItem(b)) return false;
    if (i.Has(P::Text)) b->setText(Q(i.fText));
    ApplyHint(b, i);
    return true;
  }
};

class TControlHandlerLabel : public TLocalizationHandler {
  using TLocalizationHandler::TLocalizationHandler;
  bool AddProperties(QObject* c, TLocalizationProperties& p) override {
    auto* l = qobject_cast<QLabel*>(c);
    if (!l) return false;
    // A label sizes itself unless it wraps or has a fixed width.
    if (l->wordWrap() || l->minimumWidth() == l->maximumWidth()) p.AddSize(l->height(), l->width(), ScaleOf(l));
    // A wrapping label has always recorded its size just above, so this mark does not come without
    // one.
    if (l->wordWrap()) p.AddWordWrap();
    p.AddText(S(l->text()));
    p.AddHint(S(l->toolTip()));
    return true;
  }
  bool SetProperties(QObject* c, const TDetailedTranslationItem& i) override {
    auto* l = qobject_cast<QLabel*>(c);
    if (!l) return false;
    if (i.Has(P::Text)) l->setText(Q(i.fText));
    ApplyHint(l, i);
    return true;
  }
};

class TControlHandlerEdit : public TLocalizationHandler {
  using TLocalizationHandler::TLocalizationHandler;
  bool AddProperties(QObject* c, TLocalizationProperties& p) override {
    auto* e = qobject_cast<QLineEdit*>(c);
    if (!e) return false;
    // The contents of the edit are not recorded, just the placeholder and the hint.
    p.AddTextPrompt(S(e->placeholderText()));
    p.AddHint(S(e->toolTip()));
    return true;
  }
  bool SetProperties(QObject* c, const TDetailedTranslationItem& i) override {
    auto* e = qobject_cast<QLineEdit*>(c);
    if (!e) return false;
    // An entry that carries a text replaces the edit's current contents, whatever was typed there.
    if (i.Has(P::Text)) e->setText(Q(i.fText));
    if (i.Has(P::TextPrompt)) e->setPlaceholderText(Q(i.fTextPrompt));
    ApplyHint(e, i);
    return true;
  }
};

// Group boxes and the pages of tab widgets.
class TControlHandlerBasic : public TLocalizationHandler {
  using TLocalizationHandler::TLocalizationHandler;
  static QTabWidget* TabsOf(QWidget* w, int& aIndex) {
    // Qt keeps the pages in a stacked widget inside the tab widget, so the tab widget is two
    // parents up. indexOf confirms that w really is a page; for another widget it gives -1. aIndex
    // is usable only when the result is not null.
    QWidget* stack = w->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    aIndex = tabs ? tabs->indexOf(w) : -1;
    return aIndex >= 0 ? tabs : nullptr;
  }
  bool AddProperties(QObject* c, TLocalizationProperties& p) override {
    auto* w = qobject_cast<QWidget*>(c);
    // Tested before the page case: a group box that is itself a page gets its own title handled,
    // and the tab's text is not touched.
    if (auto* g = qobject_cast<QGroupBox*>(c)) {
      p.AddText(S(g->title()));
      p.AddHint(S(g->toolTip()));
      return true;
    }
    // Left unset when w is null, which is harmless because it is read only after TabsOf has found
    // a tab widget.
    int index;
    if (QTabWidget* tabs = w ? TabsOf(w, index) : nullptr) {
      p.AddText(S(tabs->tabText(index)));
      p.AddHint(S(tabs->tabToolTip(index)));
      return true;
    }
    return false;
  }
  bool SetProperties(QObject* c, const TDetailedTranslationItem& i) override {
    auto* w = qobject_cast<QWidget*>(c);
    if (auto* g = qobject_cast<QGroupBox*>(c)) {
      if (i.Has(P::Text)) g->setTitle(Q(i.fText));
      ApplyHint(g, i);
      return true;
    }
    int index;
    if (QTabWidget* tabs = w ? TabsOf(w, index) : nullptr) {
      if (i.Has(P::Text)) tabs->setTabText(index, Q(i.fText));
      if (i.Has(P::Hint)) tabs->setTabToolTip(index, Q(i.fHint));
      return true;
    }
    return false;
  }
};

class TControlHandlerCombo : public TLocalizationHandler {
  using TLocalizationHandler::TLocalizationHandler;
  bool AddProperties(QObject* c, TLocalizationProperties& p) override {
    auto* b = qobject_cast<QComboBox*>(c);
    if (!b) return false;
    p.AddHint(S(b->toolTip()));
    p.AddTextPrompt(S(b->placeholderText()));
    std::vector<std::string> items;
    // The entries are recorded in their order, and applying matches them by that position.
    for (int k = 0; k < b->count(); ++k) items.push_back(S(b->itemText(k)));
    p.AddItems(items);
    return true;
  }
  bool SetProperties(QObject* c, const TDetailedTranslationItem& i) override {
    auto* b = qobject_cast<QComboBox*>(c);
    if (!b) return false;
    if (i.Has(P::TextPrompt)) b->setPlaceholderText(Q(i.fTextPrompt));
    ApplyHint(b, i);
    if (i.Has(P::Items)) {
      const int selected = b->currentIndex();
      // The entries are renamed in place, not removed and added again, so the data attached to
      // them stays. The selection is set back afterwards; -1 stays no selection.
      ApplyList(i.fItems, b->count(), [&](int k, const QString& t) { b->setItemText(k, t); });
      b->setCurrentIndex(selected);
    }
    return true;
  }
};

// Actions, menu entries (which are actions) and menus.
class TControlHandlerAction : public TLocalizationHandler {
  using TLocalizationHandler::TLocalizationHandler;
  bool AddProperties(QObject* c, TLocalizationProperties& p) override {
    if (auto* m = qobject_cast<QMenu*>(c)) {
      p.AddText(S(m->title()));
      p.AddHint(S(m->toolTip()));
      return true;
    }
    auto* a = qobject_cast<QAction*>(c);
    if (!a) return false;
    // A separator has nothing to translate; true still ends the search, so no later handler is
    // asked.
    if (a->isSeparator() || a->text() == "-") return true;
    p.AddText(S(a->text()));
    // A tip that Qt derives from the text would otherwise be recorded as a hint of its own, to be
    // translated a second time.
    p.AddHint(S(ExplicitToolTip(a)));
    return true;
  }
  bool SetProperties(QObject* c, const TDetailedTranslationItem& i) override {
    if (auto* m = qobject_cast<QMenu*>(c)) {
      if (i.Has(P::Text)) m->setTitle(Q(i.fText));
      ApplyHint(m, i);
      return true;
    }
    auto* a = qobject_cast<QAction*>(c);
    if (!a) return false;
    if (i.Has(P::Text)) a->setText(Q(i.fText));
    // From here on the action has an explicit tool tip, which no longer follows its text.
    if (i.Has(P::Hint)) a->setToolTip(Q(i.fHint));
    return true;
  }
};

class TControlHandlerListView : public TLocalizationHandler {
  using TLocalizationHandler::TLocalizationHandler;
  bool AddProperties(QObject* c, TLocalizationProperties& p) override {
    if (auto* t = qobject_cast<QTreeWidget*>(c)) {
      p.AddHint(S(t->toolTip()));
      if (!t->isHeaderHidden())
        for (int k = 0; k < t->columnCount(); ++k) p.AddColumn(S(t->headerItem()->text(k)));
      // Just the first column of the top-level items is recorded; nested items and further columns
      // are not. SetProperties writes to the same places.
      for (int k = 0; k < t->topLevelItemCount(); ++k) p.AddItem(S(t->topLevelItem(k)->text(0)));
      return true;
    }
    if (auto* l = qobject_cast<QListWidget*>(c)) {
      p.AddHint(S(l->toolTip()));
      for (int k = 0; k < l->count(); ++k) p.AddItem(S(l->item(k)->text()));
      return true;
    }
    return false;
  }
  bool SetProperties(QObject* c, const TDetailedTranslationItem& i) override {
    if (auto* t = qobject_cast<QTreeWidget*>(c)) {
      ApplyHint(t, i);
      // The same condition as in collecting: a hidden header reports no columns and receives none.
      if (i.Has(P::Columns) && !t->isHeaderHidden())
        ApplyList(i.fColumns, t->columnCount(), [&](int k, const QString& s) { t->headerItem()->setText(k, s); });
      if (i.Has(P::Items))
        ApplyList(i.fItems, t->topLevelItemCount(), [&](int k, const QString& s) { t->topLevelItem(k)->setText(0, s); });
      return true;
    }
    if (auto* l = qobject_cast<QListWidget*>(c)) {
      ApplyHint(l, i);
      // Works by position and needs equal counts, so a list that has gained or lost an entry since
      // collecting keeps its texts.
      if (i.Has(P::Items)) ApplyList(i.fItems, l->count(), [&](int k, const QString& s) { l->item(k)->setText(s); });
      return true;
    }
    return false;
  }
};

std::vector<std::unique_ptr<TLocalizationHandler>>& Handlers() {
  // Built on first use and shared by Add, Apply and Collect. The standard handlers have one common
  // priority, so among them the order here decides who is asked first.
  static std::vector<std::unique_ptr<TLocalizationHandler>> handlers = [] {
    std::vector<std::unique_ptr<TLocalizationHandler>> h;
    const int p = kStandardHandlerPriority;
    h.push_back(std::make_unique<TControlHandlerForm>(p));
    h.push_back(std::make_unique<TControlHandlerButton>(p));
    h.push_back(std::make_unique<TControlHandlerLabel>(p));
    h.push_back(std::make_unique<TControlHandlerEdit>(p));
    h.push_back(std::make_unique<TControlHandlerBasic>(p));
    h.push_back(std::make_unique<TControlHandlerCombo>(p));
    h.push_back(std::make_unique<TControlHandlerAction>(p));
    h.push_back(std::make_unique<TControlHandlerListView>(p));
    return h;
  }();
  return handlers;
}

}  // namespace

bool IsFormWidget(const QObject* aObject) {
  auto* w = qobject_cast<const QWidget*>(aObject);
  if (!w || !w->isWindow()) return false;
  const Qt::WindowType type = w->windowType();
  // The type test leaves out other top-level widgets such as popups and tool tips. A QMenu is a
  // popup, so it goes to the action handler instead of being taken for a form.
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

// Both defaults decline, so a handler that overrides just one direction is passed over in the
// other.
bool TLocalizationHandler::AddProperties(QObject*, TLocalizationProperties&) { return false; }
bool TLocalizationHandler::SetProperties(QObject*, const TDetailedTranslationItem&) { return false; }

void TLocalizationHandlers::Add(std::unique_ptr<TLocalizationHandler> aHandler) {
  auto& h = Handlers();
  h.push_back(std::move(aHandler));
  // Smaller numbers are asked first. The sort is stable, so a new handler with an existing
  // priority comes after those already there; to take a component from a standard handler it needs
  // a smaller number. Apply and Collect iterate over this same vector, so a handler must not call
  // Add while it is being asked.
  std::stable_sort(h.begin(), h.end(), [](const auto& a, const auto& b) { return a->Priority() < b->Priority(); });
}

// True means that a handler recognised the component, not that a property changed: an entry with
// no matching property still gives true.
bool TLocalizationHandlers::Apply(QObject* aComponent, const TDetailedTranslationItem& aItem) {
  for (const auto& h : Handlers())
    if (h->SetProperties(aComponent, aItem)) return true;
  return false;
}

// False leaves aProperties without anything from the standard handlers, since they test the kind
// of component before adding.
bool TLocalizationHandlers::Collect(QObject* aComponent, TLocalizationProperties& aProperties) {
  for (const auto& h : Handlers())
    if (h->AddProperties(aComponent, aProperties)) return true;
  return false;
}

}  // namespace vf
