// Localization handlers for the shell's toolbar, dock and tree controls. They
// join the standard handlers' list with priority 800, so a control the
// standard handlers take never reaches them:
//   TControlHandlerTB2K: buttons placed on a toolbar (the standard button
//     handler leaves those to it); a button showing an action adds only a hint
//     of its own, the action itself is translated as an action;
//   TControlHandlerDockPanel: dock widgets (title and hint);
//   TControlHandlerVirtualTree: model-based tree and table views (hint, and
//     the header's column texts while the header is shown).
#pragma once

#include "foundation/ui/localizationhandlers.h"

namespace vf {

inline constexpr int kExtendedHandlerPriority = 800;

class TControlHandlerTB2K : public TLocalizationHandler {
public:
  using TLocalizationHandler::TLocalizationHandler;
  bool AddProperties(QObject* aComponent, TLocalizationProperties& aProperties) override;
  bool SetProperties(QObject* aComponent, const TDetailedTranslationItem& aItem) override;
};

class TControlHandlerDockPanel : public TLocalizationHandler {
public:
  using TLocalizationHandler::TLocalizationHandler;
  bool AddProperties(QObject* aComponent, TLocalizationProperties& aProperties) override;
  bool SetProperties(QObject* aComponent, const TDetailedTranslationItem& aItem) override;
};

class TControlHandlerVirtualTree : public TLocalizationHandler {
public:
  using TLocalizationHandler::TLocalizationHandler;
  bool AddProperties(QObject* aComponent, TLocalizationProperties& aProperties) override;
  bool SetProperties(QObject* aComponent, const TDetailedTranslationItem& aItem) override;
};

// Registers the three handlers once (the module initialization's part).
void RegisterExtendedLocalizationHandlers();

}  // namespace vf
