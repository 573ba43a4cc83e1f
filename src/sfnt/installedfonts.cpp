/*
 * Keeps a list of installed font faces up to date and finds the file of a face by family name and
 * style. A scan runs in a worker thread: it reads the font configuration, parses each listed file
 * and hands the faces over in batches through Synchronize, and the list merges them into its
 * items. Update clears a mark on all items, each delivered face sets it again, and a scan that
 * ends undisturbed removes the items left unmarked. The last list constructed also answers the
 * face lookups of TFontCharacterMappings, through a global pointer guarded by a lock.
 */
#include "sfnt/installedfonts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "fontdata/fontinfo.h"
#include "foundation/charactermappings.h"
#include "foundation/singleton.h"
#include "foundation/textconv.h"
#include "sfnt/opentypelight.h"
#include "sfnt/truetypecollection.h"

namespace vf {

namespace {

// The list whose faces GetFontDataMappings finds; the one made last.
std::mutex gFinderOwnerLock;
// Read and written only under gFinderOwnerLock; null when the list made last has been destroyed.
TInstalledFonts* gFinderOwner = nullptr;

}  // namespace

// --- items

void TBaseFontItem::Assign(const TBaseFontItem& aSource) {
  // Copies only what describes the face. The file name, collection index, selection and touch
  // count of a list item are not affected, so an item can be refreshed in place.
  FontFamilyName = aSource.FontFamilyName;
  Style = aSource.Style;
  FVFontType = aSource.FVFontType;
  Weight = aSource.Weight;
  Regular = aSource.Regular;
  Italic = aSource.Italic;
}

std::string TBaseFontItem::FontTypeToString() const {
  using enum TFontDataType;
  switch (FVFontType) {
    case fdtRaster: return "Raster";
    case fdtVector: return "Vector";
    case fdtPostScript: return "PostScript Type 1";
    case fdtTrueTypeCollectionTT: return "OpenType Collection TT";
    case fdtTrueTypeCollectionCFF: return "OpenType Collection CFF";
    case fdtTrueType: return "TrueType";
    case fdtOpenTypeTT: return "OpenType TT";
    case fdtOpenTypeTTVar: return "OpenType TT (VAR)";
    case fdtOpenTypeCFF: return "OpenType CFF";
    case fdtOpenTypeCFFVar: return "OpenType CFF (VAR)";
    case fdtPostScriptMM: return "Multiple master";
    default: return "Unknown type";
  }
}

// The keys are meant for plain string comparison: "A" < "AV" < "B" puts variable fonts right after
// the static ones of their kind. Both collection kinds share one key, and types without a case,
// such as fdtPostScriptMM, go last.
std::string TBaseFontItem::FontTypeToSortString() const {
  using enum TFontDataType;
  switch (FVFontType) {
    case fdtOpenTypeTT: return "A";
    case fdtOpenTypeTTVar: return "AV";
    case fdtOpenTypeCFF: return "B";
    case fdtOpenTypeCFFVar: return "BV";
    case fdtTrueType: return "C";
    case fdtTrueTypeCollectionTT:
    case fdtTrueTypeCollectionCFF: return "D";
    case fdtPostScript: return "E";
    case fdtRaster: return "F";
    case fdtVector: return "G";
    default: return "H";
  }
}

// CollectionIndex is not part of the info; ProcessFiles sets it afterwards.
void TRegistryFontInfoItem::AssignInfo(const TGeneralFontInfoItem& aInfo) {
  FullFontNameKnownByWindows = aInfo.FullFontNameKnownByWindows();
  FontNameForRegistry = aInfo.FontNameForRegistry();
  FontFamilyName = aInfo.FontFamilyName();
  Style = aInfo.FontStyle();
  Weight = aInfo.Weight;
  Italic = aInfo.Italic != 0;
  Regular = aInfo.IsRegular;
  FVFontType = aInfo.FVFontType;
}

// Starts from an empty result, so it can be called again for the same file. Parse errors of the
// standard exception type end up in fErrorText instead of leaving this method.
void TRegistryFontFileItem::ProcessFiles(bool aDropBitmapOnly) {
  fItems.clear();
  fErrorText.clear();
  fFileSize = 0;
  std::error_code ec;
  // The overload with an error code does not throw. A missing file thus ends with size 0, no faces
  // and no error text, and nothing is logged.
  const auto size = std::filesystem::file_size(fFileName, ec);
  if (ec) return;  // gone since the list was read
  fFileSize = static_cast<int64_t>(size);
  int members = 0;
  if (TOpenTypeLight::IsValidOpenTypeFont(fFileName)) {
    TOpenTypeLight light;
    auto face = std::make_unique<TRegistryFontInfoItem>();
    try {
      light.ExtractFontInfoFromFile(fFileName);
      face->AssignInfo(light.GeneralFontInfoItem());
    } catch (const std::exception& e) {
      // A single font that fails to parse still yields a face with whatever was read before the
      // fault. The fdtError type lets it appear in the list while FindFace passes over it.
      face->AssignInfo(light.GeneralFontInfoItem());
      face->FVFontType = TFontDataType::fdtError;
      fErrorText = e.what();
    }
    // -1 marks a font that is not in a collection, where members count from 0.
    face->CollectionIndex = -1;
    // The bitmap filter applies to single font files only; members of a collection are all kept.
    if (!(aDropBitmapOnly && light.BitmapOnly())) fItems.push_back(std::move(face));
  } else if (TTrueTypeCollection::IsValidTrueTypeCollection(fFileName, members)) {
    TTrueTypeCollection collection;
    try {
      collection.ExtractFontInfoFromFile(fFileName);
      for (int i = 0; i < collection.TheGeneralFontInfoList.Count(); ++i) {
        auto face = std::make_unique<TRegistryFontInfoItem>();
        face->AssignInfo(collection.TheGeneralFontInfoList.GetGeneralFontInfo(i));
        face->CollectionIndex = i;
        fItems.push_back(std::move(face));
      }
    } catch (const std::exception& e) {
      // Unlike a single font, a collection that fails halfway gives no faces at all.
      fItems.clear();
      fErrorText = e.what();
    }
  } else {
    fErrorText = "This is not a valid font file.";
  }
  if (!fErrorText.empty()) LogWarning("%s: %s", {fFileName, fErrorText});
}

// --- the worker

TInstalledFontsThread::TInstalledFontsThread(std::string aConfigFile,
                                             TNotifyFontFilesRetrievedEvent aOnFontFilesRetrieved,
                                             TNotifyFontProcessedEvent aOnFontProcessed)
    : TProgressThreadEx("TInstalledFontsThread"),
      fConfigFile(std::move(aConfigFile)),
      fOnFontFilesRetrieved(std::move(aOnFontFilesRetrieved)),
      fOnFontProcessed(std::move(aOnFontProcessed)) {}

// The worker uses members of this class, so it has to be stopped here, before they are destroyed.
TInstalledFontsThread::~TInstalledFontsThread() { TerminateAndWait(); }

// The handler only borrows the items: they are destroyed as soon as Synchronize returns, so it
// must copy what it wants to keep, as DoFontProcessed does. Termination is tested inside the call
// because it may be requested while the call is waiting.
void TInstalledFontsThread::DeliverBatch() {
  if (fFontFileItems.empty()) return;
  Synchronize("DoFontProcessed", [this] {
    if (fOnFontProcessed && !Terminated()) fOnFontProcessed(this, fFontFileItems);
  });
  fFontFileItems.clear();
}

// The file list is delivered before any batch, so the receiver knows the total and has dropped
// vanished files by the time faces arrive. Termination is checked between files, and a terminated
// scan discards what it has not delivered yet.
void TInstalledFontsThread::Perform() {
  fFileNames.ReadAll(fConfigFile);
  if (Terminated()) return;
  Synchronize("DoFontFilesRetrieved", [this] {
    if (fOnFontFilesRetrieved && !Terminated()) fOnFontFilesRetrieved(this, fFileNames);
  });
  RestartStopwatch();
  for (const std::string& fileName : fFileNames.FileNames()) {
    if (Terminated()) return;
    auto item = std::make_unique<TRegistryFontFileItem>(fileName);
    try {
      item->ProcessFiles(fFileNames.RejectsBitmapFonts());
    } catch (const std::exception& e) {
      // One file that cannot be read at all never ends the scan.
      LogWarning("%s: %s", {fileName, e.what()});
      // The skipped file enters no batch, so it is not counted as processed, and its items from an
      // earlier scan stay unmarked and go at the end.
      continue;
    }
    fFontFileItems.push_back(std::move(item));
    // The time is looked at only after a file is done, so one slow file delays the batch. Batching
    // spares a Synchronize for each file.
    if (IntervalElapsed(kBatchIntervalMs)) {
      DeliverBatch();
      RestartStopwatch();
    }
  }
  if (!Terminated()) DeliverBatch();
}

// --- the list

TInstalledFonts::TInstalledFonts() {
  {
    std::lock_guard<std::mutex> guard(gFinderOwnerLock);
    gFinderOwner = this;
  }
  TFontCharacterMappings::SetInstalledFaceFinder(
      [](const std::string& aFontName, bool aIsBold, bool aIsItalic, std::string& aFileName, int& aFaceIndex) {
        // The lock is held for the whole search, so a list being destroyed waits here before its
        // items go. The mutex is not recursive: nothing called from FindFace may create or destroy
        // a TInstalledFonts.
        std::lock_guard<std::mutex> guard(gFinderOwnerLock);
        return gFinderOwner && gFinderOwner->FindFace(aFontName, aIsBold, aIsItalic, aFileName, aFaceIndex);
      });
}

TInstalledFonts::~TInstalledFonts() {
  // The worker's callbacks point to this object, so it must be gone before anything else is taken
  // down.
  Stop();
  std::lock_guard<std::mutex> guard(gFinderOwnerLock);
  // A list made later may have taken over; its registration is left alone.
  if (gFinderOwner == this) gFinderOwner = nullptr;
}

void TInstalledFonts::Update() {
  // The previous worker has to end first, or a late batch of it could mark items and raise the
  // counters reset below.
  fInstalledFontsThread.reset();
  fUpdating = true;
  fNumberOfFilesProcessed = 0;
  fNumberOfFilesFound = 0;
  // Items are kept and only marked as unseen, so the list stays usable during the scan.
  for (auto& item : fItems) {
    item->Selected = false;
    item->TouchCount = 0;
  }
  fInstalledFontsThread = TThreadEx::New<TInstalledFontsThread>(
      fConfigFile, [this](TObjectEx*, const TActiveFontFiles& aFiles) { DoFontFilesRetrieved(aFiles); },
      [this](TObjectEx*, const TRegistryFontFileItems& aItems) { DoFontProcessed(aItems); });
  fInstalledFontsThread->SetOnFinished([this](TProgressThreadEx* aSender, TProgressThreadState, const std::string&) {
    // A cancelled scan must not reach DoFinished: the items of files it had not read are still
    // unmarked and would be deleted.
    if (!aSender->Terminated()) DoFinished();
  });
  fInstalledFontsThread->Start();
}

// The handlers are dropped before the wait for the worker, so none is called during it. They have
// to be set again before a later Update can report anything.
void TInstalledFonts::Stop() {
  fOnProgress = nullptr;
  fOnUpdated = nullptr;
  fInstalledFontsThread.reset();
  // With the worker gone no scan runs any more.
  fUpdating = false;
}

void TInstalledFonts::ClearSelection() {
  for (auto& item : fItems) item->Selected = false;
}

TFontItem* TInstalledFonts::GetSafeItem(int aIndex) const {
  return aIndex >= 0 && aIndex < Count() ? fItems[static_cast<size_t>(aIndex)].get() : nullptr;
}

// A face is the same item when file, collection index, family, weight, regular and italic all
// agree; style name and font type may differ and are then refreshed. A file whose weight changed
// from 400 to 700 gets a new item, and the old one is removed when the scan ends.
TFontItem* TInstalledFonts::FindSimilar(const std::string& aFileName, int aCollectionIndex,
                                        const TBaseFontItem& aFontItem) const {
  for (const auto& item : fItems)
    if (item->Weight == aFontItem.Weight && item->Regular == aFontItem.Regular && item->Italic == aFontItem.Italic &&
        item->CollectionIndex == aCollectionIndex && item->FontFamilyName == aFontItem.FontFamilyName &&
        item->FileName == aFileName)
      return item.get();
  return nullptr;
}

// Compares by path first, which needs no file access beyond the configuration, and then by file
// identity.
bool TInstalledFonts::InFontsRegistry(const std::string& aFileName, const std::string& aConfigFile) {
  TActiveFontFiles files;
  files.ReadAll(aConfigFile);
  if (files.Contains(aFileName)) return true;
  struct stat target {};
  if (::stat(aFileName.c_str(), &target) != 0) {
    // Gone or never there: only the path itself, tidied, can still be listed.
    return files.Contains(std::filesystem::path(aFileName).lexically_normal().string());
  }
  for (const std::string& file : files.FileNames()) {
    struct stat listed {};
    // Equal device and inode numbers mean the same file, so a path through a symbolic link or
    // another hard link is found too. Listed files that cannot be queried are skipped.
    if (::stat(file.c_str(), &listed) == 0 && listed.st_dev == target.st_dev && listed.st_ino == target.st_ino)
      return true;
  }
  return false;
}

void TInstalledFonts::DeleteItems(const std::function<bool(const TFontItem&)>& aCondition) {
  // Destroys the items, so pointers obtained from GetSafeItem may dangle after any step of a scan.
  std::erase_if(fItems, [&](const std::unique_ptr<TFontItem>& aItem) { return aCondition(*aItem); });
}

void TInstalledFonts::DoFontFilesRetrieved(const TActiveFontFiles& aFiles) {
  fNumberOfFilesFound = aFiles.Count();
  DeleteItems([&](const TFontItem& aItem) { return !aFiles.Contains(aItem.FileName); });
  if (fOnProgress) fOnProgress(this);
}

void TInstalledFonts::DoFontProcessed(const TRegistryFontFileItems& aItems) {
  // Counts files, not faces, so a file without a usable face still advances the progress.
  fNumberOfFilesProcessed += static_cast<int>(aItems.size());
  for (const auto& file : aItems)
    for (int i = 0; i < file->Count(); ++i) {
      const TRegistryFontInfoItem& face = file->Get(i);
      TFontItem* item = FindSimilar(file->FileName(), face.CollectionIndex, face);
      if (!item) {
        fItems.push_back(std::make_unique<TFontItem>());
        item = fItems.back().get();
        item->FileName = file->FileName();
        item->CollectionIndex = face.CollectionIndex;
      }
      item->Assign(face);
      item->FileSize = file->FileSize();
      item->TouchCount = 1;
    }
  if (fOnProgress) fOnProgress(this);
}

void TInstalledFonts::DoFinished() {
  // The flag and the list are both final before the handler runs, so it sees the finished state.
  fUpdating = false;
  DeleteItems([](const TFontItem& aItem) { return aItem.TouchCount == 0; });
  if (fOnUpdated) fOnUpdated(this);
}

bool TInstalledFonts::FindFace(const std::string& aFontName, bool aIsBold, bool aIsItalic, std::string& aFileName,
                               int& aCollectionIndex) {
  // This reads the files in the calling thread and can take long. While a scan is running it is
  // skipped, and the search uses the faces delivered so far.
  if (fItems.empty() && !fUpdating) {
    // Nobody scanned yet: read every installed file here, as a scan would.
    TActiveFontFiles files;
    files.ReadAll(fConfigFile);
    DoFontFilesRetrieved(files);
    TRegistryFontFileItems batch;
    for (const std::string& fileName : files.FileNames()) {
      batch.push_back(std::make_unique<TRegistryFontFileItem>(fileName));
      batch.back()->ProcessFiles(files.RejectsBitmapFonts());
    }
    DoFontProcessed(batch);
  }
  const int wanted = aIsBold ? 700 : 400;
  const TFontItem* best = nullptr;
  for (const auto& item : fItems) {
    if (item->FVFontType == TFontDataType::fdtError || !SameTextAscii(item->FontFamilyName, aFontName)) continue;
    // Pairs compare the italic mismatch first and the weight distance second. For bold italic, an
    // italic face of weight 400 scores (false, 300) and beats an upright one of 700 with (true,
    // 0). On a tie the earlier item stays.
    if (!best || std::pair(item->Italic != aIsItalic, std::abs(item->Weight - wanted)) <
                     std::pair(best->Italic != aIsItalic, std::abs(best->Weight - wanted)))
      best = item.get();
  }
  if (!best) return false;
  aFileName = best->FileName;
  // A font outside a collection has index -1 and is reported as face 0.
  aCollectionIndex = std::max(0, best->CollectionIndex);
  return true;
}

TInstalledFonts& InstalledFonts() { return TSingleton<TInstalledFonts>::Instance(); }

}  // namespace vf
