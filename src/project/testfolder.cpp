/*
 * Creates and removes throw-away folders; each caller of MakeTestFolder must pass the returned
 * path to RemoveTestFolder when done.
 */
#include "project/testfolder.h"

#include <cerrno>
#include <filesystem>
#include <stdlib.h>
#include <system_error>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace vf {

std::string MakeTestFolder() {
  std::string base = RuntimeFolder();
  if (base.empty() || !FolderExists(base)) base = TempFolder();
  std::string pattern = JoinPath(base, "vellumforge-test-XXXXXX");
  // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards.
  if (!mkdtemp(pattern.data()))
    throw EWriteError(Format("Cannot create a folder for the test font: %s", {SystemErrorText(errno)}));
  return pattern;
}

void RemoveTestFolder(const std::string& aFolder) {
  std::error_code error;
  std::filesystem::remove_all(aFolder, error);
}

}  // namespace vf
