// TCharacterSelection: the code points of a glyph or of a typed character set,
// with the text form users type and read (0041-005A, 0061 in the bare
// hexadecimal notation) in the current code-point notation.
#pragma once

#include <string>
#include <string_view>

#include "foundation/exceptions.h"
#include "foundation/integerlist.h"

namespace vf {

class TStream;

// Text that does not parse as a character selection.
class ECharacterSelectionException : public Exception { using Exception::Exception; };

class TCharacterSelection : public TIntegerList {
public:
  using TIntegerList::TIntegerList;

  // Parses aInput (items separated by blanks or commas, ranges as first-last).
  // Values are appended as they are read, so after an error the list keeps the
  // values read before it. Ranges leave the surrogate code points out.
  void AssignCharactersEx(std::string_view aInput);
  bool TryAssignCharactersEx(std::string_view aInput);
  // Runs of consecutive values become ranges; with aSort the list is sorted first.
  std::string ToStringEx(bool aSort);
  // The code points of the text itself, without blanks and control characters.
  void AssignStringEx(std::string_view aInput);

  void SortByValue() { Sort(); }
  int SortAndRemoveDuplicates();
  int RemoveDuplicates();
  // Sorts both lists, then compares them.
  bool MatchesEx(TCharacterSelection& aList);

  // The older project form: big-endian uint32 count, then big-endian values.
  void LoadFromStreamVX13(TStream& aStream);

private:
  // Empty on success, else the error text.
  std::string Parse(std::string_view aInput);
};

}  // namespace vf
