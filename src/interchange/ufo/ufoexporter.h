// TUFOExporter: one master of a font written as a UFO 3 folder:
// metainfo.plist, fontinfo.plist, lib.plist, layercontents.plist, the
// default layer's glyphs folder (one GLIF 2 file per glyph and its
// contents.plist), features.fea, and groups.plist with kerning.plist when the
// font's kerning is one plain pair lookup.
//
// The exporter works on a private copy of the font, reshaped into a
// single-master font at the exported master before anything is written, so
// every value it writes is that master's; the font handed in is only read,
// while it is being copied. Every file is built as lines in memory and
// written once; files of the same name are replaced (each file holds either
// its old or its new text at any moment), other files in the folder are left
// alone.
//
// Errors: a master that is not one of the font's raises EUFOException before
// anything is written; a file or folder that cannot be written raises the
// platform's write error naming it, and what was written stays. Abort (from
// any thread) ends the export after the file, or the glyph, being written.
//
// Names on disk: glyph file names are the glyph names reduced to safe base
// names (no separators, no leading dot, no device names, capitals marked),
// kept to 248 bytes and made unique with a 15-digit counter, so every file
// lands inside the glyphs folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/serialization.h"
#include "interchange/ufodatatypes.h"
#include "sfnt/exportworkers.h"

namespace vf {

class TBaseLayer;
class TFileBatchWriter;
class TFontContainer;
class TGlyphContainer;
class TMetricsInstance;
class TGlyphLayerNew;
class TUFOFontInfoList;

class TUFOExporter : public TBaseExporter {
public:
  TUFOExporter();
  ~TUFOExporter() override;
  std::string ClassName() const override { return "TUFOExporter"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EUFOException>(); }

  // True (the default): every glyph is written; false: glyphs without a
  // layer of their own at the exported layer are left out.
  bool IncludeAll() const { return fIncludeAll; }
  void SetIncludeAll(bool aValue) { fIncludeAll = aValue; }

  // Writes aFolder (made with its parents when missing) for aLayer of
  // aFontContainer: a master of the font (found by its place in the master
  // list, never by name), or another layer of its design space.
  void ExportToFolder(TFontContainer& aFontContainer, const TBaseLayer* aLayer, const std::string& aFolder);

  // The single-master copy written (after ExportToFolder).
  TFontContainer& FontContainer() const { return *fFontContainer; }
  // The glyph file names without extension, sorted by glyph name, with
  // their glyphs.
  const std::vector<std::pair<std::string, TGlyphContainer*>>& GlyphFileNames() const { return fGlyphFilenames; }

private:
  void Prepare(TFontContainer& aFontContainer, const TBaseLayer* aLayer);
  void PrepareGlyphFileNames();
  void ExportMetaInfo();
  void ExportFontInfo();
  void ExportContents();
  void FindQuotedAnchorClasses();
  void ExportGlyphs();
  void ExportGlyph(const std::string& aFileName, TGlyphContainer& aGlyph);
  void ExportGlyphAnchors(TStringList& aLines, TGlyphContainer& aGlyph);
  void ExportGlyphLib(TStringList& aLines, TGlyphContainer& aGlyph, TGlyphLayerNew& aLayer);
  void ExportLib();
  void ExportLayerContents();
  void ExportFeatures();
  void ExportGroupsAndKerning();
  // A property list of the UFO folder: the framing around aBody.
  void SavePlist(const std::string& aName, const TStringList& aBody);
  // A dict of the list's entries as the property list aName.
  void SaveInfoList(const std::string& aName, TUFOFontInfoList& aList);
  void Save(const std::string& aPath, const TStringList& aLines);
  std::string PathOf(const std::string& aName) const;

  std::unique_ptr<TFontContainer> fFontContainer;
  std::string fFolder;
  TBaseLayer* fLayer = nullptr;
  bool fLayerIsMaster = false;
  bool fIncludeAll = true;
  std::vector<std::pair<std::string, TGlyphContainer*>> fGlyphFilenames;
  std::unique_ptr<TMetricsInstance> fMetricsInstance;
  // The anchor classes whose names are written in double quotes (see
  // ExportGlyphAnchors).
  std::unordered_set<std::string> fQuotedAnchorClasses;
  std::unique_ptr<TFileBatchWriter> fWriter;
};

}  // namespace vf
