/*
 * Tests the progress window of a conversion batch and the view that owns it, with fakes in place
 * of its collaborators. Paths answers which source and output are current, Sizes answers file
 * sizes from a map, and Canceller records cancel requests and returns a set answer. The fixture
 * builds one TProgressForm1 from these three, and the form's timer polls the two sizes through
 * them into Label2 as SizeLabelText formats them. The later tests drive TProgressView through a
 * batch: BatchStarted makes the window, PassStarted fills and shows it, PreviewReady loads a
 * picture, and BatchEnded hides it and leaves its deletion to the event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

#include "app/Progresswindow1.h"
#include "support/NoFileOps.h"
#include "toolkit/Canvas.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Timer.h"

namespace tarnick {
namespace {

// Stands for the current pass: the form's size poll reads these two paths, so a test can change
// them between ticks.
struct Paths : IProgressSource {
  std::string source, output;
  std::string CurrentSource() const override { return source; }
  std::string CurrentOutput() const override { return output; }
};

// Sizes by path; a path not listed cannot be opened; "throw" fails.
struct Sizes : testsupport::NoFileOps {
  std::map<std::string, std::int64_t> size;
  bool Exists(const std::string& p) const override { return size.count(p) != 0; }
  std::int64_t FileSize(const std::string& p) const override {
    // Lets a test make the size read itself fail, as FailingTickKeepsTheLastText does through the
    // output path.
    if (p == "throw") throw std::runtime_error("unreadable");
    auto it = size.find(p);
    return it == size.end() ? -1 : it->second;
  }
};

// Counts each cancel request; answer is what CancelBatch reports, and false makes the form show
// its message box.
struct Canceller : IBatchCanceller {
  bool answer = true;
  int calls = 0;
  bool CancelBatch() override {
    ++calls;
    return answer;
  }
};

// Converts a toolkit colour to the QRgb a screenshot pixel holds, channel by channel, so colours
// compare directly with QImage::pixel.
QRgb Rgb(TColor c) {
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Members are built in declaration order, so the three fakes exist before form takes them and are
// destroyed after it.
class ProgressWindow : public ::testing::Test {
 protected:
  Paths paths;
  Sizes sizes;
  Canceller canceller;
  TProgressForm1 form{paths, sizes, canceller};
};

TEST(ProgressSizes, KilobytesOfThousandTruncated) {
  struct Case {
    std::int64_t source, output;
    const char* text;
  };
  // Each byte count is divided by 1000 with the remainder dropped: 1999 gives 1 and 123456789
  // gives 123456, while -1 shows as 0. The last two rows pass 2^31 and 2^32, so a count cut to 32
  // bits would show: 4294967296 / 1000 gives 4294967.
  const Case cases[] = {
      {0, 999, "0KB -> 0KB"},
      {1000, 1999, "1KB -> 1KB"},
      {-1, -1, "0KB -> 0KB"},  // cannot be opened
      {123456789, -1, "123456KB -> 0KB"},
      {2147483647, 2147483648LL, "2147483KB -> 2147483KB"},
      {5000000000LL, 4294967296LL, "5000000KB -> 4294967KB"},  // past 32 bits
  };
  for (const Case& c : cases) EXPECT_EQ(SizeLabelText(c.source, c.output), c.text);
}

// Checks the fixed layout: a 401 x 72 frameless window kept above others, the cancel button
// filling its 20 x 20 panel at the top right, the labels' starting texts and fonts, and a 1000 ms
// timer that is built switched off.
TEST_F(ProgressWindow, BorderlessOnTopWindowOfTheLayout) {
  EXPECT_EQ(form.size(), QSize(401, 72));
  EXPECT_TRUE(form.isWindow());
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form.Image1->geometry(), QRect(6, 6, 80, 60));
  EXPECT_EQ(form.ProgressBar1->geometry(), QRect(92, 48, 300, 15));
  EXPECT_EQ(form.Panel1->geometry(), QRect(376, 4, 20, 20));
  EXPECT_EQ(form.Button1->parentWidget(), form.Panel1);
  EXPECT_EQ(form.Button1->geometry(), QRect(0, 0, 20, 20));
  EXPECT_EQ(form.Label1->pos(), QPoint(96, 20));
  EXPECT_EQ(form.Label2->pos(), QPoint(96, 32));
  EXPECT_EQ(form.Label1->Caption(), "***.*** -> ***.***");
  EXPECT_EQ(form.Label2->Caption(), "0KB -> 0KB");
  EXPECT_EQ(form.Label1->Font().Name(), "Tahoma");
  EXPECT_EQ(form.Label1->Font().Height(), -12);
  EXPECT_TRUE(form.Label1->Font().Bold());
  EXPECT_EQ(form.Label2->Font().Color(), TColor(0x464646));
  EXPECT_EQ(form.Button1->Caption(), "×");
  EXPECT_EQ(form.Button1->Hint(), " ｷｬﾝｾﾙ");
  EXPECT_EQ(form.Timer1.Interval(), 1000);
  EXPECT_FALSE(form.Timer1.Enabled());
}

// The outer shape covers up to x = 399, so the column at x = 400 shows the form's own black
// background. The inner shape's white outline runs from (5, 5) to (86, 66) around the image.
TEST_F(ProgressWindow, ShapesPaintTheFrameAndThePreviewStretches) {
  form.show();
  QImage shot = form.Screenshot();
  EXPECT_EQ(shot.pixel(0, 0), Rgb(clBlack));  // Shape0's outline
  EXPECT_EQ(shot.pixel(399, 71), Rgb(clBlack));
  EXPECT_EQ(shot.pixel(2, 2), Rgb(0xEBEBEB));    // Shape0's fill
  EXPECT_EQ(shot.pixel(400, 30), Rgb(clBlack));  // the form's own colour, right of Shape0
  EXPECT_EQ(shot.pixel(5, 5), Rgb(clWhite));     // Shape1's outline
  EXPECT_EQ(shot.pixel(86, 66), Rgb(clWhite));
  EXPECT_EQ(shot.pixel(40, 30), Rgb(clBlack));  // empty Image1 shows Shape1's fill

  // A 2 x 2 picture of four colours fills 80 x 60 in four blocks.
  QImage picture(2, 2, QImage::Format_RGB32);
  picture.setPixel(0, 0, qRgb(255, 0, 0));
  picture.setPixel(1, 0, qRgb(0, 255, 0));
  picture.setPixel(0, 1, qRgb(0, 0, 255));
  picture.setPixel(1, 1, qRgb(255, 255, 0));
  // A 2 x 2 picture stretched to 80 x 60 makes each source pixel a 40 x 30 block. The image's
  // corner pixels (6, 6) and (85, 65) therefore show its first and last source pixels.
  form.Image1->SetPicture(picture);
  shot = form.Screenshot();
  EXPECT_EQ(shot.pixel(6, 6), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(85, 6), qRgb(0, 255, 0));
  EXPECT_EQ(shot.pixel(6, 65), qRgb(0, 0, 255));
  EXPECT_EQ(shot.pixel(85, 65), qRgb(255, 255, 0));
  EXPECT_EQ(shot.pixel(86, 66), Rgb(clWhite));  // the frame stays

  // The labels paint their text on the light grey.
  int text = 0;
  // Scans Label1's rectangle for pixels of the text colour 0x464646; more than 20 of them means
  // glyphs were drawn, not only the grey fill.
  for (int x = form.Label1->x(); x < form.Label1->x() + form.Label1->width(); ++x)
    for (int y = 20; y < 20 + form.Label1->height(); ++y)
      if (shot.pixel(x, y) == Rgb(0x464646)) ++text;
  EXPECT_GT(text, 20);
}

// Where a font puts the ink of a text drawn at (0, 0).
std::vector<QPoint> Ink(const TFont& font, const std::string& text) {
  // Sizes the image by MeasureText, at least 1 x 1 so an empty text still makes a valid image. It
  // lists the non-white pixels as offsets from the text's top-left corner.
  const TSize extent = MeasureText(font, text);
  QImage img(std::max(1, extent.cx), std::max(1, extent.cy), QImage::Format_RGB32);
  img.fill(Qt::white);
  Canvas c(&img);
  c.Font = font;
  c.Font.SetColor(clBlack);
  // A clear brush leaves the white under the glyphs, so only the ink itself differs from white.
  c.Brush.Style = bsClear;
  c.TextOut(0, 0, text);
  std::vector<QPoint> ink;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != qRgb(255, 255, 255)) ink.push_back({x, y});
  return ink;
}

// Label2 stands 12 pixels below Label1, inside the height of its text: the
// underscore of a Japanese name lies in Label1's last row, and every pixel
// of both texts shows in the window.
TEST_F(ProgressWindow, NamesAndSizesShowWholeOneAboveTheOther) {
  const std::vector<std::string> names = {"変換_テスト.avi -> 変換_テスト.mp4",
                                          "a_b.avi -> a_b.mp4", "動画_.avi -> 動画_.mp4"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    form.Label1->SetCaption(name);
    form.Label2->SetCaption(SizeLabelText(123456789, 2000));
    form.show();
    const QImage shot = form.Screenshot();
    const QRgb text = Rgb(form.Label1->Font().Color());
    // Counts the label's ink pixels that the screenshot does not show in the text colour; zero
    // means nothing clips or covers that label's text.
    auto shows = [&](TAutoLabel* label) {
      int missing = 0;
      for (QPoint p : Ink(label->Font(), label->Caption()))
        missing += shot.pixel(label->pos() + p) != text;
      return missing;
    };
    EXPECT_EQ(shows(form.Label1), 0);
    EXPECT_EQ(shows(form.Label2), 0);
    // The first underscore: the ink "_" adds to what comes before it.
    const std::string head = name.substr(0, name.find('_'));
    const std::vector<QPoint> before = Ink(form.Label1->Font(), head);
    std::vector<QPoint> underscore;
    for (QPoint p : Ink(form.Label1->Font(), head + "_"))
      if (std::find(before.begin(), before.end(), p) == before.end()) underscore.push_back(p);
    ASSERT_GE(underscore.size(), 4u);
    for (QPoint p : underscore) {
      const QPoint at = form.Label1->pos() + p;
      EXPECT_EQ(shot.pixel(at), text) << at.x() << "," << at.y();
      // Under Label2's box, which no longer hides it.
      EXPECT_TRUE(form.Label2->geometry().contains(at)) << at.x() << "," << at.y();
    }
  }
}

// The window is placed at half the leftover width and height, rounded down: on an 800 x 800
// screen, (800 - 401) / 2 = 199 and (800 - 72) / 2 = 364.
TEST_F(ProgressWindow, ShownAtTheCentreOfTheDesktop) {
  form.ShowCentred();
  const QRect desktop = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(form.pos(), QPoint(desktop.x() + (desktop.width() - 401) / 2,
                               desktop.y() + (desktop.height() - 72) / 2));
}

TEST_F(ProgressWindow, SizePollEverySecondWhileOn) {
  // ManualTimers fires timers only through Advance, so the first tick lands exactly at 1000 ms; at
  // 999 ms Label2 still holds its starting text.
  ManualTimers clock;
  paths.source = "/v/a.avi";
  paths.output = "/out/a.mp4";
  sizes.size[paths.source] = 1999;
  form.Timer1.SetEnabled(true);
  ManualTimers::Advance(999);
  EXPECT_EQ(form.Label2->Caption(), "0KB -> 0KB");
  ManualTimers::Advance(1);
  EXPECT_EQ(form.Label2->Caption(), "1KB -> 0KB");  // output not there yet
  EXPECT_EQ(form.SourceSize(), 1999);
  // The output is not in the map yet, so its size is -1, which the label shows as 0KB.
  EXPECT_EQ(form.OutputSize(), -1);
  sizes.size[paths.output] = 3000000000LL;
  ManualTimers::Advance(1000);
  EXPECT_EQ(form.Label2->Caption(), "1KB -> 3000000KB");
  // With the timer off, no tick reads the new 5000-byte size, so the label keeps the last polled
  // text.
  form.Timer1.SetEnabled(false);
  sizes.size[paths.output] = 5000;
  ManualTimers::Advance(3000);
  EXPECT_EQ(form.Label2->Caption(), "1KB -> 3000000KB");
}

TEST_F(ProgressWindow, FailingTickKeepsTheLastText) {
  paths.source = "/v/a.avi";
  paths.output = "throw";
  sizes.size[paths.source] = 5000;
  // Calls the tick handler directly. A size read that throws leaves Label2 as it was, and the next
  // good tick writes again: 5000 bytes gives 5KB.
  form.Timer1Timer();
  EXPECT_EQ(form.Label2->Caption(), "0KB -> 0KB");
  paths.output = "/out/a.mp4";
  form.Timer1Timer();
  EXPECT_EQ(form.Label2->Caption(), "5KB -> 0KB");
}

TEST_F(ProgressWindow, CancelAnswersAndTheMessageWhenTheRunHadEnded) {
  DialogRecorder dialogs;
  form.show();
  // A real click on the button in its panel.
  QTest::mouseClick(form.Button1, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(canceller.calls, 1);
  EXPECT_TRUE(dialogs.Boxes.empty());
  EXPECT_TRUE(dialogs.Beeps.empty());

  // Nothing was running: the run had ended.
  canceller.answer = false;
  bool onTopDuringBox = true;
  // Installs a handler that records whether the form was on top while the box was up; the previous
  // handler is restored after the click.
  MessageBoxHandler recorder = SetMessageBoxHandler([&](const MessageBoxCall& call) {
    onTopDuringBox = form.OnTop();
    dialogs.Boxes.push_back(call);
    return IDOK;
  });
  // With answer false, the click shows one box holding the fixed message and one beep of type 0,
  // then the form is on top and visible again.
  form.Button1Click();
  SetMessageBoxHandler(recorder);
  EXPECT_FALSE(onTopDuringBox);  // the box is not hidden beneath the window
  EXPECT_TRUE(form.OnTop());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(canceller.calls, 2);
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Text, "変換を中止できませんでした。");
  EXPECT_EQ(dialogs.Beeps, std::vector<unsigned>{0});
}

// Shown, the window takes the keyboard on its cancel button: Escape, Return
// and Space each mean the cancel button.
TEST_F(ProgressWindow, EscapeReturnAndSpaceMeanTheCancelButton) {
  form.ShowCentred();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_EQ(QApplication::focusWidget(), form.Button1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_EQ(canceller.calls, 1);
  QTest::keyClick(form.Button1, Qt::Key_Return);
  EXPECT_EQ(canceller.calls, 2);
  QTest::keyClick(form.Button1, Qt::Key_Space);
  EXPECT_EQ(canceller.calls, 3);
  // Escape reaches the window wherever its focus is.
  form.setFocus();
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_EQ(canceller.calls, 4);
}

// A press on the surface drags the window; the bar and the button keep
// their presses.
TEST_F(ProgressWindow, DraggedByItsSurfaceOnly) {
  form.move(100, 100);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QWindow* window = form.windowHandle();
  const QPoint by(-30, 10);
  // Presses at from, moves by (-30, 10) and releases at the pointer's new screen point. It returns
  // how far the window moved: by means the press dragged it, and (0, 0) means a child kept the
  // press.
  auto drag = [&](QPoint from) {
    const QPoint start = form.pos();
    const QPoint target = window->mapToGlobal(from + by);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, from + by);
    // The pointer stays where it went, wherever the window is now.
    QTest::mouseRelease(window, Qt::LeftButton, {}, window->mapFromGlobal(target));
    return form.pos() - start;
  };
  const QPoint onLabel = form.Label1->geometry().center();
  EXPECT_EQ(drag(onLabel), by);
  EXPECT_EQ(drag(QPoint(40, 30)), by);  // the image
  EXPECT_EQ(drag(QPoint(200, 8)), by);  // the bare shape
  EXPECT_EQ(drag(form.ProgressBar1->geometry().center()), QPoint(0, 0));
  EXPECT_EQ(drag(form.Panel1->geometry().center()), QPoint(0, 0));
  EXPECT_EQ(canceller.calls, 0);  // the release fell outside the button
}

// close() reports false and the window stays shown until AllowClose is called.
TEST_F(ProgressWindow, RefusesToBeClosedUntilReleased) {
  form.show();
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  form.AllowClose();
  EXPECT_TRUE(form.close());
}

// Fills only the fields the view reads in these tests: the file index and the two paths.
PlannedPass Pass(int index, const std::string& source, const std::string& output) {
  PlannedPass p;
  p.FileIndex = index;
  p.Source = source;
  p.Output = output;
  return p;
}

// A second BatchStarted schedules the first form for deferred deletion; sendPostedEvents carries
// it out, which clears the QPointer and leaves one progress form among the top-level widgets.
TEST(ProgressView, OneWindowPerBatchReleasedAfterTheCurrentMessage) {
  Sizes sizes;
  Canceller canceller;
  TProgressView view(sizes, canceller);
  auto windows = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (dynamic_cast<TProgressForm1*>(w)) ++n;
    return n;
  };
  EXPECT_EQ(view.Form(), nullptr);
  BatchPlan plan;
  plan.FileCount = 3;
  view.BatchStarted(plan);
  QPointer<TProgressForm1> first = view.Form();
  ASSERT_TRUE(first);
  view.BatchStarted(plan);  // never more than one
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
  EXPECT_EQ(windows(), 1);

  // PassStarted shows the window, takes the bar's maximum from FileCount (3) and its position from
  // FileIndex (2), shows the file names without folders, and starts the poll timer.
  view.PassStarted(Pass(2, "/v/a.avi", "/out/a.mp4"));
  TProgressForm1* form = view.Form();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->ProgressBar1->Max(), 3);
  EXPECT_EQ(form->ProgressBar1->Position(), 2);
  EXPECT_EQ(form->Label1->Caption(), "a.avi -> a.mp4");
  EXPECT_TRUE(form->Timer1.Enabled());
  // The size poll reads the pass's paths.
  EXPECT_EQ(view.CurrentSource(), "/v/a.avi");
  EXPECT_EQ(view.CurrentOutput(), "/out/a.mp4");

  QPointer<TProgressForm1> second = form;
  // BatchEnded hides the form and stops its timer at once, but deletes it only through the event
  // loop, so the form stays usable while the current message is handled.
  view.BatchEnded(BatchResult{});
  EXPECT_EQ(view.Form(), nullptr);
  EXPECT_TRUE(second);  // still there while the current message is handled
  EXPECT_FALSE(second->isVisible());
  EXPECT_FALSE(second->Timer1.Enabled());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(second);
  EXPECT_EQ(windows(), 0);
}

TEST(ProgressView, PreviewFromJpegAndABrokenFileLeavesItClear) {
  Sizes sizes;
  Canceller canceller;
  TProgressView view(sizes, canceller);
  BatchPlan plan;
  plan.FileCount = 1;
  view.BatchStarted(plan);
  QTemporaryDir dir;
  const QString good = dir.filePath("good.jpg");
  QImage picture(160, 120, QImage::Format_RGB32);
  picture.fill(qRgb(200, 30, 30));
  ASSERT_TRUE(picture.save(good, "JPG"));
  const std::string bad = dir.filePath("bad.jpg").toStdString();
  std::ofstream(bad) << "not a jpeg";
  const PlannedPass pass = Pass(0, "/v/a.avi", "/out/a.mp4");

  // The JPEG loads at its own 160 x 120. The red channel inside the image is only required within
  // 8 of 200, because JPEG compression changes colours slightly.
  view.PreviewReady(pass, good.toStdString());
  EXPECT_EQ(view.Form()->Image1->Picture().size(), QSize(160, 120));
  const QImage shot = view.Form()->Screenshot();
  EXPECT_NEAR(qRed(shot.pixel(45, 35)), 200, 8);
  view.PassStarted(pass);  // a new pass starts without a picture
  EXPECT_TRUE(view.Form()->Image1->Picture().isNull());
  view.PreviewReady(pass, good.toStdString());
  // A file that is not a JPEG clears the picture already shown rather than keeping it.
  view.PreviewReady(pass, bad);
  EXPECT_TRUE(view.Form()->Image1->Picture().isNull());
  // Ends the batch and runs the deferred deletion so no form outlives the test.
  view.BatchEnded(BatchResult{});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace tarnick
