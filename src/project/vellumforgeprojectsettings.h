// TVellumforgeProjectSettings: the view settings a project keeps beside the
// font (guidelines, metrics and reference lines, grid, anchors), with one
// change notification for all four, and their block "PSET" of the project
// file.
//
// PSET block (little-endian, nothing aligned): u32 block version (1), u32
// section count, then the sections, each a four-character tag in reading
// order, a u32 size of the data that follows and the data: "GUID" (guideline
// settings), "METR" (metrics settings), "GRID" (grid settings), "ANCH"
// (anchor settings), written in that order. Reading goes through a window of
// the block: a header that is cut short, or a section reaching past the
// block, raises; a section whose reader fails keeps what was read and the
// load goes on with the next; an unknown section is skipped (and dropped at
// the next save); a block of another version is ignored.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/objectex.h"
#include "project/anchorsettings.h"
#include "project/gridsettings.h"
#include "project/guidelinesettings.h"
#include "project/metricssettings.h"

namespace vf {

class TStream;
class TVellumforgeProjectSettings;
using TVellumforgeProjectSettingsChanged = std::function<void(TVellumforgeProjectSettings& aProjectSettings)>;

class TVellumforgeProjectSettings : public TObjectEx {
public:
  static constexpr uint32_t cBlockVersion = 1;

  TVellumforgeProjectSettings();
  ~TVellumforgeProjectSettings() override;
  TVellumforgeProjectSettings(const TVellumforgeProjectSettings&) = delete;
  TVellumforgeProjectSettings& operator=(const TVellumforgeProjectSettings&) = delete;
  std::string ClassName() const override { return "TVellumforgeProjectSettings"; }
  uint32_t LogTag() const override;

  TAnchorSettings& Anchors() const { return *fAnchors; }
  TGridSettings& Grid() const { return *fGrid; }
  TGuideLineSettings& GuideLines() const { return *fGuideLines; }
  TMetricsSettings& Metrics() const { return *fMetrics; }
  const TVellumforgeProjectSettingsChanged& OnChange() const { return fOnChange; }
  void SetOnChange(TVellumforgeProjectSettingsChanged aHandler) { fOnChange = std::move(aHandler); }

  virtual void Changed();
  virtual void BeginUpdate();
  // Closing the outermost bracket notifies once.
  virtual void EndUpdate();

  // Writes the block at the stream's position; leaves the position at the end.
  void SaveToStream(TStream& aStream);
  // Reads a block from the stream's position to its end.
  void LoadFromStream(TStream& aStream);

private:
  void ChildChanged();

  int32_t fNumberOfSections = 0;
  std::unique_ptr<TAnchorSettings> fAnchors;
  std::unique_ptr<TGuideLineSettings> fGuideLines;
  std::unique_ptr<TGridSettings> fGrid;
  std::unique_ptr<TMetricsSettings> fMetrics;
  TVellumforgeProjectSettingsChanged fOnChange;
  int32_t fUpdateCount = 0;
};

}  // namespace vf
