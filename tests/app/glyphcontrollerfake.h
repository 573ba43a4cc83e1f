// A glyph window controller for the shell tests: its state is plain fields
// the test sets, and every command it receives is written to a log.
#pragma once

#include <string>
#include <vector>

#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/glypheditservices.h"

namespace vf::test {

// Answers the controller interface from public fields and turns commands into text entries, so a
// test can put the controller in a given state, run shell code against it and compare the log.
// Mode, zoom mode, selection mode and auto-centre setters change just their field and log nothing,
// while the two actual-zoom commands change the field and also log. Commands don't look at the
// permission flags or the selection: a cut is logged even when fCut is false. The metrics,
// transform and background overrides have no effect and leave no trace in the log.
struct TGlyphControllerFake : TControllerGlyph {
  // --- state the tests set
  TGlyphMode fMode = TGlyphMode::GM_None;
  TInitialZoomMode fZoomMode = TInitialZoomMode::IZM_ZoomIn;
  TElementSelectionMode fSelectionMode = TElementSelectionMode::smElement;
  bool fValidLayer = true;
  bool fMaster = true;
  bool fColorEdit = false;
  TGlyphType fOutline = TGlyphType::gtSimple;
  // HasSelection is worked out from the counts in here, so a test sets the counts and has no
  // separate flag to keep in step.
  TGlyphWindowSelection fSelection;
  std::string fStatus, fStatusDetail;
  double fZoom = 1.0;
  bool fAutoCenter = false;
  // Independent of fSelection: a test that needs a selection that can be copied sets both.
  bool fCut = false, fCopy = false, fPaste = false, fDelete = false;
  // Entries stand in call order and stay until the test clears them. It is mutable because Log is
  // const, which lets const members write to it too.
  mutable std::vector<std::string> fLog;

  void Log(const std::string& aEntry) const { fLog.push_back(aEntry); }

  bool AllowCutToClipboard() const override { return fCut; }
  bool AllowCopyToClipboard() const override { return fCopy; }
  bool AllowPasteOutlineFromClipboard() const override { return fPaste; }
  bool AllowPasteImageFromClipboard() const override { return false; }
  bool CanDelete() const override { return fDelete; }
  std::string GetStatus() const override { return fStatus; }
  void SelectAll() override { Log("SelectAll"); }
  void DeselectSelection() override { Log("DeselectSelection"); }
  void DeleteSelection() override { Log("DeleteSelection"); }
  void GlyphPrevious() override { Log("GlyphPrevious"); }
  void GlyphNext() override { Log("GlyphNext"); }
  void CenterAndZoomGlyph() override { Log("CenterAndZoomGlyph"); }
  // std::to_string prints a double with six decimals, so a fraction of 0.5 is logged as
  // "ZoomToSelection 0.500000".
  void ZoomToSelection(double aFraction) override { Log("ZoomToSelection " + std::to_string(aFraction)); }
  void StartNewRectangle() override { Log("StartNewRectangle"); }
  void StartNewEllipse() override { Log("StartNewEllipse"); }
  // The metrics argument is left as the caller passed it, so the caller has to initialise it.
  void CalcSelectionMetrics(TWorkingPoint, TSelectionMetrics&) override {}
  void ApplyPosition(TWorkingPoint, double, double) override {}
  void ApplyScale(TWorkingPoint, double, double) override {}
  void ApplyRotation(TWorkingPoint, double) override {}
  void ApplySkew2(TWorkingPoint, double, double) override {}
  void BackgroundFromGlyph() override {}
  std::string BackgroundFilename() const override { return {}; }
  void SetBackgroundFilename(const std::string&) override {}
  bool BackgroundVisible() const override { return false; }
  void SetBackgroundVisible(bool) override {}
  double BackgroundXPos() const override { return 0; }
  void SetBackgroundXPos(double) override {}
  double BackgroundYPos() const override { return 0; }
  void SetBackgroundYPos(double) override {}
  // Fixed at 1, the neutral scale, whatever SetBackgroundScale was given; the other background
  // getters are constants in the same way.
  double BackgroundScale() const override { return 1; }
  void SetBackgroundScale(double) override {}
  bool BackgroundMono() const override { return false; }
  void SetBackgroundMono(bool) override {}
  TAlphaColor BackgroundMonoColor() const override { return 0; }
  void SetBackgroundMonoColor(TAlphaColor) override {}

  TGlyphMode GlyphMode() const override { return fMode; }
  void SetGlyphMode(TGlyphMode aMode) override { fMode = aMode; }
  TInitialZoomMode InitialZoomMode() const override { return fZoomMode; }
  void SetInitialZoomMode(TInitialZoomMode aMode) override { fZoomMode = aMode; }
  TElementSelectionMode SelectionMode() const override { return fSelectionMode; }
  void SetSelectionMode(TElementSelectionMode aMode) override { fSelectionMode = aMode; }
  bool ValidLayer() const override { return fValidLayer; }
  bool ActiveLayerIsMaster() const override { return fMaster; }
  TGlyphType ActiveLayerOutlineType() const override { return fOutline; }
  bool InColorEditMode() const override { return fColorEdit; }
  TGlyphWindowSelection SelectionState() const override { return fSelection; }
  // Either count is enough: two selected points with no selected element still make a selection.
  bool HasSelection() const override { return fSelection.fSelectedElements > 0 || fSelection.fSelectedPoints > 0; }
  std::string GetStatusDetail() const override { return fStatusDetail; }
  bool AutoCenterAndZoomGlyph() const override { return fAutoCenter; }
  void SetAutoCenterAndZoomGlyph(bool aValue) override { fAutoCenter = aValue; }
  double ActualZoomFactor() const override { return fZoom; }
  void SetActualZoomFactor(double aFactor) override {
    fZoom = aFactor;
    Log("SetActualZoomFactor " + std::to_string(aFactor));
  }
  // The log holds the factor and fZoom the product: from 2.0, a factor of 1.5 leaves fZoom at 3.0
  // and logs "ZoomByFactor 1.500000".
  void ZoomByFactor(double aFactor) override {
    fZoom *= aFactor;
    Log("ZoomByFactor " + std::to_string(aFactor));
  }
  void CutSelection() override { Log("CutSelection"); }
  void CopySelection() override { Log("CopySelection"); }
  void PasteSelection() override { Log("PasteSelection"); }
  void JoinPoints() override { Log("JoinPoints"); }
  void SplitPoints() override { Log("SplitPoints"); }
  // The casts cut off fractions, so -1 and 1 give "FlipSelection -1 1", but 0.5 would be logged as
  // 0.
  void FlipSelection(double aX, double aY) override {
    Log("FlipSelection " + std::to_string(int(aX)) + " " + std::to_string(int(aY)));
  }
  void RotateSelection(double aDegrees) override { Log("RotateSelection " + std::to_string(int(aDegrees))); }
  // Logs the enumerator's number, so expected entries depend on the order in which TAlignAction
  // declares its values.
  void ActionAlign(TAlignAction aAction) override { Log("ActionAlign " + std::to_string(int(aAction))); }
  void NewUserDefinedContour() override { Log("NewUserDefinedContour"); }
};

}  // namespace vf::test
