#include "foundation/translationrepository.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>


#include "foundation/format.h"
#include "foundation/textconv.h"
#include "foundation/xmldocument.h"

namespace vf {

namespace {


// Symbolic links are followed, and a folder of that name counts as missing.
bool TranslationFileExists(const std::string& aName) {
  struct stat st {};
  return ::stat(aName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string JoinTranslationPath(const std::string& aFolder, const std::string& aName) {
  if (aFolder.empty() || aFolder.back() == '/') return aFolder + aName;
  return aFolder + "/" + aName;
}

const char* ItemStateText(TItemState s) {
  return s == TItemState::Unused ? "unused" : s == TItemState::Ignored ? "ignored" : "used";
}

// Any text other than the two named ones means Used, which fits SaveToMasterFile leaving the
// attribute out for Used items.
TItemState ItemStateFromText(std::string_view s) {
  return s == "unused" ? TItemState::Unused : s == "ignored" ? TItemState::Ignored : TItemState::Used;
}

const char* LangSetStateText(TLangSetState s) {
  switch (s) {
    case TLangSetState::Default: return "default";
    case TLangSetState::Excluded: return "excluded";
    case TLangSetState::Dangling: return "dangling";
    case TLangSetState::Included: break;
  }
  return "included";
}

TLangSetState LangSetStateFromText(std::string_view s) {
  return s == "default" ? TLangSetState::Default : s == "excluded" ? TLangSetState::Excluded
                                                 : s == "dangling" ? TLangSetState::Dangling
                                                                   : TLangSetState::Included;
}

// The key of a property in a translation file: the element name, and the
// property name unless it is "Text".
std::string PropertyKey(const TTranslationElement& e, const TTranslationProperty& p) {
  // The element Globals.OK gives the key Globals.OK for its Text and Globals.OK.Hint for its hint;
  // SplitTranslationLine undoes this.
  return p.fName == "Text" ? e.fName : e.fName + "." + p.fName;
}

// The number in "Forms[n]"; -1 when it is not a number.
int FormNumber(std::string_view aName) {
  if (!aName.starts_with("Forms[") || !aName.ends_with("]")) return -1;
  // Six characters stand before the number and one after: Forms[12] has 9 characters, so two are
  // taken from position 6. At most six digits are accepted, which keeps n within int.
  std::string_view digits = aName.substr(6, aName.size() - 7);
  if (digits.empty() || digits.size() > 6) return -1;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

struct TEntry {
  std::string fKey;
  std::string fText;
};

void SortEntries(std::vector<TEntry>& aEntries, bool aGlobalsFirst) {
  // A stable sort keeps the given order for keys that compare equal. ga is returned when just one
  // side is a Globals entry, so those entries come first.
  std::stable_sort(aEntries.begin(), aEntries.end(), [&](const TEntry& a, const TEntry& b) {
    if (aGlobalsFirst) {
      bool ga = a.fKey.starts_with("Globals."), gb = b.fKey.starts_with("Globals.");
      if (ga != gb) return ga;
    }
    return TranslationKeyLess(a.fKey, b.fKey);
  });
}

void AppendEntries(std::vector<std::string>& aLines, const std::vector<TEntry>& aEntries) {
  for (const TEntry& e : aEntries) aLines.push_back(FormatTranslationLine(e.fKey, e.fText));
}

void AddTextChild(pugi::xml_node aParent, const char* aName, const std::string& aText) {
  aParent.append_child(aName).append_child(pugi::node_pcdata).set_value(aText.c_str());
}

}  // namespace

// Keys compare as texts in which every bracketed run of digits is padded to a
// fixed width, so list entries keep their numeric order.
bool TranslationKeyLess(const std::string& a, const std::string& b) {
  // Each bracketed number is padded to ten digits: Items[2] becomes Items[0000000002] and so sorts
  // before Items[10], which plain text order would put first. This matters beyond looks, because
  // TTranslation::AddLine takes list entries in line order. Empty brackets, other content and runs
  // over ten digits stay as they are.
  auto normal = [](const std::string& s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size(); ++i) {
      out += s[i];
      if (s[i] != '[') continue;
      size_t j = i + 1;
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      if (j < s.size() && s[j] == ']' && j > i + 1 && j - i - 1 <= 10) {
        out.append(10 - (j - i - 1), '0');
        out.append(s, i + 1, j - i - 1);
        i = j - 1;
      }
    }
    return out;
  };
  return normal(a) < normal(b);
}

std::string RepositoryTimeToText(TRepositoryTime aTime) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(aTime.time_since_epoch()).count();
  // Integer division rounds toward zero, so a negative time with a fraction needs one second less:
  // -1 ms becomes second -1 with 999 ms, which prints as 1969-12-31T23:59:59.999Z.
  std::time_t secs = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
  int millis = static_cast<int>(((ms % 1000) + 1000) % 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
  return buf;
}

// Accepts the form RepositoryTimeToText writes and one without a fraction. aTime is set only on
// success, so a caller must test the result before using it.
bool RepositoryTimeFromText(const std::string& aText, TRepositoryTime& aTime) {
  int y, mo, d, h, mi, s, ms = 0;
  char tail[4] = {};
  // Text such as 2024-05-01T10:20:30Z stops after six numbers at the missing dot, so the second
  // scan handles it. tail takes up a following character such as Z without requiring one.
  int n = std::sscanf(aText.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%1s", &y, &mo, &d, &h, &mi, &s, &ms, tail);
  if (n < 7) {
    ms = 0;
    n = std::sscanf(aText.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%1s", &y, &mo, &d, &h, &mi, &s, tail);
    if (n < 6) return false;
  }
  // Second 60 is let through for leap seconds; timegm carries it into the next minute and reads
  // the fields as UTC.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  std::time_t secs = timegm(&tm);
  aTime = TRepositoryTime(std::chrono::milliseconds(static_cast<int64_t>(secs) * 1000 + ms));
  return true;
}

const TLanguageTranslation* TTranslationProperty::FindTranslation(const std::string& aLang) const {
  for (const TLanguageTranslation& t : fTranslations)
    if (t.fLang == aLang) return &t;
  return nullptr;
}

// Replaces an existing entry instead of adding another, so FindTranslation can stop at the first
// match.
void TTranslationProperty::SetTranslation(const std::string& aLang, const std::string& aText) {
  for (TLanguageTranslation& t : fTranslations)
    if (t.fLang == aLang) {
      t.fText = aText;
      return;
    }
  fTranslations.push_back({aLang, aText});
}

TTranslationProperty* TTranslationElement::FindProperty(const std::string& aName) const {
  for (const auto& p : fProperties)
    if (p->fName == aName) return p.get();
  return nullptr;
}

TTranslationProperty& TTranslationElement::ForceProperty(const std::string& aName) {
  if (TTranslationProperty* p = FindProperty(aName)) return *p;
  fProperties.push_back(std::make_unique<TTranslationProperty>(aName));
  return *fProperties.back();
}

TTranslationRepository::TTranslationRepository() : fCreationTimestamp(std::chrono::system_clock::now()) {}

// The index holds lower-case names, so Forms.main and Forms.Main are the same element.
TTranslationElement* TTranslationRepository::FindElement(const std::string& aName) const {
  auto it = fByLowerName.find(LowerCaseAscii(aName));
  return it == fByLowerName.end() ? nullptr : it->second;
}

TLanguageInfo* TTranslationRepository::FindLanguage(const std::string& aLang) {
  for (TLanguageInfo& l : fLanguageDefinitions)
    if (l.fLang == aLang) return &l;
  return nullptr;
}

// Adds an element without counting it as collected, which is what loading and exclusions need;
// ForceElement is the variant for collected texts. fElements owns the element and fByLowerName
// only points to it, so code that removes one must take out both.
TTranslationElement& TTranslationRepository::FindOrAddElement(const std::string& aName) {
  if (TTranslationElement* e = FindElement(aName)) return *e;
  fElements.push_back(std::make_unique<TTranslationElement>(aName));
  fByLowerName.emplace(LowerCaseAscii(aName), fElements.back().get());
  return *fElements.back();
}

TTranslationElement& TTranslationRepository::ForceElement(const std::string& aName) {
  TTranslationElement& e = FindOrAddElement(aName);
  // The latest spelling replaces a stored one that differs only in case; the index key is the same
  // for both.
  e.fName = aName;
  e.fLastAccessed = std::chrono::system_clock::now();
  ++e.fTouched;
  // An exclusion outlives collection, while an Unused element met again becomes Used.
  if (e.fItemState != TItemState::Ignored) e.fItemState = TItemState::Used;
  return e;
}

// A property the component has lost is marked Unused and kept with its translations, so they are
// there again if it comes back.
void TTranslationRepository::Collect(const std::string& aKey, const TLocalizationProperties& aProps) {
  using P = TItemPropertyType;
  // A size or word wrap alone gives nothing to translate, so no element is created.
  if (!(aProps.Has(P::Text) || aProps.Has(P::TextPrompt) || aProps.Has(P::Hint) || aProps.Has(P::Items) ||
        aProps.Has(P::Columns)))
    return;
  TTranslationElement& e = ForceElement(aKey);
  // Only the call that brings the counter to 1 fills in the element; later ones just refresh its
  // name, time, counter and state.
  if (e.fTouched != 1) return;

  e.fWordWrap = aProps.Has(P::WordWrap);
  // Zero stands for no recorded size; ExportOverflowedTranslations skips such elements.
  e.fWidth = aProps.Has(P::Size) ? aProps.fWidth : 0;
  e.fHeight = aProps.Has(P::Size) ? aProps.fHeight : 0;

  auto single = [&](P aType, const char* aName, const std::string& aText) {
    if (aProps.Has(aType)) {
      TTranslationProperty& p = e.ForceProperty(aName);
      p.fText = aText;
      p.fItemState = TItemState::Used;
    } else if (TTranslationProperty* p = e.FindProperty(aName)) {
      p->fItemState = TItemState::Unused;
    }
  };
  single(P::Text, "Text", aProps.fText);
  single(P::TextPrompt, "TextPrompt", aProps.fTextPrompt);
  single(P::Hint, "Hint", aProps.fHint);

  auto list = [&](P aType, const std::string& aWord, const std::vector<std::string>& aTexts) {
    // All entries are retired first and those still present are revived below. A list that shrinks
    // from three texts to two ends with Items[2] as Unused.
    for (auto& p : e.fProperties)
      if (p->fName.starts_with(aWord)) p->fItemState = TItemState::Unused;
    if (!aProps.Has(aType)) return;
    for (size_t i = 0; i < aTexts.size(); ++i) {
      TTranslationProperty& p = e.ForceProperty(aWord + "[" + std::to_string(i) + "]");
      p.fText = aTexts[i];
      p.fItemState = TItemState::Used;
    }
  };
  list(P::Items, "Items", aProps.fItems);
  list(P::Columns, "Columns", aProps.fColumns);
}

void TTranslationRepository::CollectSnippet(const TSnippetRec& aSnippet) {
  TTranslationElement& e = ForceElement(SnippetKey(aSnippet));
  if (e.fTouched != 1) return;
  TTranslationProperty& p = e.ForceProperty("Text");
  p.fText = aSnippet.Text;
  p.fItemState = TItemState::Used;
}

void TTranslationRepository::CollectNumberSnippet(const TNumberSnippetRec& aSnippet) {
  TTranslationElement& e = ForceElement(NumberSnippetKey(aSnippet));
  if (e.fTouched != 1) return;
  // Six is the largest result of PluralFormCount, so a language of any rule finds its forms here.
  // Form 0 is seeded with the singular, the other five with the plural, and Deploy and
  // ExportPendingTranslations leave out forms beyond a language's count.
  for (int i = 0; i < 6; ++i) {
    TTranslationProperty& p = e.ForceProperty("Forms[" + std::to_string(i) + "]");
    p.fText = i == 0 ? aSnippet.Text0 : aSnippet.Text1;
    p.fItemState = TItemState::Used;
  }
}

void TTranslationRepository::LoadFromMasterFile(const std::string& aFileName) {
  // A missing master file is no error and leaves the repository as it is.
  if (!TranslationFileExists(aFileName)) return;
  const std::string bytes =
      ReadFileLimited(aFileName, kMaxMasterFileSize, ExceptionClassOf<ETranslationRepositoryError>());

  // The whole document is parsed and checked before anything changes.
  pugi::xml_document doc;
  LoadXmlDocument(doc, bytes, "\"" + aFileName + "\"", ExceptionClassOf<ETranslationRepositoryError>());
  pugi::xml_node data = doc.document_element();
  if (!SameTextAscii(data.name(), "data"))
    throw ETranslationRepositoryError(SafeFormat("\"%s\" is not a translation master file.", {aFileName}));

  auto attrUInt = [](pugi::xml_node n, const char* aName) -> uint32_t {
    // Missing, negative or oversized numbers become 0, meaning no size. The upper limit lets
    // ExportOverflowedTranslations cast the value to int.
    long long v = n.attribute(aName).as_llong(0);
    return v > 0 && v <= 0x7FFFFFFF ? static_cast<uint32_t>(v) : 0;
  };

  pugi::xml_node meta = data.child("meta");
  pugi::xml_node version = meta.child("version");
  fVersion = version ? version.child_value() : "1.0";
  TRepositoryTime created;
  if (RepositoryTimeFromText(meta.child("created").child_value(), created)) fCreationTimestamp = created;
  if (meta.child("application")) fApplication = meta.child("application").child_value();
  if (meta.child("author")) fAuthor = meta.child("author").child_value();

  pugi::xml_node project = data.child("project");
  for (pugi::xml_node ls : project.child("langsets").children("langset")) {
    std::string lang = ls.attribute("lang").value();
    // A language already defined wins over the file, and of two equal entries the first counts.
    if (FindLanguage(lang)) continue;
    TLanguageInfo info;
    info.fLang = lang;
    info.fDescription = ls.attribute("description").value();
    info.fPluralForms = PluralFormsFromName(ls.attribute("pluralforms").value());
    info.fContributors = ls.attribute("contributors").value();
    info.fState = LangSetStateFromText(ls.attribute("state").value());
    fLanguageDefinitions.push_back(std::move(info));
  }
  for (pugi::xml_node it : project.child("items").children("item")) {
    std::string name = it.attribute("name").value();
    if (name.empty()) continue;
    // Merges into an element that already exists: its size, state and source texts are replaced,
    // while its translations are only added to.
    TTranslationElement& e = FindOrAddElement(name);
    e.fWidth = attrUInt(it, "width");
    e.fHeight = attrUInt(it, "height");
    e.fItemState = ItemStateFromText(it.attribute("state").value());
    e.fWordWrap = std::string_view(it.attribute("wordwrap").value()) == "true";
    for (pugi::xml_node pn : it.child("properties").children("property")) {
      pugi::xml_attribute nameAttr = pn.attribute("name");
      // The name is left out when a Text property is saved, so its absence means Text.
      TTranslationProperty& p = e.ForceProperty(nameAttr ? nameAttr.value() : "Text");
      p.fItemState = ItemStateFromText(pn.attribute("state").value());
      p.fText = pn.child("value").child_value();
      for (pugi::xml_node tn : pn.child("translations").children("translation")) {
        std::string lang = tn.attribute("lang").value();
        if (p.FindTranslation(lang)) continue;
        // A translation in a language without a langset still gets a definition. Its Dangling
        // state keeps Deploy and ExportPendingTranslations away from it, yet the next save
        // preserves both.
        if (!FindLanguage(lang))
          fLanguageDefinitions.push_back({lang, "unknown", TPluralForms::Form2a, "", TLangSetState::Dangling});
        p.fTranslations.push_back({lang, tn.child_value()});
      }
    }
  }
}

void TTranslationRepository::SaveToMasterFile(const std::string& aFileName) const {
  pugi::xml_document doc;
  NewXmlDocument(doc);
  pugi::xml_node data = doc.append_child("data");
  pugi::xml_node meta = data.append_child("meta");
  AddTextChild(meta, "version", fVersion);
  AddTextChild(meta, "created", RepositoryTimeToText(fCreationTimestamp));
  AddTextChild(meta, "modified", RepositoryTimeToText(std::chrono::system_clock::now()));
  AddTextChild(meta, "application", fApplication);
  AddTextChild(meta, "author", fAuthor);
  AddTextChild(meta, "tool", "Quillstone Translation Manager");
  AddTextChild(meta, "toolversion", "1.0.26");

  pugi::xml_node project = data.append_child("project");
  pugi::xml_node langsets = project.append_child("langsets");
  for (const TLanguageInfo& l : fLanguageDefinitions) {
    pugi::xml_node ls = langsets.append_child("langset");
    ls.append_attribute("lang") = l.fLang.c_str();
    ls.append_attribute("description") = l.fDescription.c_str();
    // Values the loader assumes for an absent attribute are not written. pugixml copies the
    // assigned text, so the temporary string may end with the statement.
    if (l.fPluralForms != TPluralForms::Form2a)
      ls.append_attribute("pluralforms") = PluralFormsName(l.fPluralForms).c_str();
    if (!l.fContributors.empty()) ls.append_attribute("contributors") = l.fContributors.c_str();
    if (l.fState != TLangSetState::Included) ls.append_attribute("state") = LangSetStateText(l.fState);
  }

  // Sorting pointers gives the file an order by name, independent of when elements were added, and
  // leaves fElements alone.
  std::vector<const TTranslationElement*> sorted;
  for (const auto& e : fElements) sorted.push_back(e.get());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TTranslationElement* a, const TTranslationElement* b) { return a->fName < b->fName; });
  pugi::xml_node items = project.append_child("items");
  for (const TTranslationElement* e : sorted) {
    pugi::xml_node it = items.append_child("item");
    it.append_attribute("name") = e->fName.c_str();
    if (e->fWidth > 0) it.append_attribute("width") = e->fWidth;
    if (e->fHeight > 0) it.append_attribute("height") = e->fHeight;
    if (e->fWordWrap) it.append_attribute("wordwrap") = "true";
    if (e->fItemState != TItemState::Used) it.append_attribute("state") = ItemStateText(e->fItemState);
    pugi::xml_node props = it.append_child("properties");
    for (const auto& p : e->fProperties) {
      pugi::xml_node pn = props.append_child("property");
      if (p->fName != "Text") pn.append_attribute("name") = p->fName.c_str();
      if (p->fItemState != TItemState::Used) pn.append_attribute("state") = ItemStateText(p->fItemState);
      AddTextChild(pn, "value", p->fText);
      pugi::xml_node trs = pn.append_child("translations");
      for (const TLanguageTranslation& t : p->fTranslations) {
        pugi::xml_node tn = trs.append_child("translation");
        tn.append_attribute("lang") = t.fLang.c_str();
        tn.append_child(pugi::node_pcdata).set_value(t.fText.c_str());
      }
    }
  }
  WriteTextFile(aFileName, XmlDocumentText(doc));
}

void TTranslationRepository::LoadExcludesFromFile(const std::string& aFileName) {
  if (!TranslationFileExists(aFileName)) return;
  std::vector<std::string> lines = ReadTextFileLines(aFileName);
  for (const std::string& raw : lines) {
    std::string line = Trim(raw);
    if (IsCommentLine(line) || line.starts_with("_meta.")) continue;
    size_t eq = line.find('=');
    // A line may be a bare key or a complete translation line, of which the part before the first
    // equals sign counts. The whole key names an element; no property is split off.
    std::string key = eq == std::string::npos ? line : Trim(std::string_view(line).substr(0, eq));
    // An unknown key is added as Ignored, so that a later Collect finds the mark and keeps it.
    if (!key.empty()) FindOrAddElement(key).fItemState = TItemState::Ignored;
  }
}

void TTranslationRepository::Deploy(const std::string& aFolder) const {
  for (const TLanguageInfo& lang : fLanguageDefinitions) {
    if (lang.fState != TLangSetState::Default && lang.fState != TLangSetState::Included) continue;
    const int forms = PluralFormCount(lang.fPluralForms);
    std::vector<TEntry> entries;
    for (const auto& e : fElements) {
      if (e->fItemState != TItemState::Used) continue;
      for (const auto& p : e->fProperties) {
        if (p->fItemState != TItemState::Used) continue;
        if (p->fName.starts_with("Forms[")) {
          int n = FormNumber(p->fName);
          // A rule with two forms ships Forms[0] and Forms[1] and drops the other four.
          if (n < 0 || n >= forms) continue;
        }
        // The default language ships the source texts; any other ships only what is translated,
        // leaving untranslated keys out of its file.
        if (lang.fState == TLangSetState::Default) {
          entries.push_back({PropertyKey(*e, *p), p->fText});
        } else if (const TLanguageTranslation* t = p->FindTranslation(lang.fLang)) {
          entries.push_back({PropertyKey(*e, *p), t->fText});
        }
      }
    }
    if (entries.empty()) continue;
    SortEntries(entries, true);
    std::vector<std::string> lines;
    // TTranslation reads only language, locale and pluralforms of these metadata lines; AddLine
    // discards the rest.
    lines.push_back(FormatTranslationLine("_meta.for", fApplication));
    lines.push_back(FormatTranslationLine("_meta.author", fAuthor));
    if (!lang.fContributors.empty()) lines.push_back(FormatTranslationLine("_meta.contributors", lang.fContributors));
    lines.push_back(FormatTranslationLine(
        "_meta.contribute",
        "If you would like to help translate this program, please write to support@quillstone.example."));
    lines.push_back(FormatTranslationLine("_meta.language", lang.fDescription));
    lines.push_back(FormatTranslationLine("_meta.locale", lang.fLang));
    // Form2a is what a new TTranslation starts with, so it needs no line.
    if (lang.fPluralForms != TPluralForms::Form2a)
      lines.push_back(FormatTranslationLine("_meta.pluralforms", PluralFormsName(lang.fPluralForms)));
    lines.emplace_back();
    AppendEntries(lines, entries);
    WriteTextFileLines(JoinTranslationPath(aFolder, "lang." + lang.fLang), lines);
  }
}

void TTranslationRepository::ExportPendingTranslations(const std::string& aFolder) const {
  for (const TLanguageInfo& lang : fLanguageDefinitions) {
    if (lang.fState != TLangSetState::Included) continue;
    const int forms = PluralFormCount(lang.fPluralForms);
    std::vector<TEntry> entries;
    for (const auto& e : fElements) {
      if (e->fItemState != TItemState::Used) continue;
      for (const auto& p : e->fProperties) {
        // An existing translation, even an empty one, takes the text off the list.
        if (p->fItemState != TItemState::Used || p->FindTranslation(lang.fLang)) continue;
        std::string key = PropertyKey(*e, *p);
        if (key.starts_with("NumberSnippets")) {
          int n = FormNumber(p->fName);
          // Forms the language does not use are not asked for; for a two-form rule, Forms[2] to
          // Forms[5] are skipped.
          if (n < 0 || n > 5 || n >= forms) continue;
        }
        entries.push_back({key, p->fText});
      }
    }
    const std::string todo = JoinTranslationPath(aFolder, "todo." + lang.fLang);
    if (entries.empty()) {
      std::remove(todo.c_str());
      continue;
    }
    SortEntries(entries, false);
    std::vector<std::string> lines;
    lines.push_back(FormatTranslationLine("_meta.for", fApplication));
    lines.push_back(FormatTranslationLine("_meta.language", lang.fDescription));
    lines.push_back(FormatTranslationLine("_meta.locale", lang.fLang));
    lines.emplace_back();
    // These instructions can stay in a file that is handed back: SplitTranslationLine wants a
    // quoted value after an equals sign, and neither this text nor the plural rule below has one.
    lines.push_back("Please translate only the content inside the double quotation marks into " +
                    lang.DisplayName() +
                    ", leaving everything before the first and after the last equals sign unchanged; thus no "
                    "escaping there. Keep the plain-text layout exactly the same, and be sure to retain any "
                    "\xE2\x80\x98&\xE2\x80\x99 symbols, as they may serve as access-key markers in the interface.");
    lines.emplace_back();
    if (lang.fPluralForms == TPluralForms::Form6) {
      lines.push_back("Additionally, please be aware that " + lang.fLang +
                      " uses NumberSnippets with six plural forms, which should be handled similarly to how it's "
                      "done with GNU gettext:");
      lines.emplace_back();
      lines.push_back("Plural-Forms: nplurals=6;");
      // This must state the same rule as Form6 in PluralFormIndex, since the translator assigns
      // the forms by it.
      lines.push_back(
          "plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;");
      lines.emplace_back();
      lines.push_back(
          "When translating NumberSnippets, ensure that the correct plural forms are applied according to this "
          "rule.");
      lines.emplace_back();
    }
    AppendEntries(lines, entries);
    WriteTextFileLines(todo, lines);
    const std::string done = JoinTranslationPath(aFolder, "done." + lang.fLang);
    // Created only when missing, so translations already entered are not wiped.
    if (!TranslationFileExists(done)) WriteTextFile(done, "");
  }
}

void TTranslationRepository::LoadCompletedTranslations(const std::string& aFolder) {
  for (const TLanguageInfo& lang : fLanguageDefinitions) {
    const std::string done = JoinTranslationPath(aFolder, "done." + lang.fLang);
    if (!TranslationFileExists(done)) continue;
    // Decoding raises before anything changes.
    std::vector<std::string> lines = ReadTextFileLines(done);
    for (const std::string& raw : lines) {
      TTranslationLine line;
      if (!SplitTranslationLine(raw, line) || line.fElement.starts_with("_meta.")) continue;
      TTranslationElement* e = FindElement(line.fElement);
      // Keys that match no element are ignored; a completed file cannot add elements, though it
      // can add a property to one.
      if (!e) continue;
      e->ForceProperty(line.fProperty.empty() ? "Text" : line.fProperty).SetTranslation(lang.fLang, line.fText);
    }
  }
}

void TTranslationRepository::ExportOverflowedTranslations(const std::string& aFolder,
                                                          const TTextMeasurer& aMeasure) const {
  struct TOverflow {
    std::string fKey;
    std::string fText;
    uint32_t fWidth, fHeight;
    std::vector<std::string> fNoFits;
  };
  std::vector<TOverflow> overflows;
  for (const auto& e : fElements) {
    if (e->fItemState != TItemState::Used || e->fWidth == 0 || e->fHeight == 0) continue;
    TTranslationProperty* p = e->FindProperty("Text");
    if (!p || p->fItemState != TItemState::Used) continue;
    // Stays null until the first language fails, so an element whose translations all fit adds
    // nothing. The pointer into overflows holds because the next push happens only for a later
    // element, where it starts as null again.
    TOverflow* item = nullptr;
    for (const TLanguageInfo& lang : fLanguageDefinitions) {
      const TLanguageTranslation* t = p->FindTranslation(lang.fLang);
      if (!t) continue;
      const int w = static_cast<int>(e->fWidth), h = static_cast<int>(e->fHeight);
      // The measurer is given 200 more than the element's size in the direction the text grows,
      // and the result is compared with the real size. For a width of 80, unwrapped text is
      // measured against 280.
      TTextExtent ext = e->fWordWrap ? aMeasure(t->fText, true, w, h + 200) : aMeasure(t->fText, false, w + 200, h);
      if (ext.fWidth <= w && ext.fHeight <= h) continue;
      if (!item) {
        overflows.push_back({e->fName, p->fText, e->fWidth, e->fHeight, {}});
        item = &overflows.back();
      }
      // Escaped, so that a line break of the text cannot end the comment.
      item->fNoFits.push_back(
          SafeFormat("%s %d %d -> %s", {lang.fLang, ext.fWidth, ext.fHeight, EscapeMultiLine(t->fText)}));
    }
  }
  const std::string nofit = JoinTranslationPath(aFolder, "lang.nofit");
  if (overflows.empty()) {
    std::remove(nofit.c_str());
    return;
  }
  std::stable_sort(overflows.begin(), overflows.end(),
                   [](const TOverflow& a, const TOverflow& b) { return TranslationKeyLess(a.fKey, b.fKey); });
  std::vector<std::string> lines;
  for (const TOverflow& o : overflows) {
    // The key line has the normal file form with the source text; sizes and translations follow as
    // comment lines, which SplitTranslationLine skips.
    lines.push_back(FormatTranslationLine(o.fKey, o.fText));
    lines.push_back(SafeFormat("// %s %d %d -> %s", {"en", o.fWidth, o.fHeight, EscapeMultiLine(o.fText)}));
    for (const std::string& l : o.fNoFits) lines.push_back("// " + l);
    lines.emplace_back();
  }
  WriteTextFileLines(nofit, lines);
}

}  // namespace vf
