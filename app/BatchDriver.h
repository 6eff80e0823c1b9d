#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/Catalogue.h"
#include "app/Progresswindow1.h"
#include "engine/BatchSession.h"
#include "platform/DesktopSession.h"
#include "platform/EncoderRunner.h"
#include "platform/FileOps.h"

namespace tarnick {

// What the window says at the end of a batch ("%1": the output folder that
// could not be made, where the encoder was looked for).
namespace BatchText {
inline constexpr TText UnsupportedFiles = TARNICK_TEXT(
    "Batch", "Some files could not be converted. Please check the results in the output folder.");
inline constexpr TText UnknownError =
    TARNICK_TEXT("Batch", "An error of unknown cause occurred. The batch stops.");
inline constexpr TText OutputFolderNotMade =
    TARNICK_TEXT("Batch", "The output folder could not be created. The batch stops.\n%1");
inline constexpr TText EncoderNotStarted = TARNICK_TEXT(
    "Batch", "The encoder (ffmpeg) could not be started. The batch stops.\nLooked in: %1");
}  // namespace BatchText

// What the window hands over to start a batch.
struct BatchRequest {
  std::vector<std::string> Sources;
  ConversionSettings Settings;
  std::string EncoderFolder;  // looked in before PATH; empty: PATH only
};

// Runs the window's batches: one batch session with one job on the real
// encoder, and the progress window as its subscriber. The start returns at
// once; the main window is disabled from the start to the end, which the
// event loop reaches by the session's events. While a batch runs, the main
// window's title and the launcher entry show how far it is; a batch that
// ends while no window of the program is in front is told by a desktop
// notification.
class TBatchDriver : public IBatchEvents, public IBatchCanceller {
 public:
  TBatchDriver();
  ~TBatchDriver() override;
  TBatchDriver(const TBatchDriver&) = delete;
  TBatchDriver& operator=(const TBatchDriver&) = delete;

  // Starts a batch; false when one is running or the list is empty.
  bool Start(const BatchRequest& request);
  bool IsRunning() const { return FSession && FSession->Running(); }

  // Ends the batch in progress as the cancel button does, and starts no
  // further pass. For a program asked to quit.
  void Abort();

  // A termination request from outside (SIGTERM, SIGHUP, SIGINT) closes
  // `window` as its close button would, once any batch has ended, and ends
  // the program even when the window would stay.
  void QuitOnTerminationSignals(QWidget& window);
  void QuitNow();

  TProgressView& View() { return *FView; }
  // The desktop beyond the windows; `desktop` replaces the session bus's
  // (tests), null restores it.
  IDesktopSession& Desktop() { return *FDesktop; }
  void SetDesktop(IDesktopSession* desktop) { FDesktop = desktop ? desktop : FOwnDesktop.get(); }
  // Whether a window of the program is in front (has the keyboard);
  // default the platform's answer.
  std::function<bool()> InFront;
  // The main window, disabled while a batch runs.
  void SetMainWindow(QWidget* window) { FMain = window; }
  // Further subscribers of every batch's events (tests).
  void Subscribe(IBatchEvents* events) { FSubscribers.push_back(events); }
  // Called after each batch with its result.
  std::function<void(const BatchResult&)> OnBatchEnded;
  // Opens the output folder the end message offers; unset: the desktop's
  // file manager shows it.
  std::function<void(const std::string& folder)> OpenFolder;
  // The last batch's files and counts, once it has ended.
  const SessionResult* LastResult() const { return FSession ? &FSession->Result() : nullptr; }

  // IBatchCanceller: the progress window's cancel button.
  bool CancelBatch() override;

  // IBatchEvents, passed on to the progress window and the subscribers.
  void BatchStarted(const BatchPlan& plan) override;
  void PassStarted(const PlannedPass& pass) override;
  void ConversionStarted(const PlannedPass& pass, const std::vector<std::string>& line,
                         const std::string& workFile) override;
  void PreviewReady(const PlannedPass& pass, const std::string& jpegPath) override;
  void Progress(const PlannedPass& pass, const RunProgress& progress) override;
  void PassEnded(const PlannedPass& pass, const PassResult& result) override;
  void BatchEnded(const BatchResult& result) override;

 private:
  void Notify(const std::string& text);
  // The end message when files were not converted: the sentence, the files
  // with their reasons, and the output folder to open.
  void TellNotConverted();
  template <typename F>
  void Each(F&& call);
  // The title and the launcher entry after a pass has ended.
  // The share done in the title and on the launcher: the passes ended, or
  // how far the encoder has come (0 to 1).
  void ShowProgress(std::optional<double> within = std::nullopt);
  // The title and the launcher entry as before the batch; the notification
  // of its end when the program is not in front.
  void TellEnd(bool inFront);

  FileOps FFiles;
  QtTimers FTimers;
  std::unique_ptr<IDesktopSession> FOwnDesktop;
  IDesktopSession* FDesktop = nullptr;
  // The batch's passes and files, and how many have ended.
  int FPassCount = 0, FPassesEnded = 0;
  int FFileCount = 0, FFilesEnded = 0;
  int FPercentShown = -1;
  QString FTitleBefore;
  std::unique_ptr<TProgressView> FView;
  // The batch in progress, or the last one, kept until the next starts: it
  // ended inside its own call.
  std::unique_ptr<BatchSession> FSession;
  std::vector<IBatchEvents*> FSubscribers;
  QPointer<QWidget> FMain;
  std::string FOutputFolder;  // of the batch in progress, or the last
  std::string FLogPath;
  // The main window's focused control when the batch disabled it.
  QPointer<QWidget> FFocusBefore;
  bool FQuitAfterBatch = false;
  bool FQuitHandled = false;
  QPointer<QWidget> FQuitWindow;
};

}  // namespace tarnick
