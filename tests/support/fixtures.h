// Paths of the test fixtures and of scratch files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vf::test {

std::string FixturePath(const std::string& aName);
std::vector<uint8_t> ReadFileBytes(const std::string& aPath);
// The whole text of a fixture (a peer script, a table of cases).
std::string FixtureText(const std::string& aName);
// Raises std::runtime_error when the file cannot be written whole.
void WriteFileBytes(const std::string& aPath, const std::vector<uint8_t>& aBytes);
// A whole file as text, byte for byte; empty when it cannot be read.
std::string ReadFileText(const std::string& aPath);
// Writes aText byte for byte; raises std::runtime_error when it cannot.
void WriteFileText(const std::string& aPath, const std::string& aText);
// The bytes of a text of hexadecimal digit pairs ("00ff10").
std::vector<uint8_t> HexBytes(const std::string& aHex);
// The big-endian 16-bit value at aAt; std::out_of_range past the end.
int Be16At(const std::vector<uint8_t>& aBytes, size_t aAt);
// The little-endian 32-bit value at aAt (no bounds check).
uint32_t Le32At(const std::vector<uint8_t>& aBytes, size_t aAt);
// The lines of aText that are not empty.
std::vector<std::string> NonEmptyLines(const std::string& aText);
// Whether the slow sweeps run: VF_FULL_SWEEP=1.
bool FullSweep();
// A fresh empty folder for one test, removed by the caller or left in /tmp.
std::string MakeScratchFolder(const std::string& aName);
// Whether aPath lies in a scratch folder MakeScratchFolder made.
bool InScratchFolder(const char* aPath);
// A scratch folder removed with the object.
struct TScratch {
  explicit TScratch(const std::string& aName) : fPath(MakeScratchFolder(aName)) {}
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;
  ~TScratch();
  const std::string fPath;
};
// The message of the exception aAction raises; empty when it raises none.
std::string ExceptionMessage(const std::function<void()>& aAction);
// A parameterised test's name made of a text (a font's file name): every
// character but letters and digits becomes '_'.
std::string TestNameOf(std::string aText);
// Runs aWork on a thread with 1 MiB of stack, which a walk through
// components one call deep per link of a chain of 20,000 overflows; what
// aWork raises is raised here.
void OnSmallStack(const std::function<void()>& aWork);
// The lines of aExpected missing from aActual and those aActual has beyond
// them, a few of each; empty when both hold the same lines.
std::string LineDifference(std::vector<std::string> aExpected, std::vector<std::string> aActual);

}  // namespace vf::test
