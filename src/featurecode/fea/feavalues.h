// The named values of FEA text: anchors from anchorDef and value records
// from valueRecordDef, found by their exact names, and the name records that
// name tables and feature names read. Each named definition remembers the
// token of its keyword and the first token that used it, so that the final
// checks can report the ones never used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/gposvalues.h"
#include "outline/anchorlayers.h"

namespace vf {

class TFEAToken;

struct TAnchorDef {
  std::string Name;
  std::unique_ptr<TVarAnchorLayers> AnchorsLayers;
  TFEAToken* fDeclToken = nullptr;
  TFEAToken* fRefToken = nullptr;
};

class TAnchorDefs {
public:
  // Takes the layers over.
  TAnchorDef& AddAnchor(const std::string& aName, std::unique_ptr<TVarAnchorLayers> aAnchorsLayers);
  // The first of exactly that name; nullptr when none.
  TAnchorDef* ByName(const std::string& aName) const;
  const std::vector<std::unique_ptr<TAnchorDef>>& Items() const { return fItems; }

private:
  std::vector<std::unique_ptr<TAnchorDef>> fItems;
};

struct TValueRecordDef {
  std::string Name;
  std::unique_ptr<TGPOSValueLayers> ValueLayers;
  TFEAToken* fDeclToken = nullptr;
  TFEAToken* fRefToken = nullptr;
};

class TValueRecordDefs {
public:
  TValueRecordDef& AddValueRecord(const std::string& aName, std::unique_ptr<TGPOSValueLayers> aValueLayers);
  TValueRecordDef* ByName(const std::string& aName) const;
  const std::vector<std::unique_ptr<TValueRecordDef>>& Items() const { return fItems; }

private:
  std::vector<std::unique_ptr<TValueRecordDef>> fItems;
};

// One name record: platform, encoding (ScriptId) and language, and the
// decoded text.
struct TFEANameRecord {
  uint32_t PlatformId = 3;
  uint32_t ScriptId = 1;
  uint32_t LanguageId = 1033;
  std::string Content;
};

// Copies the layers of aSource into aTarget master by master (the masters
// may be staged ones, which no master list names yet).
void CopyFEAValueLayers(const TGPOSValueLayers& aSource, TGPOSValueLayers& aTarget);
void CopyFEAAnchorLayers(const TVarAnchorLayers& aSource, TVarAnchorLayers& aTarget);

}  // namespace vf
