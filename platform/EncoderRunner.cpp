#include "platform/EncoderRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <functional>

#include "engine/CommandLine.h"
#include "engine/EncoderMessages.h"
#include "platform/ChildRuns.h"
#include "platform/EncoderAdapter.h"
#include "platform/EncoderLocator.h"
#include "platform/EncoderLog.h"
#include "platform/EncoderProgress.h"
#include "platform/PrivateFolder.h"
#include "platform/SourceProber.h"

namespace tarnick {

std::string EncoderLogPath(const std::string& name) {
  // The user's own cache folder, not a fixed name in the shared temporary
  // folder, where anyone could plant a link for the truncation to follow.
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  QDir dir(base + "/tarnick");
  if (base.isEmpty() || !dir.mkpath(".")) {
    // Without a usable home: one folder of this user's in the temporary
    // folder, the same for every run, so runs leave no trail of them. One
    // that is not this user's alone (planted) is passed over.
    const std::string own =
        QDir(QDir::tempPath()).filePath("tarnick-log-").toStdString() + std::to_string(::getuid());
    ::mkdir(own.c_str(), 0700);
    struct stat st {};
    if (::lstat(own.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 077) == 0) {
      dir.setPath(QString::fromStdString(own));
    } else {
      QTemporaryDir fallback(QDir(QDir::tempPath()).filePath("tarnick-log-XXXXXX"));
      fallback.setAutoRemove(false);
      dir.setPath(fallback.path());
    }
  }
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return dir.filePath(QString::fromStdString(name)).toStdString();
}

namespace {

// Of the logs matching `pattern` beside `oneLog`, the newest `keep` stay,
// and those `spared` says are in use are passed over; the older ones go.
void KeepNewestLogs(const std::string& oneLog, const QString& pattern, int keep,
                    const std::function<bool(const QFileInfo&)>& spared) {
  const QDir folder(QFileInfo(QString::fromStdString(oneLog)).absolutePath());
  int kept = 0;
  for (const QFileInfo& log : folder.entryInfoList({pattern}, QDir::Files, QDir::Time)) {
    if (spared(log)) continue;
    if (kept < keep)
      ++kept;
    else
      QFile::remove(log.absoluteFilePath());
  }
}

}  // namespace

std::string NewEncoderLogPath(const std::string& prefix, int keep) {
  // Two windows never write into one log.
  std::string path = EncoderLogPath(prefix + "-XXXXXX.log");
  const int fd = ::mkostemps(path.data(), 4, O_CLOEXEC);
  if (fd < 0) return std::string();
  ::close(fd);
  // Kept logs tell of failures; a few of the latest are enough.
  KeepNewestLogs(path, QString::fromStdString(prefix) + "-??????.log", keep - 1,
                 [&](const QFileInfo& log) {
                   return log.absoluteFilePath().toStdString() == path;  // the new one
                 });
  return path;
}

namespace {

// A run that could not be started, with the system's reason: "not found"
// would send a user looking for an encoder that is there.
RunOutcome NotStarted(const QProcess& p) {
  RunOutcome o;
  o.StartError = StartFailure(p);
  return o;
}

}  // namespace

void PruneConsoleLogs(int keep) {
  KeepNewestLogs(EncoderLogPath("cli-0.log"), "cli-*.log", keep, [](const QFileInfo& log) {
    // "cli-<pid>" or "cli-<pid>-<job>": the program that wrote it.
    bool number = false;
    const long pid = log.completeBaseName().mid(4).section('-', 0, 0).toLong(&number);
    if (!number || pid <= 0) return true;                              // not one of ours
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;  // still running
  });
}

// The handle of one run. The QProcess lives until its run has ended, even
// when the handle goes first.
class EncoderRunner::Process : public IEncoderProcess {
 public:
  Process(QProcess* process, std::vector<std::string> line)
      : process_(process), line_(std::move(line)) {}

  bool Terminate() override {
    if (!Running()) return false;
    QPointer<QProcess> p = process_;
    p->terminate();
    // ffmpeg closes its file on SIGTERM; one that does not end is killed.
    QTimer::singleShot(KillAfterMs, Qt::PreciseTimer, p.data(), [p] {
      if (p && p->state() != QProcess::NotRunning) p->kill();
    });
    return true;
  }
  // A run that has exited is not running, even before the event loop has
  // told QProcess: a cancel must not take a finished conversion for one it
  // stopped. The exit is looked at without reaping the child.
  bool Running() const override {
    if (!process_ || process_->state() == QProcess::NotRunning) return false;
#ifndef _WIN32
    const auto pid = static_cast<pid_t>(process_->processId());
    if (pid > 0) {
      siginfo_t info{};
      const int r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
      if (r == 0 && info.si_pid == pid) return false;
      if (r != 0 && errno == ECHILD) return false;
    }
#endif
    return true;
  }
  const std::vector<std::string>& CommandLine() const override {
    return line_;
  }

 private:
  QPointer<QProcess> process_;
  std::vector<std::string> line_;
};

EncoderRunner::EncoderRunner(std::string encoderFolder, std::string logPath, bool reportProgress)
    : encoderFolder_(std::move(encoderFolder)),
      logPath_(std::move(logPath)),
      reportProgress_(reportProgress),
      private_(std::make_unique<PrivateFolder>()) {
  if (logPath_.empty()) return;
  QFile log(QString::fromStdString(logPath_));
  if (log.open(QIODevice::WriteOnly | QIODevice::Truncate)) log.close();
}

EncoderRunner::~EncoderRunner() = default;

const EncoderLocation& EncoderRunner::Location() const {
  if (!location_) location_ = LocateEncoder(encoderFolder_);
  return *location_;
}

std::string EncoderRunner::PrivateFolderPath() const {
  return private_->Path();
}

QString EncoderRunner::PrivatePlace(const char* name) const {
  const std::string& folder = private_->Path();
  return QDir(folder.empty() ? QDir::tempPath() : QString::fromStdString(folder)).filePath(name);
}

std::string EncoderRunner::EncoderPath() const {
  return Location().Path;
}

std::string EncoderRunner::EncoderSearchText() const {
  return Location().SearchText;
}

namespace {

using EndRun = std::function<void(const RunOutcome&)>;

// A thumbnail run: its messages are not kept.
void StartThumbnailProcess(QProcess* p, const EndRun& end) {
  p->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(p, &QProcess::finished, p, [end](int code, QProcess::ExitStatus status) {
    end(RunOutcome(true, status == QProcess::NormalExit, code));
  });
  QObject::connect(p, &QProcess::errorOccurred, p, [p, end](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) end(NotStarted(*p));
  });
  p->start();
}

// The line that runs, as it would be typed into a shell, at the end of the
// log; where the run's own messages start.
std::uint64_t LogTheLine(const std::string& logPath, const std::vector<std::string>& line) {
  QFile log(QString::fromStdString(logPath));
  if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) return 0;
  log.write(QByteArray::fromStdString("$ " + ShellQuoted(line) + "\n"));
  return static_cast<std::uint64_t>(log.size());
}

// Whether the file system of `folder` has no room left worth the name.
bool FolderIsFull(const std::string& folder) {
  struct statvfs st {};
  return ::statvfs(folder.c_str(), &st) == 0 &&
         static_cast<unsigned long long>(st.f_bavail) * st.f_frsize < (64u << 10);
}

// Reads the encoder's messages line by line as they come for one that
// says its source is damaged.
class DamageWatch {
 public:
  void Feed(std::string_view bytes) {
    if (seen_) return;
    for (char c : bytes) {
      if (c != '\n' && c != '\r') {
        // A line longer than any message is not one.
        if (line_.size() < 4096) line_ += c;
        continue;
      }
      if (TellsDamagedSource(line_)) {
        seen_ = true;
        line_.clear();
        return;
      }
      line_.clear();
    }
  }
  bool Seen() const { return seen_; }

 private:
  std::string line_;
  bool seen_ = false;
};

}  // namespace

RunPlaces EncoderRunner::PlacesFor(const EncoderRun& run,
                                   std::shared_ptr<QTemporaryDir>& passLogDir) {
  RunPlaces places;
  if (run.Kind != EncoderRunKind::Conversion) return places;
  if (run.Passes == 2) {
    // Pass 1 starts a fresh statistics folder; the last pass drops it.
    if (run.Pass == 1 || !passLogDir_)
      passLogDir_ = std::make_shared<QTemporaryDir>(PrivatePlace(PassLogFolderTemplate));
    if (passLogDir_->isValid())
      places.PassLogPrefix = passLogDir_->filePath(PassLogName).toStdString();
    passLogDir = passLogDir_;
    if (run.Pass == run.Passes) passLogDir_.reset();
  }
  if (reportProgress_) {
    if (!progressDir_)
      progressDir_ = std::make_unique<QTemporaryDir>(PrivatePlace(ProgressFolderTemplate));
    if (progressDir_->isValid()) {
      places.ProgressPath = progressDir_->filePath(ProgressFileName).toStdString();
      QFile::remove(QString::fromStdString(places.ProgressPath));
    }
  }
  return places;
}

std::unique_ptr<IEncoderProcess> EncoderRunner::Start(const EncoderRun& run, Callbacks callbacks) {
  const std::string encoder = EncoderPath();
  auto* p = new QProcess;
  auto ended = std::make_shared<bool>(false);
  EndRun end = [p, ended, cb = callbacks.Ended](const RunOutcome& outcome) {
    if (*ended) return;
    *ended = true;
    p->deleteLater();
    if (cb) cb(outcome);
  };
  if (encoder.empty()) {
    // Reported from the event loop, like every end.
    QTimer::singleShot(0, p, [end] { end(RunOutcome{}); });
    return std::make_unique<Process>(nullptr, std::vector<std::string>{});
  }

  std::shared_ptr<QTemporaryDir> passLogDir;
  const RunPlaces places = PlacesFor(run, passLogDir);
  if (run.Kind == EncoderRunKind::Conversion && run.Passes == 2 && places.PassLogPrefix.empty()) {
    // Never an empty -passlogfile: ffmpeg would write its statistics into
    // the working folder under a name of its own.
    RunOutcome none;
    none.PlaceError = "the temporary folder " + QDir::tempPath().toStdString() +
                      " cannot hold the pass statistics" +
                      (passLogDir ? ": " + passLogDir->errorString().toStdString() : std::string());
    QTimer::singleShot(0, p, [end, none] { end(none); });
    return std::make_unique<Process>(nullptr, std::vector<std::string>{});
  }
  // The encoder writes into the file the program holds, where the system
  // gives the descriptors their names.
  EncoderRun held = run;
  if (held.OutputDescriptor >= 0 && ::access("/dev/fd", X_OK) != 0) held.OutputDescriptor = -1;
  const std::vector<std::string> args = BuildEncoderArguments(held, ProbeEncoders(encoder), places);
  std::vector<std::string> line{encoder};
  line.insert(line.end(), args.begin(), args.end());
  // Even a program killed outright must not leave its encoder running.
  SetChildCommand(
      *p, encoder, args,
      held.OutputDescriptor >= 0 ? std::vector<int>{held.OutputDescriptor} : std::vector<int>{});
  p->setStandardInputFile(QProcess::nullDevice());
  p->setStandardOutputFile(QProcess::nullDevice());
  auto handle = std::make_unique<Process>(p, line);
  if (run.Kind == EncoderRunKind::Conversion)
    StartConversionProcess(p, line, places, std::move(passLogDir), callbacks.Progress, end);
  else
    StartThumbnailProcess(p, end);
  return handle;
}

void EncoderRunner::StartConversionProcess(QProcess* p, const std::vector<std::string>& line,
                                           const RunPlaces& places,
                                           std::shared_ptr<QTemporaryDir> passLogDir,
                                           std::function<void(const RunProgress&)> progress,
                                           std::function<void(const RunOutcome&)> end) {
  const std::uint64_t logStart = LogTheLine(logPath_, line);
  // Standard error comes through a pipe, so the log keeps only its head and
  // tail however much the encoder writes.
  auto writer = std::make_shared<EncoderLogWriter>(logPath_);
  p->setReadChannel(QProcess::StandardError);
  std::shared_ptr<ProgressReport> report;
  if (!places.ProgressPath.empty()) report = std::make_shared<ProgressReport>(places.ProgressPath);
  auto damage = std::make_shared<DamageWatch>();
  auto drain = [p, writer, damage] {
    const QByteArray bytes = p->readAllStandardError();
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    writer->Add(text);
    damage->Feed(text);
  };
  QObject::connect(p, &QProcess::readyReadStandardError, p, drain);

  QTimer* poll = nullptr;
  // The source's length comes with the encoder's first messages: no probe
  // has to run before the encode.
  auto duration = std::make_shared<LogDuration>(logPath_, logStart);
  auto known = std::make_shared<std::optional<double>>();
  auto tell = [report, duration, known, progress = std::move(progress)] {
    if (!progress) return;
    RunProgress now;
    if (!duration->Done())
      if (auto d = duration->Poll()) *known = d;
    now.DurationSeconds = *known;
    report->Poll();
    now.EncodedSeconds = report->OutTimeSeconds();
    now.Fps = report->Fps();
    progress(now);
  };
  if (report) {
    poll = new QTimer(p);
    poll->setInterval(ProgressPollMs);
    QObject::connect(poll, &QTimer::timeout, p, [drain, tell] {
      drain();
      tell();
    });
  }

  const std::string logPath = logPath_;
  QObject::connect(p, &QProcess::finished, p,
                   [end, drain, writer, damage, logPath, logStart, passLogDir, poll, tell](
                       int code, QProcess::ExitStatus status) mutable {
                     drain();
                     writer->Finish();
                     if (poll) {
                       poll->stop();
                       tell();
                     }
                     RunOutcome o(true, status == QProcess::NormalExit, code);
                     o.LogPath = logPath;
                     o.LogStart = logStart;
                     if (o.NormalExit && code != 0)
                       o.LastWords = LastMeaningfulLine(ReadLogTail(logPath, logStart, 64 << 10));
                     // The encoder names only its statistics file; the cause
                     // is the folder that holds it.
                     if (code != 0 && passLogDir && passLogDir->isValid() &&
                         FolderIsFull(passLogDir->path().toStdString()))
                       o.LastWords = "the temporary folder " + QDir::tempPath().toStdString() +
                                     " is full: the pass statistics could not be written" +
                                     (o.LastWords.empty() ? "" : " (" + o.LastWords + ")");
                     o.SourceDamaged = damage->Seen();
                     passLogDir.reset();
                     end(o);
                   });
  QObject::connect(p, &QProcess::errorOccurred, p, [p, end, writer](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart) return;
    writer->Finish();
    end(NotStarted(*p));
  });
  p->start();
  if (poll) poll->start();
}

std::unique_ptr<IEncoderProcess> EncoderRunner::Probe(
    const std::string& source, std::function<void(const SourceProbe&)> done) {
  auto* p = new QProcess;
  auto ended = std::make_shared<bool>(false);
  auto end = [p, ended, done = std::move(done)](const SourceProbe& probe) {
    if (*ended) return;
    *ended = true;
    p->deleteLater();
    if (done) done(probe);
  };
  const std::string encoder = EncoderPath();
  if (!probe_) probe_ = LocateProbe(encoder);
  const std::string& probe = *probe_;
  if (encoder.empty()) {
    // Nothing to look with: the conversion's start tells the batch that
    // there is no encoder.
    QTimer::singleShot(0, p, [end] {
      SourceProbe unknown;
      unknown.Verdict = ProbeVerdict::Video;
      end(unknown);
    });
    return std::make_unique<Process>(nullptr, std::vector<std::string>{});
  }
  if (probe.empty()) {
    QTimer::singleShot(0, p, [end] {
      end(UnreadableSource("ffprobe was not found beside the encoder or on the PATH"));
    });
    return std::make_unique<Process>(nullptr, std::vector<std::string>{});
  }
  const std::vector<std::string> args = ProbeArguments(source);
  std::vector<std::string> line{probe};
  line.insert(line.end(), args.begin(), args.end());
  SetChildCommand(*p, probe, args);
  p->setStandardInputFile(QProcess::nullDevice());
  auto handle = std::make_unique<Process>(p, line);
  auto report = std::make_shared<QByteArray>();
  auto messages = std::make_shared<QByteArray>();
  auto tooLong = std::make_shared<bool>(false);
  QObject::connect(p, &QProcess::readyReadStandardOutput, p, [p, report, tooLong] {
    report->append(p->readAllStandardOutput());
    if (report->size() > ProbeReportLimit && !*tooLong) {
      *tooLong = true;
      p->kill();
    }
  });
  QObject::connect(p, &QProcess::readyReadStandardError, p, [p, messages] {
    messages->append(p->readAllStandardError());
    // Only the last line is told.
    if (messages->size() > 65536) messages->remove(0, messages->size() - 65536);
  });
  auto timedOut = std::make_shared<bool>(false);
  QTimer::singleShot(ProbeTimeoutMs, p, [p, timedOut] {
    if (p->state() == QProcess::NotRunning) return;
    *timedOut = true;
    p->kill();
  });
  QObject::connect(
      p, &QProcess::finished, p,
      [p, end, report, messages, tooLong, timedOut](int code, QProcess::ExitStatus status) {
        report->append(p->readAllStandardOutput());
        messages->append(p->readAllStandardError());
        if (*timedOut)
          end(UnreadableSource("ffprobe did not answer within " +
                               std::to_string(ProbeTimeoutMs / 1000) + " s"));
        else if (*tooLong)
          end(UnreadableSource("ffprobe's report is too long"));
        else if (status != QProcess::NormalExit || code != 0)
          end(FailedProbe(code, status != QProcess::NormalExit, *messages));
        else
          end(ReadProbeReport(*report));
      });
  QObject::connect(p, &QProcess::errorOccurred, p, [p, end](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart)
      end(UnreadableSource("ffprobe could not be started: " + StartFailure(*p)));
  });
  p->start();
  return handle;
}

std::shared_ptr<void> QtTimers::After(int milliseconds, std::function<void()> call) {
  // The timer goes with its handle.
  auto timer = std::make_shared<QTimer>();
  timer->setSingleShot(true);
  QObject::connect(timer.get(), &QTimer::timeout, [call = std::move(call)] { call(); });
  timer->start(milliseconds);
  return timer;
}

}  // namespace tarnick
