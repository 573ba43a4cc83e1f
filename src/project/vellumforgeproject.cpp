/*
 * Reads a font project from a file of tagged blocks into a font container and its settings, and
 * writes it back. Loading checks the small settings blocks first, then fills the font, then
 * applies the remaining blocks in order; saving builds the whole file in memory before the disk is
 * touched. Three dirty flags, for font, export settings and project settings, combine into one
 * project flag. An atomic abort flag lets another thread stop a load between steps. The worker
 * classes at the end run one load or save each and borrow the project's progress handler
 * meanwhile.
 */
#include "project/vellumforgeproject.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "font/fontcontainer.h"
#include "foundation/exceptionhandler.h"
#include "foundation/rounding.h"
#include "foundation/stream.h"
#include "foundation/systemutils.h"
#include "foundation/textconv.h"
#include "foundation/textlines.h"
#include "layout/layoutservices.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchormanager.h"
#include "platform/files.h"
#include "project/vellumforgeprojectfile.h"
#include "project/vellumforgeprojectsettings.h"
#include "sfnt/opentypeimporter.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

// LoadFromFile looks for all ten tags, but SaveToFile writes just META, FONT, XPRT and PSET. The
// other six are read from projects that carry them, and their content is not written back as
// separate blocks.
constexpr TBlockTagRec cTagMETA = TBlockTagRec::FromName("META");
constexpr TBlockTagRec cTagFONT = TBlockTagRec::FromName("FONT");
constexpr TBlockTagRec cTagXPRT = TBlockTagRec::FromName("XPRT");
constexpr TBlockTagRec cTagPSET = TBlockTagRec::FromName("PSET");
constexpr TBlockTagRec cTagNOTE = TBlockTagRec::FromName("NOTE");
constexpr TBlockTagRec cTagPROP = TBlockTagRec::FromName("PROP");
constexpr TBlockTagRec cTagLUTL = TBlockTagRec::FromName("LUTL");
constexpr TBlockTagRec cTagGLYF = TBlockTagRec::FromName("GLYF");
constexpr TBlockTagRec cTagANCH = TBlockTagRec::FromName("ANCH");
constexpr TBlockTagRec cTagKERN = TBlockTagRec::FromName("KERN");

// The first format whose FONT block is the container's project form, and
// the first whose left side bearings and export settings are current.
constexpr uint16_t cFirstFontBlockFormat = 15;

// The settings blocks (META, XPRT, PSET) are INI texts and short records of
// a few kilobytes; this is far more than any of them holds, and all a
// damaged one may inflate to.
constexpr int64_t cMaxSettingsBlockSize = 16 << 20;

// The local date and time in the locale's short date and long time form.
std::string LocalDateTimeText() {
  // localtime_r fills a caller-owned buffer, which matters because a save can run on a worker
  // thread. If the text does not fit in 128 bytes, strftime returns 0 and the result is an empty
  // string.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  const size_t n = std::strftime(text, sizeof text, "%x %X", &local);
  return std::string(text, n);
}

// The user notes of old projects: UTF-16 text behind its mark, UTF-8 behind
// its mark, otherwise the system ANSI code page.
std::vector<std::string> ReadNoteLines(TStream& aStream) {
  std::string bytes(static_cast<size_t>(aStream.Remaining()), '\0');
  if (!bytes.empty()) aStream.ReadBuffer(bytes.data(), bytes.size());
  std::string text;
  // The bytes are compared as unsigned values, since a plain char may be signed and would then
  // never equal 0xFF.
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
    // Two mark bytes are skipped and the rest is paired, low byte first: FF FE 41 00 has size 4,
    // so one unit, 0x0041. An odd trailing byte is dropped by the division.
    std::u16string units((bytes.size() - 2) / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
      units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 + 2 * i]) |
                                       static_cast<uint8_t>(bytes[3 + 2 * i]) << 8);
    text = Utf16ToUtf8(units);
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text = bytes.substr(3);
  } else {
    text = AnsiToUtf8(bytes);
  }
  std::vector<std::string> lines = SplitTextLines(text);
  // Text ending in a line break can leave an empty last entry; one such entry is removed, while
  // blank lines before it stay.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Takes the error number as an argument so that callers can save errno before cleaning up; an
// unlink in between could overwrite it.
[[noreturn]] void RaiseFileError(int aError, const std::string& aText) {
  throw EInOutError(aText + ": " + SystemErrorText(aError));
}

// Keeps aTarget's current contents under aBackup: a hard link made under a
// fresh name beside it and renamed over the backup, or, where links are not
// to be had, a copy written the same way. aTarget itself is not touched.
void KeepBackup(const std::string& aTarget, const std::string& aBackup, const std::string& aFolder) {
  std::string linkName;
  const int fd = CreateTempFileIn(aFolder, ".vfp-bck.", linkName);
  if (fd >= 0) {
    close(fd);
    // link() fails when the new name already exists, so the temporary file serves just to find a
    // free name and is removed before the link is made under it.
    unlink(linkName.c_str());
    if (link(aTarget.c_str(), linkName.c_str()) == 0) {
      // A rename replaces an existing backup in one step, so there is no moment without one. A
      // failure here raises and does not fall through to the copy, which is for the case where the
      // link itself could not be made.
      if (rename(linkName.c_str(), aBackup.c_str()) == 0) return;
      const int e = errno;
      unlink(linkName.c_str());
      RaiseFileError(e, "Cannot create the backup " + aBackup);
    }
  }
  TMemoryStream old;
  old.LoadFromFile(aTarget);
  struct stat st {};
  const mode_t mode = stat(aTarget.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
  try {
    WriteFileReplacing(aBackup, std::string_view(reinterpret_cast<const char*>(old.Memory()),
                                                 static_cast<size_t>(old.Size())), mode);
  } catch (const std::system_error& e) {
    // The system_error is turned into EInOutError, the type the other file failures here raise, so
    // callers meet one kind of error.
    throw EInOutError(std::string("Cannot create the backup ") + aBackup + ": " + e.what());
  }
}

// Writes aData to a fresh temporary file in aTarget's folder, flushes it to
// the disk, keeps the old file as aBackup when one is asked for, and renames
// the new file over aTarget. On failure the temporary file goes and aTarget
// is as it was.
void WriteProjectFile(const std::string& aTarget, TMemoryStream& aData, const std::string* aBackup) {
  // A bare file name has an empty parent path; "." then stands for the current folder. The
  // temporary must share the target's folder because rename works only within one file system.
  std::string folder = std::filesystem::path(aTarget).parent_path().string();
  if (folder.empty()) folder = ".";
  std::string temp;
  // Temporaries of this target that a killed save left behind go first; the
  // new one stays open, and so locked, until it is renamed or removed.
  const int fd = CreateTempFileFor(aTarget, temp);
  if (fd < 0) RaiseFileError(errno, "Cannot create a temporary file for " + aTarget);
  struct TClose {
    int fd;
    ~TClose() { close(fd); }
  } closeAtEnd{fd};
  struct stat st {};
  const bool exists = stat(aTarget.c_str(), &st) == 0;
  // The replacement is a new file, so the old permission bits are copied to it: a project with
  // mode 0600 stays 0600. A project saved for the first time gets 0644.
  const mode_t mode = exists ? (st.st_mode & 0777) : 0644;
  const bool written =
      fchmod(fd, mode) == 0 &&
      WriteAllAndSync(fd, std::string_view(reinterpret_cast<const char*>(aData.Memory()),
                                           static_cast<size_t>(aData.Size())));
  if (!written) {
    const int e = errno;
    unlink(temp.c_str());
    RaiseFileError(e, "Cannot write " + temp);
  }
  try {
    // The backup is made after the new data is on disk and before the rename. With a hard link,
    // the rename then just moves the target's name to the new file, and the old content lives on
    // under the backup name. A first save has nothing to back up.
    if (aBackup != nullptr && exists) KeepBackup(aTarget, *aBackup, folder);
  } catch (...) {
    unlink(temp.c_str());
    throw;
  }
  if (rename(temp.c_str(), aTarget.c_str()) != 0) {
    const int e = errno;
    unlink(temp.c_str());
    RaiseFileError(e, "Cannot rename " + temp + " to " + aTarget);
  }
}

}  // namespace

// Updates nest: the handler runs when the outermost EndUpdate brings the count to zero, once for
// however many writes were made inside. A call without a matching begin does nothing, so the count
// cannot go negative.
void TMemIniFileEx::EndUpdate() {
  if (fUpdateCount > 0 && --fUpdateCount == 0 && fOnChange) fOnChange(*this);
}

// Leaves one nesting level without telling the handler, so writes made inside the bracket are
// stored but do not reach the dirty flag through it.
void TMemIniFileEx::EndUpdateNoNotify() {
  if (fUpdateCount > 0) --fUpdateCount;
}

void TMemIniFileEx::WriteString(const std::string& aSection, const std::string& aKey, const std::string& aValue) {
  TMemIniFile::WriteString(aSection, aKey, aValue);
  if (fUpdateCount == 0 && fOnChange) fOnChange(*this);
}

TVellumforgeProject::TVellumforgeProject(TFontContainer* aFontContainer)
    : fExportSettings(std::make_unique<TMemIniFileEx>()),
      fFontContainer(aFontContainer),
      fSettings(std::make_unique<TVellumforgeProjectSettings>()),
      fMeta(std::make_unique<TVellumforgeProjectMeta>()) {
  // The FONT block names its lookups by kind; the kinds must be registered
  // before a project is read without the importer.
  RegisterLayoutServices();
  // These defaults are written before the change handler is installed below, so a new project does
  // not start out dirty. Moving SetOnChange above them would set the export settings flag at
  // construction.
  fExportSettings->WriteInteger("options.ttf", "instances", 0);
  fExportSettings->WriteInteger("options.ttf", "psnames", 1);
  fExportSettings->WriteInteger("options.ttf", "hinting", 2);
  fExportSettings->WriteInteger("options.ttf", "files", 0);
  fExportSettings->WriteInteger("options.woff", "instances", 0);
  fExportSettings->WriteInteger("options.woff", "psnames", 0);
  fExportSettings->WriteInteger("options.woff", "hinting", 2);
  fExportSettings->WriteInteger("options.woff", "files", 0);
  fExportSettings->SetOnChange([this](TMemIniFileEx&) {
    fExportSettingsDirty = true;
    RecomputeDirty();
  });
  fSettings->SetOnChange([this](TVellumforgeProjectSettings&) {
    fSettingsDirty = true;
    RecomputeDirty();
  });
}

TVellumforgeProject::~TVellumforgeProject() = default;

TAnchorSettings& TVellumforgeProject::Anchors() const { return fSettings->Anchors(); }
TGridSettings& TVellumforgeProject::Grid() const { return fSettings->Grid(); }
TGuideLineSettings& TVellumforgeProject::GuideLines() const { return fSettings->GuideLines(); }
TMetricsSettings& TVellumforgeProject::Metrics() const { return fSettings->Metrics(); }

// An unchanged name returns early, so the handler hears real changes only; it runs after the field
// is set and can read the new name from the project.
void TVellumforgeProject::SetFileName(const std::string& aFileName) {
  if (aFileName == fFileName) return;
  fFileName = aFileName;
  if (fOnNameChange) fOnNameChange(*this, fFileName);
}

int32_t TVellumforgeProject::OpenContours() const {
  return fExportSettings->ReadInteger("options.ttf", "opencontours", 0);
}

// The state decides the form: for /a/Foo.ttf a project made from a font shows Foo.ttf, extension
// included, while a saved or older project /a/Foo.vfp shows Foo.
std::string TVellumforgeProject::Name() const {
  if (fState == TVXProjectState::psProjectFromIges) return "New Font Project";
  const std::filesystem::path path(fFileName);
  if (fState == TVXProjectState::psProjectFromFont) return path.filename().string();
  return path.stem().string();
}

void TVellumforgeProject::FontDirtyChanged(bool aValue) {
  if (fFontDirty == aValue) return;
  fFontDirty = aValue;
  RecomputeDirty();
}

// LoadFromFile does not clear the flags itself, so changes reported while loading stay flagged
// until this is called.
void TVellumforgeProject::ClearDirtyAfterLoad() {
  fExportSettingsDirty = false;
  fFontDirty = false;
  fSettingsDirty = false;
  RecomputeDirty();
}

void TVellumforgeProject::RecomputeDirty() { fProjectDirty = fExportSettingsDirty || fFontDirty || fSettingsDirty; }

// May be called from another thread while a load runs. The request takes effect at the load's next
// check, and LoadFromFile resets the flag as it finishes, so it does not carry over to a later
// load.
void TVellumforgeProject::LoadAbort() { fAborted.store(true); }

// The percentage is kept in fProgress because the later save callbacks advance from the last value
// reported.
void TVellumforgeProject::DoProgress(const std::string& aText, int32_t aPercent) {
  fProgress = aPercent;
  if (fOnProgress) fOnProgress(*this, aText, false, aPercent);
}

// Older settings hold a file path where a folder is now expected: /out/Foo.ttf becomes /out. It
// must run once per load, since a second pass would cut /out down to /.
void TVellumforgeProject::UpgradeExportSettings() {
  for (const char* section : {"options.ttf", "options.woff"}) {
    const std::string path = fExportSettings->ReadString(section, "path", "");
    if (!path.empty()) {
      std::string folder = std::filesystem::path(path).parent_path().string();
      fExportSettings->WriteString(section, "path", folder);
    }
    fExportSettings->WriteInteger(section, "components", 2);
    fExportSettings->WriteInteger(section, "contours", 0);
    fExportSettings->WriteInteger(section, "files", 0);
  }
}

// Only the last extension is replaced, in the project's own folder: Foo.v2.vfp gives Foo.v2.bck.
std::string TVellumforgeProject::BackupFileName() const {
  return std::filesystem::path(fFileName).replace_extension(".bck").string();
}

// Just records the wish; the next SaveToFile makes the backup and takes the request with it, so
// each further backup needs its own call.
void TVellumforgeProject::CreateBackup() { fBackupRequested = true; }

void TVellumforgeProject::LoadFromFile() {
  if (!LogAssert(fFontContainer != nullptr, "Internal error: FontContainer not assigned"))
    RaiseError("Internal error: FontContainer not assigned");
  TFontContainer& font = *fFontContainer;
  fProjectIsLoading = true;
  fState = TVXProjectState::psSavedProject;
  TExceptionHandler::StoreInfo("FileOpen.Project", fFileName);
  LogTraceFmt("Opening project file: %s", {fFileName});

  TVellumforgeProjectFile file;
  bool bracketOpen = false;
  // The font's own handler is remembered because the load borrows fOnProgress; cleanUp puts it
  // back on each way out.
  const TOnExtendedProgress fontProgress = font.fOnProgress;
  // Runs on success, abort and failure alike.
  auto cleanUp = [&] {
    font.fOnProgress = fontProgress;
    if (bracketOpen) {
      bracketOpen = false;
      font.EndUpdate();
    }
    file.Close();
    fProjectIsLoading = false;
    fAborted.store(false);
  };
  // A FONT block in the project form must begin as one; anything else is
  // refused before the rest of it is inflated.
  file.SetBlockHeaderCheck([&file](const TBlockTagRec& aTag, const uint8_t* aData, size_t aSize) {
    // The check runs inside file.LoadFromFile, so it relies on the version being known before the
    // FONT block is met. Formats below 15 hold a different kind of FONT block and are let through.
    if (aTag == cTagFONT && file.Version().VerMajor >= cFirstFontBlockFormat)
      TFontContainer::CheckProjectStreamStart(aData, aSize, aSize < TVellumforgeProjectFile::cBlockHeaderCheckSize);
  });
  file.SetBlockSizeLimit([](const TBlockTagRec& aTag) -> int64_t {
    return aTag == cTagMETA || aTag == cTagXPRT || aTag == cTagPSET ? cMaxSettingsBlockSize : -1;
  });
  try {
    if (!file.LoadFromFile(fFileName)) RaiseError("Could not open font project %s", {fFileName});
    fWarnings = file.Warnings();
    TStream* fontBlock = file.GetStream(cTagFONT);
    if (fontBlock == nullptr) RaiseError("Project does not contain a valid font!");
    const uint16_t format = file.Version().VerMajor;

    // The small blocks are read whole first, so that a damaged one changes nothing.
    std::unique_ptr<TVellumforgeProjectMeta> meta;
    if (TStream* s = file.GetStream(cTagMETA)) {
      meta = std::make_unique<TVellumforgeProjectMeta>();
      meta->LoadFromStream(*s);
    }
    std::unique_ptr<TMemIniFile> exportSettings;
    if (TStream* s = file.GetStream(cTagXPRT)) {
      exportSettings = std::make_unique<TMemIniFile>();
      IniLoadFromStream(*exportSettings, *s);
    }
    // The settings are parsed into a throwaway object to prove them readable, then the stream is
    // rewound, because the real load into fSettings further down reads the same stream again from
    // its start.
    if (TStream* s = file.GetStream(cTagPSET)) {
      TVellumforgeProjectSettings check;
      check.LoadFromStream(*s);
      s->SetPosition(0);
    }

    font.BeginUpdate();
    // Set after BeginUpdate has returned, so cleanUp calls EndUpdate just for a bracket that was
    // really opened.
    bracketOpen = true;
    if (format >= cFirstFontBlockFormat) {
      font.fOnProgress = [this](TObjectEx*, const std::string& aActivity, int aPercentage, bool) {
        DoProgress(aActivity, aPercentage);
      };
      font.LoadFromProjectStreamEx(*fontBlock);
    } else {
      // Formats before 15 go through the OpenType importer. It polls for an abort through
      // OnCheckAbortEx, where a request already made by someone else is kept.
      TOpenTypeImporter importer(font);
      importer.FixGlyphNames = TFixGlyphNames::fgnNever;
      importer.AllowNonZeroOffset = true;
      importer.OnCheckAbortEx = [this](void*, bool& aAbort) { aAbort = aAbort || fAborted.load(); };
      importer.OnProgress = [this](TObjectEx*, const std::string& aActivity, int aPercentage, bool) {
        DoProgress(aActivity, aPercentage);
      };
      importer.ImportFromStream(*fontBlock, TImportContext::FromProject);
    }
    font.fOnProgress = fontProgress;
    // An abort returns normally instead of raising. The font may already have been changed, but
    // the META, XPRT and PSET contents read earlier are not applied.
    if (fAborted.load()) {
      cleanUp();
      return;
    }

    const std::string processing = "Processing";
    // Progress starts again from zero for this phase. The steps add up to 100: 5, 10, 15, 20, 25,
    // 70, 75, 80, 100. They advance whether or not a block is present, so a new step needs its
    // share taken from the others.
    int32_t progress = 0;
    auto advance = [&](int32_t aAmount) {
      progress += aAmount;
      DoProgress(processing, progress);
    };
    advance(5);
    if (meta) fMeta->Assign(*meta);
    if (exportSettings) IniLoadFromText(*fExportSettings, exportSettings->SaveToText());
    advance(5);
    if (TStream* s = file.GetStream(cTagNOTE)) {
      fUserNotesLegacy = ReadNoteLines(*s);
      // Without a default master the notes survive in fUserNotesLegacy only.
      if (TFontMaster* master = font.FontMasters().DefaultMaster()) {
        std::string text;
        for (const std::string& line : fUserNotesLegacy) text += line + "\n";
        master->SetNote(text);
      }
    }
    advance(5);
    if (TStream* s = file.GetStream(cTagPSET)) {
      // Loading can fire the change handler and mark the settings dirty. The earlier value is
      // restored, not simply false, so a flag that was set before the load is kept.
      const bool dirty = fSettingsDirty;
      fSettings->LoadFromStream(*s);
      fSettingsDirty = dirty;
      RecomputeDirty();
    }
    advance(5);
    if (TStream* s = file.GetStream(cTagPROP)) font.LoadFontNamesFromStream(*s);
    advance(5);
    // From here on each block is skipped once an abort is seen, but blocks already applied are not
    // rolled back.
    if (!fAborted.load())
      if (TStream* s = file.GetStream(cTagLUTL)) font.LoadGlyphOutlinesFromStreamVX13(*s, true);
    advance(45);
    if (!fAborted.load())
      if (TStream* s = file.GetStream(cTagGLYF)) font.LoadGlyphPropsFromStreamVX13(*s, font.Count());
    advance(5);
    if (!fAborted.load())
      if (TStream* s = file.GetStream(cTagANCH)) {
        TAnchorManager anchors(font.GlyphAnchors());
        anchors.LoadFromStream(*s);
      }
    advance(5);
    if (!fAborted.load())
      if (TStream* s = file.GetStream(cTagKERN)) font.GetFeatureSet().LoadFromProjectStreamEx(*s);
    advance(20);

    if (!fAborted.load()) {
      // Format 14 gets the bearing fix and the settings upgrade; format 15 gets neither, though it
      // still counts as older if the current major version is higher.
      if (format < cFirstFontBlockFormat) font.FixLSB();
      if (format < cProjectFormatVersion.VerMajor) fState = TVXProjectState::psOlderProject;
      if (format < cFirstFontBlockFormat) UpgradeExportSettings();
    }
  } catch (const Exception&) {
    cleanUp();
    throw;
  } catch (const std::bad_alloc&) {
    cleanUp();
    throw;
  } catch (const std::exception& e) {
    // A library's own error (an index out of range, a length beyond its
    // maximum) says nothing to the user: the file is named instead.
    cleanUp();
    // The technical text goes to the log, while the user sees the plain message with the file
    // name.
    LogError(std::string("Project file ") + fFileName + ": " + e.what());
    RaiseError("Could not open font project %s", {fFileName});
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
}

bool TVellumforgeProject::SaveToFile() {
  if (!LogAssert(fFontContainer != nullptr, "Internal Error: FontContainer not assigned"))
    RaiseError("Internal Error: FontContainer not assigned");
  TFontContainer& font = *fFontContainer;
  const bool backup = fBackupRequested;
  // Cleared before any work, so one request covers one attempt, whether it succeeds or raises.
  fBackupRequested = false;
  const TOnExtendedProgress fontProgress = font.fOnProgress;
  TMemoryStream data;
  try {
    const std::string save = "Save";
    DoProgress(save, 0);
    TVellumforgeProjectFile file;
    file.AddFileFromCallback(cTagMETA, [this](const TBlockTagRec&, TStream& aStream) {
      fMeta->SaveToStream(aStream);
      return true;
    });
    file.AddFileFromCallback(cTagFONT, [&](const TBlockTagRec&, TStream& aStream) {
      font.fOnProgress = [this, &save](TObjectEx*, const std::string&, int aPercentage, bool) {
        // The font takes 45 points of the bar: with a start of 0, 40 percent of the font shows as
        // 18. The block ends at 50, and XPRT and PSET add 5 each, reaching 60.
        DoProgress(save, fBeforeFontSaveProgress + static_cast<int32_t>(Round(aPercentage * 0.45)));
      };
      font.SaveToProjectStreamEx(aStream);
      font.fOnProgress = fontProgress;
      DoProgress(save, fBeforeFontSaveProgress + 45 + 5);
      return true;
    });
    file.AddFileFromCallback(cTagXPRT, [&](const TBlockTagRec&, TStream& aStream) {
      IniSaveToStream(*fExportSettings, aStream);
      DoProgress(save, fProgress + 5);
      return true;
    });
    file.AddFileFromCallback(cTagPSET, [&](const TBlockTagRec&, TStream& aStream) {
      fSettings->SaveToStream(aStream);
      DoProgress(save, fProgress + 5);
      return true;
    });
    try {
      // Everything is gathered in memory first, so an error while a block is being produced leaves
      // the project file on disk untouched.
      file.SaveToStream(data);
    } catch (...) {
      file.Close();
      throw;
    }
    file.Close();
    const std::string backupName = BackupFileName();
    WriteProjectFile(fFileName, data, backup ? &backupName : nullptr);
  } catch (...) {
    font.fOnProgress = fontProgress;
    fAborted.store(false);
    throw;
  }
  fAborted.store(false);
  fState = TVXProjectState::psSavedProject;
  DoProgress("Done", 100);
  // The flags are cleared only after the file has been replaced; a failed save leaves the project
  // dirty. The recompute comes after the handler, so it reflects whatever the handler does to the
  // flags.
  fExportSettingsDirty = false;
  fFontDirty = false;
  fSettingsDirty = false;
  if (fOnFontModifiedClearNeeded) fOnFontModifiedClearNeeded(*this);
  RecomputeDirty();
  return true;
}

// ---- TVellumforgeProjectMeta

TVellumforgeProjectMeta::TVellumforgeProjectMeta() {
  // The "initial" section is stamped at construction and the "current" one at each save, so a
  // project can tell the version and time it began with from those of its last save.
  fIni.WriteInteger("initial", "metaversion", cMetaVersion);
  fIni.WriteString("initial", "vxversion", TSystemUtils::AppVersion());
  fIni.WriteString("initial", "saved", LocalDateTimeText());
}

TVellumforgeProjectMeta::~TVellumforgeProjectMeta() = default;

uint32_t TVellumforgeProjectMeta::LogTag() const {
  // The tag is cached in a static shared by all instances, and it is atomic because several
  // threads may ask for it.
  static std::atomic<uint32_t> tag{0};
  return CachedLogTag(tag, "ProjectMeta");
}

void TVellumforgeProjectMeta::LoadFromStream(TStream& aStream) { IniLoadFromStream(fIni, aStream); }

void TVellumforgeProjectMeta::SaveToStream(TStream& aStream) {
  fIni.WriteInteger("current", "metaversion", cMetaVersion);
  fIni.WriteString("current", "vxversion", TSystemUtils::AppVersion());
  fIni.WriteString("current", "saved", LocalDateTimeText());
  IniSaveToStream(fIni, aStream);
}

// ---- the workers

TProjectThread::TProjectThread(TVellumforgeProject& aProject, const std::string& aName)
    : TProgressThreadEx(aName.empty() ? std::string("TProjectThread") : aName),
      fProject(aProject),
      fPreviousOnProgress(aProject.OnProgress()) {
  // The previous handler was stored in the initialiser list, before this replaces it. The project
  // must outlive the worker, which holds it by reference. Note that UpdateProgress takes the
  // percentage before the flag.
  fProject.SetOnProgress([this](TVellumforgeProject&, const std::string& aText, bool aFlag, int aPercent) {
    UpdateProgress(aText, aPercent, aFlag);
  });
}

TProjectThread::~TProjectThread() {
  // The thread must have stopped before the handler is put back, as the installed one refers to
  // this object and the running work may still call it.
  TerminateAndWait();
  fProject.SetOnProgress(fPreviousOnProgress);
}

// Both are told: the base class for the thread itself, and the project because the load checks its
// own flag and knows nothing of the thread.
void TProjectThread::Abort() {
  TProgressThreadEx::Abort();
  fProject.LoadAbort();
}

void TProjectLoadThread::Perform() { fProject.LoadFromFile(); }

// If SaveToFile raises, the store is not reached and fSaved keeps its earlier value.
void TProjectSaveThread::Perform() { fSaved.store(fProject.SaveToFile()); }

}  // namespace vf
