/*
 * Translates OpenType script, language system and feature tags to display names and identifiers,
 * and answers questions about them for text shaping. Three constant tables feed one registry,
 * built on first use and constant afterwards, which keeps the rows in table order next to a tag
 * index. The name, identifier and known-tag functions go through that registry, while the script
 * class tests search small arrays packed at compile time. Feature tags can also be gathered in
 * ordered lists, which are saved and loaded as comma text.
 */
#include "fontdata/opentypetags.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "foundation/codepointnotation.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

// One row of the script table and, through the TLanguageRow alias, of the language table. Rows are
// filled by position, so the member order must match the braces below. Tags shorter than four
// characters are padded with spaces, as in "lao " and "yi  ".
struct TScriptRow {
  const char* Tag;
  const char* Description;
  // A null here makes ShortNameOf build the name. "Nüshu" has its own entry because the derived
  // name would keep the ü, whereas the table wants "Nushu".
  const char* ShortName;  // only where it does not follow from the description
};

// Differs from a script row only in its flag. The flag does not hide the feature: a deprecated row
// is still known, listed and found by tag.
struct TFeatureRow {
  const char* Tag;
  const char* Description;
  const char* ShortName;
  // Adds " (Deprecated)" to the name and "_Deprecated" to the identifier, so the strings in the
  // table must not carry that mark themselves.
  bool Deprecated;
};

using TLanguageRow = TScriptRow;

// clang-format off
constexpr TScriptRow cScriptRows[] = {
    {"adlm", "Adlam", nullptr},
    {"ahom", "Ahom", nullptr},
    {"hluw", "Anatolian Hieroglyphs", nullptr},
    {"arab", "Arabic", nullptr},
    {"armn", "Armenian", nullptr},
    {"avst", "Avestan", nullptr},
    {"bali", "Balinese", nullptr},
    {"bamu", "Bamum", nullptr},
    {"bass", "Bassa Vah", nullptr},
    {"batk", "Batak", nullptr},
    {"beng", "Bengali", nullptr},
    {"bng2", "Bengali v.2", nullptr},
    {"bhks", "Bhaiksuki", nullptr},
    {"bopo", "Bopomofo", nullptr},
    {"brah", "Brahmi", nullptr},
    {"brai", "Braille", nullptr},
    {"bugi", "Buginese", nullptr},
    {"buhd", "Buhid", nullptr},
    {"byzm", "Byzantine Music", nullptr},
    {"cans", "Canadian Syllabics", nullptr},
    {"cari", "Carian", nullptr},
    {"aghb", "Caucasian Albanian", nullptr},
    {"cakm", "Chakma", nullptr},
    {"cham", "Cham", nullptr},
    {"cher", "Cherokee", nullptr},
    {"chrs", "Chorasmian", nullptr},
    {"hani", "CJK Ideographic", nullptr},
    {"copt", "Coptic", nullptr},
    {"cprt", "Cypriot Syllabary", nullptr},
    {"cpmn", "Cypro-Minoan", nullptr},
    {"cyrl", "Cyrillic", nullptr},
    {"DFLT", "Default", nullptr},
    {"dsrt", "Deseret", nullptr},
    {"deva", "Devanagari", nullptr},
    {"dev2", "Devanagari v.2", nullptr},
    {"diak", "Dives Akuru", nullptr},
    {"dogr", "Dogra", nullptr},
    {"dupl", "Duployan", nullptr},
    {"egyp", "Egyptian Hieroglyphs", nullptr},
    {"elba", "Elbasan", nullptr},
    {"elym", "Elymaic", nullptr},
    {"ethi", "Ethiopic", nullptr},
    {"geor", "Georgian", nullptr},
    {"glag", "Glagolitic", nullptr},
    {"goth", "Gothic", nullptr},
    {"gran", "Grantha", nullptr},
    {"grek", "Greek", nullptr},
    {"gujr", "Gujarati", nullptr},
    {"gjr2", "Gujarati v.2", nullptr},
    {"gong", "Gunjala Gondi", nullptr},
    {"guru", "Gurmukhi", nullptr},
    {"gur2", "Gurmukhi v.2", nullptr},
    {"hang", "Hangul", nullptr},
    {"jamo", "Hangul Jamo", nullptr},
    {"rohg", "Hanifi Rohingya", nullptr},
    {"hano", "Hanunoo", nullptr},
    {"hatr", "Hatran", nullptr},
    {"hebr", "Hebrew", nullptr},
    {"kana", "Hiragana", nullptr},
    {"armi", "Imperial Aramaic", nullptr},
    {"phli", "Inscriptional Pahlavi", nullptr},
    {"prti", "Inscriptional Parthian", nullptr},
    {"java", "Javanese", nullptr},
    {"kthi", "Kaithi", nullptr},
    {"knda", "Kannada", nullptr},
    {"knd2", "Kannada v.2", nullptr},
    {"kana", "Katakana", nullptr},
    {"kali", "Kayah Li", nullptr},
    {"khar", "Kharosthi", nullptr},
    {"kits", "Khitan Small Script", nullptr},
    {"khmr", "Khmer", nullptr},
    {"khoj", "Khojki", nullptr},
    {"sind", "Khudawadi", nullptr},
    {"lao ", "Lao", nullptr},
    {"latn", "Latin", nullptr},
    {"lepc", "Lepcha", nullptr},
    {"limb", "Limbu", nullptr},
    {"lina", "Linear A", nullptr},
    {"linb", "Linear B", nullptr},
    {"lisu", "Lisu", nullptr},
    {"lyci", "Lycian", nullptr},
    {"lydi", "Lydian", nullptr},
    {"mahj", "Mahajani", nullptr},
    {"maka", "Makasar", nullptr},
    {"mlym", "Malayalam", nullptr},
    {"mlm2", "Malayalam v.2", nullptr},
    {"mand", "Mandaic, Mandaean", nullptr},
    {"mani", "Manichaean", nullptr},
    {"marc", "Marchen", nullptr},
    {"gonm", "Masaram Gondi", nullptr},
    {"math", "Mathematical Alphanumeric Symbols", nullptr},
    {"medf", "Medefaidrin", nullptr},
    {"mtei", "Meitei Mayek", nullptr},
    {"mend", "Mende Kikakui", nullptr},
    {"merc", "Meroitic Cursive", nullptr},
    {"mero", "Meroitic Hieroglyphs", nullptr},
    {"plrd", "Miao", nullptr},
    {"modi", "Modi", nullptr},
    {"mong", "Mongolian", nullptr},
    {"mroo", "Mro", nullptr},
    {"mult", "Multani", nullptr},
    {"musc", "Musical Symbols", nullptr},
    {"mymr", "Myanmar", nullptr},
    {"mym2", "Myanmar v.2", nullptr},
    {"nbat", "Nabataean", nullptr},
    {"nand", "Nandinagari", nullptr},
    {"newa", "Newa", nullptr},
    {"talu", "New Tai Lue", nullptr},
    {"nko ", "N'Ko", nullptr},
    {"nshu", "Nüshu", "Nushu"},
    {"hmnp", "Nyiakeng Puachue Hmong", nullptr},
    {"orya", "Odia", nullptr},
    {"ory2", "Odia v.2", nullptr},
    {"ogam", "Ogham", nullptr},
    {"olck", "Ol Chiki", nullptr},
    {"ital", "Old Italic", nullptr},
    {"hung", "Old Hungarian", nullptr},
    {"narb", "Old North Arabian", nullptr},
    {"perm", "Old Permic", nullptr},
    {"xpeo", "Old Persian Cuneiform", nullptr},
    {"sogo", "Old Sogdian", nullptr},
    {"sarb", "Old South Arabian", nullptr},
    {"orkh", "Old Turkic, Orkhon Runic", nullptr},
    {"ougr", "Old Uyghur", nullptr},
    {"osge", "Osage", nullptr},
    {"osma", "Osmanya", nullptr},
    {"hmng", "Pahawh Hmong", nullptr},
    {"palm", "Palmyrene", nullptr},
    {"pauc", "Pau Cin Hau", nullptr},
    {"phag", "Phags-pa", nullptr},
    {"phnx", "Phoenician", nullptr},
    {"phlp", "Psalter Pahlavi", nullptr},
    {"rjng", "Rejang", nullptr},
    {"runr", "Runic", nullptr},
    {"samr", "Samaritan", nullptr},
    {"saur", "Saurashtra", nullptr},
    {"shrd", "Sharada", nullptr},
    {"shaw", "Shavian", nullptr},
    {"sidd", "Siddham", nullptr},
    {"sgnw", "Sign Writing", nullptr},
    {"sinh", "Sinhala", nullptr},
    {"sogd", "Sogdian", nullptr},
    {"sora", "Sora Sompeng", nullptr},
    {"soyo", "Soyombo", nullptr},
    {"xsux", "Sumero-Akkadian Cuneiform", nullptr},
    {"sund", "Sundanese", nullptr},
    {"sylo", "Syloti Nagri", nullptr},
    {"syrc", "Syriac", nullptr},
    {"tglg", "Tagalog", nullptr},
    {"tagb", "Tagbanwa", nullptr},
    {"tale", "Tai Le", nullptr},
    {"lana", "Tai Tham", nullptr},
    {"tavt", "Tai Viet", nullptr},
    {"takr", "Takri", nullptr},
    {"taml", "Tamil", nullptr},
    {"tml2", "Tamil v.2", nullptr},
    {"tnsa", "Tangsa", nullptr},
    {"tang", "Tangut", nullptr},
    {"telu", "Telugu", nullptr},
    {"tel2", "Telugu v.2", nullptr},
    {"thaa", "Thaana", nullptr},
    {"thai", "Thai", nullptr},
    {"tibt", "Tibetan", nullptr},
    {"tfng", "Tifinagh", nullptr},
    {"tirh", "Tirhuta", nullptr},
    {"toto", "Toto", nullptr},
    {"ugar", "Ugaritic Cuneiform", nullptr},
    {"vai ", "Vai", nullptr},
    {"vith", "Vithkuqi", nullptr},
    {"wcho", "Wancho", nullptr},
    {"wara", "Warang Citi", nullptr},
    {"yezi", "Yezidi", nullptr},
    {"yi  ", "Yi", nullptr},
    {"zanb", "Zanabazar Square", nullptr},
};

// Row order is visible outside: OpenTypeFeatures returns it, and AddAllKnownFeatures and
// AddDefaultFeatures append in it. Numbered features need a row each to be known, so "ss20" has a
// name, while "ss21" is reported as unknown although GetNumber still gives 21 for it. The "hojo"
// row sets its own short name because the derived one would be
// "HojoKanjiFormsJISX02121990KanjiForms".
constexpr TFeatureRow cFeatureRows[] = {
    {"aalt", "Access All Alternates", nullptr, false},
    {"abvf", "Above-base Forms", nullptr, false},
    {"abvm", "Above-base Mark Positioning", nullptr, false},
    {"abvs", "Above-base Substitutions", nullptr, false},
    {"afrc", "Alternative Fractions", nullptr, false},
    {"akhn", "Akhand", nullptr, false},
    {"blwf", "Below-base Forms", nullptr, false},
    {"blwm", "Below-base Mark Positioning", nullptr, false},
    {"blws", "Below-base Substitutions", nullptr, false},
    {"calt", "Contextual Alternates", nullptr, false},
    {"case", "Case-Sensitive Forms", nullptr, false},
    {"ccmp", "Glyph Composition / Decomposition", nullptr, false},
    {"cfar", "Conjunct Form After Ro", nullptr, false},
    {"chws", "Contextual Half-width Spacing", nullptr, false},
    {"cjct", "Conjunct Forms", nullptr, false},
    {"clig", "Contextual Ligatures", nullptr, false},
    {"cpct", "Centered CJK Punctuation", nullptr, false},
    {"cpsp", "Capital Spacing", nullptr, false},
    {"cswh", "Contextual Swash", nullptr, false},
    {"curs", "Cursive Positioning", nullptr, false},
    {"cv01", "Character Variants 01", nullptr, false},
    {"cv02", "Character Variants 02", nullptr, false},
    {"cv03", "Character Variants 03", nullptr, false},
    {"cv04", "Character Variants 04", nullptr, false},
    {"cv05", "Character Variants 05", nullptr, false},
    {"cv06", "Character Variants 06", nullptr, false},
    {"cv07", "Character Variants 07", nullptr, false},
    {"cv08", "Character Variants 08", nullptr, false},
    {"cv09", "Character Variants 09", nullptr, false},
    {"cv10", "Character Variants 10", nullptr, false},
    {"cv11", "Character Variants 11", nullptr, false},
    {"cv12", "Character Variants 12", nullptr, false},
    {"cv13", "Character Variants 13", nullptr, false},
    {"cv14", "Character Variants 14", nullptr, false},
    {"cv15", "Character Variants 15", nullptr, false},
    {"cv16", "Character Variants 16", nullptr, false},
    {"cv17", "Character Variants 17", nullptr, false},
    {"cv18", "Character Variants 18", nullptr, false},
    {"cv19", "Character Variants 19", nullptr, false},
    {"cv20", "Character Variants 20", nullptr, false},
    {"cv21", "Character Variants 21", nullptr, false},
    {"cv22", "Character Variants 22", nullptr, false},
    {"cv23", "Character Variants 23", nullptr, false},
    {"cv24", "Character Variants 24", nullptr, false},
    {"cv25", "Character Variants 25", nullptr, false},
    {"cv26", "Character Variants 26", nullptr, false},
    {"cv27", "Character Variants 27", nullptr, false},
    {"cv28", "Character Variants 28", nullptr, false},
    {"cv29", "Character Variants 29", nullptr, false},
    {"cv30", "Character Variants 30", nullptr, false},
    {"cv31", "Character Variants 31", nullptr, false},
    {"cv32", "Character Variants 32", nullptr, false},
    {"cv33", "Character Variants 33", nullptr, false},
    {"cv34", "Character Variants 34", nullptr, false},
    {"cv35", "Character Variants 35", nullptr, false},
    {"cv36", "Character Variants 36", nullptr, false},
    {"cv37", "Character Variants 37", nullptr, false},
    {"cv38", "Character Variants 38", nullptr, false},
    {"cv39", "Character Variants 39", nullptr, false},
    {"cv40", "Character Variants 40", nullptr, false},
    {"cv41", "Character Variants 41", nullptr, false},
    {"cv42", "Character Variants 42", nullptr, false},
    {"cv43", "Character Variants 43", nullptr, false},
    {"cv44", "Character Variants 44", nullptr, false},
    {"cv45", "Character Variants 45", nullptr, false},
    {"cv46", "Character Variants 46", nullptr, false},
    {"cv47", "Character Variants 47", nullptr, false},
    {"cv48", "Character Variants 48", nullptr, false},
    {"cv49", "Character Variants 49", nullptr, false},
    {"cv50", "Character Variants 50", nullptr, false},
    {"cv51", "Character Variants 51", nullptr, false},
    {"cv52", "Character Variants 52", nullptr, false},
    {"cv53", "Character Variants 53", nullptr, false},
    {"cv54", "Character Variants 54", nullptr, false},
    {"cv55", "Character Variants 55", nullptr, false},
    {"cv56", "Character Variants 56", nullptr, false},
    {"cv57", "Character Variants 57", nullptr, false},
    {"cv58", "Character Variants 58", nullptr, false},
    {"cv59", "Character Variants 59", nullptr, false},
    {"cv60", "Character Variants 60", nullptr, false},
    {"cv61", "Character Variants 61", nullptr, false},
    {"cv62", "Character Variants 62", nullptr, false},
    {"cv63", "Character Variants 63", nullptr, false},
    {"cv64", "Character Variants 64", nullptr, false},
    {"cv65", "Character Variants 65", nullptr, false},
    {"cv66", "Character Variants 66", nullptr, false},
    {"cv67", "Character Variants 67", nullptr, false},
    {"cv68", "Character Variants 68", nullptr, false},
    {"cv69", "Character Variants 69", nullptr, false},
    {"cv70", "Character Variants 70", nullptr, false},
    {"cv71", "Character Variants 71", nullptr, false},
    {"cv72", "Character Variants 72", nullptr, false},
    {"cv73", "Character Variants 73", nullptr, false},
    {"cv74", "Character Variants 74", nullptr, false},
    {"cv75", "Character Variants 75", nullptr, false},
    {"cv76", "Character Variants 76", nullptr, false},
    {"cv77", "Character Variants 77", nullptr, false},
    {"cv78", "Character Variants 78", nullptr, false},
    {"cv79", "Character Variants 79", nullptr, false},
    {"cv80", "Character Variants 80", nullptr, false},
    {"cv81", "Character Variants 81", nullptr, false},
    {"cv82", "Character Variants 82", nullptr, false},
    {"cv83", "Character Variants 83", nullptr, false},
    {"cv84", "Character Variants 84", nullptr, false},
    {"cv85", "Character Variants 85", nullptr, false},
    {"cv86", "Character Variants 86", nullptr, false},
    {"cv87", "Character Variants 87", nullptr, false},
    {"cv88", "Character Variants 88", nullptr, false},
    {"cv89", "Character Variants 89", nullptr, false},
    {"cv90", "Character Variants 90", nullptr, false},
    {"cv91", "Character Variants 91", nullptr, false},
    {"cv92", "Character Variants 92", nullptr, false},
    {"cv93", "Character Variants 93", nullptr, false},
    {"cv94", "Character Variants 94", nullptr, false},
    {"cv95", "Character Variants 95", nullptr, false},
    {"cv96", "Character Variants 96", nullptr, false},
    {"cv97", "Character Variants 97", nullptr, false},
    {"cv98", "Character Variants 98", nullptr, false},
    {"cv99", "Character Variants 99", nullptr, false},
    {"c2pc", "Petite Capitals From Capitals", nullptr, false},
    {"c2sc", "Small Capitals From Capitals", nullptr, false},
    {"dist", "Distances", nullptr, false},
    {"dlig", "Discretionary Ligatures", nullptr, false},
    {"dnom", "Denominators", nullptr, false},
    {"dtls", "Dotless Forms", nullptr, false},
    {"expt", "Expert Forms", nullptr, false},
    {"falt", "Final Glyph on Line Alternates", nullptr, false},
    {"fin2", "Terminal Forms #2", nullptr, false},
    {"fin3", "Terminal Forms #3", nullptr, false},
    {"fina", "Terminal Forms", nullptr, false},
    {"flac", "Flattened accent forms", nullptr, false},
    {"frac", "Fractions", nullptr, false},
    {"fwid", "Full Widths", nullptr, false},
    {"half", "Half Forms", nullptr, false},
    {"haln", "Halant Forms", nullptr, false},
    {"halt", "Alternate Half Widths", nullptr, false},
    {"hist", "Historical Forms", nullptr, false},
    {"hkna", "Horizontal Kana Alternates", nullptr, false},
    {"hlig", "Historical Ligatures", nullptr, false},
    {"hngl", "Hangul", nullptr, false},
    {"hojo", "Hojo Kanji Forms (JIS X 0212-1990 Kanji Forms)", "HojoKanjiForms", false},
    {"hwid", "Half Widths", nullptr, false},
    {"init", "Initial Forms", nullptr, false},
    {"isol", "Isolated Forms", nullptr, false},
    {"ital", "Italics", nullptr, false},
    {"jalt", "Justification Alternates", nullptr, false},
    {"jp78", "JIS78 Forms", nullptr, false},
    {"jp83", "JIS83 Forms", nullptr, false},
    {"jp90", "JIS90 Forms", nullptr, false},
    {"jp04", "JIS2004 Forms", nullptr, false},
    {"kern", "Kerning", nullptr, false},
    {"lfbd", "Left Bounds", nullptr, false},
    {"liga", "Standard Ligatures", nullptr, false},
    {"ljmo", "Leading Jamo Forms", nullptr, false},
    {"lnum", "Lining Figures", nullptr, false},
    {"locl", "Localized Forms", nullptr, false},
    {"ltra", "Left-to-right alternates", nullptr, false},
    {"ltrm", "Left-to-right mirrored forms", nullptr, false},
    {"mark", "Mark Positioning", nullptr, false},
    {"med2", "Medial Forms #2", nullptr, false},
    {"medi", "Medial Forms", nullptr, false},
    {"mgrk", "Mathematical Greek", nullptr, false},
    {"mkmk", "Mark to Mark Positioning", nullptr, false},
    {"mset", "Mark Positioning via Substitution", nullptr, false},
    {"nalt", "Alternate Annotation Forms", nullptr, false},
    {"nlck", "NLC Kanji Forms", nullptr, false},
    {"nukt", "Nukta Forms", nullptr, false},
    {"numr", "Numerators", nullptr, false},
    {"onum", "Oldstyle Figures", nullptr, false},
    {"opbd", "Optical Bounds", nullptr, false},
    {"ordn", "Ordinals", nullptr, false},
    {"ornm", "Ornaments", nullptr, false},
    {"palt", "Proportional Alternate Widths", nullptr, false},
    {"pcap", "Petite Capitals", nullptr, false},
    {"pkna", "Proportional Kana", nullptr, false},
    {"pnum", "Proportional Figures", nullptr, false},
    {"pref", "Pre-Base Forms", nullptr, false},
    {"pres", "Pre-base Substitutions", nullptr, false},
    {"pstf", "Post-base Forms", nullptr, false},
    {"psts", "Post-base Substitutions", nullptr, false},
    {"pwid", "Proportional Widths", nullptr, false},
    {"qwid", "Quarter Widths", nullptr, false},
    {"rand", "Randomize", nullptr, false},
    {"rclt", "Required Contextual Alternates", nullptr, false},
    {"rkrf", "Rakar Forms", nullptr, false},
    {"rlig", "Required Ligatures", nullptr, false},
    {"rphf", "Reph Forms", nullptr, false},
    {"rtbd", "Right Bounds", nullptr, false},
    {"rtla", "Right-to-left alternates", nullptr, false},
    {"rtlm", "Right-to-left mirrored forms", nullptr, false},
    {"ruby", "Ruby Notation Forms", nullptr, false},
    {"rvrn", "Required Variation Alternates", nullptr, false},
    {"salt", "Stylistic Alternates", nullptr, false},
    {"sinf", "Scientific Inferiors", nullptr, false},
    {"size", "Optical size", nullptr, false},
    {"smcp", "Small Capitals", nullptr, false},
    {"smpl", "Simplified Forms", nullptr, false},
    {"ss01", "Stylistic Set 1", nullptr, false},
    {"ss02", "Stylistic Set 2", nullptr, false},
    {"ss03", "Stylistic Set 3", nullptr, false},
    {"ss04", "Stylistic Set 4", nullptr, false},
    {"ss05", "Stylistic Set 5", nullptr, false},
    {"ss06", "Stylistic Set 6", nullptr, false},
    {"ss07", "Stylistic Set 7", nullptr, false},
    {"ss08", "Stylistic Set 8", nullptr, false},
    {"ss09", "Stylistic Set 9", nullptr, false},
    {"ss10", "Stylistic Set 10", nullptr, false},
    {"ss11", "Stylistic Set 11", nullptr, false},
    {"ss12", "Stylistic Set 12", nullptr, false},
    {"ss13", "Stylistic Set 13", nullptr, false},
    {"ss14", "Stylistic Set 14", nullptr, false},
    {"ss15", "Stylistic Set 15", nullptr, false},
    {"ss16", "Stylistic Set 16", nullptr, false},
    {"ss17", "Stylistic Set 17", nullptr, false},
    {"ss18", "Stylistic Set 18", nullptr, false},
    {"ss19", "Stylistic Set 19", nullptr, false},
    {"ss20", "Stylistic Set 20", nullptr, false},
    {"ssty", "Math script style alternates", nullptr, false},
    {"stch", "Stretching Glyph Decomposition", nullptr, false},
    {"subs", "Subscript", nullptr, false},
    {"sups", "Superscript", nullptr, false},
    {"swsh", "Swash", nullptr, false},
    {"titl", "Titling", nullptr, false},
    {"tjmo", "Trailing Jamo Forms", nullptr, false},
    {"tnam", "Traditional Name Forms", nullptr, false},
    {"tnum", "Tabular Figures", nullptr, false},
    {"trad", "Traditional Forms", nullptr, false},
    {"twid", "Third Widths", nullptr, false},
    {"unic", "Unicase", nullptr, false},
    {"valt", "Alternate Vertical Metrics", nullptr, false},
    {"vatu", "Vattu Variants", nullptr, false},
    {"vchw", "Vertical Contextual Half-width Spacing", nullptr, false},
    {"vert", "Vertical Writing", nullptr, false},
    {"vhal", "Alternate Vertical Half Metrics", nullptr, false},
    {"vjmo", "Vowel Jamo Forms", nullptr, false},
    {"vkna", "Vertical Kana Alternates", nullptr, false},
    {"vkrn", "Vertical Kerning", nullptr, false},
    {"vpal", "Proportional Alternate Vertical Metrics", nullptr, false},
    {"vrt2", "Vertical Alternates and Rotation", nullptr, false},
    {"vrtr", "Vertical Alternates for Rotation", nullptr, false},
    {"zero", "Slashed Zero", nullptr, false},
    {"crcy", "Currency", nullptr, true},
    {"dpng", "Diphthongs", nullptr, true},
    {"jajp", "Japanese Forms", nullptr, true},
    {"kokr", "Korean Forms", nullptr, true},
    {"vivn", "Vietnamese Forms", nullptr, true},
    {"zhcn", "Simplified Chinese Forms", nullptr, true},
    {"zhtw", "Traditional Chinese Forms", nullptr, true},
    {"trak", "Trak", nullptr, true},
    {"vrot", "Vrot", nullptr, true},
};

// The order here has no effect, since the list is only searched. A tag added here also needs a row
// in cFeatureRows: without one, IsDefaultOnFeature would say true, but AddDefaultFeatures, which
// walks the feature rows, would not add it.
constexpr const char* cDefaultOnFeatures[] = {
    "abvf", "abvm", "abvs", "blwm", "blws", "calt", "ccmp", "clig",
    "cpsp", "curs", "fin2", "fin3", "fina", "haln", "init", "isol",
    "kern", "liga", "ljmo", "locl", "mark", "med2", "medi", "mkmk",
    "opbd", "palt", "pres", "psts", "rlig", "size", "tjmo", "vjmo",
};

// Several tags share a description, and the short name then keeps their identifiers apart: "DGO "
// and "DGR " are both "Dogri", but become "DogriIndividualLanguage" and "DogriMacrolanguage".
// Other short names keep punctuation that the derivation drops, such as "Pa’oKaren", which would
// otherwise come out as "PaOKaren". When adding a row whose description is already in use, give it
// a short name of its own.
constexpr TLanguageRow cLanguageRows[] = {
    {"ABA ", "Abaza", nullptr},
    {"ABK ", "Abkhazian", nullptr},
    {"ACH ", "Acholi", nullptr},
    {"ACR ", "Achi", nullptr},
    {"ADY ", "Adyghe", nullptr},
    {"AFK ", "Afrikaans", nullptr},
    {"AFR ", "Afar", nullptr},
    {"AGW ", "Agaw", nullptr},
    {"AIO ", "Aiton", nullptr},
    {"AKA ", "Akan", nullptr},
    {"AKB ", "Batak Angkola", nullptr},
    {"ALS ", "Alsatian", nullptr},
    {"ALT ", "Altai", nullptr},
    {"AMH ", "Amharic", nullptr},
    {"ANG ", "Anglo-Saxon", nullptr},
    {"APPH", "Phonetic transcription—Americanist conventions", nullptr},
    {"ARA ", "Arabic", nullptr},
    {"ARG ", "Aragonese", nullptr},
    {"ARI ", "Aari", nullptr},
    {"ARK ", "Rakhine", nullptr},
    {"ASM ", "Assamese", nullptr},
    {"AST ", "Asturian", nullptr},
    {"ATH ", "Athapaskan languages", nullptr},
    {"AVN ", "Avatime", nullptr},
    {"AVR ", "Avar", nullptr},
    {"AWA ", "Awadhi", nullptr},
    {"AYM ", "Aymara", nullptr},
    {"AZB ", "Torki", nullptr},
    {"AZE ", "Azerbaijani", nullptr},
    {"BAD ", "Badaga", nullptr},
    {"BAD0", "Banda", nullptr},
    {"BAG ", "Baghelkhandi", nullptr},
    {"BAL ", "Balkar", nullptr},
    {"BAN ", "Balinese", nullptr},
    {"BAR ", "Bavarian", nullptr},
    {"BAU ", "Baulé", nullptr},
    {"BBC ", "Batak Toba", nullptr},
    {"BBR ", "Berber", nullptr},
    {"BCH ", "Bench", nullptr},
    {"BCR ", "Bible Cree", nullptr},
    {"BDY ", "Bandjalang", nullptr},
    {"BEL ", "Belarussian", nullptr},
    {"BEM ", "Bemba", nullptr},
    {"BEN ", "Bengali", nullptr},
    {"BGC ", "Haryanvi", nullptr},
    {"BGQ ", "Bagri", nullptr},
    {"BGR ", "Bulgarian", nullptr},
    {"BHI ", "Bhili", nullptr},
    {"BHO ", "Bhojpuri", nullptr},
    {"BIK ", "Bikol", nullptr},
    {"BIL ", "Bilen", nullptr},
    {"BIS ", "Bislama", nullptr},
    {"BJJ ", "Kanauji", nullptr},
    {"BKF ", "Blackfoot", nullptr},
    {"BLI ", "Baluchi", nullptr},
    {"BLK ", "Pa’o Karen", "Pa’oKaren"},
    {"BLN ", "Balante", nullptr},
    {"BLT ", "Balti", nullptr},
    {"BMB ", "Bambara", "BambaraBamanankan"},
    {"BML ", "Bamileke", nullptr},
    {"BOS ", "Bosnian", nullptr},
    {"BPY ", "Bishnupriya Manipuri", nullptr},
    {"BRE ", "Breton", nullptr},
    {"BRH ", "Brahui", nullptr},
    {"BRI ", "Braj Bhasha", nullptr},
    {"BRM ", "Burmese", nullptr},
    {"BRX ", "Bodo", nullptr},
    {"BSH ", "Bashkir", nullptr},
    {"BSK ", "Burushaski", nullptr},
    {"BTD ", "Batak Dairi", "BatakDairiPakpak"},
    {"BTI ", "Beti", nullptr},
    {"BTK ", "Batak languages", nullptr},
    {"BTM ", "Batak Mandailing", nullptr},
    {"BTS ", "Batak Simalungun", nullptr},
    {"BTX ", "Batak Karo", nullptr},
    {"BTZ ", "Batak Alas-Kluet", nullptr},
    {"BUG ", "Bugis", nullptr},
    {"BYV ", "Medumba", nullptr},
    {"CAK ", "Kaqchikel", nullptr},
    {"CAT ", "Catalan", nullptr},
    {"CBK ", "Zamboanga Chavacano", nullptr},
    {"CCHN", "Chinantec", nullptr},
    {"CEB ", "Cebuano", nullptr},
    {"CGG ", "Chiga", nullptr},
    {"CHA ", "Chamorro", nullptr},
    {"CHE ", "Chechen", nullptr},
    {"CHG ", "Chaha Gurage", nullptr},
    {"CHH ", "Chattisgarhi", nullptr},
    {"CHI ", "Chichewa", "ChichewaChewaNyanja"},
    {"CHK ", "Chukchi", nullptr},
    {"CHK0", "Chuukese", nullptr},
    {"CHO ", "Choctaw", nullptr},
    {"CHP ", "Chipewyan", nullptr},
    {"CHR ", "Cherokee", nullptr},
    {"CHU ", "Chuvash", nullptr},
    {"CHY ", "Cheyenne", nullptr},
    {"CJA ", "Western Cham", nullptr},
    {"CJM ", "Eastern Cham", nullptr},
    {"CMR ", "Comorian", nullptr},
    {"COP ", "Coptic", nullptr},
    {"COR ", "Cornish", nullptr},
    {"COS ", "Corsican", nullptr},
    {"CPP ", "Creoles", nullptr},
    {"CRE ", "Cree", nullptr},
    {"CRR ", "Carrier", nullptr},
    {"CRT ", "Crimean Tatar", nullptr},
    {"CSB ", "Kashubian", nullptr},
    {"CSL ", "Church Slavonic", nullptr},
    {"CSY ", "Czech", nullptr},
    {"CTG ", "Chittagonian", nullptr},
    {"CTT ", "Wayanad Chetti", nullptr},
    {"CUK ", "San Blas Kuna", nullptr},
    {"DAG ", "Dagbani", nullptr},
    {"DAN ", "Danish", nullptr},
    {"DAR ", "Dargwa", nullptr},
    {"DAX ", "Dayi", nullptr},
    {"DCR ", "Woods Cree", nullptr},
    {"DEU ", "German", nullptr},
    {"DGO ", "Dogri", "DogriIndividualLanguage"},
    {"DGR ", "Dogri", "DogriMacrolanguage"},
    {"DHG ", "Dhangu", nullptr},
    {"DIV ", "Divehi", "DivehiDhivehiMaldivian"},
    {"DIQ ", "Dimli", nullptr},
    {"DIV ", "Divehi", "DivehiDhivehiMaldivian"},
    {"DJR ", "Zarma", nullptr},
    {"DJR0", "Djambarrpuyngu", nullptr},
    {"DNG ", "Dangme", nullptr},
    {"DNJ ", "Dan", nullptr},
    {"DNK ", "Dinka", nullptr},
    {"DRI ", "Dari", nullptr},
    {"DUJ ", "Dhuwal", nullptr},
    {"DUN ", "Dungan", nullptr},
    {"DZN ", "Dzongkha", nullptr},
    {"EBI ", "Ebira", nullptr},
    {"ECR ", "Eastern Cree", nullptr},
    {"EDO ", "Edo", nullptr},
    {"EFI ", "Efik", nullptr},
    {"ELL ", "Greek", nullptr},
    {"EMK ", "Eastern Maninkakan", nullptr},
    {"ENG ", "English", nullptr},
    {"ERZ ", "Erzya", nullptr},
    {"ESP ", "Spanish", nullptr},
    {"ESU ", "Central Yupik", nullptr},
    {"ETI ", "Estonian", nullptr},
    {"EUQ ", "Basque", nullptr},
    {"EVK ", "Evenki", nullptr},
    {"EVN ", "Even", nullptr},
    {"EWE ", "Ewe", nullptr},
    {"FAN ", "French Antillean", nullptr},
    {"FAN0", "Fang", nullptr},
    {"FAR ", "Persian", nullptr},
    {"FAT ", "Fanti", nullptr},
    {"FIN ", "Finnish", nullptr},
    {"FJI ", "Fijian", nullptr},
    {"FLE ", "Dutch", "DutchFlemish"},
    {"FMP ", "Fe’fe’", "Fe’fe’"},
    {"FNE ", "Forest Enets", nullptr},
    {"FON ", "Fon", nullptr},
    {"FOS ", "Faroese", nullptr},
    {"FRA ", "French", nullptr},
    {"FRC ", "Cajun French", nullptr},
    {"FRI ", "Frisian", nullptr},
    {"FRL ", "Friulian", nullptr},
    {"FRP ", "Arpitan", nullptr},
    {"FTA ", "Futa", nullptr},
    {"FUL ", "Fulah", nullptr},
    {"FUV ", "Nigerian Fulfulde", nullptr},
    {"GAD ", "Ga", nullptr},
    {"GAE ", "Scottish Gaelic", "ScottishGaelicGaelic"},
    {"GAG ", "Gagauz", nullptr},
    {"GAL ", "Galician", nullptr},
    {"GAR ", "Garshuni", nullptr},
    {"GAW ", "Garhwali", nullptr},
    {"GEZ ", "Geez", nullptr},
    {"GIH ", "Githabul", nullptr},
    {"GIL ", "Gilyak", nullptr},
    {"GIL0", "Kiribati", "KiribatiGilbertese"},
    {"GKP ", "Kpelle", "KpelleGuinea"},
    {"GLK ", "Gilaki", nullptr},
    {"GMZ ", "Gumuz", nullptr},
    {"GNN ", "Gumatj", nullptr},
    {"GOG ", "Gogo", nullptr},
    {"GON ", "Gondi", nullptr},
    {"GRN ", "Greenlandic", nullptr},
    {"GRO ", "Garo", nullptr},
    {"GUA ", "Guarani", nullptr},
    {"GUC ", "Wayuu", nullptr},
    {"GUF ", "Gupapuyngu", nullptr},
    {"GUJ ", "Gujarati", nullptr},
    {"GUZ ", "Gusii", nullptr},
    {"HAI ", "Haitian", "HaitianHaitianCreole"},
    {"HAI0", "Haida", nullptr},
    {"HAL ", "Halam", "HalamFalamChin"},
    {"HAR ", "Harauti", nullptr},
    {"HAU ", "Hausa", nullptr},
    {"HAW ", "Hawaiian", nullptr},
    {"HAY ", "Haya", nullptr},
    {"HAZ ", "Hazaragi", nullptr},
    {"HBN ", "Hammer-Banna", nullptr},
    {"HEI ", "Heiltsuk", nullptr},
    {"HER ", "Herero", nullptr},
    {"HIL ", "Hiligaynon", nullptr},
    {"HIN ", "Hindi", nullptr},
    {"HMA ", "High Mari", nullptr},
    {"HMD ", "A-Hmao", nullptr},
    {"HMN ", "Hmong", nullptr},
    {"HMO ", "Hiri Motu", nullptr},
    {"HMZ ", "Hmong Shuat", nullptr},
    {"HND ", "Hindko", nullptr},
    {"HO  ", "Ho", nullptr},
    {"HRI ", "Harari", nullptr},
    {"HRV ", "Croatian", nullptr},
    {"HUN ", "Hungarian", nullptr},
    {"HYE ", "Armenian", nullptr},
    {"HYE0", "Armenian East", nullptr},
    {"IBA ", "Iban", nullptr},
    {"IBB ", "Ibibio", nullptr},
    {"IBO ", "Igbo", nullptr},
    {"IDO ", "Ido", nullptr},
    {"IJO ", "Ijo languages", nullptr},
    {"ILE ", "Interlingue", nullptr},
    {"ILO ", "Ilokano", nullptr},
    {"INA ", "Interlingua", nullptr},
    {"IND ", "Indonesian", nullptr},
    {"ING ", "Ingush", nullptr},
    {"INU ", "Inuktitut", nullptr},
    {"INUK", "Nunavik Inuktitut", nullptr},
    {"IPK ", "Inupiat", nullptr},
    {"IPPH", "Phonetic transcription—IPA conventions", nullptr},
    {"IRI ", "Irish", nullptr},
    {"IRT ", "Irish Traditional", nullptr},
    {"IRU ", "Irula", nullptr},
    {"ISL ", "Icelandic", nullptr},
    {"ISM ", "Inari Sami", nullptr},
    {"ITA ", "Italian", nullptr},
    {"IWR ", "Hebrew", nullptr},
    {"JAM ", "Jamaican Creole", nullptr},
    {"JAN ", "Japanese", nullptr},
    {"JAV ", "Javanese", nullptr},
    {"JBO ", "Lojban", nullptr},
    {"JCT ", "Krymchak", nullptr},
    {"JII ", "Yiddish", nullptr},
    {"JUD ", "Ladino", nullptr},
    {"JUL ", "Jula", nullptr},
    {"KAB ", "Kabardian", nullptr},
    {"KAB0", "Kabyle", nullptr},
    {"KAC ", "Kachchi", nullptr},
    {"KAL ", "Kalenjin", nullptr},
    {"KAN ", "Kannada", nullptr},
    {"KAR ", "Karachay", nullptr},
    {"KAT ", "Georgian", nullptr},
    {"KAW ", "Kawi", "KawiOldJavanese"},
    {"KAZ ", "Kazakh", nullptr},
    {"KDE ", "Makonde", nullptr},
    {"KEA ", "Kabuverdianu", "KabuverdianuCrioulo"},
    {"KEB ", "Kebena", nullptr},
    {"KEK ", "Kekchi", nullptr},
    {"KGE ", "Khutsuri Georgian", nullptr},
    {"KHA ", "Khakass", nullptr},
    {"KHK ", "Khanty-Kazim", nullptr},
    {"KHM ", "Khmer", nullptr},
    {"KHS ", "Khanty-Shurishkar", nullptr},
    {"KHT ", "Khamti Shan", nullptr},
    {"KHV ", "Khanty-Vakhi", nullptr},
    {"KHW ", "Khowar", nullptr},
    {"KIK ", "Kikuyu", "KikuyuGikuyu"},
    {"KIR ", "Kirghiz", "KirghizKyrgyz"},
    {"KIS ", "Kisii", nullptr},
    {"KIU ", "Kirmanjki", nullptr},
    {"KJD ", "Southern Kiwai", nullptr},
    {"KJP ", "Eastern Pwo Karen", nullptr},
    {"KJZ ", "Bumthangkha", nullptr},
    {"KKN ", "Kokni", nullptr},
    {"KLM ", "Kalmyk", nullptr},
    {"KMB ", "Kamba", nullptr},
    {"KMN ", "Kumaoni", nullptr},
    {"KMO ", "Komo", nullptr},
    {"KMS ", "Komso", nullptr},
    {"KMZ ", "Khorasani Turkic", nullptr},
    {"KNR ", "Kanuri", nullptr},
    {"KOD ", "Kodagu", nullptr},
    {"KOH ", "Korean Old Hangul", nullptr},
    {"KOK ", "Konkani", nullptr},
    {"KOM ", "Komi", nullptr},
    {"KON ", "Kikongo", nullptr},
    {"KON0", "Kongo", nullptr},
    {"KOP ", "Komi-Permyak", nullptr},
    {"KOR ", "Korean", nullptr},
    {"KOS ", "Kosraean", nullptr},
    {"KOZ ", "Komi-Zyrian", nullptr},
    {"KPL ", "Kpelle", nullptr},
    {"KRI ", "Krio", nullptr},
    {"KRK ", "Karakalpak", nullptr},
    {"KRL ", "Karelian", nullptr},
    {"KRM ", "Karaim", nullptr},
    {"KRN ", "Karen", nullptr},
    {"KRT ", "Koorete", nullptr},
    {"KSH ", "Kashmiri", nullptr},
    {"KSH0", "Ripuarian", nullptr},
    {"KSI ", "Khasi", nullptr},
    {"KSM ", "Kildin Sami", nullptr},
    {"KSW ", "S’gaw Karen", "S’gawKaren"},
    {"KUA ", "Kuanyama", nullptr},
    {"KUI ", "Kui", nullptr},
    {"KUL ", "Kulvi", nullptr},
    {"KUM ", "Kumyk", nullptr},
    {"KUR ", "Kurdish", nullptr},
    {"KUU ", "Kurukh", nullptr},
    {"KUY ", "Kuy", nullptr},
    {"KWK ", "Kwakʼwala", nullptr},
    {"KYK ", "Koryak", nullptr},
    {"KYU ", "Western Kayah", nullptr},
    {"LAD ", "Ladin", nullptr},
    {"LAH ", "Lahuli", nullptr},
    {"LAK ", "Lak", nullptr},
    {"LAM ", "Lambani", nullptr},
    {"LAO ", "Lao", nullptr},
    {"LAT ", "Latin", nullptr},
    {"LAZ ", "Laz", nullptr},
    {"LCR ", "L-Cree", nullptr},
    {"LDK ", "Ladakhi", nullptr},
    {"LEF ", "Lelemi", nullptr},
    {"LEZ ", "Lezgi", nullptr},
    {"LIJ ", "Ligurian", nullptr},
    {"LIM ", "Limburgish", nullptr},
    {"LIN ", "Lingala", nullptr},
    {"LIS ", "Lisu", nullptr},
    {"LJP ", "Lampung", nullptr},
    {"LKI ", "Laki", nullptr},
    {"LMA ", "Low Mari", nullptr},
    {"LMB ", "Limbu", nullptr},
    {"LMO ", "Lombard", nullptr},
    {"LMW ", "Lomwe", nullptr},
    {"LOM ", "Loma", nullptr},
    {"LPO ", "Lipo", nullptr},
    {"LRC ", "Luri", nullptr},
    {"LSB ", "Lower Sorbian", nullptr},
    {"LSM ", "Lule Sami", nullptr},
    {"LTH ", "Lithuanian", nullptr},
    {"LTZ ", "Luxembourgish", nullptr},
    {"LUA ", "Luba-Lulua", nullptr},
    {"LUB ", "Luba-Katanga", nullptr},
    {"LUG ", "Ganda", nullptr},
    {"LUH ", "Luyia", nullptr},
    {"LUO ", "Luo", nullptr},
    {"LVI ", "Latvian", nullptr},
    {"MAD ", "Madurese", nullptr},
    {"MAG ", "Magahi", nullptr},
    {"MAH ", "Marshallese", nullptr},
    {"MAJ ", "Majang", nullptr},
    {"MAK ", "Makhuwa", nullptr},
    {"MAL ", "Malayalam", nullptr},
    {"MAM ", "Mam", nullptr},
    {"MAN ", "Mansi", nullptr},
    {"MAP ", "Mapudungun", nullptr},
    {"MAR ", "Marathi", nullptr},
    {"MAW ", "Marwari", nullptr},
    {"MBN ", "Mbundu", nullptr},
    {"MBO ", "Mbo", nullptr},
    {"MCH ", "Manchu", nullptr},
    {"MCR ", "Moose Cree", nullptr},
    {"MDE ", "Mende", nullptr},
    {"MDR ", "Mandar", nullptr},
    {"MEN ", "Me’en", "Me’en"},
    {"MER ", "Meru", nullptr},
    {"MFA ", "Pattani Malay", nullptr},
    {"MFE ", "Morisyen", nullptr},
    {"MIN ", "Minangkabau", nullptr},
    {"MIZ ", "Mizo", nullptr},
    {"MKD ", "Macedonian", nullptr},
    {"MKR ", "Makasar", nullptr},
    {"MKW ", "Kituba", nullptr},
    {"MLE ", "Male", nullptr},
    {"MLG ", "Malagasy", nullptr},
    {"MLN ", "Malinke", nullptr},
    {"MLR ", "Malayalam Reformed", nullptr},
    {"MLY ", "Malay", nullptr},
    {"MND ", "Mandinka", nullptr},
    {"MNG ", "Mongolian", nullptr},
    {"MNI ", "Manipuri", nullptr},
    {"MNK ", "Maninka", nullptr},
    {"MNX ", "Manx", nullptr},
    {"MOH ", "Mohawk", nullptr},
    {"MOK ", "Moksha", nullptr},
    {"MOL ", "Moldavian", nullptr},
    {"MON ", "Mon", nullptr},
    {"MONT", "Thailand Mon", nullptr},
    {"MOR ", "Moroccan", nullptr},
    {"MOS ", "Mossi", nullptr},
    {"MRI ", "Maori", nullptr},
    {"MTH ", "Maithili", nullptr},
    {"MTS ", "Maltese", nullptr},
    {"MUN ", "Mundari", nullptr},
    {"MUS ", "Muscogee", nullptr},
    {"MWL ", "Mirandese", nullptr},
    {"MWW ", "Hmong Daw", nullptr},
    {"MYN ", "Mayan", nullptr},
    {"MZN ", "Mazanderani", nullptr},
    {"NAG ", "Naga-Assamese", nullptr},
    {"NAH ", "Nahuatl", nullptr},
    {"NAN ", "Nanai", nullptr},
    {"NAP ", "Neapolitan", nullptr},
    {"NAS ", "Naskapi", nullptr},
    {"NAU ", "Nauruan", nullptr},
    {"NAV ", "Navajo", nullptr},
    {"NCR ", "N-Cree", nullptr},
    {"NDB ", "Ndebele", nullptr},
    {"NDC ", "Ndau", nullptr},
    {"NDG ", "Ndonga", nullptr},
    {"NDS ", "Low Saxon", nullptr},
    {"NEP ", "Nepali", nullptr},
    {"NEW ", "Newari", nullptr},
    {"NGA ", "Ngbaka", nullptr},
    {"NGR ", "Nagari", nullptr},
    {"NHC ", "Norway House Cree", nullptr},
    {"NIS ", "Nisi", nullptr},
    {"NIU ", "Niuean", nullptr},
    {"NKL ", "Nyankole", nullptr},
    {"NKO ", "N’Ko", "N’Ko"},
    {"NLD ", "Dutch", nullptr},
    {"NOE ", "Nimadi", nullptr},
    {"NOG ", "Nogai", nullptr},
    {"NOR ", "Norwegian", nullptr},
    {"NOV ", "Novial", nullptr},
    {"NSM ", "Northern Sami", nullptr},
    {"NSO ", "Northern Sotho", nullptr},
    {"NTA ", "Northern Tai", nullptr},
    {"NTO ", "Esperanto", nullptr},
    {"NYM ", "Nyamwezi", nullptr},
    {"NYN ", "Norwegian Nynorsk", "NorwegianNynorskNynorskNorwegian"},
    {"NZA ", "Mbembe Tigon", nullptr},
    {"OCI ", "Occitan", nullptr},
    {"OCR ", "Oji-Cree", nullptr},
    {"OJB ", "Ojibway", nullptr},
    {"ORI ", "Odia", "OdiaFormerlyOriya"},
    {"ORO ", "Oromo", nullptr},
    {"OSS ", "Ossetian", nullptr},
    {"PAA ", "Palestinian Aramaic", nullptr},
    {"PAG ", "Pangasinan", nullptr},
    {"PAL ", "Pali", nullptr},
    {"PAM ", "Pampangan", nullptr},
    {"PAN ", "Punjabi", nullptr},
    {"PAP ", "Palpa", nullptr},
    {"PAP0", "Papiamentu", nullptr},
    {"PAS ", "Pashto", nullptr},
    {"PAU ", "Palauan", nullptr},
    {"PCC ", "Bouyei", nullptr},
    {"PCD ", "Picard", nullptr},
    {"PDC ", "Pennsylvania German", nullptr},
    {"PGR ", "Polytonic Greek", nullptr},
    {"PHK ", "Phake", nullptr},
    {"PIH ", "Norfolk", nullptr},
    {"PIL ", "Filipino", nullptr},
    {"PLG ", "Palaung", nullptr},
    {"PLK ", "Polish", nullptr},
    {"PMS ", "Piemontese", nullptr},
    {"PNB ", "Western Panjabi", nullptr},
    {"POH ", "Pocomchi", nullptr},
    {"PON ", "Pohnpeian", nullptr},
    {"PRO ", "Provençal / Old Provençal", "Provençal/OldProvençal"},
    {"PTG ", "Portuguese", nullptr},
    {"PWO ", "Western Pwo Karen", nullptr},
    {"QIN ", "Chin", nullptr},
    {"QUC ", "K’iche’", "K’iche’"},
    {"QUH ", "Quechua", "QuechuaBolivia"},
    {"QUZ ", "Quechua", nullptr},
    {"QVI ", "Quechua", "QuechuaEcuador"},
    {"QWH ", "Quechua", "QuechuaPeru"},
    {"RAJ ", "Rajasthani", nullptr},
    {"RAR ", "Rarotongan", nullptr},
    {"RBU ", "Russian Buriat", nullptr},
    {"RCR ", "R-Cree", nullptr},
    {"REJ ", "Rejang", nullptr},
    {"RIA ", "Riang", nullptr},
    {"RHG ", "Rohingya", nullptr},
    {"RIF ", "Tarifit", nullptr},
    {"RIT ", "Ritarungo", nullptr},
    {"RKW ", "Arakwal", nullptr},
    {"RMS ", "Romansh", nullptr},
    {"RMY ", "Vlax Romani", nullptr},
    {"ROM ", "Romanian", nullptr},
    {"ROY ", "Romany", nullptr},
    {"RSY ", "Rusyn", nullptr},
    {"RTM ", "Rotuman", nullptr},
    {"RUA ", "Kinyarwanda", nullptr},
    {"RUN ", "Rundi", nullptr},
    {"RUP ", "Aromanian", nullptr},
    {"RUS ", "Russian", nullptr},
    {"SAD ", "Sadri", nullptr},
    {"SAN ", "Sanskrit", nullptr},
    {"SAS ", "Sasak", nullptr},
    {"SAT ", "Santali", nullptr},
    {"SAY ", "Sayisi", nullptr},
    {"SCN ", "Sicilian", nullptr},
    {"SCO ", "Scots", nullptr},
    {"SCS ", "North Slavey", nullptr},
    {"SEK ", "Sekota", nullptr},
    {"SEL ", "Selkup", nullptr},
    {"SFM ", "Small Flowery Miao", nullptr},
    {"SGA ", "Old Irish", nullptr},
    {"SGO ", "Sango", nullptr},
    {"SGS ", "Samogitian", nullptr},
    {"SHI ", "Tachelhit", nullptr},
    {"SHN ", "Shan", nullptr},
    {"SIB ", "Sibe", nullptr},
    {"SID ", "Sidamo", nullptr},
    {"SIG ", "Silte Gurage", nullptr},
    {"SKS ", "Skolt Sami", nullptr},
    {"SKY ", "Slovak", nullptr},
    {"SLA ", "Slavey", nullptr},
    {"SLV ", "Slovenian", nullptr},
    {"SML ", "Somali", nullptr},
    {"SMO ", "Samoan", nullptr},
    {"SNA ", "Sena", nullptr},
    {"SNA0", "Shona", nullptr},
    {"SND ", "Sindhi", nullptr},
    {"SNH ", "Sinhala", "SinhalaSinhalese"},
    {"SNK ", "Soninke", nullptr},
    {"SOG ", "Sodo Gurage", nullptr},
    {"SOP ", "Songe", nullptr},
    {"SOT ", "Southern Sotho", nullptr},
    {"SQI ", "Albanian", nullptr},
    {"SRB ", "Serbian", nullptr},
    {"SRD ", "Sardinian", nullptr},
    {"SRK ", "Saraiki", nullptr},
    {"SRR ", "Serer", nullptr},
    {"SSL ", "South Slavey", nullptr},
    {"SSM ", "Southern Sami", nullptr},
    {"STQ ", "Saterland Frisian", nullptr},
    {"SUK ", "Sukuma", nullptr},
    {"SUN ", "Sundanese", nullptr},
    {"SUR ", "Suri", nullptr},
    {"SVA ", "Svan", nullptr},
    {"SVE ", "Swedish", nullptr},
    {"SWA ", "Swadaya Aramaic", nullptr},
    {"SWK ", "Swahili", nullptr},
    {"SWZ ", "Swati", nullptr},
    {"SXT ", "Sutu", nullptr},
    {"SXU ", "Upper Saxon", nullptr},
    {"SYL ", "Sylheti", nullptr},
    {"SYR ", "Syriac", nullptr},
    {"SYRE", "Syriac, Estrangela script-variant", "SyriacEstrangelaScriptVariantEquivalentToISO15924Syre"},
    {"SYRJ", "Syriac, Western script-variant", "SyriacWesternScriptVariantEquivalentToISO15924Syrj"},
    {"SYRN", "Syriac, Eastern script-variant", "SyriacEasternScriptVariantEquivalentToISO15924Syrn"},
    {"SZL ", "Silesian", nullptr},
    {"TAB ", "Tabasaran", nullptr},
    {"TAJ ", "Tajiki", nullptr},
    {"TAM ", "Tamil", nullptr},
    {"TAT ", "Tatar", nullptr},
    {"TCR ", "TH-Cree", nullptr},
    {"TDD ", "Dehong Dai", nullptr},
    {"TEL ", "Telugu", nullptr},
    {"TET ", "Tetum", nullptr},
    {"TGL ", "Tagalog", nullptr},
    {"TGN ", "Tongan", nullptr},
    {"TGR ", "Tigre", nullptr},
    {"TGY ", "Tigrinya", nullptr},
    {"THA ", "Thai", nullptr},
    {"THT ", "Tahitian", nullptr},
    {"TIB ", "Tibetan", nullptr},
    {"TIV ", "Tiv", nullptr},
    {"TJL ", "Tai Laing", nullptr},
    {"TKM ", "Turkmen", nullptr},
    {"TLI ", "Tlingit", nullptr},
    {"TMH ", "Tamashek", nullptr},
    {"TMN ", "Temne", nullptr},
    {"TNA ", "Tswana", nullptr},
    {"TNE ", "Tundra Enets", nullptr},
    {"TNG ", "Tonga", nullptr},
    {"TOD ", "Todo", nullptr},
    {"TOD0", "Toma", nullptr},
    {"TPI ", "Tok Pisin", nullptr},
    {"TRK ", "Turkish", nullptr},
    {"TSG ", "Tsonga", nullptr},
    {"TSJ ", "Tshangla", nullptr},
    {"TUA ", "Turoyo Aramaic", nullptr},
    {"TUL ", "Tulu", nullptr},
    {"TUM ", "Tumbuka", nullptr},
    {"TUV ", "Tuvin", nullptr},
    {"TVL ", "Tuvalu", nullptr},
    {"TWI ", "Twi", nullptr},
    {"TYZ ", "Tày", nullptr},
    {"TZM ", "Tamazight", nullptr},
    {"TZO ", "Tzotzil", nullptr},
    {"UDM ", "Udmurt", nullptr},
    {"UKR ", "Ukrainian", nullptr},
    {"UMB ", "Umbundu", nullptr},
    {"URD ", "Urdu", nullptr},
    {"USB ", "Upper Sorbian", nullptr},
    {"UYG ", "Uyghur", nullptr},
    {"UZB ", "Uzbek", nullptr},
    {"VEC ", "Venetian", nullptr},
    {"VEN ", "Venda", nullptr},
    {"VIT ", "Vietnamese", nullptr},
    {"VOL ", "Volapük", nullptr},
    {"VRO ", "Võro", nullptr},
    {"WA  ", "Wa", nullptr},
    {"WAG ", "Wagdi", nullptr},
    {"WAR ", "Waray-Waray", nullptr},
    {"WCI ", "Waci Gbe", nullptr},
    {"WCR ", "West-Cree", nullptr},
    {"WEL ", "Welsh", nullptr},
    {"WLF ", "Wolof", nullptr},
    {"WLN ", "Walloon", nullptr},
    {"WTM ", "Mewati", nullptr},
    {"XBD ", "Lü", nullptr},
    {"XHS ", "Xhosa", nullptr},
    {"XJB ", "Minjangbal", nullptr},
    {"XKF ", "Khengkha", nullptr},
    {"XOG ", "Soga", nullptr},
    {"XPE ", "Kpelle", "KpelleLiberia"},
    {"XUB ", "Bette Kuruma", nullptr},
    {"XUJ ", "Jennu Kuruma", nullptr},
    {"YAK ", "Sakha", nullptr},
    {"YAO ", "Yao", nullptr},
    {"YAP ", "Yapese", nullptr},
    {"YBA ", "Yoruba", nullptr},
    {"YCR ", "Y-Cree", nullptr},
    {"YGP ", "Gepo", nullptr},
    {"YIC ", "Yi Classic", nullptr},
    {"YIM ", "Yi Modern", nullptr},
    {"YNA ", "Aluo", nullptr},
    {"YWQ ", "Wuding-Luquan Yi", nullptr},
    {"ZEA ", "Zealandic", nullptr},
    {"ZGH ", "Standard Moroccan Tamazight", nullptr},
    {"ZHA ", "Zhuang", nullptr},
    {"ZHH ", "Chinese, Traditional, Hong Kong SAR", nullptr},
    {"ZHP ", "Chinese, Phonetic", nullptr},
    {"ZHS ", "Chinese, Simplified", nullptr},
    {"ZHT ", "Chinese, Traditional", nullptr},
    {"ZHTM", "Chinese, Traditional, Macao SAR", nullptr},
    {"ZND ", "Zande", nullptr},
    {"ZUL ", "Zulu", nullptr},
    {"ZZA ", "Zazaki", nullptr},
};
// clang-format on

std::string ShortNameOf(const char* aShortName, const char* aDescription) {
  // Only a null pointer asks for the derived name; an empty string in a row would be taken as the
  // name itself.
  return aShortName ? aShortName : DescriptionToShortName(aDescription);
}

// The row index of each tag (the first row of a tag that stands twice).
template <class TDesc, class TTagOf>
std::unordered_map<uint32_t, size_t> IndexTable(const std::vector<TDesc>& aRows, TTagOf aTagOf) {
  // The map stores positions in aRows and not pointers, so it is meaningful only together with the
  // vector it was built from, in the same order.
  std::unordered_map<uint32_t, size_t> index;
  // try_emplace leaves an existing key alone, where plain assignment would let the last row win.
  // "kana" stands for Hiragana and for Katakana, so a lookup of that tag gives the Hiragana row,
  // which comes first.
  for (size_t i = 0; i < aRows.size(); ++i) index.try_emplace(aTagOf(aRows[i]), i);
  return index;
}

// The run-time form of the tables. Every vector is complete before its index is made, and Registry
// hands the object out as const, so the stored positions stay right. Code that sorted, inserted or
// removed rows after construction would have to rebuild the matching index.
struct TRegistry {
  std::vector<TOpenTypeScriptDesc> Scripts;
  std::vector<TOpenTypeLanguageDesc> Languages;
  std::vector<TOpenTypeFeatureDesc> Features;
  // Tag to row position, one map for each of the three vectors above. The maps are separate
  // because one tag can occur in two tables: "ital" is the Old Italic script and also the Italics
  // feature.
  std::unordered_map<uint32_t, size_t> ScriptIndex, LanguageIndex, FeatureIndex;
  // The packed tags of cDefaultOnFeatures. They are kept apart from the feature rows, so a row
  // itself does not say whether its feature is on by default.
  std::vector<uint32_t> DefaultOn;

  // Converts each table row once, so that later lookups neither pack tags nor derive short names
  // again. It runs inside the first call of Registry and must therefore not call Registry itself,
  // directly or through a helper; re-entering the initialisation of a static local is undefined.
  TRegistry() {
    for (const auto& r : cScriptRows) Scripts.push_back({r.Description, ShortNameOf(r.ShortName, r.Description), OTTag(r.Tag)});
    for (const auto& r : cLanguageRows)
      Languages.push_back({r.Description, ShortNameOf(r.ShortName, r.Description), OTTag(r.Tag)});
    // The flag comes first in this initialiser although it is last in the table row. The
    // descriptor is filled by position, so the two orders must not be mixed up.
    for (const auto& r : cFeatureRows)
      Features.push_back({r.Deprecated, r.Description, ShortNameOf(r.ShortName, r.Description), OTTag(r.Tag)});
    // Has to follow the three loops above: an index made from a vector that is still empty would
    // be empty too, and every lookup would then miss.
    ScriptIndex = IndexTable(Scripts, [](const TOpenTypeScriptDesc& d) { return d.Script; });
    LanguageIndex = IndexTable(Languages, [](const TOpenTypeLanguageDesc& d) { return d.Language; });
    FeatureIndex = IndexTable(Features, [](const TOpenTypeFeatureDesc& d) { return d.Feature; });
    for (const char* t : cDefaultOnFeatures) DefaultOn.push_back(OTTag(t));
  }

  // Gives null for a tag without a row, which callers must test. The result points into the
  // registry, whose vectors do not change after construction, so it remains valid until the
  // program ends.
  const TOpenTypeScriptDesc* Script(uint32_t aTag) const { return Find(Scripts, ScriptIndex, aTag); }
  const TOpenTypeLanguageDesc* Language(uint32_t aTag) const { return Find(Languages, LanguageIndex, aTag); }
  const TOpenTypeFeatureDesc* Feature(uint32_t aTag) const { return Find(Features, FeatureIndex, aTag); }

private:
  // The shared lookup behind Script, Language and Feature. The caller has to pass a vector
  // together with its own index; the types alone do not prevent a wrong pairing, because all three
  // maps have the same type.
  template <class TDesc>
  static const TDesc* Find(const std::vector<TDesc>& aRows, const std::unordered_map<uint32_t, size_t>& aIndex,
                           uint32_t aTag) {
    auto it = aIndex.find(aTag);
    return it == aIndex.end() ? nullptr : &aRows[it->second];
  }
};

// A static local is initialised on the first call, and since C++11 the language makes concurrent
// first callers wait until it is complete. It also lets other static initialisers use the registry
// without depending on the order in which source files are initialised.
const TRegistry& Registry() {
  static const TRegistry registry;
  return registry;
}

// Gives the characters of the tag as single bytes, not as UTF-8. Functions that return text for
// display pass the result through AnsiToUtf8, while the ...ToAnsiString functions return it as it
// is.
std::string TagBytes(uint32_t aTag) { return OTTagToTag(aTag).ToString(); }

// A coarse test by code ranges, good enough for the names in the tables and not a full Unicode
// classification. It decides what DescriptionToShortName keeps and where that function starts a
// new word.
bool IsLetterOrDigit(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  // These two lie among the Latin-1 letters, above 0xC0, and would otherwise fall through to the
  // final true.
  if (c == 0xD7 || c == 0xF7) return false;                    // multiplication and division signs
  // The three exceptions are the feminine ordinal, the micro sign and the masculine ordinal, which
  // Unicode counts as letters.
  if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;    // Latin-1 punctuation and symbols
  // This range covers the typographic apostrophe U+2019 and the em dash U+2014, both used in the
  // language descriptions, so each of them splits a word there.
  if (c >= 0x2000 && c <= 0x2BFF) return false;                 // punctuation, symbols, arrows
  if (c >= 0x3000 && c <= 0x303F) return false;                 // CJK punctuation
  // Whatever is left counts as a letter, including accented Latin: the "ü" in "Volapük" stays in
  // the identifier.
  return true;
}

// The tags are packed at compile time: these tests run per glyph while text
// is shaped.
template <size_t N>
constexpr std::array<uint32_t, N> Tags(const char* const (&aTexts)[N]) {
  // The braces zero the array. Before C++20 a constexpr function may not declare an uninitialised
  // variable, so they are needed for the constants below to be computed by the compiler. N is
  // deduced from the text array, which keeps both sizes equal.
  std::array<uint32_t, N> tags{};
  for (size_t i = 0; i < N; ++i) tags[i] = OTTag(aTexts[i]);
  return tags;
}

// A linear search with exact comparison of the packed values. The longest list below has ten
// entries, so no index or sorting is needed, and new tags can be added at any position.
template <size_t N>
bool OneOf(uint32_t aTag, const std::array<uint32_t, N>& aTags) {
  return std::find(aTags.begin(), aTags.end(), aTag) != aTags.end();
}

// Scripts accepted by IsCapitalSpacingScript in addition to the common and inherited values, which
// that function tests separately because they are special constants and not entries of this list.
constexpr const char* kCapitalSpacingTexts[] = {"latn", "grek", "cyrl", "armn", "geor", "ogam", "runr"};
// Besides IsRightToLeftScript, this list also steers ScriptFitsDirection: a script that is absent
// here is treated as left-to-right.
constexpr const char* kRightToLeftTexts[] = {"arab", "syrc", "thaa", "hebr", "nko", "mand", "adlm", "samr"};
// Matching is exact, so the older tag and the v.2 tag of a script are separate entries. Devanagari
// and Telugu are listed with both of theirs.
constexpr const char* kComplexShapingTexts[] = {"arab", "syrc", "thaa", "hebr", "thai",
                                                "deva", "dev2", "beng", "telu", "tel2"};
// Each entry also stands in kComplexShapingTexts, so a script that passes the joining filter also
// counts as complex.
constexpr const char* kJoiningFilterTexts[] = {"arab", "syrc", "hebr", "deva", "dev2", "beng"};
// The packed arrays are what the tests search; the text arrays above exist only as their source. A
// new script class needs both parts: a text list and a constant made from it with Tags.
constexpr auto kCapitalSpacingScripts = Tags(kCapitalSpacingTexts);
constexpr auto kRightToLeftScripts = Tags(kRightToLeftTexts);
constexpr auto kComplexShapingScripts = Tags(kComplexShapingTexts);
constexpr auto kJoiningFilterScripts = Tags(kJoiningFilterTexts);

}  // namespace

// Returns the registry's own vector, not a copy, in the order of the table. Both "kana" rows are
// in it, so code that builds a map from this list by tag has to decide which of them it wants.
const std::vector<TOpenTypeScriptDesc>& OpenTypeScripts() { return Registry().Scripts; }
// Rows in table order, here also with one tag listed twice, "DIV ". The default language system is
// not in the table as "DFLT"; the LanguageTagTo... functions add that text.
const std::vector<TOpenTypeLanguageDesc>& OpenTypeLanguages() { return Registry().Languages; }
// Includes the deprecated features at the end. Callers that want to leave them out can test the
// Deprecated member of each row.
const std::vector<TOpenTypeFeatureDesc>& OpenTypeFeatures() { return Registry().Features; }

// Joins the words of a description and raises the first letter of each, dropping everything that
// is neither letter nor digit. "Phags-pa" becomes "PhagsPa" and "Left-to-right alternates" becomes
// "LeftToRightAlternates". The registry uses it for each row without a short name, so a change
// here alters the identifiers, and through them the script names that UnicodeScriptNameToTag
// recognises.
std::string DescriptionToShortName(std::string_view aDescription) {
  std::string result;
  bool wordStart = true;
  size_t pos = 0;
  while (pos < aDescription.size()) {
    // Works on whole code points so that a multi-byte letter is classified once and copied intact.
    // The loop relies on DecodeUtf8 to move pos forward; nothing else here does.
    const char32_t c = DecodeUtf8(aDescription, pos);
    if (!IsLetterOrDigit(c)) {
      // Several separators in a row have the same effect as one: "Composition / Decomposition"
      // yields "CompositionDecomposition".
      wordStart = true;
      continue;
    }
    // Only a to z are raised, and the rest of a word keeps its case, so "CJK Ideographic" gives
    // "CJKIdeographic". In "Devanagari v.2" the v starts a word and the dot ends it, which gives
    // "DevanagariV2".
    AppendUtf8(result, wordStart && c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // A digit also uses up the start of a word, so a lower-case letter that follows it directly is
    // not raised.
    wordStart = false;
  }
  return result;
}

// --- scripts

std::string ScriptTagToAnsiString(uint32_t aTag) { return TagBytes(aTag); }
// The UTF-8 counterpart of the function above. Padding spaces are left in; use the trimmed form
// below where they would disturb.
std::string ScriptTagToString(uint32_t aTag) { return AnsiToUtf8(TagBytes(aTag)); }
// Takes the padding off, so that "lao " is shown as "lao". Distinguish it from the stored tag,
// which keeps four characters.
std::string ScriptTagToTrimmedString(uint32_t aTag) { return Trim(ScriptTagToString(aTag)); }

// All tags without a row share the one result "Unknown". Where different unknown tags must remain
// distinguishable, use ScriptTagToIdentifier.
std::string ScriptTagToName(uint32_t aTag) {
  const TOpenTypeScriptDesc* d = Registry().Script(aTag);
  return d ? d->Description : "Unknown";
}

// An unknown tag is kept visible in the result: "abcd" gives "Unknown_abcd". Known tags give the
// short name from the registry, for example "DevanagariV2" for "dev2".
std::string ScriptTagToIdentifier(uint32_t aTag) {
  const TOpenTypeScriptDesc* d = Registry().Script(aTag);
  return d ? d->ShortName : "Unknown_" + ScriptTagToTrimmedString(aTag);
}

// Means only that the script table has a row for the tag. "DFLT" has one and therefore counts as
// known.
bool IsKnownScriptTag(uint32_t aTag) { return Registry().Script(aTag) != nullptr; }

// True for the three values that name no particular script. The missing script counts here as
// well, unlike in IsCapitalSpacingScript and the filters below, which accept only common and
// inherited.
bool IsCommonScript(uint32_t aValue) {
  return aValue == cScriptNone || aValue == cScriptCommon || aValue == cScriptInherited;
}

// Common and inherited characters pass along with the listed scripts, so digits or punctuation
// between letters do not by themselves fail the test. cScriptNone is not accepted.
bool IsCapitalSpacingScript(uint32_t aValue) {
  return aValue == cScriptCommon || aValue == cScriptInherited ||
         OneOf(aValue, kCapitalSpacingScripts);
}

// Depends on the tag alone. Common, inherited and unknown values are not in the list and therefore
// give false, which ScriptFitsDirection turns into a fit for direction 0.
bool IsRightToLeftScript(uint32_t aTag) {
  return OneOf(aTag, kRightToLeftScripts);
}

// Also serves as the meaning of an unspecific filter in ScriptMatchesComplexFilter, so extending
// the list widens that filter too.
bool IsComplexShapingScript(uint32_t aTag) {
  return OneOf(aTag, kComplexShapingScripts);
}

// The same role for ScriptMatchesJoiningFilter. Thaana, Thai and Telugu are complex scripts by the
// list above but do not pass this test.
bool IsJoiningFilterScript(uint32_t aTag) { return OneOf(aTag, kJoiningFilterScripts); }

// Direction 0 wants scripts that are not right-to-left, 1 wants right-to-left ones, and any other
// value accepts every script. "hebr" fits 1 but not 0, and "latn" the other way round.
bool ScriptFitsDirection(uint32_t aTag, int aDirection) {
  if (aDirection == 0) return !IsRightToLeftScript(aTag);
  if (aDirection == 1) return IsRightToLeftScript(aTag);
  return true;
}

// A filter of common or inherited lets every script through. Any other filter demands the same
// tag, so there is no matching between a script's older tag and its v.2 tag: the filter "deva"
// does not accept "dev2".
bool ScriptMatchesFilter(uint32_t aTag, uint32_t aFilter, bool aLatin) {
  if (aFilter == cScriptCommon || aFilter == cScriptInherited) return true;
  // With aLatin set, a Cyrillic or Greek filter is replaced by Latin before the comparison, so the
  // filter "grek" then accepts the tag "latn". Only the filter is replaced; aTag is compared as it
  // came in.
  if (aLatin && (aFilter == OTTag("cyrl") || aFilter == OTTag("grek"))) aFilter = OTTag("latn");
  return aTag == aFilter;
}

// Here an unspecific filter does not mean everything, as it does in ScriptMatchesFilter, but any
// script of the complex list. A specific filter is still a plain comparison and may name a script
// outside that list, such as "latn".
bool ScriptMatchesComplexFilter(uint32_t aTag, uint32_t aFilter) {
  if (aFilter == cScriptCommon || aFilter == cScriptInherited) return IsComplexShapingScript(aTag);
  return aTag == aFilter;
}

// The counterpart for the shorter joining list: with a common filter "arab" passes and "thai" does
// not, while the filter "thai" accepts "thai".
bool ScriptMatchesJoiningFilter(uint32_t aTag, uint32_t aFilter) {
  if (aFilter == cScriptCommon || aFilter == cScriptInherited) return IsJoiningFilterScript(aTag);
  return aTag == aFilter;
}

// Combines the scripts of two pieces of text. The more specific value wins, in the rising order
// none, inherited, common, real script, and two different real scripts give cScriptMixed. The
// argument order does not matter. Folding over a run works because a mixed result stays mixed:
// merged with a weaker value it is returned, and merged with a real script it differs and gives
// mixed again.
uint32_t MergeScriptTags(uint32_t a, uint32_t b) {
  // The tests run from the weakest value to the strongest, and this order carries the ranking. If
  // common were tested before inherited, merging the two would return inherited instead of common.
  if (a == cScriptNone) return b;
  if (b == cScriptNone) return a;
  if (a == cScriptInherited) return b;
  if (b == cScriptInherited) return a;
  if (a == cScriptCommon) return b;
  if (b == cScriptCommon) return a;
  return a == b ? a : cScriptMixed;
}

// Maps ten older script tags to their v.2 form, for example "taml" to "tml2". Every other tag
// comes back unchanged, including those that are v.2 already, so applying it twice does no harm.
uint32_t ToIndicV2ScriptTag(uint32_t aTag) {
  // Static and constexpr, so the pairs are packed by the compiler and not on each call.
  static constexpr std::pair<uint32_t, uint32_t> cPairs[] = {
      {OTTag("beng"), OTTag("bng2")}, {OTTag("deva"), OTTag("dev2")}, {OTTag("gujr"), OTTag("gjr2")},
      {OTTag("guru"), OTTag("gur2")}, {OTTag("knda"), OTTag("knd2")}, {OTTag("mlym"), OTTag("mlm2")},
      {OTTag("mymr"), OTTag("mym2")}, {OTTag("orya"), OTTag("ory2")}, {OTTag("taml"), OTTag("tml2")},
      {OTTag("telu"), OTTag("tel2")}};
  for (const auto& [v1, v2] : cPairs)
    if (aTag == v1) return v2;
  return aTag;
}

// Finds the OpenType tag for a Unicode script property name in three stages: the short names of
// the script table, then a list of names that differ from the table, then names that are
// recognised but get no tag of their own. The result thus distinguishes a script that is known
// without a tag from a name that is not recognised at all.
uint32_t UnicodeScriptNameToTag(std::string_view aName) {
  std::string key;
  for (char c : aName)
    if (c != '_') key += c;
  key = UpperCaseAscii(key);
  // Scans the rows and not the tag index, since the search is by name. That way "Hiragana" and
  // "Katakana" are both found, although they share the tag "kana". A hit is moved to the v.2 tag
  // where there is one: "Bengali" finds "beng" and returns "bng2".
  for (const auto& d : Registry().Scripts)
    if (UpperCaseAscii(d.ShortName) == key) return ToIndicV2ScriptTag(d.Script);

  // Names for which the table uses another wording or spelling, so the scan above misses them:
  // "Han" is "CJK Ideographic" there, and "Old_Turkic" is "Old Turkic, Orkhon Runic". Common and
  // inherited have no row at all. The comparison uses the name as passed in, so case and
  // underscores must match exactly here, unlike in the first stage.
  static const std::pair<const char*, uint32_t> cNamed[] = {
      {"Common", cScriptCommon},       {"Oriya", OTTag("orya")},      {"Han", OTTag("hani")},
      {"Inherited", cScriptInherited}, {"Ugaritic", OTTag("ugar")},   {"Cypriot", OTTag("cprt")},
      {"Old_Persian", OTTag("xpeo")},  {"Kharoshthi", OTTag("khar")}, {"Meetei_Mayek", OTTag("mtei")},
      {"Old_Turkic", OTTag("orkh")},   {"Mandaic", OTTag("mand")}};
  for (const auto& [name, tag] : cNamed)
    if (aName == name) return tag;
  // Reached only by names that neither earlier stage matched. "Canadian_Aboriginal" gets this far
  // because its row in the table is called "Canadian Syllabics".
  static const char* const cKnownWithoutTag[] = {
      "Canadian_Aboriginal", "Cuneiform", "Miao",        "Caucasian_Albanian", "Bassa_Vah",         "Duployan",
      "Elbasan",             "Grantha",   "Pahawh_Hmong", "Khojki",            "Linear_A",          "Mahajani",
      "Manichaean",          "Mende_Kikakui", "Modi",    "Mro",                "Old_North_Arabian", "Nabataean",
      "Palmyrene",           "Pau_Cin_Hau", "Old_Permic", "Psalter_Pahlavi",   "Siddham",           "Khudawadi",
      "Tirhuta",             "Warang_Citi"};
  for (const char* name : cKnownWithoutTag)
    if (aName == name) return cScriptKnownWithoutTag;
  // Also the result for an empty name, since no short name in the table is empty.
  return cScriptNone;
}

// --- language systems

std::string LanguageTagToAnsiString(uint32_t aTag) {
  // The default language system is shown by the fixed text "DFLT", whatever the bytes of its
  // constant are. The two functions below build on this one and inherit the special case.
  return aTag == DefaultLanguageSystemTag ? "DFLT" : TagBytes(aTag);
}
// The usual form for text in the interface. Its padding is kept, so "DEU " still has four
// characters here.
std::string LanguageTagToString(uint32_t aTag) { return AnsiToUtf8(LanguageTagToAnsiString(aTag)); }
// Also used by TryUppercaseLanguageTag to compare tags without regard to padding, so a change to
// the trimming affects that search as well.
std::string LanguageTagToTrimmedString(uint32_t aTag) { return Trim(LanguageTagToString(aTag)); }

// The table is asked first, and the default language system is recognised only after that lookup
// has failed. All other tags without a row give the same "Unknown".
std::string LanguageTagToName(uint32_t aTag) {
  if (const TOpenTypeLanguageDesc* d = Registry().Language(aTag)) return d->Description;
  return aTag == DefaultLanguageSystemTag ? "Default" : "Unknown";
}

// For a tag without a row the trimmed text is appended, so "XYZ " gives "Unknown_XYZ" with no
// trailing space in the identifier.
std::string LanguageTagToIdentifier(uint32_t aTag) {
  const TOpenTypeLanguageDesc* d = Registry().Language(aTag);
  return d ? d->ShortName : "Unknown_" + LanguageTagToTrimmedString(aTag);
}

// Compares the packed tag exactly, so a lower-case tag is not found. TryUppercaseLanguageTag
// covers that case.
bool IsKnownLanguageTag(uint32_t aTag) { return Registry().Language(aTag) != nullptr; }

// Passes the text on to TryTagFromText and does not ask the registry. A true result therefore does
// not mean that the language is known; call IsKnownLanguageTag for that.
bool StringToLanguageTag(std::string_view aText, uint32_t& aTag) { return TryTagFromText(aText, aTag); }

// Offers a correction for a language tag written in lower case. It returns true only if raising
// the letters changes the tag and the result is a language in the table: "deu " becomes "DEU " and
// succeeds, while "DEU " itself fails because nothing changed. aResult is written in each case, so
// callers must go by the return value and not by the content of aResult.
bool TryUppercaseLanguageTag(uint32_t aTag, uint32_t& aResult) {
  aResult = 0;
  for (int i = 0; i < 4; ++i) {
    // Takes the tag apart byte by byte and puts each byte back at its own position, so digits,
    // spaces and other characters pass unchanged. Only the ASCII letters a to z are raised.
    uint8_t b = static_cast<uint8_t>(aTag >> (8 * i));
    if (b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 'a' + 'A');
    aResult |= static_cast<uint32_t>(b) << (8 * i);
  }
  // Without this early exit a tag that is already in upper case and known would be offered as its
  // own correction.
  if (aResult == aTag) return false;
  // Both sides are compared as trimmed text and not as packed values, so a difference in padding
  // alone does not prevent a match.
  const std::string trimmed = LanguageTagToTrimmedString(aResult);
  for (const auto& d : Registry().Languages)
    if (LanguageTagToTrimmedString(d.Language) == trimmed) return true;
  return false;
}

// --- features

std::string FeatureTagToAnsiString(uint32_t aTag) { return TagBytes(aTag); }
// Also the form in which AddFeature checks a tag, SaveToString writes it and SortByTag compares
// it.
std::string FeatureTagToString(uint32_t aTag) { return AnsiToUtf8(TagBytes(aTag)); }
// Used for the identifiers of unknown features, where a padding space at the end would be
// unwelcome.
std::string FeatureTagToTrimmedString(uint32_t aTag) { return Trim(FeatureTagToString(aTag)); }

// Makes one byte of a tag fit to display. Control characters, and the range from 0x7F to 0xA0,
// become "_", while a normal space, 0x20, passes as it is. The byte is converted by itself, so the
// result can be longer than one byte in UTF-8.
std::string PrintableTagChar(uint8_t aByte) {
  if (aByte < 0x20 || (aByte >= 0x7F && aByte <= 0xA0)) return "_";
  return AnsiToUtf8(std::string(1, static_cast<char>(aByte)));
}

// Unlike the script and language versions, it shows an unknown tag within the name, character by
// character. The tag "crcy" gives "Currency (Deprecated)".
std::string FeatureTagToName(uint32_t aTag) {
  if (const TOpenTypeFeatureDesc* d = Registry().Feature(aTag))
    return d->Deprecated ? d->Description + " (Deprecated)" : d->Description;
  std::string s = "Unknown_";
  // Goes through all four bytes without trimming, so a corrupt tag remains recognisable: the bytes
  // 'a', 'b', 0x01, 'c' give "Unknown_ab_c".
  for (uint8_t b : OTTagToTag(aTag).c) s += PrintableTagChar(b);
  return s;
}

// The suffix uses an underscore and no brackets, which keeps the result a single word: "crcy"
// gives "Currency_Deprecated". An unknown tag is appended trimmed, and here its bytes are not
// passed through PrintableTagChar.
std::string FeatureTagToIdentifier(uint32_t aTag) {
  if (const TOpenTypeFeatureDesc* d = Registry().Feature(aTag))
    return d->Deprecated ? d->ShortName + "_Deprecated" : d->ShortName;
  return "Unknown_" + FeatureTagToTrimmedString(aTag);
}

// Deprecated features count as known. Combine it with IsDeprecatedFeatureTag to tell the two
// groups apart.
bool IsKnownFeatureTag(uint32_t aTag) { return Registry().Feature(aTag) != nullptr; }

// An unknown tag gives false, so false alone does not show that a feature is in current use.
bool IsDeprecatedFeatureTag(uint32_t aTag) {
  const TOpenTypeFeatureDesc* d = Registry().Feature(aTag);
  return d && d->Deprecated;
}

// A linear search over the 32 packed default tags. AddDefaultFeatures calls it once for every
// feature row.
bool IsDefaultOnFeature(uint32_t aTag) {
  const auto& list = Registry().DefaultOn;
  return std::find(list.begin(), list.end(), aTag) != list.end();
}

// A check of the text only, like StringToLanguageTag; the tag it yields need not have a row in the
// feature table.
bool StringToFeatureTag(std::string_view aText, uint32_t& aTag) { return TryTagFromText(aText, aTag); }

// Looks at the last two characters and not at the prefix, so "ss05" gives 5, "cv42" gives 42 and
// "jp78" gives 78. Ask GetParamsKind whether the number belongs to a stylistic set or a character
// variant. On failure aNumber is set to -1 and does not keep its former value.
bool TryGetFeatureTagNumber(uint32_t aTag, int& aNumber) {
  aNumber = TOpenTypeFeatureTagRec::FromSignature(aTag).GetNumber();
  return aNumber >= 0;
}

// Spreads the packed tag over the four characters, the lowest byte first: 0x31307373 gives "ss01".
// It is the exact inverse of Signature and accepts any value, without checking that the bytes are
// printable.
TOpenTypeFeatureTagRec TOpenTypeFeatureTagRec::FromSignature(uint32_t aSignature) {
  TOpenTypeFeatureTagRec r;
  for (int i = 0; i < 4; ++i) r.Tag[i] = static_cast<char>(aSignature >> (8 * i));
  return r;
}

// Packs the characters in the same order as FromSignature, so a round trip returns the same value.
uint32_t TOpenTypeFeatureTagRec::Signature() const {
  uint32_t v = 0;
  // The inner cast to uint8_t matters where char is signed: a character of 0x80 or above would be
  // widened as a negative number and set all the higher bits.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(Tag[i])) << (8 * i);
  return v;
}

namespace {
// Compares directly with the ASCII digits. std::isdigit would need a cast first, because passing
// it a negative char is undefined.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Tells which kind of parameter table a feature can carry. For the numbered kinds the prefix and
// two digits decide, not the feature table, so "ss21" is a stylistic set although it has no row.
TFeatureParamGroup TOpenTypeFeatureTagRec::GetParamsKind() const {
  // Must come before the digit test, because "size" ends in letters and would be rejected there.
  if (Signature() == OTTag("size")) return TFeatureParamGroup::fpgOpticalSize;
  if (!IsDigit(Tag[2]) || !IsDigit(Tag[3])) return TFeatureParamGroup::fpgUndefined;
  if (Tag[0] == 's' && Tag[1] == 's') return TFeatureParamGroup::fpgStylisticSet;
  if (Tag[0] == 'c' && Tag[1] == 'v') return TFeatureParamGroup::fpgCharacterVariants;
  return TFeatureParamGroup::fpgUndefined;
}

// Gives 0 to 99, or -1 if either of the last two characters is not a digit. '4' and '2' give 4 *
// 10 + 2 = 42. Zero is a valid result, so callers must compare with -1 or test for less than zero.
int TOpenTypeFeatureTagRec::GetNumber() const {
  if (!IsDigit(Tag[2]) || !IsDigit(Tag[3])) return -1;
  return (Tag[2] - '0') * 10 + (Tag[3] - '0');
}

// --- feature tag lists

int TOpenTypeFeatureTagRecList::IndexOf(const TOpenTypeFeatureTagRec& aFeatureTag) const {
  // Takes the first equal entry. The lists are short and keep the order in which tags were added,
  // so there is no sorted search.
  auto it = std::find(fItems.begin(), fItems.end(), aFeatureTag);
  return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
}

// Appends only what is missing, and false reports that the tag was already present. An existing
// entry keeps its position, so adding a tag again does not move it to the end.
bool TOpenTypeFeatureTagRecList::AddFeature(const TOpenTypeFeatureTagRec& aFeatureTag) {
  if (IndexOf(aFeatureTag) >= 0) return false;
  fItems.push_back(aFeatureTag);
  return true;
}

// Accepts a packed tag after a check: it is turned into text, and the tag is refused if that text
// cannot be parsed back. False can thus mean an unacceptable tag or one already in the list; use
// IndexOf to tell them apart.
bool TOpenTypeFeatureTagRecList::AddFeature(uint32_t aTag) {
  uint32_t checked;
  // Only the success of the parse counts. The parsed value is discarded, and the original aTag is
  // stored below.
  if (!TryTagFromText(FeatureTagToString(aTag), checked)) return false;
  return AddFeature(TOpenTypeFeatureTagRec::FromSignature(aTag));
}

// Leaves present entries where they are and appends the missing ones in table order, the
// deprecated features included.
void TOpenTypeFeatureTagRecList::AddAllKnownFeatures() {
  for (const auto& d : Registry().Features) AddFeature(d.Feature);
}

// Walks the feature rows and picks the default ones, so the tags arrive in the order of
// cFeatureRows and not in that of cDefaultOnFeatures. Tags that are already present are skipped.
void TOpenTypeFeatureTagRecList::AddDefaultFeatures() {
  for (const auto& d : Registry().Features)
    if (IsDefaultOnFeature(d.Feature)) AddFeature(d.Feature);
}

// Brings in kerning together with proportional alternate widths. Either one is skipped if present,
// so the order "kern", "palt" holds only when both are new.
void TOpenTypeFeatureTagRecList::AddKernFeature() {
  AddFeature(OTTag("kern"));
  AddFeature(OTTag("palt"));
}

// Closes the gap and keeps the order of the remaining entries. It removes a single entry, the
// first that matches; false means there was none.
bool TOpenTypeFeatureTagRecList::RemoveFeature(const TOpenTypeFeatureTagRec& aFeatureTag) {
  const int i = IndexOf(aFeatureTag);
  if (i < 0) return false;
  fItems.erase(fItems.begin() + i);
  return true;
}

// Forms the union: entries of this list stay in front, and new ones follow in the order of
// aSource.
void TOpenTypeFeatureTagRecList::DoInclude(const TOpenTypeFeatureTagRecList& aSource) {
  for (const auto& t : aSource.fItems) AddFeature(t);
}

// Takes away each tag that aSource names. Tags missing from this list are passed over, since the
// result of RemoveFeature is not needed.
void TOpenTypeFeatureTagRecList::DoExclude(const TOpenTypeFeatureTagRecList& aSource) {
  for (const auto& t : aSource.fItems) RemoveFeature(t);
}

// Writes the tags in list order, for example as kern,liga. They are not trimmed: a tag that
// contains a space is put in quotes by ToCommaText, so the padding survives until LoadFromString
// reads it again.
std::string TOpenTypeFeatureTagRecList::SaveToString() const {
  std::vector<std::string> items;
  for (const auto& t : fItems) items.push_back(FeatureTagToString(t.Signature()));
  return ToCommaText(items);
}

// Replaces the whole list, so an empty string leaves it empty. Items that cannot be parsed as a
// tag are left out without an error, and the rest are still loaded.
void TOpenTypeFeatureTagRecList::LoadFromString(std::string_view aString) {
  fItems.clear();
  for (const std::string& item : FromCommaText(aString)) {
    uint32_t tag;
    // Appends directly, without the duplicate test of AddFeature, so the order and any repetition
    // in the text are kept.
    if (TryTagFromText(item, tag)) fItems.push_back(TOpenTypeFeatureTagRec::FromSignature(tag));
  }
}

// Orders by the lower-case text, so capitals do not sort ahead of small letters as they would by
// byte value. The sort is stable: tags that differ only in case are equal to this comparison and
// keep their relative order.
void TOpenTypeFeatureTagRecList::SortByTag() {
  std::stable_sort(fItems.begin(), fItems.end(), [](const TOpenTypeFeatureTagRec& a, const TOpenTypeFeatureTagRec& b) {
    return LowerCaseAscii(FeatureTagToString(a.Signature())) < LowerCaseAscii(FeatureTagToString(b.Signature()));
  });
}

// --- comma text

std::string ToCommaText(const std::vector<std::string>& aItems) {
  // Builds one line that FromCommaText can split again. The items "a b", an empty one and x become
  // "a b","",x and an empty list gives an empty string.
  std::string out;
  for (size_t i = 0; i < aItems.size(); ++i) {
    if (i) out += ',';
    const std::string& s = aItems[i];
    // An empty item is quoted so that a list holding one empty item differs from an empty list.
    // Blanks need quotes because the reader treats them as separators too. The cast to uint8_t
    // keeps bytes of UTF-8 characters, 0x80 and above, from comparing as negative and thus as
    // blanks.
    const bool quote = s.empty() || std::any_of(s.begin(), s.end(), [](char c) {
      return static_cast<uint8_t>(c) <= ' ' || c == ',' || c == '"';
    });
    if (!quote) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) {
      // A quote inside an item is written twice, which is how the reader tells it from the closing
      // one: 5" becomes "5""".
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

std::vector<std::string> FromCommaText(std::string_view aText) {
  std::vector<std::string> items;
  size_t p = 0;
  // Checks the bound itself, so the loops can call it with p at the end of the text. Like the
  // writer, it counts every byte up to the space as blank, which includes tabs and line breaks.
  auto isBlank = [&](size_t i) { return i < aText.size() && static_cast<uint8_t>(aText[i]) <= ' '; };
  while (isBlank(p)) ++p;
  // Each pass starts on a character that is not blank and reads one item, then the separator
  // behind it. If that character is a comma, the item is empty, so a,,b gives three items with an
  // empty one in the middle.
  while (p < aText.size()) {
    std::string item;
    if (aText[p] == '"') {
      ++p;
      // Inside quotes, commas and blanks are ordinary text. If the closing quote is missing, the
      // item runs to the end of the text and is still kept.
      while (p < aText.size()) {
        if (aText[p] == '"') {
          // Two quotes in a row stand for one and do not end the item. The bound is tested first,
          // because a quote may be the last character of the text.
          if (p + 1 < aText.size() && aText[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += aText[p++];
      }
    } else {
      while (p < aText.size() && !isBlank(p) && aText[p] != ',') item += aText[p++];
    }
    // Added even when empty, so "" in the text counts as an item. Blanks alone also separate: a b
    // gives two items without any comma.
    items.push_back(std::move(item));
    while (isBlank(p)) ++p;
    if (p < aText.size() && aText[p] == ',') {
      // A comma as the very last character stands before one more, empty item. The main loop would
      // not run again to add it, so it is added here: a, gives "a" and an empty item.
      if (p + 1 == aText.size()) items.emplace_back();
      // Steps over the comma and then over blanks behind it, so that the next pass again starts on
      // a character that is not blank.
      do ++p;
      while (isBlank(p));
    }
  }
  return items;
}

}  // namespace vf
