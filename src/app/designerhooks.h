// The shell's side of the OpenType designer: the designer library's dialogs
// put in use for the font controller, with the shell's warning dialog and
// help.
#pragma once

class QWidget;

namespace vf {

class TShellPanels;

// The designer's dialogs owned by aMainWindow; aPanels gives the help.
void InstallDesignerForms(QWidget* aMainWindow, TShellPanels* aPanels);
// The built-in dialogs again when aMainWindow's are in use (the controller
// then says they are missing).
void RemoveDesignerForms(QWidget* aMainWindow);

}  // namespace vf
