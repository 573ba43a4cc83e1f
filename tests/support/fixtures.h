// Paths of the test fixtures and of scratch files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vf::test {

std::string FixturePath(const std::string& aName);
std::vector<uint8_t> ReadFileBytes(const std::string& aPath);
// A fresh empty folder for one test, removed by the caller or left in /tmp.
std::string MakeScratchFolder(const std::string& aName);
// The message of the exception aAction raises; empty when it raises none.
std::string ExceptionMessage(const std::function<void()>& aAction);

}  // namespace vf::test
