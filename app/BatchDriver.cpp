#include "app/BatchDriver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <cmath>

#include "app/Catalogue.h"
#include "app/EndReport.h"
#include "engine/Exception.h"
#include "platform/EncoderLog.h"
#include "platform/QuitSignals.h"
#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"

namespace tarnick {

TBatchDriver::TBatchDriver()
    : FOwnDesktop(std::make_unique<DBusDesktopSession>()),
      FDesktop(FOwnDesktop.get()),
      FView(std::make_unique<TProgressView>(FFiles, *this)) {}

TBatchDriver::~TBatchDriver() {
  if (FQuitHandled) {
    InstallQuitSignalHandler(nullptr);
    EndMessageBoxes(false);
  }
  // Never leave an encoder behind: the session's job ends what still runs.
  FSession.reset();
}

void TBatchDriver::QuitOnTerminationSignals(QWidget& window) {
  FQuitWindow = &window;
  FQuitHandled = true;
  InstallQuitSignalHandler([this] {
    // A box left open would hold the program until someone pressed OK.
    EndMessageBoxes(true);
    if (IsRunning()) {
      FQuitAfterBatch = true;
      Abort();
    } else {
      QuitNow();
    }
  });
}

void TBatchDriver::QuitNow() {
  FQuitAfterBatch = false;
  if (FQuitWindow) FQuitWindow->close();
  QCoreApplication::quit();
}

bool TBatchDriver::Start(const BatchRequest& request) {
  if (IsRunning() || request.Sources.empty()) return false;  // one batch at a time
  FSession.reset();
  // The log, the preview and the pass statistics are this batch's alone.
  auto runner = std::make_unique<EncoderRunner>(request.EncoderFolder, NewEncoderLogPath("window"),
                                                /*reportProgress=*/true);
  FOutputFolder = request.Settings.OutputFolder;
  FLogPath = runner->LogPath();
  SessionInput input;
  input.Sources = request.Sources;
  input.Settings = request.Settings;
  input.ScratchFolder = runner->PrivateFolderPath();
  FSession = std::make_unique<BatchSession>(
      std::move(input),
      [&runner](int) {
        JobRunner job;
        job.LogPath = runner->LogPath();
        job.Runner = std::move(runner);
        return job;
      },
      FTimers, FFiles, NativePathStyle);
  FSession->Subscribe(*this);
  FSession->Start();
  return true;
}

bool TBatchDriver::CancelBatch() {
  return FSession && FSession->Cancel();
}

void TBatchDriver::Abort() {
  if (FSession) FSession->Stop();
}

template <typename F>
void TBatchDriver::Each(F&& call) {
  call(static_cast<IBatchEvents&>(*FView));
  for (IBatchEvents* s : FSubscribers) call(*s);
}

void TBatchDriver::BatchStarted(const BatchPlan& plan) {
  Each([&](IBatchEvents& e) { e.BatchStarted(plan); });
  if (FMain) {
    FFocusBefore = FMain->focusWidget();
    FMain->setEnabled(false);
    FTitleBefore = FMain->windowTitle();
  }
  FPassCount = static_cast<int>(plan.Passes.size());
  FFileCount = plan.FileCount;
  FPassesEnded = FFilesEnded = 0;
  ShowProgress();
}

void TBatchDriver::ShowProgress(std::optional<double> within) {
  const double done = within ? *within : FPassCount > 0 ? double(FPassesEnded) / FPassCount : 0.0;
  const int percent = static_cast<int>(std::floor(100 * done));
  // The encoder reports four times a second; the title and the launcher
  // change only with the percent.
  if (within && percent == FPercentShown) return;
  FPercentShown = percent;
  if (FMain)
    FMain->setWindowTitle(
        QString::fromStdString(Filled(Tr(TARNICK_TEXT("TBatchDriver", "%1% - %2")),
                                      {std::to_string(percent), FTitleBefore.toStdString()})));
  FDesktop->LauncherProgress(done, FFileCount - FFilesEnded);
}

void TBatchDriver::TellEnd(bool inFront) {
  if (FMain) FMain->setWindowTitle(FTitleBefore);
  FDesktop->LauncherProgress(std::nullopt, 0);
  // A user who is elsewhere learns of the end; one who is quitting does not
  // need to.
  if (inFront || FQuitAfterBatch || !FSession) return;
  const BatchCounts& c = FSession->Result().Counts;
  // Counted as the console counts them: a refused file and a path that
  // named nothing failed.
  const int failed = c.Failed + c.Refused + c.Missing;
  FDesktop->Notify(Tr(TARNICK_TEXT("TBatchDriver", "Conversion finished")),
                   Filled(Tr(TARNICK_TEXT("TBatchDriver", "%1 converted, %2 failed")),
                          {std::to_string(c.Converted), std::to_string(failed)}));
}

void TBatchDriver::PassStarted(const PlannedPass& pass) {
  Each([&](IBatchEvents& e) { e.PassStarted(pass); });
}

void TBatchDriver::ConversionStarted(const PlannedPass& pass, const std::vector<std::string>& line,
                                     const std::string& workFile) {
  Each([&](IBatchEvents& e) { e.ConversionStarted(pass, line, workFile); });
}

void TBatchDriver::PreviewReady(const PlannedPass& pass, const std::string& jpegPath) {
  Each([&](IBatchEvents& e) { e.PreviewReady(pass, jpegPath); });
}

void TBatchDriver::Progress(const PlannedPass& pass, const RunProgress& progress) {
  Each([&](IBatchEvents& e) { e.Progress(pass, progress); });
  // A long file moves the title too, not only its end.
  ShowProgress(BatchPercent(pass, FFileCount, progress) / 100.0);
}

void TBatchDriver::PassEnded(const PlannedPass& pass, const PassResult& result) {
  Each([&](IBatchEvents& e) { e.PassEnded(pass, result); });
  ++FPassesEnded;
  if (pass.Pass == pass.Passes) ++FFilesEnded;
  ShowProgress();
}

void TBatchDriver::Notify(const std::string& text) {
  if (QPointer<TProgressForm1> form = FView->Form())
    form->ShowMessageAbove(text);
  else
    ShowMessage(text);
}

void TBatchDriver::TellNotConverted() {
  const std::string list = NotConvertedList(FSession->Result(), NativePathStyle);
  // The log keeps the reasons too, also of files that never ran (it is
  // made again when the batch had dropped it).
  if (!list.empty() && !FLogPath.empty()) {
    EncoderLogWriter log(FLogPath);
    log.Add("\n" + Tr(BatchText::UnsupportedFiles) + "\n" + list + "\n");
    log.Finish();
  }
  MessageBoxCall call;
  call.Text = Tr(BatchText::UnsupportedFiles);
  call.Caption = ApplicationTitle();
  call.Flags = MB_OK;
  call.List = list;
  if (!FOutputFolder.empty())
    call.ActionButton = Tr(TARNICK_TEXT("Batch", "Open the output folder"));
  int answer = IDOK;
  if (QPointer<TProgressForm1> form = FView->Form())
    answer = form->ShowBoxAbove(call);
  else
    answer = MessageBox(call);
  if (answer != IDYES) return;
  if (OpenFolder)
    OpenFolder(FOutputFolder);
  else
    FDesktop->OpenFolder(FOutputFolder);
}

void TBatchDriver::BatchEnded(const BatchResult& result) {
  // Whether the user is here, before any box or the main window takes the
  // keyboard.
  const bool inFront = InFront ? InFront() : QApplication::activeWindow() != nullptr;
  // The end message and beeps come before the windows go back, in every
  // ending; a failure on the way must not keep the window disabled.
  try {
    // The desktop learns first: the end message waits for its OK.
    TellEnd(inFront);
    MessageBeep(0);
    switch (result.End) {
      case BatchEnd::EncoderMissing:
        // The system's reason, when it gave one, tells a missing encoder
        // from one that is there but could not run.
        Notify(Filled(Tr(BatchText::EncoderNotStarted), {FSession->EncoderSearchText()}) +
               (result.StartError.empty() ? "" : "\n" + result.StartError));
        break;
      case BatchEnd::NoOutputFolder:
        Notify(Filled(Tr(BatchText::OutputFolderNotMade), {result.OutputFolder}));
        break;
      case BatchEnd::Aborted:
        Notify(Tr(BatchText::UnknownError));
        break;
      default:
        if (FSession->Result().AnyNotConverted()) {
          TellNotConverted();
          MessageBeep(0);
        }
    }
  } catch (...) {
  }
  try {
    Each([&](IBatchEvents& e) { e.BatchEnded(result); });
  } catch (...) {
  }
  if (FMain) {
    FMain->setEnabled(true);
    // The keyboard goes back to the window it left for the cancel button,
    // on the control it was on (the start button it pressed).
    FMain->activateWindow();
    if (FFocusBefore && FFocusBefore->isEnabled() && FFocusBefore->isVisible())
      FFocusBefore->setFocus(Qt::OtherFocusReason);
  }
  // The session is done, but this is its call: it goes with the next batch.
  if (OnBatchEnded) OnBatchEnded(result);
  if (FQuitAfterBatch) {
    // After the handler that ended the batch has returned.
    if (FQuitWindow)
      QTimer::singleShot(0, FQuitWindow.data(), [this] { QuitNow(); });
    else
      QuitNow();
  }
}

}  // namespace tarnick
