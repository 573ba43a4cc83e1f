/*
 * Opens the form on a set of 128 range bits, ticks and unticks rows, and checks which bits come
 * back. The fields are set first, then Initialize builds the rows from them; UnicodeRanges is
 * expected to change on OK and to stay as it was on Escape.
 */
#include "foundation/ui/unicoderangeform.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTimer>

#include <cstdlib>

#include "uitest.h"

namespace vf {
namespace {

// Sorting moves the rows, so a row number says nothing about its bit. Returns null if no row has
// the bit.
QListWidgetItem* RowOfBit(TUnicodeRangeForm& aForm, int aBit) {
  for (int row = 0; row < aForm.clbRanges->count(); ++row)
    if (TUnicodeRangeForm::RowBit(aForm.clbRanges->item(row)) == aBit) return aForm.clbRanges->item(row);
  return nullptr;
}

TEST(UnicodeRangeForm, UncheckingARowClearsOnlyItsBit) {
  test::EnsureApplication();
  for (const bool sorted : {false, true}) {
    TUnicodeRangeForm form;
    form.OS2Version = 4;
    // Bit n is bit n % 32 of word n / 32: the first word holds bits 0 and 31, the second bit 32,
    // and the last 96 + 30 = 126.
    form.UnicodeRanges = {0x80000001u, 1u, 0u, 0x40000000u};
    form.Initialize(sorted);
    ASSERT_EQ(form.clbRanges->count(), 128);
    EXPECT_EQ(form.clbRanges->currentRow(), 0);
    QListWidgetItem* superscripts = RowOfBit(form, 32);
    ASSERT_NE(superscripts, nullptr);
    EXPECT_EQ(superscripts->text(), "Superscripts And Subscripts");
    EXPECT_EQ(superscripts->checkState(), Qt::Checked);
    EXPECT_EQ(RowOfBit(form, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(RowOfBit(form, 31)->checkState(), Qt::Checked);
    EXPECT_EQ(RowOfBit(form, 126)->checkState(), Qt::Checked);
    EXPECT_EQ(RowOfBit(form, 33)->checkState(), Qt::Unchecked);
    if (sorted) {
      for (int row = 1; row < 128; ++row)
        ASSERT_LE(form.clbRanges->item(row - 1)->text(), form.clbRanges->item(row)->text());
    }
    superscripts->setCheckState(Qt::Unchecked);
    RowOfBit(form, 70)->setCheckState(Qt::Checked);
    form.btnOK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Clearing bit 32 empties the second word, and bit 70 = 64 + 6 appears in the third. Bits 0,
    // 31 and 126 were not touched and must survive.
    EXPECT_EQ(form.UnicodeRanges, (TUnicodeRanges{0x80000001u, 0u, 1u << 6, 0x40000000u}));
  }
}

TEST(UnicodeRangeForm, VersionOneLeavesLaterBitsReserved) {
  test::EnsureApplication();
  TUnicodeRangeForm form;
  form.OS2Version = 1;
  form.Initialize(false);
  for (int bit : {57, 58, 70, 100, 127}) EXPECT_EQ(RowOfBit(form, bit)->text(), "Reserved for Unicode SubRanges") << bit;
  EXPECT_NE(RowOfBit(form, 0)->text(), "Reserved for Unicode SubRanges");
  EXPECT_EQ(form.windowTitle(), "Unicode Range Settings");
}

TEST(UnicodeRangeForm, EscapeAndCancelKeepTheBits) {
  test::EnsureApplication();
  TUnicodeRangeForm form;
  form.UnicodeRanges = {5u, 0u, 0u, 0u};
  form.Initialize(false);
  RowOfBit(form, 0)->setCheckState(Qt::Unchecked);
  // Queued before exec, which blocks; it fires once the form's event loop runs.
  QTimer::singleShot(0, &form, [&form] {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &escape);
  });
  EXPECT_EQ(form.exec(), QDialog::Rejected);
  // 5 is bits 0 and 2. Had the unticked row been stored, the first word would now be 4.
  EXPECT_EQ(form.UnicodeRanges, (TUnicodeRanges{5u, 0u, 0u, 0u}));
  // Set VF_GRAB_UNICODE_RANGE_FORM to a file name to see the dialog.
  if (const char* grab = std::getenv("VF_GRAB_UNICODE_RANGE_FORM")) {
    form.show();
    QApplication::processEvents();
    form.grab().save(grab);
  }
}

}  // namespace
}  // namespace vf
