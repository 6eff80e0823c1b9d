// The program on a real X server (a private Xvfb), driven by real pointer
// and keyboard input through XTEST: grabs, enter and leave, window stacking
// and exposure as the offscreen platform does not have them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string gDisplay;
pid_t gXvfb = -1;
Display* gDpy = nullptr;

// A window may go between listing the tree and asking for its attributes
// (the hint closing, the progress window at the batch's end). Xlib's own
// handler would end the test process there and leave the program and the
// server running; such errors are ignored, and the call's result says the
// window is gone.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// Polls a condition until it holds or the deadline passes.
bool WaitFor(const std::function<bool()>& done, int ms) {
  const auto end = Clock::now() + milliseconds(ms);
  for (;;) {
    if (done()) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

// Starts Xvfb on a display number it picks itself. Empty when it cannot.
std::string StartXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return {};
  gXvfb = fork();
  if (gXvfb == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a crashed test
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    // Twice as wide as the screen the tests see: a screen can shrink to
    // 1024 x 768 and smaller and grow back (ResizeScreen).
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2048x768x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  const auto end = Clock::now() + milliseconds(15000);
  while (Clock::now() < end) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char c;
      ssize_t n = read(fds[0], &c, 1);
      if (n <= 0) break;
      if (c == '\n') break;
      number += c;
    }
    int status;
    if (waitpid(gXvfb, &status, WNOHANG) == gXvfb) {
      gXvfb = -1;
      break;
    }
  }
  close(fds[0]);
  if (number.empty()) return {};
  return ":" + number;
}

// Changes the screen's size as a monitor plugged in or out does (RandR): a
// mode of that size on the one output, the desktop as large. The modes are
// made on the test's own connection, which holds them while it lasts.
bool ResizeScreen(int w, int h) {
  const Window root = DefaultRootWindow(gDpy);
  XRRScreenResources* res = XRRGetScreenResources(gDpy, root);
  if (!res || res->noutput < 1) {
    if (res) XRRFreeScreenResources(res);
    return false;
  }
  RROutput output = res->outputs[0];
  XRROutputInfo* info = XRRGetOutputInfo(gDpy, res, output);
  const RRCrtc crtc = info ? info->crtc : 0;
  if (info) XRRFreeOutputInfo(info);
  RRMode mode = 0;
  for (int i = 0; i < res->nmode; ++i)
    if (int(res->modes[i].width) == w && int(res->modes[i].height) == h) mode = res->modes[i].id;
  if (!mode) {
    std::string name = std::to_string(w) + "x" + std::to_string(h);
    XRRModeInfo m{};
    m.width = unsigned(w);
    m.height = unsigned(h);
    m.hTotal = unsigned(w);
    m.vTotal = unsigned(h);
    m.name = name.data();
    m.nameLength = unsigned(name.size());
    mode = XRRCreateMode(gDpy, root, &m);
    XRRAddOutputMode(gDpy, output, mode);
  }
  int sw = 0, sh = 0;
  {
    XWindowAttributes a;
    XGetWindowAttributes(gDpy, root, &a);
    sw = a.width, sh = a.height;
  }
  // The desktop holds the output's picture at every step.
  const int mmw = w * 254 / 960, mmh = h * 254 / 960;
  if (w > sw || h > sh) XRRSetScreenSize(gDpy, root, std::max(w, sw), std::max(h, sh), mmw, mmh);
  const Status set =
      XRRSetCrtcConfig(gDpy, res, crtc, CurrentTime, 0, 0, mode, RR_Rotate_0, &output, 1);
  XRRSetScreenSize(gDpy, root, w, h, mmw, mmh);
  XSync(gDpy, False);
  XRRFreeScreenResources(res);
  XWindowAttributes a;
  XGetWindowAttributes(gDpy, root, &a);
  return set == RRSetConfigSuccess && a.width == w && a.height == h;
}

void StopProcess(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status;
  if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5000)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  pid = -1;
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& o, const Rgb& c) {
  return o << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

QImage Grab(int x, int y, int w, int h) {
  XImage* img =
      XGetImage(gDpy, DefaultRootWindow(gDpy), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  QImage out(w, h, QImage::Format_RGB32);
  if (!img) return {};
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      const unsigned long p = XGetPixel(img, xx, yy);
      out.setPixel(xx, yy, qRgb(int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)));
    }
  XDestroyImage(img);
  return out;
}

Rgb PixelAt(int x, int y) {
  const QImage i = Grab(x, y, 1, 1);
  if (i.isNull()) return {-1, -1, -1};
  const QRgb p = i.pixel(0, 0);
  return {qRed(p), qGreen(p), qBlue(p)};
}

// The whole screen, as large as it is now.
void Shot(const QString& name) {
  QDir().mkpath(TARNICK_ARTIFACT_DIR);
  XWindowAttributes root;
  XGetWindowAttributes(gDpy, DefaultRootWindow(gDpy), &root);
  Grab(0, 0, root.width, root.height).save(QString(TARNICK_ARTIFACT_DIR) + "/" + name);
}

void MoveTo(int x, int y) {
  XTestFakeMotionEvent(gDpy, -1, x, y, 0);
  XSync(gDpy, False);
}
void Button(bool down) {
  XTestFakeButtonEvent(gDpy, 1, down ? True : False, 0);
  XSync(gDpy, False);
}
void Click(int x, int y) {
  MoveTo(x, y);
  Button(true);
  Button(false);
}

// One key pressed and let go, with Control or Shift held when asked.
void Key(KeySym sym, KeySym modifier = NoSymbol) {
  const KeyCode mod = modifier == NoSymbol ? 0 : XKeysymToKeycode(gDpy, modifier);
  if (mod) XTestFakeKeyEvent(gDpy, mod, True, 0);
  const KeyCode code = XKeysymToKeycode(gDpy, sym);
  XTestFakeKeyEvent(gDpy, code, True, 0);
  XTestFakeKeyEvent(gDpy, code, False, 0);
  if (mod) XTestFakeKeyEvent(gDpy, mod, False, 0);
  XSync(gDpy, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

// Typed text of plain ASCII: a path, a quoted list of paths.
void Type(const std::string& text) {
  for (char ch : text) {
    const bool shifted = std::string("\"_:~!@#$%^&*()+{}|<>?").find(ch) != std::string::npos ||
                         (ch >= 'A' && ch <= 'Z');
    KeySym sym = NoSymbol;
    switch (ch) {
      case '/':
        sym = XK_slash;
        break;
      case '.':
        sym = XK_period;
        break;
      case ' ':
        sym = XK_space;
        break;
      case '-':
        sym = XK_minus;
        break;
      case '_':
        sym = XK_underscore;
        break;
      case '"':
        sym = XK_quotedbl;
        break;
      default:
        sym = XStringToKeysym(std::string(1, ch).c_str());
    }
    Key(sym, shifted ? XK_Shift_L : NoSymbol);
  }
}

struct TopLevel {
  Window id = 0;
  int x = 0, y = 0, w = 0, h = 0;
};

// The mapped top-level windows of the screen (no window manager: the
// program's windows are children of the root).
std::vector<TopLevel> TopLevels() {
  std::vector<TopLevel> out;
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(gDpy, DefaultRootWindow(gDpy), &root, &parent, &children, &n)) return out;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(gDpy, children[i], &a) || a.map_state != IsViewable) continue;
    out.push_back({children[i], a.x, a.y, a.width, a.height});
  }
  if (children) XFree(children);
  return out;
}

std::optional<TopLevel> WindowOfSize(int w, int h) {
  for (const TopLevel& t : TopLevels())
    if (t.w == w && t.h == h) return t;
  return std::nullopt;
}

// Whether the X keyboard focus is in this top-level window or below it.
bool HasKeyboard(const TopLevel& t) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(gDpy, &focus, &revert);
  while (focus != 0 && focus != PointerRoot) {
    if (focus == t.id) return true;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(gDpy, focus, &root, &parent, &children, &n)) return false;
    if (children) XFree(children);
    if (parent == root) return false;
    focus = parent;
  }
  return false;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// One run of the program with a program folder of its own.
class XScreenTest : public testing::Test {
 protected:
  QTemporaryDir dir;
  std::string folder = dir.path().toStdString();
  pid_t app = -1;
  TopLevel main;
  // Set in the program's environment.
  std::vector<std::pair<std::string, std::string>> env;
  bool resized = false;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    const std::string bin = TARNICK_BIN_DIR;
    ASSERT_EQ(std::system(("cp '" + bin + "/tarnick' '" + folder + "/tarnick'").c_str()), 0);
    WriteAll(folder + "/profile.txt", ReadAll(bin + "/profile.txt"));
    // The window's Japanese texts, found beside it as a portable copy's.
    WriteAll(folder + "/tarnick_ja.qm", ReadAll(bin + "/tarnick_ja.qm"));
    for (const char* name : {"/ffmpeg", "/ffprobe"})
      ASSERT_EQ(std::system(("cp '" + std::string(TARNICK_TEST_BIN_DIR) + "/ffmpeg' '" + folder +
                             name + "'")
                                .c_str()),
                0);
    QDir().mkpath(QString::fromStdString(folder + "/out"));
  }
  void TearDown() override {
    StopProcess(app);
    if (resized) ResizeScreen(1024, 768);
  }

  // The screen as a monitor of this size shows it; skips the test where
  // the server cannot change it.
  bool Resize(int w, int h) {
    resized = true;
    return ResizeScreen(w, h);
  }

  void WriteSettings(int videoKbps, int left = 20, int top = 20) {
    std::ostringstream s;
    s << "[SET]\nM_LEFT=" << left << "\nM_TOP=" << top << "\n[SET1]\nC0=1\nC1=15\nC2=" << videoKbps
      << "\nC3=3\nC4=64\nC5=1\n[SET2]\nC11=" << folder << "/out\nC12=0\nC13=1\nC14=1\n";
    WriteAll(folder + "/Tarnick.ini", s.str());
  }

  std::string Setting(const std::string& key) {
    std::istringstream in(ReadAll(folder + "/Tarnick.ini"));
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return {};
  }

  // Starts the program and waits for its main window and its first paint.
  void Launch(const std::vector<std::string>& args = {}) {
    app = fork();
    if (app == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      setenv("DISPLAY", gDisplay.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      setenv("FAKE_FFMPEG_LOG", (folder + "/encoder-runs.log").c_str(), 1);
      // The described Japanese window, whatever the caller's locale.
      unsetenv("LC_ALL");
      setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
      setenv("LANGUAGE", "ja", 1);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      if (chdir(folder.c_str()) != 0) _exit(126);
      std::vector<std::string> all{folder + "/tarnick"};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    ASSERT_GT(app, 0);
    std::optional<TopLevel> w;
    ASSERT_TRUE(WaitFor([&] { return (w = WindowOfSize(400, 570)).has_value(); }, 20000))
        << "the main window never showed";
    main = *w;
    // Painted: the white body inside the grey frame, where the window is
    // by then (a slow start maps it before it takes its place).
    ASSERT_TRUE(WaitFor(
        [&] {
          if (auto now = WindowOfSize(400, 570)) main = *now;
          return PixelAt(main.x + 3, main.y + 300) == Rgb{255, 255, 255};
        },
        10000));
  }

  // Screen position of a point of the main window.
  int X(int x) const { return main.x + x; }
  int Y(int y) const { return main.y + y; }

  bool Exited() {
    int status;
    if (app > 0 && waitpid(app, &status, WNOHANG) == app) {
      app = -1;
      return true;
    }
    return app <= 0;
  }

  // The "×" button of the title strip (Panel0 at 290, 2; the button at 84).
  void CloseByButton() {
    Click(X(290 + 84 + 10), Y(2 + 10));
    ASSERT_TRUE(WaitFor([&] { return Exited(); }, 10000)) << "the program did not end";
  }
};

// A dock matches the window to its launcher: the class is the desktop
// entry's StartupWMClass, and the window carries the entry's icon.
TEST_F(XScreenTest, WindowCarriesItsIconAndTheLaunchersClass) {
  WriteSettings(384);
  Launch();
  XClassHint hint{};
  ASSERT_NE(XGetClassHint(gDpy, main.id, &hint), 0);
  const std::string klass = hint.res_class ? hint.res_class : "";
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  const std::string entry =
      ReadAll(std::string(TARNICK_SOURCE_DIR) + "/data/jp.example.tarnick.Tarnick.desktop");
  EXPECT_NE(entry.find("\nStartupWMClass=" + klass + "\n"), std::string::npos) << klass;

  const Atom icon = XInternAtom(gDpy, "_NET_WM_ICON", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(gDpy, main.id, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data),
            Success);
  // Sizes, each as width, height and its pixels.
  std::vector<std::pair<long, long>> sizes;
  const auto* v = reinterpret_cast<const long*>(data);
  for (unsigned long i = 0; data && i + 2 <= count;) {
    const long w = v[i], h = v[i + 1];
    if (w <= 0 || h <= 0) break;
    sizes.emplace_back(w, h);
    i += 2 + static_cast<unsigned long>(w * h);
  }
  if (data) XFree(data);
  EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::make_pair(48L, 48L)), sizes.end())
      << sizes.size() << " sizes";
  CloseByButton();
}

TEST_F(XScreenTest, HeldStepButtonStopsWhenThePointerLeaves) {
  WriteSettings(411);
  Launch();
  // DigitBar2's up button: Panel5 (16, 196) + the bar (104, 8), 16 high.
  MoveTo(X(16 + 104 + 20), Y(196 + 8 + 8));
  Button(true);
  // Out sideways, never over the bar's middle: a move there would set the
  // value from the pointer's height, as a drag over the bar does.
  MoveTo(X(16 + 104 + 60), Y(196 + 8 + 8));
  MoveTo(900, 700);
  // Held far away: without the leave seen, 2 s of repeat add 17 steps.
  std::this_thread::sleep_for(milliseconds(2000));
  Shot("xscreen-digitbar-held-outside.png");
  Button(false);
  CloseByButton();
  EXPECT_EQ(Setting("C2"), "412");  // the one step of the press
}

TEST_F(XScreenTest, DisabledStartButtonDoesNotLightUp) {
  WriteSettings(384);
  Launch();
  // Button10 at Panel3 (6, 442) + (20, 72), 172 x 40; disabled with the list empty.
  const int bx = X(6 + 20), by = Y(442 + 72);
  MoveTo(X(200), Y(30 + 60));  // somewhere neutral first
  const QImage before = Grab(bx, by, 172, 40);
  MoveTo(bx + 86, by + 20);
  MoveTo(bx + 90, by + 22);
  int changed = 0;
  WaitFor(
      [&] {
        const QImage now = Grab(bx, by, 172, 40);
        changed = 0;
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < 172; ++x) changed += now.pixel(x, y) != before.pixel(x, y);
        return changed != 0;
      },
      1000);
  Shot("xscreen-disabled-start-hover.png");
  // A hint may open below the pointer; the button's own rows above it stay.
  const QImage now = Grab(bx, by, 172, 20);
  int changedTop = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 172; ++x) changedTop += now.pixel(x, y) != before.pixel(x, y);
  EXPECT_EQ(changedTop, 0);
  // Silver fill, grey border: the idle colours.
  EXPECT_EQ(PixelAt(bx + 5, by + 5), (Rgb{192, 192, 192}));
  EXPECT_EQ(PixelAt(bx, by + 20), (Rgb{128, 128, 128}));
}

TEST_F(XScreenTest, HintStaysWhenThePointerMovesOntoIt) {
  WriteSettings(384);
  Launch();
  // Over the drop panel (Panel1 (6, 30) + (6, 8), 374 x 120).
  MoveTo(X(30), Y(50));
  MoveTo(X(32), Y(52));
  std::optional<TopLevel> hint;
  auto findHint = [&] {
    for (const TopLevel& t : TopLevels())
      if (t.id != main.id && t.h < 60 && t.w < 400) return hint = t, true;
    return false;
  };
  ASSERT_TRUE(WaitFor(findHint, 3000)) << "no hint opened";
  Shot("xscreen-hint.png");
  // The pointer onto the hint, still over the panel beneath.
  MoveTo(hint->x + hint->w / 2, hint->y + hint->h / 2);
  int closedSamples = 0, samples = 0;
  const auto end = Clock::now() + milliseconds(1200);
  while (Clock::now() < end) {
    bool open = false;
    for (const TopLevel& t : TopLevels()) open |= t.id == hint->id;
    closedSamples += !open;
    ++samples;
    std::this_thread::sleep_for(milliseconds(20));
  }
  Shot("xscreen-hint-pointer-on-it.png");
  EXPECT_EQ(closedSamples, 0) << "closed in " << closedSamples << " of " << samples << " samples";
}

TEST_F(XScreenTest, WindowIsDraggedByItsSurface) {
  WriteSettings(384);
  Launch();
  ASSERT_EQ(main.x, 20);
  ASSERT_EQ(main.y, 20);
  // The title strip right of the title, left of the title buttons.
  MoveTo(X(230), Y(12));
  Button(true);
  for (int i = 1; i <= 10; ++i) MoveTo(X(230) + 10 * i, Y(12) + 5 * i);
  Button(false);
  std::optional<TopLevel> w;
  EXPECT_TRUE(
      WaitFor([&] { return (w = WindowOfSize(400, 570)) && w->x == 120 && w->y == 70; }, 5000))
      << "at " << (w ? w->x : -1) << "," << (w ? w->y : -1);
  Shot("xscreen-dragged.png");
  // A press on a panel does not move it.
  main = *w;
  MoveTo(X(200), Y(196 + 230));
  Button(true);
  MoveTo(X(200) + 50, Y(196 + 230) + 20);
  Button(false);
  MoveTo(X(200) + 60, Y(196 + 230) + 20);
  XSync(gDpy, False);
  w = WindowOfSize(400, 570);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->x, 120);
  EXPECT_EQ(w->y, 70);
}

TEST_F(XScreenTest, TrackBarThumbsFollowARealDrag) {
  WriteSettings(384);
  Launch();
  // TrackBar2 at Panel5 (16, 196) + (64, 200): the thumb of position 1 spans
  // x 59 to 69, y 8 to 27; position 4's centre is at x 219.
  MoveTo(X(80 + 64), Y(396 + 18));
  Button(true);
  for (int x = 64; x <= 219; x += 31) MoveTo(X(80 + x), Y(396 + 18));
  MoveTo(X(80 + 219), Y(396 + 18));
  Button(false);
  // TrackBar1 at (224, 8) of the panel: position 3's thumb tip at y 124,
  // the thumb x 8 to 37; dragged up to position 0 (tip at y 16).
  MoveTo(X(240 + 23), Y(204 + 124));
  Button(true);
  for (int y = 124; y >= 16; y -= 27) MoveTo(X(240 + 23), Y(204 + y));
  MoveTo(X(240 + 23), Y(204 + 16));
  Button(false);
  MoveTo(X(200), Y(30 + 60));
  // Both thumbs painted where they were let go: their bright tips.
  EXPECT_TRUE(WaitFor(
      [&] {
        return PixelAt(X(80 + 219), Y(396 + 8)) == Rgb{255, 255, 255} &&
               PixelAt(X(240 + 8), Y(204 + 16)) == Rgb{255, 255, 255};
      },
      5000));
  Shot("xscreen-trackbars-dragged.png");
  CloseByButton();
  EXPECT_EQ(Setting("C5"), "4");
  EXPECT_EQ(Setting("C3"), "0");
}

// Yellow caption pixels in a rectangle of the screen: the lit (hovered or
// focused) caption of a fade button.
int YellowIn(int x, int y, int w, int h) {
  const QImage i = Grab(x, y, w, h);
  int n = 0;
  for (int r = 0; r < i.height(); ++r)
    for (int c = 0; c < i.width(); ++c) n += (i.pixel(c, r) & 0xFFFFFF) == 0xFFFF00;
  return n;
}

// Presses Tab until the fade button in the rectangle shows the focus (its
// caption lit); false when thirty presses never get there.
bool TabUntilLit(int x, int y, int w, int h) {
  for (int tabs = 0; tabs < 30; ++tabs) {
    if (YellowIn(x, y, w, h) != 0) return true;
    Key(XK_Tab);
    std::this_thread::sleep_for(milliseconds(50));
  }
  return YellowIn(x, y, w, h) != 0;
}

// The whole task with the pointer parked off the window: Ctrl+O and the
// file chooser, Tab to the start button (its focus seen on screen), Return,
// the batch to its end, then Tab to "×" and Return.
TEST_F(XScreenTest, BatchByKeyboardAlone) {
  WriteSettings(384);
  const std::string a = folder + "/clip.avi", b = folder + "/second.avi";
  WriteAll(a, std::string(50000, 'v'));
  WriteAll(b, std::string(50000, 'v'));
  ::setenv("FAKE_FFMPEG_WRITE_MS", "1500", 1);
  Launch();
  ::unsetenv("FAKE_FFMPEG_WRITE_MS");
  MoveTo(1000, 750);
  Key(XK_o, XK_Control_L);
  std::optional<TopLevel> chooser;
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const TopLevel& t : TopLevels())
          if (t.id != main.id && t.w > 300 && t.h > 200) return chooser = t, true;
        return false;
      },
      10000))
      << "Ctrl+O opened no file chooser";
  std::this_thread::sleep_for(milliseconds(500));
  Shot("xscreen-keyboard-chooser.png");
  Type("\"" + a + "\" \"" + b + "\"");
  Key(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return !WindowOfSize(chooser->w, chooser->h).has_value(); }, 5000))
      << "the chooser stayed open";
  // Both files listed: the drop panel's grey gave way to the white list.
  ASSERT_TRUE(WaitFor(
      [&] {
        return PixelAt(X(6 + 300), Y(30 + 100)) == Rgb{255, 255, 255};
      },
      5000))
      << "the chosen files did not reach the list";
  // Tab until the start button shows the focus (Button10 at Panel3 + (20, 72)).
  const int bx = X(6 + 20), by = Y(442 + 72);
  const bool reached = TabUntilLit(bx, by, 172, 40);
  Shot("xscreen-keyboard-start-focused.png");
  ASSERT_TRUE(reached) << "Tab never reached the start button";
  Key(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return WindowOfSize(401, 72).has_value(); }, 5000))
      << "Return on the start button started nothing";
  Shot("xscreen-keyboard-progress.png");
  EXPECT_TRUE(WaitFor(
      [&] {
        return QFile::exists(QString::fromStdString(folder + "/out/clip.mp4")) &&
               QFile::exists(QString::fromStdString(folder + "/out/second.mp4")) &&
               !WindowOfSize(401, 72).has_value();
      },
      30000))
      << "the batch did not end with both outputs";
  // The keyboard is back in the main window: Tab to "×" (Panel0 (290, 2) +
  // (84, 0), 20 x 20) and Return closes it, saving the settings.
  const bool closeReached = TabUntilLit(X(290 + 84), Y(2), 20, 20);
  Shot("xscreen-keyboard-close-focused.png");
  ASSERT_TRUE(closeReached) << "Tab never reached the close button";
  Key(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return Exited(); }, 10000)) << "Return on × did not close";
  EXPECT_EQ(Setting("C2"), "384");
}

// After a message box closed by its key, the keyboard is back in the main
// window; in the progress window Escape cancels, leaving no output.
TEST_F(XScreenTest, KeyboardComesBackAfterABoxAndEscapeCancels) {
  WriteSettings(384);
  const std::string source = folder + "/clip.avi";
  WriteAll(source, std::string(50000, 'v'));
  ::setenv("FAKE_FFMPEG_WRITE_MS", "8000", 1);
  Launch({source});
  ::unsetenv("FAKE_FFMPEG_WRITE_MS");
  MoveTo(1000, 750);
  // The Memory Stick button (Panel3 + (198, 72)) finds no PSP here: a box.
  ASSERT_TRUE(TabUntilLit(X(6 + 198), Y(442 + 72), 172, 40)) << "Tab never reached the button";
  Key(XK_Return);
  std::optional<TopLevel> box;
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const TopLevel& t : TopLevels())
          if (t.id != main.id && t.h > 60 && t.w > 100) return box = t, true;
        return false;
      },
      5000))
      << "no message box";
  Shot("xscreen-keyboard-box.png");
  Key(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return !WindowOfSize(box->w, box->h).has_value(); }, 5000));
  // Shift+Tab lands on the start button: the window has the keyboard again.
  Key(XK_Tab, XK_Shift_L);
  const int bx = X(6 + 20), by = Y(442 + 72);
  EXPECT_TRUE(WaitFor([&] { return YellowIn(bx, by, 172, 40) != 0; }, 2000))
      << "the keyboard did not come back to the main window";
  Shot("xscreen-keyboard-after-box.png");
  Key(XK_Return);
  std::optional<TopLevel> progress;
  ASSERT_TRUE(WaitFor([&] { return (progress = WindowOfSize(401, 72)).has_value(); }, 5000))
      << "Return on the start button started nothing";
  // A slow machine shows the window before the keyboard reaches it.
  ASSERT_TRUE(WaitFor([&] { return HasKeyboard(*progress); }, 5000))
      << "the progress window never took the keyboard";
  Key(XK_Escape);
  EXPECT_TRUE(WaitFor([&] { return !WindowOfSize(401, 72).has_value(); }, 10000))
      << "Escape did not cancel";
  // The keyboard is back on the start button it pressed.
  EXPECT_TRUE(WaitFor([&] { return YellowIn(bx, by, 172, 40) != 0; }, 2000))
      << "the focus did not come back to the start button";
  Shot("xscreen-keyboard-cancelled.png");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "/out/clip.mp4")));
}

// Crossing the bare panel between two hinted controls, as a real pointer
// does, the next hint follows at once (short pause 0), not after 500 ms.
TEST_F(XScreenTest, NextHintAcrossBarePanelComesAtOnce) {
  WriteSettings(384);
  Launch();
  auto hintWindow = [&]() -> std::optional<TopLevel> {
    for (const TopLevel& t : TopLevels())
      if (t.id != main.id && t.h < 60 && t.w < 400) return t;
    return std::nullopt;
  };
  // DigitBar1 at Panel5 (16, 196) + (24, 8), 40 x 140; DigitBar2 at (104, 8).
  const int y = Y(196 + 8 + 70);
  MoveTo(X(16 + 44), y);
  MoveTo(X(16 + 45), y);
  std::optional<TopLevel> first;
  ASSERT_TRUE(WaitFor([&] { return (first = hintWindow()).has_value(); }, 3000)) << "no hint";
  for (int x = 16 + 64; x <= 16 + 124; x += 4) MoveTo(X(x), y);
  const auto arrived = Clock::now();
  std::optional<TopLevel> second;
  ASSERT_TRUE(WaitFor(
      [&] {
        second = hintWindow();
        return second && (second->w != first->w || second->x != first->x);
      },
      3000));
  const auto ms = std::chrono::duration_cast<milliseconds>(Clock::now() - arrived).count();
  Shot("xscreen-hint-next-control.png");
  EXPECT_LT(ms, 300) << "the next hint waited " << ms << " ms";
}

TEST_F(XScreenTest, BatchThroughTheStartButton) {
  WriteSettings(384);
  const std::string source = folder + "/clip.avi";
  WriteAll(source, std::string(50000, 'v'));
  // The encoder takes a while, so the progress window can be seen.
  ::setenv("FAKE_FFMPEG_WRITE_MS", "4000", 1);
  Launch({source});
  ::unsetenv("FAKE_FFMPEG_WRITE_MS");
  const int bx = X(6 + 20), by = Y(442 + 72);
  // Enabled now: a move over it lights it up (black border, yellow caption).
  MoveTo(bx + 86, by + 20);
  ASSERT_TRUE(WaitFor([&] { return PixelAt(bx, by + 20) == Rgb{0, 0, 0}; }, 3000));
  Button(true);
  Button(false);
  const auto pressed = Clock::now();
  // The progress window is painted in its own colours within 300 ms: the
  // light grey surface, the black outline.
  std::optional<TopLevel> p;
  bool painted = WaitFor(
      [&] {
        if (!p) p = WindowOfSize(401, 72);
        return p && PixelAt(p->x + 300, p->y + 8) == Rgb{235, 235, 235} &&
               PixelAt(p->x + 300, p->y) == Rgb{0, 0, 0};
      },
      300);
  const auto tookMs = std::chrono::duration_cast<milliseconds>(Clock::now() - pressed).count();
  Shot("xscreen-progress-first-paint.png");
  EXPECT_TRUE(painted) << "not painted " << tookMs << " ms after the press";
  ASSERT_TRUE(WaitFor([&] { return (p = WindowOfSize(401, 72)).has_value(); }, 5000));
  // The window is disabled under the pointer: the button goes out at once
  // (grey border, white caption), though no leave came.
  EXPECT_TRUE(WaitFor(
      [&] {
        return PixelAt(bx, by + 20) == Rgb{128, 128, 128};
      },
      300))
      << "the start button stayed lit in the disabled window";
  EXPECT_EQ(YellowIn(bx, by, 172, 40), 0);
  // No hint opens over the disabled window (DigitBar2's, " 動画のﾋﾞｯﾄﾚｰﾄ").
  MoveTo(X(16 + 104 + 20), Y(196 + 8 + 70));
  MoveTo(X(16 + 104 + 21), Y(196 + 8 + 71));
  std::this_thread::sleep_for(milliseconds(1200));
  Shot("xscreen-batch-no-hint.png");
  for (const TopLevel& t : TopLevels())
    EXPECT_FALSE(t.id != main.id && t.id != p->id && t.h < 60 && t.w < 400)
        << "a hint opened over the disabled window";
  // Owned by the main window.
  Window owner = 0;
  EXPECT_TRUE(XGetTransientForHint(gDpy, p->id, &owner));
  EXPECT_EQ(owner, main.id);
  // The batch ends: the output is there and the progress window gone.
  const std::string out = folder + "/out/clip.mp4";
  EXPECT_TRUE(WaitFor([&] { return QFile::exists(QString::fromStdString(out)); }, 30000));
  EXPECT_TRUE(WaitFor([&] { return !WindowOfSize(401, 72).has_value(); }, 30000));
  Shot("xscreen-after-batch.png");
  EXPECT_NE(ReadAll(folder + "/encoder-runs.log").find("clip.avi"), std::string::npos);
}

// A stored place off every screen brings the window into view, and the
// place saved at the end is the one it was shown at.
TEST_F(XScreenTest, AStoredPlaceOffEveryScreenComesIntoView) {
  struct Case {
    int left, top;
    int x, y;
  } cases[] = {{3000, 20, 624, 20}, {-1000, -800, 0, 0}};
  for (const Case& c : cases) {
    WriteSettings(384, c.left, c.top);
    Launch();
    std::optional<TopLevel> w;
    EXPECT_TRUE(
        WaitFor([&] { return (w = WindowOfSize(400, 570)) && w->x == c.x && w->y == c.y; }, 5000))
        << c.left << "," << c.top << " shown at " << (w ? w->x : -1) << "," << (w ? w->y : -1);
    if (c.left == 3000) Shot("xscreen-place-off-screen.png");
    main = *w;
    CloseByButton();
    EXPECT_EQ(Setting("M_LEFT"), std::to_string(c.x));
    EXPECT_EQ(Setting("M_TOP"), std::to_string(c.y));
  }
}

// The window on a second monitor comes over to the first when the second
// is unplugged (the desktop shrinks to the first).
TEST_F(XScreenTest, AWindowOnAMonitorUnpluggedComesBack) {
  if (!Resize(2048, 768)) GTEST_SKIP() << "the X server cannot change the screen's size";
  WriteSettings(384, 1300, 100);
  Launch();
  ASSERT_EQ(main.x, 1300);
  ASSERT_EQ(main.y, 100);
  ASSERT_TRUE(ResizeScreen(1024, 768));
  std::optional<TopLevel> w;
  EXPECT_TRUE(
      WaitFor([&] { return (w = WindowOfSize(400, 570)) && w->x == 624 && w->y == 100; }, 5000))
      << "at " << (w ? w->x : -1) << "," << (w ? w->y : -1);
  Shot("xscreen-unplugged-monitor.png");
  main = *w;
  CloseByButton();
  EXPECT_EQ(Setting("M_LEFT"), "624");
}

// On a 640 x 480 screen the window keeps its title strip on the screen;
// the keyboard's way to the start buttons brings them up into view, and
// back to the title buttons brings the window down again.
TEST_F(XScreenTest, OnASmallScreenTheKeyboardBringsTheStartButtonsIntoView) {
  if (!Resize(640, 480)) GTEST_SKIP() << "the X server cannot change the screen's size";
  WriteSettings(384);
  const std::string source = folder + "/clip.avi";
  WriteAll(source, std::string(50000, 'v'));
  Launch({source});
  ASSERT_EQ(main.y, 20);
  MoveTo(630, 470);
  Shot("xscreen-640x480.png");
  // Button10 at Panel3 (6, 442) + (20, 72), 172 x 40: below the screen.
  std::optional<TopLevel> w;
  auto lit = [&] {
    if (!(w = WindowOfSize(400, 570))) return false;
    const int top = w->y + 514, h = std::min(40, 480 - top);
    return h > 0 && YellowIn(X(26), top, 172, h) != 0;
  };
  bool reached = false;
  for (int tabs = 0; tabs < 30 && !reached; ++tabs) {
    Key(XK_Tab);
    reached = WaitFor(lit, 100);
  }
  Shot("xscreen-640x480-start-button.png");
  ASSERT_TRUE(reached) << "the start button never came into view";
  EXPECT_EQ(w->y, 480 - 562);  // the button and a little room above the screen's end
  // On to the title buttons: the title strip is back at the top.
  bool back = false;
  for (int tabs = 0; tabs < 30 && !back; ++tabs) {
    Key(XK_Tab);
    back = WaitFor([&] { return (w = WindowOfSize(400, 570)) && w->y == 0; }, 100);
  }
  EXPECT_TRUE(back) << "the title strip did not come back";
  Shot("xscreen-640x480-title-buttons.png");
}

// With the list empty the drop panel has the keyboard, shows it with a
// dotted frame, and Return opens the file chooser; in the folder field
// Alt+Down and F4 open the folder picker.
TEST_F(XScreenTest, KeysOpenTheChooserAndTheFolderPicker) {
  WriteSettings(384);
  Launch();
  MoveTo(1000, 750);
  // The drop panel at Panel1 (6, 30) + (6, 8): inside its bevel, at (3, 3),
  // the frame's dots turn its light grey dark.
  EXPECT_TRUE(WaitFor(
      [&] {
        return PixelAt(X(12 + 3), Y(38 + 3)) == (Rgb{20, 20, 20});
      },
      3000))
      << PixelAt(X(12 + 3), Y(38 + 3));
  Shot("xscreen-drop-panel-focus.png");
  auto dialog = [&]() -> std::optional<TopLevel> {
    for (const TopLevel& t : TopLevels())
      if (t.id != main.id && t.w > 300 && t.h > 200) return t;
    return std::nullopt;
  };
  auto opensAndCloses = [&](const char* shot) {
    std::optional<TopLevel> d;
    if (!WaitFor([&] { return (d = dialog()).has_value(); }, 10000)) return false;
    std::this_thread::sleep_for(milliseconds(300));
    Shot(shot);
    Key(XK_Escape);
    return WaitFor([&] { return !dialog().has_value(); }, 5000);
  };
  Key(XK_Return);
  EXPECT_TRUE(opensAndCloses("xscreen-drop-panel-return.png")) << "Return opened no chooser";
  // The folder field: Panel3 (6, 442) + (54, 8).
  Click(X(6 + 54 + 40), Y(442 + 8 + 9));
  Key(XK_F4);
  EXPECT_TRUE(opensAndCloses("xscreen-folder-f4.png")) << "F4 opened no folder picker";
  Key(XK_Down, XK_Alt_L);
  EXPECT_TRUE(opensAndCloses("xscreen-folder-alt-down.png")) << "Alt+Down opened no folder picker";
}

// A session bus of the test's own; dbus-daemon tells its address.
struct PrivateBus {
  pid_t pid = -1;
  std::string address;
  PrivateBus() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(fds[0]);
      const std::string print = "--print-address=" + std::to_string(fds[1]);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", print.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char c;
    const auto end = Clock::now() + milliseconds(10000);
    while (Clock::now() < end) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      address += c;
    }
    close(fds[0]);
  }
  ~PrivateBus() { StopProcess(pid); }
};

// The notification service as the desktop has it, on the test's session
// bus: every Notify call kept and answered with an id. It answers on a
// thread of its own, as the test runs no event loop.
class NotificationService : public QDBusVirtualObject {
 public:
  explicit NotificationService(const std::string& address)
      : FBus(QDBusConnection::connectToBus(QString::fromStdString(address), "notifications")) {
    moveToThread(&FThread);
    FThread.start();
    FServing = FBus.registerVirtualObject("/org/freedesktop/Notifications", this) &&
               FBus.registerService("org.freedesktop.Notifications");
  }
  ~NotificationService() override {
    FBus.unregisterService("org.freedesktop.Notifications");
    FBus.unregisterObject("/org/freedesktop/Notifications");
    QDBusConnection::disconnectFromBus("notifications");
    FThread.quit();
    FThread.wait();
  }
  bool Serving() const { return FServing; }
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    if (message.member() != QLatin1String("Notify")) return false;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FCalls.push_back(message.arguments());
    }
    bus.send(message.createReply(QVariant::fromValue(1u)));
    return true;
  }
  std::vector<QVariantList> Calls() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FCalls;
  }

 private:
  QThread FThread;
  QDBusConnection FBus;
  bool FServing = false;
  std::mutex FMutex;
  std::vector<QVariantList> FCalls;
};

// A child process ended with the test, however it ends.
struct Child {
  pid_t pid = -1;
  ~Child() { StopProcess(pid); }
};

// A batch that ends while the program is behind other windows is told by
// the desktop's notification service, with its counts; while it runs, the
// window's title and the launcher entry show its progress.
TEST_F(XScreenTest, ABatchEndingBehindOtherWindowsIsNotified) {
  if (std::system("command -v dbus-monitor >/dev/null") != 0) GTEST_SKIP() << "no dbus-monitor";
  PrivateBus bus;
  if (bus.address.empty()) GTEST_SKIP() << "no dbus-daemon to start a session bus";
  NotificationService notifications(bus.address);
  ASSERT_TRUE(notifications.Serving());
  // The launcher entry's signals, as a dock would read them.
  const std::string updates = folder + "/launcher.log";
  Child monitor;
  monitor.pid = fork();
  if (monitor.pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int out = open(updates.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    execlp("dbus-monitor", "dbus-monitor", "--address", bus.address.c_str(),
           "type='signal',interface='com.canonical.Unity.LauncherEntry'",
           static_cast<char*>(nullptr));
    _exit(127);
  }

  env = {{"DBUS_SESSION_BUS_ADDRESS", bus.address}};
  WriteSettings(384);
  std::vector<std::string> sources;
  for (const char* name : {"a.avi", "b.avi", "c.avi"}) {
    sources.push_back(folder + "/" + name);
    WriteAll(sources.back(), std::string(50000, 'v'));
  }
  ::setenv("FAKE_FFMPEG_WRITE_MS", "1500", 1);
  ::setenv("FAKE_FFMPEG_FAIL_NAME", "c.avi", 1);
  Launch(sources);
  ::unsetenv("FAKE_FFMPEG_WRITE_MS");
  ::unsetenv("FAKE_FFMPEG_FAIL_NAME");
  Click(X(26 + 86), Y(514 + 20));
  std::optional<TopLevel> p;
  ASSERT_TRUE(WaitFor(
      [&] {
        return (p = WindowOfSize(401, 72)) && PixelAt(p->x + 300, p->y + 8) == Rgb{235, 235, 235};
      },
      5000));
  // The title tells how far the batch is.
  const Atom name = XInternAtom(gDpy, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(gDpy, "UTF8_STRING", False);
  auto title = [&] {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(gDpy, main.id, name, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data)
      text.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return text;
  };
  std::string during;
  EXPECT_TRUE(WaitFor([&] { return (during = title()).find('%') != std::string::npos; }, 5000))
      << during;
  // The user turns to another program: the keyboard leaves this one.
  XSetInputFocus(gDpy, None, RevertToNone, CurrentTime);
  XSync(gDpy, False);
  Shot("xscreen-batch-behind.png");
  // At the end the notification comes first, then the end message (a file
  // failed), which waits for its OK.
  EXPECT_TRUE(WaitFor([&] { return !notifications.Calls().empty(); }, 30000)) << "no notification";
  EXPECT_TRUE(WaitFor([&] { return title() == "Tarnick"; }, 5000)) << title();
  // The end message's box over the progress window.
  WaitFor(
      [&] {
        for (const TopLevel& t : TopLevels())
          if (t.id != main.id && t.w != 401 && t.h > 60) return true;
        return false;
      },
      5000);
  std::this_thread::sleep_for(milliseconds(300));
  Shot("xscreen-batch-ended-behind.png");
  const std::vector<QVariantList> calls = notifications.Calls();
  if (!calls.empty()) {
    // Application, replaced id, icon, summary, body, actions, hints, timeout.
    const QVariantList& a = calls.front();
    ASSERT_EQ(a.size(), 8);
    EXPECT_EQ(a[0].toString(), "Tarnick");
    EXPECT_FALSE(a[3].toString().isEmpty());
    // Two converted, one failed, in that order whatever the language.
    EXPECT_TRUE(a[4].toString().contains(QRegularExpression("\\b2\\b\\D+\\b1\\b")))
        << a[4].toString().toStdString();
    const QVariantMap hints = qdbus_cast<QVariantMap>(a[6].value<QDBusArgument>());
    EXPECT_EQ(hints.value("desktop-entry").toString(), "jp.example.tarnick.Tarnick");
  }
  EXPECT_EQ(calls.size(), 1u);

  StopProcess(monitor.pid);
  // The launcher entry: the program's own, its bar shown part way while the
  // batch ran, and taken away at the end.
  const std::string log = ReadAll(updates);
  EXPECT_NE(log.find("application://jp.example.tarnick.Tarnick.desktop"), std::string::npos) << log;
  std::vector<std::string> shown;
  for (std::size_t at = log.find("\"progress-visible\""); at != std::string::npos;
       at = log.find("\"progress-visible\"", at + 1)) {
    const std::size_t value = log.find("boolean ", at);
    shown.push_back(log.substr(value + 8, log.find('\n', value) - value - 8));
  }
  ASSERT_FALSE(shown.empty()) << log;
  EXPECT_EQ(shown.front(), "true");
  EXPECT_EQ(shown.back(), "false");
  EXPECT_NE(log.find("double 0.333"), std::string::npos) << log;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  gDisplay = StartXvfb();
  if (gDisplay.empty() || !(gDpy = XOpenDisplay(gDisplay.c_str()))) {
    std::printf("SKIPPED: Xvfb could not be started here (is the xvfb package installed?)\n");
    pid_t x = gXvfb;
    StopProcess(x);
    return 77;
  }
  XSetErrorHandler(IgnoreXError);
  int ev, er, major, minor;
  if (!XTestQueryExtension(gDpy, &ev, &er, &major, &minor)) {
    std::printf("SKIPPED: the X server has no XTEST extension\n");
    XCloseDisplay(gDpy);
    StopProcess(gXvfb);
    return 77;
  }
  // The tests see a screen of 1024 x 768 (RandR; where it cannot be made
  // smaller the screen stays as wide as it started).
  ResizeScreen(1024, 768);
  // The session bus tests' own connection lives in the test process.
  QCoreApplication qt(argc, argv);
  const int rc = RUN_ALL_TESTS();
  XCloseDisplay(gDpy);
  StopProcess(gXvfb);
  return rc;
}
