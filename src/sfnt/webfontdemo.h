// TWebFontDemo: the test page of an exported web font. The font controller
// exports the font as WOFF and WOFF2 into a folder; the demo writes an HTML
// page beside the font files from the template "wofftest.html" of the data
// folder "WOFFTest" (the user's copy in the settings folder first), copies
// the template's "wofftest.js" and "wofftest.css" beside it and opens the
// page in the browser.
//
// The template holds placeholders (%FONTNAME%, %FONTSOURCE%, %PREVIEWTEXT%,
// %OTFEATURES%, %AXES%, %INSTANCES%, %SYMBOLFONT%, %COLORFONT%,
// %INITIALDIR%, %VERMAJOR%, %VERMINOR%, %DATE%). They are filled in one pass
// over the template, which never looks at the text it inserted, so a value
// that holds a placeholder's name stays as it is. Each value is escaped for
// where its placeholder stands: HTML text and attributes, a JavaScript
// string inside a <script> element, a CSS string inside a <style> element.
// The structured values (the font-face sources, the preview, feature, axis
// and instance lists, the flags) are built here from escaped parts for the
// context they belong in: script lists for a <script> element, the sources
// for a <style> element; in any other place they are inserted as escaped
// text. Font file names in the sources are percent-encoded URLs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fontdata/opentypetags.h"
#include "foundation/exceptions.h"
#include "foundation/objectex.h"

namespace vf {

class EWebFontDemoException : public Exception {
  using Exception::Exception;
};

// A variation axis as the page's sliders show it.
struct TWebFontAxis {
  std::string Tag;  // four characters
  std::string Name;
  double Minimum = 0, Default = 0, Maximum = 0;
};

// A named instance: its name and its location, one value per axis tag.
struct TWebFontInstance {
  std::string Name;
  std::vector<std::pair<std::string, double>> Location;
};

// The values of the placeholders, as CreateDemo gathers them.
struct TWebFontPageValues {
  std::string FontName;
  std::string WOFFName, WOFF2Name;  // bare file names
  int WOFFVersions = 0;             // 0 both, 1 WOFF, 2 WOFF2
  bool SymbolFont = false, ColorFont = false, RightToLeft = false;
  std::vector<std::string> PreviewLines;  // as the preview file holds them
  TOpenTypeFeatureTagRecList Features;
  std::vector<TWebFontAxis> Axes;
  std::vector<TWebFontInstance> Instances;
  int VersionMajor = 0, VersionMinor = 0;
  std::string Date;
};

class TWebFontDemo : public TObjectEx {
public:
  // Opens a page address; the default opens it with the desktop.
  using TOpener = std::function<bool(const std::string& aUrl)>;
  static constexpr int64_t cMaxDataFileSize = 4 << 20;

  TWebFontDemo();
  std::string ClassName() const override { return "TWebFontDemo"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EWebFontDemoException>(); }

  TOpener fOpener;

  // Writes the page for the font exported to aFontLocation (its folder
  // receives the page, named after the font file with the extension
  // ".html"; the same name with ".woff" and ".woff2" names the font files),
  // copies the script and style files and opens the page. aFeatures is the
  // exported font's feature tags in order. Answers the page's path; empty
  // when the template is missing, which shows "Failed to find web template
  // file wofftest.html." and writes nothing. A data file that cannot be
  // read or a page or copy that cannot be written raises EInOutError.
  std::string CreateDemo(const std::string& aFontLocation, const std::string& aFontName, int aWOFFVersions,
                         bool aIsSymbolFont, const std::vector<TWebFontAxis>& aAxes,
                         const std::vector<TWebFontInstance>& aNamedInstances,
                         const TOpenTypeFeatureTagRecList& aFeatures, bool aColorFont);

  // The template filled with the values (see above).
  static std::string FillTemplate(const std::string& aTemplate, const TWebFontPageValues& aValues);

  // The structured values, as they go into the page.
  static std::string FontSourceLines(const TWebFontPageValues& aValues);
  static std::string PreviewList(const std::vector<std::string>& aLines, bool aSymbolFont);
  static std::string FeatureList(const TOpenTypeFeatureTagRecList& aFeatures);
  static std::string AxisList(const std::vector<TWebFontAxis>& aAxes);
  static std::string InstanceList(const std::vector<TWebFontInstance>& aInstances);

  // Escaping for each place a value can stand.
  static std::string EscapeHtml(const std::string& aText);
  // For the inside of a JavaScript string literal in a <script> element.
  static std::string EscapeJavaScript(const std::string& aText);
  // For the inside of a quoted CSS string in a <style> element.
  static std::string EscapeCss(const std::string& aText);
  // A file name as a relative URL inside a quoted CSS url().
  static std::string EscapeCssUrl(const std::string& aFileName);
  // A local path as a file:// address.
  static std::string FileUrl(const std::string& aPath);

  // The user's locale reads right to left.
  static bool UserLocaleIsRightToLeft();
};

}  // namespace vf
