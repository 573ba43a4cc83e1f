/*
 * Turns a page template and a set of font values into a finished web font test page and its
 * companion files. CreateDemo collects the values from its arguments, the data folder, the user's
 * locale and the application version, then hands them to FillTemplate. FillTemplate has the list
 * builders prepare their fragments first, then walks the template once, tracking whether it stands
 * in HTML, script or style, and escapes each value to match. The templates and preview text are
 * read before the first write, and the page opens only after everything is written. The escaping
 * and list methods are static and keep no state between calls.
 */
#include "sfnt/webfontdemo.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "foundation/datetime.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "foundation/systemutils.h"
#include "foundation/textconv.h"
#include "foundation/textlines.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/systeminfo.h"

namespace vf {

namespace {

constexpr const char* kDataFolder = "WOFFTest";
constexpr const char* kLineBreak = "\r\n";
constexpr const char* kIndent = "        ";

// The features a browser applies unless told otherwise.
constexpr const char* kDefaultOnFeatures[] = {"abvf", "abvm", "abvs", "blwm", "blws", "calt", "ccmp", "clig",
                                              "cpsp", "fin2", "fin3", "fina", "haln", "init", "isol", "kern",
                                              "liga", "ljmo", "locl", "mark", "med2", "medi", "mkmk", "opbd",
                                              "palt", "pres", "psts", "rlig", "size", "tjmo", "vjmo"};

enum class TPageContext { pcHtml, pcScript, pcStyle };

// A placeholder's value: plain text escaped wherever it stands, or a
// fragment built for one context (escaped as text anywhere else).
struct TPlaceholder {
  // Includes both percent signs, as it is compared byte for byte with the template.
  const char* Name;
  std::string Text;
  bool Fragment = false;
  TPageContext Context = TPageContext::pcHtml;
};

// Digits are put in front until the value is used up and the minimum width is reached, so 0x3C
// with a minimum of 4 gives 003C. The minimum only pads: a longer value keeps all its digits.
std::string HexDigits(uint32_t aValue, size_t aMinDigits) {
  std::string hex;
  for (uint32_t v = aValue; v != 0 || hex.size() < aMinDigits; v >>= 4) hex.insert(hex.begin(), "0123456789ABCDEF"[v & 15]);
  return hex;
}

// std::to_chars ignores the locale, so the decimal separator is always a point and the result can
// stand as a bare number in a script. It writes the shortest text that reads back as the same
// value, such as 400 or 87.5.
std::string Number(double aValue) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, aValue);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Percent-encoding of every byte but the unreserved URL characters (and
// aAlsoKeep).
std::string PercentEncoded(const std::string& aText, const char* aAlsoKeep) {
  std::string out;
  for (const char c : aText) {
    // Where char is signed, a byte from 0x80 up would be negative and widen to eight hex digits.
    // As an unsigned byte it gives two, so the UTF-8 bytes C3 A9 become %C3%A9.
    const auto b = static_cast<uint8_t>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
        std::string_view("-._~").find(c) != std::string_view::npos ||
        std::string_view(aAlsoKeep).find(c) != std::string_view::npos)
      out += c;
    else
      out += "%" + HexDigits(b, 2);
  }
  return out;
}

// aAt must not be past the end of aText, because the unsigned subtraction would wrap.
// FillTemplate's loop condition guarantees this.
bool StartsWithNoCase(const std::string& aText, size_t aAt, std::string_view aPrefix) {
  return aText.size() - aAt >= aPrefix.size() && SameTextAscii(std::string_view(aText).substr(aAt, aPrefix.size()), aPrefix);
}

std::string Escape(const std::string& aText, TPageContext aContext) {
  switch (aContext) {
    case TPageContext::pcScript: return TWebFontDemo::EscapeJavaScript(aText);
    case TPageContext::pcStyle: return TWebFontDemo::EscapeCss(aText);
    case TPageContext::pcHtml: break;
  }
  return TWebFontDemo::EscapeHtml(aText);
}

// A data file's text (UTF-8, a byte-order mark dropped); raises EInOutError.
std::string ReadDataFile(const std::string& aPath) {
  const int64_t size = FileSizeOf(aPath);
  if (size < 0) throw EInOutError(SafeFormat("The data file %s cannot be read.", {aPath}));
  // Tested before the file is opened, so an oversized file is refused without being loaded. A file
  // of exactly 4194304 bytes still passes.
  if (size > TWebFontDemo::cMaxDataFileSize)
    throw EInOutError(SafeFormat("The data file %s is larger than %d bytes.", {aPath, TWebFontDemo::cMaxDataFileSize}));
  std::string text;
  try {
    TFileStream file(aPath, TFileMode::fmOpenRead);
    text.resize(static_cast<size_t>(file.Size()));
    if (!text.empty()) file.ReadBuffer(text.data(), text.size());
  } catch (const Exception& e) {
    // Stream errors are turned into EInOutError with the path added, so a caller handles one
    // exception type for a failed read.
    throw EInOutError(SafeFormat("The data file %s cannot be read: %s", {aPath, std::string(e.what())}));
  }
  // Searching backwards from position 0 can only match at the very start, which makes this a
  // prefix test. A mark left in place would end up inside the page or in front of the first
  // preview line.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

void WriteTextFile(const std::string& aPath, const std::string& aText) {
  try {
    WriteFileReplacing(aPath, aText);
  } catch (const std::system_error& e) {
    throw EInOutError(SafeFormat("%s: %s", {std::string(e.what()), aPath}));
  }
}

}  // namespace

TWebFontDemo::TWebFontDemo() : fOpener([](const std::string& aUrl) { return TSystemUtils::LaunchFile(aUrl); }) {}

// --- escaping

std::string TWebFontDemo::EscapeHtml(const std::string& aText) {
  std::string out;
  out.reserve(aText.size());
  // Decoded and encoded again, so that bytes that are no UTF-8 become
  // U+FFFD.
  for (size_t pos = 0; pos < aText.size();) {
    // DecodeUtf8 moves pos past the bytes it read; the loop has no step of its own. The same holds
    // in the other two escaping methods.
    const char32_t cp = DecodeUtf8(aText, pos);
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // Both kinds of quote are replaced, so a value can stand in an attribute quoted either way.
      case '\'': out += "&#39;"; break;
      case 0: AppendUtf8(out, 0xFFFD); break;
      default: AppendUtf8(out, cp);
    }
  }
  return out;
}

std::string TWebFontDemo::EscapeJavaScript(const std::string& aText) {
  std::string out;
  out.reserve(aText.size());
  for (size_t pos = 0; pos < aText.size();) {
    const char32_t cp = DecodeUtf8(aText, pos);
    switch (cp) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Markup characters too, so that no value can end the script.
        if (cp < 0x20 || cp == 0x7F || cp == '<' || cp == '>' || cp == '&' || cp == 0x2028 || cp == 0x2029)
          out += "\\u" + HexDigits(cp, 4);
        else
          AppendUtf8(out, cp);
    }
  }
  return out;
}

std::string TWebFontDemo::EscapeCss(const std::string& aText) {
  std::string out;
  out.reserve(aText.size());
  for (size_t pos = 0; pos < aText.size();) {
    char32_t cp = DecodeUtf8(aText, pos);
    if (cp == 0) cp = 0xFFFD;
    // A list of what may pass, so any other ASCII character, quotes and backslash among them, is
    // escaped by default. The percent sign has to stay on it for the percent-encoded names from
    // EscapeCssUrl to come through unchanged.
    const bool plain = (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9') ||
                       (cp < 0x80 && std::string_view(" _-.,%~").find(static_cast<char>(cp)) != std::string_view::npos) ||
                       cp >= 0xA0;
    if (plain)
      AppendUtf8(out, cp);
    else
      out += "\\" + HexDigits(cp, 1) + " ";
  }
  return out;
}

// Percent-encoding comes first, and its output holds only characters that EscapeCss leaves alone.
// A slash is encoded too, so the name remains a single path segment; My Font.woff becomes
// My%20Font.woff.
std::string TWebFontDemo::EscapeCssUrl(const std::string& aFileName) { return EscapeCss(PercentEncoded(aFileName, "")); }

std::string TWebFontDemo::FileUrl(const std::string& aPath) { return "file://" + PercentEncoded(aPath, "/"); }

bool TWebFontDemo::UserLocaleIsRightToLeft() {
  const std::string language = LowerCaseAscii(UserLanguage());
  // Only the language part is compared, so ar_EG.UTF-8 is cut to ar. Without a separator the whole
  // string is used.
  const std::string code = language.substr(0, language.find_first_of("_-.@"));
  static const char* const rtl[] = {"ar", "arc", "ckb", "dv", "fa", "he", "iw", "ks", "ps", "sd", "syr", "ug", "ur", "yi"};
  return std::any_of(std::begin(rtl), std::end(rtl), [&](const char* aCode) { return code == aCode; });
}

// --- the structured values

std::string TWebFontDemo::FontSourceLines(const TWebFontPageValues& aValues) {
  const std::string woff = "url('" + EscapeCssUrl(aValues.WOFFName) + "') format('woff')";
  const std::string woff2 = "url('" + EscapeCssUrl(aValues.WOFF2Name) + "') format('woff2')";
  // Any number other than 1 or 2 lists both files. WOFF2 then comes first because a browser takes
  // the first source whose format it supports.
  switch (aValues.WOFFVersions) {
    case 1: return std::string(kIndent) + "src: " + woff + ";";
    case 2: return std::string(kIndent) + "src: " + woff2 + ";";
    default: return std::string(kIndent) + "src: " + woff2 + "," + kLineBreak + "             " + woff + ";";
  }
}

std::string TWebFontDemo::PreviewList(const std::vector<std::string>& aLines, bool aSymbolFont) {
  std::vector<std::string> lines;
  if (aSymbolFont) {
    // The symbol area, sixteen characters a line.
    std::string symbols;
    // Starting at F021 makes each row end on a multiple of 16: the first runs from F021 to F030,
    // and the 96 characters fill six rows. The row breaks belong to one string and become \r\n
    // escapes when it is written below.
    for (char32_t cp = 0xF021; cp <= 0xF080; ++cp) {
      AppendUtf8(symbols, cp);
      if (cp % 16 == 0) symbols += kLineBreak;
    }
    lines.push_back(symbols);
  }
  for (const std::string& line : aLines) lines.push_back(Trim(line));
  std::string out = kLineBreak;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Blank lines and lines that start with a semicolon are left out of the preview. The empty
    // test must come first, as it guards the access to the first character.
    if (lines[i].empty() || lines[i][0] == ';') continue;
    out += std::string(kIndent) + "\"" + EscapeJavaScript(lines[i]) + "\"" + (i + 1 < lines.size() ? "," : "") + kLineBreak;
  }
  return out;
}

std::string TWebFontDemo::FeatureList(const TOpenTypeFeatureTagRecList& aFeatures) {
  std::string out;
  for (int i = 0; i < aFeatures.Count(); ++i) {
    const uint32_t tag = aFeatures[i].Signature();
    const std::string text = FeatureTagToTrimmedString(tag);
    // Sets the initial state of the feature on the page: kern is written with true, while smcp,
    // which is not in the list, gets false.
    const bool on = std::any_of(std::begin(kDefaultOnFeatures), std::end(kDefaultOnFeatures),
                                [&](const char* aTag) { return text == aTag; });
    if (i > 0) out += ",";
    out += std::string(kLineBreak) + kIndent + "Array(\"" + EscapeJavaScript(text) + "\", \"" +
           EscapeJavaScript(FeatureTagToName(tag)) + "\", " + (on ? "true" : "false") + ")";
  }
  return out + kLineBreak;
}

// Each axis becomes an object literal with unquoted numbers, such as {tag: "wght", name: "Weight",
// min: 100, def: 400, max: 900}. The comma goes before every entry but the first, so none trails;
// an empty list gives just a line break.
std::string TWebFontDemo::AxisList(const std::vector<TWebFontAxis>& aAxes) {
  std::string out;
  for (size_t i = 0; i < aAxes.size(); ++i) {
    const TWebFontAxis& a = aAxes[i];
    out += std::string(i ? "," : "") + kLineBreak + kIndent + "{tag: \"" + EscapeJavaScript(a.Tag) + "\", name: \"" +
           EscapeJavaScript(a.Name) + "\", min: " + Number(a.Minimum) + ", def: " + Number(a.Default) +
           ", max: " + Number(a.Maximum) + "}";
  }
  return out + kLineBreak;
}

std::string TWebFontDemo::InstanceList(const std::vector<TWebFontInstance>& aInstances) {
  std::string out;
  for (size_t i = 0; i < aInstances.size(); ++i) {
    const TWebFontInstance& instance = aInstances[i];
    std::string location;
    // The location is an array of tag and value pairs, so a single axis at 700 gives [["wght",
    // 700]]. An instance without values gets an empty array.
    for (size_t k = 0; k < instance.Location.size(); ++k)
      location += std::string(k ? ", " : "") + "[\"" + EscapeJavaScript(instance.Location[k].first) + "\", " +
                  Number(instance.Location[k].second) + "]";
    out += std::string(i ? "," : "") + kLineBreak + kIndent + "{name: \"" + EscapeJavaScript(instance.Name) +
           "\", location: [" + location + "]}";
  }
  return out + kLineBreak;
}

// --- the page

std::string TWebFontDemo::FillTemplate(const std::string& aTemplate, const TWebFontPageValues& aValues) {
  using C = TPageContext;
  // Entries with only a name and a value are plain text, escaped for whatever place they stand in.
  // A fragment must name the context its builder escaped it for, since a match there inserts it
  // unchanged.
  const TPlaceholder placeholders[] = {
      {"%SYMBOLFONT%", aValues.SymbolFont ? "true" : "false", true, C::pcScript},
      {"%COLORFONT%", aValues.ColorFont ? "true" : "false", true, C::pcScript},
      {"%INITIALDIR%", aValues.RightToLeft ? "\"RTL\"" : "\"LTR\"", true, C::pcScript},
      {"%FONTNAME%", aValues.FontName},
      {"%FONTSOURCE%", FontSourceLines(aValues), true, C::pcStyle},
      {"%PREVIEWTEXT%", PreviewList(aValues.PreviewLines, aValues.SymbolFont), true, C::pcScript},
      {"%OTFEATURES%", FeatureList(aValues.Features), true, C::pcScript},
      {"%AXES%", AxisList(aValues.Axes), true, C::pcScript},
      {"%INSTANCES%", InstanceList(aValues.Instances), true, C::pcScript},
      {"%VERMAJOR%", std::to_string(aValues.VersionMajor)},
      {"%VERMINOR%", std::to_string(aValues.VersionMinor)},
      {"%DATE%", aValues.Date},
  };
  std::string out;
  out.reserve(aTemplate.size() * 2);
  // Only characters of the template change the context; inserted values never do.
  C context = C::pcHtml;
  // An element whose content is script or style starts after its tag.
  C pending = C::pcHtml;
  for (size_t i = 0; i < aTemplate.size();) {
    const char c = aTemplate[i];
    // Seeing the opening tag only notes what follows. Its attributes are still HTML, so a
    // placeholder among them gets HTML escaping.
    if (context == C::pcHtml && c == '<') {
      if (StartsWithNoCase(aTemplate, i, "<script")) pending = C::pcScript;
      if (StartsWithNoCase(aTemplate, i, "<style")) pending = C::pcStyle;
    } else if ((context == C::pcScript && StartsWithNoCase(aTemplate, i, "</script")) ||
               (context == C::pcStyle && StartsWithNoCase(aTemplate, i, "</style"))) {
      // Back to HTML from the first character of the closing tag. Pending is untouched here, so
      // the closing tag's own > starts nothing.
      context = C::pcHtml;
    }
    if (c == '%') {
      const TPlaceholder* found = nullptr;
      // The comparison stops at the template's end, so a percent sign near it is harmless. Every
      // name ends in a percent sign and has none inside, so no name is the beginning of another
      // and at most one can match.
      for (const TPlaceholder& p : placeholders)
        if (aTemplate.compare(i, std::char_traits<char>::length(p.Name), p.Name) == 0) found = &p;
      if (found) {
        // With %FONTSOURCE% in a style element the built text goes in as it is; in a paragraph the
        // same text is escaped as HTML.
        out += found->Fragment && found->Context == context ? found->Text : Escape(found->Text, context);
        i += std::char_traits<char>::length(found->Name);
        continue;
      }
    }
    // A percent sign that starts no known name is copied like any other character, so a width of
    // 100% in the template survives.
    out += c;
    ++i;
    if (c == '>' && pending != C::pcHtml) {
      context = pending;
      // Cleared so that a later > inside the script, as in a comparison, does not switch the
      // context again.
      pending = C::pcHtml;
    }
  }
  return out;
}

std::string TWebFontDemo::CreateDemo(const std::string& aFontLocation, const std::string& aFontName,
                                     int aWOFFVersions, bool aIsSymbolFont, const std::vector<TWebFontAxis>& aAxes,
                                     const std::vector<TWebFontInstance>& aNamedInstances,
                                     const TOpenTypeFeatureTagRecList& aFeatures, bool aColorFont) {
  std::string templatePath;
  if (!TSystemUtils::GetBestDataPath(kDataFolder, "wofftest.html", templatePath)) {
    TSystemUtils::ShowErrorMessage("Failed to find web template file wofftest.html.");
    return {};
  }
  const std::string pageTemplate = ReadDataFile(templatePath);

  const std::filesystem::path location(aFontLocation);
  const std::string folder = location.parent_path().string();
  // Only the last extension is dropped: /out/My.Font.woff gives the stem My.Font and the page
  // /out/My.Font.html. The font files are named from this stem without checking that they exist.
  const std::string stem = location.stem().string();
  TWebFontPageValues values;
  values.FontName = aFontName.empty() ? stem : aFontName;
  values.WOFFName = stem + ".woff";
  values.WOFF2Name = stem + ".woff2";
  values.WOFFVersions = aWOFFVersions;
  values.SymbolFont = aIsSymbolFont;
  values.ColorFont = aColorFont;
  values.RightToLeft = UserLocaleIsRightToLeft();
  values.Features.Assign(aFeatures);
  values.Axes = aAxes;
  values.Instances = aNamedInstances;
  uint16_t major = 0, minor = 0, build = 0;
  TSystemUtils::AppVersion(major, minor, build);
  values.VersionMajor = major;
  values.VersionMinor = minor;
  // In this pattern nn stands for the minutes, since mm is the month.
  values.Date = FormatDateTime("yyyy-mm-dd hh:nn:ss", NowDateTime());
  // The preview file is optional: when it is not found the list stays empty, but one that is found
  // and cannot be read raises an error before anything is written.
  if (std::string preview; TSystemUtils::GetBestDataPath(kDataFolder, "preview.txt", preview)) {
    const std::string text = ReadDataFile(preview);
    values.PreviewLines = SplitTextLines(text);
  }

  const std::string page = JoinPath(folder, stem + ".html");
  WriteTextFile(page, FillTemplate(pageTemplate, values));
  // A script or style file that is not found is skipped without a message. The names are fixed, so
  // all demo pages in one folder share these two files. Going through ReadDataFile, they are also
  // held to its size limit and lose a byte-order mark.
  for (const char* name : {"wofftest.js", "wofftest.css"})
    if (std::string source; TSystemUtils::GetBestDataPath(kDataFolder, name, source))
      WriteTextFile(JoinPath(folder, name), ReadDataFile(source));
  // The opener may be empty, which skips this step. Its result is ignored, so the path is returned
  // even if no browser opened.
  if (fOpener) fOpener(FileUrl(page));
  return page;
}

}  // namespace vf
