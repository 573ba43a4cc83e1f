// The printer the shell prints on: one per process, set up by the print
// dialogs' "Setup..." buttons and used by every print command. Tests point
// it at a PDF file.
#pragma once

class QPrinter;

namespace vf {

QPrinter& ShellPrinter();

}  // namespace vf
