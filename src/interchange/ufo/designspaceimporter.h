// TDesignSpaceImporter: one variable font from a designspace file and the UFO
// sources it names. It reads the axes with their maps and STAT labels, the
// global labels, the named instances, one master per source (each source
// folder read by a TUFOReader into a temporary font that becomes a master of
// this one), the library keys the program knows, the substitution rules as
// feature variations, and the variable-font definitions.
//
//   TDesignSpaceImporter(font, "/path/Family.designspace").Import();
//
// is the whole import into an empty font, on the caller's thread; the worker
// (designspaceimporterthread.h) runs it under the progress dialog.
//
// Coordinates: axis ranges, labels, rule conditions and variable-font
// subsets are kept in user space, masters and instances in design space;
// a dimension's uservalue goes through the axis's maps, its xvalue and a
// rule condition's minimum and maximum are design values.
//
// Errors: the document is read whole through LoadUFODocument (no document
// type, nesting capped), so a file cut short or nested too deeply raises
// "Failed to import UFO " and its path; a missing element or attribute
// raises "%s not found"; a source that is not a UFO folder, or whose import
// fails, raises an error naming the source's folder. Recoverable problems (a
// condition set on an axis the document does not have) go to Warnings().
//
// Sources: a source's filename ('\' read as '/') is resolved against the
// designspace file's folder; it may lie anywhere the user can read, but it
// must be a UFO folder. Each folder is read once: sources that name the same
// folder share its reading, kept only until its last source is merged.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "fontdata/fontdatatypes.h"
#include "fontdata/numericlists.h"
#include "interchange/ufo/basexml.h"

namespace vf {

class TFontContainer;
class TGlobalMetrics;
class TSingleNameList;
class TVariationAxis;

class EDesignSpaceException : public Exception { using Exception::Exception; };

class TDesignSpaceImporter : public TBaseXML {
public:
  TDesignSpaceImporter(TFontContainer& aFontContainer, std::string aResource);
  ~TDesignSpaceImporter() override;
  std::string ClassName() const override { return "TDesignSpaceImporter"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EDesignSpaceException>(); }

  // The whole import, in the font's update bracket. Stops after the step it
  // is in when OnCheckAbort answers true; a source aborted is not merged.
  void Import();

  // Polled between the steps and inside every source's import.
  std::function<bool()> OnCheckAbort;
  bool CheckAbort() const { return OnCheckAbort && OnCheckAbort(); }
  // What the import left out, its sources' warnings included.
  const std::vector<std::string>& Warnings() const { return fWarnings; }
  // The sources merged so far.
  int32_t SourcesProcessed() const { return fSourcesProcessed; }

  TFontContainer& fFontContainer;
  TGlobalMetrics& fGlobalMetrics;
  const std::string fResource;
  int32_t fSourceCount = 0;
  int32_t fSourcesProcessed = 0;
  TBezierCurve fPreferredBezierCurve = TBezierCurve::bcQuadraticTTF;
  uint32_t fRulesFeature;

private:
  struct TSourceReading;

  void ReadAxes(pugi::xml_node aAxes);
  void ReadAxis(pugi::xml_node aAxis);
  void ReadAxisLabels(pugi::xml_node aLabels, TVariationAxis& aAxis);
  void ReadGlobalLabels(pugi::xml_node aLabels);
  void ReadInstances(pugi::xml_node aInstances);
  void ReadSources(pugi::xml_node aSources);
  void ReadLib(pugi::xml_node aLib);
  void ReadRules(pugi::xml_node aRules);
  void ReadRule(pugi::xml_node aRule);
  void ReadVariableFonts(pugi::xml_node aVariableFonts);

  // The coordinates of a location element (none: the default location).
  void ReadLocation(pugi::xml_node aLocation, TVarCoordinates& aCoordinates) const;
  // The labelname children into aNames by language; unknown languages skipped.
  void ReadLabelNames(pugi::xml_node aElement, TSingleNameList& aNames) const;
  std::string SourceName(pugi::xml_node aSource) const;
  // The source's UFO folder, absolute, against the designspace's folder.
  std::string SourcePath(const std::string& aFileName) const;
  void ImportSource(pugi::xml_node aSource, const TVarCoordinates& aCoordinates);
  // The source's folder read into a temporary font; nullptr when aborted.
  TSourceReading* ReadSource(const std::string& aFolder);
  static bool IsTrue(const char* aText);
  // The text split at blanks, each a number.
  std::vector<double> ReadSingleList(pugi::xml_attribute aAttribute) const;
  double Number(pugi::xml_attribute aAttribute) const;
  double RequiredNumber(pugi::xml_node aElement, const char* aName) const;
  void Warning(const std::string& aText);
  // The named instances the document declared, by coordinates and name.
  void RestoreDeclaredInstances();
  // Glyphs whose layers all carry one tag colour carry it themselves.
  void MergeTagColors();

  std::vector<std::string> fWarnings;
  // How many sources name each folder (resolved); the readings shared
  // until their last source.
  std::map<std::string, int32_t> fSourceUses;
  std::map<std::string, std::unique_ptr<TSourceReading>> fReadings;
  struct TDeclaredInstance {
    TVarCoordinates Coordinates;
    std::string StyleName;
  };
  std::vector<TDeclaredInstance> fDeclaredInstances;
};

}  // namespace vf
