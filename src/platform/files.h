// File operations of the platform layer: exclusive creation, temporary files
// beside their target and replacement that never leaves the target missing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vf {

// The system's text for an error number.
std::string SystemErrorText(int aError);

// Creates a new file that did not exist (no link followed) and returns its
// descriptor, or -1 with errno set.
int CreateExclusiveFile(const std::string& aPath, mode_t aMode = 0600);

// Creates an empty file with a fresh name in aFolder (mkstemp) and returns its
// descriptor; aName receives the name. -1 on failure.
int CreateTempFileIn(const std::string& aFolder, const std::string& aPrefix, std::string& aName);

// Creates the temporary file a new version of aTarget is written to before it
// is renamed over aTarget: ".NAME.XXXXXX" in aTarget's folder, NAME being
// aTarget's file name, held under an exclusive lock (flock) for as long as
// the descriptor stays open. Keep it open until the file has been renamed or
// removed, so that no one takes it for stale. Temporaries of the same target
// left behind by a writer that was killed (no lock held on them) are removed
// first. Returns the descriptor and the name in aName; -1 with errno set on
// failure.
int CreateTempFileFor(const std::string& aTarget, std::string& aName);

// Removes the temporaries of aTarget (as CreateTempFileFor names them) that
// no writer holds any more: regular files of this user, not links, that can
// be locked. Returns how many were removed.
int RemoveStaleTempFilesOf(const std::string& aTarget);

// Writes all of aData to aFd and flushes it to the disk; false on failure.
bool WriteAllAndSync(int aFd, std::string_view aData);

// Writes aData to a temporary file in aPath's folder, flushes it and renames
// it over aPath, so aPath holds either the old or the new contents. Raises
// std::system_error on failure (the temporary file is removed).
void WriteFileReplacing(const std::string& aPath, std::string_view aData, mode_t aMode = 0644);

// Writes many files, each replacing one of the same name through a
// temporary file beside it that is renamed over it once its contents are on
// the disk, at a cost that grows with the files written rather than with the
// folder: a folder is listed once, on its first file, for its names and for
// the stale temporaries of the targets written; a name the folder does not
// have yet is written in place, as there is no previous file to lose; a
// file that already holds the contents is left as it is; the temporaries
// are written and closed at once, and Commit flushes the disk once (syncfs)
// before it renames them all. A target holds its old or its
// new contents at any moment; a new file may be partly written after a
// crash. The temporaries are not held locked: another writer's clean-up of
// the same target in the meantime makes Commit fail, never a file lost.
// Errors raise std::system_error naming the file.
class TFileBatchWriter {
public:
  TFileBatchWriter() = default;
  // Commits what is pending; errors are dropped (call Commit to see them),
  // the targets then keeping their old contents.
  ~TFileBatchWriter();
  TFileBatchWriter(const TFileBatchWriter&) = delete;
  TFileBatchWriter& operator=(const TFileBatchWriter&) = delete;

  void Write(const std::string& aPath, std::string_view aData, mode_t aMode = 0644);
  // Flushes to the disk and renames every pending temporary over its target.
  void Commit();

private:
  struct TFolder {
    int fFd = -1;  // the folder, for syncfs
    bool fDirty = false;  // a replacement waits in it
    std::unordered_set<std::string> fNames;
    // Temporaries left in the folder, by the name of their target.
    std::unordered_map<std::string, std::vector<std::string>> fTemps;
  };
  struct TPending {
    std::string fTemp, fTarget;
  };
  TFolder& FolderFor(const std::string& aFolder);
  std::unordered_map<std::string, TFolder> fFolders;
  std::vector<TPending> fPending;
};

// Moves aSource over aDestination in one step. Across file systems the source
// is first copied to a temporary file beside the destination, which is then
// renamed over it, and the source is removed. Raises std::system_error.
void MoveFileReplacing(const std::string& aSource, const std::string& aDestination);

// Removes a file (not a folder); false with errno set on failure.
bool RemoveFile(const std::string& aPath);

// The size of a file in bytes, -1 when it cannot be read.
int64_t FileSizeOf(const std::string& aPath);
// The last modification time of a file in seconds since 1970 (UTC), -1 if unknown.
int64_t FileModifiedUnixSeconds(const std::string& aPath);

// The MD5 digest of a file as 32 lower-case hexadecimal digits; empty when the
// file cannot be read.
std::string FileMd5Hex(const std::string& aPath);

}  // namespace vf
