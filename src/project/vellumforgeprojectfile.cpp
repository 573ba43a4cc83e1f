#include "project/vellumforgeprojectfile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

#include "fontdata/streamprimitives.h"
#include "foundation/parallel.h"
#include "foundation/snippets.h"
#include "foundation/substream.h"
#include "foundation/systemutils.h"
#include "foundation/threadex.h"
#include "platform/mainthreadqueue.h"

namespace vf {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'V', 'F', 'P', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t kZlibBuffer = 32 * 1024;
constexpr size_t kCrcBuffer = 32 * 1024;
// The inflated data of all blocks of a container together is handled as a
// signed 32-bit size.
constexpr int64_t kMaxInflatedSize = std::numeric_limits<int32_t>::max();
// A block inflates to at most this many times its stored bytes (zlib itself
// reaches about 1032), or to kMinInflateLimit when that is more.
constexpr int64_t kMaxInflateRatio = 1000;
constexpr int64_t kMinInflateLimit = 1 << 20;

constexpr const char* kCorrupt = "The project file is corrupt.";
constexpr const char* kNotAProjectFile = "File is not a Vellumforge Project File";
constexpr const char* kUnexpectedEnd = "Unexpected end of file";

constexpr TSnippetRec sNewerVersionMayContinue{
    "VellumforgeProjectFile.NewerVersionMayContinue",
    "This project was created with a newer version of Vellumforge and contains features not supported by this "
    "version. Do you want to visit our website to check for a newer version of Vellumforge?"};
constexpr TSnippetRec sNewerVersionCannotOpen{
    "VellumforgeProjectFile.NewerVersionCannotOpen",
    "This project was created with a newer version of Vellumforge and cannot be opened. Do you want to visit our "
    "website to check for a newer version of Vellumforge?"};

std::mutex& HandlerLock() {
  static std::mutex lock;
  return lock;
}
TNewerProjectVersionHandler& Handler() {
  static TNewerProjectVersionHandler handler;
  return handler;
}

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

[[noreturn]] void RaiseBlockError(const char* aMessage) { throw Exception(aMessage); }

// Deflates the whole of aSource (from position 0) into aTarget, zlib header
// included, at zlib's default level.
void DeflateStream(TStream& aSource, TMemoryStream& aTarget) {
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) throw Exception("zlib: deflate could not start");
  struct TEnd {
    z_stream& z;
    ~TEnd() { deflateEnd(&z); }
  } end{z};
  std::vector<uint8_t> in(kZlibBuffer), out(kZlibBuffer);
  aSource.SetPosition(0);
  int64_t left = aSource.Size();
  int flush = Z_NO_FLUSH;
  do {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(in.size())));
    if (n > 0) aSource.ReadBuffer(in.data(), n);
    left -= static_cast<int64_t>(n);
    flush = left <= 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      const int result = deflate(&z, flush);
      if (result == Z_STREAM_ERROR) throw Exception("zlib: deflate failed");
      aTarget.WriteBuffer(out.data(), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
}

// Data from this size on is deflated in pieces side by side.
constexpr size_t kParallelDeflateFrom = 4u << 20;
constexpr size_t kDeflatePiece = 1u << 20;
constexpr size_t kDeflateWindow = 32u << 10;

// One piece of a block deflated on its own: raw deflate data at zlib's
// default level that carries on from the kDeflateWindow bytes before it (its
// dictionary), so matches reach back as far as in one pass. Every piece but
// the last ends with a sync flush (on a byte boundary, the stream open); the
// last one ends the stream.
struct TDeflatedPiece {
  std::vector<uint8_t> Bytes;
  uLong Adler = 0;
  uLong Crc = 0;
};

TDeflatedPiece DeflatePiece(const uint8_t* aData, size_t aOffset, size_t aLength, bool aLast) {
  TDeflatedPiece piece;
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Exception("zlib: deflate could not start");
  struct TEnd {
    z_stream& z;
    ~TEnd() { deflateEnd(&z); }
  } end{z};
  if (aOffset > 0) {
    const size_t window = std::min(aOffset, kDeflateWindow);
    if (deflateSetDictionary(&z, aData + aOffset - window, static_cast<uInt>(window)) != Z_OK)
      throw Exception("zlib: deflate failed");
  }
  piece.Bytes.resize(deflateBound(&z, static_cast<uLong>(aLength)) + 16);
  z.next_in = const_cast<uint8_t*>(aData + aOffset);
  z.avail_in = static_cast<uInt>(aLength);
  size_t made = 0;
  for (;;) {
    z.next_out = piece.Bytes.data() + made;
    z.avail_out = static_cast<uInt>(piece.Bytes.size() - made);
    const int result = deflate(&z, aLast ? Z_FINISH : Z_SYNC_FLUSH);
    if (result == Z_STREAM_ERROR) throw Exception("zlib: deflate failed");
    made = piece.Bytes.size() - z.avail_out;
    if (aLast ? result == Z_STREAM_END : z.avail_in == 0 && z.avail_out > 0) break;
    piece.Bytes.resize(piece.Bytes.size() * 2);
  }
  piece.Bytes.resize(made);
  piece.Adler = adler32(adler32(0, nullptr, 0), aData + aOffset, static_cast<uInt>(aLength));
  piece.Crc = crc32(crc32(0, nullptr, 0), aData + aOffset, static_cast<uInt>(aLength));
  return piece;
}

// Deflates aSize bytes at aData into aTarget as one zlib stream at zlib's
// default level, from kParallelDeflateFrom on in pieces on all cores: the
// header, the pieces' deflate data in order and the Adler-32 of all the data
// make an ordinary zlib stream, which every inflater reads. Returns the
// data's CRC-32.
uint32_t DeflateInPieces(const uint8_t* aData, size_t aSize, TMemoryStream& aTarget) {
  const size_t count = (aSize + kDeflatePiece - 1) / kDeflatePiece;
  std::vector<TDeflatedPiece> pieces(count);
  ParallelFor(count, [&](size_t i) {
    const size_t offset = i * kDeflatePiece;
    pieces[i] = DeflatePiece(aData, offset, std::min(kDeflatePiece, aSize - offset), i + 1 == count);
  });
  const uint8_t header[2] = {0x78, 0x9C};
  aTarget.WriteBuffer(header, 2);
  uLong adler = adler32(0, nullptr, 0), crc = crc32(0, nullptr, 0);
  for (size_t i = 0; i < count; ++i) {
    const auto length = static_cast<z_off_t>(std::min(kDeflatePiece, aSize - i * kDeflatePiece));
    aTarget.WriteBuffer(pieces[i].Bytes.data(), pieces[i].Bytes.size());
    adler = adler32_combine(adler, pieces[i].Adler, length);
    crc = crc32_combine(crc, pieces[i].Crc, length);
    std::vector<uint8_t>().swap(pieces[i].Bytes);
  }
  const uint8_t trailer[4] = {static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                              static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)};
  aTarget.WriteBuffer(trailer, 4);
  return static_cast<uint32_t>(crc);
}

// The first piece of inflated data holds this many times the compressed
// bytes (within the bounds below); each further piece twice the one before.
constexpr size_t kFirstPieceRatio = 4;
constexpr size_t kMinPiece = 64u << 10;
constexpr size_t kMaxFirstPiece = 64u << 20;
constexpr size_t kMaxPiece = 256u << 20;

// Inflates aSize bytes at aData, one complete zlib stream, in one pass. Data
// that is no complete zlib stream, or that inflates to more than aLimit
// bytes, raises; zlib stops one byte past the limit. aCheck, when set, sees
// the first TVellumforgeProjectFile::cBlockHeaderCheckSize bytes (all of
// them when there are fewer) as soon as they are there, and may raise. The
// output goes into pieces that are only touched as zlib fills them and are
// joined once at the end, so the peak is twice the inflated size at most.
std::vector<uint8_t> Inflate(const uint8_t* aData, size_t aSize, size_t aLimit,
                             const std::function<void(const uint8_t*, size_t)>& aCheck) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw Exception("zlib: inflate could not start");
  struct TEnd {
    z_stream& z;
    ~TEnd() { inflateEnd(&z); }
  } end{z};
  struct TPiece {
    std::unique_ptr<uint8_t[]> fBytes;
    size_t fSize = 0, fUsed = 0;
  };
  std::vector<TPiece> pieces;
  size_t pieceSize = std::clamp(aSize * kFirstPieceRatio, kMinPiece, kMaxFirstPiece);
  size_t produced = 0;
  bool checked = !aCheck;
  z.next_in = const_cast<uint8_t*>(aData);
  z.avail_in = static_cast<uInt>(aSize);
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    if (pieces.empty() || pieces.back().fUsed == pieces.back().fSize) {
      // Room for one byte past the limit, so that data running past it shows.
      const size_t room = std::min(pieceSize, aLimit + 1 - produced);
      pieces.push_back({std::unique_ptr<uint8_t[]>(new uint8_t[room]), room, 0});
      pieceSize = std::min(pieceSize * 2, kMaxPiece);
    }
    TPiece& piece = pieces.back();
    const size_t room = std::min<size_t>(piece.fSize - piece.fUsed, 1u << 30);
    z.next_out = piece.fBytes.get() + piece.fUsed;
    z.avail_out = static_cast<uInt>(room);
    result = inflate(&z, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) RaiseBlockError(kCorrupt);
    const size_t made = room - z.avail_out;
    piece.fUsed += made;
    produced += made;
    if (produced > aLimit) RaiseBlockError("Project file is corrupt: Block data inflates past its limit");
    // The first piece holds at least the header bytes, or all there are.
    if (!checked && (produced >= TVellumforgeProjectFile::cBlockHeaderCheckSize || result == Z_STREAM_END)) {
      checked = true;
      aCheck(pieces.front().fBytes.get(),
             std::min<size_t>(pieces.front().fUsed, TVellumforgeProjectFile::cBlockHeaderCheckSize));
    }
    // No progress with the input used up: the stream ended early.
    if (result == Z_OK && z.avail_in == 0 && made < room) RaiseBlockError(kCorrupt);
  }
  std::vector<uint8_t> out;
  out.reserve(produced);
  for (TPiece& piece : pieces) {
    out.insert(out.end(), piece.fBytes.get(), piece.fBytes.get() + piece.fUsed);
    piece.fBytes.reset();
  }
  return out;
}

}  // namespace

bool IsCompressedBlockTag(const TBlockTagRec& aTag) {
  static const TBlockTagRec tags[] = {TBlockTagRec::FromName("META"), TBlockTagRec::FromName("GLYF"),
                                      TBlockTagRec::FromName("LUTL"), TBlockTagRec::FromName("FONT")};
  return std::find(std::begin(tags), std::end(tags), aTag) != std::end(tags);
}

uint32_t ChunkSizeFor(int64_t aCompressedSize) {
  if (aCompressedSize < 10240) return 1024;
  if (aCompressedSize < 51200) return 2048;
  if (aCompressedSize < 102400) return 8192;
  if (aCompressedSize < 1024000) return 32768;
  return 524288;
}

uint32_t StreamCrc32(TStream* aStream) {
  if (!aStream) return 0;
  const int64_t saved = aStream->Position();
  uLong crc = crc32(0, nullptr, 0);
  std::vector<uint8_t> buf(kCrcBuffer);
  aStream->SetPosition(0);
  int64_t left = aStream->Size();
  while (left > 0) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size())));
    aStream->ReadBuffer(buf.data(), n);
    crc = crc32(crc, buf.data(), static_cast<uInt>(n));
    left -= static_cast<int64_t>(n);
  }
  aStream->SetPosition(saved);
  return static_cast<uint32_t>(crc);
}

void SetNewerProjectVersionHandler(TNewerProjectVersionHandler aHandler) {
  std::lock_guard<std::mutex> lock(HandlerLock());
  Handler() = std::move(aHandler);
}

bool ConfirmNewerProjectVersion(bool aMayContinue) {
  TNewerProjectVersionQuestion question;
  question.fMayContinue = aMayContinue;
  question.fText = GetSnippetText(aMayContinue ? sNewerVersionMayContinue : sNewerVersionCannotOpen);
  TNewerProjectVersionHandler handler;
  {
    std::lock_guard<std::mutex> lock(HandlerLock());
    handler = Handler();
  }
  TMsgDlgBtn answer = TMsgDlgBtn::mbCancel;
  if (handler) {
    // The dialog belongs to the main thread; a reading worker waits for it.
    const auto ask = [&] { answer = handler(question); };
    if (TMainThreadQueue::HasMainThread() && !TMainThreadQueue::IsMainThread())
      TThreadEx::Synchronize("ConfirmNewerProjectVersion", ask);
    else
      ask();
  }
  if (answer == TMsgDlgBtn::mbYes) {
    TSystemUtils::LaunchFile(cVellumforgeWebSite);
    return false;
  }
  return aMayContinue && answer == TMsgDlgBtn::mbNo;
}

// --- TVFPFileBlock

TVFPFileBlock::TVFPFileBlock(TVellumforgeProjectFile& aProject, const TBlockTagRec& aTag, TBlockFlags aFlags,
                             TStream* aStream, bool aOwnStream)
    : fBlockTag(aTag),
      fBlockFlags(aFlags),
      fProject(aProject),
      fStream(aStream),
      fDataStream(std::make_unique<TMemoryStream>()),
      fOwnStream(aOwnStream) {}

TVFPFileBlock::~TVFPFileBlock() {
  fDataStream.reset();
  if (fOwnStream) delete fStream;
}

void TVFPFileBlock::Initialize() {
  if (fBlockFlags.Contains(TBlockFlag::bfZlibScrambled)) DecodeChunkedBlock();
}

TStream& TVFPFileBlock::DataStream() {
  TStream& s = fBlockFlags.Contains(TBlockFlag::bfZlibScrambled) ? *fDataStream : *fStream;
  s.SetPosition(0);
  return s;
}

TStream& TVFPFileBlock::SavableStream() {
  if (fCallback) {
    fStream->SetSize(0);
    fStream->SetPosition(0);
    fCallback(fBlockTag, *fStream);
  }
  return *fStream;
}

void TVFPFileBlock::DecodeChunkedBlock() {
  TStream& s = *fStream;
  const int64_t stored = s.Size();
  s.SetPosition(0);
  if (stored < 8) RaiseBlockError(kCorrupt);
  const uint32_t n = ReadCardinal(s);
  const uint32_t c = ReadCardinal(s);
  if (c == 0 || (c & (c - 1)) != 0) RaiseBlockError("Project file is corrupt (blocksize is not a power of 2)");
  // The chunk count, the order list and the chunks must fill the stored
  // bytes exactly before anything is allocated.
  if (n == 0) RaiseBlockError(kCorrupt);
  const int64_t orderEnd = 8 + 4 * static_cast<int64_t>(n);
  if (orderEnd > stored) RaiseBlockError(kCorrupt);
  const int64_t data = stored - orderEnd;
  int64_t r = data % c;
  if (r == 0) r = c;
  if (static_cast<int64_t>(n - 1) * c + r != data) RaiseBlockError(kCorrupt);

  std::vector<uint32_t> order(n);
  s.ReadBuffer(order.data(), 4 * static_cast<size_t>(n));
  std::vector<bool> used(n, false);
  int64_t bufferSize = 0;
  for (uint32_t k = 0; k < n; ++k) {
    if (order[k] >= n) RaiseBlockError("Project file is corrupt: Block index out of bounds");
    // Every chunk of the compressed data is stored once.
    if (used[order[k]]) RaiseBlockError(kCorrupt);
    used[order[k]] = true;
    const int64_t length = k + 1 < n ? c : r;
    bufferSize = std::max(bufferSize, static_cast<int64_t>(order[k]) * c + length);
  }
  // With n >= 2 the chunk size is at most the data, so the buffer is at most
  // twice the stored bytes.
  std::vector<uint8_t> buffer(static_cast<size_t>(bufferSize));
  for (uint32_t k = 0; k < n; ++k) {
    const int64_t length = k + 1 < n ? c : r;
    const int64_t at = static_cast<int64_t>(order[k]) * c;
    if (s.Read(buffer.data() + at, length) != length)
      RaiseBlockError("Project file is corrupt: Unexpected end of stream");
  }
  // The limit: a ratio to the stored bytes, within what the container has
  // left and what the reader allows a block of this tag.
  int64_t limit = std::min(std::max(kMaxInflateRatio * stored, kMinInflateLimit), fProject.fInflateBudget);
  if (fProject.fBlockSizeLimit) {
    const int64_t own = fProject.fBlockSizeLimit(fBlockTag);
    if (own >= 0) limit = std::min(limit, own);
  }
  std::function<void(const uint8_t*, size_t)> check;
  if (fProject.fBlockHeaderCheck)
    check = [this](const uint8_t* aData, size_t aSize) { fProject.fBlockHeaderCheck(fBlockTag, aData, aSize); };
  std::vector<uint8_t> inflated =
      Inflate(buffer.data(), buffer.size(), static_cast<size_t>(std::max<int64_t>(limit, 0)), check);
  std::vector<uint8_t>().swap(buffer);
  fProject.fInflateBudget -= static_cast<int64_t>(inflated.size());
  fDataStream = std::make_unique<TMemoryStream>(std::move(inflated));
}

TVFPFileBlock* TVFPFileBlockList::Find(const TBlockTagRec& aTag) const {
  for (const auto& b : fItems)
    if (b->BlockTag() == aTag) return b.get();
  return nullptr;
}

// --- TVellumforgeProjectFile

TVellumforgeProjectFile::TVellumforgeProjectFile() : fRandom(std::random_device{}()) {}

TVellumforgeProjectFile::~TVellumforgeProjectFile() {
  LogAssert(!IsOpen(), "File is still open, you must call .Close before freeing the object!");
  Close();
}

uint32_t TVellumforgeProjectFile::LogTag() const {
  static std::atomic<uint32_t> tag{0};
  return CachedLogTag(tag, "VFP");
}

bool TVellumforgeProjectFile::LoadFromFile(const std::string& aFileName) {
  LogAssert(!IsOpen(), "Project file is already opened!");
  Close();
  fBaseStream = std::make_unique<TFileStream>(aFileName, TFileMode::fmOpenRead);
  fOwnedStream = std::make_unique<TSubStream>(*fBaseStream, 0, fBaseStream->Size());
  fStream = fOwnedStream.get();
  fOwnsStream = true;
  return ReadContainer();
}

bool TVellumforgeProjectFile::LoadFromStream(TStream& aStream) {
  LogAssert(!IsOpen(), "Project file is already opened!");
  Close();
  fOwnedStream = std::make_unique<TSubStream>(aStream, 0, aStream.Size());
  fStream = fOwnedStream.get();
  fOwnsStream = true;
  try {
    return ReadContainer();
  } catch (const EVellumforgeProjectException& e) {
    fLastError = e.what();
    return false;
  }
}

bool TVellumforgeProjectFile::ReadContainer() {
  TStream& s = *fStream;
  s.SetPosition(0);
  uint8_t header[cHeaderSize];
  if (s.Read(header, cHeaderSize) != static_cast<int64_t>(cHeaderSize)) RaiseError(kUnexpectedEnd);
  if (std::memcmp(header, kSignature, sizeof kSignature) != 0) RaiseError(kNotAProjectFile);
  fVersion = {Le16(header + 12), Le16(header + 14)};
  if (cProjectFormatVersion.VerMajor < fVersion.VerMajor) {
    ConfirmNewerProjectVersion(false);
    return false;
  }
  if (cProjectFormatVersion.VerMajor == fVersion.VerMajor && cProjectFormatVersion.VerMinor < fVersion.VerMinor) {
    if (!ConfirmNewerProjectVersion(true)) return false;
    fWarnings.push_back("Project file is stored in a newer format and might contain unsupported features");
  }
  const uint32_t count = Le32(header + 16);
  if (count == 0) {
    LogTrace("Project file does not contain any blocks!");
    return false;
  }
  if (count > cMaxBlocks) RaiseError(kNotAProjectFile);
  std::vector<uint8_t> directory(count * cDirectoryEntrySize);
  if (s.Read(directory.data(), static_cast<int64_t>(directory.size())) != static_cast<int64_t>(directory.size()))
    RaiseError(kUnexpectedEnd);

  bool result = true;
  fInflateBudget = kMaxInflatedSize;
  // The stored windows read so far: every range of the file is read once.
  std::vector<std::pair<int64_t, int64_t>> windows;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = directory.data() + i * cDirectoryEntrySize;
    const TBlockTagRec tag{Le32(e)};
    const TBlockFlags flags = TBlockFlags::FromBits(e[8] & 1u);
    // Sizes and offsets are signed 32-bit values.
    const int64_t size = static_cast<int32_t>(Le32(e + 9));
    const int64_t offset = static_cast<int32_t>(Le32(e + 13));
    LogTraceFmt("Block %s at %d, %d bytes", {tag.Name(), offset, size});
    // A window past the end raises "Substream offset is out of range".
    auto window = std::make_unique<TSubStream>(s, offset, size);
    auto block = std::make_unique<TVFPFileBlock>(*this, tag, flags, window.release(), true);
    TVFPFileBlock* added = block.get();
    fBlocks.Add(std::move(block));
    const bool overlaps = size > 0 && std::any_of(windows.begin(), windows.end(), [&](const auto& w) {
                            return offset < w.second && w.first < offset + size;
                          });
    if (size > 0) windows.emplace_back(offset, offset + size);
    const uint32_t crc = Le32(e + 4);
    try {
      if (overlaps) RaiseBlockError("Project file is corrupt: Blocks share stored bytes");
      added->Initialize();
      // A zero field records no CRC-32; any other must be the data's.
      if (crc != 0 && DataCrc32(added->DataStream()) != crc)
        RaiseBlockError("Project file is corrupt: Block data does not match its CRC-32");
    } catch (const std::exception& e) {
      LogError(std::string("Block ") + tag.Name() + ": " + e.what());
      fLastError = kCorrupt;
      result = false;
      // A damaged block hands out no data.
      fBlocks.Delete(fBlocks.Count() - 1);
    }
  }
  return result;
}

uint32_t TVellumforgeProjectFile::DataCrc32(TStream& aData) {
  if (auto* memory = dynamic_cast<TMemoryStream*>(&aData))
    return static_cast<uint32_t>(crc32_z(crc32(0, nullptr, 0), memory->Memory(), static_cast<z_size_t>(memory->Size())));
  return StreamCrc32(&aData);
}

TStream* TVellumforgeProjectFile::GetStream(const TBlockTagRec& aTag) {
  TVFPFileBlock* block = fBlocks.Find(aTag);
  return block ? &block->DataStream() : nullptr;
}

void TVellumforgeProjectFile::CheckNewTag(const TBlockTagRec& aTag) const {
  if (fBlocks.BlockExists(aTag)) RaiseError("A file with tag \"%.4s\" already exists!", {aTag.Name()});
}

void TVellumforgeProjectFile::AddFileFromCallback(const TBlockTagRec& aTag, TVellumforgeProjectCallback aCallback) {
  LogAssert(!IsOpen(), "Cannot add files to an open project");
  auto block = std::make_unique<TVFPFileBlock>(*this, aTag, TBlockFlags{}, new TMemoryStream, true);
  block->SetCallback(std::move(aCallback));
  fBlocks.Add(std::move(block));
}

void TVellumforgeProjectFile::AddFileFromFile(const TBlockTagRec& aTag, const std::string& aFileName) {
  LogAssert(!IsOpen(), "Cannot add files to an open project");
  CheckNewTag(aTag);
  auto file = std::make_unique<TFileStream>(aFileName, TFileMode::fmOpenRead);
  fBlocks.Add(std::make_unique<TVFPFileBlock>(*this, aTag, TBlockFlags{}, file.release(), true));
}

void TVellumforgeProjectFile::AddFileFromStream(const TBlockTagRec& aTag, TStream& aStream) {
  LogAssert(!IsOpen(), "Cannot add files to an open project");
  CheckNewTag(aTag);
  fBlocks.Add(std::make_unique<TVFPFileBlock>(*this, aTag, TBlockFlags{}, &aStream, false));
}

void TVellumforgeProjectFile::SaveToFile(const std::string& aFileName) {
  fBaseStream = std::make_unique<TFileStream>(aFileName, TFileMode::fmCreate);
  fStream = fBaseStream.get();
  fOwnsStream = true;
  WriteContainer();
}

void TVellumforgeProjectFile::SaveToStream(TStream& aStream) {
  fStream = &aStream;
  fOwnsStream = false;
  try {
    WriteContainer();
  } catch (...) {
    fStream = nullptr;
    throw;
  }
  fStream = nullptr;
}

void TVellumforgeProjectFile::WriteContainer() {
  TStream& s = *fStream;
  fStreamStartPos = s.Position();
  uint16_t major = 0, minor = 0, build = 0;
  TSystemUtils::AppVersion(major, minor, build);
  s.WriteBuffer(kSignature, sizeof kSignature);
  WriteWord(s, major);
  WriteWord(s, minor);
  WriteWord(s, cProjectFormatVersion.VerMajor);
  WriteWord(s, cProjectFormatVersion.VerMinor);
  const int count = fBlocks.Count();
  WriteCardinal(s, static_cast<uint32_t>(count));
  std::vector<uint8_t> directory(static_cast<size_t>(count) * cDirectoryEntrySize);
  s.WriteBuffer(directory.data(), directory.size());
  for (int i = 0; i < count; ++i) {
    TVFPFileBlock& block = *fBlocks.Items(i);
    TDirectoryEntry entry;
    if (IsCompressedBlockTag(block.BlockTag()))
      WriteChunkedBlock(block, entry);
    else
      WritePlainBlock(block, entry);
    uint8_t* e = directory.data() + static_cast<size_t>(i) * cDirectoryEntrySize;
    PutLe32(e, entry.fTag.Tag);
    PutLe32(e + 4, entry.fCrc);
    e[8] = entry.fFlags;
    PutLe32(e + 9, entry.fSize);
    PutLe32(e + 13, entry.fOffset);
  }
  const int64_t end = s.Position();
  s.SetPosition(fStreamStartPos + static_cast<int64_t>(cHeaderSize));
  s.WriteBuffer(directory.data(), directory.size());
  s.SetPosition(end);
}

namespace {
uint32_t CheckedSize(int64_t aValue) {
  if (aValue < 0 || aValue > std::numeric_limits<int32_t>::max())
    throw EVellumforgeProjectException("The project file would exceed 2 GiB");
  return static_cast<uint32_t>(aValue);
}
}  // namespace

void TVellumforgeProjectFile::WritePlainBlock(TVFPFileBlock& aBlock, TDirectoryEntry& aEntry) {
  TStream& data = aBlock.SavableStream();
  aEntry.fTag = aBlock.BlockTag();
  aEntry.fCrc = StreamCrc32(&data);
  aEntry.fFlags = 0;
  aEntry.fSize = CheckedSize(data.Size());
  aEntry.fOffset = CheckedSize(fStream->Position() - fStreamStartPos);
  if (data.Size() > 0) fStream->CopyFrom(data, 0);
}

void TVellumforgeProjectFile::WriteChunkedBlock(TVFPFileBlock& aBlock, TDirectoryEntry& aEntry) {
  TStream& data = aBlock.SavableStream();
  TMemoryStream z;
  auto* memory = dynamic_cast<TMemoryStream*>(&data);
  if (memory && static_cast<size_t>(memory->Size()) >= kParallelDeflateFrom) {
    aEntry.fCrc = DeflateInPieces(memory->Memory(), static_cast<size_t>(memory->Size()), z);
  } else {
    DeflateStream(data, z);
    aEntry.fCrc = StreamCrc32(&data);
  }
  aEntry.fTag = aBlock.BlockTag();
  aEntry.fFlags = 1;
  aEntry.fOffset = CheckedSize(fStream->Position() - fStreamStartPos);
  const int64_t size = z.Size();
  const uint32_t c = ChunkSizeFor(size);
  const uint32_t n = static_cast<uint32_t>((size + c - 1) / c);
  int64_t r = size % c;
  if (r == 0) r = c;
  aEntry.fSize = CheckedSize(size + 8 + 4 * static_cast<int64_t>(n));
  const std::vector<uint32_t> order = ShuffleChunkIndices(n);
  TStream& s = *fStream;
  WriteCardinal(s, n);
  WriteCardinal(s, c);
  if (n > 0) s.WriteBuffer(order.data(), 4 * static_cast<size_t>(n));
  const uint8_t* bytes = z.Memory();
  for (uint32_t k = 0; k + 1 < n; ++k) s.WriteBuffer(bytes + static_cast<size_t>(order[k]) * c, c);
  if (n > 0) s.WriteBuffer(bytes + static_cast<size_t>(order[n - 1]) * c, static_cast<size_t>(r));
}

std::vector<uint32_t> TVellumforgeProjectFile::ShuffleChunkIndices(uint32_t aCount) {
  std::vector<uint32_t> order(aCount);
  for (uint32_t i = 0; i < aCount; ++i) order[i] = i;
  if (aCount < 2) return order;
  std::uniform_int_distribution<uint32_t> pick(0, aCount - 2);
  for (uint32_t i = 0; i < aCount; ++i) {
    const uint32_t a = order[pick(fRandom)];
    const uint32_t b = order[pick(fRandom)];
    std::swap(order[a], order[b]);
  }
  return order;
}

void TVellumforgeProjectFile::Close() {
  fBlocks.Clear();
  fOwnedStream.reset();
  if (fOwnsStream && fStream == fBaseStream.get()) fStream = nullptr;
  fBaseStream.reset();
  fStream = nullptr;
  fOwnsStream = false;
}

}  // namespace vf
