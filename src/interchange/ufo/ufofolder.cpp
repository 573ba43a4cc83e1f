// The folder-wide steps of the UFO import: metainfo.plist,
// layercontents.plist, groups.plist, kerning.plist, lib.plist, features.fea
// and the import sequence that runs them with the glyph and font-info steps
// and the mark and cursive attachment built from the anchors.
#include <cmath>
#include <filesystem>
#include <limits>

#include "featurecode/opentypecompilerthread.h"
#include "featurecode/opentypefeaturebuilder.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "font/univarsequences.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/opentypetags.h"
#include "foundation/textconv.h"
#include "interchange/ufo/ufoimporter.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

namespace fs = std::filesystem;

// A hexadecimal key of the variation sequences: digits only, a code point.
int32_t HexKey(const std::string& aText) {
  if (aText.empty() || aText.size() > 8 || aText.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw EConvertError(SafeFormat("'%s' is not a valid hexadecimal code point", {aText}));
  const uint32_t v = static_cast<uint32_t>(std::stoul(aText, nullptr, 16));
  if (v > 0x10FFFF) throw EConvertError(SafeFormat("Code point out of range: %s", {aText}));
  return static_cast<int32_t>(v);
}

// Glyph look-ups by name through the font's name dictionary for a scope.
class TFastGlyphNames {
public:
  explicit TFastGlyphNames(TFontContainer& aFont) : fFont(aFont) { fFont.BeginFastGlyphNameSearch(); }
  ~TFastGlyphNames() { fFont.EndFastGlyphNameSearch(); }
  TFastGlyphNames(const TFastGlyphNames&) = delete;
  TFastGlyphNames& operator=(const TFastGlyphNames&) = delete;

private:
  TFontContainer& fFont;
};

bool StartsWith(const std::string& aText, std::string_view aPrefix) {
  return aText.compare(0, aPrefix.size(), aPrefix) == 0;
}

}  // namespace

std::string TUFOReader::RequiredFile(const std::string& aName) const {
  const std::string path = (fs::path(fFolder) / aName).string();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) RaiseError("Required file is missing: %s", {aName});
  return path;
}

// --- metainfo.plist and layercontents.plist

void TUFOReader::ReadMetaInfo() {
  ReadPlistDict(RequiredFile("metainfo.plist"), [this](pugi::xml_node aKey, pugi::xml_node aValue) {
    const std::string key = NodeText(aKey);
    if (key == "creator")
      fCreator = ReadString(aValue);
    else if (key == "formatVersion")
      fUFOVersion = ReadInteger(aValue, false);
  });
}

void TUFOReader::ReadLayerContents() {
  const std::string path = RequiredFile("layercontents.plist");
  pugi::xml_document document;
  LoadUFODocument(document, path, true, TXmlDocumentType::xdtSkip, ExceptionClass());
  ReadingFile(path, [&] {
    const pugi::xml_node plist = document.document_element();
    CheckElementName(plist, "plist");
    for (pugi::xml_node layer : ChildNodes(FindChildElement(plist, "array"))) {
      if (std::string_view(layer.name()) != "array") RaiseValueError("Expecting an array: %s - %s", layer);
      const std::vector<pugi::xml_node> pair = ChildNodes(layer);
      if (pair.size() != 2) RaiseValueError("Expecting an array with two strings: %s - %s", layer);
      const std::string name = ReadString(pair[0]);
      std::string folder = ReadString(pair[1]);
      if (name != "public.default" && name != "public.background") continue;
      if (!IsPlainFileName(folder)) RaiseError("Invalid layer folder name: %s", {folder});
      (name == "public.default" ? fDirNameGlyphs : fDirNameMasks) = std::move(folder);
    }
  });
}

// --- features.fea

void TUFOReader::ImportFeatures() {
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(fFolder) / "features.fea", ec)) return;
  fFontContainer.DoProgress("Processing features", 80);
  std::string folder = fFolder;
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  std::vector<std::string> errors;
  std::unique_ptr<TOpenTypeFeatureSet> compiled;
  {
    auto compiler = TThreadEx::New<TOpenTypeCompilerThread>(&fFontContainer.GetFeatureSet(), &fFontContainer);
    compiler->fCompilerAction = TCompilerAction::caCompileScript;
    compiler->fCompilerType = TOpenTypeCompilerType::octFEA;
    compiler->fFEAPath = folder;
    compiler->fScript = "include(features.fea);";
    compiler->fIgnoreUnknownGlyphs = true;
    compiler->fOnMessage = [&errors](TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine,
                                     int32_t aCol) {
      if (aLevel == TCompilerMessageLevel::cmlError)
        errors.push_back(aLine > 0 ? SafeFormat("%d:%d: %s", {aLine, aCol, aMessage}) : aMessage);
    };
    compiler->SetOnProgress([this, &compiler](TProgressThreadEx*, const std::string&, int aPercentage) {
      fFontContainer.DoProgress("Processing features", 80 + static_cast<int32_t>(std::nearbyint(aPercentage / 5.0)));
      if (Aborted()) compiler->Abort();
    });
    compiler->ExecuteDirect();
    if (compiler->CompilerStatus() == TCompileStatus::csSucceeded) compiled = compiler->TakeFeatureSetOutput();
    else if (compiler->FinishedState() == TProgressThreadState::tfError && errors.empty())
      errors.push_back(compiler->FinishedText());
    const bool cancelled = compiler->CompilerStatus() == TCompileStatus::csCancelled;
    compiler.reset();  // closes the font's update bracket
    if (cancelled) return;
  }
  if (compiled) {
    ApplyStagedFeatureSet(fFontContainer, std::move(compiled));
    return;
  }
  const std::string path = (fs::path(fFolder) / "features.fea").string();
  std::string text = SafeFormat("The feature file %s does not compile and is left out", {path});
  for (const std::string& e : errors) text += "\n" + e;
  Warning("%s", {text});
}

// --- groups.plist and kerning.plist

void TUFOReader::ReadGroups() {
  TGlyphClassList& classes = fFontContainer.GetFeatureSet().GlyphClasses();
  const std::string path = (fs::path(fFolder) / "groups.plist").string();
  ReadPlistDict(path, [&](pugi::xml_node aKey, pugi::xml_node aValue) {
    if (std::string_view(aValue.name()) != "array") RaiseValueError("Expecting an array: %s", aValue);
    TGlyphClass* group = classes.ForceByName(NodeText(aKey));
    for (pugi::xml_node member : ChildNodes(aValue)) {
      TGlyphContainer* glyph = nullptr;
      if (fFontContainer.GlyphByName(ReadString(member), glyph)) group->AddGlyph(glyph);
    }
  });
}

void TUFOReader::ForceKerningLookup() {
  if (fKerning) return;
  TOpenTypeFeatureSet& features = fFontContainer.GetFeatureSet();
  fKerning = features.AddLookup<TGPOSPairLookup>();
  fKerning->SetName("Kerning");
  fKerningSub1 = static_cast<TGPOSPairLookupSub*>(fKerning->AddSubTable());
  fKerningSub1->SetName("Subtable 1");
  fKerningSub1->fPairPosFormat1 = true;
  fKerningSub2 = static_cast<TGPOSPairLookupSub*>(fKerning->AddSubTable());
  fKerningSub2->SetName("Subtable 2");
  features.AddLookupToFeature(OTTag("latn"), OTTag("kern"), fKerning, false);
}

TGlyphClass* TUFOReader::KerningSide(const std::string& aName) {
  TGlyphClassList& classes = fFontContainer.GetFeatureSet().GlyphClasses();
  TGlyphClass* side = classes.GetClassByName(aName);
  if (!side) {
    TGlyphContainer* glyph = nullptr;
    if (!fFontContainer.GlyphByName(aName, glyph)) return nullptr;
    side = classes.ForceByGlyph(glyph);
  }
  return side && !side->GetEmpty() ? side : nullptr;
}

void TUFOReader::ReadKerning() {
  const std::string path = (fs::path(fFolder) / "kerning.plist").string();
  ReadPlistDict(path, [&](pugi::xml_node aKey, pugi::xml_node aValue) {
    ForceKerningLookup();
    TGlyphClass* left = KerningSide(NodeText(aKey));
    if (!left) return;
    TDictPairs(ExceptionClass(), [&](pugi::xml_node aRight, pugi::xml_node aAmount) {
      TGlyphClass* right = KerningSide(NodeText(aRight));
      if (!right) return;
      const double amount = ReadNumber(aAmount);
      const double rounded = std::nearbyint(amount);
      if (!(rounded >= std::numeric_limits<int16_t>::min() && rounded <= std::numeric_limits<int16_t>::max()))
        RaiseError("Kerning value out of range (-32768..32767): %s %s %s",
                   {NodeText(aKey), NodeText(aRight), NodeText(aAmount)});
      const bool byGroups = StartsWith(left->Name(), "public.kern1") && StartsWith(right->Name(), "public.kern2");
      TGPOSPair* pair = (byGroups ? fKerningSub2 : fKerningSub1)->AddPair(left, right);
      pair->fLayersFirst->AddMaster(fMaster).fValue.fXAdvance = static_cast<int16_t>(rounded);
      pair->fLayersSecond->AddMaster(fMaster);
    }).Process(aValue);
  });
}

// --- lib.plist and glyph-order files

void TUFOReader::ReadGlyphOrder(pugi::xml_node aValue) {
  CheckElementName(aValue, "array");
  const int32_t count = fFontContainer.Count();
  for (int32_t i = 0; i < count; ++i) fFontContainer[i]->fGlyphReorderIndex = i;
  int32_t position = 0;
  for (pugi::xml_node child : ChildNodes(aValue)) {
    TGlyphContainer* glyph = nullptr;
    if (fFontContainer.GlyphByName(ReadString(child), glyph)) glyph->fGlyphReorderIndex = position;
    ++position;
  }
}

void TUFOReader::ProcessLibPair(pugi::xml_node aKey, pugi::xml_node aValue) {
  const std::string key = NodeText(aKey);
  if (key == "public.glyphOrder") {
    {
      TFastGlyphNames names(fFontContainer);
      ReadGlyphOrder(aValue);
    }
    fFontContainer.SortGlyphs(TGlyphSortBy::gsbGlyphReorderIndex);
    return;
  }
  if (!fFullImport) return;
  TFastGlyphNames names(fFontContainer);
  if (key == "public.openTypeMeta") {
    TDictPairs(ExceptionClass(), [&](pugi::xml_node aTag, pugi::xml_node aLanguages) {
      const std::string tag = NodeText(aTag);
      if (tag != "dlng" && tag != "slng") return;
      std::string text;
      if (std::string_view(aLanguages.name()) == "array")
        for (pugi::xml_node child : ChildNodes(aLanguages)) text += (text.empty() ? "" : ", ") + ReadString(child);
      (tag == "dlng" ? Global().fDataDlng : Global().fDataSlng) = std::move(text);
    }).Process(aValue);
  } else if (key == "public.openTypeCategories") {
    TDictPairs(ExceptionClass(), [&](pugi::xml_node aGlyph, pugi::xml_node aCategory) {
      TGlyphContainer* glyph = nullptr;
      if (!fFontContainer.GlyphByName(NodeText(aGlyph), glyph)) return;
      const std::string category = NodeText(aCategory);
      if (category == "base")
        glyph->SetOTType(TGlyphOpenTypeType::gotBase);
      else if (category == "ligature")
        glyph->SetOTType(TGlyphOpenTypeType::gotLigature);
      else if (category == "mark")
        glyph->SetOTType(TGlyphOpenTypeType::gotMark);
      else if (category == "component")
        glyph->SetOTType(TGlyphOpenTypeType::gotComponent);
    }).Process(aValue);
  } else if (key == "public.skipExportGlyphs" && !fDesignSpace) {
    if (std::string_view(aValue.name()) != "array") RaiseValueError("Expecting an array: %s", aValue);
    TFontUpdateScope update(fFontContainer);
    for (pugi::xml_node child : ChildNodes(aValue)) {
      TGlyphContainer* glyph = nullptr;
      if (fFontContainer.GlyphByName(ReadString(child), glyph))
        glyph->SetExportOptions(TGlyphExportOptions{TGlyphExportOption::eoNone});
    }
  } else if (key == "public.unicodeVariationSequences") {
    TDictPairs(ExceptionClass(), [&](pugi::xml_node aSelector, pugi::xml_node aSequences) {
      const int32_t selector = HexKey(NodeText(aSelector));
      TDictPairs(ExceptionClass(), [&](pugi::xml_node aBase, pugi::xml_node aGlyphName) {
        const int32_t base = HexKey(NodeText(aBase));
        TGlyphContainer* glyph = nullptr;
        if (fFontContainer.GlyphByName(ReadString(aGlyphName), glyph))
          fFontContainer.UniVarSequences().AddSequence(base, selector, glyph);
      }).Process(aSequences);
    }).Process(aValue);
  }
}

void TUFOReader::ReadLib() {
  ReadPlistDict((fs::path(fFolder) / "lib.plist").string(),
                [this](pugi::xml_node aKey, pugi::xml_node aValue) { ProcessLibPair(aKey, aValue); });
}

void TUFOReader::ReorderGlyphsFromFile(const std::string& aFileName) {
  fFullImport = false;
  pugi::xml_document document;
  std::error_code ec;
  if (!fs::is_regular_file(aFileName, ec)) RaiseError("Failed to open file %s", {aFileName});
  LoadUFODocument(document, aFileName, true, TXmlDocumentType::xdtSkip, ExceptionClass());
  ReadingFile(aFileName, [&] {
    const pugi::xml_node plist = document.document_element();
    CheckElementName(plist, "plist");
    TDictPairs(ExceptionClass(), [this](pugi::xml_node aKey, pugi::xml_node aValue) {
      ProcessLibPair(aKey, aValue);
    }).Process(FindChildElement(plist, "dict"));
  });
}

// --- the import sequence

void TUFOReader::Import(bool aAutoNameGlyphs, bool aDesignSpace) {
  fFullImport = true;
  fAutoNameGlyphs = aAutoNameGlyphs;
  fDesignSpace = aDesignSpace;
  TFontUpdateScope update(fFontContainer);
  EnsureDefaultMaster();
  ReadMetaInfo();
  if (Aborted()) return;
  if (fUFOVersion >= 3) ReadLayerContents();
  if (Aborted()) return;
  ReadGlyphMapping(fDirNameGlyphs);
  if (Aborted()) return;
  ImportGlyphs();
  if (Aborted()) return;
  ImportFeatures();
  if (Aborted()) return;
  ProcessAnchors();
  if (Aborted()) return;
  TOpenTypeFeatureSet& features = fFontContainer.GetFeatureSet();
  if (!features.Features().FindByTag(OTTag("kern"))) {
    {
      TFastGlyphNames names(fFontContainer);
      ReadGroups();
      ReadKerning();
    }
    TGlyphClassList& classes = features.GlyphClasses();
    for (int i = 0; i < classes.Count(); ++i) {
      TGlyphClass* c = classes[i];
      if (c->Name().size() >= 7 && SameTextAscii(std::string_view(c->Name()).substr(0, 7), "public.")) c->SetName(c->Name().substr(7));
    }
  }
  // Mark and cursive attachment from the anchors, unless the feature file
  // positions marks itself (the Indic scripts' above- and below-base marks
  // too).
  const auto positions = [&features](const char* aTag) { return features.Features().FindByTag(OTTag(aTag)) != nullptr; };
  if (!positions("mark") && !positions("abvm") && !positions("blwm") && !positions("curs")) {
    // The builder reads the glyphs' layout types, which the open update
    // bracket has not worked out yet.
    fFontContainer.UpdateUsageFlags(true);
    TOpenTypeFeatureBuilder builder(fFontContainer);
    builder.AddCursivePositioning();
    builder.AddAnchorBased();
  }
  if (Aborted()) return;
  if (!fDirNameMasks.empty()) {
    ReadGlyphMapping(fDirNameMasks);
    ImportBackgroundGlyphs();
  }
  if (Aborted()) return;
  ReadFontInfo();
  if (Aborted()) return;
  fFontContainer.ProcessFontMasters();
  CompleteFontInfo();
  if (Aborted()) return;
  ReadLib();
  fFontContainer.InitPalette();
  if (fAutoNameGlyphs) fFontContainer.AutoNameGlyphs();
  fFontContainer.LayerInstance().SetLayer(fFontContainer.FontMasters().DefaultMaster());
}

}  // namespace vf
