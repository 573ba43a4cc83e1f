/*
 * Turns a fixture's text lines into records, skipping blank lines but still counting them, so that
 * Line stays the line number in the file. An unopened file yields no records.
 */
#include "fixturerecords.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/fixtures.h"

namespace vf::test {

std::vector<TFixtureRecord> ReadFixtureRecords(const std::string& aName) {
  std::vector<TFixtureRecord> records;
  std::ifstream f(FixturePath(aName));
  std::string line;
  size_t number = 0;
  while (std::getline(f, line)) {
    ++number;
    std::istringstream words(line);
    TFixtureRecord r;
    r.Line = number;
    if (!(words >> r.Kind)) continue;
    // strtod gives 0 for a word that is not a number.
    std::string word;
    while (words >> word) r.Values.push_back(std::strtod(word.c_str(), nullptr));
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace vf::test
