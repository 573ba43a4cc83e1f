// Running the independent peers (fontTools, the sanitizer, HarfBuzz) from
// tests, and finding the Debian fonts the tests read.
#pragma once

#include <string>
#include <vector>

namespace vf::test {

struct TProcessResult {
  int ExitCode = -1;
  std::string Output;  // standard output
  std::string Errors;  // standard error
};

// Runs a program with an argument list (no shell), feeding aInput to it.
TProcessResult RunProcess(const std::vector<std::string>& aArgs, const std::string& aInput = {});

// Debian's own Python, which has python3-fonttools.
std::string DebianPython();
// Runs a Python script with Debian's Python; extra arguments follow the script.
TProcessResult RunPython(const std::string& aScript, const std::vector<std::string>& aArgs = {});

// HarfBuzz's hb-shape on aText (UTF-8, one line) in the font at aFont:
// glyph ids without names, clusters and positions, one line per text;
// aOptions are further hb-shape options (features, variations).
TProcessResult HbShape(const std::string& aFont, const std::string& aText,
                       const std::vector<std::string>& aOptions = {});

// The path of an installed font file, or empty when it is not installed.
std::string SystemFont(const std::string& aRelativePath);

}  // namespace vf::test
