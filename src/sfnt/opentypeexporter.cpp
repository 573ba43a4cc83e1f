// The exporter's entry points, its files and the sfnt container it writes.
#include "sfnt/opentypeexporter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

#include "font/fontcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namingtable.h"
#include "fontdata/opentypetags.h"
#include "fontdata/streamprimitives.h"
#include "foundation/rounding.h"
#include "foundation/stream.h"
#include "foundation/systemutils.h"
#include "foundation/textconv.h"
#include "layout/layoutservices.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "sfnt/cfftable.h"
#include "sfnt/cmaptable.h"
#include "sfnt/colourtables.h"
#include "sfnt/exportoptions.h"
#include "sfnt/fonttables.h"
#include "sfnt/gasptable.h"
#include "sfnt/installedfonts.h"
#include "sfnt/metatable.h"
#include "sfnt/metrictables.h"
#include "sfnt/os2table.h"
#include "sfnt/posttable.h"
#include "sfnt/rawtables.h"
#include "sfnt/sfntwriter.h"
#include "sfnt/svgtable.h"
#include "sfnt/autohintrunner.h"
#include "sfnt/woffexport.h"
#include "foundation/consoleapprunner.h"
#include "foundation/garbagecollector.h"
#include "foundation/threadex.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variablefonts.h"
#include "variation/varinstances.h"

namespace vf {

namespace {


// "/x/a.ttf" gives "/x", "/a.ttf" gives "/" and a bare "a.ttf" gives ".", so the result can always
// be used as a folder.
std::string FolderOf(const std::string& aPath) {
  const size_t slash = aPath.rfind('/');
  return slash == std::string::npos ? std::string(".") : aPath.substr(0, slash == 0 ? 1 : slash);
}

std::string WithoutExtension(const std::string& aName) {
  const size_t slash = aName.rfind('/');
  const size_t dot = aName.rfind('.');
  // A dot in a folder name is no extension, so "/a.b/font" stays whole, and so does a name whose
  // first character is its last dot.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == 0) return aName;
  return aName.substr(0, dot);
}

// "Extra-Light Italic" becomes "ExtraLightItalic", which leaves the dash free for
// AutomaticFileName to put between family and style.
std::string RemoveDashesAndBlanks(const std::string& aText) {
  std::string out;
  for (char c : aText)
    if (c != '-' && c != ' ') out += c;
  return Trim(out);
}

// A temporary file beside aTarget; empty when none can be made.
std::string TempFileBeside(const std::string& aTarget) {
  std::string name;
  // The same folder as the target, so that the finished file can be moved into place without
  // crossing file systems. The file stays on disk after the close; SaveBytes counts on it being
  // there.
  const int fd = CreateTempFileIn(FolderOf(aTarget), ".vfexport", name);
  if (fd < 0) return {};
  close(fd);
  return name;
}

// Removes the files it holds when it goes, unless released.
class TTempFiles {
public:
  // Runs on exceptions as well, so an aborted or failed export leaves no temporary files behind.
  ~TTempFiles() {
    for (const std::string& f : fFiles)
      if (!f.empty()) RemoveFile(f);
  }
  void Add(const std::string& aFile) { fFiles.push_back(aFile); }
  // Blanks the name instead of erasing the entry; the destructor passes over empty names.
  void Release(const std::string& aFile) { std::replace(fFiles.begin(), fFiles.end(), aFile, std::string()); }

private:
  std::vector<std::string> fFiles;
};

// Opens without O_CREAT, so the file must already exist, as one from TempFileBeside does.
// O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
void SaveBytes(const TMemoryStream& aStream, const std::string& aFileName) {
  const std::string_view bytes(reinterpret_cast<const char*>(aStream.Memory()),
                               static_cast<size_t>(const_cast<TMemoryStream&>(aStream).Size()));
  const int fd = open(aFileName.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw EInOutError(SystemErrorText(errno) + ": " + aFileName);
  const bool written = WriteAllAndSync(fd, bytes);
  // Kept before close, which may overwrite errno.
  const int error = errno;
  close(fd);
  if (!written) throw EInOutError(SystemErrorText(error) + ": " + aFileName);
}

}  // namespace

// --- shared sfnt helpers

namespace sfnt {

// The order in which the table bodies follow each other in the file. Tags have four characters, so
// the short ones keep their blank, as in "cvt " and "CFF ".
const std::vector<std::string>& DefaultTableOffsetOrder(bool aAsCFF) {
  static const std::vector<std::string> trueType{"head", "hhea", "maxp", "OS/2", "hmtx", "LTSH", "VDMX",
                                                 "hdmx", "cmap", "fpgm", "prep", "cvt ", "loca", "glyf",
                                                 "kern", "name", "post", "gasp", "PCLT", "DSIG"};
  static const std::vector<std::string> cff{"head", "hhea", "maxp", "OS/2", "name", "cmap", "post", "CFF ",
                                            "hmtx", "LTSH", "VDMX", "hdmx", "kern", "gasp", "PCLT", "DSIG"};
  return aAsCFF ? cff : trueType;
}

// One tag per line, with lines starting with ';' left out and the carriage return of Windows line
// ends dropped. Each line is padded or cut to four characters: "cvt" becomes "cvt ", and an empty
// line gives a tag of four blanks.
std::vector<std::string> ParseTableOffsetOrder(const std::string& aText) {
  std::vector<std::string> order;
  std::istringstream in(aText);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == ';') continue;
    order.push_back((line + "    ").substr(0, 4));
  }
  return order;
}

std::vector<std::string> PreferredTableOffsetOrder(bool aAsCFF) {
  std::string path;
  if (!TSystemUtils::GetBestDataPath("", aAsCFF ? "TableOffsetOrderCFF.txt" : "TableOffsetOrder.txt", path))
    return DefaultTableOffsetOrder(aAsCFF);
  // An override file is a short list of tags; more than this is no such file.
  constexpr int64_t kMaxSize = 64 * 1024;
  std::string text;
  // A file over the limit or one that fails to load leaves the text empty. The result is then an
  // empty list, not the default order, which is used when there is no override file.
  try {
    TMemoryStream bytes;
    if (FileSizeOf(path) <= kMaxSize) bytes.LoadFromFile(path);
    text.assign(reinterpret_cast<const char*>(bytes.Memory()), static_cast<size_t>(bytes.Size()));
  } catch (const std::exception&) {
  }
  return ParseTableOffsetOrder(text);
}

// Reduces a name that may hold folders to its last part, raising FontException for an absolute
// path or a ".." part before anything is cut off. "fonts/Text" passes as "Text", while "../Text"
// raises.
std::string SafeBaseName(const std::string& aName) {
  const std::string name = Trim(aName);
  if (!name.empty() && name[0] == '/')
    throw FontException(SafeFormat("The file name \"%s\" is an absolute path.", {name}));
  std::string part;
  // Runs one step past the end so that the last part is tested like the others. Both slash and
  // backslash separate parts, whatever the platform.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (Trim(part) == "..")
        throw FontException(SafeFormat("The file name \"%s\" leads out of the target folder.", {name}));
      part.clear();
    } else {
      part += name[i];
    }
  }
  const size_t slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  base = TSystemUtils::GetValidFileName(base);
  // A name that is empty, ".", ".." or exactly "file" after the clean-up becomes "Font", so
  // callers can append an extension to the result.
  if (base == "." || base == "..") base.clear();
  return base.empty() || base == "file" ? std::string("Font") : base;
}

}  // namespace sfnt

// --- construction

TOpenTypeExporter::TOpenTypeExporter(TFontContainer& aFontContainer, TAbstractTTFExportOptions& aOptions,
                                     const TBaseLayer* aLayer, TExportSource aSource)
    : fFontContainerOrg(aFontContainer),
      fWorkingCopy(std::make_unique<TFontContainer>()),
      fSource(aSource),
      fVariableFonts(std::make_unique<TVFVariableFonts>()),
      fOptions(aOptions),
      fLayerInstanceSrc(std::make_unique<TBaseLayerInstance>()),
      fFontTables(std::make_unique<TFontTables>()),
      fFeatureTags(std::make_unique<TOpenTypeFeatureTagRecList>()),
      fVarInstances(std::make_unique<TVarInstances>(aFontContainer.VariationAxes())) {
  RegisterLayoutServices();
  // A default that can be replaced; ExistingFileTarget asks it before it renames an existing file.
  IsInstalledFont = [](const std::string& aFileName) { return TInstalledFonts::InFontsRegistry(aFileName); };
  // The layer passed in wins over the default master; with neither, the source instance stays
  // without a layer.
  const TBaseLayer* layer = aLayer ? aLayer : aFontContainer.FontMasters().DefaultMaster();
  if (layer) fLayerInstanceSrc->SetLayer(const_cast<TBaseLayer*>(layer));
  // Does not own the copy; fWorkingCopy does. The prepared fonts are written from here, while
  // fFontContainerOrg remains the caller's font.
  fFontContainer = fWorkingCopy.get();
}

TOpenTypeExporter::~TOpenTypeExporter() {
  // The working copy of a big font takes long to free: the garbage collector
  // frees it on its own thread, the export being done (a small one is freed
  // here, faster than the two threads would share the allocator). The tables
  // go first: the CFF table's glyph source refers to the copy's glyphs and
  // masters.
  constexpr int kCollectedGlyphs = 8192;
  fFontTables.reset();
  if (fWorkingCopy && fWorkingCopy->Count() >= kCollectedGlyphs) TGarbageCollector::Collect(std::move(fWorkingCopy));
}

TExceptionClass TOpenTypeExporter::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

// Failed hinting does not stop an export: WriteFontFile then delivers the unhinted font, and this
// is how a caller can tell.
bool TOpenTypeExporter::DidHintingFail() const {
  return fOptions.IncludeHinting == TTTFEIncludeHinting::tsvAlways && fHintExitCode != 0;
}

TFontTable* TOpenTypeExporter::Table(const char* aTag) const { return fFontTables->TableByName(TTag(aTag)); }

// Each use defines one getter that looks its table up by tag. The type has to be the class that
// belongs to the tag; cvt, fpgm and prep share one.
#define VF_TABLE_GETTER(Name, Type, Tag) \
  Type* TOpenTypeExporter::Name() const { return TableAs<Type>(Tag); }
VF_TABLE_GETTER(FontTableCFF, TTableCFF, "CFF ")
VF_TABLE_GETTER(FontTableCmap, TTableCmap, "cmap")
VF_TABLE_GETTER(FontTableCOLR, TTableCOLR, "COLR")
VF_TABLE_GETTER(FontTableCPAL, TTableCPAL, "CPAL")
VF_TABLE_GETTER(FontTableCvt, TTableHinting, "cvt ")
VF_TABLE_GETTER(FontTableFpgm, TTableHinting, "fpgm")
VF_TABLE_GETTER(FontTablePrep, TTableHinting, "prep")
VF_TABLE_GETTER(FontTableFvar, TTableFvar, "fvar")
VF_TABLE_GETTER(FontTableAvar, TTableAvar, "avar")
VF_TABLE_GETTER(FontTableGvar, TTableGvar, "gvar")
VF_TABLE_GETTER(FontTableMVAR, TTableMVAR, "MVAR")
VF_TABLE_GETTER(FontTableSTAT, TTableSTAT, "STAT")
VF_TABLE_GETTER(FontTableGDEF, TTableGDEF, "GDEF")
VF_TABLE_GETTER(FontTableGPOS, TTableGPOS, "GPOS")
VF_TABLE_GETTER(FontTableGSUB, TTableGSUB, "GSUB")
VF_TABLE_GETTER(FontTableGasp, TTableGasp, "gasp")
VF_TABLE_GETTER(FontTableGlyf, TTableGlyf, "glyf")
VF_TABLE_GETTER(FontTableHead, TTableHead, "head")
VF_TABLE_GETTER(FontTableHhea, TTableHhea, "hhea")
VF_TABLE_GETTER(FontTableHmtx, TTableHmtx, "hmtx")
VF_TABLE_GETTER(FontTableLoca, TTableLoca, "loca")
VF_TABLE_GETTER(FontTableMaxp, TTableMaxp, "maxp")
VF_TABLE_GETTER(FontTableMeta, TTableMeta, "meta")
VF_TABLE_GETTER(FontTableName, TTableName, "name")
VF_TABLE_GETTER(FontTableOS_2, TTableOS_2, "OS/2")
VF_TABLE_GETTER(FontTablePost, TTablePost, "post")
VF_TABLE_GETTER(FontTableSVG, TTableSVG, "SVG ")
VF_TABLE_GETTER(FontTableVhea, TTableVhea, "vhea")
VF_TABLE_GETTER(FontTableVmtx, TTableVmtx, "vmtx")
#undef VF_TABLE_GETTER

// --- progress and abort

void TOpenTypeExporter::Progress(const std::string& aActivity, int aStep, bool aForced) {
  // An empty text keeps the last activity, so steps within one activity can pass just a number.
  // With several exports each gets an equal share: step 50 of the second of four gives (50 + 100)
  // / 4 = 37.
  if (!aActivity.empty()) fLastActivity = aActivity;
  const int overall = fNumberOfExports < 2 ? aStep : (aStep + fCurrentExport * 100) / fNumberOfExports;
  if (OnProgress) OnProgress(this, fLastActivity, overall, aForced);
}

// The flag is atomic so that another thread can set it. Nothing is interrupted by force: the
// export ends at the next call of this method, by exception.
void TOpenTypeExporter::CheckAbort() const {
  if (fAborted.load()) throw ETTFExportAborted();
}

// --- options and entry points

void TOpenTypeExporter::NormaliseOptions(bool aSingleFile) {
  const bool variable = fFontContainerOrg.IsVariable();
  // A reference into the options, so the caller's object is changed, not a private copy.
  TExportVar& mode = fOptions.ExportVar;
  // One file can't hold several masters or instances, so for a variable font these modes turn into
  // a variable font export.
  if (aSingleFile) {
    if (!variable)
      mode = TExportVar::evSingleInstance;
    else if (mode == TExportVar::evAllMasters || mode == TExportVar::evAllInstances ||
             mode == TExportVar::evFromAxisValues)
      mode = TExportVar::evVariable;
  }
  if (!variable) mode = TExportVar::evSingleInstance;
  // This test has to come before the next one. That one switches the mode to evAllInstances after
  // generating its own list, and the other way round the font's instances would replace the
  // generated ones.
  if (mode == TExportVar::evAllInstances) fVarInstances->Assign(fFontContainerOrg.VarInstances());
  if (mode == TExportVar::evFromAxisValues) {
    // From here on both kinds of instance export share one mode and one list, so the later
    // switches need a single case.
    mode = TExportVar::evAllInstances;
    fFontContainerOrg.GenerateInstancesFromAxisValues(*fVarInstances);
  }
  if (mode == TExportVar::evVariable) fOptions.ExportAsCFF = false;
}

void TOpenTypeExporter::ExportToFile(const std::string& aFilename) {
  fWrittenFiles.clear();
  BuildVariableFontList();
  NormaliseOptions(true);
  fNumberOfExports = 1;
  fCurrentExport = 0;
  // NormaliseOptions has removed the modes that make several files. A font that defines variable
  // fonts of its own exports the first of them; otherwise the whole design space goes out.
  if (fOptions.ExportVar == TExportVar::evVariable) {
    if (fVariableFonts->Count() > 0)
      PrepareVariableFont(0);
    else
      PrepareWholeVariableFont();
  } else {
    PrepareSourceLayer();
  }
  WriteOutputFile(aFilename);
}

void TOpenTypeExporter::ExportToFolder(const std::string& aFolder) {
  fWrittenFiles.clear();
  BuildVariableFontList();
  NormaliseOptions(false);
  fCurrentExport = 0;
  switch (fOptions.ExportVar) {
    case TExportVar::evVariable:
      if (fVariableFonts->Count() > 0) {
        fNumberOfExports = fVariableFonts->Count();
        for (int i = 0; i < fNumberOfExports; ++i) {
          const TVFVariableFont& entry = fVariableFonts->Get(i);
          std::string name = WithoutExtension(Trim(entry.FileName()));
          // The entry's file name without its extension is preferred, then its name. SafeBaseName
          // runs before the font is prepared, so a name it refuses fails before the costly work.
          if (Trim(name).empty()) name = Trim(entry.Name());
          const std::string base = sfnt::SafeBaseName(name);
          PrepareVariableFont(i);
          WriteOutputFile(JoinPath(aFolder, base + fOptions.FileExtension()));
          ++fCurrentExport;
        }
      } else {
        fNumberOfExports = 1;
        PrepareWholeVariableFont();
        WriteOutputFile(AutomaticFileName(aFolder, nullptr));
      }
      break;
    case TExportVar::evAllMasters: {
      TFontMasters& masters = fFontContainerOrg.FontMasters();
      fNumberOfExports = masters.Count();
      for (int i = 0; i < fNumberOfExports; ++i) {
        PrepareMaster(masters[i]);
        // The name is made after PrepareMaster because it reads the prepared copy and the prepared
        // master.
        WriteOutputFile(AutomaticFileName(aFolder, nullptr));
        ++fCurrentExport;
      }
      break;
    }
    case TExportVar::evAllInstances:
      // Counts every instance, included or not. The step below is therefore taken for those left
      // out as well, which keeps progress in line with the total.
      fNumberOfExports = fVarInstances->Count();
      for (int i = 0; i < fVarInstances->Count(); ++i) {
        const TVarInstance& instance = (*fVarInstances)[i];
        if (instance.Include()) {
          PrepareInstance(instance);
          WriteOutputFile(AutomaticFileName(aFolder, &instance));
        }
        ++fCurrentExport;
      }
      break;
    default:
      fNumberOfExports = 1;
      PrepareSourceLayer();
      WriteOutputFile(AutomaticFileName(aFolder, nullptr));
      break;
  }
}

void TOpenTypeExporter::ExportToStream(TStream& aStream) {
  fWrittenFiles.clear();
  BuildVariableFontList();
  NormaliseOptions(false);
  fNumberOfExports = 1;
  fCurrentExport = 0;
  if (fOptions.ExportVar == TExportVar::evSingleInstance) {
    PrepareSourceLayer();
  } else if (fOptions.ExportVar == TExportVar::evVariable) {
    if (fVariableFonts->Count() > 0)
      PrepareVariableFont(0);
    else
      PrepareWholeVariableFont();
  } else {
    // A stream takes one font, so masters and instances are refused. A font that isn't variable
    // does not get here, since NormaliseOptions has made its mode a single instance.
    throw Exception("This ExportVar is not supported!");
  }
  WriteFontToStream(aStream);
  Progress(100);
}

// --- file names

std::string TOpenTypeExporter::AutomaticFileName(const std::string& aFolder, const TVarInstance* aInstance) const {
  TFontContainer& copy = *fFontContainer;
  // Names come from the working copy, so one of the Prepare methods has to run first. Family "My
  // Sans" and style "Extra Light" with the extension ".ttf" give "MySans-ExtraLight.ttf".
  std::string family = RemoveDashesAndBlanks(copy.GlobalMetrics().fFontName.GetDefaultName());
  std::string style;
  switch (fOptions.ExportVar) {
    case TExportVar::evVariable: style = "VF"; break;
    case TExportVar::evAllMasters: style = fMasterDst ? fMasterDst->GetName() : std::string(); break;
    case TExportVar::evAllInstances:
      // The prepared copy's default instance names the style; the instance passed in fills in when
      // that is missing or unnamed.
      if (const TVarInstance* instance = copy.GetDefaultVarInstance()) style = instance->StyleName().GetDefaultName();
      if (style.empty() && aInstance) style = aInstance->StyleName().GetDefaultName();
      break;
    default: {
      TVarInstance* instance = nullptr;
      // A named instance at the same coordinates is preferred to the master's own name, which
      // serves when there is none or its name is empty.
      if (fMasterDst && copy.VarInstances().FindByCoordinates(fMasterDst->Coordinates(), instance))
        style = instance->StyleName().GetDefaultName();
      if (style.empty() && fMasterDst) style = fMasterDst->GetName();
      break;
    }
  }
  style = RemoveDashesAndBlanks(style);
  // A font without any names thus ends as "Font-Regular" plus the extension.
  if (family.empty()) family = "Font";
  if (style.empty()) style = "Regular";
  // Names from the font lose what file names cannot hold ('/' among it) first.
  return JoinPath(aFolder,
                  sfnt::SafeBaseName(TSystemUtils::GetValidFileName(family + "-" + style + fOptions.FileExtension())));
}

// Returns the path to write to, which may differ from the one asked for; an empty string means
// that the file is to be skipped.
std::string sfnt::ExistingFileTarget(const std::string& aFileName, TExistingFileAction aAction,
                                     const std::function<bool(const std::string&)>& aIsInstalled) {
  // Decided before the test for an existing file, so this action passes through the unique-name
  // helper even when the name is free.
  if (aAction == TExistingFileAction::efaForceUnique) return TSystemUtils::ForceUniqueFileName(aFileName);
  if (!FileExists(aFileName)) return aFileName;
  switch (aAction) {
    case TExistingFileAction::efaOverwrite:
    case TExistingFileAction::efaForceUnique: return aFileName;
    case TExistingFileAction::efaSkip: return std::string();
    case TExistingFileAction::efaRenameExisting:
      // Asked before the move, so an installed file keeps its name and the export fails instead.
      if (aIsInstalled && aIsInstalled(aFileName))
        throw FontException(Format(
            "You can't rename a font file that is currently installed. Uninstall the currently installed "
            "file\r\n\r\n\"%s\"\r\n\r\nor try to save the font file under a different name.",
            {aFileName}));
      // The old file moves to a new unique name, and the new font takes the name that becomes
      // free.
      MoveFileReplacing(aFileName, TSystemUtils::ForceUniqueFileName(aFileName));
      return aFileName;
  }
  return aFileName;
}


// --- writing the files

void TOpenTypeExporter::WriteOutputFile(const std::string& aFileName) {
  CheckAbort();
  if (fOptions.FontDestination == TFontDestination::fdDesktop) {
    const std::string target = sfnt::ExistingFileTarget(aFileName, fOptions.ExistingFiles, IsInstalledFont);
    // Recorded in fWrittenFiles are the files that were really written: a skipped target returns
    // here, and a failed one leaves by exception before the push.
    if (target.empty()) return;
    WriteFontFile(target);
    fWrittenFiles.push_back(target);
    return;
  }
  // The target is not resolved here because each web format has its own extension and so its own
  // existing file to consider.
  WriteWebFonts(aFileName);
}

// Builds the font in memory, saves it beside the target, hints it there if asked and then moves
// the result over the target. Until that move an existing target is untouched, so an abort or a
// failure leaves it as it was.
void TOpenTypeExporter::WriteFontFile(const std::string& aFileName) {
  TMemoryStream font;
  WriteFontToStream(font);
  CheckAbort();
  TTempFiles temps;
  // From here on, reached names the file that holds the latest state of the font.
  std::string reached = TempFileBeside(aFileName);
  if (reached.empty()) {
    // No temporary file: the target is written in one step all the same.
    const std::string_view bytes(reinterpret_cast<const char*>(font.Memory()), static_cast<size_t>(font.Size()));
    WriteFileReplacing(aFileName, bytes);
    reached = aFileName;
  } else {
    temps.Add(reached);
    SaveBytes(font, reached);
  }
  // Needs a temporary file to work from, so a font already written straight to its target stays
  // unhinted; CFF outlines are left out too.
  if (fOptions.IncludeHinting == TTTFEIncludeHinting::tsvAlways && !fOptions.ExportAsCFF && reached != aFileName) {
    std::string hinted = TempFileBeside(aFileName);
    if (hinted.empty()) hinted = reached + ".hnt";
    temps.Add(hinted);
    // The hinter writes to a second file, so a failed run can't damage the first. On success the
    // hinted file takes over; otherwise the unhinted one goes on to the target.
    if (RunHinting(reached, hinted)) {
      RemoveFile(reached);
      reached = hinted;
    } else {
      RemoveFile(hinted);
    }
  }
  CheckAbort();
  if (reached != aFileName) {
    // Gives the font ordinary permissions, readable by all and writable by its owner, whatever
    // mode the temporary file was created with.
    chmod(reached.c_str(), 0644);
    MoveFileReplacing(reached, aFileName);
    // Released after the move: should the move raise, the temporary file is still on the list and
    // gets removed.
    temps.Release(reached);
  }
  Progress("Finalizing...", 100);
}

bool TOpenTypeExporter::RunHinting(const std::string& aInput, const std::string& aOutput) {
  Progress("Generating hinting information...", 91);
  fHintMessage.clear();
  // HintingRun, when set, takes the place of the built-in RunAutoHint.
  const THintingRun run = HintingRun ? HintingRun : THintingRun(RunAutoHint);
  // The hinter's 0 to 100 percent is fitted into the steps 91 to 99: 50 percent gives 91 + 4 = 95.
  fHintExitCode = run(
      aInput, aOutput, HintingParameters(), [this] { return fAborted.load(); },
      [this](int aPercent) { Progress(91 + Round32(aPercent * 8.0 / 100)); }, fHintMessage);
  // An abort during the run leaves by exception here; otherwise its exit code would look like
  // failed hinting and the unhinted font would be delivered.
  CheckAbort();
  return fHintExitCode == 0;
}


// Starts the hinter and polls it until it ends, which leaves room to react to an abort. The
// callbacks just store what they are told; aProgress is called from the loop, so progress arrives
// on the thread that called this method.
uint32_t TOpenTypeExporter::RunAutoHint(const std::string& aInput, const std::string& aOutput,
                                        const std::string& aParameters, const std::function<bool()>& aAborted,
                                        const std::function<void(int)>& aProgress, std::string& aMessage) {
  auto runner = TThreadEx::New<TTTFAutoHintRunner>();
  // -1 means that nothing has been reported yet, so 0 percent can still be passed on as real
  // progress.
  std::atomic<int> percent{-1};
  std::mutex lock;
  bool done = false;
  uint32_t code = TThreadedConsoleAppRunner::cNoExitCode;
  std::string message;
  runner->SetOnHintingProgress([&](uint8_t aPercent) { percent.store(aPercent); });
  runner->SetOnHintingDone([&](uint32_t aCode, const std::string& aMessage) {
    std::lock_guard<std::mutex> guard(lock);
    done = true;
    code = aCode;
    message = aMessage;
  });
  if (!aParameters.empty()) runner->Parameters().push_back(aParameters);
  runner->HintFont(aInput, aOutput);
  int reported = -1;
  while (!runner->WaitFor(10)) {
    if (aAborted()) {
      runner->Terminate();
      // The callbacks refer to local variables of this method, so it must not return before the
      // runner has ended.
      runner->WaitFor();
      aMessage = "Aborted";
      return TThreadedConsoleAppRunner::cTerminatedExitCode;
    }
    // Passes a percentage on when it differs from the last one, not at each poll.
    if (const int p = percent.load(); p >= 0 && p != reported) aProgress(reported = p);
  }
  std::lock_guard<std::mutex> guard(lock);
  // The runner can end without having called the done callback; its own exit code and error text
  // are used then.
  if (!done) {
    code = runner->ExitCode();
    message = runner->LastError();
  }
  aMessage = message;
  return code;
}

// Writes one plain font to a temporary file, hinted if asked, and packs it into the web formats
// from there, so the font is built once for both.
void TOpenTypeExporter::WriteWebFonts(const std::string& aFileName) {
  TTempFiles temps;
  std::string temp;
  if (!TSystemUtils::TryGetTempFileName(temp)) temp = WithoutExtension(aFileName) + ".tmp";
  temps.Add(temp);
  WriteFontFile(temp);
  CheckAbort();
  TWOFFExporter woff;
  woff.LoadTTFFromFile(temp);
  const std::string base = WithoutExtension(aFileName);
  // Resolves the target for each extension separately: an existing .woff that is to be skipped
  // doesn't keep the .woff2 from being written.
  const auto save = [&](const std::string& aExtension, void (TWOFFExporter::*aSave)(const std::string&)) {
    CheckAbort();
    const std::string target = sfnt::ExistingFileTarget(base + aExtension, fOptions.ExistingFiles, IsInstalledFont);
    if (target.empty()) return;
    (woff.*aSave)(target);
    fWrittenFiles.push_back(target);
  };
  // WOFFVersions 0 stands for both formats, 1 for WOFF alone and 2 for WOFF2 alone.
  if (fOptions.WOFFVersions == 0 || fOptions.WOFFVersions == 1) save(".woff", &TWOFFExporter::SaveWOFFToFileWoff);
  if (fOptions.WOFFVersions == 0 || fOptions.WOFFVersions == 2) save(".woff2", &TWOFFExporter::SaveWOFFToFileWoff2);
}

// --- the sfnt container

void TOpenTypeExporter::WriteFontToStream(TStream& aStream) {
  fStream = &aStream;
  // The font may start anywhere in the stream; the start is passed to the sfnt writers so that
  // they can tell file offsets from stream positions.
  fStreamStartPos = aStream.Position();
  // One exporter can write many fonts in turn, so tables and checksums of the previous one are
  // cleared first.
  fFontTables->Clear();
  fChecksumAdjust = 0;
  fTotalChecksum = 0;
  CheckAbort();
  // EndUpdate has to match this call on both ways out, so the handler calls it before passing the
  // exception on.
  fFontContainer->BeginUpdate();
  try {
    PrepareForSave();
  } catch (...) {
    fFontContainer->EndUpdate(false);
    throw;
  }
  fFontContainer->EndUpdate(false);
  CheckAbort();
  TablePass();
  CheckAbort();
  ApplyColorFormat();
  CopyUnknownTables();
  CheckAbort();

  // Offset table, with room for the records behind it.
  Progress(67);
  // Taken after the colour format and the unknown tables are settled, since the count goes into
  // the offset table and fixes where the table data starts.
  const int count = fFontTables->Count();
  WriteSfntOffsetTable(aStream, fStreamStartPos, fVersion, count);
  Progress(68);

  Progress(69);
  fFontTables->InitialisePreferredTableOffsetOrder(sfnt::PreferredTableOffsetOrder(fOptions.ExportAsCFF));
  Progress(70);

  Progress("Export font data", 71);
  // The data begins behind the 12-byte offset table and one 16-byte record per table: with 10
  // tables that is 12 + 160 = 172 bytes from the start.
  fNextTableOffset = fStreamStartPos + 12 + 16 * int64_t{count};
  const int n = fFontTables->PreferredTableOffsetOrder().Count();
  for (int k = 0; k < n; ++k) {
    CheckAbort();
    WriteTable(k);
    // Spreads the tables over the steps 71 to 80: item 4 of 10 is 40 percent, 3.6 of the 9 steps,
    // rounded to 75.
    Progress(71 + Round32(Round32(k * 100.0 / n) * 9.0 / 100));
  }
  Progress(80);

  CheckAbort();
  Progress(81);
  // Has to wait for the last table, because the adjustment in head is computed over the whole
  // font.
  if (fChecksumAdjust != 0 && fNextTableOffset > fStreamStartPos) {
    // The adjustment is the magic number minus the sum of the font, so subtracting it from the
    // magic number again gives that sum.
    fTotalChecksum =
        kSfntChecksumMagic -
        WriteSfntChecksumAdjustment(aStream, *fFontTables, fStreamStartPos, fNextTableOffset, fChecksumAdjust);
  }
  // Setting the adjustment goes back into the stream, so the position is put behind the last table
  // again for whoever writes next.
  aStream.SetPosition(fNextTableOffset);
  Progress(90);
}

// aItem counts in the preferred order of the table data. Each call starts at the offset the
// previous one returned, so the calls must run in sequence from 0.
void TOpenTypeExporter::WriteTable(int aItem) {
  const TPreferredTableOffsetOrderItem& item = fFontTables->PreferredTableOffsetOrder().Get(aItem);
  uint32_t checksum = 0;
  fNextTableOffset = WriteSfntTable(*fStream, fStreamStartPos, item, fNextTableOffset, fChecksumAdjust, &checksum);
  // Table checksums add up modulo 2^32; the unsigned sum is meant to wrap.
  fTotalChecksum = static_cast<uint32_t>(fTotalChecksum + checksum);
}

// Returns one offset more than there are lengths, the last being the end of the data; no lengths
// give a single 0. Lengths 5 and 4 give 0, 6, 10 with padding and 0, 5, 9 without.
std::vector<uint32_t> TOpenTypeExporter::GlyfOffsets(const std::vector<uint32_t>& aLengths) {
  uint64_t total = 0;
  for (uint32_t length : aLengths) total += length + (length & 1);
  // The padded total decides. Below 0x20000 all offsets are made even and fit the short loca
  // format; from there on the long format is needed anyway, so padding would just add bytes.
  const bool pad = total < 0x20000;
  std::vector<uint32_t> offsets;
  offsets.reserve(aLengths.size() + 1);
  uint64_t at = 0;
  for (uint32_t length : aLengths) {
    offsets.push_back(static_cast<uint32_t>(at));
    at += length + (pad ? (length & 1) : 0);
  }
  offsets.push_back(static_cast<uint32_t>(at));
  return offsets;
}

}  // namespace vf
