// Private folders for the fonts the controller and the tools export for a
// moment (a font to test, a font to install): made with mkdtemp, so that no
// one can guess or take the name first, and removed with what they hold.
#pragma once

#include <string>

namespace vf {

// A new folder of mode 0700 under the runtime folder (the temporary folder
// when there is none). Raises EWriteError when none can be made.
std::string MakeTestFolder();
// Deletes the folder and what is left in it; errors are ignored.
void RemoveTestFolder(const std::string& aFolder);

}  // namespace vf
