// The PDF reader of the outline import: it reads a PDF file, or an
// Illustrator file saved with PDF compatibility, just far enough to take the
// first page's box (CropBox, else MediaBox), its content stream decoded and
// the Illustrator private data of that page. It renders nothing, and ignores
// fonts, images, resources, annotations and every page but the first.
//
// Each document holds its own objects and reads its own bytes: several
// documents may be read at once, on any threads, one document by one thread.
// Objects are listed while the cross-reference is read and loaded when the
// page walk needs them, each at most once; what one document decodes in all
// is bounded by PSDecodeBudget.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/stream.h"
#include "interchange/interchangeformats.h"
#include "interchange/psscanning.h"

namespace vf {

// A reference to an object: absent ones have ObjectID -1.
struct TObjectInfo {
  int32_t ObjectID = -1;
  int32_t GenerationID = 0;
  bool operator==(const TObjectInfo&) const = default;
};

// The kind of a cross-reference entry.
enum class TEntryType : uint8_t { etUnsupported, etFree, etInUse, etCompressed };

// The kind of a value (the numbers the reader has always used for them).
enum class TObjectKind : uint8_t {
  okNotRead = 0,       // also the value "null"
  okHeaderRead = 1,    // the object's header was read; its value was not
  okFailedStream = 2,  // a stream whose data failed to decode
  okBoolean = 3,
  okNumber = 4,
  okString = 5,  // literal or hexadecimal, undecoded
  okName = 6,
  okArray = 7,
  okDictionary = 8,
  okStream = 9,  // its dictionary in ValueDictionary, its data at StreamOffset
  okReference = 11,
};

class TDictionary;
class TObjectValue;
class TPSDocumentReader;

class TArrayObject {
public:
  int32_t GetCount() const { return static_cast<int32_t>(TheValues.size()); }
  const TObjectValue& Get(int32_t aIndex) const { return *TheValues.at(static_cast<size_t>(aIndex)); }
  std::vector<std::unique_ptr<TObjectValue>> TheValues;  // in file order
};

// One PDF value.
class TObjectValue {
public:
  bool IsInteger() const { return ObjectType == TObjectKind::okNumber && ValueNumeric.IsInteger; }

  TObjectKind ObjectType = TObjectKind::okNotRead;
  std::string ValueName;  // a name without its "/", or the raw bytes of a string
  TNumberObject ValueNumeric;
  bool ValueBoolean = false;
  TArrayObject ValueArray;
  std::unique_ptr<TDictionary> ValueDictionary;
  int64_t StreamOffset = -1;  // a stream's first data byte in the document
  TObjectInfo IndirectObject;
};

struct TDictionaryEntry {
  std::string FKey;  // without "/"
  std::unique_ptr<TObjectValue> FValue;
};

// A dictionary of a document; a key may occur twice. The typed lookups
// compare keys with regard to case.
class TDictionary {
public:
  explicit TDictionary(TPSDocumentReader& aDocument) : fDocument(&aDocument) {}
  int32_t GetCount() const { return static_cast<int32_t>(TheEntries.size()); }
  const TDictionaryEntry& Get(int32_t aIndex) const { return TheEntries.at(static_cast<size_t>(aIndex)); }

  // The last entry with the key whose value is a reference.
  bool ValueAsIndirectReference(std::string_view aKey, TObjectInfo& aValue) const;
  // The last entry with the key whose value is a name.
  bool ValueAsName(std::string_view aKey, std::string& aValue) const;
  // The last entry with the key whose value is an integer, or a reference to
  // an object whose value is one (that object is loaded); reals do not count.
  bool ValueAsInteger(std::string_view aKey, int32_t& aValue) const;
  // The first entry with the key whose value is a direct array.
  const TArrayObject* ValueAsArray(std::string_view aKey) const;
  // The last entry with the key whose value is a direct dictionary.
  const TDictionary* ValueAsDictionary(std::string_view aKey) const;

  std::vector<TDictionaryEntry> TheEntries;  // in file order

private:
  const TObjectValue* Last(std::string_view aKey, TObjectKind aKind) const;
  TPSDocumentReader* fDocument;
};

// Where an object of an object stream stands in its stream's data.
struct TStreamObjectEntry {
  int32_t ObjectID = 0;
  int64_t Offset = 0;  // from the start of the decoded data
};

// One entry of the cross-reference, with its value once loaded.
class TPSObject {
public:
  TObjectKind Kind() const { return FObjectValue ? FObjectValue->ObjectType : TObjectKind::okNotRead; }

  TEntryType fEntryType = TEntryType::etUnsupported;
  int32_t FObjectID = 0;
  int32_t FGenerationID = 0;
  int32_t fObjectStreamID = -1;  // a compressed object's stream
  int32_t fStreamIndex = 0;      // a compressed object's index in it
  int64_t FOffset = 0;           // an object in use: its header in the document
  std::unique_ptr<TObjectValue> FObjectValue;         // none until loaded
  std::unique_ptr<std::vector<uint8_t>> FDecodedData;  // a stream's decoded data
  TObjectInfo fRoot;                                   // a Root reference in a stream's dictionary
  std::unique_ptr<std::vector<TStreamObjectEntry>> fStreamObjects;  // an object stream's header
};

class TPSDocumentReader : public TPSDocument {
public:
  TPSDocumentReader();
  ~TPSDocumentReader() override;

  void Clear();
  // Reads the whole file, then the document; the results stay, no object
  // may be loaded after it returns. An error the reading raises names the file.
  void LoadFromFile(const std::string& aFileName) override;
  // aStream must live as long as objects are loaded from this document.
  void LoadFromStream(TMemoryStream& aStream) override;
  TMemoryStream& ContentsStream() override { return fContentsStream; }
  TMemoryStream& IllustratorStream() override { return fIllustratorStream; }

  int32_t GetCount() const { return static_cast<int32_t>(TheObjects.size()); }
  TPSObject& Get(int32_t aIndex) const { return *TheObjects.at(static_cast<size_t>(aIndex)); }
  // Loads the value of every listed object, or of one.
  void ProcessAllObjects();
  void ProcessTester(int32_t aObjectID, int32_t aGenerationID);

  // The listed object a reference names, with its value loaded (a compressed
  // one through its object stream); nullptr when there is none.
  TPSObject* ResolveReference(const TObjectInfo& aReference);
  // Loads the object's value on first use.
  void ValueRequired(TPSObject& aObject);

  std::string FHeader;  // the token at "%PDF", "%PDF-1.7"
  TObjectInfo FRoot;
  TObjectInfo FEncrypt;

private:
  class TValueReader;

  TPSObject* Listed(int32_t aObjectID) const;
  // Lists an object unless its number is listed already (the newest
  // section is read first, so it wins).
  TPSObject* Register(int32_t aObjectID, TEntryType aType, int32_t aGenerationID, int64_t aOffset);
  void ReadDocument();
  bool ReadCrossReferenceTable(int64_t aOffset, int64_t& aPrevious);
  bool ReadCrossReferenceStream(int64_t aOffset, int64_t& aPrevious);
  bool ReadObjectHeader(int64_t& aPos, int32_t& aObjectID, int32_t& aGenerationID) const;
  void LoadInUse(TPSObject& aObject);
  void LoadCompressed(TPSObject& aObject);
  void DecodeStream(TPSObject& aObject, const TDictionary& aDictionary, int64_t aDataOffset, int32_t aLength);
  bool ApplyFilter(const std::string& aFilter, int32_t aPredictor, int32_t aColumns, const uint8_t* aData,
                   size_t aSize, std::vector<uint8_t>& aOut);
  void ReadObjectStreamHeader(TPSObject& aObject, const TDictionary& aDictionary);
  // Takes aCount decoded bytes from the budget; false when it has not got them.
  bool Spend(size_t aCount);
  void ReadPage();
  const TDictionary* FirstPage(const TDictionary& aPages);
  bool AppendStream(const TObjectInfo& aReference, std::vector<uint8_t>& aTarget, bool aSeparated);

  std::vector<std::unique_ptr<TPSObject>> TheObjects;
  std::unordered_map<int32_t, TPSObject*> fByNumber;
  TPSBytes fDocument;  // DocumentStream's bytes; empty outside a load
  TMemoryStream fContentsStream;
  TMemoryStream fIllustratorStream;
  size_t fBudget = 0;
  size_t fMaxObjects = 0;
  int64_t fTableBudget = 0;  // bytes the cross-reference tables may still read
  int fLoadDepth = 0;
};

}  // namespace vf
