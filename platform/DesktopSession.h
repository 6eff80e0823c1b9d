#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnick {

// The desktop entry the launcher and the notifications know the program by.
inline constexpr std::string_view DesktopEntryId = "jp.example.tarnick.Tarnick";

// What the desktop shows of the program beyond its windows.
class IDesktopSession {
 public:
  virtual ~IDesktopSession() = default;
  // The launcher entry's progress bar (0 to 1) and its count; nothing
  // takes both away.
  virtual void LauncherProgress(std::optional<double> fraction, int count) = 0;
  // A notification with its summary line and body, where a notification
  // service runs.
  virtual void Notify(const std::string& summary, const std::string& body) = 0;
  // Opens a folder in the desktop's file manager; false when none could.
  virtual bool OpenFolder(const std::string& path) = 0;
};

// The desktop of the session bus: the launcher entry signal of Unity
// (com.canonical.Unity.LauncherEntry, read by KDE's and GNOME's docks) and
// the freedesktop notification service. Nothing waits for an answer: a bus
// without the service leaves the call unanswered, and no bus at all leaves
// the desktop as it was.
class DBusDesktopSession : public IDesktopSession {
 public:
  void LauncherProgress(std::optional<double> fraction, int count) override;
  void Notify(const std::string& summary, const std::string& body) override;
  bool OpenFolder(const std::string& path) override;
};

}  // namespace tarnick
