// What the newest undo step of a controller recorded: its caption and, from
// the action header at the start of its last record, the action type and
// target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "foundation/streamcompression.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"

namespace vf::test {

struct TRecordedStep {
  std::string Caption;
  int ActionType = -1;
  int Target = -1;
};

inline TRecordedStep NewestUndoStep(TTrueTypeFontManager& aManager) {
  TRecordedStep step;
  const TUndoRedoList& list = aManager.UndoRedoRepeat().UndoList();
  if (list.Empty()) return step;
  const TUndoRedoRepeatItemList& group = list.Newest();
  step.Caption = group.UndoRedoRepeatName();
  const TUndoRedoRepeatItem& item = group.GetUndoRedoRepeatItem(group.Count() - 1);
  TMemoryStream plain;
  plain.WriteBuffer(item.UndoRedoRepeatMemoryStream().Memory(),
                    static_cast<size_t>(item.UndoRedoRepeatMemoryStream().Size()));
  if (item.IsCompressed()) DecompressStreamInPlace(plain);
  const std::vector<uint8_t> bytes = plain.Bytes();
  if (bytes.size() >= 3) {
    step.ActionType = bytes[0] | (bytes[1] << 8);
    step.Target = bytes[2];
  }
  return step;
}

}  // namespace vf::test
