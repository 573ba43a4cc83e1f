/*
 * Fills the frame's callbacks so that it can reach the main window and its dialogs. The callbacks
 * that need a font ask ActiveFontManager each time they run, so a change of the active font needs
 * no new connection. Without an active font they do nothing.
 */
#include "app/fontpropertieshooks.h"

#include <QMenu>

#include "app/addgaspform.h"
#include "app/fonttoolscommands.h"
#include "app/mainwindow.h"
#include "font/fontcontainer.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/overview/fontpropertiesframe.h"
#include "variation/fontmasters.h"
#include "variation/varinstances.h"

namespace vf {

void ConnectFontPropertiesFrame(TMainFormVellumforge& aMainForm, TFontPropertiesFrame& aFrame) {
  // The lambdas keep this plain pointer, so the main window has to outlive every use of them.
  TMainFormVellumforge* main = &aMainForm;
  aFrame.OnEditGaspRange = [main](int aIndex, int32_t& aRangeMaxPPEM, int32_t& aRangeGaspBehavior) {
    TTrueTypeFontManager* manager = main->ActiveFontManager();
    if (!manager) return false;
    TAddGaspForm form(main);
    form.GaspRanges = &manager->FontContainer().GaspRanges();
    form.GaspRangeIndex = aIndex;
    form.Initialize();
    // The two outputs are written only after OK; on false the frame's values are unchanged.
    if (form.exec() != QDialog::Accepted) return false;
    form.Finalize();
    aRangeMaxPPEM = form.RangeMaxPPEM;
    aRangeGaspBehavior = form.RangeGaspBehavior;
    return true;
  };
  aFrame.OnFillAddMasterPopup = [main](QMenu& aMenu) { main->FontToolsCommands().FillAddMasterPopup(aMenu); };
  // An index outside 0 to Count() - 1 is ignored, here and in OnShowInstance.
  aFrame.OnShowMaster = [main](int aIndex) {
    if (TTrueTypeFontManager* manager = main->ActiveFontManager())
      if (aIndex >= 0 && aIndex < manager->FontContainer().FontMasters().Count())
        main->SetMaster(&manager->FontContainer().FontMasters()[aIndex]);
  };
  aFrame.OnShowInstance = [main](int aIndex) {
    if (TTrueTypeFontManager* manager = main->ActiveFontManager())
      if (aIndex >= 0 && aIndex < manager->FontContainer().VarInstances().Count())
        main->SetVarInstance(manager->FontContainer().VarInstances()[aIndex]);
  };
  aFrame.OnInvalidateActiveFont = [main] { main->InvalidateActiveFont(); };
  aFrame.OnActiveBaseLayer = [main]() -> const TBaseLayer* { return main->ActiveFormInfo().BaseLayer(); };
}

}  // namespace vf
