// The per-user folders of the XDG base-directory rules and folder creation.
// Paths are returned without a trailing slash; empty when unknown.
#pragma once

#include <string>
#include <sys/types.h>

namespace vf {

std::string HomeFolder();
// $XDG_CONFIG_HOME, else ~/.config (a relative value is ignored, as the rules say).
std::string ConfigHomeFolder();
// $XDG_DATA_HOME, else ~/.local/share.
std::string DataHomeFolder();
// $XDG_STATE_HOME, else ~/.local/state.
std::string StateHomeFolder();
// $XDG_RUNTIME_DIR; empty when not set.
std::string RuntimeFolder();
// $XDG_DOCUMENTS_DIR, else ~/Documents.
std::string DocumentsFolder();
// The temporary folder: $TMPDIR, else /tmp.
std::string TempFolder();

// The running executable's full file name.
std::string ExecutableFileName();

bool FolderExists(const std::string& aPath);
bool FileExists(const std::string& aPath);

// Creates aPath with every missing parent (new folders get aMode); true when
// the folder exists afterwards.
bool ForceFolders(const std::string& aPath, mode_t aMode = 0777);

// Creates aPath (and its parents) as a folder only the user can use: the
// folder must be a real folder (not a link) owned by the user; its mode is set
// to 0700. False when that cannot be ensured.
bool ForcePrivateFolder(const std::string& aPath);

// Folder and file name joined by one slash.
std::string JoinPath(const std::string& aFolder, const std::string& aName);

}  // namespace vf
