#include "app/Progresswindow1.h"

#include <QCoreApplication>

#include <QDeadlineTimer>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "app/FormLoader.h"
#include "app/Progresswindow1Layout.h"
#include "platform/JpegImage.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Hint.h"

namespace tarnick {

// ---------------------------------------------------------------------------

std::string SizeLabelText(std::int64_t sourceBytes, std::int64_t outputBytes) {
  // Truncating division: -1 (unreadable) shows as 0, as 999 does.
  return std::to_string(sourceBytes / 1000) + std::string(ProgressForm1Text::SizeBetween) +
         std::to_string(outputBytes / 1000) + std::string(ProgressForm1Text::SizeUnit);
}

TProgressForm1::TProgressForm1(IProgressSource& source, IFileOps& files, IRunCanceller& canceller)
    : TControl(nullptr), FSource(source), FFiles(files), FCanceller(canceller) {
  // Not a child of the main window: the main window is disabled during the
  // batch, and a disabled parent would disable the cancel button too.
  // A tool window: no taskbar entry; its owner is made its transient parent
  // when it is shown.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(
      QString::fromUtf8(ProgressForm1Text::Title.data(), ProgressForm1Text::Title.size()));
  setFixedSize(401, 72);
  SetColor(clBlack);
  SetFont(LayoutFont(LayoutGothic, 12, clWindowText));
  SetParentFont(false);

  TFormLoader layout(*this);
  layout.Load(ProgressForm1Layout());
  Button1->OnClick = [this](TControl*) { Button1Click(); };

  Timer1.SetInterval(1000);
  Timer1.SetEnabled(false);
  Timer1.OnTimer = [this] { Timer1Timer(); };
}

TProgressForm1::~TProgressForm1() {
  Timer1.SetEnabled(false);
  Timer1.OnTimer = nullptr;
}

void TProgressForm1::Timer1Timer() {
  try {
    const std::int64_t source = FFiles.FileSize(FSource.CurrentSource());
    const std::int64_t output = FFiles.FileSize(FSource.CurrentOutput());
    FSourceSize = source;
    FOutputSize = output;
    Label2->SetCaption(SizeLabelText(source, output));
  } catch (...) {
    // A tick that fails leaves the last text; the next one tries again.
  }
}

void TProgressForm1::Button1Click() {
  // A second click before the runner has noticed the end of a run it
  // stopped must not turn the cancel into "not cancelled".
  if (FAnswer == CancelAnswer::Cancelled) return;
  bool stopped = false;
  try {
    stopped = FCanceller.TerminateConversion();
  } catch (...) {
    stopped = false;
  }
  FAnswer = stopped ? CancelAnswer::Cancelled : CancelAnswer::NotCancelled;
  if (!stopped) Notify(std::string(ProgressForm1Text::CancelFailed));
}

void TProgressForm1::SetOnTop(bool on) {
  if (on == OnTop()) return;
  const bool shown = isVisible();
  const QPoint at = pos();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);  // hides a shown window
  if (shown) {
    move(at);
    show();
  }
}

void TProgressForm1::Notify(const std::string& text) {
  QPointer<TProgressForm1> self(this);
  MessageBeep(0);
  SetOnTop(false);
  ShowMessage(text);
  if (self) SetOnTop(true);
}

void TProgressForm1::ShowCentred() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desktop = screen->geometry();
    move(desktop.x() + (desktop.width() - width()) / 2,
         desktop.y() + (desktop.height() - height()) / 2);
  }
  if (FOwner && FOwner->window()->windowHandle()) {
    winId();
    windowHandle()->setTransientParent(FOwner->window()->windowHandle());
  }
  show();
  // The runner blocks right after this (sleeps, waits): the first picture
  // must reach the screen now. Wait for the platform to expose the window
  // (bounded), let pending paints of every window happen once, then paint.
  QDeadlineTimer deadline(1000);
  while (windowHandle() && !windowHandle()->isExposed() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  repaint();
}

QImage TProgressForm1::Screenshot() {
  return grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The window's whole surface is its caption.
void TProgressForm1::mousePressEvent(QMouseEvent* e) {
  FDrag.MousePress(*this, e);
}

void TProgressForm1::mouseMoveEvent(QMouseEvent* e) {
  FDrag.MouseMove(*this, e);
}

void TProgressForm1::mouseReleaseEvent(QMouseEvent* e) {
  FDrag.MouseRelease(e);
}

void TProgressForm1::closeEvent(QCloseEvent* e) {
  // No close button: only the end of the batch takes the window away.
  if (FMayClose)
    e->accept();
  else
    e->ignore();
}

// ---------------------------------------------------------------------------

TProgressView::TProgressView(IProgressSource& source, IFileOps& files)
    : FSource(source), FFiles(files) {}

TProgressView::~TProgressView() {
  delete FForm.data();
}

void TProgressView::Create(IRunCanceller& canceller) {
  // Never more than one.
  if (FForm) Release();
  FLastAnswer = CancelAnswer::None;
  FForm = new TProgressForm1(FSource, FFiles, canceller);
  FForm->SetOwner(FOwner);
  if (OnCreated) OnCreated(FForm.data());
}

void TProgressView::Show() {
  if (FForm) FForm->ShowCentred();
}

void TProgressView::Release() {
  if (!FForm) return;
  TProgressForm1* form = FForm.data();
  FLastAnswer = form->Answer();
  form->Timer1.SetEnabled(false);
  form->AllowClose();
  form->hide();
  form->deleteLater();
  FForm = nullptr;
}

void TProgressView::SetProgressMax(int max) {
  if (FForm) FForm->ProgressBar1->SetMax(max);
}

void TProgressView::SetProgressPosition(int position) {
  if (FForm) FForm->ProgressBar1->SetPosition(position);
}

void TProgressView::SetLabel1(const std::string& text) {
  if (!FForm) return;
  FForm->Label1->SetCaption(text);
  // The steps that follow block: show the names now.
  FForm->repaint();
}

void TProgressView::ClearImage1() {
  if (FForm) FForm->Image1->Clear();
}

bool TProgressView::LoadImage1(const std::string& jpegPath) {
  if (!FForm) return false;
  const QImage picture = DecodeJpegFile(jpegPath, PreviewJpegLimits);
  if (picture.isNull()) {
    FForm->Image1->Clear();
    return false;
  }
  FForm->Image1->SetPicture(picture);
  FForm->repaint();
  return true;
}

void TProgressView::SetTimer1Enabled(bool on) {
  if (FForm) FForm->Timer1.SetEnabled(on);
}

void TProgressView::ResetCancelAnswer() {
  if (FForm) FForm->SetAnswer(CancelAnswer::None);
}

CancelAnswer TProgressView::GetCancelAnswer() const {
  return FForm ? FForm->Answer() : FLastAnswer;
}

}  // namespace tarnick
