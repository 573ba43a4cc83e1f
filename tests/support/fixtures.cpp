/*
 * Helpers shared by the tests: reading and writing whole files, decoding hex and fixed-width
 * integers, managing scratch folders, comparing line lists and running callbacks. A file that does
 * not open reads as empty, while a failed write throws std::runtime_error. Scratch folders share a
 * prefix built from the temp directory and "vf-test-", which is how InScratchFolder recognises
 * what MakeScratchFolder made.
 */
#include "support/fixtures.h"
#include "vfpaths.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace vf::test {

std::string FixturePath(const std::string& aName) { return std::string(VF_FIXTURES_DIR) + "/" + aName; }

std::vector<uint8_t> ReadFileBytes(const std::string& aPath) {
  std::ifstream f(aPath, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string FixtureText(const std::string& aName) {
  const std::vector<uint8_t> bytes = ReadFileBytes(FixturePath(aName));
  return std::string(bytes.begin(), bytes.end());
}

void WriteFileBytes(const std::string& aPath, const std::vector<uint8_t>& aBytes) {
  std::ofstream f(aPath, std::ios::binary);
  f.write(reinterpret_cast<const char*>(aBytes.data()), static_cast<std::streamsize>(aBytes.size()));
  // Flushing here brings a failed open, a short write or a full disk into the stream state; left
  // to the destructor, the error would go unnoticed.
  if (!f.flush()) throw std::runtime_error("cannot write " + aPath);
}

std::string ReadFileText(const std::string& aPath) {
  std::ifstream f(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteFileText(const std::string& aPath, const std::string& aText) {
  std::ofstream f(aPath, std::ios::binary);
  f.write(aText.data(), static_cast<std::streamsize>(aText.size()));
  if (!f.flush()) throw std::runtime_error("cannot write " + aPath);
}

std::vector<uint8_t> HexBytes(const std::string& aHex) {
  std::vector<uint8_t> bytes;
  // An unpaired last digit is dropped: "00ff1" gives 00 and ff. A pair that does not start with a
  // number makes std::stoi throw.
  for (size_t i = 0; i + 1 < aHex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(aHex.substr(i, 2), nullptr, 16)));
  return bytes;
}

int Be16At(const std::vector<uint8_t>& aBytes, size_t aAt) { return aBytes.at(aAt) << 8 | aBytes.at(aAt + 1); }

uint32_t Le32At(const std::vector<uint8_t>& aBytes, size_t aAt) {
  uint32_t v;
  // Copies in the machine's own byte order, so this relies on a little-endian host. memcpy allows
  // an unaligned aAt; the caller keeps aAt + 4 within the vector.
  std::memcpy(&v, aBytes.data() + aAt, 4);
  return v;
}

bool FullSweep() {
  const char* v = std::getenv("VF_FULL_SWEEP");
  return v && std::string(v) == "1";
}

std::vector<std::string> NonEmptyLines(const std::string& aText) {
  std::vector<std::string> lines;
  std::istringstream in(aText);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string MakeScratchFolder(const std::string& aName) {
  // The process id keeps test processes running side by side apart. Within one process, the same
  // name gives the same folder, emptied again.
  auto dir = std::filesystem::temp_directory_path() / ("vf-test-" + std::to_string(getpid()) + "-" + aName);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

bool InScratchFolder(const char* aPath) {
  if (!aPath) return false;
  const std::string prefix = (std::filesystem::temp_directory_path() / "vf-test-").string();
  return std::string_view(aPath).starts_with(prefix);
}

TScratch::~TScratch() {
  std::error_code ignored;
  // The error_code overload is needed because an exception leaving a destructor would end the
  // process.
  std::filesystem::remove_all(fPath, ignored);
}

// An exception not derived from std::exception passes through to the caller.
std::string ExceptionMessage(const std::function<void()>& aAction) {
  try {
    aAction();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

std::string TestNameOf(std::string aText) {
  // The cast matters because std::isalnum is undefined for negative char values. "a-b.ttf" becomes
  // "a_b_ttf".
  for (char& c : aText)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return aText;
}

std::string LineDifference(std::vector<std::string> aExpected, std::vector<std::string> aActual) {
  // std::set_difference needs sorted input; the parameters are copies, so the caller's order
  // survives. Duplicates count: a line expected twice and present once is reported missing once.
  std::sort(aExpected.begin(), aExpected.end());
  std::sort(aActual.begin(), aActual.end());
  std::vector<std::string> missing, extra;
  std::set_difference(aExpected.begin(), aExpected.end(), aActual.begin(), aActual.end(), std::back_inserter(missing));
  std::set_difference(aActual.begin(), aActual.end(), aExpected.begin(), aExpected.end(), std::back_inserter(extra));
  std::string text;
  for (size_t i = 0; i < std::min<size_t>(missing.size(), 8); ++i) text += "missing: " + missing[i] + "\n";
  for (size_t i = 0; i < std::min<size_t>(extra.size(), 8); ++i) text += "extra: " + extra[i] + "\n";
  return text;
}

void OnSmallStack(const std::function<void()>& aWork) {
  struct TCall {
    const std::function<void()>* Work;
    std::exception_ptr Failure;
  } call{&aWork, nullptr};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) throw std::runtime_error("no thread attributes");
  // 1 << 20 is 1,048,576 bytes.
  if (pthread_attr_setstacksize(&attributes, size_t{1} << 20) != 0) {
    pthread_attr_destroy(&attributes);
    throw std::runtime_error("no 1 MiB stack");
  }
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attributes,
      [](void* aCall) -> void* {
        auto* c = static_cast<TCall*>(aCall);
        try {
          (*c->Work)();
        } catch (...) {
          // An exception escaping the thread function would terminate the process, so it is
          // carried back in the call record.
          c->Failure = std::current_exception();
        }
        return nullptr;
      },
      &call);
  pthread_attr_destroy(&attributes);
  if (created != 0) throw std::runtime_error("no thread");
  // The thread uses the call record on this stack, so the join must come before Failure is read or
  // the function returns.
  pthread_join(thread, nullptr);
  if (call.Failure) std::rethrow_exception(call.Failure);
}

}  // namespace vf::test
