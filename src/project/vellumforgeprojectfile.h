// TVellumforgeProjectFile: the block container of the project file (.vfp).
// It reads and writes the container and nothing else; what a block means is
// the business of the project document, which adds one callback per block
// when saving and asks for each block's stream by tag when loading.
//
// Layout (all integers unsigned little-endian, nothing aligned or padded):
//   header, 20 bytes: signature 89 'V' 'F' 'P' 0D 0A 1A 0A, the writer's
//     program major and minor version (u16 each), the format major and minor
//     version (u16 each, 20.0), the block count N (u32; 1 to 12 are read)
//   directory, N entries of 17 bytes: tag (4), CRC-32 of the uncompressed
//     data as zlib's crc32 (4), flags (1; bit 0 = compressed), stored size
//     (4), offset of the stored bytes from the container's start (4)
//   the blocks' stored bytes, in directory order, without gaps.
// A compressed block (tags META, GLYF, LUTL and FONT) is one zlib stream of
// the data cut into n chunks of c bytes (a power of two; the last chunk r
// bytes), stored as n (u32), c (u32), the chunk order (n x u32: the index in
// the compressed data of each stored chunk) and the chunks in that order.
// The writer keeps the short last chunk last.
//
// Reading trusts nothing: the header and directory must be there in full, a
// block's window must lie inside the container and share no byte with an
// earlier block's, and a compressed block's chunk count, chunk size, order
// entries and chunk bytes must agree with its stored size before anything is
// allocated. Each block is inflated once, and stops past a limit: a thousand
// times its stored bytes (at least 1 MiB), and the inflated data of all
// blocks together below 2 GiB, as the container is (the reader may set a
// lower limit for the blocks of a tag). The reader's header
// check sees a block's first bytes as soon as they are inflated, so a block
// that is not what its tag says is refused before the rest is made. A
// block's data must have the CRC-32 its directory entry holds, unless that
// field is zero (no CRC recorded). A damaged block makes LastError "The
// project file is corrupt." and the load false; its data is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/languagemanager.h"
#include "foundation/objectex.h"
#include "foundation/stream.h"
#include "project/vellumforgeprojectdatatypes.h"

namespace vf {

class EVellumforgeProjectException : public Exception { using Exception::Exception; };

class TVellumforgeProjectFile;

// Sees the first bytes of a compressed block's inflated data (at most
// TVellumforgeProjectFile::cBlockHeaderCheckSize, fewer when the data is
// shorter) and raises when they cannot begin that block.
using TBlockHeaderCheck = std::function<void(const TBlockTagRec& aTag, const uint8_t* aData, size_t aSize)>;

// The most a block of the tag may inflate to, or a negative value for no
// limit of its own (the container's limits hold for every block).
using TBlockSizeLimit = std::function<int64_t(const TBlockTagRec& aTag)>;

// Writes a block's data into aStream at save time; the result is not consulted.
using TVellumforgeProjectCallback = std::function<bool(const TBlockTagRec& aTag, TStream& aStream)>;

// One block of the container.
class TVFPFileBlock : public TObjectEx {
public:
  // Appends the block to aProject's block list, which owns it. aStream is
  // the stored bytes when reading, the data source when writing.
  TVFPFileBlock(TVellumforgeProjectFile& aProject, const TBlockTagRec& aTag, TBlockFlags aFlags, TStream* aStream,
                bool aOwnStream);
  ~TVFPFileBlock() override;
  TVFPFileBlock(const TVFPFileBlock&) = delete;
  TVFPFileBlock& operator=(const TVFPFileBlock&) = delete;
  std::string ClassName() const override { return "TVFPFileBlock"; }

  const TBlockTagRec& BlockTag() const { return fBlockTag; }
  TBlockFlags BlockFlags() const { return fBlockFlags; }
  TVellumforgeProjectFile& Project() const { return fProject; }
  TStream* Stream() const { return fStream; }
  const TVellumforgeProjectCallback& Callback() const { return fCallback; }
  void SetCallback(TVellumforgeProjectCallback aCallback) { fCallback = std::move(aCallback); }

  // After reading: a compressed block's data is inflated into the data
  // stream. Raises the general exception class with the specific message.
  void Initialize();
  // The data for a reader, at position 0: the inflated data of a
  // compressed block, the stored window otherwise.
  TStream& DataStream();
  // The data to write: the callback, when there is one, first writes it
  // into the block's stream.
  TStream& SavableStream();

private:
  void DecodeChunkedBlock();

  TBlockTagRec fBlockTag;
  TBlockFlags fBlockFlags;
  TVellumforgeProjectFile& fProject;
  TStream* fStream;
  std::unique_ptr<TMemoryStream> fDataStream;
  bool fOwnStream;
  TVellumforgeProjectCallback fCallback;
};

class TVFPFileBlockList {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TVFPFileBlock* Items(int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)).get(); }
  void Add(std::unique_ptr<TVFPFileBlock> aBlock) { fItems.push_back(std::move(aBlock)); }
  void Delete(int aIndex) { fItems.erase(fItems.begin() + aIndex); }
  void Clear() { fItems.clear(); }
  // The first block with the tag, or none.
  TVFPFileBlock* Find(const TBlockTagRec& aTag) const;
  bool BlockExists(const TBlockTagRec& aTag) const { return Find(aTag) != nullptr; }

private:
  std::vector<std::unique_ptr<TVFPFileBlock>> fItems;
};

// The questions a reader asks when a file is of a newer format; the user
// interface shows them as a message dialog on the main thread while the
// reader waits. aMayContinue: a warning with Yes, No and Cancel (No loads
// on); otherwise an error with Yes and No. Yes opens the program's web site.
struct TNewerProjectVersionQuestion {
  std::string fText;
  bool fMayContinue = false;
};
using TNewerProjectVersionHandler = std::function<TMsgDlgBtn(const TNewerProjectVersionQuestion& aQuestion)>;
// Installs the handler (the user interface does at start-up); without one
// every question is answered with Cancel, so a newer file is not opened.
void SetNewerProjectVersionHandler(TNewerProjectVersionHandler aHandler);
// Asks the question; true when the reader may go on.
bool ConfirmNewerProjectVersion(bool aMayContinue);

// The address the newer-version question opens.
inline constexpr const char* cVellumforgeWebSite = "https://www.quillstone.example/vellumforge";

// CRC-32 of a whole stream from position 0 (zlib's crc32), the position
// restored; 0 for no stream.
uint32_t StreamCrc32(TStream* aStream);

// Chunk size for a compressed block of aCompressedSize bytes.
uint32_t ChunkSizeFor(int64_t aCompressedSize);

class TVellumforgeProjectFile : public TObjectEx {
public:
  static constexpr int cMaxBlocks = 12;
  static constexpr size_t cHeaderSize = 20;
  static constexpr size_t cDirectoryEntrySize = 17;
  static constexpr size_t cBlockHeaderCheckSize = 128;

  TVellumforgeProjectFile();
  ~TVellumforgeProjectFile() override;
  TVellumforgeProjectFile(const TVellumforgeProjectFile&) = delete;
  TVellumforgeProjectFile& operator=(const TVellumforgeProjectFile&) = delete;
  std::string ClassName() const override { return "TVellumforgeProjectFile"; }
  uint32_t LogTag() const override;
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EVellumforgeProjectException>(); }

  // The check of every compressed block's first bytes while it is read;
  // Version is known by the time it is called.
  void SetBlockHeaderCheck(TBlockHeaderCheck aCheck) { fBlockHeaderCheck = std::move(aCheck); }
  // The limit of each compressed block's inflated data by its tag.
  void SetBlockSizeLimit(TBlockSizeLimit aLimit) { fBlockSizeLimit = std::move(aLimit); }

  // Opens the file for reading and reads the container; exceptions pass.
  bool LoadFromFile(const std::string& aFileName);
  // Reads the container from the whole of aStream (position 0 to its size);
  // the stream must outlive the container's use. A container error makes
  // LastError its message and the result false; other errors pass.
  bool LoadFromStream(TStream& aStream);

  // The data stream of the first block with the tag, at position 0, or none.
  TStream* GetStream(const TBlockTagRec& aTag);
  bool FileExists(const TBlockTagRec& aTag) const { return fBlocks.BlockExists(aTag); }

  // A block whose data aCallback writes at save time (no duplicate check).
  void AddFileFromCallback(const TBlockTagRec& aTag, TVellumforgeProjectCallback aCallback);
  // A block over a file's bytes; a tag already present raises.
  void AddFileFromFile(const TBlockTagRec& aTag, const std::string& aFileName);
  // A block over a stream the caller keeps; a tag already present raises.
  void AddFileFromStream(const TBlockTagRec& aTag, TStream& aStream);

  // Creates or truncates the file and writes the container; the file stays
  // open until Close.
  void SaveToFile(const std::string& aFileName);
  // Writes the container at aStream's position (directory offsets count
  // from there).
  void SaveToStream(TStream& aStream);

  // Frees the blocks, then the container stream, then the file.
  void Close();

  const std::vector<std::string>& Warnings() const { return fWarnings; }
  bool HasWarnings() const { return !fWarnings.empty(); }
  const std::string& LastError() const { return fLastError; }
  TVFPVersionRec Version() const { return fVersion; }
  const TVFPFileBlockList& Blocks() const { return fBlocks; }
  bool IsOpen() const { return fStream != nullptr; }

  // The shuffle of the chunk order draws from this generator.
  void SetRandomSeed(uint32_t aSeed) { fRandom.seed(aSeed); }

  // Entries 0 .. n - 2 a random permutation of 0 .. n - 2, entry n - 1 = n - 1.
  std::vector<uint32_t> ShuffleChunkIndices(uint32_t aCount);

private:
  friend class TVFPFileBlock;
  struct TDirectoryEntry {
    TBlockTagRec fTag;
    uint32_t fCrc = 0;
    uint8_t fFlags = 0;
    uint32_t fSize = 0;
    uint32_t fOffset = 0;
  };

  bool ReadContainer();
  void WriteContainer();
  void WritePlainBlock(TVFPFileBlock& aBlock, TDirectoryEntry& aEntry);
  void WriteChunkedBlock(TVFPFileBlock& aBlock, TDirectoryEntry& aEntry);
  void CheckNewTag(const TBlockTagRec& aTag) const;
  // CRC-32 of a block's data from position 0.
  static uint32_t DataCrc32(TStream& aData);

  std::vector<std::string> fWarnings;
  std::unique_ptr<TStream> fBaseStream;
  bool fOwnsStream = false;
  TStream* fStream = nullptr;
  std::unique_ptr<TStream> fOwnedStream;
  TVFPFileBlockList fBlocks;
  int64_t fStreamStartPos = 0;
  std::string fLastError;
  TVFPVersionRec fVersion;
  std::mt19937 fRandom;
  TBlockHeaderCheck fBlockHeaderCheck;
  TBlockSizeLimit fBlockSizeLimit;
  // What the blocks still to be read may inflate to together.
  int64_t fInflateBudget = 0;
};

// The tags of the blocks written compressed.
bool IsCompressedBlockTag(const TBlockTagRec& aTag);

}  // namespace vf
