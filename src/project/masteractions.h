// The master actions: properties of the selected masters, adding (new,
// imported from another open font, or at the location shown), deleting,
// choosing the default master, recomputing font-wide metrics, the gasp
// ranges with their per-master limits, and per glyph adding, deleting,
// interpolating and making compatible a master's layer.
//
// Records name masters and layers by position; the streamer replays them
// in strict order, so positions recorded at perform time hold at replay.
//   delete:   the master list; each listed master's project stream; the
//             container's master undo stream (their layers and feature data)
//   add:      the master list (an undo of it writes the delete form)
//   default:  i32 index of the master that was the default
//   calc:     per primary master its metrics and extended metrics streams
//   gasp:     the ranges' stream, then per primary master its ten limits
#pragma once

#include <cstdint>
#include <string>

#include "fontdata/fontdatatypes.h"
#include "project/fontactions.h"

namespace vf {

class TFontMaster;
class TIntegerList;
class TVarTuple;

void RegisterMasterActionClasses();

class TActionFontMastersPropertyChange : public TActionFontSelectionList {
public:
  using TActionFontSelectionList::TActionFontSelectionList;
  std::string ClassName() const override { return "TActionFontMastersPropertyChange"; }
  std::string GetName() const override { return PropertyActionCaption(fChangedFontData.FontProperty); }
  bool Perform() override;

  TChangedFontData fChangedFontData;

protected:
  int32_t ItemCount() const override;
  void SyncSelection(TIntegerList& aList, bool aToList) override;
  bool RecordsIndex() const override { return true; }
  TUniversalFontProperty Property() const override { return fChangedFontData.FontProperty; }
  void SetProperty(TUniversalFontProperty aProperty, int32_t aIndex) override;
  void ExchangeItem(int32_t aItem, TStream& aOut, TStream* aIn) override;
  void Notify() override;
};

// The delete and restore routines that adding and deleting share.
class TActionFontMastersGeneric : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontMastersGeneric"; }

protected:
  void DeleteMasters(const TIntegerList& aList, TStream& aOut);
  void RestoreMasters(TStream& aIn, TStream& aOut);
};

class TActionFontMastersAdd : public TActionFontMastersGeneric {
public:
  using TActionFontMastersGeneric::TActionFontMastersGeneric;
  std::string ClassName() const override { return "TActionFontMastersAdd"; }
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;
  void RedoFont(TStream& aIn, TStream& aOut) override;

  TFontContainer* fFontContainerSrc = nullptr;  // not owned
  TFontMaster* fFontMasterSrc = nullptr;        // not owned
  const TVarTuple* fTuple = nullptr;            // not owned

private:
  TFontMaster& NewMaster();
  void ImportMaster(TFontMaster& aMaster, TFontContainer& aSource, TFontMaster& aSourceMaster);
};

// Refuses (no record) when the default master is the only one selected or
// nothing is selected.
class TActionFontMastersDelete : public TActionFontMastersGeneric {
public:
  using TActionFontMastersGeneric::TActionFontMastersGeneric;
  std::string ClassName() const override { return "TActionFontMastersDelete"; }
  bool Perform() override;
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;
  void RedoFont(TStream& aIn, TStream& aOut) override;
};

// Refuses (no record) when no master is selected.
class TActionFontMastersSetAsDefault : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontMastersSetAsDefault"; }
  bool Perform() override;
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;
};

class TActionFontMastersCalc : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontMastersCalc"; }
  std::string GetName() const override;
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;

  TCalcProperty fCalcProperty = TCalcProperty::cpMetricsHorizontal;
};

class TActionFontMastersGaspRange : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontMastersGaspRange"; }
  bool Perform() override;
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;

  int32_t fRangeMaxPPEM = 0;
  TRangeAction fRangeAction = TRangeAction::raAdd;
  int32_t fRangeGaspBehavior = 0;
  int32_t fRangeIndex = 0;

private:
  void SaveState(TStream& aOut);
  void SetLimit(int32_t aPosition, int32_t aValue, bool aNew);
  void CloseLastRange();
};

class TActionFontMastersInterpolate : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontMastersInterpolate"; }
  bool Perform() override;
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;
  void RedoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;

private:
  bool PerformFor(TGlyphContainer& aGlyph, TFontMaster& aMaster, TStream& aOut);
};

class TActionFontMastersAddLayer : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontMastersAddLayer"; }
  bool IncludeGlyph(TGlyphContainer& aGlyph) override;
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;
  void RedoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;

  TFontMaster* fFontMaster = nullptr;  // not owned
};

class TActionFontMastersDeleteLayer : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontMastersDeleteLayer"; }
  bool IncludeGlyph(TGlyphContainer& aGlyph) override;
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;
  void RedoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;

private:
  void DeleteAt(TGlyphContainer& aGlyph, int32_t aPosition, TStream& aOut);
};

class TActionFontMastersMakeCompatible : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontMastersMakeCompatible"; }
  bool IncludeGlyph(TGlyphContainer& aGlyph) override;
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;
};

}  // namespace vf
