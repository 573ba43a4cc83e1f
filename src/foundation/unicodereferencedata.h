// The process-wide Unicode reference objects: the character data, the blocks
// and planes, and the Arabic joining types. Each is created empty on first use
// and filled once at start-up, before any worker runs; afterwards they are
// read-only and read from every thread without locks.
#pragma once

#include <functional>
#include <string>

#include "foundation/unicodeblocks.h"
#include "foundation/unicodedata.h"
#include "foundation/unicodeshaping.h"

namespace vf {

const TUnicodeBlocks& UnicodeBlocks();
const TUnicodePlanes& UnicodePlanes();
const TUnicodeArabicShapingEntries& ArabicShapingEntries();
const TUnicodeOMPL& UnicodeOMPL();

// Start-up only: the objects as the loader fills them.
TUnicodeNames& MutableUnicodeNames();
TUnicodeBlocks& MutableUnicodeBlocks();
TUnicodePlanes& MutableUnicodePlanes();
TUnicodeArabicShapingEntries& MutableArabicShapingEntries();
TUnicodeOMPL& MutableUnicodeOMPL();

// Fills the objects from the character database files found in aUnicodeFolder
// (ArabicShaping.txt, UnicodeData.txt, Blocks.txt); each file is read in its
// own guard, and a missing or unreadable file leaves its object empty.
void LoadUnicodeReferenceData(const std::string& aUnicodeFolder);
// The same with each file's path found by aFind (file name in, path out;
// false when there is none). aFind may raise: that file's step then fails.
using TDataFileFinder = std::function<bool(const std::string& aFileName, std::string& aPath)>;
void LoadUnicodeReferenceData(const TDataFileFinder& aFind);

}  // namespace vf
