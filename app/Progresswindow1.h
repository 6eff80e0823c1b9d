#pragma once

#include <QImage>
#include <QPointer>

#include <cstdint>
#include <string>

#include "controls/Dxfprogressbar.h"
#include "controls/Pcvfadebutton.h"
#include "engine/BatchJob.h"
#include "toolkit/AutoLabel.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FormDrag.h"
#include "toolkit/RectShape.h"
#include "toolkit/StretchImage.h"
#include "toolkit/Timer.h"
#include "toolkit/WinPanel.h"

namespace tarnick {

// Where the size poll reads the paths of the pass in progress (the main
// window's CurrentSource and CurrentOutput).
class IProgressSource {
 public:
  virtual ~IProgressSource() = default;
  virtual std::string CurrentSource() const = 0;
  virtual std::string CurrentOutput() const = 0;
};

// Ends the batch in progress; the cancel button calls it.
class IBatchCanceller {
 public:
  virtual ~IBatchCanceller() = default;
  // True when the running conversion is being ended; false when there was
  // none (it had ended already).
  virtual bool CancelBatch() = 0;
};

// "n KB -> m KB" with kilobytes of 1000 bytes, the remainder dropped; a size
// that could not be read (-1) shows as 0KB.
std::string SizeLabelText(std::int64_t sourceBytes, std::int64_t outputBytes);

// The progress window of one batch: borderless, on top, centred on the
// desktop, dragged by its surface. Its cancel button ends the batch through
// the canceller.
class TProgressForm1 : public TControl {
 public:
  TProgressForm1(IProgressSource& source, IFileOps& files, IBatchCanceller& canceller);
  ~TProgressForm1() override;

  TRectShape* Shape0;
  TRectShape* Shape1;
  TStretchImage* Image1;
  TAutoLabel* Label1;
  TAutoLabel* Label2;
  TdxfProgressBar* ProgressBar1;
  TWinPanel* Panel1;
  TPCVFadeButton* Button1;
  TTimer Timer1;

  // The sizes read by the last tick (-1: could not be read).
  std::int64_t SourceSize() const { return FSourceSize; }
  std::int64_t OutputSize() const { return FOutputSize; }

  void Timer1Timer();
  void Button1Click();

  // Places the window at the centre of its owner's screen (else the
  // primary one) and shows it.
  void ShowCentred();
  // The window it belongs to: the platform's transient parent, so it stays
  // with that window and has no taskbar entry of its own.
  void SetOwner(QWidget* owner) { FOwner = owner; }
  QWidget* Owner() const { return FOwner; }
  // Stays on top of other windows, or not (while a message box is shown,
  // which must not lie beneath it).
  void SetOnTop(bool on);
  bool OnTop() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
  // A beep and the message box, shown above this window.
  void Notify(const std::string& text);
  // The message box, shown above this window; the window is on top again
  // after it.
  void ShowMessageAbove(const std::string& text);
  int ShowBoxAbove(const MessageBoxCall& call);

  // Lets a close go through (at release); any other close is refused.
  void AllowClose() { FMayClose = true; }

  // The whole window as it looks now, children included.
  QImage Screenshot();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  IProgressSource& FSource;
  IFileOps& FFiles;
  IBatchCanceller& FCanceller;
  std::int64_t FSourceSize = 0;
  std::int64_t FOutputSize = 0;
  bool FMayClose = false;
  QPointer<QWidget> FOwner;
  TFormDrag FDrag;
};

// The progress window as a subscriber of a batch: one TProgressForm1 per
// batch, created when it starts and released when it ends; it keeps the
// paths of the pass in progress for the size poll.
class TProgressView : public IBatchEvents, public IProgressSource {
 public:
  TProgressView(IFileOps& files, IBatchCanceller& canceller);
  ~TProgressView() override;
  TProgressView(const TProgressView&) = delete;
  TProgressView& operator=(const TProgressView&) = delete;

  void BatchStarted(const BatchPlan& plan) override;
  void PassStarted(const PlannedPass& pass) override;
  void ConversionStarted(const PlannedPass& pass, const std::vector<std::string>& line,
                         const std::string& workFile) override;
  void PreviewReady(const PlannedPass& pass, const std::string& jpegPath) override;
  void Progress(const PlannedPass& pass, const RunProgress& progress) override;
  void PassEnded(const PlannedPass& pass, const PassResult& result) override;
  void BatchEnded(const BatchResult& result) override;

  std::string CurrentSource() const override { return FSource; }
  std::string CurrentOutput() const override { return FOutput; }

  // The window of the batch in progress, null between batches.
  TProgressForm1* Form() const { return FForm.data(); }
  // The main window that owns each progress window.
  void SetOwner(QWidget* owner) { FOwner = owner; }
  // Called whenever a window has been created, so tests can watch it.
  std::function<void(TProgressForm1*)> OnCreated;

 private:
  void Release();
  IFileOps& FFiles;
  IBatchCanceller& FCanceller;
  QPointer<TProgressForm1> FForm;
  QPointer<QWidget> FOwner;
  std::string FSource, FOutput;
  int FFileCount = 0;
};

// The share of a batch done, 0 to 100: the files before this one and the
// part of this file's passes the encoder has done.
int BatchPercent(const PlannedPass& pass, int fileCount, const RunProgress& progress);

}  // namespace tarnick
