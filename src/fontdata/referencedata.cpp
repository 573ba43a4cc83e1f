/*
 * Fills the process-wide reference lists at start-up and empties them again at shutdown. The
 * constructor attaches the built-in copies and publishes empty lists, InitFontData then loads each
 * list from its file or, for some, from the built-in copy, and the destructor withdraws them.
 * Loading order matters at the end: the suggested glyph names are derived from the Unicode names,
 * the scripts and the standard glyph names, so those must be in place first.
 */
#include "fontdata/referencedata.h"

#include <memory>

#include "fontdata/glyphnames.h"
#include "fontdata/unicodeglyphnames.h"
#include "foundation/fontvendors.h"
#include "foundation/stream.h"
#include "foundation/systemutils.h"
#include "foundation/textlines.h"
#include "foundation/unicodereferencedata.h"
#include "foundation/unicodescript.h"
#include "platform/files.h"

namespace vf {

// A missing file returns false, but an oversized one raises. Inside a guarded step the raise ends
// the whole step, so the built-in copy is not tried for an oversized file.
bool FindReferenceDataFile(const std::string& aFolder, const std::string& aFileName, std::string& aPath) {
  if (!TSystemUtils::GetBestDataPath(aFolder, aFileName, aPath)) return false;
  if (FileSizeOf(aPath) > TdmGlobalNon::cMaxDataFileSize)
    throw EReadError(SafeFormat("The data file %s is larger than %d bytes.", {aPath, TdmGlobalNon::cMaxDataFileSize}));
  return true;
}

namespace {

// One loading step: an error leaves its object as far as it got.
template <class F>
void Guarded(F&& aStep) {
  try {
    aStep();
  } catch (const std::exception&) {
  }
}

// Rewinds first, because the resource's stream keeps its position between uses and a second load
// would otherwise start where the last one stopped.
TStream& FromStart(TqscResourceInline& aResource) {
  TStream& stream = aResource.Resource().MemoryStream;
  stream.Seek(0, TSeekOrigin::soBeginning);
  return stream;
}

// A glyph-name list from its file, else from its built-in copy; the list is
// installed as far as it was read.
template <class TList, class TInstall>
void LoadGlyphList(const char* aFileName, const TqscResourceInline& aBuiltIn, TInstall aInstall) {
  auto list = std::make_unique<TList>();
  // Reading and installing have separate guards, so an error halfway through the file still lets
  // the second step install the entries read so far.
  Guarded([&] {
    std::string path;
    if (FindReferenceDataFile("", aFileName, path))
      list->LoadFromFile(path);
    else
      list->LoadFromText(aBuiltIn.Resource().Bytes());
  });
  Guarded([&] { aInstall(std::move(list)); });
}

}  // namespace

// The built-in data must be attached before InitFontData runs, since its fallbacks read from these
// resources. Installing empty lists here also gives lookups made before loading an empty list to
// search.
TdmGlobalNon::TdmGlobalNon(IUnicodeScripts& aUnicodeScripts) : fUnicodeScripts(aUnicodeScripts) {
  riVendors.SetData(BuiltInVendorList);
  riOmpl.SetData(BuiltInMirroringPairs);
  qscRIAGLFN.SetData(BuiltInStandardGlyphList);
  riLegacyGlyphNames.SetData(BuiltInLegacyGlyphList);
  MutableUnicodeOMPL().Clear();
  MutableArabicShapingEntries().Clear();
  fUnicodeScripts.Clear();
  SetUnicodeScriptsLookup(&fUnicodeScripts);
  MutableUnicodeNames().Clear();
  MutableUnicodeBlocks().Clear();
  MutableUnicodePlanes().Clear();
  MutableFontVendors().Clear();
  SetStandardGlyphNames(std::make_unique<TGlyphNames>());
  SetLegacyGlyphNames(std::make_unique<TLegacyGlyphNameList>());
  SetSuggestedGlyphNames(std::make_unique<TGlyphNames>());
}

// Undoes the constructor in reverse order. The scripts lookup is withdrawn before the list behind
// it is cleared; that list is not owned, so it is emptied and not destroyed.
TdmGlobalNon::~TdmGlobalNon() {
  SetSuggestedGlyphNames(nullptr);
  SetLegacyGlyphNames(nullptr);
  SetStandardGlyphNames(nullptr);
  MutableFontVendors().Clear();
  MutableUnicodePlanes().Clear();
  MutableUnicodeBlocks().Clear();
  MutableUnicodeNames().Clear();
  SetUnicodeScriptsLookup(nullptr);
  fUnicodeScripts.Clear();
  MutableArabicShapingEntries().Clear();
  MutableUnicodeOMPL().Clear();
}

void TdmGlobalNon::InitFontData() {
  std::string path;
  Guarded([&] {
    if (FindReferenceDataFile("", "preview.txt", path)) {
      TFileStream file(path, TFileMode::fmOpenRead);
      fPreviewText = ReadTextLines(file, TTextDefaultEncoding::tdeUtf8);
    }
  });
  Guarded([&] { MutableUnicodeOMPL().LoadFromStream(FromStart(riOmpl)); });
  Guarded([&] {
    if (FindReferenceDataFile("Unicode", "Scripts.txt", path)) fUnicodeScripts.LoadFromFile(path);
  });
  // ArabicShaping.txt, UnicodeData.txt and Blocks.txt, each in its own guard.
  LoadUnicodeReferenceData([](const std::string& aFileName, std::string& aPath) {
    return FindReferenceDataFile("Unicode", aFileName, aPath);
  });
  Guarded([&] {
    if (FindReferenceDataFile("", "vendor.dat", path))
      MutableFontVendors().LoadFromFile(path);
    else
      MutableFontVendors().LoadFromStream(FromStart(riVendors));
  });
  LoadGlyphList<TGlyphNames>("glyphlist.dat", qscRIAGLFN, SetStandardGlyphNames);
  LoadGlyphList<TLegacyGlyphNameList>("glyphnameslegacy.dat", riLegacyGlyphNames, SetLegacyGlyphNames);
  auto suggested = std::make_unique<TGlyphNames>();
  const TUnicodeNames& unicodeNames = UnicodeNames();
  // Takes the standard list as a plain pointer, so LoadGlyphList must already have installed the
  // final one; the pointer is used only during the loop below.
  const TGlyphNameSources sources{&unicodeNames, StandardGlyphNames(), &fUnicodeScripts};
  for (int i = 0; i < unicodeNames.Count(); ++i) {
    const TUnicodeMapping& m = *unicodeNames.Items(i);
    std::string name = SuggestedGlyphName(m, sources);
    if (!name.empty()) suggested->AddName(m.UnicodeValue, name, false);
  }
  Guarded([&] {
    // Applied after the derived names, so the file's entries act on a filled list. If it fails,
    // the derived names are still installed below.
    if (FindReferenceDataFile("", "glyphnamesnew.dat", path)) suggested->OverrideFromFile(path);
  });
  SetSuggestedGlyphNames(std::move(suggested));
}

void TdmGlobalNon::SaveSettings() {
  try {
    std::string path;
    if (!TSystemUtils::GetBestDataPath("", "preview.txt", path)) return;
    std::string text;
    // Joins with a line feed between texts and none after the last: "a" and "b" become "a\nb". The
    // text is complete before the file is touched.
    for (size_t i = 0; i < fPreviewText.size(); ++i) {
      if (i > 0) text += '\n';
      text += fPreviewText[i];
    }
    WriteFileReplacing(path, text);
  } catch (const std::exception&) {
  }
}

}  // namespace vf
