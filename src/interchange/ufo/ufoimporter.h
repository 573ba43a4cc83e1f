// TUFOReader: the UFO importer. It reads a layer's glyph mapping
// (contents.plist) and GLIF files into its outline records and builds the
// font's outlines, components, anchors, advances, code points, notes and glyph
// library keys from them; it reads fontinfo.plist into the font's names,
// metrics, OS/2 values, gasp ranges and revision; and it reads one .glif file
// into a caller's element list (the font controller's outline import).
//
// Errors: everything wrong in a file raises EUFOException at once, with the
// reader's message followed by the file's path in parentheses (or "Failed to
// import UFO " and the path when the file does not load); the import ends
// there. Recoverable problems (a component whose base is missing, a
// background glyph the font lacks) go to Warnings(), the warning collector
// and the log, and the import goes on.
//
// Safety: a layer folder from layercontents.plist and a GLIF file name from
// contents.plist must each be one plain relative name (no '/', '\', drive,
// "." or "..") and the file must resolve inside its layer folder inside the
// UFO folder; anything else is refused, nothing is stripped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "interchange/interchangeformats.h"
#include "interchange/ufo/basexml.h"
#include "interchange/ufo/ufoglyphoutlines.h"
#include "interchange/ufodatatypes.h"

namespace vf {

class TFontContainer;
class TFontMaster;
class TGlobalMetrics;
class TVariationMetrics;
class TMetricsExtended;
class TVarInstance;
class TGlyphClass;
class TGPOSPairLookup;
class TGPOSPairLookupSub;

// One plain folder or file name: not empty, no separator, drive, "." or "..".
bool IsPlainFileName(const std::string& aName);

struct TUFOGlyphMapping {
  std::string GlyphName;
  std::string FileName;
};

struct TUFOGlyphAnchor {
  int32_t GlyphIndex = -1;
  double x = 0, y = 0;
  std::string name;
};

class TUFOReader : public TUFOImporter, public TBaseXML {
public:
  // aFolder: the UFO folder (empty for a single .glif file).
  TUFOReader(TFontContainer& aFontContainer, std::string aFolder);
  ~TUFOReader() override;
  std::string ClassName() const override { return "TUFOImporter"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EUFOException>(); }

  // --- the font controller's single-file services
  void ProcessSingleGlyph(TOutlineElements& aElements, int32_t aGlyphIndex, const std::string& aFileName) override;
  // Sorts the glyphs by the public.glyphOrder array of a property-list file;
  // the glyphs it does not name keep their index as sort key. The caller
  // brackets the change.
  void ReorderGlyphsFromFile(const std::string& aFileName) override;

  // The whole folder import into the (empty) container, in an update
  // bracket: metainfo.plist, layercontents.plist (UFO 3 and later), the
  // default layer's glyphs, features.fea, the GLIF anchors, groups.plist and
  // kerning.plist unless the features define 'kern', mark and cursive
  // attachment from the anchors unless they define 'mark' or 'curs', the
  // background layer, fontinfo.plist and lib.plist. Stops early, keeping
  // what it read, when OnCheckAbort answers true; a feature file that does
  // not compile is left out with its errors in Warnings().
  void Import(bool aAutoNameGlyphs, bool aDesignSpace);
  bool Aborted() const { return OnCheckAbort && OnCheckAbort(); }

  // --- the steps of a folder import (the caller brackets the container)
  void ReadMetaInfo();
  // The layer folders of public.default and public.background.
  void ReadLayerContents();
  void ImportFeatures();
  void ReadGroups();
  void ReadKerning();
  void ReadLib();
  // Replaces the mapping by the layer folder's contents.plist (none: empty).
  void ReadGlyphMapping(const std::string& aLayerFolder);
  // One glyph per mapping in an empty font, their GLIF files from
  // fDirNameGlyphs, the outlines built.
  void ImportGlyphs();
  // The GLIF anchors collected by ImportGlyphs as font anchors.
  void ProcessAnchors();
  // The mapping of fDirNameMasks into the glyphs' masks.
  void ImportBackgroundGlyphs();
  // fontinfo.plist (none: nothing), then the version and vertical metrics
  // completed from what the file held.
  void ReadFontInfo();
  void CompleteFontInfo();

  TBezierCurve PreferredBezierCurve() const { return fGlyphOutlines.fPreferredBezierCurve; }
  void SetPreferredBezierCurve(TBezierCurve aValue) { fGlyphOutlines.SetPreferredBezierCurve(aValue); }
  bool FontWasCFF() const { return fFontWasCFF; }
  const std::vector<std::string>& Warnings() const { return fWarnings; }
  // Polled between files; true ends the step early.
  std::function<bool()> OnCheckAbort;

  // --- what the readers share (the dictionary handlers use them)
  TFontContainer& fFontContainer;
  TFontMaster* fMaster = nullptr;
  std::vector<TUFOGlyphMapping> fGlyphMapping;
  TUFOGlyphOutlines fGlyphOutlines;
  std::vector<TUFOGlyphAnchor> fGlyphAnchors;
  bool fFullImport = true;
  TKeyFontInfos fProcessedKeys;
  std::string fFolder;
  std::string fCreator;
  int32_t fUFOVersion = 0;
  bool fAutoNameGlyphs = false;
  bool fDesignSpace = false;
  uint16_t fVersionMajor = 0;
  int16_t fVersionMinor = 0;
  int32_t fAscender = 0, fDescender = 0;
  int32_t fVheaCaretSlopeRise = 0, fVheaCaretSlopeRun = 0;
  std::string fDirNameGlyphs = "glyphs";
  std::string fDirNameMasks;
  bool fFontWasCFF = false;

  void Warning(std::string_view aFormat, const TFormatArgs& aArgs);
  TVariationMetrics& Metrics() const;
  TMetricsExtended& MetricsEx() const;
  TVarInstance& Instance() const;
  TGlobalMetrics& Global() const;

private:
  // The default master and instance, made when missing.
  void EnsureDefaultMaster();
  // A GLIF file of the layer folder, checked to stay inside it.
  std::string GlyphFilePath(const std::string& aLayerFolder, const std::string& aFileName);
  // The layer folder resolved (once per layer), refused when it leads out of
  // the UFO folder.
  const std::filesystem::path& ResolvedLayerFolder(const std::string& aLayerFolder);
  void LoadGlyphFile(int32_t aOutlineIndex, const std::string& aPath);
  void ReadGlyph(int32_t aOutlineIndex, pugi::xml_node aGlyph);
  void ReadOutline(int32_t aOutlineIndex, pugi::xml_node aOutline);
  void ReadComponent(int32_t aOutlineIndex, pugi::xml_node aComponent);
  void ReadContour(int32_t aOutlineIndex, pugi::xml_node aContour);
  void ReadAnchor(int32_t aOutlineIndex, pugi::xml_node aAnchor);
  // Builds the outlines of the layer in aLayerFolder.
  void ProcessOutlines(const std::string& aLayerFolder);
  void ProcessFontInfoPair(pugi::xml_node aKey, pugi::xml_node aValue);
  // A required property-list file of the UFO folder; missing raises
  // "Required file is missing: " and its name.
  std::string RequiredFile(const std::string& aName) const;
  // The pairs of a library dict (lib.plist or a glyph-order file).
  void ProcessLibPair(pugi::xml_node aKey, pugi::xml_node aValue);
  void ReadGlyphOrder(pugi::xml_node aValue);
  // The kerning lookup and its two subtables, made on the first entry.
  void ForceKerningLookup();
  // The class of a kerning side: the group, else the glyph's own class;
  // nullptr when neither exists or the class is empty.
  TGlyphClass* KerningSide(const std::string& aName);
  // The pairs of a property-list file's dict; false when there is no file.
  bool ReadPlistDict(const std::string& aPath, const std::function<void(pugi::xml_node, pugi::xml_node)>& aPair);
  // Runs aRead; an error leaves as EUFOException naming aPath.
  void ReadingFile(const std::string& aPath, const std::function<void()>& aRead);

  std::vector<std::string> fWarnings;
  std::string fResolvedLayer;  // the layer folder GlyphFilePath resolved last
  std::filesystem::path fResolvedLayerPath;
  std::unordered_set<std::string> fLayerLinks;  // the names of the links in it
  TGPOSPairLookup* fKerning = nullptr;
  TGPOSPairLookupSub* fKerningSub1 = nullptr;
  TGPOSPairLookupSub* fKerningSub2 = nullptr;
};

}  // namespace vf
