// The masters of a font: complete sets of outlines, anchors, positioning
// values and font-wide metrics at locations of the design space, with the
// font's default master. Primary masters carry their own font-wide metrics;
// intermediate masters take theirs from interpolation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/combinedproperties.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/numericlists.h"
#include "foundation/integerlist.h"
#include "foundation/enumset.h"
#include "variation/baselayer.h"
#include "variation/variationmetrics.h"
#include "foundation/streamversions.h"

namespace vf {

class TStream;
class TDSLocation;
class TFontMasters;
class TVariationAxes;
class TMetricsInstance;
class TFontMetricsInterpolator;
class TFontMetricsExInterpolator;

// A set of these lives in each master's fStates; MarkProcessed adds the flag and ResetStates
// empties the whole set.
enum class TMasterState : uint8_t { msProcessed };
using TMasterStates = TSet<TMasterState>;

// One master: its place in the design space, held both as a tuple and as coordinates, with the
// metrics that belong there. The interpolators place a master by GetTuple, so a change made to the
// coordinates alone does not reach them until the tuple follows.
class TFontMaster : public TBaseLayer {
public:
  explicit TFontMaster(TFontMasters* aOwner);

  const TVarTuple& GetTuple() const override { return fTuple; }
  TLayerType GetLayerType() const override { return fLayerType; }
  std::string GetName() const override { return fName; }

  TFontMasters* Owner() const { return fOwner; }
  const std::string& ID() const { return fID; }
  void SetID(const std::string& aValue) { fID = aValue; }
  // Gives out the member itself. Headers prepared earlier keep the deltas computed from the old
  // values, so after an edit the list's InvalidateInstance has to run before metrics are
  // interpolated again.
  TVariationMetrics& Metrics() { return fMetrics; }
  const TVariationMetrics& Metrics() const { return fMetrics; }
  TMetricsExtended& MetricsEx() { return fMetricsEx; }
  const TMetricsExtended& MetricsEx() const { return fMetricsEx; }
  const TVarCoordinates& Coordinates() const { return fCoordinates; }
  bool Visible() const { return fVisible; }
  void SetVisible(bool aValue) { fVisible = aValue; }
  TAlphaColor Color() const { return fColor; }
  void SetColor(TAlphaColor aValue) { fColor = aValue; }
  bool Selected() const { return fSelected; }
  void SetSelected(bool aValue) { fSelected = aValue; }
  const std::string& Note() const { return fNote; }
  void SetNote(const std::string& aValue) { fNote = aValue; }
  TMasterStates States() const { return fStates; }
  bool MarkedForDeletion() const { return fMarkedForDeletion; }
  // Decides whether the master's font-wide metrics count as a source: TFontMetricsInterpolatorBase
  // collects enabled primary masters and passes over the rest.
  bool IsPrimary() const { return fLayerType == TLayerType::ltPrimaryMaster; }
  bool IsDefault() const;

  void Assign(const TFontMaster& aSource);
  void SetName(const std::string& aName) { fName = aName; }
  void SetNameFromCoordinates();
  void SetTuple(const TVarTuple& aTuple);
  void SetCoordinates(const TVarCoordinates& aCoordinates);
  void RecalcCoordinates();
  // Needed after coordinates are set on their own, as NewMasterAtLocation does when it puts a
  // location's values on the axes.
  void RecalcTuple();
  bool MatchLocation(const TDSLocation& aLocation) const;
  // By coordinates, then by name.
  int Compare(const TFontMaster& aMaster) const;
  // The palette colour of the master's position.
  void ForceColor();
  void NormalizeCaret();
  // Only sets a flag; the master stays in the list. The flag is separate from fStates, so
  // ResetStates does not clear it.
  void MarkForDeletion() { fMarkedForDeletion = true; }
  void MarkProcessed() { fStates.Include(TMasterState::msProcessed); }
  void ResetStates() { fStates.Clear(); }

  void SaveToProjectStream(TStream& aStream) const;
  void LoadFromProjectStream(TStream& aStream, int aVersion);
  void SaveToUndoStream(TStream& aStream) const;
  void LoadFromUndoStream(TStream& aStream);

private:
  // Lets the list reach fields without a public setter, such as fLayerType, and fLoadedAsDefault,
  // which has no accessor at all.
  friend class TFontMasters;
  TFontMasters* fOwner;
  std::string fID;
  TLayerType fLayerType = TLayerType::ltPrimaryMaster;
  std::string fName;
  // Members are built in declaration order, so fTuple and fCoordinates do not exist yet when this
  // constructor gets the master's address. It may keep the pointer but must not read the location
  // through it.
  TVariationMetricsPrimary fMetrics{this};
  TVariationMetricsExPrimary fMetricsEx{this};
  TVarTuple fTuple;
  TVarCoordinates fCoordinates;
  bool fVisible = false;
  TAlphaColor fColor = 0;
  bool fSelected = false;
  std::string fNote;
  TMasterStates fStates;
  bool fMarkedForDeletion = false;
  bool fLoadedAsDefault = false;
};

// Owns the masters, points at one of them as the default and caches the two font-wide
// interpolators. The cache depends on the masters' locations, values and choice of default, so a
// change to one of these makes it stale.
class TFontMasters : public TObjectEx {
public:
  static constexpr int32_t kProjectVersion = cFontMastersProjectVersion;

  explicit TFontMasters(TVariationAxes& aVariationAxes);
  ~TFontMasters() override;
  TFontMasters(const TFontMasters&) = delete;
  TFontMasters& operator=(const TFontMasters&) = delete;

  TVariationAxes& VariationAxes() const { return fVariationAxes; }
  int Count() const { return static_cast<int>(fItems.size()); }
  TFontMaster& Get(int aIndex) const;
  TFontMaster& operator[](int aIndex) const { return Get(aIndex); }

  // Can be null. The metrics interpolators then start from a null default and build no headers.
  TFontMaster* DefaultMaster() const { return fDefaultMaster; }
  // Header deltas are differences built up from the default's values, so headers prepared for
  // another default do not fit the new one.
  void SetDefaultMaster(TFontMaster* aValue);

  TFontMaster& AddDefault();
  TFontMaster& AddMaster();
  TFontMaster& AddMaster(const TVarTuple& aTuple);
  TFontMaster& InsertMaster(int aIndex);
  // The list owns its masters, so raw pointers to a deleted one, for example in an interpolator's
  // Masters(), must not be used afterwards.
  void DeleteMaster(int aIndex);
  void DeleteNonDefault();
  void ClearFull();
  void Assign(const TFontMasters& aSource);

  bool FindByTuple(const TVarTuple& aTuple, TFontMaster*& aFontMaster) const;
  bool FindByCoordinates(const TVarCoordinates& aCoordinates, TFontMaster*& aFontMaster) const;
  bool FindByLayer(const TBaseLayer* aLayer, TFontMaster*& aFontMaster) const;
  bool FindByName(const std::string& aName, TFontMaster*& aFontMaster) const;
  bool FindByID(const std::string& aID, TFontMaster*& aFontMaster) const;
  TFontMaster* FindByLocation(const TDSLocation& aLocation, bool aSameName) const;
  // Returns a reference where FindByLocation returns a pointer, because a location without a
  // master gets a new one.
  TFontMaster& ForceByLocation(const TDSLocation& aLocation, bool aSameName);
  // The master ForceByLocation makes for a location, not yet in the list:
  // at the default master's tuple with its metrics, the location's values
  // on the used axes, its tuple recomputed and the location's name.
  std::unique_ptr<TFontMaster> NewMasterAtLocation(const TDSLocation& aLocation);
  // Appends a master that NewMasterAtLocation of this list made.
  TFontMaster& AdoptMaster(std::unique_ptr<TFontMaster> aMaster);
  // With aNeutralize the caller's tuple is neutralized first.
  TFontMaster& ForceMaster(TVarTuple& aTuple, bool aNeutralize);
  void ForcePrimary(TFontMaster& aFontMaster);
  void ForceIntermediate(TFontMaster& aFontMaster);
  void Reinterpolate(TFontMaster& aFontMaster);
  void ForceIntersections(const TVarCoordinates& aMin, const TVarCoordinates& aDef, const TVarCoordinates& aMax);

  TFontMaster& FindNextLayer(const TBaseLayer* aLayer) const;
  TFontMaster& FindPreviousLayer(const TBaseLayer* aLayer) const;
  TFontMaster* SingleSelected() const;
  void ClearSelection();
  void SyncSelection(TIntegerList& aSelection, bool aToList);
  void RebuildIds();
  void ForceColors();
  void ForceUniqueName(TFontMaster& aFontMaster, const std::string& aName);
  void ForceUniqueNames();
  void SortByTags();
  void NormalizeCaret();

  bool HasVariableMetrics();
  std::unique_ptr<TMetricsInstance> MetricsNeeded(const TBaseLayer& aLayer);
  // The font-metrics and extended-metrics interpolators, made and prepared
  // on first use; a cache freed by InvalidateInstance.
  void InterpolatorNeeded();
  // The reference lasts only until InvalidateInstance frees the cache, so fetch it again after a
  // change instead of keeping it.
  TFontMetricsInterpolator& GetInterpolator();
  TFontMetricsExInterpolator& GetInterpolatorEx();
  bool HasInterpolator() const { return fInterpolator != nullptr; }
  // Takes no tuple: each metric set carries its own location, which the interpolators read through
  // its GetTuple.
  void InterpolateMetrics(TVariationMetrics& aMetrics, TMetricsExtended& aMetricsEx);
  void InvalidateInstance();

  // Region search compares tuples index by index, so a change of axes has to reach the masters'
  // tuples in the same order. ScorePair rejects a pair with a tuple shorter than the one it is
  // asked about.
  void AddVariationAxis(int aIndex);
  void DeleteVariationAxis(int aIndex);
  void MoveVariationAxis(int aIndexFrom, int aIndexTo);

  // The merged properties of the selected masters.
  TCombinedMasterProperties CalcCombinedProperties();

  void SaveToProjectStream(TStream& aStream) const;
  void LoadFromProjectStream(TStream& aStream);
  void SaveToUndoStreamAxis(TStream& aStream) const;
  void LoadFromUndoStreamAxis(TStream& aStream);

  TExceptionClass ExceptionClass() const override;

private:
  TFontMaster& CreateMaster(const TVarTuple& aTuple, int aIndex, bool aInterpolate);
  void CheckIndex(int aIndex) const;

  TVariationAxes& fVariationAxes;
  // Held by pointer so that a master keeps its address when the vector grows or is reordered;
  // fDefaultMaster and the interpolators' master lists rely on that.
  std::vector<std::unique_ptr<TFontMaster>> fItems;
  // Points into fItems without owning; it must be changed or cleared when that master goes.
  TFontMaster* fDefaultMaster = nullptr;
  // Its header list refers to the default master's own metrics object, so the cache has to be
  // dropped before that master is destroyed.
  std::unique_ptr<TFontMetricsInterpolator> fInterpolator;
  std::unique_ptr<TFontMetricsExInterpolator> fInterpolatorEx;
};

class EFontMasters : public Exception {
  using Exception::Exception;
};

}  // namespace vf
