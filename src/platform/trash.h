// The desktop's trash (the freedesktop.org trash of the user's data folder):
// a file moved there can be restored by the file manager, with its old place
// and the time it was deleted in an info file beside it.
#pragma once

#include <string>

namespace vf {

// The user's trash folder: $XDG_DATA_HOME/Trash.
std::string HomeTrashFolder();

// Moves the file (not a folder, no link followed) into the trash below
// aTrashFolder (empty: HomeTrashFolder) under a name no other trashed file
// has, with its info file, and returns the path it now has. Across file
// systems it is copied and then removed. Raises std::system_error; the file
// then stays where it was.
std::string MoveFileToTrash(const std::string& aPath, const std::string& aTrashFolder = {});

// The info file's path entry: the absolute path with every byte outside
// A-Z a-z 0-9 - _ . ~ / as %XX.
std::string TrashInfoPath(const std::string& aPath);

}  // namespace vf
