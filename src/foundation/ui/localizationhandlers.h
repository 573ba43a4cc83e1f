// Localization handlers: they know what the texts of a kind of widget are. A
// handler copies the translated properties into a widget (SetProperties) and
// reports a widget's current texts and size for the translator tools
// (AddProperties). Handlers sit in one list ordered by priority; the first that
// accepts a widget handles it alone. The standard handlers (priority 500) cover
// windows, buttons, check boxes, radio buttons, labels, line edits, group boxes
// and tab pages, combo boxes, actions and menus, tree and list widgets; buttons
// placed on a toolbar are left to the shell's toolbar handler.
#pragma once

#include <memory>

#include "foundation/localizationproperties.h"
#include "foundation/translationfiles.h"

class QObject;

namespace vf {

class TLocalizationHandler {
public:
  explicit TLocalizationHandler(int aPriority) : fPriority(aPriority) {}
  virtual ~TLocalizationHandler() = default;

  // Collect: true when the handler took the component.
  virtual bool AddProperties(QObject* aComponent, TLocalizationProperties& aProperties);
  // Apply: true when the handler took the component. Only the properties the
  // item carries change; size and word wrap are never applied.
  virtual bool SetProperties(QObject* aComponent, const TDetailedTranslationItem& aItem);

  int Priority() const { return fPriority; }

private:
  int fPriority;
};

class TLocalizationHandlers {
public:
  template <class THandler>
  static void AddHandler(int aPriority) {
    Add(std::make_unique<THandler>(aPriority));
  }
  static void Add(std::unique_ptr<TLocalizationHandler> aHandler);

  // Offer the component to the handlers in ascending priority.
  static bool Apply(QObject* aComponent, const TDetailedTranslationItem& aItem);
  static bool Collect(QObject* aComponent, TLocalizationProperties& aProperties);
};

inline constexpr int kStandardHandlerPriority = 500;

// A window of its own (a main window or dialog; not a popup or tool tip).
bool IsFormWidget(const QObject* aObject);

}  // namespace vf
