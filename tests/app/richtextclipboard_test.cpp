// Characters onto the shell's clipboard as rich text and plain text.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

#include <string>

#include "app/richtextclipboard.h"
#include "app/shellclipboard.h"
#include "shelltest.h"
#include "support/mapclipboard.h"

namespace vf {
namespace {

TEST(RichTextClipboard, TheClipboardHoldsRichAndPlainText) {
  test::EnsureShellApplication();
  TShellClipboard clipboard;
  CopyTextToClipboard(clipboard, "\u20AC and \u00E9", true, "DejaVu Sans", {TFontStyle::fsBold}, false, 12);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasFormat("text/rtf"));
  EXPECT_EQ(data->text().toStdString(), "\u20AC and \u00E9");
  const QByteArray rtf = data->data("text/rtf");
  EXPECT_EQ(std::string(rtf.constData(), static_cast<size_t>(rtf.size())),
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 DejaVu Sans;}}\r\n"
            "\\pard\\b\\f0\\fs24 \\u8364\\'3f and \\'e9}");
  // Without rich text only the text is there.
  CopyTextToClipboard(clipboard, "plain", false, "DejaVu Sans", {}, false, 12);
  data = QGuiApplication::clipboard()->mimeData();
  EXPECT_FALSE(data->hasFormat("text/rtf"));
  EXPECT_EQ(data->text().toStdString(), "plain");
  // A clipboard that cannot be had says so.
  test::TMapClipboard busy;
  busy.fOpenable = false;
  EXPECT_THROW(CopyTextToClipboard(busy, "x", true, "F", {}, false, 12), Exception);
}

}  // namespace
}  // namespace vf
