// TDesignSpaceExporter: a variable font written as a designspace document
// (format 5.0) with one UFO folder per master beside it:
//
//   Family.designspace
//   masters/<master>.ufo     one per master, through TUFOExporter, each a
//                            static font at its master holding every glyph
//
// The document holds the used axes with their maps and single-axis STAT
// labels, the STAT values of format 4 as location labels, the masters as
// sources, the included named instances (no UFO is written for them), the
// feature variations as rules, the variable-font definitions and a library
// with the rules feature, the italic location of an unused "ital" axis and
// the glyphs not exported to desktop fonts. Axis ranges, labels and subsets
// are user values; source and instance locations and rule conditions are
// design values. Lines are built as text with two blanks of indentation per
// level; numbers carry '.' and at most ten decimals.
//
// Names: the glyph names of the font are made unique and non-empty while the
// document is written (each master's UFO makes the same names on its own
// copy) and restored afterwards, also when writing fails. Master and
// instance names become one file-name component each (no separators, no
// "." or "..", no leading dot, no device names, at most 200 bytes), unique
// without regard to case within their folder, so every UFO lands inside
// the document's folder and two masters of one name get two folders; the
// document's filename attributes hold the same paths. Masters are taken by
// their place in the master list, never by name.
//
// Errors: a file or folder that cannot be written raises the platform's write
// error naming it. Each file holds its old or its new contents at any moment,
// and the document is saved after the last master, so a failed export leaves
// the previous document in place. Abort (from any thread) while the document
// is built writes nothing; during the masters it stops after the UFO being
// written and leaves the document unsaved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/serialization.h"
#include "interchange/ufodatatypes.h"
#include "sfnt/exportworkers.h"

namespace vf {

class TFontContainer;
class TFontMaster;
class TSingleNameList;
class TVarCoordinates;
class TAbstractFeatureSetLookup;

class TDesignSpaceExporter : public TBaseExporter {
public:
  // The document's lines: each indented by the current depth.
  class TStringBuilderEx {
  public:
    void Append(const std::string& aText);
    // Appends aText unless empty, then indents the lines that follow.
    void BeginIndent(const std::string& aText);
    // Ends the indentation, then appends aText unless empty.
    void EndIndent(const std::string& aText);
    // One <aElement xml:lang="..."> line per text of aNames outside the
    // default language, when there is any.
    void ExportLocalisedNames(const std::string& aElement, const TSingleNameList& aNames);
    void ExportLabelnames(const TSingleNameList& aNames) { ExportLocalisedNames("labelname", aNames); }
    const TStringList& Lines() const { return fLines; }
    void SaveToFile(const std::string& aFileName) const;

  private:
    TStringList fLines;
    int fIndent = 0;
  };

  TDesignSpaceExporter();
  ~TDesignSpaceExporter() override;
  std::string ClassName() const override { return "TDesignSpaceExporter"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EUFOException>(); }

  // Writes aFile and the master UFOs into aFile's folder ("masters" made
  // when missing).
  void ExportToFile(TFontContainer& aFontContainer, const std::string& aFile);

  // After ExportToFile: the document's lines, and the UFO folders written
  // (full paths, in master order).
  const TStringList& Lines() const { return fBuilder.Lines(); }
  const std::vector<std::string>& MasterFolders() const { return fMasterFolders; }

  // aName as one file-name component (see above); aFallback for a name that
  // leaves nothing.
  static std::string FileNameComponent(std::string_view aName, const std::string& aFallback);

private:
  void WriteDocument();
  void WriteAxes();
  void WriteAxisLabels(int aAxisIndex);
  void WriteLocationLabels();
  void WriteSources();
  void WriteLocation(const TVarCoordinates& aCoordinates);
  void WriteInstances();
  void WriteRules();
  void WriteSubstitutions(const TAbstractFeatureSetLookup& aLookup);
  void WriteVariableFonts();
  void WriteLib();
  void PrepareFileNames();
  void ExportMasters(const std::string& aFolder);
  void ReportMasterProgress(const std::string& aText, int aPosition);
  std::string DiscreteAxisValues(int aAxisIndex) const;
  std::string MasterName(const TFontMaster& aMaster) const;

  TFontContainer* fFontContainer = nullptr;
  TStringBuilderEx fBuilder;
  int32_t fMasterCount = 0;
  int32_t fMasterIndex = -1;
  uint32_t fRulesFeature;
  // Per master and per included instance: the name and the file path
  // relative to the document ("masters/Bold.ufo").
  std::vector<std::string> fSourceNames, fSourceFileNames, fInstanceFileNames;
  std::vector<std::string> fMasterFolders;
};

}  // namespace vf
