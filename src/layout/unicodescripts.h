// TUnicodeScripts: the script ranges of the Unicode Scripts file
// ("0041..005A    ; Latin # L&  [26] ..."), each with its OpenType script
// tag, sorted by start so that a code point's range is found by binary search.
// Lines without a script name (or without the ";") keep their range with the
// script value 0. The process-wide list is filled once at start-up by the
// reference-data module and read-only afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/objectex.h"
#include "foundation/unicodescript.h"

namespace vf {

class TStream;

// One distinct script value of the list.
struct TUnicodeScriptItem {
  uint32_t Script = 0;
};

class TUnicodeScripts : public TObjectEx, public IUnicodeScripts {
public:
  void Clear() override {
    fItems.clear();
    fScripts.clear();
  }
  void LoadFromFile(const std::string& TheFilename) override;
  // Malformed lines are skipped.
  void LoadFromStream(TStream& aStream);
  void LoadFromLines(const std::vector<std::string>& aLines);

  int Count() const { return static_cast<int>(fItems.size()); }
  const TUnicodeScript& Items(int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  const TUnicodeScript* GetScriptBlock(int32_t aCharMapping) const override;
  // The script value of the code point's range, 0 when none holds it.
  uint32_t GetScript(int32_t aCharMapping) const;
  // Each script value of the ranges once, in the order of the lines.
  const std::vector<TUnicodeScriptItem>& Scripts() const { return fScripts; }

private:
  std::vector<std::unique_ptr<TUnicodeScript>> fItems;  // ascending by StartCode
  std::vector<TUnicodeScriptItem> fScripts;
};

const TUnicodeScripts& UnicodeScripts();
// Start-up only: the process-wide list as the loader fills it.
TUnicodeScripts& MutableUnicodeScripts();

}  // namespace vf
