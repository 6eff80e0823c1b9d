#include "platform/ChildRuns.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <memory>

#ifdef __linux__
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

namespace tarnick {
namespace {

#ifdef __linux__
// The argument vector, made before the fork: the child may not allocate.
struct RawCommand {
  std::vector<std::string> words;
  std::vector<char*> pointers;
  std::vector<int> inherited;  // descriptors the child keeps
};

// In the child only, between its start and exec: the program's own
// descriptors stay close-on-exec. The child may share the parent's memory
// until it execs (vfork), so nothing here may leave marks in it, the
// address checker's bookkeeping of its stack included.
#if defined(__SANITIZE_ADDRESS__)
__attribute__((no_sanitize_address))
#endif
void KeepOpenAcrossExec(const int* fds, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) ::fcntl(fds[i], F_SETFD, 0);
}

void EndWithParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The program may have died between the fork and the prctl.
  if (getppid() != parent) raise(SIGTERM);
}
#endif

}  // namespace

void EndWithProgram(QProcess& process) {
#ifdef __linux__
  const pid_t parent = getpid();
  process.setChildProcessModifier([parent] { EndWithParent(parent); });
#else
  (void)process;
#endif
}

void SetChildCommand(QProcess& process, const std::string& program,
                     const std::vector<std::string>& arguments, const std::vector<int>& inherited) {
  // The text forms name the run in Qt's own messages; on Linux they never
  // reach the child.
  QStringList shown;
  shown.reserve(static_cast<qsizetype>(arguments.size()));
  for (const std::string& a : arguments) shown << QFile::decodeName(a.c_str());
  process.setProgram(QFile::decodeName(program.c_str()));
  process.setArguments(shown);
#ifdef __linux__
  auto raw = std::make_shared<RawCommand>();
  raw->words.reserve(arguments.size() + 1);
  raw->words.push_back(program);
  raw->words.insert(raw->words.end(), arguments.begin(), arguments.end());
  for (std::string& w : raw->words) raw->pointers.push_back(w.data());
  raw->pointers.push_back(nullptr);
  const pid_t parent = getpid();
  // Runs in the child after its channels and folder are set up. When the
  // exec fails, QProcess's own exec fails the same way and reports it.
  raw->inherited = inherited;
  process.setChildProcessModifier([parent, raw] {
    EndWithParent(parent);
    KeepOpenAcrossExec(raw->inherited.data(), raw->inherited.size());
    execvp(raw->pointers[0], raw->pointers.data());
  });
#else
  (void)inherited;
  EndWithProgram(process);
#endif
}

std::string StartFailure(const QProcess& process) {
#ifdef __linux__
  // As many descriptors as a start takes: its three channels and Qt's own.
  int fds[8];
  int made = 0, error = 0;
  for (; made < 8; made += 2)
    if (::pipe2(fds + made, O_CLOEXEC) != 0) {
      error = errno;
      break;
    }
  for (int i = 0; i < made; ++i) ::close(fds[i]);
  if (error != 0) return std::strerror(error);
#endif
  const QString text = process.errorString();
  return text.isEmpty() ? std::string("no reason given") : text.toStdString();
}

}  // namespace tarnick
