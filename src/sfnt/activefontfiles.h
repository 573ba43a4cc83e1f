// TActiveFontFiles: the font files installed on the system, as full paths,
// sorted and without duplicates. They are the TrueType and OpenType files
// (.ttf, .otf, .ttc, .otc, in any letter case) in the font folders of the
// system's font configuration and in the user's font folders
// ($XDG_DATA_HOME/fonts and ~/.fonts).
//
// The configuration is read as the font configuration library reads it: the
// <dir> entries of the configuration file with their prefix attribute
// ("xdg": below $XDG_DATA_HOME, "relative": beside the file that names it,
// "default" or "cwd": a relative path below the working folder; a leading "~"
// is the home folder), the files and folders that <include> names (a folder
// gives its files that start with a digit and end in ".conf", in name order;
// relative names lie beside the main configuration file, "xdg" below
// $XDG_CONFIG_HOME), <reset-dirs/>, and the file-name globs of <selectfont>
// (a file a <rejectfont> glob matches is left out unless an <acceptfont> glob
// matches it too; of the patterns there, only the rule against fonts that do
// not scale is taken, see RejectsBitmapFonts). The XML is parsed without its document type: no DTD and no
// entity beyond XML's own. Includes go at most 16 deep and never back into a
// file being read; a configuration file that cannot be read is skipped and
// the others still count.
//
// Each folder is walked recursively: folder links are followed unless they
// lead back into a folder on the way to them (a loop), names starting with "."
// are skipped as the configuration library skips them, and the walk stops at
// 32 levels and after 100,000 folders.
#pragma once

#include <string>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

// The system's font configuration file.
inline constexpr const char* kSystemFontConfigFile = "/etc/fonts/fonts.conf";

class TActiveFontFiles : public TObjectEx {
public:
  // Clears the list and reads it anew from aConfigFile and the user's folders.
  void ReadAll(const std::string& aConfigFile = kSystemFontConfigFile);
  // Only the configuration: the folders and the rule on bitmap fonts, no
  // folder walked (the list of files stays empty).
  void ReadConfiguration(const std::string& aConfigFile);

  int Count() const { return static_cast<int>(fFileNames.size()); }
  const std::string& Get(int aIndex) const { return fFileNames.at(static_cast<size_t>(aIndex)); }
  const std::vector<std::string>& FileNames() const { return fFileNames; }
  // Exact comparison of the path as listed.
  bool Contains(const std::string& aFileName) const;
  // The folders walked, in the order the configuration gives them.
  const std::vector<std::string>& FontFolders() const { return fFontFolders; }

  // The configuration leaves out fonts that do not scale (a <rejectfont>
  // pattern of scalable false): the readers of the files then drop the faces
  // that are only monochrome bitmaps.
  bool RejectsBitmapFonts() const { return fRejectsBitmapFonts; }

  // Whether a file name has one of the four font extensions.
  static bool HasFontExtension(const std::string& aFileName);

private:
  struct TConfigReader;
  void Read(const std::string& aConfigFile, bool aWalk);

  std::vector<std::string> fFileNames;
  std::vector<std::string> fFontFolders;
  bool fRejectsBitmapFonts = false;
};

}  // namespace vf
