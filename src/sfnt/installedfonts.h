// The fonts installed on the system. TInstalledFontsThread reads the list of
// installed font files (TActiveFontFiles), reads each file with the light
// reader or the collection lister (TRegistryFontFileItem) and hands the
// results in batches, at most every 250 ms, to TInstalledFonts on the main
// thread. TInstalledFonts is changed only by its handlers of those hand-overs,
// which run on the main thread and are skipped once the worker was asked to
// stop; a file that cannot be read gets its error and the scan goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/progressthread.h"
#include "sfnt/activefontfiles.h"

namespace vf {

class TGeneralFontInfoItem;

class TBaseFontItem : public TObjectEx {
public:
  // Copies the six fields.
  void Assign(const TBaseFontItem& aSource);
  std::string FontTypeToString() const;
  // The key that sorts the font types: OpenType TrueType first.
  std::string FontTypeToSortString() const;

  std::string FontFamilyName, Style;
  TFontDataType FVFontType = TFontDataType::fdtUnknown;
  int32_t Weight = 0;
  bool Regular = false;
  bool Italic = false;
};

// One face of a font file.
class TRegistryFontInfoItem : public TBaseFontItem {
public:
  // The face's fields from the reader's information item.
  void AssignInfo(const TGeneralFontInfoItem& aInfo);

  std::string FullFontNameKnownByWindows, FontNameForRegistry;
  int32_t CollectionIndex = -1;  // -1 for a single font, else the member
};

// One font file and its faces.
class TRegistryFontFileItem : public TObjectEx {
public:
  explicit TRegistryFontFileItem(std::string aFileName) : fFileName(std::move(aFileName)) {}

  // Reads the file anew: a single font gives one face with collection index
  // -1 (of type fdtError when it cannot be read), a collection one face per
  // member (none when it cannot be read). A file that cannot be read keeps
  // the reason in ErrorText. aDropBitmapOnly leaves out a single font that is
  // only monochrome bitmaps (TOpenTypeLight::BitmapOnly).
  void ProcessFiles(bool aDropBitmapOnly = false);

  const std::string& FileName() const { return fFileName; }
  int64_t FileSize() const { return fFileSize; }
  int Count() const { return static_cast<int>(fItems.size()); }
  const TRegistryFontInfoItem& Get(int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  // Empty when the file was read.
  const std::string& ErrorText() const { return fErrorText; }

private:
  std::string fFileName;
  int64_t fFileSize = 0;
  std::vector<std::unique_ptr<TRegistryFontInfoItem>> fItems;
  std::string fErrorText;
};

using TRegistryFontFileItems = std::vector<std::unique_ptr<TRegistryFontFileItem>>;

// One entry of the installed-fonts list.
class TFontItem : public TBaseFontItem {
public:
  std::string FileName;
  int64_t FileSize = 0;
  int32_t CollectionIndex = -1;
  int32_t TouchCount = 0;  // 1 once seen in the running scan
  bool Selected = false;
};

using TFontItemList = std::vector<TFontItem*>;

using TNotifyFontProcessedEvent = std::function<void(TObjectEx* aSender, const TRegistryFontFileItems& aItems)>;
using TNotifyFontFilesRetrievedEvent = std::function<void(TObjectEx* aSender, const TActiveFontFiles& aFiles)>;

class TInstalledFontsThread : public TProgressThreadEx {
public:
  // The longest time between two hand-overs while files are read.
  static constexpr int64_t kBatchIntervalMs = 250;

  TInstalledFontsThread(std::string aConfigFile, TNotifyFontFilesRetrievedEvent aOnFontFilesRetrieved,
                        TNotifyFontProcessedEvent aOnFontProcessed);
  ~TInstalledFontsThread() override;
  void Perform() override;

private:
  void DeliverBatch();

  std::string fConfigFile;
  TRegistryFontFileItems fFontFileItems;
  TActiveFontFiles fFileNames;
  TNotifyFontFilesRetrievedEvent fOnFontFilesRetrieved;
  TNotifyFontProcessedEvent fOnFontProcessed;
};

class TInstalledFonts : public TObjectEx {
public:
  using TNotifyEvent = std::function<void(TObjectEx* aSender)>;

  // Becomes the finder of installed faces for the character maps of
  // installed fonts (TFontCharacterMappings::GetFontDataMappings).
  TInstalledFonts();
  // Stops a running scan first.
  ~TInstalledFonts() override;
  TInstalledFonts(const TInstalledFonts&) = delete;
  TInstalledFonts& operator=(const TInstalledFonts&) = delete;

  // Starts a new scan (ending a running one first); main thread.
  void Update();
  // Drops the handlers and ends a running scan; the list keeps what it has.
  void Stop();
  void ClearSelection();

  int Count() const { return static_cast<int>(fItems.size()); }
  TFontItem& Get(int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  // None outside 0 .. Count()-1.
  TFontItem* GetSafeItem(int aIndex) const;
  // The first item of that file and collection index with the same weight,
  // regular and italic flags and family name (style is not compared).
  TFontItem* FindSimilar(const std::string& aFileName, int aCollectionIndex, const TBaseFontItem& aFontItem) const;
  // Whether the file is one of the installed font files, read afresh: the
  // same path, or the same file reached through another path or link. The
  // exporter asks this before it renames an existing file.
  static bool InFontsRegistry(const std::string& aFileName, const std::string& aConfigFile = kSystemFontConfigFile);

  // The installed face that a face name with bold and italic asks for: the
  // items of that family (letter case aside), italic matching first, then the
  // weight nearest to 700 or 400. An empty list is filled first by reading
  // every installed file here. False when no family matches.
  bool FindFace(const std::string& aFontName, bool aIsBold, bool aIsItalic, std::string& aFileName,
                int& aCollectionIndex);

  void SetOnUpdated(TNotifyEvent aEvent) { fOnUpdated = std::move(aEvent); }
  void SetOnProgress(TNotifyEvent aEvent) { fOnProgress = std::move(aEvent); }
  int NumberOfFilesProcessed() const { return fNumberOfFilesProcessed; }
  int NumberOfFilesFound() const { return fNumberOfFilesFound; }
  bool Updating() const { return fUpdating; }
  // The font configuration the scans read; the system's unless set.
  const std::string& ConfigFile() const { return fConfigFile; }
  void SetConfigFile(std::string aConfigFile) { fConfigFile = std::move(aConfigFile); }

private:
  void DoFontFilesRetrieved(const TActiveFontFiles& aFiles);
  void DoFontProcessed(const TRegistryFontFileItems& aItems);
  void DoFinished();
  void DeleteItems(const std::function<bool(const TFontItem&)>& aCondition);

  std::vector<std::unique_ptr<TFontItem>> fItems;
  std::unique_ptr<TInstalledFontsThread> fInstalledFontsThread;
  TNotifyEvent fOnUpdated, fOnProgress;
  int fNumberOfFilesProcessed = 0;
  int fNumberOfFilesFound = 0;
  bool fUpdating = false;
  std::string fConfigFile = kSystemFontConfigFile;
};

// The process-wide installed-fonts list.
TInstalledFonts& InstalledFonts();

}  // namespace vf
