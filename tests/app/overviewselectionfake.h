// An overview selection for the shell tests: the count is a field, and the
// commands it receives are written to a log.
#pragma once

#include <string>
#include <vector>

#include "ui/overview/fontoverviewselection.h"

namespace vf::test {

// Lets shell tests see which selection commands reach the overview, without a font or a frame
// behind it. A command does no work: it appends its name to one log in the order of the calls,
// with the number of its argument after a space if it logs one. The count is whatever the test
// puts in the field, and no command changes it, so it stays the same after a Delete. Nothing here
// empties the log, so a test that checks in steps has to clear it itself.
struct TOverviewSelectionFake : TFontOverViewFrmSelectionHelper {
  // The base gets null for all three of its pointers, so a method not overridden here would run
  // the base's code with them.
  TOverviewSelectionFake() : TFontOverViewFrmSelectionHelper(nullptr, nullptr, nullptr) {}
  int fCount = 0;
  std::vector<std::string> fCalls;

  int Count() const override { return fCount; }
  void Cut() override { fCalls.push_back("Cut"); }
  void Copy() override { fCalls.push_back("Copy"); }
  void Paste() override { fCalls.push_back("Paste"); }
  void PasteSpecial() override { fCalls.push_back("PasteSpecial"); }
  void Delete() override { fCalls.push_back("Delete"); }
  void SelectAll() override { fCalls.push_back("SelectAll"); }
  void DeselectSelection() override { fCalls.push_back("DeselectSelection"); }
  void Invert() override { fCalls.push_back("Invert"); }
  void SelectComposites() override { fCalls.push_back("SelectComposites"); }
  void SelectTaggedGlyphs(int aTag) override { fCalls.push_back("SelectTaggedGlyphs " + std::to_string(aTag)); }
  void MakeGlyphsEmpty() override { fCalls.push_back("MakeGlyphsEmpty"); }
  void GlyphsDecompose() override { fCalls.push_back("GlyphsDecompose"); }
  void CompleteComposites(TCompleteCompositesAction aMode) override {
    fCalls.push_back("CompleteComposites " + std::to_string(int(aMode)));
  }
  void ContoursOperation(TMSIOperation aOperation) override {
    fCalls.push_back("ContoursOperation " + std::to_string(int(aOperation)));
  }
  void OptimizeContours() override { fCalls.push_back("OptimizeContours"); }
  // Logged under a shorter name than the method's; a test has to compare with
  // "ConvertGlyphOutlines" and the number.
  void SelectedGlyphsConvertGlyphOutlines(TBezierCurve aTo) override {
    fCalls.push_back("ConvertGlyphOutlines " + std::to_string(int(aTo)));
  }
  void CustomFormula() override { fCalls.push_back("CustomFormula"); }
  void Transform() override { fCalls.push_back("Transform"); }
  void SetAsMask() override { fCalls.push_back("SetAsMask"); }
  void ClearMask() override { fCalls.push_back("ClearMask"); }
  void SwapWithMask() override { fCalls.push_back("SwapWithMask"); }
  // Reports failure and leaves no trace in the log.
  bool ImportFromFiles(const std::vector<int32_t>&, const std::vector<std::string>&) override { return false; }
};

}  // namespace vf::test
