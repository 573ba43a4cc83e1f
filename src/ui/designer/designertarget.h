// TDesignerTarget: which script, language, feature, lookup, subtable and
// feature variation a node of the proofing window's debug tree or of the
// search window's explorer tree belongs to, collected from the node and its
// ancestors. The designer jumps to the most specific of them. The record
// refers to items of the designer's own feature-set copy and owns nothing.
#pragma once

namespace vf {

class TAbstractFeatureSetLookup;
class TAbstractFeatureSetLookupSub;
class TOTLFDebugBase;
class TOTLFExplorerBase;
class TOpenTypeFeature;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureVariation;

struct TDesignerTarget {
  TOpenTypeFeatureScript* Script = nullptr;
  TOpenTypeFeatureLanguage* Language = nullptr;
  TOpenTypeFeature* Feature = nullptr;
  TAbstractFeatureSetLookup* Lookup = nullptr;
  TAbstractFeatureSetLookupSub* LookupSub = nullptr;
  TOpenTypeFeatureVariation* Variation = nullptr;

  void Clear() { *this = TDesignerTarget(); }
  // From the node up to the root: the nearest lookup above the node, a
  // subtable only when it lies below that lookup, and for the other fields
  // the highest node on the path. No node leaves the record empty.
  void FromDebugNode(const TOTLFDebugBase* aNode);
  // From the node up to the root: the highest explorer lookup and subtable.
  void FromExplorerNode(const TOTLFExplorerBase* aNode);
};

}  // namespace vf
