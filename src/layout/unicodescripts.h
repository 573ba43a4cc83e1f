// TUnicodeScripts: the script ranges of the Unicode Scripts file
// ("0041..005A    ; Latin # L&  [26] ..."), each with its OpenType script
// tag, sorted by start so that a code point's range is found by binary search.
// The process-wide list is filled once at start-up by the reference-data
// module and read-only afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/objectex.h"
#include "foundation/unicodescript.h"

namespace vf {

class TStream;

class TUnicodeScripts : public TObjectEx, public IUnicodeScripts {
public:
  void Clear() override { fItems.clear(); }
  void LoadFromFile(const std::string& TheFilename) override;
  // Malformed lines are skipped.
  void LoadFromStream(TStream& aStream);
  void LoadFromLines(const std::vector<std::string>& aLines);

  int Count() const { return static_cast<int>(fItems.size()); }
  const TUnicodeScript& Items(int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  const TUnicodeScript* GetScriptBlock(int32_t aCharMapping) const override;

private:
  std::vector<std::unique_ptr<TUnicodeScript>> fItems;  // ascending by StartCode
};

const TUnicodeScripts& UnicodeScripts();
// Start-up only: the process-wide list as the loader fills it.
TUnicodeScripts& MutableUnicodeScripts();

}  // namespace vf
