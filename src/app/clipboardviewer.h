// Tells a window whenever the clipboard's content changes, so that its paste
// commands can follow. The owner must be a window; the viewer follows Qt's
// clipboard, which outlives re-created native windows, so nothing needs to be
// re-attached after a style change.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace vf {

class TqscClipboardViewer : public QObject {
  Q_OBJECT
public:
  using TNotifyEvent = std::function<void(TqscClipboardViewer* aSender)>;

  // Raises when aOwner is not a window.
  explicit TqscClipboardViewer(QWidget* aOwner);
  ~TqscClipboardViewer() override;

  bool Active() const { return FActive; }
  // True listens to the clipboard, false stops.
  void SetActive(bool aValue);
  void SetOnClipboardChanged(TNotifyEvent aEvent) { FOnClipboardChanged = std::move(aEvent); }

signals:
  void ClipboardChanged();

private:
  void Join();
  void Leave();
  void Changed();

  bool FActive = false;
  bool fJoined = false;
  TNotifyEvent FOnClipboardChanged;
};

// The folder picker: SelectSingleDirectory shows the folder dialog (with the
// title and start folder when given) and keeps the choice in fFolder.
class TSelectFolderEx {
public:
  bool SelectSingleDirectory(const std::string& aStartPath, const std::string& aTitle, QWidget* aParent = nullptr);
  std::string fFolder;
};

// The chosen folder in aPath when it exists; a chosen folder that no longer
// exists shows "The selected folder is not valid. Please try again." and gives
// false, as does cancelling.
bool SelectFolder(std::string& aPath, const std::string& aTitle, QWidget* aParent = nullptr);


class TFontLogger;
using TOnFontLoggerChanged = std::function<void(TFontLogger* aLogger)>;

// The main window's font log: it records nothing.
class TFontLogger {
public:
  void Log(const std::string&) {}
  const std::vector<std::string>& LogLines() const { return fLogLines; }

private:
  std::vector<std::string> fLogLines;
};

}  // namespace vf
