/*
 * Answers lookups between font tags, language ids, code pages, glyph names and character codes
 * from constant tables compiled into the program. Lookups scan the rows or index an array
 * directly, and the span functions expose several of the raw tables. Language lookups consult a
 * short list of preferred codes before the full locale list. The Mac Roman text converters go
 * character by character through one glyph table and turn to the system code page for what it does
 * not cover, so their output can depend on the machine. Two lookups build an index on their first
 * call, and no table changes afterwards.
 */
#include "fontdata/fontreferencetables.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/format.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

// Each row holds a four-character tag, the table type number and a description. Short tags are
// padded with a space, as in "cvt ", because SameTagText accepts rows of exactly four bytes. Case
// matters: "feat" is type 48 and "Feat" is type 94. The type numbers do not follow the row order,
// and no row uses 0, which TableTagToTableType keeps for tags it cannot find.
constexpr TKnownTableRecord kKnownTables[] = {
    {"cmap", 1, "Character to glyph mapping"}, {"head", 6, "Font header"},
    {"hhea", 7, "Horizontal header"}, {"hmtx", 8, "Horizontal metrics"},
    {"maxp", 11, "Maximum profile"}, {"name", 13, "Naming table"},
    {"OS/2", 19, "OS/2 and Windows specific metrics"}, {"post", 14, "PostScript information"},
    {"cvt ", 2, "Control value table"}, {"fpgm", 3, "Font program"},
    {"glyf", 5, "Glyph data"}, {"loca", 10, "Index to location"},
    {"prep", 15, "CVT program"}, {"CFF ", 20, "Compact Font Format 1.0"},
    {"CFF2", 21, "Compact Font Format 2.0"}, {"VORG", 39, "Vertical Origin"},
    {"MMSD", 17, "Multiple master supplementary data"}, {"MMFX", 18, "Multiple master font metrics"},
    {"BASE", 23, "Baseline data"}, {"GDEF", 24, "Glyph definition data"},
    {"GPOS", 25, "Glyph positioning data"}, {"GSUB", 26, "Glyph substitution data"},
    {"JSTF", 27, "Justification data"}, {"MATH", 28, "Math layout data"},
    {"EBDT", 29, "Embedded bitmap data"}, {"EBLC", 30, "Embedded bitmap location data"},
    {"EBSC", 31, "Embedded bitmap scaling data"}, {"DSIG", 32, "Digital signature"},
    {"gasp", 4, "Grid-fitting/Scan-conversion"}, {"hdmx", 33, "Horizontal device metrics"},
    {"kern", 9, "Kerning"}, {"LTSH", 34, "Linear threshold data"},
    {"PCLT", 35, "PCL 5 data"}, {"VDMX", 36, "Vertical device metrics"},
    {"vhea", 37, "Vertical Metrics header"}, {"vmtx", 38, "Vertical Metrics"},
    {"acnt", 40, "Accent attachment"}, {"ankr", 97, "Anchor point"},
    {"bdat", 42, "Bitmap data"}, {"bhed", 43, "Bitmap font header"},
    {"bloc", 44, "Bitmap location"}, {"bsln", 45, "Baseline"},
    {"fdsc", 47, "Font descriptor"}, {"fmtx", 49, "Font metrics"},
    {"fond", 98, "Font family compatibility"}, {"gcid", 99, "Characters to CIDs"},
    {"hsty", 56, "horizontal style"}, {"just", 57, "Justification"},
    {"kerx", 58, "Extended kerning"}, {"lcar", 59, "Ligature caret"},
    {"ltag", 60, "Numeric code to IETF language tag mapping"}, {"opbd", 63, "Optical bounds"},
    {"prop", 64, "Properties"}, {"feat", 48, "Layout feature"},
    {"mort", 61, "Metamorphosis"}, {"morx", 62, "Extended metamorphosis"},
    {"sbix", 96, "Standard bitmap graphics"}, {"trak", 65, "Tracking"},
    {"xref", 100, "Cross-reference"}, {"Zapf", 66, "Glyph reference"},
    {"PfEd", 67, "FontForge extensions table"}, {"TeX ", 68, "TeX metrics table"},
    {"BDF ", 69, "BDF properties table"}, {"FFTM", 70, "FontForge time stamp table"},
    {"COLR", 71, "Color"}, {"CPAL", 72, "Color palette"},
    {"CBDT", 73, "Color bitmap data"}, {"CBLC", 74, "Color bitmap location data"},
    {"SVG ", 95, "Scalable Vector Graphics"}, {"Silf", 88, "Graphite \"Silf\" table"},
    {"Sile", 89, "Graphite \"Sile\" table"}, {"Sill", 90, "Graphite \"Sill\" table"},
    {"Silt", 91, "Graphite \"Silt\" table"}, {"Gloc", 92, "Graphite \"Gloc\" table"},
    {"Glat", 93, "Graphite \"Glat\" table"}, {"Feat", 94, "Graphite \"Feat\" table"},
    {"TSI0", 75, "Microsoft VTT data 0"}, {"TSI1", 76, "Microsoft VTT data 1"},
    {"TSI2", 77, "Microsoft VTT data 2"}, {"TSI3", 78, "Microsoft VTT data 3"},
    {"TSI4", 79, "Microsoft VTT data 4"}, {"TSI5", 80, "Microsoft VTT data 5"},
    {"TSIB", 81, "Microsoft VOLT BASE table"}, {"TSID", 82, "Microsoft VOLT GDEF table"},
    {"TSIJ", 83, "Microsoft VOLT JSTF table"}, {"TSIP", 84, "Microsoft VOLT GPOS table"},
    {"TSIS", 85, "Microsoft VOLT GSUB table"}, {"TSIV", 86, "Microsoft VOLT table"},
    {"TSI\xA9", 87, "Microsoft VTT/VOLT copyright"}, {"meta", 12, "Metadata"},
    {"avar", 41, "Axis variations"}, {"cvar", 46, "CVT variations (TrueType outlines only)"},
    {"fvar", 22, "Font variations"}, {"gvar", 50, "Glyph variations (TrueType outlines only)"},
    {"HVAR", 51, "Horizontal metrics variations"}, {"MVAR", 52, "Metrics variations"},
    {"STAT", 53, "Style attributes"}, {"VVAR", 54, "Vertical metrics variations"},
    {"MERG", 55, "Merge"}, {"clas", 101, "Glyph classes"},
};
// The count catches a row lost or added by accident, but not a changed one; adding a row on
// purpose means raising the number here too.
static_assert(std::size(kKnownTables) == 100);

// The leading flag is true for the five lower-case tags ital, opsz, slnt, wght and wdth, which are
// the axes OpenType registers; the upper-case ones are custom. Rows are sorted by display name,
// not by tag, so a search by tag has to go through them in turn.
constexpr TAxisRecord kAxes[] = {
    {false, "YTAS", "Ascender Height", ""}, {false, "BNCE", "Bounce", ""},
    {false, "CASL", "Casual", ""},          {false, "XTRA", "Counter Width", ""},
    {false, "CRSV", "Cursive", ""},         {false, "YTDE", "Descender Depth", ""},
    {false, "EHLT", "Edge Highlight", ""},  {false, "ELGR", "Element Grid", ""},
    {false, "ELSH", "Element Shape", ""},   {false, "EDPT", "Extrusion Depth", ""},
    {false, "YTFI", "Figure Height", ""},   {false, "FILL", "Fill", ""},
    {false, "FLAR", "Flare", ""},           {false, "GRAD", "Grade", ""},
    {false, "HEXP", "Hyper Expansion", ""}, {false, "INFM", "Informality", ""},
    {true, "ital", "Italic", ""},           {false, "YTLC", "Lowercase Height", ""},
    {false, "MONO", "Monospace", ""},       {false, "MORF", "Morph", ""},
    {true, "opsz", "Optical Size", ""},     {false, "XROT", "Rotation in X", ""},
    {false, "YROT", "Rotation in Y", ""},   {false, "ZROT", "Rotation in Z", ""},
    {false, "ROND", "Roundness", ""},       {false, "SHRP", "Sharpness", ""},
    {true, "slnt", "Slant", ""},            {false, "SOFT", "Softness", ""},
    {false, "SPAC", "Spacing", ""},         {false, "XOPQ", "Thick Stroke", ""},
    {false, "YOPQ", "Thin Stroke", ""},     {false, "YTUC", "Uppercase Height", ""},
    {false, "YELA", "Vertical Element Alignment", ""}, {false, "VOLM", "Volume", ""},
    {true, "wght", "Weight", ""},           {true, "wdth", "Width", ""},
    {false, "WONK", "Wonky", ""},           {false, "XTFI", "X transparent figures", ""},
    {false, "YEAR", "Year", ""},
};
static_assert(std::size(kAxes) == 39);

// Code page, then its bit in the code page ranges of the OS/2 table, numbered 0 to 63 across two
// 32-bit words. Code page 869 has bit 48, for instance, which is bit 16 of the second word. The
// bits have gaps, so a row's position says nothing about its bit.
constexpr TheCodepageRecord kCodepages[] = {
    {1252, 0, "Latin 1"}, {1250, 1, "Latin 2: Eastern Europe"}, {1251, 2, "Cyrillic"}, {1253, 3, "Greek"},
    {1254, 4, "Turkish"}, {1255, 5, "Hebrew"}, {1256, 6, "Arabic"}, {1257, 7, "Windows Baltic"},
    {1258, 8, "Vietnamese"}, {874, 16, "Thai"}, {932, 17, "JIS/Japan"},
    {936, 18, "Chinese: Simplified chars--PRC and Singapore"}, {949, 19, "Korean Wansung"},
    {950, 20, "Chinese: Traditional chars--Taiwan and Hong Kong"}, {1361, 21, "Korean Johab"},
    {869, 48, "IBM Greek"}, {866, 49, "MS-DOS Russian"}, {865, 50, "MS-DOS Nordic"}, {864, 51, "Arabic"},
    {863, 52, "MS-DOS Canadian French"}, {862, 53, "Hebrew"}, {861, 54, "MS-DOS Icelandic"},
    {860, 55, "MS-DOS Portuguese"}, {857, 56, "IBM Turkish"}, {855, 57, "IBM Cyrillic; primarily Russian"},
    {852, 58, "Latin 2"}, {775, 59, "MS-DOS Baltic"}, {737, 60, "Greek; former 437 G"},
    {708, 61, "Arabic; ASMO 708"}, {850, 62, "WE/Latin 1"}, {437, 63, "US"},
};
static_assert(std::size(kCodepages) == 31);

// These codes have three letters, those of the next table two. The languages differ as well:
// Arabic (0xC01) is only here and Greek (0x408) only there, so an id known to one table may be
// missing from the other.
constexpr TGlyphsLangRecord kGlyphsLangs[] = {{0x413, "nld"}, {0x409, "eng"}, {0x40B, "fin"}, {0x40C, "fra"},
                                              {0x407, "deu"}, {0x40D, "heb"}, {0x40E, "hun"}, {0xC01, "ara"}};
// LcidToLocaleName and LocaleNameToLcid both look here before they turn to kLocales. A row here
// therefore makes its id the meaning of the bare language code: "en" is 0x409, whatever other
// English rows kLocales has.
constexpr TDefaultLangRecord kDefaultLangs[] = {{0x413, "nl"}, {0x409, "en"}, {0x40B, "fi"}, {0x40C, "fr"},
                                                {0x407, "de"}, {0x408, "el"}, {0x40D, "he"}, {0x40E, "hu"}};

// Row order carries meaning, because LocaleNameToLcid lets the last matching row win. "pt" ends at
// 0x816, since Portugal follows Brazil, and "es-ES" ends at 0x40A, the later of the two rows for
// Spain. Sorting or inserting rows can thus change results. An empty language code marks an entry
// that has only a description, and an empty country one that is named by its language alone.
constexpr TLocaleLanguageRecord kLocales[] = {
    {0x436, "af", "ZA", "Afrikaans - South Africa"},
    {0x41C, "sq", "AL", "Albanian - Albania"},
    {0x484, "gsw", "FR", "Alsatian - France"},
    {0x45E, "am", "ET", "Amharic - Ethiopia"},
    {0x1401, "ar", "DZ", "Arabic - Algeria"},
    {0x3C01, "ar", "BH", "Arabic - Bahrain"},
    {0xC01, "ar", "EG", "Arabic - Egypt"},
    {0x801, "ar", "IQ", "Arabic - Iraq"},
    {0x2C01, "ar", "JO", "Arabic - Jordan"},
    {0x3401, "ar", "KW", "Arabic - Kuwait"},
    {0x3001, "ar", "LB", "Arabic - Lebanon"},
    {0x1001, "ar", "LY", "Arabic - Libya"},
    {0x1801, "ar", "MA", "Arabic - Morocco"},
    {0x2001, "ar", "OM", "Arabic - Oman"},
    {0x4001, "ar", "QA", "Arabic - Qatar"},
    {0x401, "ar", "SA", "Arabic - Saudi Arabia"},
    {0x2801, "ar", "SY", "Arabic - Syria"},
    {0x1C01, "ar", "TN", "Arabic - Tunisia"},
    {0x3801, "ar", "AE", "Arabic - U.A.E."},
    {0x2401, "ar", "YE", "Arabic - Yemen"},
    {0x42B, "hy", "AM", "Armenian - Armenia"},
    {0x44D, "as", "IN", "Assamese - India"},
    {0x82C, "az", "AZ", "Azeri (Cyrillic) - Azerbaijan"},
    {0x42C, "az", "AZ", "Azeri (Latin) - Azerbaijan"},
    {0x46D, "ba", "RU", "Bashkir - Russia"},
    {0x42D, "eu", "ES", "Basque - Basque"},
    {0x423, "be", "BY", "Belarusian - Belarus"},
    {0x845, "bn", "BD", "Bengali - Bangladesh"},
    {0x445, "bn", "IN", "Bengali - India"},
    {0x201A, "bs", "BA", "Bosnian (Cyrillic) - Bosnia and Herzegovina"},
    {0x141A, "bs", "BA", "Bosnian (Latin) - Bosnia and Herzegovina"},
    {0x47E, "br", "FR", "Breton - France"},
    {0x402, "bg", "BG", "Bulgarian - Bulgaria"},
    {0x403, "ca", "ES", "Catalan - Catalan"},
    {0xC04, "zh", "HK", "Chinese - Hong Kong SAR"},
    {0x1404, "zh", "MO", "Chinese - Macao SAR"},
    {0x804, "zh", "CN", "Chinese - PRC"},
    {0x1004, "zh", "SG", "Chinese - Singapore"},
    {0x404, "zh", "TW", "Chinese - Taiwan"},
    {0x483, "co", "FR", "Corsican - France"},
    {0x41A, "hr", "HR", "Croatian - Croatia"},
    {0x101A, "hr", "BA", "Croatian (Latin) - Bosnia and Herzegovina"},
    {0x405, "cs", "CZ", "Czech - Czech Republic"},
    {0x406, "da", "DK", "Danish - Denmark"},
    {0x48C, "prs", "AF", "Dari - Afghanistan"},
    {0x465, "dv", "MV", "Divehi - Maldives"},
    {0x813, "nl", "BE", "Dutch - Belgium"},
    {0x413, "nl", "NL", "Dutch - Netherlands"},
    {0xC09, "en", "AU", "English - Australia"},
    {0x2809, "en", "BZ", "English - Belize"},
    {0x1009, "en", "CA", "English - Canada"},
    {0x2409, "en", "", "English - Caribbean"},
    {0x4009, "en", "IN", "English - India"},
    {0x1809, "en", "IE", "English - Ireland"},
    {0x2009, "en", "JM", "English - Jamaica"},
    {0x4409, "en", "MY", "English - Malaysia"},
    {0x1409, "en", "NZ", "English - New Zealand"},
    {0x3409, "en", "PH", "English - Philippines"},
    {0x4809, "en", "SG", "English - Singapore"},
    {0x1C09, "en", "ZA", "English - South Africa"},
    {0x2C09, "en", "TT", "English - Trinidad and Tobago"},
    {0x809, "en", "GB", "English - United Kingdom"},
    {0x409, "en", "US", "English - United States"},
    {0x3009, "en", "ZW", "English - Zimbabwe"},
    {0x425, "et", "EE", "Estonian - Estonia"},
    {0x438, "fo", "FO", "Faroese - Faroe Islands"},
    {0x464, "fil", "PH", "Filipino - Philippines"},
    {0x40B, "fi", "FI", "Finnish - Finland"},
    {0x80C, "fr", "BE", "French - Belgium"},
    {0xC0C, "fr", "CA", "French - Canada"},
    {0x40C, "fr", "FR", "French - France"},
    {0x140C, "fr", "LU", "French - Luxembourg"},
    {0x180C, "fr", "MC", "French - Monaco"},
    {0x100C, "fr", "CH", "French - Switzerland"},
    {0x462, "fy", "NL", "Frisian - Netherlands"},
    {0x456, "gl", "ES", "Galician - Galician"},
    {0x437, "ka", "GE", "Georgian - Georgia"},
    {0xC07, "de", "AT", "German - Austria"},
    {0x407, "de", "DE", "German - Germany"},
    {0x1407, "de", "LI", "German - Liechtenstein"},
    {0x1007, "de", "LU", "German - Luxembourg"},
    {0x807, "de", "CH", "German - Switzerland"},
    {0x408, "el", "GR", "Greek - Greece"},
    {0x46F, "kl", "GL", "Greenlandic - Greenland"},
    {0x447, "gu", "IN", "Gujarati - India"},
    {0x468, "ha", "NG", "Hausa (Latin) - Nigeria"},
    {0x40D, "he", "IL", "Hebrew - Israel"},
    {0x439, "hi", "IN", "Hindi - India"},
    {0x40E, "hu", "HU", "Hungarian - Hungary"},
    {0x40F, "is", "IS", "Icelandic - Iceland"},
    {0x470, "ig", "NG", "Igbo - Nigeria"},
    {0x421, "id", "ID", "Indonesian - Indonesia"},
    {0x45D, "iu", "CA", "Inuktitut (Syllabics) - Canada"},
    {0x85D, "iu", "CA", "Inuktitut (Latin) - Canada"},
    {0x83C, "ga", "IE", "Irish - Ireland"},
    {0x434, "xh", "ZA", "isiXhosa - South Africa"},
    {0x435, "zu", "ZA", "isiZulu - South Africa"},
    {0x410, "it", "IT", "Italian - Italy"},
    {0x810, "it", "CH", "Italian - Switzerland"},
    {0x411, "ja", "JP", "Japanese - Japan"},
    {0x44B, "kn", "IN", "Kannada - India"},
    {0x43F, "kk", "KZ", "Kazakh - Kazakhstan"},
    {0x453, "km", "KH", "Khmer - Cambodia"},
    {0x486, "", "", "K'iche - Guatemala"},
    {0x487, "rw", "RW", "Kinyarwanda - Rwanda"},
    {0x441, "sw", "KE", "Kiswahili - Kenya"},
    {0x457, "kok", "IN", "Konkani - India"},
    {0x412, "ko", "KR", "Korean - Korea"},
    {0x440, "ky", "KG", "Kyrgyz - Kyrgyzstan"},
    {0x454, "lo", "LA", "Lao - Lao P.D.R."},
    {0x426, "lv", "LV", "Latvian - Latvia"},
    {0x427, "lt", "LT", "Lithuanian - Lithuania"},
    {0x82E, "dsb", "DE", "Lower Sorbian - Germany"},
    {0x46E, "lb", "LU", "Luxembourgish - Luxembourg"},
    {0x42F, "mk", "MK", "Macedonian - Macedonia"},
    {0x83E, "ms", "BN", "Malay - Brunei Darussalam"},
    {0x43E, "ms", "MY", "Malay - Malaysia"},
    {0x44C, "ml", "IN", "Malayalam - India"},
    {0x43A, "mt", "MT", "Maltese - Malta"},
    {0x481, "mi", "NZ", "Maori - New Zealand"},
    {0x47A, "arn", "CL", "Mapudungun - Chile"},
    {0x44E, "mr", "IN", "Marathi - India"},
    {0x47C, "moh", "CA", "Mohawk - Canada"},
    {0x450, "mn", "MN", "Mongolian (Cyrillic) - Mongolia"},
    {0x850, "mn", "CN", "Mongolian (Traditional Mongolian) - PRC"},
    {0x461, "ne", "NP", "Nepali - Nepal"},
    {0x414, "nb", "NO", "Norwegian (Bokmal) - Norway"},
    {0x814, "nn", "NO", "Norwegian (Nynorsk) - Norway"},
    {0x482, "oc", "FR", "Occitan - France"},
    {0x448, "or", "IN", "Oriya - India"},
    {0x463, "ps", "AF", "Pashto - Afghanistan"},
    {0x415, "pl", "PL", "Polish - Poland"},
    {0x416, "pt", "BR", "Portuguese - Brazil"},
    {0x816, "pt", "PT", "Portuguese - Portugal"},
    {0x446, "pa", "IN", "Punjabi - India"},
    {0x46B, "qu", "BO", "Quechua - Bolivia"},
    {0x86B, "qu", "EC", "Quechua - Ecuador"},
    {0xC6B, "qu", "PE", "Quechua - Peru"},
    {0x418, "ro", "RO", "Romanian - Romania"},
    {0x417, "rm", "CH", "Romansh - Switzerland"},
    {0x419, "ru", "RU", "Russian - Russia"},
    {0x243B, "smn", "FI", "Sami (Inari) - Finland"},
    {0x103B, "smj", "NO", "Sami (Lule) - Norway"},
    {0x143B, "smj", "", "Sami (Lule) - Sweden"},
    {0xC3B, "sma", "FI", "Sami (Northern) - Finland"},
    {0x43B, "sma", "NO", "Sami (Northern) - Norway"},
    {0x83B, "sma", "SE", "Sami (Northern) - Sweden"},
    {0x203B, "sms", "FI", "Sami (Skolt) - Finland"},
    {0x183B, "sma", "NO", "Sami (Southern) - Norway"},
    {0x1C3B, "sma", "SE", "Sami (Southern) - Sweden"},
    {0x44F, "sa", "IN", "Sanskrit - India"},
    {0x1C1A, "sr", "BA", "Serbian (Cyrillic) - Bosnia and Herzegovina"},
    {0xC1A, "sr", "RS", "Serbian (Cyrillic) - Serbia"},
    {0x181A, "sr", "BA", "Serbian (Latin) - Bosnia and Herzegovina"},
    {0x81A, "sr", "RS", "Serbian (Latin) - Serbia"},
    {0x46C, "", "", "Sesotho sa Leboa - South Africa"},
    {0x432, "", "", "Setswana - South Africa"},
    {0x45B, "si", "LK", "Sinhala - Sri Lanka"},
    {0x41B, "sk", "SK", "Slovak - Slovakia"},
    {0x424, "sl", "SI", "Slovenian - Slovenia"},
    {0x2C0A, "es", "AR", "Spanish - Argentina"},
    {0x400A, "es", "BO", "Spanish - Bolivia"},
    {0x340A, "es", "CL", "Spanish - Chile"},
    {0x240A, "es", "CO", "Spanish - Colombia"},
    {0x140A, "es", "CR", "Spanish - Costa Rica"},
    {0x1C0A, "es", "DO", "Spanish - Dominican Republic"},
    {0x300A, "es", "EC", "Spanish - Ecuador"},
    {0x440A, "es", "SV", "Spanish - El Salvador"},
    {0x100A, "es", "GT", "Spanish - Guatemala"},
    {0x480A, "es", "HN", "Spanish - Honduras"},
    {0x80A, "es", "MX", "Spanish - Mexico"},
    {0x4C0A, "es", "NI", "Spanish - Nicaragua"},
    {0x180A, "es", "PA", "Spanish - Panama"},
    {0x3C0A, "es", "PY", "Spanish - Paraguay"},
    {0x280A, "es", "PE", "Spanish - Peru"},
    {0x500A, "es", "PR", "Spanish - Puerto Rico"},
    {0xC0A, "es", "ES", "Spanish (Modern Sort) - Spain"},
    {0x40A, "es", "ES", "Spanish (Traditional Sort) - Spain"},
    {0x540A, "es", "US", "Spanish - United States"},
    {0x380A, "es", "UY", "Spanish - Uruguay"},
    {0x200A, "es", "VE", "Spanish - Venezuela"},
    {0x81D, "sv", "FI", "Swedish - Finland"},
    {0x41D, "sv", "SE", "Swedish - Sweden"},
    {0x45A, "syr", "SY", "Syriac - Syria"},
    {0x428, "tg", "TJ", "Tajik (Cyrillic) - Tajikistan"},
    {0x85F, "zgh", "DZ", "Tamazight (Latin) - Algeria"},
    {0x449, "ta", "IN", "Tamil - India"},
    {0x444, "tt", "RU", "Tatar - Russia"},
    {0x44A, "te", "IN", "Telugu - India"},
    {0x41E, "th", "TH", "Thai - Thailand"},
    {0x451, "bo", "CN", "Tibetan - PRC"},
    {0x41F, "tr", "TR", "Turkish - Turkey"},
    {0x442, "tk", "TM", "Turkmen - Turkmenistan"},
    {0x480, "ug", "CN", "Uyghur - PRC"},
    {0x422, "uk", "UA", "Ukrainian - Ukraine"},
    {0x42E, "hsb", "DE", "Upper Sorbian - Germany"},
    {0x420, "ur", "PK", "Urdu - Pakistan"},
    {0x843, "uz", "UZ", "Uzbek (Cyrillic) - Uzbekistan"},
    {0x443, "uz", "UZ", "Uzbek (Latin) - Uzbekistan"},
    {0x42A, "vi", "VN", "Vietnamese - Vietnam"},
    {0x452, "cy", "GB", "Welsh - United Kingdom"},
    {0x488, "wo", "SN", "Wolof - Senegal"},
    {0x485, "sah", "RU", "Yakut - Russia"},
    {0x478, "ii", "CN", "Yi - PRC"},
    {0x46A, "yo", "NG", "Yoruba - Nigeria"},
};
static_assert(std::size(kLocales) == 205);

// The glyphs of the standard Macintosh order, with their Unicode values and
// Mac OS Roman codes.
constexpr TMacStandardGlyphRecord kMacOrder[] = {
    {-1, -1}, {-1, 0}, {-1, 13}, {0x0020, 32}, {0x0021, 33}, {0x0022, 34},
    {0x0023, 35}, {0x0024, 36}, {0x0025, 37}, {0x0026, 38}, {0x0027, 39}, {0x0028, 40},
    {0x0029, 41}, {0x002A, 42}, {0x002B, 43}, {0x002C, 44}, {0x002D, 45}, {0x002E, 46},
    {0x002F, 47}, {0x0030, 48}, {0x0031, 49}, {0x0032, 50}, {0x0033, 51}, {0x0034, 52},
    {0x0035, 53}, {0x0036, 54}, {0x0037, 55}, {0x0038, 56}, {0x0039, 57}, {0x003A, 58},
    {0x003B, 59}, {0x003C, 60}, {0x003D, 61}, {0x003E, 62}, {0x003F, 63}, {0x0040, 64},
    {0x0041, 65}, {0x0042, 66}, {0x0043, 67}, {0x0044, 68}, {0x0045, 69}, {0x0046, 70},
    {0x0047, 71}, {0x0048, 72}, {0x0049, 73}, {0x004A, 74}, {0x004B, 75}, {0x004C, 76},
    {0x004D, 77}, {0x004E, 78}, {0x004F, 79}, {0x0050, 80}, {0x0051, 81}, {0x0052, 82},
    {0x0053, 83}, {0x0054, 84}, {0x0055, 85}, {0x0056, 86}, {0x0057, 87}, {0x0058, 88},
    {0x0059, 89}, {0x005A, 90}, {0x005B, 91}, {0x005C, 92}, {0x005D, 93}, {0x005E, 94},
    {0x005F, 95}, {0x0060, 96}, {0x0061, 97}, {0x0062, 98}, {0x0063, 99}, {0x0064, 100},
    {0x0065, 101}, {0x0066, 102}, {0x0067, 103}, {0x0068, 104}, {0x0069, 105}, {0x006A, 106},
    {0x006B, 107}, {0x006C, 108}, {0x006D, 109}, {0x006E, 110}, {0x006F, 111}, {0x0070, 112},
    {0x0071, 113}, {0x0072, 114}, {0x0073, 115}, {0x0074, 116}, {0x0075, 117}, {0x0076, 118},
    {0x0077, 119}, {0x0078, 120}, {0x0079, 121}, {0x007A, 122}, {0x007B, 123}, {0x007C, 124},
    {0x007D, 125}, {0x007E, 126}, {0x00C4, 128}, {0x00C5, 129}, {0x00C7, 130}, {0x00C9, 131},
    {0x00D1, 132}, {0x00D6, 133}, {0x00DC, 134}, {0x00E1, 135}, {0x00E0, 136}, {0x00E2, 137},
    {0x00E4, 138}, {0x00E3, 139}, {0x00E5, 140}, {0x00E7, 141}, {0x00E9, 142}, {0x00E8, 143},
    {0x00EA, 144}, {0x00EB, 145}, {0x00ED, 146}, {0x00EC, 147}, {0x00EE, 148}, {0x00EF, 149},
    {0x00F1, 150}, {0x00F3, 151}, {0x00F2, 152}, {0x00F4, 153}, {0x00F6, 154}, {0x00F5, 155},
    {0x00FA, 156}, {0x00F9, 157}, {0x00FB, 158}, {0x00FC, 159}, {0x2020, 160}, {0x00B0, 161},
    {0x00A2, 162}, {0x00A3, 163}, {0x00A7, 164}, {0x2022, 165}, {0x00B6, 166}, {0x00DF, 167},
    {0x00AE, 168}, {0x00A9, 169}, {0x2122, 170}, {0x00B4, 171}, {0x00A8, 172}, {0x2260, 173},
    {0x00C6, 174}, {0x00D8, 175}, {0x221E, 176}, {0x00B1, 177}, {0x2264, 178}, {0x2265, 179},
    {0x00A5, 180}, {0x00B5, 181}, {0x2202, 182}, {0x2211, 183}, {0x220F, 184}, {0x03C0, 185},
    {0x222B, 186}, {0x00AA, 187}, {0x00BA, 188}, {0x2126, 189}, {0x00E6, 190}, {0x00F8, 191},
    {0x00BF, 192}, {0x00A1, 193}, {0x00AC, 194}, {0x221A, 195}, {0x0192, 196}, {0x2248, 197},
    {0x2206, 198}, {0x00AB, 199}, {0x00BB, 200}, {0x2026, 201}, {0x00A0, 202}, {0x00C0, 203},
    {0x00C3, 204}, {0x00D5, 205}, {0x0152, 206}, {0x0153, 207}, {0x2013, 208}, {0x2014, 209},
    {0x201C, 210}, {0x201D, 211}, {0x2018, 212}, {0x2019, 213}, {0x00F7, 214}, {0x25CA, 215},
    {0x00FF, 216}, {0x0178, 217}, {0x2044, 218}, {0x00A4, 219}, {0x2039, 220}, {0x203A, 221},
    {0xFB01, 222}, {0xFB02, 223}, {0x2021, 224}, {0x00B7, 225}, {0x201A, 226}, {0x201E, 227},
    {0x2030, 228}, {0x00C2, 229}, {0x00CA, 230}, {0x00C1, 231}, {0x00CB, 232}, {0x00C8, 233},
    {0x00CD, 234}, {0x00CE, 235}, {0x00CF, 236}, {0x00CC, 237}, {0x00D3, 238}, {0x00D4, 239},
    {-1, 240}, {0x00D2, 241}, {0x00DA, 242}, {0x00DB, 243}, {0x00D9, 244}, {0x0131, 245},
    {0x02C6, 246}, {0x02DC, 247}, {0x00AF, 248}, {0x02D8, 249}, {0x02D9, 250}, {0x02DA, 251},
    {0x00B8, 252}, {0x02DD, 253}, {0x02DB, 254}, {0x02C7, 255}, {0x0141, -1}, {0x0142, -1},
    {0x0160, -1}, {0x0161, -1}, {0x017D, -1}, {0x017E, -1}, {0x00A6, -1}, {0x00D0, -1},
    {0x00F0, -1}, {0x00DD, -1}, {0x00FD, -1}, {0x00DE, -1}, {0x00FE, -1}, {0x2212, -1},
    {0x00D7, -1}, {0x00B9, -1}, {0x00B2, -1}, {0x00B3, -1}, {0x00BD, -1}, {0x00BC, -1},
    {0x00BE, -1}, {0x20A3, -1}, {0x011E, -1}, {0x011F, -1}, {0x0130, -1}, {0x015E, -1},
    {0x015F, -1}, {0x0106, -1}, {0x0107, -1}, {0x010C, -1}, {0x010D, -1}, {0x0111, -1},
};
// A row's position is its glyph index in the standard order, and kMacStandardNames must keep the
// same positions: row 3 is U+0020 here and "space" there. -1 in the first column means no Unicode
// value, and in the second no Mac Roman code.
static_assert(std::size(kMacOrder) == 258);

// Unicode of each Adobe StandardEncoding code, -1 where the code has no glyph.
constexpr int32_t kStandardEncoding[256] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x2019, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x2018, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, 0x00A1, 0x00A2, 0x00A3, 0x2044, 0x00A5, 0x0192, 0x00A7,
    0x00A4, 0x0027, 0x201C, 0x00AB, 0x2039, 0x203A, 0xFB01, 0xFB02, -1, 0x2013, 0x2020, 0x2021,
    0x2219, -1, 0x00B6, 0x2022, 0x201A, 0x201E, 0x201D, 0x00BB, 0x2026, 0x2030, -1, 0x00BF,
    -1, 0x0060, 0x00B4, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x00A8, -1, 0x02DA, 0x00B8,
    -1, 0x02DD, 0x02DB, 0x02C7, 0x2014, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, 0x00C6, -1, 0x00AA,
    -1, -1, -1, -1, 0x0141, 0x00D8, 0x0152, 0x00BA, -1, -1, -1, -1,
    -1, 0x00E6, -1, -1, -1, 0x0131, -1, -1, 0x0142, 0x00F8, 0x0153, 0x00DF,
    -1, -1, -1, -1,
};

// Builds the set in ascending order from three groups: 95 ASCII characters, 94 from Latin-1 and 56
// from the list below, 245 in all. Positions follow from that: U+0020 is 0, U+00A1 is 95, U+0131
// is 189 and U+FB02 is 244. A new character in the middle shifts the position of every later one.
constexpr std::array<int32_t, DefaultCharSetCount> MakeDefaultCharSet() {
  // The zero fill matters to the check on the last element: a count larger than the characters
  // supplied leaves a 0 there.
  std::array<int32_t, DefaultCharSetCount> set{};
  size_t n = 0;
  for (int32_t c = 32; c <= 126; ++c) set[n++] = c;
  for (int32_t c = 161; c <= 255; ++c)
    if (c != 173) set[n++] = c;  // Latin-1 without the soft hyphen
  // The values continue upwards from the 0xFF that ends the previous group, with no repeats, so
  // each character keeps one position and GetDefaultCharSetIndex has a single answer.
  constexpr int32_t kRest[] = {0x131,  0x141,  0x142,  0x152,  0x153,  0x160,  0x161,  0x178,  0x17D,  0x17E,
                               0x192,  0x2C6,  0x2C7,  0x2D8,  0x2D9,  0x2DA,  0x2DB,  0x2DC,  0x2DD,  0x3C0,
                               0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2020, 0x2021,
                               0x2022, 0x2026, 0x2030, 0x2039, 0x203A, 0x2044, 0x20AC, 0x2113, 0x2122, 0x2126,
                               0x212E, 0x2202, 0x2206, 0x220F, 0x2211, 0x2212, 0x221A, 0x221E, 0x222B, 0x2248,
                               0x2260, 0x2264, 0x2265, 0x25CA, 0xFB01, 0xFB02};
  for (int32_t c : kRest) set[n++] = c;
  return set;
}
// Being constexpr, the set is built by the compiler, and writing past the end of the array during
// that work is a compile error. A DefaultCharSetCount that is too small is caught in this way.
constexpr auto kDefaultCharSet = MakeDefaultCharSet();
// Covers the other direction: if DefaultCharSetCount were too large, the last slot would still
// hold 0 and not U+FB02.
static_assert(kDefaultCharSet[DefaultCharSetCount - 1] == 0xFB02);

// The size test comes first because std::equal takes its length from the row alone and would read
// as many tag bytes as the row has. The cast to uint8_t is needed for bytes above 127: where char
// is signed, the last byte of "TSI\xA9" is -87 and would never equal 169.
bool SameTagText(std::string_view aRow, const TTag& aTag) {
  return aRow.size() == 4 && std::equal(aRow.begin(), aRow.end(), aTag.c.begin(),
                                        [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// Gives the first row with this tag, or null when there is none, which callers have to test. The
// pointer leads into the constant table, so it stays valid and nobody frees it.
const TKnownTableRecord* FindKnownTable(const TTag& aTag) {
  for (const auto& r : kKnownTables)
    if (SameTagText(r.Tag, aTag)) return &r;
  return nullptr;
}

// The single byte of a code point in the system code page, or -1.
int32_t AnsiByteOf(int32_t aCodePoint) {
  // Rejects negative values, such as the -1 other lookups return, and values above the last
  // Unicode code point before the cast to char32_t would hide them.
  if (aCodePoint < 0 || aCodePoint > 0x10FFFF) return -1;
  const std::string bytes = Utf8ToAnsi(CodePointToUtf8(static_cast<char32_t>(aCodePoint)));
  // A result of two or more bytes, as in a double-byte code page, has no single byte to give and
  // counts as a failure, as does an empty one. Going through uint8_t keeps byte 0xFF at 255; as a
  // signed char it would come out as -1 and look like a failure.
  return bytes.size() == 1 ? static_cast<uint8_t>(bytes[0]) : -1;
}

}  // namespace

// The spans returned here and below view the static arrays without copying them, so they remain
// valid for the whole run and the rows are read-only.
std::span<const TKnownTableRecord> KnownTables() { return kKnownTables; }
std::span<const TAxisRecord> AxisRecords() { return kAxes; }
std::span<const TheCodepageRecord> CodepageRecords() { return kCodepages; }
std::span<const TGlyphsLangRecord> GlyphsLangRecords() { return kGlyphsLangs; }
std::span<const TDefaultLangRecord> DefaultLangRecords() { return kDefaultLangs; }
std::span<const TLocaleLanguageRecord> LocaleLanguageRecords() { return kLocales; }
std::span<const TMacStandardGlyphRecord> MacStandardGlyphOrder() { return kMacOrder; }

namespace {
// Names in the row order of kMacOrder. The fixed size rejects a surplus name, but a lost one would
// compile, leaving an empty view at the end and every later name one position too low.
constexpr std::array<std::string_view, 258> kMacStandardNames = {
    ".notdef", ".null", "nonmarkingreturn", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent",
    "ampersand", "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period",
    "slash", "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon",
    "semicolon", "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I",
    "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft",
    "backslash", "bracketright", "asciicircum", "underscore", "grave", "a", "b", "c", "d", "e", "f", "g", "h",
    "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft",
    "bar", "braceright", "asciitilde", "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis",
    "Udieresis", "aacute", "agrave", "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute",
    "egrave", "ecircumflex", "edieresis", "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute",
    "ograve", "ocircumflex", "odieresis", "otilde", "uacute", "ugrave", "ucircumflex", "udieresis", "dagger",
    "degree", "cent", "sterling", "section", "bullet", "paragraph", "germandbls", "registered", "copyright",
    "trademark", "acute", "dieresis", "notequal", "AE", "Oslash", "infinity", "plusminus", "lessequal",
    "greaterequal", "yen", "mu", "partialdiff", "summation", "product", "pi", "integral", "ordfeminine",
    "ordmasculine", "Omega", "ae", "oslash", "questiondown", "exclamdown", "logicalnot", "radical", "florin",
    "approxequal", "Delta", "guillemotleft", "guillemotright", "ellipsis", "nonbreakingspace", "Agrave",
    "Atilde", "Otilde", "OE", "oe", "endash", "emdash", "quotedblleft", "quotedblright", "quoteleft",
    "quoteright", "divide", "lozenge", "ydieresis", "Ydieresis", "fraction", "currency", "guilsinglleft",
    "guilsinglright", "fi", "fl", "daggerdbl", "periodcentered", "quotesinglbase", "quotedblbase",
    "perthousand", "Acircumflex", "Ecircumflex", "Aacute", "Edieresis", "Egrave", "Iacute", "Icircumflex",
    "Idieresis", "Igrave", "Oacute", "Ocircumflex", "apple", "Ograve", "Uacute", "Ucircumflex", "Ugrave",
    "dotlessi", "circumflex", "tilde", "macron", "breve", "dotaccent", "ring", "cedilla", "hungarumlaut",
    "ogonek", "caron", "Lslash", "lslash", "Scaron", "scaron", "Zcaron", "zcaron", "brokenbar", "Eth", "eth",
    "Yacute", "yacute", "Thorn", "thorn", "minus", "multiply", "onesuperior", "twosuperior", "threesuperior",
    "onehalf", "onequarter", "threequarters", "franc", "Gbreve", "gbreve", "Idotaccent", "Scedilla",
    "scedilla", "Cacute", "cacute", "Ccaron", "ccaron", "dcroat",
};
}  // namespace

// Any index outside 0 to 257 gives an empty view. Valid results view string literals, so callers
// may keep them without copying.
std::string_view MacStandardGlyphName(int aIndex) {
  return aIndex >= 0 && aIndex < 258 ? kMacStandardNames[static_cast<size_t>(aIndex)] : std::string_view();
}

// The reverse of MacStandardGlyphName: "space" gives 3 and an unlisted name -1. Test for -1 and
// not for 0, since 0 is the valid index of ".notdef". Names are matched exactly, as "Eacute" and
// "eacute" are different glyphs.
int MacStandardGlyphIndex(std::string_view aName) {
  // Filled on the first call, which C++ guarantees happens once even with several threads, and
  // only read after that. The keys are views of string literals, so the map holds no text of its
  // own.
  static const std::unordered_map<std::string_view, int> index = [] {
    std::unordered_map<std::string_view, int> m;
    // Should a name ever be listed twice, emplace keeps the first entry and so the lower index.
    for (size_t i = 0; i < kMacStandardNames.size(); ++i) m.emplace(kMacStandardNames[i], static_cast<int>(i));
    return m;
  }();
  const auto it = index.find(aName);
  return it == index.end() ? -1 : it->second;
}

// "cmap" gives 1 and "head" gives 6; 0 means the tag is not in the table.
int32_t TableTagToTableType(const TTag& aTag) {
  const TKnownTableRecord* r = FindKnownTable(aTag);
  return r ? r->TableType : 0;
}

// An unknown tag gives an empty string, so a caller that shows the text needs its own wording for
// that case.
std::string TableTagToDescription(const TTag& aTag) {
  const TKnownTableRecord* r = FindKnownTable(aTag);
  return r ? std::string(r->Description) : std::string();
}

// Looks at custom and registered axes alike and does not report which kind it found. The tag must
// match in case: "wght" gives "Weight", while "WGHT" is not found.
bool TryGetAxisName(const TTag& aTag, std::string& aName) {
  for (const auto& r : kAxes) {
    if (SameTagText(r.Tag, aTag)) {
      aName = std::string(r.Name);
      return true;
    }
  }
  // Clearing the output on failure keeps a caller that reuses one string over several axes from
  // showing the previous axis's name.
  aName.clear();
  return false;
}

// Failure has to be -1, because 0 is a real answer: it is the bit of code page 1252. Callers must
// check for it before they shift by the result.
int32_t CodePageToCodePageRangeBit(int32_t aCodePage) {
  for (const auto& r : kCodepages)
    if (r.CodePage == aCodePage) return r.Bit;
  return -1;
}

// Compares through SameTextAscii, whereas DefaultLangCodeToLcid compares exactly. "eng" gives
// 0x409, and a code outside the eight rows gives -1.
int32_t GlyphsLangCodeToLcid(std::string_view aCode) {
  for (const auto& r : kGlyphsLangs)
    if (SameTextAscii(r.ISO639_3, aCode)) return r.LCID;
  return -1;
}

// The whole id has to match, not just its language: 0x409 gives "eng", but 0x809, English of the
// United Kingdom, gives an empty string.
std::string LcidToGlyphsLangCode(int32_t aLcid) {
  for (const auto& r : kGlyphsLangs)
    if (r.LCID == aLcid) return std::string(r.ISO639_3);
  return {};
}

// The match is exact, so "en" gives 0x409 while "EN" gives -1. LocaleNameToLcid depends on that -1
// to know that it should search the full locale list.
int32_t DefaultLangCodeToLcid(std::string_view aCode) {
  for (const auto& r : kDefaultLangs)
    if (r.ISO639_1or2 == aCode) return r.LCID;
  return -1;
}

// An empty result means the id is not one of the preferred eight, and LcidToLocaleName then goes
// on to the full list.
std::string LcidToDefaultLangCode(int32_t aLcid) {
  for (const auto& r : kDefaultLangs)
    if (r.LCID == aLcid) return std::string(r.ISO639_1or2);
  return {};
}

std::string LcidToLocaleName(int32_t aLcid) {
  std::string name = LcidToDefaultLangCode(aLcid);
  if (!name.empty()) return name;
  for (const auto& r : kLocales) {
    if (r.LCID != aLcid || r.ISO639_1or2.empty()) continue;
    name = std::string(r.ISO639_1or2);
    if (!r.ISO3166.empty()) name += "-" + std::string(r.ISO3166);
  }
  return name.empty() ? "??" : name;
}

// Splits at the first dash and trims both parts. "en-GB" starts from 0x409 for "en" and is then
// replaced by 0x809 from the row for GB. Everything after the first dash counts as the country, so
// a name with a further part, such as a script, matches no country row. The comparison is exact in
// case.
int32_t LocaleNameToLcid(std::string_view aName) {
  const size_t dash = aName.find('-');
  // Without a dash, find returns npos and substr takes the whole name as the language.
  const std::string language = Trim(aName.substr(0, dash));
  const std::string country = dash == std::string_view::npos ? std::string() : Trim(aName.substr(dash + 1));
  // Without this return, an empty name would match the rows of kLocales that have no language code
  // and come out as 0x432, the last of them.
  if (language.empty()) return -1;
  // This is also the answer when the country is unknown: "en-XX" keeps 0x409, while a language
  // outside the preferred eight keeps -1, because the bare-language search below runs only when no
  // country was given.
  int32_t result = DefaultLangCodeToLcid(language);
  if (!country.empty()) {
    for (const auto& r : kLocales)
      if (r.ISO639_1or2 == language && r.ISO3166 == country) result = r.LCID;
  } else if (result == -1) {
    for (const auto& r : kLocales)
      if (r.ISO639_1or2 == language) result = r.LCID;
  }
  return result;
}

// Uses only the id, so rows without language or country codes are found as well. An id with no row
// is shown in decimal: 1 gives "Unknown [1]".
std::string LcidToLanguageName(int32_t aLcid) {
  std::string name;
  for (const auto& r : kLocales)
    if (r.LCID == aLcid) name = std::string(r.LCStr);
  return name.empty() ? SafeFormat("Unknown [%d]", {aLcid}) : name;
}

// 65 gives U+0041 and 142 gives U+00E9. Some codes within the byte range have no Unicode value and
// give -1: 0, 13 and 240 are listed without one, and others, such as 10 and 127, are not listed.
// Callers have to handle -1 even for plain bytes.
int32_t MacRomanCodeToUnicode(int32_t aCode) {
  // By code, built once; of two entries for one code the later one counts.
  static const std::array<int32_t, 256> table = [] {
    std::array<int32_t, 256> t;
    // std::array starts out with indeterminate values here, so codes that no row sets need this
    // -1.
    t.fill(-1);
    // Rows for glyphs outside Mac Roman carry the code -1, and the lower bound in the test keeps
    // them from being used as an index.
    for (const auto& r : kMacOrder)
      if (r.MacCode >= 0 && r.MacCode < 256) t[static_cast<size_t>(r.MacCode)] = r.Unicode;
    return t;
  }();
  if (aCode >= 0 && aCode < 256) return table[static_cast<size_t>(aCode)];
  int32_t result = -1;
  for (const auto& r : kMacOrder)
    if (r.MacCode == aCode) result = r.Unicode;
  return result;
}

// Finding a row is not yet success: U+0160 is listed as a glyph but has no Mac Roman code, so its
// row returns -1 just as a missing character does.
int32_t UnicodeToMacRomanCode(int32_t aCodePoint) {
  for (const auto& r : kMacOrder)
    if (r.Unicode == aCodePoint) return r.MacCode;
  // The rows for codes 0 and 13 have no Unicode value, so the scan cannot find these two control
  // characters and they are answered here.
  if (aCodePoint == 0) return 0;
  if (aCodePoint == 13) return 13;
  // The euro sign shares code 219 with U+00A4, the character the table lists for it. Reading 219
  // back through MacRomanCodeToUnicode therefore gives U+00A4 and not the euro.
  if (aCodePoint == 0x20AC) return 219;
  return -1;
}

// Takes UTF-8 and writes at most one byte per character, so U+00E9, two bytes on input, becomes
// the single byte 142. The result is raw Mac Roman and must not be treated as UTF-8 afterwards.
std::string UnicodeToMacRomanText(std::string_view aText) {
  std::string result;
  size_t pos = 0;
  while (pos < aText.size()) {
    const char32_t cp = DecodeUtf8(aText, pos);
    // The line feed has no Mac Roman code in the table and would otherwise take the fallback path;
    // both line-break characters are copied so that lines keep their ends.
    if (cp == '\n' || cp == '\r') {
      result += static_cast<char>(cp);
      continue;
    }
    int32_t code = UnicodeToMacRomanCode(static_cast<int32_t>(cp));
    if (code == -1) {
      // The character's byte in the system code page stands in for it.
      const int32_t ansi = AnsiByteOf(static_cast<int32_t>(cp));
      // The byte is itself looked up as a code point, and that lookup may give -1 again. A
      // character without a single byte in the system code page becomes a question mark, code 63.
      code = ansi < 0 ? UnicodeToMacRomanCode('?') : UnicodeToMacRomanCode(ansi);
    }
    // Skips both 0 and -1: a NUL in the text and a character whose fallback found no code add
    // nothing, so the output can have fewer characters than the input.
    if (code > 0) result += static_cast<char>(code);
  }
  return result;
}

// Each byte stands for one character and is written as UTF-8, so the result can be longer than the
// input: byte 142 becomes the two bytes of U+00E9.
std::string MacRomanTextToUnicode(std::string_view aBytes) {
  std::string result;
  for (char c : aBytes) {
    // Where char is signed, bytes from 128 up would be negative and miss their place in the code
    // table.
    const auto b = static_cast<uint8_t>(c);
    // Neither line-break byte has a Unicode value in the table, and both are below 32, so without
    // this branch they would turn into spaces.
    if (b == '\n' || b == '\r') {
      result += c;
      continue;
    }
    // When there is no Unicode value, the byte's size decides: control bytes such as a tab (9)
    // become a space, and the rest, such as 127 and 240, are read in the system code page. Neither
    // substitution can be undone by UnicodeToMacRomanText.
    const int32_t cp = MacRomanCodeToUnicode(b);
    if (cp >= 0)
      AppendUtf8(result, static_cast<char32_t>(cp));
    else if (b < 32)
      result += ' ';
    else
      AppendUtf8(result, AnsiCharToCodePoint(b));
  }
  return result;
}

// The encoding differs from ASCII at the quotes: 39 gives U+2019 and 96 gives U+2018, while the
// straight quote sits at 169 and the grave accent at 193. -1 covers unassigned codes as well as
// codes outside 0 to 255.
int32_t AdobeStandardEncodingToUnicode(int32_t aCode) {
  return aCode >= 0 && aCode < 256 ? kStandardEncoding[aCode] : -1;
}

// Index 0 is the space and 244 the last entry, U+FB02; an index outside the set gives -1, which is
// not a code point.
int32_t GetDefaultCharSetCodePoint(int aIndex) {
  return aIndex >= 0 && aIndex < DefaultCharSetCount ? kDefaultCharSet[static_cast<size_t>(aIndex)] : -1;
}

// The inverse of GetDefaultCharSetCodePoint, found by a scan from the start of the set. Characters
// left out of it, such as U+00A0 and the soft hyphen U+00AD, give -1.
int GetDefaultCharSetIndex(int32_t aCodePoint) {
  const auto it = std::find(kDefaultCharSet.begin(), kDefaultCharSet.end(), aCodePoint);
  return it == kDefaultCharSet.end() ? -1 : static_cast<int>(it - kDefaultCharSet.begin());
}

// Accepts a symbol font's code either as a plain byte or moved into the private range at 0xF000,
// so 0x41 and 0xF041 both come out as the character for byte 0x41. What bytes from 128 up mean
// depends on AnsiCharToCodePoint.
int32_t SymbolCodePointToUnicode(int32_t aCode) {
  if (aCode > 0xEFFF) aCode -= 0xF000;
  // Also rejects what the subtraction leaves too large: 0xF100 becomes 256 and fails, as does
  // 0xEFFF, which is not shifted at all.
  if (aCode < 0 || aCode > 255) return -1;
  return static_cast<int32_t>(AnsiCharToCodePoint(static_cast<uint8_t>(aCode)));
}

// The reverse of SymbolCodePointToUnicode, always answering in the 0xF000 form: byte 0x41 becomes
// 0xF041.
int32_t UnicodeToSymbolCodePoint(int32_t aCodePoint) {
  const int32_t byte = AnsiByteOf(aCodePoint);
  // The byte has to decode to the very character it came from. If the conversion to the code page
  // put a similar character or a question mark in its place, the two differ and the result is -1,
  // not the code of another glyph.
  if (byte < 0 || static_cast<int32_t>(AnsiCharToCodePoint(static_cast<uint8_t>(byte))) != aCodePoint) return -1;
  return 0xF000 + byte;
}

}  // namespace vf
