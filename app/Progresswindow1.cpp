#include "app/Progresswindow1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QWindow>
#include <algorithm>

#include "app/Catalogue.h"
#include "app/FormLoader.h"
#include "app/Progresswindow1Layout.h"
#include "engine/PathStyle.h"
#include "platform/JpegImage.h"
#include "toolkit/Accessible.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Hint.h"

namespace tarnick {

// ---------------------------------------------------------------------------

std::string SizeLabelText(std::int64_t sourceBytes, std::int64_t outputBytes) {
  // Truncating division: -1 (unreadable) shows as 0, as 999 does.
  return std::to_string(sourceBytes / 1000) + Tr(ProgressForm1Text::SizeBetween) +
         std::to_string(outputBytes / 1000) + Tr(ProgressForm1Text::SizeUnit);
}

TProgressForm1::TProgressForm1(IProgressSource& source, IFileOps& files, IBatchCanceller& canceller)
    : TControl(nullptr), FSource(source), FFiles(files), FCanceller(canceller) {
  // Not a child of the main window: the main window is disabled during the
  // batch, and a disabled parent would disable the cancel button too.
  // A tool window: no taskbar entry; its owner is made its transient parent
  // when it is shown.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromStdString(Tr(ProgressForm1Text::Title)));
  setFixedSize(401, 72);
  // Its title is the program's, as the main window's: a screen reader
  // tells the two apart by this.
  setAccessibleName(
      QString::fromStdString(Tr(TARNICK_TEXT("TProgressForm1", "Conversion progress"))));
  SetColor(clBlack);
  SetFont(LayoutFont(LayoutGothic, 12, clWindowText));
  SetParentFont(false);

  TFormLoader layout(*this);
  layout.Load(ProgressForm1Layout());
  Button1->OnClick = [this](TControl*) { Button1Click(); };
  // Its caption is a mark ("×"): its hint says what it does.
  Button1->setAccessibleName(AccessibleHintText(Button1->Hint()));
  // Escape means the cancel button, as in any dialog.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  QObject::connect(escape, &QShortcut::activated, this, [this] { Button1->PerformClick(); });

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
  bool stopped = false;
  try {
    stopped = FCanceller.CancelBatch();
  } catch (...) {
    stopped = false;
  }
  if (!stopped) Notify(Tr(ProgressForm1Text::CancelFailed));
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
  MessageBeep(0);
  ShowMessageAbove(text);
}

void TProgressForm1::ShowMessageAbove(const std::string& text) {
  // A window on top would hide the box; it goes back on top after it.
  QPointer<TProgressForm1> self(this);
  SetOnTop(false);
  ShowMessage(text);
  if (self) SetOnTop(true);
}

int TProgressForm1::ShowBoxAbove(const MessageBoxCall& call) {
  QPointer<TProgressForm1> self(this);
  SetOnTop(false);
  const int answer = MessageBox(call);
  if (self) SetOnTop(true);
  return answer;
}

void TProgressForm1::ShowCentred() {
  // Over the main window, on the screen it shows on; without one, the
  // primary screen.
  QScreen* screen = nullptr;
  if (FOwner) {
    const QWidget* main = FOwner->window();
    screen = QGuiApplication::screenAt(main->frameGeometry().center());
    if (!screen) screen = main->screen();
  }
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect desktop = screen->geometry();
    move(desktop.x() + (desktop.width() - width()) / 2,
         desktop.y() + (desktop.height() - height()) / 2);
  }
  if (FOwner && FOwner->window()->windowHandle()) {
    winId();
    windowHandle()->setTransientParent(FOwner->window()->windowHandle());
  }
  show();
  // The main window is disabled meanwhile: the keyboard comes here, on the
  // cancel button.
  activateWindow();
  Button1->setFocus();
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

TProgressView::TProgressView(IFileOps& files, IBatchCanceller& canceller)
    : FFiles(files), FCanceller(canceller) {}

TProgressView::~TProgressView() {
  delete FForm.data();
}

void TProgressView::BatchStarted(const BatchPlan& plan) {
  // Never more than one.
  Release();
  FSource.clear();
  FOutput.clear();
  FForm = new TProgressForm1(*this, FFiles, FCanceller);
  FForm->SetOwner(FOwner);
  if (OnCreated) OnCreated(FForm.data());
  FForm->ProgressBar1->SetMax(plan.FileCount);
  FForm->ProgressBar1->SetPosition(0);
  FFileCount = plan.FileCount;
  FForm->ShowCentred();
  FForm->Timer1.SetEnabled(true);
}

void TProgressView::PassStarted(const PlannedPass& pass) {
  FSource = pass.Source;
  FOutput = pass.Output;
  if (!FForm) return;
  FForm->ProgressBar1->SetPosition(pass.FileIndex);
  FForm->Label1->SetCaption(pass.Label(NativePathStyle));
  FForm->Image1->Clear();
  // A screen reader hears the bar as the file it stands for and its place.
  FForm->ProgressBar1->setAccessibleName(QString::fromStdString(
      Filled(Tr(TARNICK_TEXT("TProgressForm1", "%1 (file %2 of %3)")),
             {ExtractFileName(NativePathStyle, pass.Source), std::to_string(pass.FileIndex + 1),
              std::to_string(FFileCount)})));
  FForm->ProgressBar1->SetReadPercent(BatchPercent(pass, FFileCount, RunProgress{}));
}

int BatchPercent(const PlannedPass& pass, int fileCount, const RunProgress& progress) {
  if (fileCount <= 0) return 0;
  double file = 0;
  if (progress.DurationSeconds && progress.EncodedSeconds && *progress.DurationSeconds > 0)
    file = std::clamp(*progress.EncodedSeconds / *progress.DurationSeconds, 0.0, 1.0);
  const int passes = std::max(pass.Passes, 1);
  const double done = pass.FileIndex + (std::clamp(pass.Pass, 1, passes) - 1 + file) / passes;
  return std::clamp(int(done * 100 / fileCount), 0, 100);
}

void TProgressView::Progress(const PlannedPass& pass, const RunProgress& progress) {
  if (FForm) FForm->ProgressBar1->SetReadPercent(BatchPercent(pass, FFileCount, progress));
}

void TProgressView::ConversionStarted(const PlannedPass&, const std::vector<std::string>&,
                                      const std::string& workFile) {
  // The output grows under its work file's name until it is whole.
  FOutput = workFile;
}

void TProgressView::PassEnded(const PlannedPass& pass, const PassResult& result) {
  if (result.End == PassEnd::Done && pass.Pass == pass.Passes) FOutput = pass.Output;
}

void TProgressView::PreviewReady(const PlannedPass&, const std::string& jpegPath) {
  if (!FForm) return;
  // A preview that is no JPEG leaves the picture clear.
  const QImage picture = DecodeJpegFile(jpegPath, PreviewJpegLimits);
  if (picture.isNull())
    FForm->Image1->Clear();
  else
    FForm->Image1->SetPicture(picture);
}

void TProgressView::BatchEnded(const BatchResult&) {
  Release();
}

void TProgressView::Release() {
  if (!FForm) return;
  TProgressForm1* form = FForm.data();
  form->Timer1.SetEnabled(false);
  form->AllowClose();
  form->hide();
  form->deleteLater();
  FForm = nullptr;
}

}  // namespace tarnick
