/*
 * Bridges the shell and the OpenType designer: its warning dialog and help page go to the designer
 * as callbacks, installed and removed per main window.
 */
#include "app/designerhooks.h"

#include <QPointer>

#include "app/shellpanels.h"
#include "app/widewarningform.h"
#include "ui/designer/opentypedesignerform.h"

namespace vf {

void InstallDesignerForms(QWidget* aMainWindow, TShellPanels* aPanels) {
  TDesignerShellHooks hooks;
  hooks.fConfirm = [](QWidget* aOwner, const std::string& aCaption, const std::string& aMessage, bool& aShowAgain) {
    const TWideWarningResult result = ShowWideWarningDialog(aOwner, aCaption, aMessage, true);
    aShowAgain = result.ShowAgain;
    return result.ModalResult == TMsgDlgBtn::mbYes;
  };
  // QPointer turns null when the window is destroyed; aPanels is a plain pointer and has to
  // outlive the window.
  QPointer<QWidget> window(aMainWindow);
  hooks.fShowHelp = [window, aPanels](int) {
    if (window && aPanels) aPanels->HelpContents();
  };
  InstallOpenTypeDesignerForms(aMainWindow, std::move(hooks));
}

void RemoveDesignerForms(QWidget* aMainWindow) { RemoveOpenTypeDesignerForms(aMainWindow); }

}  // namespace vf
