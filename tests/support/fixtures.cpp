#include "support/fixtures.h"

#include <unistd.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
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
  if (!f.flush()) throw std::runtime_error("cannot write " + aPath);
}

std::string MakeScratchFolder(const std::string& aName) {
  auto dir = std::filesystem::temp_directory_path() / ("vf-test-" + std::to_string(getpid()) + "-" + aName);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

TScratch::~TScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(fPath, ignored);
}

std::string ExceptionMessage(const std::function<void()>& aAction) {
  try {
    aAction();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace vf::test
