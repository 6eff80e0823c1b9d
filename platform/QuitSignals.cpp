/*
 * Carries a quit signal from its handler to the Qt event loop through a socket pair: the handler
 * writes the signal number as one byte, and a notifier on the other end stores it as the last
 * signal and calls the stored function. Install makes the pair and the notifier before it sets the
 * signal actions, so the handler always has an open end to write to.
 */
#include "platform/QuitSignals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <memory>

namespace tarnick {

namespace {

// -1 until the first install with a function; a read end of -1 is what tells an install to make
// the pair.
int g_pipe[2] = {-1, -1};
int g_last = 0;
std::function<void()>& Handler() {
  static std::function<void()> handler;
  return handler;
}
std::unique_ptr<QSocketNotifier>& Notifier() {
  static std::unique_ptr<QSocketNotifier> notifier;
  return notifier;
}

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Only async-signal-safe work here: one byte into the pipe.
void OnSignal(int signal) {
  // The reader widens the byte back as unsigned, so SIGTERM (15) reads back as 15.
  const char byte = static_cast<char>(signal);
  ssize_t ignored = ::write(g_pipe[1], &byte, 1);
  (void)ignored;
}

void SetAction(void (*action)(int), bool brokenPipe) {
  struct sigaction sa {};
  sa.sa_handler = action;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART lets system calls that the signal interrupts resume instead of failing with EINTR.
  sa.sa_flags = SA_RESTART;
  for (int s : kSignals) ::sigaction(s, &sa, nullptr);
  // Back to defaults, SIGPIPE is ignored rather than defaulted, so a closed output makes the write
  // fail instead of ending the process.
  if (action == SIG_DFL) {
    sa.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &sa, nullptr);
  } else if (brokenPipe) {
    ::sigaction(SIGPIPE, &sa, nullptr);
  }
}

}  // namespace

int LastQuitSignal() {
  return g_last;
}

void InstallQuitSignalHandler(std::function<void()> onQuit, bool brokenPipe) {
  if (!onQuit) {
    SetAction(SIG_DFL, false);
    Notifier().reset();
    Handler() = nullptr;
    return;
  }
  Handler() = std::move(onQuit);
  // The pair and the notifier are made once and kept across installs; when the pair cannot be
  // made, the function is stored but no signal action changes.
  if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return;
  if (!Notifier()) {
    Notifier() = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(Notifier().get(), &QSocketNotifier::activated, [] {
      char buffer[16];
      // One read takes up to 16 queued bytes; only the first becomes the last signal, and the
      // function is called once for all of them.
      const ssize_t n = ::read(g_pipe[0], buffer, sizeof buffer);
      if (n > 0) g_last = static_cast<unsigned char>(buffer[0]);
      if (Handler()) Handler()();
    });
  }
  SetAction(&OnSignal, brokenPipe);
}

}  // namespace tarnick
