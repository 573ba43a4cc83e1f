// The controller's document operations: opening a font file, a collection
// member, a web font, a project or a source; a new project's names; saving
// the project; exporting sources and fonts; temporary test copies; and the
// two encoding conversions, which are recorded for undo.
//
// Workers run through the process-wide runner (the shell shows the modal
// progress dialog; without one a worker runs to its end on the calling
// thread). Test fonts go into a private folder made for each test (mode
// 0700, under the runtime folder), their files created with O_EXCL.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <new>
#include <random>
#include <unordered_set>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namerecords.h"
#include "fontdata/streamprimitives.h"
#include "font/palettes.h"
#include "foundation/appsettings.h"
#include "foundation/exceptionhandler.h"
#include "foundation/format.h"
#include "foundation/logging.h"
#include "foundation/snippets.h"
#include "foundation/stream.h"
#include "foundation/streamversions.h"
#include "foundation/systemutils.h"
#include "interchange/interchangeformats.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/testfolder.h"
#include "project/elementactions.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "sfnt/exportoptions.h"
#include "sfnt/collectionheader.h"
#include "sfnt/truetypecollection.h"
#include "sfnt/exportworkers.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "sfnt/webfontdemo.h"
#include "sfnt/woffdatatypes.h"
#include "sfnt/woffimport.h"
#include "tools/fonttools.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

// Each record pairs a lookup key with a text. GetSnippetText turns the record into a caption at
// the moment a worker is started or a message is shown.
inline constexpr TSnippetRec sLoadFontFile{"Dialogs.LoadFontFile", "Loading font"};
inline constexpr TSnippetRec sLoadFontProject{"Dialogs.LoadFontProject", "Loading font project"};
inline constexpr TSnippetRec sLoadDesignspace{"Dialogs.LoadDesignspace", "Loading designspace"};
inline constexpr TSnippetRec sLoadUFO{"Dialogs.LoadUFO", "Loading UFO"};
inline constexpr TSnippetRec sSaveFontProject{"Dialogs.SaveFontProject", "Saving font project"};
inline constexpr TSnippetRec sExportFontFile{"Dialogs.ExportFontFile", "Exporting font"};
inline constexpr TSnippetRec sExportUFO{"Dialogs.ExportUFO", "Exporting font as UFO"};
inline constexpr TSnippetRec sExportDesignspace{"Dialogs.ExportDesignspace", "Exporting font as designspace"};
inline constexpr TSnippetRec sExportGlyphsFile{"Dialogs.ExportGlyphsFile", "Exporting font as Glyphs"};
inline constexpr TSnippetRec sTestPrepareFont{"Dialogs.TestPrepareFont", "Preparing font for testing"};
inline constexpr TSnippetRec sImportGlyphsFile{"Dialogs.ImportGlyphsFile", "Importing glyphs file"};
inline constexpr TSnippetRec sImportGlyphsPackage{"Dialogs.ImportGlyphsPackage", "Importing glyphs package"};
inline constexpr TSnippetRec sImportGlyphsErrors{"Dialogs.ImportGlyphsErrors",
                                                 "The Glyphs source was opened, but parts of it have errors:"};

// Section names of the project's export settings. PreferredOutlineFormat spells "options.ttf" out,
// so a change of cSectionTTF has to be made there as well.
constexpr const char* cSectionOptions = "options";
constexpr const char* cSectionTTF = "options.ttf";
constexpr const char* cSectionWOFF = "options.woff";
// At most this many characters of the family name name a test font.
constexpr size_t cTestFamilyNameLength = 26;

// ClassifyPath's verdict on a path; LoadFontFromFile has one case for each value, so a new kind
// needs an entry in both.
enum class TFontFileKind : uint8_t {
  fkNotFound, fkUnknownFolder, fkPlainFont, fkProject, fkLegacyBackup, fkWOFF, fkUFO, fkDesignspace, fkGlyphsFile,
  fkGlyphsPackage
};

// Works byte by byte and keeps the length, which ExpandNamingTemplate relies on when it uses one
// index for both the lowered and the original text. The cast matters because std::tolower is
// undefined for negative char values.
std::string Lower(std::string aText) {
  for (char& c : aText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return aText;
}

// The dot is part of the result: "A.TTF" gives ".ttf", and a name without an extension gives an
// empty string.
std::string ExtensionOf(const std::filesystem::path& aPath) { return Lower(aPath.extension().string()); }

// A function-local static, built at first use, so a runner can be installed at any point of
// start-up. It is empty until SetProgressWorkerRunner is called, and RunProgressWorker tests for
// that.
TProgressWorkerRunner& Runner() {
  static TProgressWorkerRunner runner;
  return runner;
}

// One set of hooks for the whole process, whichever manager asks. A hook may be empty, so the
// callers here test it before they call it.
TFontDocumentHooks& Hooks() {
  static TFontDocumentHooks hooks;
  return hooks;
}

// Runs a worker on the calling thread's behalf: starts it and waits for its
// end (the wait keeps serving the worker's calls to the main thread).
void RunSynchronously(TProgressThreadEx& aWorker, TActionStatus& aStatus) {
  // Init comes before Start, and the finished state is read only after WaitFor has returned, when
  // the worker can no longer change it.
  aWorker.Init();
  aWorker.Start();
  aWorker.WaitFor();
  switch (aWorker.FinishedState()) {
    case TProgressThreadState::tfCompleted: aStatus.Success(); break;
    case TProgressThreadState::tfAbortedByUser: aStatus.Abort(); break;
    case TProgressThreadState::tfError:
      // An error without a text still has to end as a failure, so it becomes a plain Failed
      // instead of an error with an empty message.
      if (aWorker.FinishedText().empty())
        aStatus.Failed();
      else
        aStatus.Error(aWorker.FinishedText());
      break;
    // Leaves the status at arInit, neither success nor error; LoadFontFromCollection turns that
    // into a message.
    case TProgressThreadState::tfBusy: aStatus.Init(); break;
  }
}

// A worker the interchange formats or the font tools do not provide yet
// becomes an error status.
template <class F>
auto MakeWorker(F aMake, TActionStatus& aStatus) -> decltype(aMake()) {
  // Only the two "not available" exceptions are turned into a status; others pass through to the
  // caller. A null result means that aStatus holds the reason, so callers test the worker and
  // return at once.
  try {
    return aMake();
  } catch (const EInterchangeNotAvailable& e) {
    aStatus.Error(e.what());
  } catch (const EFontToolNotAvailable& e) {
    aStatus.Error(e.what());
  }
  return nullptr;
}

// Runs a source export worker under the progress dialog; true on success.
template <class F>
bool RunSourceExport(F aMake, const TSnippetRec& aCaption) {
  // The worker is made before anything is run, so a format that is not available ends here with
  // false and no progress dialog. aMake is called within this function, which lets the callers'
  // lambdas capture their locals by reference.
  TActionStatus status;
  auto worker = MakeWorker(aMake, status);
  if (!worker) return false;
  TTrueTypeFontManager::RunProgressWorker(*worker, GetSnippetText(aCaption), status);
  return status.IsSuccessful();
}

// Takes the full path, then the reason. LoadFontFromFileEx and NameOpenedFileInFailures share it,
// so a failure reads the same whether it was thrown here or reported by a worker.
constexpr const char* kCannotOpenFile = "Cannot open file %s. %s";

// Holds the file being opened in aSlot for the scope's length.
class TOpeningFile {
public:
  // fSaved copies the old content before the body overwrites the slot, so a nested opening hands
  // the outer path back when it ends.
  TOpeningFile(std::string& aSlot, const std::string& aFullPath) : fSlot(aSlot), fSaved(aSlot) { aSlot = aFullPath; }
  // Runs on an exception too, so a failed opening does not leave its path behind for the messages
  // of a later worker.
  ~TOpeningFile() { fSlot = fSaved; }
  TOpeningFile(const TOpeningFile&) = delete;
  TOpeningFile& operator=(const TOpeningFile&) = delete;

private:
  // A reference to the manager's own string, which must outlive this object.
  std::string& fSlot;
  std::string fSaved;
};

TFontFileKind ClassifyPath(const std::string& aFileName, std::string& aTarget) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path path(aFileName);
  aTarget = aFileName;
  // The overload with an error code does not throw for a missing or unreadable path. Such a status
  // is neither file nor folder and falls through to fkNotFound.
  const fs::file_status status = fs::status(path, error);
  if (fs::is_regular_file(status)) {
    const std::string ext = ExtensionOf(path);
    // The project test accepts .vfp and .bck; .bak is a different format and is handled further
    // down as a legacy backup.
    if (TTrueTypeFontManager::IsProjectFileName(aFileName)) return TFontFileKind::fkProject;
    if (ext == ".glyphs") return TFontFileKind::fkGlyphsFile;
    // A .plist stands for the folder around it. Only a folder ending in .glyphspackage is taken as
    // a package; with any other parent the file is treated as part of a UFO, and the importer has
    // to decide.
    if (ext == ".plist") {
      const fs::path folder = path.parent_path();
      aTarget = folder.string();
      return ExtensionOf(folder) == ".glyphspackage" ? TFontFileKind::fkGlyphsPackage : TFontFileKind::fkUFO;
    }
    if (ext == ".designspace") return TFontFileKind::fkDesignspace;
    if (ext == ".bak") return TFontFileKind::fkLegacyBackup;
    // Asked after the extensions above. What is left counts as a plain font, and it is the
    // importer that finds out whether it is one.
    if (IsWOFFFile(aFileName)) return TFontFileKind::fkWOFF;
    return TFontFileKind::fkPlainFont;
  }
  if (fs::is_directory(status)) {
    const std::string ext = ExtensionOf(path);
    // Both the extension and the marker file are needed: a folder "A.ufo" without metainfo.plist
    // ends as fkUnknownFolder.
    if (ext == ".ufo" && fs::is_regular_file(path / "metainfo.plist", error)) return TFontFileKind::fkUFO;
    if (ext == ".glyphspackage" && fs::is_regular_file(path / "fontinfo.plist", error))
      return TFontFileKind::fkGlyphsPackage;
    return TFontFileKind::fkUnknownFolder;
  }
  return TFontFileKind::fkNotFound;
}

std::string FullPath(const std::string& aFileName) {
  std::error_code error;
  // Falls back to the name as given when no absolute path can be formed. The clean-up is purely
  // textual, so the file need not exist: "/a/b/../c.ttf" becomes "/a/c.ttf".
  const std::filesystem::path full = std::filesystem::absolute(aFileName, error);
  return error ? aFileName : full.lexically_normal().string();
}

// Dereferences without a test, so the font must have a default instance.
TVarInstance& DefaultInstance(TFontContainer& aFont) { return *aFont.GetDefaultVarInstance(); }

// The font has colour layers or SVG colour documents.
bool HasColorGlyphs(const TFontContainer& aFont) {
  // Stops at the first glyph with colour. The test functions call it on the exporter's font, so
  // the answer describes the exported font.
  for (int32_t g = 0; g < aFont.Count(); ++g) {
    const TGlyphContainer* glyph = aFont.Items(g);
    if (glyph->HasColor() || glyph->ColorSVGDocument().Size() > 0) return true;
  }
  return false;
}

// The feature tags of the font's layout, in order.
TOpenTypeFeatureTagRecList ExportedFeatureTags(TFontContainer& aFont) {
  // Returned as a list of its own, because TestFontWOFF frees the worker, and with it the
  // exporter, before it uses the tags.
  TOpenTypeFeatureTagRecList tags;
  TOpenTypeFeatureList& features = aFont.GetFeatureSet().Features();
  for (int i = 0; i < features.Count(); ++i) tags.AddFeature(features[i]->fTag);
  return tags;
}

std::string Trim(const std::string& aText) {
  // Text made only of white space gives an empty string, which TestFontWOFF uses to move on to its
  // next choice of name. Once a first character is found the second search must succeed: for " Ab
  // " the positions are 1 and 2, so 2 - 1 + 1 = 2 characters are kept.
  const size_t first = aText.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return aText.substr(first, aText.find_last_not_of(" \t\r\n") - first + 1);
}

// The number of UTF-8 bytes that hold the first aCount characters.
std::string CutCharacters(const std::string& aText, size_t aCount) {
  // Returns the cut text itself. A lead byte counts as one character and the bytes of the form
  // 10xxxxxx after it are taken along, so no character is split: "néo" cut to 2 gives 3 bytes,
  // "né". Shorter text comes back whole.
  size_t bytes = 0, characters = 0;
  while (bytes < aText.size() && characters < aCount) {
    ++bytes;
    while (bytes < aText.size() && (static_cast<unsigned char>(aText[bytes]) & 0xC0) == 0x80) ++bytes;
    ++characters;
  }
  return aText.substr(0, bytes);
}

// Creates aName in the private folder with O_EXCL (refusing one that is
// there already) and closes it; the export then writes over it.
bool ClaimTestFile(const std::string& aName) {
  // Returns false for any failure, not just for an existing name; the callers then try another
  // number. Mode 0600 keeps the file readable by its owner alone.
  const int fd = CreateExclusiveFile(aName, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Seconds since 1904-01-01 for a Unix time.
int64_t OpenTypeDate(int64_t aUnixSeconds) { return aUnixSeconds + 2082844800LL; }

}  // namespace

// --- runner and hooks

void TTrueTypeFontManager::SetProgressWorkerRunner(TProgressWorkerRunner aRunner) { Runner() = std::move(aRunner); }

// Callers read aStatus and the worker's results directly after this call and then free the worker.
// An installed runner must therefore return only once the worker has ended, and must have filled
// aStatus by then.
void TTrueTypeFontManager::RunProgressWorker(TProgressThreadEx& aWorker, const std::string& aCaption,
                                             TActionStatus& aStatus) {
  if (Runner())
    Runner()(aWorker, aCaption, aStatus);
  else
    RunSynchronously(aWorker, aStatus);
}

// Replaces the whole set, so a hook that should stay has to be part of the new set as well.
void TTrueTypeFontManager::SetFontDocumentHooks(TFontDocumentHooks aHooks) { Hooks() = std::move(aHooks); }

const TFontDocumentHooks& TTrueTypeFontManager::FontDocumentHooks() { return Hooks(); }

// --- opening

void TTrueTypeFontManager::NameOpenedFileInFailures(TProgressThreadEx& aWorker) const {
  // Empty unless LoadFontFromFileEx or LoadFontFromCollection is on the stack; the worker's
  // messages are then left as they are.
  if (fOpeningFile.empty()) return;
  // The function holds its own copy of the path, so it does not depend on fOpeningFile, which
  // TOpeningFile resets.
  aWorker.SetFailureText([file = fOpeningFile](const std::string& aMessage) {
    // Avoids naming the file twice. For /a.ttf the message "Bad table" becomes "Cannot open file
    // /a.ttf. Bad table", while a message that already contains the path stays unchanged.
    return aMessage.find(file) != std::string::npos ? aMessage : SafeFormat(kCannotOpenFile, {file, aMessage});
  });
}

// Runs LoadFontFromFile and turns the standard exceptions it throws into an error status. Failures
// that a worker reports arrive in aStatus without passing through the handlers below.
void TTrueTypeFontManager::LoadFontFromFileEx(const std::string& aFileName, TActionStatus& aStatus) {
  const std::string full = FullPath(aFileName);
  // Set before the load so that every worker created inside it can name the file in its failures.
  const TOpeningFile opening(fOpeningFile, full);
  try {
    LoadFontFromFile(aFileName, aStatus);
  } catch (const FontExceptionComplete& e) {
    // These messages already name the file, as the two about masters in LoadFontFromFile do, so
    // they are used without the usual prefix.
    aStatus.Error(e.what());
  } catch (const FontException& e) {
    aStatus.Error(Format(kCannotOpenFile, {full, std::string(e.what())}));
  } catch (const std::bad_alloc&) {
    // Uses a fixed text, since what() of bad_alloc says nothing useful to the person opening the
    // file.
    aStatus.Error(Format(kCannotOpenFile, {full, std::string(kOutOfMemoryText)}));
  } catch (const EReadError&) {
    aStatus.Error(Format("Cannot read font data from file %s.", {full}));
  } catch (const std::exception&) {
    // The last and widest handler, so it must stay below the others. Whatever is not a recognised
    // kind of failure is reported as a file that is no font.
    aStatus.Error(Format("%s cannot be identified as a font file.", {full}));
  }
}

void TTrueTypeFontManager::LoadFontFromFile(const std::string& aFileName, TActionStatus& aStatus) {
  TExceptionHandler::StoreInfo("FileOpen.Font", aFileName);
  // Resets the status, so that the test after the switch sees only what this load reported.
  aStatus.Init();
  std::string target;
  const TFontFileKind kind = ClassifyPath(aFileName, target);
  // State and name are set before loading. The project loader is given nothing but fProject, so
  // the name must be there already; and OpenFontDocument later reads the state to tell a project
  // from a font.
  fProject->SetState(TVXProjectState::psProjectFromFont);
  fProject->SetFileName(aFileName);
  switch (kind) {
    case TFontFileKind::fkNotFound: aStatus.Error(Format("File not found: %s", {aFileName})); break;
    case TFontFileKind::fkUnknownFolder:
      aStatus.Error(Format("%s cannot be identified as a font folder.", {aFileName}));
      break;
    case TFontFileKind::fkUFO: ImportFontFromUfo(target, aStatus); break;
    case TFontFileKind::fkPlainFont: {
      TMemoryStream stream;
      // The whole file is read first. The stream is local to this case and outlives the worker,
      // which has ended when LoadFontFromStreamEx returns.
      stream.LoadFromFile(aFileName);
      LoadFontFromStreamEx(stream, aStatus);
      break;
    }
    case TFontFileKind::fkProject: LoadFontFromProject(aStatus); break;
    case TFontFileKind::fkLegacyBackup: {
      TMemoryStream stream;
      stream.LoadFromFile(aFileName);
      // Four skipped bytes and a four-byte offset make up the 8 bytes that must be present before
      // anything is read.
      if (stream.Size() < 8) RaiseError("The backup file is too short.");
      stream.SetPosition(4);
      const uint32_t offset = static_cast<uint32_t>(ReadInteger(stream));
      // The offset has to lie behind those 8 bytes and before the end. Comparing as 64-bit numbers
      // keeps a value above 0x7FFFFFFF positive, so it fails the size test instead of looking
      // negative.
      if (int64_t{offset} < 8 || int64_t{offset} >= stream.Size())
        RaiseError("The backup's font data offset %d lies outside the file.", {static_cast<int64_t>(offset)});
      // The font's table offsets count from its own start.
      TMemoryStream font;
      // With a file of 1000 bytes and an offset of 200, the last 800 bytes become a stream whose
      // position 0 is the font's first byte.
      stream.SetPosition(offset);
      font.CopyFrom(stream, stream.Size() - offset);
      font.SetPosition(0);
      LoadFontFromStreamEx(font, aStatus);
      break;
    }
    case TFontFileKind::fkWOFF: ImportFontFromWoff(aFileName, aStatus); break;
    case TFontFileKind::fkDesignspace: ImportFontFromDesignSpace(aFileName, aStatus); break;
    case TFontFileKind::fkGlyphsFile: ImportFontFromGlyphs(aFileName, aStatus); break;
    case TFontFileKind::fkGlyphsPackage: ImportFontFromGlyphsPackage(target, aStatus); break;
  }
  // An aborted or failed load stops here and keeps the status it has; the checks and the renaming
  // below are for a finished load.
  if (aStatus.fResult != TActionResult::arSucceeded) return;
  TFontMasters& masters = fFontContainer->FontMasters();
  // A font without a master, or without a default one, is refused by exception although the status
  // already says success. Code that calls this method directly has to expect that.
  if (masters.Count() == 0) throw FontExceptionComplete(Format("%s has no masters.", {aFileName}));
  if (!masters.DefaultMaster()) throw FontExceptionComplete(Format("%s has no default master.", {aFileName}));
  // The importers write export settings and names, and these changes must not make a freshly
  // opened font look edited.
  fProject->ClearDirtyAfterLoad();
  SetFilename(aFileName);
}

void TTrueTypeFontManager::LoadFontFromCollection(const std::string& aFileName, int32_t aIndex,
                                                  TActionStatus& aStatus) {
  const std::string full = FullPath(aFileName);
  const TOpeningFile opening(fOpeningFile, full);
  try {
    TMemoryStream stream;
    stream.LoadFromFile(aFileName);
    LoadFontFromCollectionStream(stream, aIndex, aStatus);
    // The stream loader returns with the status still at arInit when the data is no collection or
    // has no members. Here that silence becomes an error with the index and the path.
    if (aStatus.fResult == TActionResult::arInit) {
      aStatus.Error(Format("Failed to load font %d from collection %s.", {aIndex, full}));
    } else if (aStatus.IsSuccessful()) {
      // State and name are set after the load, and only when it succeeded.
      fProject->SetState(TVXProjectState::psProjectFromFont);
      fProject->SetFileName(aFileName);
    }
  } catch (const std::exception&) {
    // Every standard exception, a cut table or a bad offset among them, ends in this one message.
    aStatus.Error(Format("%s cannot be identified as a font collection file.", {full}));
  }
}

TActionStatus TTrueTypeFontManager::OpenFontDocument(const std::string& aFileName, int32_t aIndex,
                                                     std::vector<std::unique_ptr<TTrueTypeFontManager>>& aManagers,
                                                     bool& aIsProject) {
  TActionStatus outcome;
  // A negative aIndex asks for all members of a collection, any other value for that one. Loaded
  // managers are appended to aManagers, one for each font, and the caller owns them.
  aIsProject = false;
  int count = 0;
  if (TTrueTypeCollection::IsValidTrueTypeCollection(aFileName, count)) {
    // Every member counts from 0 to count - 1; the collection is open when
    // any of them loaded, whatever became of the others. Opening them all
    // opens each font once: a member whose offset table another member has
    // already given is the same font. Past kMaxCollectionMembersOpened the
    // rest stay closed (each can be opened by its index).
    const int32_t first = aIndex < 0 ? 0 : aIndex;
    // With three members, -1 gives the range 0 to 2, and 1 gives just member 1. An index past the
    // end is not checked here; LoadFontFromCollectionStream rejects it.
    const int32_t last = aIndex < 0 ? count - 1 : aIndex;
    std::vector<uint32_t> offsets;
    // The offsets serve only to find repeated members, so a request for a single member does
    // without them.
    if (aIndex < 0) {
      TFileStream file(aFileName, TFileMode::fmOpenRead);
      TFontCollectionHeader header;
      header.LoadFromStream(file);
      for (int i = 0; i < header.Count(); ++i) offsets.push_back(header.Offset(i));
    }
    std::unordered_set<uint32_t> opened;
    TActionStatus lastFailure;
    for (int32_t member = first; member <= last; ++member) {
      if (aIndex < 0) {
        // insert reports false for an offset already seen. With the offsets 32, 32 and 900,
        // members 0 and 2 are opened and member 1 is skipped.
        if (!opened.insert(offsets[static_cast<size_t>(member)]).second) continue;
        // Counts distinct fonts, the current one included, so the loop ends at the first font
        // beyond the limit and repeated members do not use it up.
        if (static_cast<int>(opened.size()) > kMaxCollectionMembersOpened) {
          TLogCollector::LogWarning("%s: only the first %d of its fonts are opened",
                                    {aFileName, kMaxCollectionMembersOpened});
          break;
        }
      }
      auto manager = std::make_unique<TTrueTypeFontManager>();
      // A fresh status for each member keeps the failure of one from colouring the next.
      TActionStatus status;
      manager->LoadFontFromCollection(aFileName, member, status);
      if (status.IsSuccessful()) {
        aManagers.push_back(std::move(manager));
        continue;
      }
      lastFailure = status;
      // Cancelling ends the whole run, while any other failure only skips its member.
      if (status.fResult == TActionResult::arCancelled) break;
    }
    // A cancelled run is reported as aborted even when earlier members were loaded; those stay in
    // aManagers. The next test looks at the whole list, so the caller should pass in an empty one.
    if (lastFailure.fResult == TActionResult::arCancelled)
      outcome.Abort();
    else if (!aManagers.empty())
      outcome.Success();
    else
      outcome = lastFailure;
    return outcome;
  }
  auto manager = std::make_unique<TTrueTypeFontManager>();
  manager->LoadFontFromFileEx(aFileName, outcome);
  if (outcome.IsSuccessful()) {
    // LoadFontFromFile starts every load as psProjectFromFont, so a different state afterwards
    // means that the project loader has changed it.
    aIsProject = manager->Project().State() != TVXProjectState::psProjectFromFont;
    aManagers.push_back(std::move(manager));
  }
  return outcome;
}

void TTrueTypeFontManager::LoadFontFromCollectionStream(TStream& aStream, int32_t aIndex, TActionStatus& aStatus) {
  // Returning while the status is still at arInit is this method's way to say "not a usable
  // collection"; LoadFontFromCollection relies on it.
  aStatus.Init();
  aStream.SetPosition(0);
  // The header is 12 bytes long: tag, version and member count, 4 bytes each.
  if (aStream.Size() < 12) return;
  if (ReadBigEndianCardinal(aStream) != 0x74746366) return;  // 'ttcf'
  const uint32_t version = ReadBigEndianCardinal(aStream);
  if (version != 0x00010000 && version != 0x00020000) return;
  const uint32_t count = ReadBigEndianCardinal(aStream);
  if (count == 0) return;
  // With 3 members the valid indexes are 0 to 2. The test for negative values comes first, so the
  // cast only sees values it keeps.
  if (aIndex < 0 || static_cast<uint32_t>(aIndex) >= count) {
    aStatus.Error(Format("Font collection index out of bounds %d", {aIndex}));
    return;
  }
  // The offsets follow the 12-byte header, 4 bytes each: member 2 has its entry at 12 + 4 * 2 =
  // 20, so the stream must hold at least 24 bytes. The 64-bit arithmetic cannot overflow for a
  // large index.
  const int64_t entry = 12 + int64_t{4} * aIndex;
  if (entry + 4 > aStream.Size()) RaiseError("The collection's table of member offsets is cut short.");
  aStream.SetPosition(entry);
  const uint32_t offset = ReadBigEndianCardinal(aStream);
  // A member begins with a 12-byte header of its own, which has to fit into the file. Adding in 64
  // bits keeps an offset near the 32-bit limit from wrapping round to a small one.
  if (int64_t{offset} + 12 > aStream.Size())
    RaiseError("The offset %d of collection member %d lies outside the file.", {int64_t{offset}, aIndex});
  fFontIndex = aIndex;
  // The importer reads the member from the whole collection, whose table
  // offsets count from the file's start.
  aStream.SetPosition(0);
  TActionStatus status;
  const bool fixAlways = AppSettings().FontOpenFriendlyGlyphNames;
  auto worker = TThreadEx::New<TFontLoadThread>(aStream, fixAlways ? TFixGlyphNames::fgnAlways : TFixGlyphNames::fgnAuto,
                                                *fFontContainer, aIndex);
  // The collection's bytes were read for this one member.
  worker->OpenTypeImporter().ReleaseStreamAfterTables = true;
  // Must come before the run, because the worker uses this text when it fails.
  NameOpenedFileInFailures(*worker);
  RunProgressWorker(*worker, GetSnippetText(sLoadFontFile), aStatus);
  if (!aStatus.IsSuccessful()) return;
  // The importer belongs to the worker, so everything wanted from it has to be copied before this
  // method returns.
  const TOpenTypeImporter& importer = worker->OpenTypeImporter();
  KeepImporterReport(importer);
  SetExportKeysAfterLoad(importer.HasPostscriptNames(), importer.LegacyKern(), importer.FontWasCFF(),
                         importer.FontTableCOLR(), importer.FontTableSVG(), importer.FontTableCPAL());
}

// The common path of plain fonts, legacy backups and unpacked web fonts. The importer may release
// the stream once the tables are read, so a caller must not use its content afterwards.
void TTrueTypeFontManager::LoadFontFromStreamEx(TStream& aStream, TActionStatus& aStatus) {
  const bool fixAlways = AppSettings().FontOpenFriendlyGlyphNames;
  auto worker = TThreadEx::New<TFontLoadThread>(aStream, fixAlways ? TFixGlyphNames::fgnAlways : TFixGlyphNames::fgnAuto,
                                                *fFontContainer);
  // Every caller reads the file into a stream of its own for this load.
  worker->OpenTypeImporter().ReleaseStreamAfterTables = true;
  NameOpenedFileInFailures(*worker);
  RunProgressWorker(*worker, GetSnippetText(sLoadFontFile), aStatus);
  if (!aStatus.IsSuccessful()) return;
  const TOpenTypeImporter& importer = worker->OpenTypeImporter();
  KeepImporterReport(importer);
  SetExportKeysAfterLoad(importer.HasPostscriptNames(), importer.LegacyKern(), importer.FontWasCFF(),
                         importer.FontTableCOLR(), importer.FontTableSVG(), importer.FontTableCPAL());
}

void TTrueTypeFontManager::KeepImporterReport(const TOpenTypeImporter& aImporter) {
  // Cleared first, so that a second load into the same manager does not add to the old list. Tags
  // and warnings are copied because the importer goes away with its worker.
  fLoadedTableTags.clear();
  for (int i = 0; i < aImporter.FontTables().Count(); ++i)
    fLoadedTableTags.push_back(aImporter.FontTables().Get(i)->TableTag().ToString());
  fLoadWarnings = aImporter.Warnings();
}

void TTrueTypeFontManager::SetExportKeysAfterLoad(bool aHadPostscriptNames, bool aLegacyKern, bool aWasCFF,
                                                  bool aHasCOLR, bool aHasSVG, bool aHasCPAL) {
  TMemIniFileEx& ini = fProject->ExportSettings();
  // The writes are bundled and closed without a notification, so filling in the defaults of a
  // loaded font does not count as an edit.
  ini.BeginUpdate();
  ini.WriteInteger(cSectionTTF, "contours", 0);
  ini.WriteInteger(cSectionWOFF, "contours", 0);
  // This key and the kerning key are written to the desktop section alone, and only when the
  // loaded font differs from the default case.
  if (!aHadPostscriptNames) ini.WriteInteger(cSectionTTF, "psnames", 0);
  if (aLegacyKern) ini.WriteInteger(cSectionTTF, "kerning", 1);
  // Value 1 stands for cubic outlines, as PreferredOutlineFormat reads it; 0 or a missing key
  // stands for quadratic ones.
  if (aWasCFF) {
    ini.WriteInteger(cSectionTTF, "outlinefmt", 1);
    ini.WriteInteger(cSectionWOFF, "outlinefmt", 1);
  }
  int color = 0;
  // COLR takes precedence over SVG. COLR with SVG gives 1, SVG with CPAL gives 3, SVG alone gives
  // 2, and CPAL alone leaves 0, in which case no key is written.
  if (aHasCOLR)
    color = 1;
  else if (aHasSVG)
    color = aHasCPAL ? 3 : 2;
  if (color != 0) {
    ini.WriteInteger(cSectionTTF, "color", color);
    ini.WriteInteger(cSectionWOFF, "color", color);
  }
  ini.EndUpdateNoNotify();
  fProject->ClearDirtyAfterLoad();
}

void TTrueTypeFontManager::LoadFontFromStream(TStream& aStream, TBezierCurve aConvertTo, bool aIncludeOutlines) {
  // Imports on the calling thread, without a worker or a status, so failures reach the caller as
  // exceptions. Both ways out close the update, or the container would stay locked in it.
  fFontContainer->BeginUpdate();
  try {
    TOpenTypeImporter importer(*fFontContainer);
    // Set to fgnAlways here whatever the application setting says, unlike in the worker-based
    // loads.
    importer.FixGlyphNames = TFixGlyphNames::fgnAlways;
    importer.ImportFromStream(aStream, TImportContext::Normal);
    // Empties the outlines of every layer but keeps the glyphs and the layers themselves.
    if (!aIncludeOutlines)
      for (int32_t g = 0; g < fFontContainer->Count(); ++g) {
        TGlyphLayers& layers = fFontContainer->Items(g)->Layers();
        for (int32_t l = 0; l < layers.Count(); ++l)
          layers.Items(l).Outline().Clear();
      }
  } catch (...) {
    fFontContainer->EndUpdate(true);
    throw;
  }
  fFontContainer->EndUpdate(true);
  // Only bcCubicCFF converts the font; for any other value the outlines stay as imported and the
  // hinting keys are written instead.
  if (aConvertTo == TBezierCurve::bcCubicCFF) {
    ForceFont(aConvertTo);
  } else {
    TMemIniFileEx& ini = fProject->ExportSettings();
    ini.BeginUpdate();
    ini.WriteInteger(cSectionTTF, "hinting", 1);
    ini.WriteInteger(cSectionWOFF, "hinting", 1);
    ini.EndUpdateNoNotify();
  }
  fProject->ClearDirtyAfterLoad();
}

// The argument is ignored: the result is always a cubic font of 1000 units per em with a fixed set
// of metrics.
void TTrueTypeFontManager::ForceFont(TBezierCurve) {
  TFontContainer& font = *fFontContainer;
  // Kept before the next line overwrites it, because the scale below is derived from the old size.
  const int32_t unitsPerEm = font.GlobalMetrics().fUnitsPerEm;
  font.GlobalMetrics().fUnitsPerEm = 1000;
  font.BeginUpdate();
  try {
    font.ForceCubicBezierCurves();
  } catch (...) {
    font.EndUpdate(true);
    throw;
  }
  font.EndUpdate(true);
  // Skips the scaling for a size of zero or less, which would break the division. A font of 2048
  // units gets 100000 / 2048 = 48.828125 percent, so a height of 2048 becomes 1000.
  if (unitsPerEm > 0) {
    const double percent = 100000.0 / unitsPerEm;
    std::unique_ptr<TTransformFeatureOutlineScale> transform = FontTools().NewOutlineScaleTransform();
    transform->SetAroundType(2);
    transform->SetAroundPoint({0, 0});
    transform->SetHorizontal(percent);
    transform->SetVertical(percent);
    // A second update bracket, since the one around the curve conversion is already closed; it too
    // has to be closed on both ways out.
    font.BeginUpdate();
    try {
      for (int32_t g = 0; g < font.Count(); ++g) transform->Perform(font, g);
    } catch (...) {
      font.EndUpdate(true);
      throw;
    }
    font.EndUpdate(true);
  }
  // These values are set outright and not scaled from the old ones. They fit the new em: 750 above
  // and 250 below the baseline add up to 1000. Only the default master is changed.
  if (TFontMaster* master = font.FontMasters().DefaultMaster()) {
    TVariationMetrics& m = master->Metrics();
    m.f_hasc = 750, m.f_hdsc = -250, m.f_hlgp = 0, m.f_xhgt = 450, m.f_cpht = 680, m.f_hcla = 800,
    m.f_hcld = -200, m.f_stro = 250, m.f_strs = 50, m.f_sbxs = 700, m.f_sbys = 650, m.f_sbxo = 0,
    m.f_sbyo = 140, m.f_spxs = 700, m.f_spys = 650, m.f_spxo = 100, m.f_spyo = 350, m.f_undo = -75,
    m.f_unds = 50;
    // The same ascender, descender and line gap as f_hasc, f_hdsc and f_hlgp above; change both
    // places together.
    master->MetricsEx().fAscender = 750;
    master->MetricsEx().fDescender = -250;
    master->MetricsEx().fLineGap = 0;
  }
  // Makes the exports agree with the curves just made, cubic in both sections.
  TMemIniFileEx& ini = fProject->ExportSettings();
  ini.BeginUpdate();
  ini.WriteInteger(cSectionTTF, "outlinefmt", 1);
  ini.WriteInteger(cSectionWOFF, "outlinefmt", 1);
  ini.EndUpdateNoNotify();
}

void TTrueTypeFontManager::LoadFontFromProject(TActionStatus& aStatus) {
  // The worker takes the file name from the project, where LoadFontFromFile has put it. No export
  // keys are written here, unlike after a font import.
  auto worker = TThreadEx::New<TProjectLoadThread>(*fProject);
  NameOpenedFileInFailures(*worker);
  RunProgressWorker(*worker, GetSnippetText(sLoadFontProject), aStatus);
}

// --- sources

void TTrueTypeFontManager::ImportFontFromUfo(const std::string& aFolder, TActionStatus& aStatus) {
  // When no worker can be made, MakeWorker has already put the reason into aStatus.
  auto worker = MakeWorker([&] { return InterchangeFormats().NewUFOImporterThread(*fFontContainer, aFolder); },
                           aStatus);
  if (!worker) return;
  NameOpenedFileInFailures(*worker);
  RunProgressWorker(*worker, GetSnippetText(sLoadUFO), aStatus);
  if (!aStatus.IsSuccessful()) return;
  fLoadWarnings = worker->fWarnings;
  // Replaces the name that LoadFontFromFile set, which may have been the path of a .plist inside
  // the folder, with one formed from the imported font.
  fProject->SetFileName(fFontContainer->CalcFileName() + ".ufo");
  CheckAutoMetricsExportFlag();
  if (worker->fFontWasCFF) {
    TMemIniFileEx& ini = fProject->ExportSettings();
    ini.BeginUpdate();
    ini.WriteInteger(cSectionTTF, "outlinefmt", 1);
    ini.WriteInteger(cSectionWOFF, "outlinefmt", 1);
    ini.EndUpdateNoNotify();
  }
}

void TTrueTypeFontManager::ImportFontFromDesignSpace(const std::string& aFileName, TActionStatus& aStatus) {
  auto worker = MakeWorker(
      [&] { return InterchangeFormats().NewDesignSpaceImporterThread(*fFontContainer, aFileName); }, aStatus);
  if (!worker) return;
  // As in the other imports, the worker's warnings are copied after a successful run and before
  // the worker is freed.
  NameOpenedFileInFailures(*worker);
  RunProgressWorker(*worker, GetSnippetText(sLoadDesignspace), aStatus);
  if (!aStatus.IsSuccessful()) return;
  fLoadWarnings = worker->fWarnings;
  CheckAutoMetricsExportFlag();
}

void TTrueTypeFontManager::ImportFontFromGlyphs(const std::string& aFileName, TActionStatus& aStatus) {
  ImportFontFromGlyphsGeneric(GetSnippetText(sImportGlyphsFile), false, aStatus, aFileName);
}

void TTrueTypeFontManager::ImportFontFromGlyphsPackage(const std::string& aFolder, TActionStatus& aStatus) {
  ImportFontFromGlyphsGeneric(GetSnippetText(sImportGlyphsPackage), true, aStatus, aFolder);
}

void TTrueTypeFontManager::ImportFontFromGlyphsGeneric(const std::string& aCaption, bool aPackage,
                                                       TActionStatus& aStatus, const std::string& aSource) {
  auto worker = MakeWorker([&] { return InterchangeFormats().NewGlyphsCompilerThread(*fFontContainer); }, aStatus);
  if (!worker) return;
  // aSource is a single file or a package folder; aPackage tells the worker which of the two to
  // expect.
  worker->fSource = aSource;
  worker->fAsPackage = aPackage;
  // The errors of a source that still imports (feature code that does not
  // compile) are shown together once the import has ended.
  std::vector<std::string> errors;
  // The handler refers to the local list, which is read only after RunProgressWorker has returned
  // and the worker has ended.
  worker->OnMessage = [&errors](TCompilerMessageKind aKind, const std::string& aText, uint32_t aLine,
                                uint32_t aColumn) {
    // Messages of other kinds are dropped, so fLoadWarnings holds errors alone.
    if (aKind == TCompilerMessageKind::cmkError) errors.push_back(CompilerMessageText(aKind, aText, aLine, aColumn));
  };
  NameOpenedFileInFailures(*worker);
  RunProgressWorker(*worker, aCaption, aStatus);
  if (!aStatus.IsSuccessful()) return;
  fLoadWarnings = errors;
  // Without the hook the errors are still kept in fLoadWarnings. With it they appear in one
  // message, one line each below the heading.
  if (!errors.empty() && Hooks().fShowError) {
    std::string text = GetSnippetText(sImportGlyphsErrors);
    for (const std::string& error : errors) text += "\n" + error;
    Hooks().fShowError(text);
  }
  TMemIniFileEx& ini = fProject->ExportSettings();
  ini.BeginUpdate();
  ini.WriteInteger(cSectionTTF, "contours", 0);
  ini.WriteInteger(cSectionWOFF, "contours", 0);
  // Tested before InitPalette runs, so the color key depends on the palettes that the source
  // itself brought along.
  if (fFontContainer->Palettes().Count() > 0) {
    ini.WriteInteger(cSectionTTF, "color", 3);
    ini.WriteInteger(cSectionWOFF, "color", 3);
  } else {
    fFontContainer->InitPalette();
  }
  ini.EndUpdateNoNotify();
}

void TTrueTypeFontManager::ImportFontFromWoff(const std::string& aFileName, TActionStatus& aStatus) {
  aStatus.Init();
  // Declared outside the try block because the unpacked font is needed after the reader is gone.
  TMemoryStream sfnt;
  try {
    TWOFFImporter reader;
    reader.LoadWOFFFromFile(aFileName);
    reader.SaveTTFToStream(sfnt);
  } catch (const EWOFFException& e) {
    // Changed to FontException so that LoadFontFromFileEx quotes the reason next to the path.
    throw FontException(e.what());
  }
  // Back to the start, since writing has left the position at the end and the importer reads from
  // the beginning.
  sfnt.SetPosition(0);
  LoadFontFromStreamEx(sfnt, aStatus);
}

void TTrueTypeFontManager::CheckAutoMetricsExportFlag() {
  TFontMaster* master = fFontContainer->FontMasters().DefaultMaster();
  // Both sizes must be zero for the flag to be written. A font with f_sbxs 0 but f_spxs 650
  // already has values of its own and is left alone.
  if (!master || master->Metrics().f_sbxs != 0 || master->Metrics().f_spxs != 0) return;
  TMemIniFileEx& ini = fProject->ExportSettings();
  ini.BeginUpdate();
  ini.WriteBool(cSectionOptions, "autometrics", true);
  ini.EndUpdateNoNotify();
}

// --- a new project

void TTrueTypeFontManager::InitializeNewProjectProperties(const std::string& aDefaultName,
                                                          TFontSubfamilyStyle aFontSubfamily) {
  TFontContainer& font = *fFontContainer;
  TGlobalMetrics& metrics = font.GlobalMetrics();
  const std::time_t now = std::time(nullptr);
  // localtime_r fills a structure owned by the caller, so other threads using the time functions
  // cannot disturb it. tm_year counts from 1900, so 125 gives "2025".
  std::tm local{};
  localtime_r(&now, &local);
  const std::string year = std::to_string(local.tm_year + 1900);

  // The family name stays without the style, which goes only into the file names. For "Sample" in
  // bold the family is "Sample" and the files are "Sample Bold.vfp" and "Sample Bold.ttf".
  metrics.fFontName.SetDefaultName(aDefaultName);
  std::string baseName = aDefaultName;
  switch (aFontSubfamily) {
    case TFontSubfamilyStyle::fsfsItalic: baseName += " Italic"; break;
    case TFontSubfamilyStyle::fsfsBold: baseName += " Bold"; break;
    case TFontSubfamilyStyle::fsfsBoldItalic: baseName += " Bold Italic"; break;
    default: break;
  }
  // The project's name reaches the controller's through its change event:
  // the project is named first, so the controller keeps the font's name.
  fProject->SetFileName(baseName + ".vfp");
  SetFilename(baseName + ".ttf");
  // Both dates get the same value. The shift is 66 years with 17 leap days, 24107 days of 86400
  // seconds, so Unix time 0 becomes 2082844800.
  metrics.fCreated = metrics.fModified = OpenTypeDate(static_cast<int64_t>(now));
  // A 16.16 fixed-point number: 0x10000 is 65536 / 65536, revision 1.0.
  metrics.fFontRevision = TFixedRec::FromRaw(0x10000);

  TVarInstance& instance = DefaultInstance(font);
  // With the full font name removed, TestFontWOFF builds its display name from the family and
  // style names.
  instance.StyleName().ClearNonDefault();
  instance.NameFullFontName().DeleteName(DefaultNameLanguage);
  instance.NameVersion().DeleteName(DefaultNameLanguage);
  instance.NameUniqueFontID().DeleteName(DefaultNameLanguage);
  instance.NamePostScript().DeleteName(DefaultNameLanguage);

  const TAppSettings& settings = AppSettings();
  auto expand = [&](const std::string& aTemplate) {
    return ExpandNamingTemplate(aTemplate, aDefaultName, year);
  };
  // Each text is written only when its own setting is on; otherwise the name keeps the value it
  // had.
  if (settings.DefaultNamingCopyrightIncluded)
    metrics.fNameCopyright.SetDefaultName(expand(settings.DefaultNamingCopyrightText));
  if (settings.DefaultNamingTrademarkIncluded)
    metrics.fNameTrademark.SetDefaultName(expand(settings.DefaultNamingTrademarkText));
  if (settings.DefaultNamingFontDesignerIncluded)
    metrics.fNameDesigner.SetDefaultName(expand(settings.DefaultNamingFontDesignerText));
  if (settings.DefaultNamingFontDesignerLinkIncluded)
    metrics.fNameDesignerURL.SetDefaultName(expand(settings.DefaultNamingFontDesignerLinkText));
  if (settings.DefaultNamingLicenseAgreementIncluded)
    metrics.fNameLicense.SetDefaultName(expand(settings.DefaultNamingLicenseAgreementText));
  if (settings.DefaultNamingLicenseAgreementLinkIncluded)
    metrics.fNameLicenseURL.SetDefaultName(expand(settings.DefaultNamingLicenseAgreementLinkText));
  metrics.fNameDescription.SetDefaultName("This font was created using " + TSystemUtils::AppNameVersion() +
                                          " (vellumforge.quillstone.example)");
  // The embedding permissions follow the setting.
  metrics.fFontEmbedding = NewProjectEmbedding(settings.DefaultPersFontEmbeddingItemIndex);
}

int32_t TTrueTypeFontManager::NewProjectEmbedding(int32_t aSettingItemIndex) {
  // Each result is zero or a single bit, in the manner of OpenType's fsType field: item 1 gives 8,
  // item 2 gives 4, item 3 gives 2. An index outside 1 to 3 gives 0.
  switch (aSettingItemIndex) {
    case 1: return 8;
    case 2: return 4;
    case 3: return 2;
    default: return 0;
  }
}

std::string TTrueTypeFontManager::ExpandNamingTemplate(const std::string& aTemplate, const std::string& aFamily,
                                                       const std::string& aYear) {
  std::string result;
  // The lowered copy is used only for matching, while the output is taken from the original, so
  // the case of ordinary text is kept.
  const std::string lower = Lower(aTemplate);
  size_t i = 0;
  while (i < aTemplate.size()) {
    // The placeholders are 13 and 6 characters long, and those lengths must follow any change of
    // the words. "(c) <YEAR> <Font Family>" with "Sample" and "2025" gives "(c) 2025 Sample".
    // Inserted text is not scanned again, so a family name containing "<year>" stays as it is.
    if (lower.compare(i, 13, "<font family>") == 0) {
      result += aFamily;
      i += 13;
    } else if (lower.compare(i, 6, "<year>") == 0) {
      result += aYear;
      i += 6;
    } else {
      result += aTemplate[i++];
    }
  }
  return result;
}

// --- saving and exporting

bool TTrueTypeFontManager::SaveFontToProject(bool aCreateBackup) {
  // The backup has to come first, while the file on disk still holds the previous state.
  if (aCreateBackup) fProject->CreateBackup();
  TActionStatus status;
  auto worker = TThreadEx::New<TProjectSaveThread>(*fProject);
  RunProgressWorker(*worker, GetSnippetText(sSaveFontProject), status);
  if (!status.IsSuccessful()) return false;
  // Reached only after a successful save; after a failure the project still counts as modified.
  fUndoRedoRepeat->ClearModifiedProperty();
  return true;
}

// Unlike the designspace and Glyphs exports below, this one names the master to write, the default
// one.
bool TTrueTypeFontManager::SaveFontToUFO(const std::string& aFolder) {
  return RunSourceExport(
      [&] {
        return InterchangeFormats().NewUFOExportThread(*fFontContainer, aFolder, &fProject->ExportSettings(),
                                                       fFontContainer->FontMasters().DefaultMaster());
      },
      sExportUFO);
}

bool TTrueTypeFontManager::SaveFontToDesignspace(const std::string& aFolder) {
  return RunSourceExport(
      [&] { return InterchangeFormats().NewDesignspaceExportThread(*fFontContainer, aFolder, &fProject->ExportSettings()); },
      sExportDesignspace);
}

bool TTrueTypeFontManager::SaveFontToGlyphs(const std::string& aFileName) {
  return RunSourceExport(
      [&] { return InterchangeFormats().NewGlyphsExportThread(*fFontContainer, aFileName, &fProject->ExportSettings()); },
      sExportGlyphsFile);
}

void TTrueTypeFontManager::CheckHinting(const TAbstractFontExportThread& aWorker) const {
  // Without an fAskYesNo hook the answer is no, so an export without a user interface does not
  // wait for a reply.
  aWorker.CheckStatus(
      [](const std::string& aQuestion) {
        return Hooks().fAskYesNo && Hooks().fAskYesNo(aQuestion) ? TMsgDlgBtn::mbYes : TMsgDlgBtn::mbNo;
      },
      [](const std::string& aAddress) {
        if (Hooks().fOpenAddress) Hooks().fOpenAddress(aAddress);
      });
}

bool TTrueTypeFontManager::RunFontExport(bool aWeb) {
  TActionStatus status;
  // Held by the common base class, so one path serves both exports, which differ only in the
  // worker made here.
  std::unique_ptr<TAbstractFontExportThread> worker;
  if (aWeb)
    worker = TThreadEx::New<TWoffExportThread>(*fFontContainer, &fProject->ExportSettings());
  else
    worker = TThreadEx::New<TTrueTypeFontExportThread>(*fFontContainer, &fProject->ExportSettings());
  // Emptied before the run, so that a failed export does not leave the file list of an earlier
  // one.
  fLastExportedFiles.clear();
  RunProgressWorker(*worker, GetSnippetText(sExportFontFile), status);
  if (!status.IsSuccessful()) return false;
  // Copied while the worker, and the exporter in it, still exists.
  fLastExportedFiles = worker->Exporter().WrittenFiles();
  CheckHinting(*worker);
  return true;
}

bool TTrueTypeFontManager::ExportFontDesktop() { return RunFontExport(false); }

bool TTrueTypeFontManager::ExportFontWoff() { return RunFontExport(true); }

// --- testing and installing

TActionStatus TTrueTypeFontManager::TestFontDesktop() {
  TActionStatus status;
  // At most 26 characters of the name are kept, and a number from 10000 up is added below: 26 + 5
  // = 31 characters while the number has five digits.
  const std::string family = CutCharacters(fFontContainer->GlobalMetrics().fFontName.GetDefaultName(),
                                           cTestFamilyNameLength);
  auto worker = TThreadEx::New<TTrueTypeFontExportThread>(*fFontContainer, &fProject->ExportSettings());
  TAbstractTTFExportOptions& options = worker->Options();
  // Comes from the project's export options, so the test font has the same format as a real
  // export.
  const std::string extension = options.FileExtension();
  const std::string folder = MakeTestFolder();
  std::string fileName;
  int32_t number = 0;
  for (int attempt = 0; attempt < 1000 && fileName.empty(); ++attempt) {
    // The counter lives in the application settings and rises with every attempt, so later tests
    // get new file and family names. Counter 7 gives the file name "VX10007" plus the extension,
    // and the family "Sample10007".
    ++AppSettings().FontTestID;
    number = AppSettings().FontTestID + 10000;
    const std::string candidate = JoinPath(folder, "VX" + std::to_string(number) + extension);
    if (ClaimTestFile(candidate)) fileName = candidate;
  }
  if (fileName.empty()) {
    // From here on every way out has to remove the folder made above.
    RemoveTestFolder(folder);
    status.Error("Cannot create a temporary font file for testing.");
    return status;
  }
  const std::string testFamily = family + std::to_string(number);
  LogTrace(Format("Writing temporary font to \"%s\" for testing", {fileName}));
  options.ExistingFiles = TExistingFileAction::efaOverwrite;  // the file claimed above
  options.FileName = fileName;
  options.FontFamily = testFamily;
  options.AutoCalcs.Include(TExportAutoCalc::eacFamilyNames);
  options.AutoCalcs.Include(TExportAutoCalc::eacExtendedNames);
  RunProgressWorker(*worker, GetSnippetText(sTestPrepareFont), status);
  if (!status.IsSuccessful()) {
    // The worker is freed before the folder that it wrote into is deleted.
    worker.reset();
    RemoveTestFolder(folder);
    return status;
  }
  CheckHinting(*worker);
  // Read before the worker is freed, since the font examined belongs to its exporter.
  const bool colour = HasColorGlyphs(worker->Exporter().FontContainer());
  worker.reset();
  fLastTestFontName = testFamily;
  try {
    // The font must be registered while the form shows it, and the inner handler withdraws it if
    // the form throws. The form has to be finished with the font when the call returns, because
    // file and folder are removed right after.
    FontTools().AddFontResource(fileName);
    try {
      FontTools().ShowFontTestForm(testFamily, testFamily, colour);
    } catch (...) {
      FontTools().RemoveFontResource(fileName);
      throw;
    }
    FontTools().RemoveFontResource(fileName);
  } catch (const EFontToolNotAvailable& e) {
    // A missing tool becomes an error status and runs on to the folder removal at the end; other
    // exceptions remove the folder and travel on.
    status.Error(e.what());
  } catch (...) {
    RemoveTestFolder(folder);
    throw;
  }
  RemoveTestFolder(folder);
  return status;
}

TActionStatus TTrueTypeFontManager::TestFontWOFF() {
  TActionStatus status;
  TFontContainer& font = *fFontContainer;
  TVarInstance& instance = DefaultInstance(font);
  std::string displayName;
  // The full font name counts only when this key is on, which is also its default. Otherwise, or
  // when that name is empty, family and style are joined, and trimming removes the blank left by
  // an empty style.
  if (fProject->ExportSettings().ReadBool(cSectionOptions, "autocalcnaming", true))
    displayName = Trim(instance.NameFullFontName().GetDefaultName());
  if (displayName.empty())
    displayName = Trim(font.GlobalMetrics().fFontName.GetDefaultName() + " " + instance.StyleName().GetDefaultName());
  if (displayName.empty()) displayName = "Font";

  const std::string folder = MakeTestFolder();
  std::mt19937 random(std::random_device{}());
  // Always five digits, drawn at random, so this test does not touch the counter used by
  // TestFontDesktop.
  std::uniform_int_distribution<int32_t> numbers(10000, 89999);
  std::string fileName;
  for (int attempt = 0; attempt < 1000 && fileName.empty(); ++attempt) {
    const std::string base = JoinPath(folder, "VX" + std::to_string(numbers(random)));
    // The export may write both formats under one base name, so both names have to be free. If the
    // second cannot be claimed, the first is given back and another number is tried.
    if (ClaimTestFile(base + ".woff")) {
      if (ClaimTestFile(base + ".woff2"))
        fileName = base + ".woff";
      else
        RemoveFile(base + ".woff");
    }
  }
  if (fileName.empty()) {
    RemoveTestFolder(folder);
    status.Error("Cannot create a temporary font file for testing.");
    return status;
  }
  LogTrace(Format("Writing temporary font to \"%s\" for testing", {fileName}));
  auto worker = TThreadEx::New<TWoffExportThread>(font, &fProject->ExportSettings());
  worker->Options().ExistingFiles = TExistingFileAction::efaOverwrite;  // the files claimed above
  worker->Options().FileName = fileName;
  RunProgressWorker(*worker, GetSnippetText(sTestPrepareFont), status);
  if (!status.IsSuccessful()) {
    worker.reset();
    RemoveTestFolder(folder);
    return status;
  }
  CheckHinting(*worker);
  // Everything the demo needs is collected from here on, because the worker and its exporter are
  // freed before the demo is made.
  const int woffVersions = worker->Options().WOFFVersions;
  TFontContainer& exported = worker->Exporter().FontContainer();
  const bool colour = HasColorGlyphs(exported);
  std::vector<TWebFontAxis> axes;
  std::vector<TWebFontInstance> instances;
  const TVariationAxes& fontAxes = exported.VariationAxes();
  // For a font without used axes both lists stay empty.
  if (fontAxes.Used() > 0) {
    for (int i = 0; i < fontAxes.Count(); ++i)
      if (fontAxes[i].axisUsed)
        axes.push_back({fontAxes[i].AxisTag.ToString(), fontAxes[i].DisplayName(), fontAxes[i].minValue,
                        fontAxes[i].defaultValue, fontAxes[i].maxValue});
    exported.VarInstances().SortByTags();
    for (int n = 0; n < exported.VarInstances().Count(); ++n) {
      TVarInstance& item = exported.VarInstances()[n];
      // Instances that are switched off are left out of the demo as well.
      if (!item.Include()) continue;
      TWebFontInstance entry{item.StyleName().GetDefaultName(), {}};
      for (int i = 0; i < fontAxes.Count(); ++i) {
        if (!fontAxes[i].axisUsed) continue;
        // An instance may hold fewer coordinates than there are axes: with two coordinates and
        // three axes, the third axis takes its default. These are design-space values, so the next
        // line converts them to user values.
        const double value = i < item.Coordinates().Count() ? item.Coordinates()[i] : fontAxes[i].DesignSpaceDef();
        entry.Location.emplace_back(fontAxes[i].AxisTag.ToString(), fontAxes[i].DesignSpaceToUser(value));
      }
      instances.push_back(std::move(entry));
    }
  }
  TOpenTypeFeatureTagRecList features = ExportedFeatureTags(exported);
  const bool symbol = font.IsSymbol();
  worker.reset();
  TWebFontDemo demo;
  // Captures nothing, so it stays valid after this method has returned. It reports false when no
  // hook can open the address.
  demo.fOpener = [](const std::string& aAddress) {
    if (!Hooks().fOpenAddress) return false;
    Hooks().fOpenAddress(aAddress);
    return true;
  };
  // After success the test folder is left in place, unlike on the failure paths above, so the
  // fonts named to the demo still exist when this method returns.
  demo.CreateDemo(fileName, displayName, woffVersions, symbol, axes, instances, features, colour);
  return status;
}

void TTrueTypeFontManager::InstallFont() {
  try {
    // The wizard gets a plain pointer; the project remains owned by this manager.
    FontTools().ShowFontInstallWizard(fProject.get());
  } catch (const EFontToolNotAvailable& e) {
    if (Hooks().fShowError) Hooks().fShowError(e.what());
  }
}

bool TTrueTypeFontManager::IsProjectFileName(const std::string& aFileName) {
  // Upper and lower case are treated alike, so "A.VFP" is a project too.
  const std::string ext = ExtensionOf(std::filesystem::path(aFileName));
  return ext == ".vfp" || ext == ".bck";
}

// --- encoding conversions

void TTrueTypeFontManager::WriteEncodingState(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  // Glyph indexes are written below, so they have to be brought up to date first.
  font.UpdateIndexes();
  TCharacterList& characters = font.Characters();
  // ReadEncodingState reads this block back in exactly this order: character count, pairs of
  // codepoint and glyph index, global metrics, instance count, then ten panose bytes and the
  // family class of each instance. A change here needs the same change there.
  WriteInteger(aStream, characters.Count());
  for (int i = 0; i < characters.Count(); ++i) {
    WriteInteger(aStream, static_cast<int32_t>(characters[i]->Codepoint()));
    WriteInteger(aStream, characters[i]->Glyph()->GlyphIndex());
  }
  font.GlobalMetrics().SaveToStream(aStream);
  TVarInstances& instances = font.VarInstances();
  WriteInteger(aStream, instances.Count());
  for (int i = 0; i < instances.Count(); ++i) {
    const TPanose& p = instances[i].Panose();
    // The order of these ten bytes is the order in which ReadEncodingState hands them to
    // SetPanose.
    const uint8_t bytes[10] = {p.FamilyType, p.SerifStyle, p.Weight,    p.Proportion, p.Contrast,
                               p.StrokeVariation, p.ArmStyle, p.Letterform, p.Midline, p.XHeight};
    aStream.WriteBuffer(bytes, sizeof bytes);
    WriteInteger(aStream, instances[i].FamilyClass());
  }
}

void TTrueTypeFontManager::ReadEncodingState(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  const int32_t count = ReadInteger(aStream);
  // Each pair takes 8 bytes, so 3 characters need 24. Testing this before the vector is made keeps
  // a bad count from causing a huge allocation.
  if (count < 0 || int64_t{count} * 8 > aStream.Remaining()) TStream::RaiseReadError();
  std::vector<std::pair<int32_t, int32_t>> pairs(static_cast<size_t>(count));
  for (auto& [codepoint, glyph] : pairs) {
    codepoint = ReadInteger(aStream);
    glyph = ReadInteger(aStream);
    // Every pair is checked before the first character is removed, so a bad index leaves the
    // font's characters as they were.
    if (glyph < 0 || glyph >= font.Count()) TStream::RaiseReadError();
  }
  // Emptied first, because the characters it may list are about to be removed.
  fSelectedCharacterList->clear();
  // Runs from the end, so that removing one character does not move those still to be visited.
  for (int i = font.Characters().Count() - 1; i >= 0; --i) font.RemoveCharacter(i);
  for (const auto& [codepoint, glyph] : pairs) font.AddCharacter(codepoint, glyph);
  font.GlobalMetrics().LoadFromStream(aStream, cFontBlockVersion);
  const int32_t instanceCount = ReadInteger(aStream);
  // The record restores values of existing instances but does not add or remove any, so the number
  // must be the same as when it was written.
  if (instanceCount != font.VarInstances().Count()) TStream::RaiseReadError();
  for (int i = 0; i < instanceCount; ++i) {
    uint8_t b[10];
    aStream.ReadBuffer(b, sizeof b);
    font.VarInstances()[i].SetPanose({b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9]});
    font.VarInstances()[i].SetFamilyClass(ReadInteger(aStream));
  }
}

void TTrueTypeFontManager::ConvertToSymbol() {
  // A font that is already a symbol font is left alone, before any undo item is created.
  if (fFontContainer->IsSymbol()) return;
  UndoBeginUpdate("Convert to Symbol font");
  try {
    // The state has to be recorded before the two changes below, or undo would bring back the
    // converted font.
    WriteEncodingState(AddUndoItem(&TTrueTypeFontManager::RestoreEncoding));
    fFontContainer->SetIsSymbol(true);
    fFontContainer->SetSymbolPanose();
  } catch (...) {
    // Closes the update bracket before the exception travels on, so that begin and end stay
    // balanced.
    UndoEndUpdate();
    throw;
  }
  UndoEndUpdate();
}

void TTrueTypeFontManager::ConvertToUnicode() {
  if (!fFontContainer->IsSymbol()) return;
  UndoBeginUpdate("Convert to Unicode font");
  try {
    // Uses the same record and the same restore method as ConvertToSymbol; only the flag and the
    // panose differ.
    WriteEncodingState(AddUndoItem(&TTrueTypeFontManager::RestoreEncoding));
    fFontContainer->SetIsSymbol(false);
    fFontContainer->SetUnicodePanose();
  } catch (...) {
    UndoEndUpdate();
    throw;
  }
  UndoEndUpdate();
}

void TTrueTypeFontManager::RestoreEncoding(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  // Serves undo and redo alike: the current state goes into a new item first, so running that item
  // brings back what this call is about to replace.
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreEncoding);
  WriteEncodingState(inverse);
  // The flag flips; the characters then come back as recorded.
  fFontContainer->SetIsSymbol(!fFontContainer->IsSymbol());
  // Comes after the flag, since it rebuilds the whole character list and so has the last word on
  // the characters.
  ReadEncodingState(aStream);
}

}  // namespace vf

namespace vf {

TPreferredBezierCurve TTrueTypeFontManager::PreferredOutlineFormat() const {
  switch (AppSettings().ExchangeOutlineFormat) {
    case 0: return TPreferredBezierCurve::pbcAsIsQuadratic;
    case 1: return TPreferredBezierCurve::pbcAsIsCubic;
    case 2: return TPreferredBezierCurve::pbcQuadraticTTF;
    case 3: return TPreferredBezierCurve::pbcCubicCFF;
    case 4:
      // Setting 4 follows the project's desktop export: a missing key reads as 0 and gives
      // quadratic outlines, any other value gives cubic ones.
      return fProject->ExportSettings().ReadInteger("options.ttf", "outlinefmt", 0) == 0
                 ? TPreferredBezierCurve::pbcQuadraticTTF
                 : TPreferredBezierCurve::pbcCubicCFF;
    // An unknown setting behaves like 0.
    default: return TPreferredBezierCurve::pbcAsIsQuadratic;
  }
}

bool TTrueTypeFontManager::ActionOutlineImportFromFiles(const std::vector<std::string>& aFileNames, bool aOnePerLayer,
                                                        bool aShowUI) {
  std::unique_ptr<TActionBase> action =
      CreateAction(TActionType::atOutlineImportFromFiles, TSelectionTarget::stActiveLayer);
  // Gives null both when no action was made and when it is of another type, so one test covers the
  // two. The pointer does not own anything; action keeps the object alive until the work is done.
  auto* import = dynamic_cast<TActionOutlineImportFromFiles*>(action.get());
  if (!import) return false;
  import->fFiles = aFileNames;
  import->fOnePerLayer = aOnePerLayer;
  import->fShowUI = aShowUI;
  import->fFixContourDirection = false;
  import->fPreferredOutlineFormat = static_cast<uint8_t>(PreferredOutlineFormat());
  return PerformSelectionAction(*import);
}

}  // namespace vf
