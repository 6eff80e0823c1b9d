/*
 * Shows the program's state outside its windows over the session bus: launcher progress goes out
 * as a broadcast signal, notifications as a method call to the freedesktop notification service,
 * and folders open through Qt's desktop services. Both bus paths name the program by its desktop
 * entry id and return without sending when there is no session bus connection; neither waits for a
 * reply.
 */
#include "platform/DesktopSession.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace tarnick {

namespace {

QString EntryId() {
  return QString::fromUtf8(DesktopEntryId.data(), qsizetype(DesktopEntryId.size()));
}

}  // namespace

void DBusDesktopSession::LauncherProgress(std::optional<double> fraction, int count) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage update = QDBusMessage::createSignal(
      QStringLiteral("/jp/example/tarnick/Launcher"),
      QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
  QVariantMap properties;
  properties.insert(QStringLiteral("progress"), fraction.value_or(0.0));
  properties.insert(QStringLiteral("progress-visible"), fraction.has_value());
  properties.insert(QStringLiteral("count"), qint64(count));
  // The count shows only while the bar shows, so one call with no fraction hides both: fraction
  // 0.4 and count 3 show bar and count, while no fraction with count 3 shows neither.
  properties.insert(QStringLiteral("count-visible"), fraction.has_value() && count > 0);
  // The signal's arguments are the entry's application URI, ending in ".desktop", and the property
  // map.
  update << QStringLiteral("application://") + EntryId() + QStringLiteral(".desktop") << properties;
  bus.send(update);
}

void DBusDesktopSession::Notify(const std::string& summary, const std::string& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), EntryId());
  // Application name, no notification to replace, icon, summary, body, no
  // actions, hints, the server's own timeout.
  call << QStringLiteral("Tarnick") << 0u << EntryId() << QString::fromStdString(summary)
       << QString::fromStdString(body) << QStringList() << hints << -1;
  // send only queues the message; a missing service yields no error here.
  bus.send(call);
}

bool DBusDesktopSession::OpenFolder(const std::string& path) {
  // Paths are bytes; a name in no UTF-8 goes as the file system spells it.
  return QDesktopServices::openUrl(
      QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
}

}  // namespace tarnick
