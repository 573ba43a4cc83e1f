/*
 * Checks which font files a fontconfig configuration makes visible and how they become a list of
 * faces. Most tests write a configuration and some fonts into a scratch folder, then let
 * TActiveFontFiles resolve it into folders and file names, or point a TInstalledFonts at it and
 * call Update. A scan that is left to finish is read after WaitForScan, which also runs the
 * main-thread calls still queued. The environment variables and that queue belong to the whole
 * process, so a TFontScratch has to come first in a test that uses one. Two scans are judged
 * against the faces fontconfig itself lists.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <fstream>
#include <set>
#include <sstream>

#include "foundation/charactermappings.h"
#include "platform/mainthreadqueue.h"
#include "sfnt/activefontfiles.h"
#include "sfnt/installedfonts.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

namespace fs = std::filesystem;
using TFaces = std::set<std::pair<std::string, int>>;

// Makes the parent folders first, as an ofstream cannot. The stream is a temporary that closes at
// the end of the statement, so the text is complete on disk before the next step reads it.
void WriteText(const std::string& aPath, const std::string& aText) {
  fs::create_directories(fs::path(aPath).parent_path());
  std::ofstream(aPath) << aText;
}

// Wraps the elements into a complete document. The one configuration that must be malformed is
// written without this helper.
std::string Config(const std::string& aBody) {
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n" + aBody +
         "\n</fontconfig>\n";
}

// A scratch folder that also stands in for the user's home and XDG folders,
// so that no real user folder takes part.
class TFontScratch {
public:
  explicit TFontScratch(const std::string& aName) : fScratch(aName), fPath(fScratch.fPath) {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      const char* old = std::getenv(name);
      // An unset variable is kept as nullopt, apart from one set to an empty text, so that the
      // destructor can unset it again.
      fSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    // These folders do not exist until a test puts something there. The default font folders still
    // appear in the folder lists as /home/data/fonts and /home/.fonts.
    setenv("HOME", (fPath + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (fPath + "/home/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (fPath + "/home/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (fPath + "/home/cache").c_str(), 1);
    TMainThreadQueue::ResetForTesting();
  }
  // The body runs before the members are destroyed, so the variables point back to the real
  // folders before fScratch goes.
  ~TFontScratch() {
    for (const auto& [name, value] : fSaved)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
  }
  // Returns the path of the copy. The function has a result and so cannot use ASSERT; for a font
  // that is not installed the EXPECT reports its name and copy_file then throws on the empty
  // source path.
  std::string Copy(const std::string& aSystemFont, const std::string& aTarget) const {
    const std::string from = test::SystemFont(aSystemFont);
    EXPECT_FALSE(from.empty()) << aSystemFont;
    const std::string to = fPath + "/" + aTarget;
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to;
  }

private:
  // Has to stay above fPath: members are built in the order of their declaration, and fPath is
  // copied from this one.
  test::TScratch fScratch;
  std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;

public:
  const std::string fPath;
};

// Cuts the base off the paths that start with it and leaves the others whole, so a folder outside
// the scratch, such as /second, shows up unchanged in the comparison.
std::vector<std::string> Relative(const std::vector<std::string>& aPaths, const std::string& aBase) {
  std::vector<std::string> result;
  for (const std::string& p : aPaths) result.push_back(p.rfind(aBase, 0) == 0 ? p.substr(aBase.size()) : p);
  return result;
}

TEST(ActiveFontFiles, FoldersOfTheConfiguration) {
  const TFontScratch s("fontconfig_folders");
  const std::string cwd = fs::current_path().string();
  // reset-dirs drops the folder named before it. /abs/ and /abs are one folder and count once, at
  // the first place. The xdg prefix leads to the data folder for a dir but to the config folder
  // for an include, and the missing include without ignore_missing does not stop the reading.
  WriteText(s.fPath + "/etc/fonts.conf",
            Config("<dir>/nowhere/dropped</dir><reset-dirs/>"
                   "<dir>" + s.fPath + "/abs/</dir><dir prefix=\"xdg\">fonts-xdg</dir><dir>~/tilde</dir>"
                   "<dir prefix=\"relative\">rel/../beside</dir><dir prefix=\"cwd\">here</dir><dir>" + s.fPath +
                   "/abs</dir>"
                   "<include ignore_missing=\"yes\">conf.d</include><include>missing.conf</include>"
                   "<include prefix=\"xdg\">fontconfig/user.conf</include>"));
  // The files of an included folder are read in name order, so 10-first.conf comes before this one
  // although it is written later.
  WriteText(s.fPath + "/etc/conf.d/20-second.conf", Config("<dir>/second</dir>"));
  WriteText(s.fPath + "/etc/conf.d/10-first.conf", Config("<dir prefix=\"relative\">first</dir>"));
  // Neither this name nor x-1.conf below starts with a digit, and both files are left out.
  WriteText(s.fPath + "/etc/conf.d/README", Config("<dir>/readme</dir>"));
  WriteText(s.fPath + "/etc/conf.d/x-1.conf", Config("<dir>/letter</dir>"));
  // The closing fontconfig tag is missing. The folder named before the break does not count
  // either, and the files after this one are still read.
  WriteText(s.fPath + "/etc/conf.d/30-broken.conf", "<fontconfig><dir>/broken</dir>");
  // The file includes itself; /self appears once and the reading ends.
  WriteText(s.fPath + "/etc/conf.d/40-self.conf", Config("<dir>/self</dir><include>conf.d/40-self.conf</include>"));
  WriteText(s.fPath + "/home/config/fontconfig/user.conf", Config("<dir>/user</dir>"));
  TActiveFontFiles files;
  files.ReadAll(s.fPath + "/etc/fonts.conf");
  // In order of reading: rel/../beside is resolved against the folder of fonts.conf, first against
  // conf.d, the folder of its own file. The last two folders are named by no configuration here
  // and come after all configured ones.
  const std::vector<std::string> expected = {
      "/abs", "/home/data/fonts-xdg", "/home/tilde", "/etc/beside", cwd + "/here", "/etc/conf.d/first", "/second",
      "/self", "/user", "/home/data/fonts", "/home/.fonts"};
  EXPECT_EQ(Relative(files.FontFolders(), s.fPath), expected);
}

// A pipe is never read (reading it would wait for a writer for ever), nor a
// file over the size limit; the configuration around them still counts.
// Reading the configuration alone walks no folder.
TEST(ActiveFontFiles, PipesAndOversizedFilesAreSkipped) {
  const TFontScratch s("fontconfig_special");
  fs::create_directories(s.fPath + "/etc");
  ASSERT_EQ(::mkfifo((s.fPath + "/etc/pipe.conf").c_str(), 0600), 0);
  // The blanks alone are 1,048,576 bytes. The XML is well formed, so the size is the only reason
  // left for skipping the file.
  WriteText(s.fPath + "/etc/big.conf", Config("<dir>/big</dir>" + std::string(1 << 20, ' ')));
  WriteText(s.fPath + "/etc/fonts.conf", Config("<include>pipe.conf</include><include>big.conf</include>"
                                                "<dir>" + s.fPath + "/fonts</dir>"));
  s.Copy("truetype/dejavu/DejaVuSans.ttf", "fonts/DejaVuSans.ttf");
  TActiveFontFiles files;
  files.ReadConfiguration(s.fPath + "/etc/fonts.conf");
  EXPECT_EQ(Relative(files.FontFolders(), s.fPath),
            (std::vector<std::string>{"/fonts", "/home/data/fonts", "/home/.fonts"}));
  // The folder holds a font, yet the count stays 0 until ReadAll walks it.
  EXPECT_EQ(files.Count(), 0);
  files.ReadAll(s.fPath + "/etc/fonts.conf");
  EXPECT_EQ(Relative(files.FileNames(), s.fPath), std::vector<std::string>{"/fonts/DejaVuSans.ttf"});
}

TEST(ActiveFontFiles, WalksFoldersWithoutLoopsOrHiddenNames) {
  const TFontScratch s("fontconfig_walk");
  // The extension counts in any letter case.
  s.Copy("truetype/dejavu/DejaVuSans.ttf", "fonts/a/Sans.TTF");
  s.Copy("truetype/dejavu/DejaVuSans.ttf", "fonts/.hidden/Hidden.ttf");
  s.Copy("truetype/dejavu/DejaVuSans.ttf", "fonts/.dot.ttf");
  s.Copy("truetype/dejavu/DejaVuSans.ttf", "fonts/b/notes.txt");
  s.Copy("truetype/dejavu/DejaVuSans.ttf", "fonts/b/rejected.ttf");
  // Matches both the reject and the accept glob below; the accept glob wins. The plain
  // rejected.ttf matches only the first and is dropped.
  s.Copy("truetype/dejavu/DejaVuSans.ttf", "fonts/b/rejected-but-accepted.ttf");
  s.Copy("truetype/dejavu/DejaVuSerif.ttf", "other/Serif.otc");
  // Leads from fonts/a back to fonts. A walk that followed links without remembering the folders
  // it had visited would go round here for ever.
  fs::create_directory_symlink("..", s.fPath + "/fonts/a/loop");
  // A linked folder is walked, and its files are listed under the path of the link,
  // /fonts/b/other/Serif.otc.
  fs::create_directory_symlink(s.fPath + "/other", s.fPath + "/fonts/b/other");
  // The link is listed under its own name although the same file is also reached through b/other;
  // links to files are not merged. The dangling link below has no file behind it and is left out.
  fs::create_symlink(s.fPath + "/other/Serif.otc", s.fPath + "/fonts/link.ttc");
  fs::create_symlink(s.fPath + "/nowhere.ttf", s.fPath + "/fonts/dangling.ttf");
  s.Copy("truetype/dejavu/DejaVuSans.ttf", "home/data/fonts/User.otf");
  s.Copy("truetype/dejavu/DejaVuSans.ttf", "home/.fonts/Old.ttf");
  // The pattern that rejects fonts with scalable false is not a glob on paths; it shows up in
  // RejectsBitmapFonts.
  WriteText(s.fPath + "/fonts.conf",
            Config("<dir>" + s.fPath + "/fonts</dir><selectfont><rejectfont><glob>*/rejected*</glob></rejectfont>"
                   "<acceptfont><glob>*accepted.ttf</glob></acceptfont></selectfont>"
                   "<selectfont><rejectfont><pattern><patelt name=\"scalable\"><bool>false</bool></patelt>"
                   "</pattern></rejectfont></selectfont>"));
  TActiveFontFiles files;
  files.ReadAll(s.fPath + "/fonts.conf");
  EXPECT_TRUE(files.RejectsBitmapFonts());
  // Sorted by path, not by the order of the folders: /home/.fonts comes before /home/data here but
  // after it in the folder list.
  const std::vector<std::string> expected = {"/fonts/a/Sans.TTF", "/fonts/b/other/Serif.otc",
                                             "/fonts/b/rejected-but-accepted.ttf", "/fonts/link.ttc",
                                             "/home/.fonts/Old.ttf", "/home/data/fonts/User.otf"};
  EXPECT_EQ(Relative(files.FileNames(), s.fPath), expected);
  EXPECT_TRUE(files.Contains(s.fPath + "/fonts/link.ttc"));
  // Contains goes by the listed path. This is the real file behind two listed links, but its own
  // folder is not configured.
  EXPECT_FALSE(files.Contains(s.fPath + "/other/Serif.otc"));
}

// The faces that fontconfig lists with a configuration: file and face index
// (the named instances of a variable font in the high 16 bits left out).
TFaces FontconfigFaces(const std::string& aConfigFile) {
  TFaces faces;
  // Faces in files without a font extension are dropped, as the scan never looks at such files.
  for (const test::TFontconfigFace& face : test::FontconfigFaces(aConfigFile))
    if (TActiveFontFiles::HasFontExtension(face.File)) faces.insert({face.File, face.Index});
  return faces;
}

// A failed ASSERT leaves only this function, so after a timeout the caller goes on and reports its
// own differences too.
void WaitForScan(TInstalledFonts& aFonts) {
  ASSERT_TRUE(TMainThreadQueue::WaitUntil([&] { return !aFonts.Updating(); }, std::chrono::seconds(60)));
  // Runs what is still queued, so that the progress and updated calls have arrived before the
  // caller counts them.
  TMainThreadQueue::ProcessPending();
}

// A set is walked in sorted order, so two equal sets give the same lines and a difference names
// the file and face.
std::vector<std::string> Lines(const TFaces& aFaces) {
  std::vector<std::string> lines;
  for (const auto& [file, index] : aFaces) lines.push_back(file + " " + std::to_string(index));
  return lines;
}

TFaces ScannedFaces(TInstalledFonts& aFonts) {
  TFaces faces;
  for (int i = 0; i < aFonts.Count(); ++i) {
    const TFontItem& item = aFonts.Get(i);
    EXPECT_NE(item.FVFontType, TFontDataType::fdtError) << item.FileName;
    // A single font can have a negative collection index, where fontconfig says 0; max brings both
    // to the same number.
    faces.insert({item.FileName, std::max(0, item.CollectionIndex)});
  }
  return faces;
}

// A sample of the installed fonts reached through prefixes, an include, a
// folder link and a file link: single, variable and collection files.
TEST(InstalledFonts, ScanMatchesFontconfig) {
  const TFontScratch s("fontconfig_sample");
  fs::create_directories(s.fPath + "/etc/fonts");
  fs::create_directory_symlink("/usr/share/fonts/opentype/noto", s.fPath + "/etc/fonts/cjk");
  fs::create_symlink("/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf", s.fPath + "/etc/fonts/mono.ttf");
  // Reaches the fonts in four ways: absolute folders, the two links above through the relative
  // prefix, and an included folder. The cachedir keeps fontconfig's own cache inside the scratch
  // folder.
  WriteText(s.fPath + "/etc/fonts.conf",
            Config("<dir>/usr/share/fonts/truetype/dejavu</dir><dir>/usr/share/fonts/truetype/inter-vf</dir>"
                   "<dir prefix=\"relative\">fonts</dir><include ignore_missing=\"yes\">conf.d</include>"
                   "<cachedir>" + s.fPath + "/cache</cachedir>"));
  WriteText(s.fPath + "/etc/conf.d/50-more.conf", Config("<dir>/usr/share/fonts/opentype/cantarell</dir>"));
  const std::string config = s.fPath + "/etc/fonts.conf";
  const TFaces expected = FontconfigFaces(config);
  // Guards against two nearly empty lists that agree.
  ASSERT_GT(expected.size(), 40u);

  TInstalledFonts fonts;
  fonts.SetConfigFile(config);
  int progress = 0, updated = 0;
  // Both handlers are set before Update, so no call of the scan can be missed.
  fonts.SetOnProgress([&](TObjectEx*) { ++progress; });
  fonts.SetOnUpdated([&](TObjectEx*) { ++updated; });
  fonts.Update();
  // Update returns while the scan is still going on, which is why nothing is read from the list
  // before WaitForScan.
  EXPECT_TRUE(fonts.Updating());
  WaitForScan(fonts);
  EXPECT_EQ(test::LineDifference(Lines(expected), Lines(ScannedFaces(fonts))), "");
  EXPECT_GE(progress, 2);
  EXPECT_EQ(updated, 1);
  EXPECT_EQ(fonts.NumberOfFilesFound(), fonts.NumberOfFilesProcessed());
}

// Every installed font, under the system configuration.
TEST(InstalledFonts, FullScanMatchesFontconfig) {
  if (!std::getenv("VF_FULL_SWEEP")) GTEST_SKIP() << "set VF_FULL_SWEEP=1 for the whole system";
  // No TFontScratch here, so the user's real folders take part and the queue has to be reset by
  // hand.
  TMainThreadQueue::ResetForTesting();
  const TFaces expected = FontconfigFaces({});
  TInstalledFonts fonts;
  std::vector<std::chrono::steady_clock::time_point> batches;
  // Each call is timed for the loop at the end, which leaves out the first and the last gap. With
  // five calls it compares 2 with 1 and 3 with 2. The limit of 240 ms leaves 10 ms for the timer.
  fonts.SetOnProgress([&](TObjectEx*) { batches.push_back(std::chrono::steady_clock::now()); });
  const auto started = std::chrono::steady_clock::now();
  fonts.Update();
  WaitForScan(fonts);
  std::cout << "scan of " << fonts.NumberOfFilesFound() << " files: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
            << " ms, " << batches.size() - 1 << " batches\n";
  EXPECT_EQ(test::LineDifference(Lines(expected), Lines(ScannedFaces(fonts))), "");
  // Batches come at most every 250 ms; only the last may follow sooner.
  for (size_t i = 2; i + 1 < batches.size(); ++i)
    EXPECT_GE(batches[i] - batches[i - 1], std::chrono::milliseconds(240)) << i;
}

TEST(InstalledFonts, DamagedFilesGetTheirErrorAndTheScanGoesOn) {
  const TFontScratch s("installed_damaged");
  const std::string good = s.Copy("truetype/dejavu/DejaVuSans.ttf", "fonts/good.ttf");
  const auto whole = test::ReadFileBytes(good);
  // The head entry lies inside the file, some tables do not.
  size_t headEnd = 0;
  // Walks the table directory: the count is the big-endian word at byte 4, and the 16-byte records
  // start at 12, with the tag at 0, the offset at 8 and the length at 12. Offset plus length is
  // where head ends.
  for (size_t i = 0, n = (whole[4] << 8) | whole[5]; i < n; ++i) {
    const uint8_t* e = whole.data() + 12 + 16 * i;
    // Each byte is widened before its shift; as an int, a first byte of 0x80 or more would not fit
    // after moving up 24 bits.
    const auto be32 = [](const uint8_t* p) { return size_t{p[0]} << 24 | size_t{p[1]} << 16 | size_t{p[2]} << 8 | p[3]; };
    if (std::string(reinterpret_cast<const char*>(e), 4) == "head") headEnd = be32(e + 8) + be32(e + 12);
  }
  // The two bounds make sure that head was found and that the cut really removes data behind it.
  ASSERT_GT(headEnd, 200u);
  ASSERT_LT(headEnd + 100, whole.size());
  // Ends exactly with head, so there is enough for one face, which then carries the error. The 100
  // bytes of tiny.ttf end inside the directory, after 12 + 5 * 16 = 92 bytes of whole records, and
  // give no face.
  test::WriteFileBytes(s.fPath + "/fonts/cut.ttf", std::vector<uint8_t>(whole.begin(), whole.begin() + headEnd));
  test::WriteFileBytes(s.fPath + "/fonts/tiny.ttf", std::vector<uint8_t>(whole.begin(), whole.begin() + 100));
  const auto cjk = test::ReadFileBytes(test::SystemFont("opentype/noto/NotoSansCJK-Regular.ttc"));
  test::WriteFileBytes(s.fPath + "/fonts/cut.ttc", std::vector<uint8_t>(cjk.begin(), cjk.begin() + 300));
  std::vector<uint8_t> badMember(cjk.begin(), cjk.begin() + 4096);
  test::WriteFileBytes(s.fPath + "/fonts/member.ttc", badMember);  // members whose tables lie past the end
  WriteText(s.fPath + "/fonts.conf", Config("<dir>" + s.fPath + "/fonts</dir>"));

  const struct {
    const char* File;
    int Faces;
    const char* Error;
  } cases[] = {
      {"cut.ttc", 0, "This is not a valid font file."},
      {"cut.ttf", 1, "This is not a valid font file."},
      {"good.ttf", 1, ""},
      {"member.ttc", 0, "This is not a valid font file."},
      {"tiny.ttf", 0, "This is not a valid font file."},
  };
  for (const auto& c : cases) {
    // Each file is first processed by itself, without a scan, to see its face count and error
    // text.
    TRegistryFontFileItem item(s.fPath + "/fonts/" + c.File);
    item.ProcessFiles();
    EXPECT_EQ(item.Count(), c.Faces) << c.File;
    EXPECT_EQ(item.ErrorText(), c.Error) << c.File;
  }

  TInstalledFonts fonts;
  fonts.SetConfigFile(s.fPath + "/fonts.conf");
  fonts.Update();
  WaitForScan(fonts);
  // All five files count as processed, but only cut.ttf and good.ttf have a face and so an entry
  // in the list.
  EXPECT_EQ(fonts.NumberOfFilesProcessed(), 5);
  ASSERT_EQ(fonts.Count(), 2);
  EXPECT_EQ(fonts.Get(0).FileName, s.fPath + "/fonts/cut.ttf");
  EXPECT_EQ(fonts.Get(0).FVFontType, TFontDataType::fdtError);
  EXPECT_EQ(fonts.Get(1).FileName, good);
  EXPECT_EQ(fonts.Get(1).FontFamilyName, "DejaVu Sans");
  EXPECT_EQ(fonts.Get(1).FileSize, static_cast<int64_t>(whole.size()));
}

TEST(InstalledFonts, SecondUpdateDropsRemovedFontsAndKeepsTheOthers) {
  const TFontScratch s("installed_update");
  const std::string sans = s.Copy("truetype/dejavu/DejaVuSans.ttf", "fonts/sans.ttf");
  const std::string serif = s.Copy("truetype/dejavu/DejaVuSerif.ttf", "fonts/serif.ttf");
  s.Copy("opentype/noto/NotoSansCJK-Bold.ttc", "fonts/cjk.ttc");
  WriteText(s.fPath + "/fonts.conf", Config("<dir>" + s.fPath + "/fonts</dir>"));
  TInstalledFonts fonts;
  fonts.SetConfigFile(s.fPath + "/fonts.conf");
  fonts.Update();
  WaitForScan(fonts);
  // One face each from sans and serif and ten from the collection.
  ASSERT_EQ(fonts.Count(), 12);
  TFontItem* kept = nullptr;
  for (int i = 0; i < fonts.Count(); ++i) {
    // Marks every item, so that the second scan can be seen to clear the mark on the item that
    // stays.
    fonts.Get(i).Selected = true;
    if (fonts.Get(i).FileName == sans) kept = &fonts.Get(i);
  }
  ASSERT_NE(kept, nullptr);
  // The file name has to match as well as the item: asking with the serif path finds nothing
  // although the item is the same.
  EXPECT_EQ(fonts.FindSimilar(sans, -1, *kept), kept);
  EXPECT_EQ(fonts.FindSimilar(serif, -1, *kept), nullptr);
  EXPECT_EQ(fonts.GetSafeItem(12), nullptr);
  EXPECT_EQ(fonts.GetSafeItem(-1), nullptr);

  fs::remove(serif);
  fs::remove(s.fPath + "/fonts/cjk.ttc");
  fonts.Update();
  WaitForScan(fonts);
  ASSERT_EQ(fonts.Count(), 1);
  // The same object, not an equal one: a pointer to an item stays good over an Update as long as
  // its font is still found. The pointers to the removed fonts' items must not be used any more.
  EXPECT_EQ(&fonts.Get(0), kept);
  EXPECT_FALSE(kept->Selected);
  EXPECT_EQ(kept->TouchCount, 1);

  // A scan ended early keeps the list as it was.
  fonts.Update();
  // Stop comes without WaitForScan, so the results of this scan are never taken over.
  fonts.Stop();
  EXPECT_FALSE(fonts.Updating());
  EXPECT_EQ(fonts.Count(), 1);
}

TEST(InstalledFonts, InFontsRegistryByPathOrSameFile) {
  const TFontScratch s("installed_registry");
  const std::string font = s.Copy("truetype/dejavu/DejaVuSans.ttf", "fonts/sans.ttf");
  const std::string copy = s.Copy("truetype/dejavu/DejaVuSans.ttf", "elsewhere/copy.ttf");
  // The link lies outside the configured folder but leads to the installed file, which is enough.
  // The copy has the same bytes and is still another file, so contents do not count.
  fs::create_symlink(font, s.fPath + "/elsewhere/link.ttf");
  const std::string config = s.fPath + "/fonts.conf";
  WriteText(config, Config("<dir>" + s.fPath + "/fonts</dir>"));
  EXPECT_TRUE(TInstalledFonts::InFontsRegistry(font, config));
  EXPECT_TRUE(TInstalledFonts::InFontsRegistry(s.fPath + "/fonts/./sans.ttf", config));
  EXPECT_TRUE(TInstalledFonts::InFontsRegistry(s.fPath + "/elsewhere/link.ttf", config));
  EXPECT_FALSE(TInstalledFonts::InFontsRegistry(copy, config));
  EXPECT_FALSE(TInstalledFonts::InFontsRegistry(s.fPath + "/fonts/missing.ttf", config));
  // Letter case matters in the path, unlike in the extension during the walk and in the family
  // names below.
  EXPECT_FALSE(TInstalledFonts::InFontsRegistry(s.fPath + "/fonts/SANS.TTF", config));
}

TEST(InstalledFonts, CharacterMapOfAnInstalledFaceByName) {
  const TFontScratch s("installed_cmap");
  WriteText(s.fPath + "/fonts.conf", Config("<dir>/usr/share/fonts/truetype/dejavu</dir>"));
  TInstalledFonts fonts;
  fonts.SetConfigFile(s.fPath + "/fonts.conf");
  // Reads the map straight from a known file. The lookup by name has to give the same bytes, which
  // shows that it picked the right file for the style.
  const auto cmapOf = [](const std::string& aFile, int aFace) {
    TFontCharacterMappings m;
    EXPECT_EQ(m.GetFontDataMappingsFromFile(aFile, aFace), TFontCharacterMappings::kSucceeded) << aFile;
    return m.TheMappingStream().Bytes();
  };
  const struct {
    const char* Name;
    bool Bold, Italic;
    const char* File;
  } cases[] = {
      {"DejaVu Sans", false, false, "DejaVuSans.ttf"},
      {"dejavu sans", true, false, "DejaVuSans-Bold.ttf"},
      {"DejaVu Sans", true, true, "DejaVuSans-BoldOblique.ttf"},
      {"DejaVu Serif", false, true, "DejaVuSerif-Italic.ttf"},
  };
  for (const auto& c : cases) {
    TFontCharacterMappings m;
    ASSERT_EQ(m.GetFontDataMappings(c.Name, c.Bold, c.Italic), TFontCharacterMappings::kSucceeded) << c.Name;
    EXPECT_EQ(m.TheMappingStream().Bytes(), cmapOf(test::SystemFont(std::string("truetype/dejavu/") + c.File), 0))
        << c.File;
  }
  TFontCharacterMappings m;
  // A failed lookup reports kNoFontData and leaves an empty stream.
  EXPECT_EQ(m.GetFontDataMappings("No Such Family", false, false), TFontCharacterMappings::kNoFontData);
  EXPECT_EQ(m.TheMappingStream().Size(), 0);

  // Members of a collection by index.
  const std::string cjk = test::SystemFont("opentype/noto/NotoSansCJK-Regular.ttc");
  // The collection has ten faces, so 9 is the last valid index. The failure does not spoil the
  // object, which succeeds on the next call.
  EXPECT_EQ(m.GetFontDataMappingsFromFile(cjk, 10), TFontCharacterMappings::kNoFontData);
  EXPECT_EQ(m.GetFontDataMappingsFromFile(cjk, 9), TFontCharacterMappings::kSucceeded);
}

}  // namespace
}  // namespace vf
