// The Unicode script ranges as the runtime sees them: one record per range of
// the Scripts file, and the lookup of a code point's range. The layout code's
// TUnicodeScripts (layout/unicodescripts.h) is the list that implements it;
// the reference-data module publishes it as the process-wide script list.
#pragma once

#include <cstdint>
#include <string>

namespace vf {

struct TUnicodeScript {
  int32_t StartCode = 0;
  int32_t EndCode = 0;
  // The script's name with blanks for underscores ("Old Italic", "Phags-Pa").
  std::string Name;
  // The OpenType script tag (memory order), or one of the pseudo-values of
  // fontdata/opentypetags.h: 0 unknown, 1 Common, 2 Inherited, 4 a script
  // without a tag.
  uint32_t Script = 0;
};

class IUnicodeScripts {
public:
  virtual ~IUnicodeScripts() = default;
  virtual void Clear() = 0;
  // Replaces the list with the ranges of a Scripts file; a missing file only
  // clears it.
  virtual void LoadFromFile(const std::string& TheFilename) = 0;
  // The range holding the code point, or nullptr.
  virtual const TUnicodeScript* GetScriptBlock(int32_t aCharMapping) const = 0;
};

// The process-wide script list, nullptr while none is published. Publishing
// happens at start-up and shut-down only; readers never write.
const IUnicodeScripts* UnicodeScriptsLookup();
void SetUnicodeScriptsLookup(const IUnicodeScripts* aScripts);

}  // namespace vf
