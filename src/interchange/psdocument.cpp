/*
 * Reads a PDF from memory up to the data of its first page. ReadDocument starts at the last
 * "startxref", walks the cross-reference sections from the newest to the oldest to list the
 * objects, then ReadPage goes from the catalog to the first page and fills the bounding box, the
 * contents stream and the Illustrator stream. Objects load on demand: ResolveReference calls
 * ValueRequired, TValueReader parses the value, and a dictionary may call back into
 * ResolveReference for an integer kept elsewhere. The decode budget, the table budget and the load
 * depth are shared by the whole run, so LoadFromStream sets them before anything is read.
 */
#include "interchange/psdocument.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/exceptions.h"
#include "foundation/streamcompression.h"

namespace vf {

namespace {

// Nesting of arrays and dictionaries in one value.
constexpr int kMaxPDFValueDepth = 64;
// Objects whose loading needs another object loaded first (a Length by
// reference, a compressed object's stream).
constexpr int kMaxPDFLoadDepth = 16;
// Cross-reference sections one document may chain.
constexpr int kMaxPDFSections = 1024;
// Levels of the page tree above the first page.
constexpr int kMaxPDFPageTreeDepth = 256;
// How far a trailer's keys are looked for after "trailer".
constexpr int64_t kMaxPDFTrailerScan = 65536;

}  // namespace

// --- dictionaries

const TObjectValue* TDictionary::Last(std::string_view aKey, TObjectKind aKind) const {
  // Searches from the end, so of two entries with the same key and kind the later one wins. An
  // entry of another kind does not hide an earlier one that fits: after "/N 5 /N /X", asking for a
  // number still finds 5.
  for (auto entry = TheEntries.rbegin(); entry != TheEntries.rend(); ++entry)
    if (entry->FValue && entry->FValue->ObjectType == aKind && entry->FKey == aKey) return entry->FValue.get();
  return nullptr;
}

// Without such an entry aValue becomes {-1, -1}, not its former content. ReadCrossReferenceStream
// relies on this to tell an Encrypt reference from a direct dictionary.
bool TDictionary::ValueAsIndirectReference(std::string_view aKey, TObjectInfo& aValue) const {
  const TObjectValue* value = Last(aKey, TObjectKind::okReference);
  aValue = value ? value->IndirectObject : TObjectInfo{-1, -1};
  return value != nullptr;
}

// Leaves aValue as it was when there is no such name.
bool TDictionary::ValueAsName(std::string_view aKey, std::string& aValue) const {
  const TObjectValue* value = Last(aKey, TObjectKind::okName);
  if (value) aValue = value->ValueName;
  return value != nullptr;
}

// Takes a direct integer or one behind a reference, from the last entry with the key back to the
// first that yields one. Following a reference may load another object while the present one is
// still loading, which is what fLoadDepth bounds. On failure aValue keeps its content, so callers
// can set a default beforehand, as DecodeStream does for Predictor and Columns.
bool TDictionary::ValueAsInteger(std::string_view aKey, int32_t& aValue) const {
  for (auto entry = TheEntries.rbegin(); entry != TheEntries.rend(); ++entry) {
    if (!entry->FValue || entry->FKey != aKey) continue;
    const TObjectValue& value = *entry->FValue;
    if (value.IsInteger()) {
      aValue = value.ValueNumeric.ValueAsInteger;
      return true;
    }
    if (value.ObjectType == TObjectKind::okReference) {
      const TPSObject* object = fDocument->ResolveReference(value.IndirectObject);
      if (object && object->FObjectValue && object->FObjectValue->IsInteger()) {
        aValue = object->FObjectValue->ValueNumeric.ValueAsInteger;
        return true;
      }
    }
  }
  return false;
}

// Here the first matching entry counts, not the last. A reference to an array is not followed;
// ReadPage does that itself for Contents.
const TArrayObject* TDictionary::ValueAsArray(std::string_view aKey) const {
  for (const TDictionaryEntry& entry : TheEntries)
    if (entry.FValue && entry.FValue->ObjectType == TObjectKind::okArray && entry.FKey == aKey)
      return &entry.FValue->ValueArray;
  return nullptr;
}

// Finds direct dictionaries only: a reference has another kind and is not resolved here. The
// result belongs to this dictionary's entry and lives as long as it does.
const TDictionary* TDictionary::ValueAsDictionary(std::string_view aKey) const {
  const TObjectValue* value = Last(aKey, TObjectKind::okDictionary);
  return value ? value->ValueDictionary.get() : nullptr;
}

// --- values

// Reads values from a document's bytes or from an object stream's data
// (where no value may be a stream).
class TPSDocumentReader::TValueReader {
public:
  TValueReader(TPSDocumentReader& aDocument, const TPSBytes& aBytes, bool aStreams)
      : fDocument(aDocument), fBytes(aBytes), fStreams(aStreams) {}

  // The value at aPos; false when none stands there (aPos then where it failed).
  bool ReadValue(int64_t& aPos, TObjectValue& aValue, int aDepth) {
    // The outermost value has depth 0 and each array or dictionary adds 1, so a value at depth 65
    // is refused. This keeps a long run of "[" from exhausting the call stack.
    if (aDepth > kMaxPDFValueDepth) return false;
    const uint8_t c = fBytes.At(aPos);
    if (aPos >= fBytes.Size) return false;
    // Must come before the test for a string, since a hexadecimal string opens with a single "<".
    if (c == '<' && fBytes.At(aPos + 1) == '<') return ReadDictionaryValue(aPos, aValue, aDepth);
    if (c == '(' || c == '<') return ReadString(aPos, aValue);
    if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) return ReadNumberOrReference(aPos, aValue);
    if (c == '/') {
      // The name is stored without its slash and with its bytes as they stand in the file. A slash
      // with no regular character after it gives an empty name.
      ++aPos;
      const int64_t from = aPos;
      while (aPos < fBytes.Size && IsPSRegular(fBytes.Data[aPos])) ++aPos;
      aValue.ObjectType = TObjectKind::okName;
      aValue.ValueName.assign(reinterpret_cast<const char*>(fBytes.Data) + from, static_cast<size_t>(aPos - from));
      return true;
    }
    if (c == '[') return ReadArray(aPos, aValue, aDepth);
    if (ReadKeyword(fBytes, aPos, "true") || ReadKeyword(fBytes, aPos, "false")) {
      aValue.ObjectType = TObjectKind::okBoolean;
      // ReadKeyword has moved aPos past the word, but c still holds its first byte and so tells
      // the two words apart.
      aValue.ValueBoolean = c == 't';
      return true;
    }
    // "null" stands for no value, and the dictionary or array goes on.
    if (ReadKeyword(fBytes, aPos, "null")) {
      // The lookups by kind pass over such an entry, while in an array it still takes up its
      // index. As the value of a whole object it leaves FObjectValue set, which keeps
      // ValueRequired from reading the object again.
      aValue.ObjectType = TObjectKind::okNotRead;
      return true;
    }
    return false;
  }

private:
  // Stops on the line end without consuming it; the callers' next SkipWhiteSpace takes it.
  void SkipComment(int64_t& aPos) const {
    while (aPos < fBytes.Size && fBytes.Data[aPos] != 10 && fBytes.Data[aPos] != 13 && fBytes.Data[aPos] != 0) ++aPos;
  }

  // Tolerant of damage: when the dictionary breaks off or a value can't be read, the entries so
  // far are kept and the result is still true. Only a dictionary closed by ">>" may go on to be a
  // stream.
  bool ReadDictionaryValue(int64_t& aPos, TObjectValue& aValue, int aDepth) {
    aValue.ObjectType = TObjectKind::okDictionary;
    // The dictionary gets the document reader because ValueAsInteger may have to resolve a
    // reference later, long after this value reader is gone.
    aValue.ValueDictionary = std::make_unique<TDictionary>(fDocument);
    TDictionary& dictionary = *aValue.ValueDictionary;
    aPos += 2;
    bool closed = false;
    for (;;) {
      SkipWhiteSpace(fBytes, aPos);
      if (aPos >= fBytes.Size) break;
      const uint8_t c = fBytes.Data[aPos];
      if (c == '%') {
        SkipComment(aPos);
        continue;
      }
      if (c == '>' && fBytes.At(aPos + 1) == '>') {
        aPos += 2;
        closed = true;
        break;
      }
      if (c != '/') break;
      // Keys are kept without the slash, so lookups ask for "Length". FindPDFTrailerKey differs:
      // it compares raw bytes and wants "/Root".
      const int64_t from = ++aPos;
      while (aPos < fBytes.Size && IsPSRegular(fBytes.Data[aPos])) ++aPos;
      TDictionaryEntry& entry = dictionary.TheEntries.emplace_back();
      entry.FKey.assign(reinterpret_cast<const char*>(fBytes.Data) + from, static_cast<size_t>(aPos - from));
      entry.FValue = std::make_unique<TObjectValue>();
      SkipWhiteSpace(fBytes, aPos);
      if (!ReadValue(aPos, *entry.FValue, aDepth + 1)) break;
    }
    if (!closed || !fStreams) return true;
    // "stream", an optional carriage return and a line feed: the data follows.
    int64_t at = aPos;
    // Looks ahead with its own position, so that aPos stays just behind ">>" when no stream
    // follows.
    SkipWhiteSpace(fBytes, at);
    if (!ReadKeyword(fBytes, at, "stream")) return true;
    // The line feed is required. With "stream" at byte 100, a carriage return at 106 and a line
    // feed at 107, the data starts at 108; with a carriage return alone the value remains a plain
    // dictionary.
    if (fBytes.At(at) == 13) ++at;
    if (at >= fBytes.Size || fBytes.Data[at] != 10) return true;
    aValue.ObjectType = TObjectKind::okStream;
    // Only the start of the data is known here. LoadInUse finds the length and checks it against
    // the file, because Length may itself be a reference.
    aValue.StreamOffset = at + 1;
    aPos = at + 1;
    return true;
  }

  // Keeps the text between the delimiters undecoded: hexadecimal digits stay digits and
  // backslashes stay in place. Without a closing delimiter the result is false and aPos has not
  // moved.
  bool ReadString(int64_t& aPos, TObjectValue& aValue) {
    const uint8_t open = fBytes.Data[aPos];
    int64_t at = aPos + 1;
    if (open == '<') {
      const int64_t end = FindInStream(fBytes, at, ">", true);
      if (end < 0) return false;
      aValue.ValueName.assign(reinterpret_cast<const char*>(fBytes.Data) + at, static_cast<size_t>(end - at));
      aPos = end + 1;
    } else {
      // Nested parentheses count; a backslash escapes the byte after it.
      int depth = 1;
      // For "(a(b)c)" the depth goes 1, 2, 1, 0, and the value is "a(b)c".
      for (; at < fBytes.Size; ++at) {
        const uint8_t c = fBytes.Data[at];
        if (c == '\\') {
          // Together with the loop's own step this passes over the escaped byte, so "\)" doesn't
          // close the string and "\(" doesn't open a level.
          ++at;
        } else if (c == '(') {
          ++depth;
        } else if (c == ')' && --depth == 0) {
          break;
        }
      }
      // Also reached when a backslash is the last byte, which takes the position past the end.
      if (at >= fBytes.Size) return false;
      aValue.ValueName.assign(reinterpret_cast<const char*>(fBytes.Data) + aPos + 1,
                              static_cast<size_t>(at - aPos - 1));
      aPos = at + 1;
    }
    aValue.ObjectType = TObjectKind::okString;
    return true;
  }

  bool ReadNumberOrReference(int64_t& aPos, TObjectValue& aValue) {
    TNumberObject number;
    if (!ReadNumberObject(fBytes, aPos, number)) return false;
    aValue.ObjectType = TObjectKind::okNumber;
    aValue.ValueNumeric = number;
    // An object number is a non-negative integer, so anything else is final as a plain number.
    if (!number.IsInteger || number.ValueAsInteger < 0) return true;
    // "n g R": an indirect reference.
    int64_t at = aPos;
    // The look-ahead moves a copy of the position. In "[0 0 612 792]" the first 0 is followed by
    // an integer but not by "R", so it stands as a number and reading resumes at the second 0; "12
    // 0 R" becomes the reference {12, 0}.
    TNumberObject generation;
    if (!SkipWhiteSpace(fBytes, at)) return true;
    const uint8_t c = fBytes.At(at);
    if (c < '0' || c > '9' || !ReadNumberObject(fBytes, at, generation) || !generation.IsInteger) return true;
    if (!SkipWhiteSpace(fBytes, at) || !ReadKeyword(fBytes, at, "R")) return true;
    aValue.ObjectType = TObjectKind::okReference;
    aValue.IndirectObject = {number.ValueAsInteger, generation.ValueAsInteger};
    aPos = at;
    return true;
  }

  // Like a dictionary, an array that breaks off keeps the items read so far and still counts as
  // read.
  bool ReadArray(int64_t& aPos, TObjectValue& aValue, int aDepth) {
    aValue.ObjectType = TObjectKind::okArray;
    ++aPos;
    for (;;) {
      SkipWhiteSpace(fBytes, aPos);
      if (aPos >= fBytes.Size) break;
      if (fBytes.Data[aPos] == ']') {
        ++aPos;
        break;
      }
      if (fBytes.Data[aPos] == '%') {
        SkipComment(aPos);
        continue;
      }
      auto item = std::make_unique<TObjectValue>();
      if (!ReadValue(aPos, *item, aDepth + 1)) break;
      // A null is stored as an item too, so later items keep their index. DecodeStream needs this
      // to match DecodeParms with Filter position by position.
      aValue.ValueArray.TheValues.push_back(std::move(item));
    }
    return true;
  }

  TPSDocumentReader& fDocument;
  TPSBytes fBytes;
  bool fStreams;
};

// --- the document

TPSDocumentReader::TPSDocumentReader() { Clear(); }

TPSDocumentReader::~TPSDocumentReader() = default;

// Resets the results and the object list, but not fDocument or the budgets, which LoadFromStream
// sets right afterwards.
void TPSDocumentReader::Clear() {
  TheObjects.clear();
  // The map holds bare pointers to objects owned by TheObjects, so the two have to be emptied
  // together.
  fByNumber.clear();
  fContentsStream.Clear();
  fIllustratorStream.Clear();
  TheBoundingBoxValid = false;
  Left = Top = Right = Bottom = 0;
  // An object number of -1 means that no section has named one yet; the cross-reference readers
  // fill these in only while that holds.
  FRoot = {-1, -1};
  FEncrypt = {-1, -1};
  FHeader.clear();
}

// What remains after the call are the results held apart from the file: the header, the bounding
// box and the two streams. The objects are gone, so later calls to ResolveReference find nothing.
void TPSDocumentReader::LoadFromFile(const std::string& aFileName) {
  TMemoryStream data;
  data.LoadFromFile(aFileName);
  // The objects read from the file's bytes go with them, also when the
  // reading fails.
  const auto forget = [this] {
    TheObjects.clear();
    fByNumber.clear();
    // Without bytes ResolveReference returns nullptr at once, instead of reading from data that
    // dies with this call.
    fDocument = {};
  };
  try {
    ReadNamingTheFile(aFileName, [&] { LoadFromStream(data); });
  } catch (...) {
    forget();
    throw;
  }
  forget();
}

// The objects load lazily from aStream's bytes, also after the return. The stream therefore has to
// stay alive and unchanged while ResolveReference, ProcessAllObjects or ProcessTester are in use.
void TPSDocumentReader::LoadFromStream(TMemoryStream& aStream) {
  Clear();
  fDocument = TPSBytes::Of(aStream);
  // The bytes that decoding and joining may still produce, counted over the whole document and not
  // per stream. A small file can't unpack into endless data by using many streams.
  fBudget = PSDecodeBudget(fDocument.Size);
  // A listed object needs some bytes of its own in the file, a compressed one
  // in its (decoded) object stream and in the cross-reference stream.
  fMaxObjects = static_cast<size_t>(fDocument.Size / 2) + 4096;
  // Four times the file plus 1 MiB: a file of 1,000,000 bytes may have 5,048,576 bytes of tables
  // read. ReadCrossReferenceTable draws on it, because chained sections may point at the same
  // bytes again and again.
  fTableBudget = 4 * fDocument.Size + (int64_t{1} << 20);
  fLoadDepth = 0;
  ReadDocument();
  // Assign has just filled both streams; rewinding lets the caller read them from the start.
  fContentsStream.SetPosition(0);
  fIllustratorStream.SetPosition(0);
}

// The pointer is not owned and stays valid until TheObjects is cleared.
TPSObject* TPSDocumentReader::Listed(int32_t aObjectID) const {
  const auto found = fByNumber.find(aObjectID);
  return found == fByNumber.end() ? nullptr : found->second;
}

TPSObject* TPSDocumentReader::Register(int32_t aObjectID, TEntryType aType, int32_t aGenerationID,
                                       int64_t aOffset) {
  // The first entry for a number wins. Since the sections are read from the newest to the oldest,
  // a later revision of an object stays and older ones are ignored; a free entry is listed too, so
  // it hides an older object that was deleted. The result is nullptr in these cases as well as
  // when the list is full.
  if (aObjectID < 0 || Listed(aObjectID) || TheObjects.size() >= fMaxObjects) return nullptr;
  auto object = std::make_unique<TPSObject>();
  object->fEntryType = aType;
  object->FObjectID = aObjectID;
  object->FGenerationID = aGenerationID;
  object->FOffset = aOffset;
  TPSObject* listed = object.get();
  // Growing the vector moves the owning pointers, not the objects, so the pointers in fByNumber
  // stay good.
  TheObjects.push_back(std::move(object));
  fByNumber.emplace(aObjectID, listed);
  return listed;
}

// Expects "n g obj" with its first digit exactly at aPos. On success aPos stands behind "obj": for
// "12 0 obj" at 500 it becomes 508. On failure none of the arguments change.
bool TPSDocumentReader::ReadObjectHeader(int64_t& aPos, int32_t& aObjectID, int32_t& aGenerationID) const {
  int64_t at = aPos;
  TNumberObject number, generation;
  // Asked before each number because ReadNumberObject takes more forms than plain digits, and a
  // sign or a point may not open an object header.
  const auto digit = [&](int64_t p) { return fDocument.At(p) >= '0' && fDocument.At(p) <= '9'; };
  if (!digit(at) || !ReadNumberObject(fDocument, at, number) || !number.IsInteger) return false;
  if (!SkipWhiteSpace(fDocument, at) || !digit(at) || !ReadNumberObject(fDocument, at, generation) ||
      !generation.IsInteger)
    return false;
  if (!SkipWhiteSpace(fDocument, at) || !ReadKeyword(fDocument, at, "obj")) return false;
  aObjectID = number.ValueAsInteger;
  aGenerationID = generation.ValueAsInteger;
  aPos = at;
  return true;
}

namespace {

// The position after aKey in the dictionary that starts at aPos (at its own
// level, not in nested dictionaries); -1 when the dictionary ends first.
// Strings are not skipped.
int64_t FindPDFTrailerKey(const TPSBytes& aBytes, int64_t aPos, std::string_view aKey) {
  int level = 0;
  // Bounds the scan for a dictionary that never closes. ReadCrossReferenceTable charges as much to
  // its budget.
  const int64_t end = std::min(aBytes.Size, aPos + kMaxPDFTrailerScan);
  for (int64_t at = aPos; at < end; ++at) {
    const uint8_t c = aBytes.Data[at];
    if (c == '<' && aBytes.At(at + 1) == '<') {
      ++level;
      ++at;
    } else if (c == '>' && aBytes.At(at + 1) == '>') {
      // Level 1 is the trailer's own dictionary, so its ">>" ends the search. In "<< /A << /Root 1
      // 0 R >> /Root 2 0 R >>" the first Root is at level 2 and passed over, and the second is
      // found.
      if (level <= 1) return -1;
      --level;
      ++at;
    } else if (c == '/' && level <= 1 && at + static_cast<int64_t>(aKey.size()) <= aBytes.Size &&
               std::memcmp(aBytes.Data + at, aKey.data(), aKey.size()) == 0 &&
               !IsPSRegular(aBytes.At(at + static_cast<int64_t>(aKey.size())))) {
      // The byte after the key had to be one that ends a name, so "/Prev" doesn't match the start
      // of "/Previous".
      return at + static_cast<int64_t>(aKey.size());
    }
  }
  return -1;
}

// White space and an unsigned integer.
bool ReadPDFSeparatedInteger(const TPSBytes& aBytes, int64_t& aPos, int32_t& aValue) {
  // aPos may already have moved when this fails, so a caller should not go on reading from it.
  TNumberObject number;
  if (!SkipWhiteSpace(aBytes, aPos) || aBytes.At(aPos) < '0' || aBytes.At(aPos) > '9' ||
      !ReadNumberObject(aBytes, aPos, number) || !number.IsInteger)
    return false;
  aValue = number.ValueAsInteger;
  return true;
}

// A reference after a trailer key: " n g R".
bool ReadPDFTrailerReference(const TPSBytes& aBytes, int64_t aPos, TObjectInfo& aReference) {
  int32_t number = 0, generation = 0;
  if (!ReadPDFSeparatedInteger(aBytes, aPos, number) || !ReadPDFSeparatedInteger(aBytes, aPos, generation)) return false;
  if (!SkipWhiteSpace(aBytes, aPos) || !ReadKeyword(aBytes, aPos, "R")) return false;
  // Set only once the whole "n g R" has been read, so a broken reference leaves the caller's value
  // alone.
  aReference = {number, generation};
  return true;
}

}  // namespace

// Gives up without an error when the signature, the end marks or a section can't be read. The
// streams and the bounding box then stay as Clear left them.
void TPSDocumentReader::ReadDocument() {
  const int64_t signature = FindInStream(fDocument, 0, "%PDF", true);
  if (signature < 0) return;
  int64_t at = signature;
  ReadRegularToken(fDocument, at, FHeader, 64);
  // Searched backwards from the end: a file that was updated by appending has several end marks,
  // and the last one belongs to the newest revision.
  const int64_t end = FindInStream(fDocument, fDocument.Size, "%%EOF", false);
  if (end < 0) return;
  at = FindInStream(fDocument, end, "startxref", false);
  if (at < 0) return;
  // The length of "startxref".
  at += 9;
  int32_t offset = 0;
  if (!ReadPDFSeparatedInteger(fDocument, at, offset)) return;

  // The sections from the newest to the oldest; each offset once.
  std::unordered_set<int64_t> visited;
  int64_t next = offset;
  // visited stops a chain of Prev offsets that leads back to itself, and the section limit stops
  // one that is merely very long. A section without a Prev leaves previous at -1, which ends the
  // walk normally.
  while (next >= 0 && static_cast<int>(visited.size()) < kMaxPDFSections && visited.insert(next).second) {
    // The test for an object header moves only the copy. An object at this offset means a
    // cross-reference stream, anything else is tried as a table, and both readers start again from
    // next.
    int64_t header = next, previous = -1;
    int32_t number = 0, generation = 0;
    const bool ok = ReadObjectHeader(header, number, generation) ? ReadCrossReferenceStream(next, previous)
                                                                  : ReadCrossReferenceTable(next, previous);
    // One broken section means no page at all, not a page put together from an incomplete list of
    // objects.
    if (!ok) return;
    next = previous;
  }
  // An encrypted document yields no page data.
  if (FEncrypt.ObjectID != -1 || FRoot.ObjectID == -1) return;
  ReadPage();
}

bool TPSDocumentReader::ReadCrossReferenceTable(int64_t aOffset, int64_t& aPrevious) {
  int64_t at = aOffset;
  // Other content at this offset ends the chain without an error: aPrevious stays -1, and what the
  // newer sections listed is still used.
  if (!ReadKeyword(fDocument, at, "xref")) return true;
  if (!SkipWhiteSpace(fDocument, at)) return false;
  // Sections may overlap: what the tables read in all is bounded.
  const int64_t from = at;
  for (;;) {
    // Read with a separate position, so that at the word "trailer" the loop ends with at still in
    // front of it.
    int64_t subsection = at;
    TNumberObject first, count;
    if (!ReadNumberObject(fDocument, subsection, first) || !first.IsInteger) break;
    if (!SkipWhiteSpace(fDocument, subsection) || !ReadNumberObject(fDocument, subsection, count) ||
        !count.IsInteger || !SkipWhiteSpace(fDocument, subsection))
      break;
    at = subsection;
    // A subsection "5 3" is followed by three entries, for the objects 5, 6 and 7.
    for (int64_t i = 0; i < count.ValueAsInteger; ++i) {
      if (at - from > fTableBudget) return false;
      TNumberObject offset, generation;
      std::string type;
      if (!ReadNumberObject(fDocument, at, offset) || !offset.IsInteger || !SkipWhiteSpace(fDocument, at) ||
          !ReadNumberObject(fDocument, at, generation) || !generation.IsInteger || !SkipWhiteSpace(fDocument, at) ||
          !ReadRegularToken(fDocument, at, type, 1) || !SkipWhiteSpace(fDocument, at))
        return false;
      const int64_t id = int64_t{first.ValueAsInteger} + i;
      // The entry has been read by now, so skipping it doesn't put the following ones out of step.
      if (id > std::numeric_limits<int32_t>::max()) continue;
      if (type == "n")
        Register(static_cast<int32_t>(id), TEntryType::etInUse, generation.ValueAsInteger, offset.ValueAsInteger);
      else if (type == "f")
        Register(static_cast<int32_t>(id), TEntryType::etFree, generation.ValueAsInteger, 0);
    }
  }
  // Charges the bytes of the table and the most that a trailer scan may cover. Otherwise many
  // sections with tiny tables could each cause a long scan for free.
  fTableBudget -= at - from + std::min(kMaxPDFTrailerScan, fDocument.Size - at);
  if (!ReadKeyword(fDocument, at, "trailer")) return false;
  SkipWhiteSpace(fDocument, at);
  TObjectInfo reference;
  int64_t key = FindPDFTrailerKey(fDocument, at, "/Root");
  // The newest trailer that names them wins.
  if (key >= 0 && FRoot.ObjectID == -1 && ReadPDFTrailerReference(fDocument, key, reference)) FRoot = reference;
  key = FindPDFTrailerKey(fDocument, at, "/Encrypt");
  // Any Encrypt counts, also a direct dictionary or one that can't be read as a reference. {0, 0}
  // then marks the document as encrypted, since ReadDocument only asks whether the number differs
  // from -1.
  if (key >= 0 && FEncrypt.ObjectID == -1)
    FEncrypt = ReadPDFTrailerReference(fDocument, key, reference) ? reference : TObjectInfo{0, 0};
  key = FindPDFTrailerKey(fDocument, at, "/Prev");
  int32_t previous = 0;
  if (key >= 0 && ReadPDFSeparatedInteger(fDocument, key, previous)) aPrevious = previous;
  return true;
}

// The section is an object itself and is loaded like any other one, through ValueRequired, which
// also decodes it.
bool TPSDocumentReader::ReadCrossReferenceStream(int64_t aOffset, int64_t& aPrevious) {
  int64_t at = aOffset;
  int32_t number = 0, generation = 0;
  ReadObjectHeader(at, number, generation);
  // Listed before its own entries are read, because loading works on a listed object. If a newer
  // section already lists the number, that entry must be in use at this same offset; otherwise
  // another object's data would be taken for the table.
  TPSObject* object = Register(number, TEntryType::etInUse, generation, aOffset);
  if (!object) object = Listed(number);
  if (!object || object->fEntryType != TEntryType::etInUse || object->FOffset != aOffset) return false;
  ValueRequired(*object);
  // A stream whose decoding failed has changed its kind, and one without a usable Length has no
  // decoded data. Both are refused here.
  if (object->Kind() != TObjectKind::okStream || !object->FDecodedData) return false;
  const TDictionary& dictionary = *object->FObjectValue->ValueDictionary;
  // LoadInUse took fRoot from the stream's dictionary, which serves as the trailer here.
  if (FRoot.ObjectID == -1 && object->fRoot.ObjectID != -1) FRoot = object->fRoot;
  TObjectInfo encrypt;
  if (FEncrypt.ObjectID == -1 &&
      (dictionary.ValueAsIndirectReference("Encrypt", encrypt) || dictionary.ValueAsDictionary("Encrypt")))
    FEncrypt = encrypt.ObjectID != -1 ? encrypt : TObjectInfo{0, 0};
  // W gives the width in bytes of the three fields of an entry. At most 8 are allowed, since field
  // collects a value in 64 bits.
  const TArrayObject* widths = dictionary.ValueAsArray("W");
  if (!widths || widths->GetCount() != 3) return false;
  int w[3];
  for (int i = 0; i < 3; ++i) {
    const TObjectValue& width = widths->Get(i);
    if (!width.IsInteger() || width.ValueNumeric.ValueAsInteger < 0 || width.ValueNumeric.ValueAsInteger > 8)
      return false;
    w[i] = width.ValueNumeric.ValueAsInteger;
  }
  const int64_t row = int64_t{w[0]} + w[1] + w[2];
  // An empty row would mean a division by zero below.
  if (row == 0) return false;
  // The subsections: pairs of a first number and a count (no Index: all
  // entries from object 0).
  std::vector<std::pair<int64_t, int64_t>> subsections;
  if (const TArrayObject* index = dictionary.ValueAsArray("Index")) {
    for (int32_t i = 0; i + 1 < index->GetCount(); i += 2)
      if (index->Get(i).IsInteger() && index->Get(i + 1).IsInteger())
        subsections.emplace_back(index->Get(i).ValueNumeric.ValueAsInteger,
                                 index->Get(i + 1).ValueNumeric.ValueAsInteger);
  } else {
    // No real count is known, so the number of rows in the data is what ends the loop.
    subsections.emplace_back(0, std::numeric_limits<int64_t>::max());
  }
  const std::vector<uint8_t>& data = *object->FDecodedData;
  // Whole rows only: with W [1 2 1] a row has 4 bytes, and 42 bytes of data give 10 entries and 2
  // ignored bytes.
  const auto entries = static_cast<int64_t>(data.size()) / row;
  int64_t entry = 0;
  // Reads a number with its highest byte first and moves the position on: 01 2C gives 300. A width
  // of 0 gives 0.
  const auto field = [&](int64_t& aAt, int aWidth) {
    uint64_t value = 0;
    for (int i = 0; i < aWidth; ++i) value = value << 8 | data[static_cast<size_t>(aAt++)];
    return value;
  };
  // The rows run on across the subsections while i starts again for each. Index [3 2 10 1] gives
  // rows 0, 1 and 2 to the objects 3, 4 and 10.
  for (const auto& [first, count] : subsections) {
    for (int64_t i = 0; i < count && entry < entries; ++i, ++entry) {
      int64_t p = entry * row;
      // When the type field has no width, the entries count as type 1, objects in use.
      const uint64_t type = w[0] == 0 ? 1 : field(p, w[0]);
      const uint64_t second = field(p, w[1]);
      const uint64_t third = field(p, w[2]);
      const int64_t id = first + i;
      if (id < 0 || id > std::numeric_limits<int32_t>::max()) continue;
      // The cap keeps a field of up to 8 bytes within the range of the 32-bit generation.
      const auto generationOf = [](uint64_t v) { return static_cast<int32_t>(std::min<uint64_t>(v, 65535)); };
      if (type == 0) {
        Register(static_cast<int32_t>(id), TEntryType::etFree, generationOf(third), 0);
      } else if (type == 1) {
        if (second <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
          Register(static_cast<int32_t>(id), TEntryType::etInUse, generationOf(third), static_cast<int64_t>(second));
      } else if (type == 2) {
        if (second > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ||
            third > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
          continue;
        // For type 2 the second field is the number of the object stream and the third the index
        // within it. With W [1 2 1] the row 02 00 0F 03 means index 3 of object stream 15. Such
        // objects have generation 0.
        if (TPSObject* compressed = Register(static_cast<int32_t>(id), TEntryType::etCompressed, 0, 0)) {
          compressed->fObjectStreamID = static_cast<int32_t>(second);
          compressed->fStreamIndex = static_cast<int32_t>(third);
        }
      }
    }
  }
  int32_t previous = 0;
  if (dictionary.ValueAsInteger("Prev", previous)) aPrevious = previous;
  return true;
}

// --- objects

void TPSDocumentReader::ProcessAllObjects() {
  // Passes each object's own generation, so the check in ResolveReference can't turn it away. Free
  // objects are skipped there, but an exception from LoadCompressed ends the loop and reaches the
  // caller.
  for (size_t i = 0; i < TheObjects.size(); ++i) ResolveReference({TheObjects[i]->FObjectID, TheObjects[i]->FGenerationID});
}

void TPSDocumentReader::ProcessTester(int32_t aObjectID, int32_t aGenerationID) {
  ResolveReference({aObjectID, aGenerationID});
}

// The way to an object's value, which is loaded on first use and then kept. A result is not yet a
// usable value: it may be an object still being read or a stream that failed, so callers check the
// kind too.
TPSObject* TPSDocumentReader::ResolveReference(const TObjectInfo& aReference) {
  if (fDocument.Data == nullptr) return nullptr;
  TPSObject* object = Listed(aReference.ObjectID);
  // A reference to another generation means an object that has since been replaced, and it yields
  // nothing.
  if (!object || object->FGenerationID != aReference.GenerationID) return nullptr;
  if (object->fEntryType != TEntryType::etInUse && object->fEntryType != TEntryType::etCompressed) return nullptr;
  ValueRequired(*object);
  return object->FObjectValue ? object : nullptr;
}

void TPSDocumentReader::ValueRequired(TPSObject& aObject) {
  // The second test is for an object whose value is null: it has been read although its kind still
  // says otherwise.
  if (aObject.Kind() != TObjectKind::okNotRead || aObject.FObjectValue) return;
  // The object is left unread, not marked as failed, so a later call from a lower depth can still
  // load it.
  if (fLoadDepth >= kMaxPDFLoadDepth) return;
  ++fLoadDepth;
  try {
    if (aObject.fEntryType == TEntryType::etInUse)
      LoadInUse(aObject);
    else if (aObject.fEntryType == TEntryType::etCompressed)
      LoadCompressed(aObject);
  } catch (...) {
    // The depth must come back also when loading throws, or each failure would use up one level
    // for good.
    --fLoadDepth;
    throw;
  }
  --fLoadDepth;
}

void TPSDocumentReader::LoadInUse(TPSObject& aObject) {
  int64_t at = aObject.FOffset;
  int32_t number = 0, generation = 0;
  // No value is set here, so the object counts as unread and ResolveReference returns nullptr.
  if (!ReadObjectHeader(at, number, generation)) return;
  aObject.FObjectValue = std::make_unique<TObjectValue>();
  // Marks the object as being read. A Length that refers to its own stream meets this value, gets
  // no integer and doesn't load the object again. The mark also stays when the number doesn't
  // match or the value can't be parsed, so those attempts aren't repeated.
  aObject.FObjectValue->ObjectType = TObjectKind::okHeaderRead;
  if (number != aObject.FObjectID || generation != aObject.FGenerationID) return;
  SkipWhiteSpace(fDocument, at);
  // The value is read aside, so that an object this one needs (its Length)
  // sees it as still being read.
  auto value = std::make_unique<TObjectValue>();
  if (!TValueReader(*this, fDocument, true).ReadValue(at, *value, 0)) return;
  if (value->ObjectType != TObjectKind::okStream) {
    aObject.FObjectValue = std::move(value);
    return;
  }
  const TDictionary& dictionary = *value->ValueDictionary;
  // Kept on the object for ReadCrossReferenceStream; other streams normally have no Root.
  dictionary.ValueAsIndirectReference("Root", aObject.fRoot);
  const int64_t data = value->StreamOffset;
  int32_t length = 0;
  const bool hasLength = dictionary.ValueAsInteger("Length", length);
  // Only the owning pointer moves, so the reference dictionary stays valid below. Length had to be
  // resolved before this, while the object still carried its mark.
  aObject.FObjectValue = std::move(value);
  // The object stays a stream without decoded data, which is why callers test FDecodedData as well
  // as the kind.
  if (!hasLength) return;
  // Compared by subtraction so that no sum can overflow. In a file of 1000 bytes with the data at
  // 900, a length of 100 fits and 101 fails.
  if (length < 0 || length > fDocument.Size - data) {
    aObject.FObjectValue->ObjectType = TObjectKind::okFailedStream;
    aObject.FDecodedData = std::make_unique<std::vector<uint8_t>>();
    return;
  }
  DecodeStream(aObject, dictionary, data, length);
}

// Expects a range already checked against the file. Sets FDecodedData in each case; on failure it
// is empty and the kind becomes okFailedStream.
void TPSDocumentReader::DecodeStream(TPSObject& aObject, const TDictionary& aDictionary, int64_t aDataOffset,
                                     int32_t aLength) {
  // The filters in turn, each with its parameters: a name with those of a
  // direct DecodeParms dictionary, or the names of an array, each with the
  // dictionary beside it when DecodeParms is an array too.
  struct TFilterStep {
    std::string Name;
    // With these defaults no predictor is undone; ValueAsInteger changes them only when the key is
    // there.
    int32_t Predictor = 1, Columns = 1;
  };
  std::vector<TFilterStep> steps;
  std::string filter;
  const TArrayObject* filters = nullptr;
  if (aDictionary.ValueAsName("Filter", filter)) {
    TFilterStep& step = steps.emplace_back();
    step.Name = filter;
    if (const TDictionary* parameters = aDictionary.ValueAsDictionary("DecodeParms")) {
      parameters->ValueAsInteger("Predictor", step.Predictor);
      parameters->ValueAsInteger("Columns", step.Columns);
    }
  } else if ((filters = aDictionary.ValueAsArray("Filter")) != nullptr) {
    const TArrayObject* parameterList = aDictionary.ValueAsArray("DecodeParms");
    for (int32_t i = 0; i < filters->GetCount(); ++i) {
      const TObjectValue& name = filters->Get(i);
      // Passing over an item doesn't shift the rest, since the parameters are looked up by i and
      // not by the number of steps.
      if (name.ObjectType != TObjectKind::okName) continue;
      TFilterStep& step = steps.emplace_back();
      step.Name = name.ValueName;
      if (parameterList && i < parameterList->GetCount() &&
          parameterList->Get(i).ObjectType == TObjectKind::okDictionary) {
        parameterList->Get(i).ValueDictionary->ValueAsInteger("Predictor", step.Predictor);
        parameterList->Get(i).ValueDictionary->ValueAsInteger("Columns", step.Columns);
      }
    }
  }
  const uint8_t* raw = fDocument.Data + aDataOffset;
  std::vector<uint8_t> data;
  bool ok = true;
  if (!filters && steps.empty()) {
    // An unfiltered stream is copied, so it costs budget like a decoded one.
    ok = Spend(static_cast<size_t>(aLength));
    if (ok) data.assign(raw, raw + aLength);
  }
  // The first filter reads the document's bytes themselves.
  for (size_t i = 0; ok && i < steps.size(); ++i) {
    std::vector<uint8_t> decoded;
    ok = i == 0 ? ApplyFilter(steps[i].Name, steps[i].Predictor, steps[i].Columns, raw, static_cast<size_t>(aLength),
                              decoded)
                : ApplyFilter(steps[i].Name, steps[i].Predictor, steps[i].Columns, data.data(), data.size(), decoded);
    // The filter wrote into a separate buffer because its input may be data itself.
    data = std::move(decoded);
  }
  if (!ok) {
    aObject.FObjectValue->ObjectType = TObjectKind::okFailedStream;
    aObject.FDecodedData = std::make_unique<std::vector<uint8_t>>();
    return;
  }
  aObject.FDecodedData = std::make_unique<std::vector<uint8_t>>(std::move(data));
  // Has to come after FDecodedData is set, since it reads the header from there.
  ReadObjectStreamHeader(aObject, aDictionary);
}

bool TPSDocumentReader::Spend(size_t aCount) {
  // Takes the whole amount or nothing: with 100 left, a request for 101 fails and the 100 remain
  // for others.
  if (aCount > fBudget) return false;
  fBudget -= aCount;
  return true;
}

namespace {

// The ASCII base-85 data up to its "~>"; empty without one.
std::vector<uint8_t> DecodePDFASCII85(const uint8_t* aData, size_t aSize) {
  std::vector<uint8_t> out;
  const TPSBytes bytes(aData, static_cast<int64_t>(aSize));
  const int64_t end = FindInStream(bytes, 0, "~>", true);
  // Covers a missing end mark and one with nothing before it.
  if (end <= 0) return out;
  out.reserve(static_cast<size_t>(end) / 5 * 4 + 4);
  uint8_t group[5];
  int count = 0;
  bool bad = false;
  const auto flush = [&](int aCount) {
    // A group of aCount characters, padded with "u", gives aCount - 1 bytes.
    uint64_t value = 0;
    // "87cUR" has the digits 23, 22, 66, 52 and 49 and gives 1214606444, the bytes of "Hell". For
    // a short group the highest digit as padding makes up for the digits cut off: "5l" gives 41
    // hex as its top byte, and only that byte is kept.
    for (int i = 0; i < 5; ++i) value = value * 85 + (i < aCount ? group[i] - '!' : 'u' - '!');
    // A group with a foreign character or a value beyond 32 bits adds no bytes; decoding goes on
    // with the next group.
    if (!bad && value <= 0xFFFFFFFFu)
      for (int i = 0; i < aCount - 1; ++i) out.push_back(static_cast<uint8_t>(value >> (24 - 8 * i)));
    bad = false;
  };
  for (int64_t i = 0; i < end; ++i) {
    const uint8_t c = aData[i];
    if (c == 13 || c == 10) continue;
    // The short form for four zero bytes, valid only between groups. Inside a group "z" lies above
    // "u" and spoils it.
    if (c == 'z' && count == 0) {
      out.insert(out.end(), 4, 0);
      continue;
    }
    if (c < '!' || c > 'u') bad = true;
    // A foreign character still takes its place, so the groups after it stay aligned, and "!"
    // keeps the digit from being negative.
    group[count++] = c < '!' || c > 'u' ? '!' : c;
    if (count == 5) {
      flush(5);
      count = 0;
    }
  }
  // A single leftover character carries no complete byte.
  if (count >= 2) flush(count);
  return out;
}

// The PNG predictors: rows of aColumns bytes, each after its filter type.
bool UndoPDFPNGPredictor(std::vector<uint8_t>& aData, int32_t aColumns) {
  if (aColumns < 1) return false;
  const auto columns = static_cast<size_t>(aColumns);
  // Each row has its type byte in front, which the output drops. With 4 columns, 22 bytes hold 4
  // rows and give 16 bytes; the last 2 are ignored.
  const size_t rows = aData.size() / (columns + 1);
  std::vector<uint8_t> out(rows * columns);
  for (size_t r = 0; r < rows; ++r) {
    const uint8_t* in = aData.data() + r * (columns + 1);
    const uint8_t type = in[0];
    ++in;
    uint8_t* row = out.data() + r * columns;
    // Points to the row already decoded in out, because the predictors work on restored values.
    // Above the first row and left of the first column zeros count.
    const uint8_t* above = r > 0 ? row - columns : nullptr;
    for (size_t i = 0; i < columns; ++i) {
      const int left = i > 0 ? row[i - 1] : 0;
      const int up = above ? above[i] : 0;
      const int upLeft = above && i > 0 ? above[i - 1] : 0;
      int add = 0;
      switch (type) {
        case 1:
          add = left;
          break;
        case 2:
          add = up;
          break;
        case 3:
          // Added as int, so the sum keeps its ninth bit: 200 and 100 give 150.
          add = (left + up) / 2;
          break;
        case 4: {
          // The Paeth predictor takes the neighbour closest to left + up - upLeft, and on a tie
          // prefers left, then up. With left 10, up 20 and upLeft 12, p is 18, the distances are
          // 8, 2 and 6, and up is chosen.
          const int p = left + up - upLeft;
          const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
          add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
          break;
        }
        default:
          break;
      }
      // The cast wraps modulo 256 as the PNG filters need it: 250 + 10 gives 4.
      row[i] = static_cast<uint8_t>(in[i] + add);
    }
  }
  aData = std::move(out);
  return true;
}

}  // namespace

bool TPSDocumentReader::ApplyFilter(const std::string& aFilter, int32_t aPredictor, int32_t aColumns,
                                    const uint8_t* aData, size_t aSize, std::vector<uint8_t>& aOut) {
  if (aFilter == "FlateDecode" || aFilter == "Fl") {
    try {
      // What is left of the budget is the limit, and the subtraction below relies on the output
      // not exceeding it. A decompression error just fails the stream, while other exceptions pass
      // through.
      InflateBounded(aData, aSize, fBudget, aOut);
    } catch (const EZDecompressionError&) {
      return false;
    }
    fBudget -= aOut.size();
    if (aPredictor < 10) return true;
    if (aPredictor > 15) return false;
    // Predictors 10 to 15 share one routine, since each row names its own filter type.
    return UndoPDFPNGPredictor(aOut, aColumns);
  }
  if (aFilter == "ASCII85Decode" || aFilter == "A85") {
    aOut = DecodePDFASCII85(aData, aSize);
    return Spend(aOut.size());
  }
  // An unknown filter, such as one for images, makes the stream a failed one instead of passing on
  // undecoded data.
  return false;
}

// Leaves fStreamObjects empty for any other stream, which is how LoadCompressed recognises an
// object stream.
void TPSDocumentReader::ReadObjectStreamHeader(TPSObject& aObject, const TDictionary& aDictionary) {
  std::string type;
  int32_t count = 0, first = 0;
  if (!aDictionary.ValueAsName("Type", type) || type != "ObjStm" || !aDictionary.ValueAsInteger("N", count) ||
      !aDictionary.ValueAsInteger("First", first) || count < 0 || first < 0)
    return;
  const TPSBytes bytes(*aObject.FDecodedData);
  auto entries = std::make_unique<std::vector<TStreamObjectEntry>>();
  int64_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    TNumberObject number, offset;
    SkipWhiteSpace(bytes, at);
    // A list that breaks off keeps the pairs read so far, so a count that is too large does no
    // more than end the loop here.
    if (!ReadNumberObject(bytes, at, number) || !number.IsInteger || !SkipWhiteSpace(bytes, at) ||
        !ReadNumberObject(bytes, at, offset) || !offset.IsInteger)
      break;
    // The offsets count from First. With First 10, the header "11 0 12 45" puts object 11 at byte
    // 10 of the decoded data and object 12 at byte 55.
    entries->push_back({number.ValueAsInteger, int64_t{first} + offset.ValueAsInteger});
  }
  aObject.fStreamObjects = std::move(entries);
}

void TPSDocumentReader::LoadCompressed(TPSObject& aObject) {
  TPSObject* stream = Listed(aObject.fObjectStreamID);
  // An object stream must itself be an ordinary object in use, so compressed objects can't lead
  // from one to another without end.
  if (!stream || stream == &aObject || stream->FGenerationID != 0 || stream->fEntryType != TEntryType::etInUse) return;
  ValueRequired(*stream);
  if (!stream->fStreamObjects) return;
  const std::vector<TStreamObjectEntry>& entries = *stream->fStreamObjects;
  // Unlike the other failures this one throws, and the exception passes through ResolveReference
  // to whoever asked for the object.
  if (aObject.fStreamIndex < 0 || static_cast<size_t>(aObject.fStreamIndex) >= entries.size())
    throw EArgumentOutOfRangeException("Object " + std::to_string(aObject.FObjectID) + " is not in its object stream " +
                                       std::to_string(stream->FObjectID) + ".");
  const TStreamObjectEntry& entry = entries[static_cast<size_t>(aObject.fStreamIndex)];
  // The stream's header and the cross-reference entry disagree, so the object is left without a
  // value.
  if (entry.ObjectID != aObject.FObjectID) return;
  const TPSBytes bytes(*stream->FDecodedData);
  int64_t at = entry.Offset;
  SkipWhiteSpace(bytes, at);
  auto value = std::make_unique<TObjectValue>();
  if (at < 0 || at >= bytes.Size || !TValueReader(*this, bytes, false).ReadValue(at, *value, 0)) {
    // Drops what a failed parse may have put into the value and marks the object as tried, so it
    // isn't parsed again.
    value = std::make_unique<TObjectValue>();
    value->ObjectType = TObjectKind::okHeaderRead;
  }
  aObject.FObjectValue = std::move(value);
}

// --- the first page

namespace {

// Accepts nullptr, so the result of ResolveReference can be passed straight in. A stream yields
// nullptr, although it has a dictionary too.
const TDictionary* PDFDictionaryOf(const TPSObject* aObject) {
  if (!aObject || !aObject->FObjectValue) return nullptr;
  const TObjectValue& value = *aObject->FObjectValue;
  return value.ObjectType == TObjectKind::okDictionary ? value.ValueDictionary.get() : nullptr;
}

bool PDFHasType(const TDictionary& aDictionary, std::string_view aType) {
  std::string type;
  return aDictionary.ValueAsName("Type", type) && type == aType;
}

}  // namespace

// Follows the first kid of each node until it reaches a page. The result points into an object
// owned by TheObjects and is valid as long as that is.
const TDictionary* TPSDocumentReader::FirstPage(const TDictionary& aPages) {
  const TDictionary* node = &aPages;
  std::unordered_set<const TDictionary*> visited;
  // A kid that refers back to one of its ancestors is caught by visited, before the depth limit.
  for (int depth = 0; depth < kMaxPDFPageTreeDepth && visited.insert(node).second; ++depth) {
    int32_t count = 0;
    const TArrayObject* kids = node->ValueAsArray("Kids");
    if (!node->ValueAsInteger("Count", count) || count <= 0 || !kids || kids->GetCount() == 0 ||
        kids->Get(0).ObjectType != TObjectKind::okReference)
      return nullptr;
    const TDictionary* kid = PDFDictionaryOf(ResolveReference(kids->Get(0).IndirectObject));
    if (!kid) return nullptr;
    if (PDFHasType(*kid, "Page")) return kid;
    if (!PDFHasType(*kid, "Pages")) return nullptr;
    node = kid;
  }
  return nullptr;
}

// False means that the part is missing or the budget is spent, and the callers then drop
// everything collected so far. An empty stream counts as a success.
bool TPSDocumentReader::AppendStream(const TObjectInfo& aReference, std::vector<uint8_t>& aTarget,
                                     bool aSeparated) {
  TPSObject* object = ResolveReference(aReference);
  if (!object || object->Kind() != TObjectKind::okStream || !object->FDecodedData) return false;
  const std::vector<uint8_t>& data = *object->FDecodedData;
  if (data.empty()) return true;
  // The page's streams join as one; a line break keeps their last and first
  // tokens apart.
  const size_t separator = aSeparated && !aTarget.empty() ? 1 : 0;
  // Paid for on every call: an array that names the same stream many times adds to the output each
  // time, though it was decoded only once.
  if (!Spend(data.size() + separator)) return false;
  if (separator) aTarget.push_back('\n');
  aTarget.insert(aTarget.end(), data.begin(), data.end());
  return true;
}

// Follows Root to the catalog, its Pages and the first page. When a link is missing or has the
// wrong Type, it returns with the results still empty.
void TPSDocumentReader::ReadPage() {
  const TDictionary* catalog = PDFDictionaryOf(ResolveReference(FRoot));
  TObjectInfo pagesReference;
  if (!catalog || !PDFHasType(*catalog, "Catalog") || !catalog->ValueAsIndirectReference("Pages", pagesReference))
    return;
  const TDictionary* pages = PDFDictionaryOf(ResolveReference(pagesReference));
  if (!pages || !PDFHasType(*pages, "Pages")) return;
  const TDictionary* page = FirstPage(*pages);
  if (!page) return;

  const TArrayObject* box = page->ValueAsArray("CropBox");
  if (!box) box = page->ValueAsArray("MediaBox");
  if (box && box->GetCount() == 4 &&
      std::all_of(box->TheValues.begin(), box->TheValues.end(),
                  [](const auto& v) { return v->ObjectType == TObjectKind::okNumber; })) {
    // The array lists left, bottom, right, top: [0 0 612 792] gives Right 612 and Top 792.
    Left = NumberObjectValue(box->Get(0).ValueNumeric);
    Bottom = NumberObjectValue(box->Get(1).ValueNumeric);
    Right = NumberObjectValue(box->Get(2).ValueNumeric);
    Top = NumberObjectValue(box->Get(3).ValueNumeric);
    TheBoundingBoxValid = true;
  }

  // The Illustrator data: blocks 0 to NumBlock of the private dictionary.
  std::vector<uint8_t> illustrator;
  if (const TDictionary* pieceInfo = page->ValueAsDictionary("PieceInfo")) {
    TObjectInfo reference;
    const TDictionary* application =
        pieceInfo->ValueAsIndirectReference("Illustrator", reference) ? PDFDictionaryOf(ResolveReference(reference))
                                                                       : nullptr;
    const TDictionary* privateData =
        application && application->ValueAsIndirectReference("Private", reference)
            ? PDFDictionaryOf(ResolveReference(reference))
            : nullptr;
    // NumBlock is the number of the last private block: with 2, AIMetaData, AIPrivateData1 and
    // AIPrivateData2 are joined. The 64-bit counter can pass the largest NumBlock without
    // overflowing.
    int32_t blocks = -1;
    if (privateData && privateData->ValueAsInteger("NumBlock", blocks) && blocks >= 0) {
      bool whole = true;
      // A missing block ends the walk, so a huge NumBlock costs nothing.
      for (int64_t block = 0; whole && block <= blocks; ++block) {
        const std::string key = block == 0 ? "AIMetaData" : "AIPrivateData" + std::to_string(block);
        // Joined without a separator, as the blocks are pieces of one run of data and an extra
        // byte would damage it.
        whole = privateData->ValueAsIndirectReference(key, reference) && AppendStream(reference, illustrator, false);
      }
      // Partial data is dropped as a whole, so the stream holds every block or nothing.
      if (!whole) illustrator.clear();
    }
  }
  fIllustratorStream.Assign(std::move(illustrator));

  std::vector<uint8_t> contents;
  TObjectInfo reference;
  // Contents may be a direct array, a reference to an array or a reference to a single stream; the
  // first two share the loop below.
  const TArrayObject* list = page->ValueAsArray("Contents");
  if (!list && page->ValueAsIndirectReference("Contents", reference)) {
    TPSObject* object = ResolveReference(reference);
    if (object && object->Kind() == TObjectKind::okArray) {
      list = &object->FObjectValue->ValueArray;
    } else if (object && object->Kind() == TObjectKind::okStream && object->FDecodedData) {
      // One stream: its data moves over, the document is done with it.
      contents = std::move(*object->FDecodedData);
      // A vector that was moved from has no guaranteed content. Clearing it leaves the object with
      // decoded data that is surely empty, and the pointer stays set.
      object->FDecodedData->clear();
    }
  }
  if (list) {
    for (const auto& element : list->TheValues)
      if (element->ObjectType != TObjectKind::okReference || !AppendStream(element->IndirectObject, contents, true)) {
        // One part that can't be had discards the rest, since drawing commands cut off in the
        // middle could mean something else.
        contents.clear();
        break;
      }
  }
  fContentsStream.Assign(std::move(contents));
}

}  // namespace vf
