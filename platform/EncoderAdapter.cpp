/*
 * Parses an encoder's "-encoders" listing into a set of encoder names and keeps, for each encoder
 * path, the list got by running that encoder. ProbeEncoders serialises every caller on one
 * process-wide mutex. It answers from an in-memory map first. On a miss it goes through
 * CachedEncoderList with the default cache file, whose callback runs the encoder and hands its
 * standard output to ParseEncoderList.
 */
#include "platform/EncoderAdapter.h"

#include <map>
#include <mutex>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "platform/ChildRuns.h"
#include "platform/EncoderCache.h"

namespace tarnick {

// Lines are skipped until one whose first word is all dashes. After that, each line's second word
// is taken as a name, so " V..... libx264 H.264" yields "libx264", and a line with one word adds
// nothing.
EncoderList ParseEncoderList(std::string_view text) {
  EncoderList list;
  bool body = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    std::size_t a = line.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) continue;
    std::size_t b = line.find_first_of(" \t\r", a);
    std::string_view first = line.substr(a, b == std::string_view::npos ? line.npos : b - a);
    if (!body) {
      body = first.find_first_not_of('-') == std::string_view::npos;
      continue;
    }
    if (b == std::string_view::npos) continue;
    std::size_t c = line.find_first_not_of(" \t", b);
    if (c == std::string_view::npos) continue;
    std::size_t d = line.find_first_of(" \t\r", c);
    list.Names.emplace(line.substr(c, d == std::string_view::npos ? line.npos : d - c));
  }
  return list;
}

// The returned reference stays valid because std::map nodes never move and nothing here erases
// them. An empty list from a failed run is stored like any other.
const EncoderList& ProbeEncoders(const std::string& encoderPath) {
  // Asked from any thread (a program may run its batches apart).
  static std::mutex lock;
  static std::map<std::string, EncoderList> cache;
  std::lock_guard<std::mutex> hold(lock);
  if (auto it = cache.find(encoderPath); it != cache.end()) return it->second;
  EncoderList list = CachedEncoderList(encoderPath, DefaultEncoderCacheFile(), [&] {
    EncoderList asked;
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    SetChildCommand(p, encoderPath, {"-hide_banner", "-encoders"});
    p.start();
    // If the encoder does not start within 5 s or finish within 10 s, it is killed and the list
    // stays empty.
    if (p.waitForStarted(5000) && p.waitForFinished(10000))
      asked = ParseEncoderList(p.readAllStandardOutput().toStdString());
    else
      p.kill(), p.waitForFinished(1000);
    return asked;
  });
  return cache.emplace(encoderPath, std::move(list)).first->second;
}

}  // namespace tarnick
