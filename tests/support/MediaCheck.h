// Test support for end-to-end conversion tests: makes short source clips with ffmpeg's lavfi
// and measures converted files with ffmpeg/ffprobe. Header-only, no Qt, no test framework.
//
// Every clip with a picture shows a white disk (round as displayed) on a dark grey background,
// a dark bar moving sideways, a noisy strip, a band of extra noise from 1.6 s to 2.4 s (an
// uneven load for rate control; not in the interlaced clips) and one full white flash for the
// first two frames at or after 1.0 s; some show 75 % colour bars near the top, in their own
// matrix.
// Every clip with sound carries a beep from exactly 1.0 s to 1.5 s and silence elsewhere.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace tarnick::testsupport::media {

// ---------------------------------------------------------------------------------------------
// Running programs

struct RunResult {
  int exitCode = -1;  // 128 + signal when killed by a signal
  bool timedOut = false;
  std::string out;
  std::string err;
  bool Ok() const { return exitCode == 0 && !timedOut; }
};

// Runs argv[0] (searched in PATH) without a shell; stdin is /dev/null.
inline RunResult Run(const std::vector<std::string>& argv, int timeoutSeconds) {
  RunResult result;
  if (argv.empty()) {
    result.err = "Run: empty argument list";
    return result;
  }
  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0) {
    result.err = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  if (pipe(errPipe) != 0) {
    result.err = std::string("pipe: ") + std::strerror(errno);
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  // Keep our pipe ends out of the child (and of other children spawned meanwhile).
  for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) fcntl(fd, F_SETFD, FD_CLOEXEC);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

  // The test process may block or ignore signals; the child should not inherit that.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t emptyMask;
  sigemptyset(&emptyMask);
  posix_spawnattr_setsigmask(&attr, &emptyMask);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  const int spawnError = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawnError != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    result.exitCode = 127;
    result.err = "cannot start " + argv[0] + ": " + std::strerror(spawnError);
    return result;
  }

  // Drain both pipes together so a chatty stderr cannot block the child.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(std::max(1, timeoutSeconds));
  auto killedAt = Clock::time_point();
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  char buffer[65536];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto now = Clock::now();
    int waitMs = 200;
    if (!result.timedOut) {
      if (now >= deadline) {
        kill(pid, SIGKILL);
        result.timedOut = true;
        killedAt = now;
      } else {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        waitMs = static_cast<int>(std::min<long long>(left.count() + 1, 1000));
      }
    } else if (now - killedAt > std::chrono::seconds(5)) {
      break;  // a grandchild may still hold the pipes
    }
    const int ready = poll(fds, 2, waitMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
  for (pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  // The child may outlive its pipes; keep honouring the deadline.
  int status = 0;
  while (true) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (!result.timedOut && Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      result.timedOut = true;
    }
    usleep(5000);
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exitCode = 128 + WTERMSIG(status);
  }
  return result;
}

// Overridable so a test can point at a specific build.
inline std::string FfmpegProgram() {
  const char* env = std::getenv("TARNICK_TEST_FFMPEG");
  return env && *env ? env : "ffmpeg";
}
inline std::string FfprobeProgram() {
  const char* env = std::getenv("TARNICK_TEST_FFPROBE");
  return env && *env ? env : "ffprobe";
}

namespace detail {

inline constexpr int kToolTimeoutSeconds = 120;

inline std::vector<std::string> FfmpegArgs(std::vector<std::string> rest) {
  std::vector<std::string> argv = {FfmpegProgram(), "-nostdin", "-hide_banner", "-v", "error"};
  argv.insert(argv.end(), rest.begin(), rest.end());
  return argv;
}

inline bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

inline std::string Tail(const std::string& s, size_t n = 600) {
  return s.size() <= n ? s : "..." + s.substr(s.size() - n);
}

inline std::string Describe(const RunResult& r) {
  std::ostringstream text;
  text << (r.timedOut ? "timed out" : "exit code " + std::to_string(r.exitCode));
  if (!r.err.empty()) text << ": " << Tail(r.err);
  return text.str();
}

inline std::string Fixed(double v, int decimals = 4) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Small value types

struct Rational {
  long long num = 0;
  long long den = 1;
  double Value() const {
    return den == 0 ? 0.0 : static_cast<double>(num) / static_cast<double>(den);
  }
  bool Valid() const { return num > 0 && den > 0; }
  std::string Text() const { return std::to_string(num) + "/" + std::to_string(den); }
  friend bool operator==(const Rational& a, const Rational& b) {
    return a.num * b.den == b.num * a.den;
  }
};

// Parses "30000/1001" or "32:27"; returns {0, 1} for "N/A", "0/0" and the like.
inline Rational ParseRational(const std::string& text) {
  const size_t sep = text.find_first_of("/:");
  if (sep == std::string::npos) return {};
  char* end = nullptr;
  const long long num = std::strtoll(text.c_str(), &end, 10);
  const long long den = std::strtoll(text.c_str() + sep + 1, &end, 10);
  if (num <= 0 || den <= 0) return {};
  return {num, den};
}

// ---------------------------------------------------------------------------------------------
// Source clips

enum class SourceKind {
  FourThree,            // 640x480, 30 fps, stereo 48 kHz
  Pal25,                // 384x288, 25 fps, stereo 48 kHz
  Wide1080p2997With51,  // 960x540 (16:9), 30000/1001 fps, 5.1 48 kHz
  Hd60,                 // 640x360, 60 fps
  Vertical,             // 360x640, 30 fps
  Film2398,             // 720x300 (2.4:1), 24000/1001 fps
  Vfr,                  // 480x360, 30 fps with irregularly dropped frames
  Mono8k,               // 320x240, 30 fps, mono 8 kHz
  NoAudio,              // 640x360, 30 fps, picture only
  AudioOnly,            // m4a, stereo 44.1 kHz
  Hevc10,               // 480x270, 30 fps, HEVC yuv420p10le
  Rotated,              // stored 640x360 with a 90 degree display rotation: shows 360x640
  TwoAudio,             // mkv, FLAC track 1 stereo 440 Hz, track 2 5.1 1000 Hz, neither default
  TwoSeconds,           // 640x360, 30 fps, exactly 2.0 s
  InterlacedDvd,        // 720x480 MPEG-2 + LPCM, top field first, SAR 32:27, 30000/1001, .vob
  StillPicture,         // a 640x480 JPEG
  TextFile,             // a .nfo text file
  TsRecording,          // TV recording: .ts, 640x360 H.264 60i top first, BT.709, AAC, at 600 s
  DvNtsc,               // .avi, 720x480 DV bottom first (the probe tells no order), SAR 8:9
  Pal50i,               // .mpg, 720x576 MPEG-2 50i top first, SAR 64:45 (16:9), MP2
  LateSound,            // 640x360, 30 fps; the sound track starts 0.5 s after the picture
  Pq10,                 // 480x270 HEVC 10-bit, HDR10 (PQ, BT.2020)
  CoverTrackFirst,      // .mp4: a one-frame MJPEG track first, then H.264 and AAC
  MjpegStream,          // a camera's raw MJPEG stream, 320x240, 25 fps, full range, no sound
  Surround71,           // .mkv, 640x360, 30 fps, FLAC 7.1 peaking at -3.1 dBFS
};

struct SourceInfo {
  SourceKind kind = SourceKind::TextFile;
  const char* name = "";
  const char* extension = "";  // with the dot
  int width = 0;               // stored size
  int height = 0;
  Rational frameRate{0, 1};  // nominal; {0, 1} without a moving picture
  bool hasPicture = true;    // a moving picture a converter should accept
  Rational sampleAspect{1, 1};
  int rotationDegrees = 0;  // display rotation as written with ffmpeg's "rotate" tag
  double durationSeconds = 3.0;
  int audioTracks = 1;
  int channels = 2;        // of the first audio track
  int sampleRate = 48000;  // of the first audio track
  double beepHz = 1000;    // of the first audio track
  bool variableFrameRate = false;
  bool interlaced = false;
  // 75 % colour bars near the top, in this matrix ("bt601", "bt709"); none when empty.
  const char* bars = "";
  bool hdr = false;              // PQ: tone-mapped, the bars left out
  double soundStartSeconds = 0;  // where the sound track starts; the beep stays at kBeepSeconds
  double beepAmplitude = 0;      // of each channel's beep; 0: 0.5, or 0.3 above two channels
};

inline double BeepAmplitude(const SourceInfo& info) {
  if (info.beepAmplitude > 0) return info.beepAmplitude;
  return info.channels > 2 ? 0.3 : 0.5;
}

inline constexpr double kFlashSeconds = 1.0;  // first flash frame is the first at or after this
inline constexpr double kBeepSeconds = 1.0;
inline constexpr double kBeepLengthSeconds = 0.5;
inline constexpr double kQuietSeconds = 0.5;  // a good time to look at the picture
inline constexpr int kBackgroundGrey = 64;    // full-range 8-bit grey of the background

// Picture layout, as fractions of the picture height (speed: picture widths per second).
inline constexpr double kDiskCenterY = 0.40;  // disk diameter is half the shorter side
inline constexpr double kBarTop = 0.69;       // dark bar moving sideways, clear of the rest
inline constexpr double kBarHeight = 0.10;
inline constexpr double kBarSpeed = 0.8;
inline constexpr double kStripTop = 0.83;  // noisy strip
inline constexpr double kStripHeight = 0.14;
inline constexpr double kBurstTop = 0.01;  // band of extra noise, only in the burst
inline constexpr double kBurstHeight = 0.12;
inline constexpr double kBurstStartSeconds = 1.6;
inline constexpr double kBurstEndSeconds = 2.4;
// The 75 % bars, left to right: white, yellow, cyan, green, magenta, red, blue.
inline constexpr int kBarColours[7][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191},
                                          {0, 191, 0},     {191, 0, 191}, {191, 0, 0},
                                          {0, 0, 191}};
// Their place, as fractions of the picture: each bar a tenth wide.
inline constexpr double kBarsLeft = 0.15;
inline constexpr double kBarsWidthEach = 0.10;
inline constexpr double kBarsTop = 0.03;
inline constexpr double kBarsHeight = 0.08;

inline const std::vector<SourceInfo>& AllSourceInfos() {
  using K = SourceKind;
  // clang-format off
  static const std::vector<SourceInfo> infos = {
      {.kind = K::FourThree, .name = "FourThree", .extension = ".mp4",
       .width = 640, .height = 480, .frameRate = {30, 1}},
      {.kind = K::Pal25, .name = "Pal25", .extension = ".mp4",
       .width = 384, .height = 288, .frameRate = {25, 1}},
      {.kind = K::Wide1080p2997With51, .name = "Wide1080p2997With51", .extension = ".mp4",
       .width = 960, .height = 540, .frameRate = {30000, 1001}, .channels = 6},
      {.kind = K::Hd60, .name = "Hd60", .extension = ".mp4",
       .width = 640, .height = 360, .frameRate = {60, 1}},
      {.kind = K::Vertical, .name = "Vertical", .extension = ".mp4",
       .width = 360, .height = 640, .frameRate = {30, 1}},
      {.kind = K::Film2398, .name = "Film2398", .extension = ".mp4",
       .width = 720, .height = 300, .frameRate = {24000, 1001}},
      {.kind = K::Vfr, .name = "Vfr", .extension = ".mp4",
       .width = 480, .height = 360, .frameRate = {30, 1}, .variableFrameRate = true},
      {.kind = K::Mono8k, .name = "Mono8k", .extension = ".mp4",
       .width = 320, .height = 240, .frameRate = {30, 1}, .channels = 1, .sampleRate = 8000},
      {.kind = K::NoAudio, .name = "NoAudio", .extension = ".mp4",
       .width = 640, .height = 360, .frameRate = {30, 1},
       .audioTracks = 0, .channels = 0, .sampleRate = 0, .beepHz = 0},
      {.kind = K::AudioOnly, .name = "AudioOnly", .extension = ".m4a",
       .hasPicture = false, .sampleAspect = {0, 1}, .sampleRate = 44100},
      {.kind = K::Hevc10, .name = "Hevc10", .extension = ".mp4",
       .width = 480, .height = 270, .frameRate = {30, 1}},
      {.kind = K::Rotated, .name = "Rotated", .extension = ".mp4",
       .width = 640, .height = 360, .frameRate = {30, 1}, .rotationDegrees = 90},
      {.kind = K::TwoAudio, .name = "TwoAudio", .extension = ".mkv",
       .width = 640, .height = 360, .frameRate = {30, 1}, .audioTracks = 2, .beepHz = 440},
      {.kind = K::TwoSeconds, .name = "TwoSeconds", .extension = ".mp4",
       .width = 640, .height = 360, .frameRate = {30, 1}, .durationSeconds = 2.0},
      {.kind = K::InterlacedDvd, .name = "InterlacedDvd", .extension = ".vob",
       .width = 720, .height = 480, .frameRate = {30000, 1001}, .sampleAspect = {32, 27},
       .interlaced = true},
      {.kind = K::StillPicture, .name = "StillPicture", .extension = ".jpg",
       .width = 640, .height = 480, .hasPicture = false, .durationSeconds = 0,
       .audioTracks = 0, .channels = 0, .sampleRate = 0, .beepHz = 0},
      {.kind = K::TextFile, .name = "TextFile", .extension = ".nfo",
       .hasPicture = false, .sampleAspect = {0, 1}, .durationSeconds = 0,
       .audioTracks = 0, .channels = 0, .sampleRate = 0, .beepHz = 0},
      {.kind = K::TsRecording, .name = "TsRecording", .extension = ".ts",
       .width = 640, .height = 360, .frameRate = {30000, 1001}, .interlaced = true,
       .bars = "bt709"},
      {.kind = K::DvNtsc, .name = "DvNtsc", .extension = ".avi",
       .width = 720, .height = 480, .frameRate = {30000, 1001}, .sampleAspect = {8, 9},
       .interlaced = true, .bars = "bt601"},
      {.kind = K::Pal50i, .name = "Pal50i", .extension = ".mpg",
       .width = 720, .height = 576, .frameRate = {25, 1}, .sampleAspect = {64, 45},
       .interlaced = true, .bars = "bt601"},
      {.kind = K::LateSound, .name = "LateSound", .extension = ".mp4",
       .width = 640, .height = 360, .frameRate = {30, 1}, .bars = "bt601",
       .soundStartSeconds = 0.5},
      {.kind = K::Pq10, .name = "Pq10", .extension = ".mp4",
       .width = 480, .height = 270, .frameRate = {30, 1}, .hdr = true},
      {.kind = K::CoverTrackFirst, .name = "CoverTrackFirst", .extension = ".mp4",
       .width = 640, .height = 360, .frameRate = {30, 1}, .bars = "bt601"},
      {.kind = K::MjpegStream, .name = "MjpegStream", .extension = ".mjpeg",
       .width = 320, .height = 240, .frameRate = {25, 1}, .audioTracks = 0, .channels = 0,
       .sampleRate = 0, .beepHz = 0, .bars = "bt601"},
      {.kind = K::Surround71, .name = "Surround71", .extension = ".mkv",
       .width = 640, .height = 360, .frameRate = {30, 1}, .channels = 8, .beepAmplitude = 0.7},
  };
  // clang-format on
  return infos;
}

inline const SourceInfo& Info(SourceKind kind) {
  for (const SourceInfo& info : AllSourceInfos()) {
    if (info.kind == kind) return info;
  }
  return AllSourceInfos().front();  // unreachable while the table lists every kind
}

inline std::vector<SourceKind> AllSourceKinds() {
  std::vector<SourceKind> kinds;
  for (const SourceInfo& info : AllSourceInfos()) kinds.push_back(info.kind);
  return kinds;
}

inline std::string SourceName(SourceKind kind) {
  return Info(kind).name;
}
inline std::string SourceExtension(SourceKind kind) {
  return Info(kind).extension;
}
inline Rational SourceFrameRate(SourceKind kind) {
  return Info(kind).frameRate;
}

// Displayed width / height (after sample aspect and rotation); 0 without a picture.
inline double DisplayAspect(SourceKind kind) {
  const SourceInfo& info = Info(kind);
  if (info.width <= 0 || info.height <= 0) return 0.0;
  const double aspect = info.width * info.sampleAspect.Value() / info.height;
  return info.rotationDegrees % 180 == 0 ? aspect : 1.0 / aspect;
}

// First frame index (at the given rate) whose time is at or after kFlashSeconds.
inline long long FirstFlashFrame(Rational rate) {
  return static_cast<long long>(std::ceil(kFlashSeconds * rate.Value() - 1e-9));
}

namespace detail {

struct PictureRecipe {
  int width = 0;
  int height = 0;
  Rational rate;  // rate the picture is drawn at
  Rational sar{1, 1};
  double duration = 3.0;
  int flashFrames = 2;         // at the drawing rate
  bool scrollTexture = false;  // moving still texture instead of fresh noise every frame
  std::string select;          // optional select expression (for dropped frames)
  std::string bars;            // "bt601" or "bt709": colour bars in that matrix; none if empty
};

inline int Even(double v) {
  return std::max(2, static_cast<int>(std::lround(v / 2.0)) * 2);
}

// Builds a filter_complex fragment ending in [v].
inline std::string PictureGraph(const PictureRecipe& p) {
  const int w = p.width;
  const int h = p.height;
  const std::string rate = p.rate.Text();
  const std::string dur = Fixed(p.duration, 3);
  const double sar = p.sar.Value();
  // Disk round as displayed: stored horizontal radius is shrunk by the sample aspect.
  const double ry = 0.25 * std::min(w * sar, static_cast<double>(h));
  const double rx = ry / sar;
  const int dw = 2 * static_cast<int>(std::ceil(rx)) + 2;
  const int dh = 2 * static_cast<int>(std::ceil(ry)) + 2;
  const int diskX = w / 2 - dw / 2;
  const int diskY = static_cast<int>(std::lround(kDiskCenterY * h)) - dh / 2;
  // Noise in blocks: costly to encode yet still progressive-looking to idet once scaled down.
  const int cellsW = (w + 3) / 4;
  const int stripCellsH = std::max(1, static_cast<int>(kStripHeight * h) / 4);
  const int burstCellsW = (w + 7) / 8;
  const int burstCellsH = std::max(1, static_cast<int>(kBurstHeight * h) / 8);
  const int barW = std::max(8, Even(0.06 * w));
  const long long flash = FirstFlashFrame(p.rate);
  auto noise = [&](int cellsWide, int cellsHigh, int cell, bool still, int seed) {
    std::ostringstream n;
    n << "color=c=0x505050:s=" << cellsWide << "x" << cellsHigh
      << ":r=" << (still ? std::string("1:d=1") : rate + ":d=" + dur)
      << ",noise=alls=60:allf=" << (still ? "u" : "t+u") << ":all_seed=" << seed
      << ",scale=" << cell * cellsWide << ":" << cell * cellsHigh << ":flags=neighbor";
    return n.str();
  };

  std::ostringstream g;
  g << "color=c=0x404040:s=" << w << "x" << h << ":r=" << rate << ":d=" << dur << "[bg];";
  g << "color=c=white:s=" << dw << "x" << dh << ":r=1:d=1,format=yuva444p,"
    << "geq=lum=255:cb=128:cr=128:a='255*lte(pow((X+0.5-" << dw / 2.0 << ")/" << rx
    << ",2)+pow((Y+0.5-" << dh / 2.0 << ")/" << ry << ",2),1)'[disk];";
  g << "color=c=0x101010:s=" << barW << "x" << Even(kBarHeight * h) << ":r=" << rate << ":d=" << dur
    << "[bar];";
  g << "[bg][disk]overlay=x=" << diskX << ":y=" << diskY << ":eof_action=repeat[d];";
  if (p.scrollTexture) {
    // One still texture sliding sideways: motion for the fields, nothing random per field.
    g << noise(2 * cellsW, stripCellsH, 4, true, 7) << "[tex];";
    g << "[d][tex]overlay=x='-mod(t*" << Even(0.5 * w) << "," << 4 * cellsW
      << ")':y=" << Even(kStripTop * h) << ":eof_action=repeat[db];";
  } else {
    // Fresh noise every frame, plus a burst band so rate control meets an uneven load.
    g << noise(cellsW, stripCellsH, 4, false, 7) << "[tex];";
    g << noise(burstCellsW, burstCellsH, 8, false, 11) << "[burst];";
    g << "[d][tex]overlay=x=0:y=" << Even(kStripTop * h) << "[dt];";
    g << "[dt][burst]overlay=x=0:y=" << Even(kBurstTop * h) << ":enable='gte(t,"
      << kBurstStartSeconds << ")*lt(t," << kBurstEndSeconds << ")'[db];";
  }
  if (!p.bars.empty()) {
    // Exact RGB, made Y'CbCr in the source's own matrix, limited range.
    const int bw = Even(kBarsWidthEach * w), bh = Even(kBarsHeight * h);
    for (int i = 0; i < 7; ++i) {
      char colour[8];
      std::snprintf(colour, sizeof colour, "%02X%02X%02X", kBarColours[i][0], kBarColours[i][1],
                    kBarColours[i][2]);
      g << "color=c=0x" << colour << ":s=" << bw << "x" << bh << ":r=1:d=1,format=rgb24[c" << i
        << "];";
    }
    g << "[c0][c1][c2][c3][c4][c5][c6]hstack=inputs=7,scale=out_color_matrix=" << p.bars
      << ":out_range=tv:flags=accurate_rnd+full_chroma_int,format=yuv444p[cb];";
    g << "[db][cb]overlay=x=" << Even(kBarsLeft * w) << ":y=" << Even(kBarsTop * h)
      << ":eof_action=repeat[dc];";
  } else {
    g << "[db]null[dc];";
  }
  g << "[dc][bar]overlay=x='" << Even(0.05 * w) << "+mod(t*" << Even(kBarSpeed * w) << ","
    << Even(0.85 * w) << ")':y=" << Even(kBarTop * h) << ",";
  g << "drawbox=c=white:t=fill:enable='between(n," << flash << "," << flash + p.flashFrames - 1
    << ")'";
  if (!p.select.empty()) g << ",select='" << p.select << "'";
  g << ",setsar=" << p.sar.num << "/" << p.sar.den << "[v]";
  return g.str();
}

// Beep of `hz` in [kBeepSeconds, kBeepSeconds + kBeepLengthSeconds), silence elsewhere.
inline std::string AudioGraph(const std::string& label, int channels, int rate, double hz,
                              double duration, double amplitude = 0, double startSeconds = 0) {
  if (amplitude <= 0) amplitude = channels > 2 ? 0.3 : 0.5;
  std::ostringstream beep;
  beep << "if(gte(t," << kBeepSeconds << ")*lt(t," << kBeepSeconds + kBeepLengthSeconds << "),"
       << amplitude << "*sin(2*PI*" << hz << "*t),0)";
  std::string exprs;
  std::string layout;
  if (channels == 1) {
    exprs = beep.str();
    layout = "mono";
  } else if (channels == 2) {
    exprs = beep.str() + "|" + beep.str();
    layout = "stereo";
  } else if (channels == 8) {
    // 7.1: FL FR FC LFE BL BR SL SR; keep the LFE quiet.
    const std::string b = beep.str();
    exprs = b + "|" + b + "|" + b + "|0|" + b + "|" + b + "|" + b + "|" + b;
    layout = "7.1";
  } else {
    // 5.1: FL FR FC LFE BL BR; keep the LFE quiet.
    const std::string b = beep.str();
    exprs = b + "|" + b + "|" + b + "|0|" + b + "|" + b;
    layout = "5.1";
  }
  std::ostringstream g;
  g << "aevalsrc='" << exprs << "':s=" << rate << ":d=" << Fixed(duration, 3) << ":c=" << layout;
  // A track that starts late: its first sample is at startSeconds on the file's timeline.
  if (startSeconds > 0) g << ",atrim=start=" << Fixed(startSeconds, 3);
  g << "[" << label << "]";
  return g.str();
}

inline std::vector<std::string> X264Args() {
  return {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "18", "-pix_fmt", "yuv420p"};
}

inline std::vector<std::string> AacArgs(int channels) {
  return {"-c:a", "aac", "-b:a", channels > 2 ? "256k" : (channels == 1 ? "48k" : "128k")};
}

inline void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

inline bool RunFfmpeg(std::vector<std::string> args, std::string* error) {
  const RunResult r = Run(FfmpegArgs(std::move(args)), kToolTimeoutSeconds);
  if (!r.Ok()) return Fail(error, "ffmpeg failed making a source: " + Describe(r));
  return true;
}

}  // namespace detail

// Writes a clip of the given kind to `path` (use SourceExtension for the file name).
inline bool MakeSource(SourceKind kind, const std::string& path, std::string* error) {
  using detail::Append;
  const SourceInfo& info = Info(kind);
  if (kind == SourceKind::TextFile) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "Release notes\r\nThis is a plain text file, not a video.\r\n";
    out.close();
    return out ? true : detail::Fail(error, "cannot write " + path);
  }
  if (kind == SourceKind::AudioOnly) {
    std::vector<std::string> args = {
        "-y", "-filter_complex",
        detail::AudioGraph("a", info.channels, info.sampleRate, info.beepHz, info.durationSeconds),
        "-map", "[a]"};
    Append(args, detail::AacArgs(info.channels));
    args.push_back(path);
    return detail::RunFfmpeg(args, error);
  }

  detail::PictureRecipe picture;
  picture.width = info.width;
  picture.height = info.height;
  picture.rate = info.frameRate;
  picture.sar = info.sampleAspect;
  picture.duration = info.durationSeconds;
  if (kind == SourceKind::StillPicture) {
    picture.rate = {25, 1};
    picture.duration = 0.2;
    std::vector<std::string> args = {"-y", "-filter_complex", detail::PictureGraph(picture)};
    Append(args, {"-map", "[v]", "-frames:v", "1", "-c:v", "mjpeg", "-q:v", "3"});
    Append(args, {"-f", "image2", "-update", "1", path});
    return detail::RunFfmpeg(args, error);
  }
  picture.bars = info.bars;
  if (info.interlaced) {
    // Drawn at field rate, then woven, so every frame holds two moments in time.
    picture.rate = {info.frameRate.num * 2, info.frameRate.den};
    picture.flashFrames = 4;
    picture.scrollTexture = true;
  }
  if (kind == SourceKind::Vfr) {
    const long long f = FirstFlashFrame(picture.rate);
    // Irregular gaps of one to several frames; the flash frames always stay.
    picture.select = "between(n," + std::to_string(f) + "," + std::to_string(f + 1) +
                     ")+not(eq(mod(n,5),2))*not(eq(mod(n,7),4))*not(between(n,50,54))";
  }
  std::string graph = detail::PictureGraph(picture);
  if (info.interlaced) {
    // DV is bottom field first; the others top first.
    const std::string scan = kind == SourceKind::DvNtsc ? "bff" : "tff";
    graph.replace(graph.rfind("[v]"), 3, ",interlace=scan=" + scan + ":lowpass=0[v]");
  }
  if (kind == SourceKind::MjpegStream) {
    // A camera's JPEG values: full range, converted, not merely labelled.
    graph.replace(graph.rfind("[v]"), 3,
                  ",scale=in_range=tv:out_range=full:flags=accurate_rnd+full_chroma_int,"
                  "format=yuvj420p[v]");
  }
  if (info.hdr) {
    // The SD picture's white at 100 nits, in PQ and BT.2020.
    graph.replace(graph.rfind("[v]"), 3,
                  ",zscale=tin=bt709:min=bt709:pin=bt709:rin=tv:t=smpte2084:m=2020_ncl:p=2020:"
                  "r=tv:npl=100,format=yuv420p10le[v]");
  }

  std::vector<std::string> maps = {"-map", "[v]"};
  if (kind == SourceKind::CoverTrackFirst) {
    // A poster of one frame, not flagged as a cover, before the picture.
    graph += ";color=c=0xC08040:s=320x320:r=25:d=0.04,format=yuvj420p[p]";
    maps.insert(maps.begin(), {"-map", "[p]"});
  }
  if (kind == SourceKind::TwoAudio) {
    graph += ";" + detail::AudioGraph("a0", 2, 48000, 440, info.durationSeconds);
    graph += ";" + detail::AudioGraph("a1", 6, 48000, 1000, info.durationSeconds);
    Append(maps, {"-map", "[a0]", "-map", "[a1]"});
  } else if (info.audioTracks > 0) {
    graph +=
        ";" + detail::AudioGraph("a0", info.channels, info.sampleRate, info.beepHz,
                                 info.durationSeconds, BeepAmplitude(info), info.soundStartSeconds);
    Append(maps, {"-map", "[a0]"});
    // MP2 takes frames of 1152 samples.
    if (kind == SourceKind::Pal50i)
      graph.replace(graph.rfind("[a0]"), 4, ",asetnsamples=n=1152:p=0[a0]");
  }

  std::vector<std::string> args = {"-y", "-filter_complex", graph};
  Append(args, maps);
  switch (kind) {
    case SourceKind::Hevc10:
      Append(args, {"-c:v", "libx265", "-preset", "ultrafast", "-crf", "24", "-pix_fmt",
                    "yuv420p10le", "-tag:v", "hvc1", "-x265-params", "log-level=none"});
      break;
    case SourceKind::Pq10:
      Append(args, {"-c:v", "libx265", "-preset", "ultrafast", "-crf", "20", "-pix_fmt",
                    "yuv420p10le", "-tag:v", "hvc1", "-x265-params", "log-level=none", "-color_trc",
                    "smpte2084", "-color_primaries", "bt2020", "-colorspace", "bt2020nc"});
      break;
    case SourceKind::InterlacedDvd:
    case SourceKind::Pal50i:
      Append(args, {"-c:v", "mpeg2video", "-b:v", "4M", "-maxrate", "8M", "-bufsize", "1835k", "-g",
                    "15", "-flags", "+ilme+ildct", "-top", "1", "-aspect", "16:9"});
      break;
    case SourceKind::DvNtsc:
      Append(args, {"-c:v", "dvvideo", "-pix_fmt", "yuv411p"});
      break;
    case SourceKind::MjpegStream:
      Append(args, {"-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p"});
      break;
    case SourceKind::TsRecording:
      Append(args, detail::X264Args());
      Append(args, {"-flags", "+ilme+ildct", "-top", "1", "-colorspace", "bt709",
                    "-color_primaries", "bt709", "-color_trc", "bt709"});
      break;
    case SourceKind::CoverTrackFirst:
      Append(args, detail::X264Args());
      Append(args, {"-c:v:0", "mjpeg", "-pix_fmt:v:0", "yuvj420p"});
      break;
    default:
      Append(args, detail::X264Args());
      break;
  }
  if (kind == SourceKind::InterlacedDvd) {
    // DVD LPCM: no encoder delay, so picture and sound start together as in the graph.
    Append(args, {"-c:a", "pcm_s16be", "-f", "vob"});
  } else if (kind == SourceKind::Pal50i) {
    Append(args, {"-c:a", "mp2", "-b:a", "192k", "-f", "vob"});
  } else if (kind == SourceKind::DvNtsc) {
    Append(args, {"-c:a", "pcm_s16le", "-f", "avi"});
  } else if (kind == SourceKind::MjpegStream) {
    Append(args, {"-f", "mjpeg"});
  } else if (kind == SourceKind::TsRecording) {
    // AAC's priming puts the sound a little before the picture, as in broadcasts; the
    // timeline starts at ten minutes.
    Append(args, {"-c:a", "aac", "-b:a", "128k", "-f", "mpegts", "-output_ts_offset", "600"});
  } else if (kind == SourceKind::TwoAudio) {
    // FLAC has no priming, so the muxer does not shift the picture away from zero.
    Append(args, {"-c:a", "flac", "-disposition:a", "0"});
  } else if (kind == SourceKind::Surround71) {
    Append(args, {"-c:a", "flac"});
  } else if (info.audioTracks > 0) {
    Append(args, detail::AacArgs(info.channels));
  }
  if (kind == SourceKind::Vfr) Append(args, {"-fps_mode", "vfr"});
  if (kind != SourceKind::Rotated) {
    args.push_back(path);
    return detail::RunFfmpeg(args, error);
  }
  // Stored landscape, turned to portrait by players. ffmpeg 5.1 writes the rotation tag into
  // the display matrix only when copying, so encode first and copy second.
  const std::string plain = path + ".plain.mp4";
  args.push_back(plain);
  const bool ok = detail::RunFfmpeg(args, error) &&
                  detail::RunFfmpeg({"-y", "-i", plain, "-map", "0", "-c", "copy",
                                     "-metadata:s:v:0", "rotate=90", path},
                                    error);
  std::remove(plain.c_str());
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Stream facts

struct StreamFacts {
  std::string formatName;
  double durationSeconds = 0;  // container duration
  int videoStreams = 0;
  int audioStreams = 0;
  int subtitleStreams = 0;
  int attachedPictures = 0;  // cover art; not counted as video streams
  // First video stream.
  std::string videoCodec;
  std::string videoProfile;
  int videoLevel = 0;  // as ffprobe reports it: 30 means 3.0 for H.264
  int width = 0;
  int height = 0;
  std::string pixFmt;
  Rational sampleAspect;  // {0, 1} when unknown
  Rational avgFrameRate;
  Rational rFrameRate;
  std::string fieldOrder;
  std::string colorSpace, colorTransfer, colorPrimaries, colorRange;  // as tagged
  int rotationDegrees = 0;     // ffprobe's display matrix rotation, 0 when none
  long long videoFrames = -1;  // from the header, -1 when unknown
  // First audio stream.
  std::string audioCodec;
  int channels = 0;
  int sampleRate = 0;
  std::string channelLayout;
  std::vector<bool> audioDefault;  // default disposition of each audio stream

  // Displayed width / height of the first video stream.
  double DisplayAspect() const {
    if (width <= 0 || height <= 0) return 0.0;
    const double sar = sampleAspect.Valid() ? sampleAspect.Value() : 1.0;
    const double aspect = width * sar / height;
    return std::abs(rotationDegrees) % 180 == 90 ? 1.0 / aspect : aspect;
  }
};

namespace detail {

// Reads ffprobe's "flat" output into key -> value.
inline std::map<std::string, std::string> ParseFlat(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    values[line.substr(0, eq)] = value;
  }
  return values;
}

inline int ToInt(const std::string& s, int fallback = 0) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  return end == s.c_str() ? fallback : static_cast<int>(v);
}

inline double ToDouble(const std::string& s, double fallback = 0.0) {
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  return end == s.c_str() ? fallback : v;
}

}  // namespace detail

inline std::optional<StreamFacts> ProbeStreams(const std::string& path, std::string* error) {
  const RunResult r =
      Run({FfprobeProgram(), "-v", "error", "-show_entries",
           "stream=index,codec_type,codec_name,profile,level,width,height,pix_fmt,"
           "sample_aspect_ratio,avg_frame_rate,r_frame_rate,field_order,nb_frames,channels,"
           "sample_rate,channel_layout,color_space,color_transfer,color_primaries,color_range:"
           "stream_disposition=default,attached_pic:"
           "stream_side_data=rotation:"
           "format=format_name,duration",
           "-of", "flat", path},
          detail::kToolTimeoutSeconds);
  if (!r.Ok()) {
    detail::Fail(error, "ffprobe failed on " + path + ": " + detail::Describe(r));
    return std::nullopt;
  }
  const auto v = detail::ParseFlat(r.out);
  auto get = [&v](const std::string& key) {
    const auto it = v.find(key);
    return it == v.end() ? std::string() : it->second;
  };
  StreamFacts facts;
  facts.formatName = get("format.format_name");
  facts.durationSeconds = detail::ToDouble(get("format.duration"));
  bool haveVideo = false;
  bool haveAudio = false;
  for (int i = 0;; ++i) {
    const std::string p = "streams.stream." + std::to_string(i) + ".";
    const std::string type = get(p + "codec_type");
    if (type.empty()) break;
    if (type == "video" && get(p + "disposition.attached_pic") == "1") {
      ++facts.attachedPictures;
    } else if (type == "video") {
      ++facts.videoStreams;
      if (haveVideo) continue;
      haveVideo = true;
      facts.videoCodec = get(p + "codec_name");
      facts.videoProfile = get(p + "profile");
      facts.videoLevel = detail::ToInt(get(p + "level"));
      facts.width = detail::ToInt(get(p + "width"));
      facts.height = detail::ToInt(get(p + "height"));
      facts.pixFmt = get(p + "pix_fmt");
      facts.sampleAspect = ParseRational(get(p + "sample_aspect_ratio"));
      facts.avgFrameRate = ParseRational(get(p + "avg_frame_rate"));
      facts.rFrameRate = ParseRational(get(p + "r_frame_rate"));
      facts.fieldOrder = get(p + "field_order");
      facts.colorSpace = get(p + "color_space");
      facts.colorTransfer = get(p + "color_transfer");
      facts.colorPrimaries = get(p + "color_primaries");
      facts.colorRange = get(p + "color_range");
      const std::string frames = get(p + "nb_frames");
      facts.videoFrames = frames.empty() || frames == "N/A" ? -1 : std::atoll(frames.c_str());
      facts.rotationDegrees = detail::ToInt(get(p + "side_data_list.side_data.0.rotation"));
    } else if (type == "audio") {
      ++facts.audioStreams;
      facts.audioDefault.push_back(get(p + "disposition.default") == "1");
      if (haveAudio) continue;
      haveAudio = true;
      facts.audioCodec = get(p + "codec_name");
      facts.channels = detail::ToInt(get(p + "channels"));
      facts.sampleRate = detail::ToInt(get(p + "sample_rate"));
      facts.channelLayout = get(p + "channel_layout");
    } else if (type == "subtitle") {
      ++facts.subtitleStreams;
    }
  }
  return facts;
}

// ---------------------------------------------------------------------------------------------
// Picture shape

struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

namespace detail {

inline std::optional<GreyImage> ParsePgm(const std::string& data) {
  size_t pos = 0;
  auto token = [&]() {
    while (pos < data.size()) {
      if (data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(data[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
    const size_t start = pos;
    while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    return data.substr(start, pos - start);
  };
  if (token() != "P5") return std::nullopt;
  GreyImage image;
  image.width = ToInt(token());
  image.height = ToInt(token());
  const int maxValue = ToInt(token());
  ++pos;  // the single whitespace after the header
  const size_t size = static_cast<size_t>(image.width) * image.height;
  if (image.width <= 0 || image.height <= 0 || maxValue != 255 || data.size() < pos + size) {
    return std::nullopt;
  }
  image.pixels.assign(data.begin() + pos, data.begin() + pos + size);
  return image;
}

}  // namespace detail

// Decodes the first frame at or after `atSeconds` (from the file's start) as full-range grey,
// turned the way players show it (ffmpeg's autorotate). Decodes from the start rather than
// seeking: input seeking in MPEG-PS landed a third of a second late here.
inline std::optional<GreyImage> DecodeGreyFrame(const std::string& path, double atSeconds,
                                                std::string* error) {
  const std::string select = "select='gte(t," + detail::Fixed(atSeconds, 4) + ")'";
  std::vector<std::string> args = {"-i", path, "-map", "0:v:0", "-vf", select, "-frames:v", "1"};
  detail::Append(args, {"-pix_fmt", "gray", "-c:v", "pgm", "-f", "image2pipe", "-"});
  const RunResult r = Run(detail::FfmpegArgs(args), detail::kToolTimeoutSeconds);
  if (!r.Ok()) {
    detail::Fail(error, "ffmpeg could not decode a frame of " + path + ": " + detail::Describe(r));
    return std::nullopt;
  }
  auto image = detail::ParsePgm(r.out);
  if (!image) {
    detail::Fail(error, "no frame decoded from " + path + " at " + std::to_string(atSeconds));
  }
  return image;
}

struct Roundness {
  double diskRatio = 0;         // displayed width / height of the bright disk; 1.0 = round
  double boxRatio = 0;          // the same from the disk's bounding box (coarser)
  double squarePixelRatio = 0;  // ignoring the sample aspect, as players that ignore it show it
  double diskWidthPx = 0;       // diameters in decoded pixels (from second moments)
  double diskHeightPx = 0;
  double diskCenterX = 0;  // disk centre as a fraction of the picture area (0.5 = middle)
  double diskCenterY = 0;
  int frameWidth = 0;  // decoded size, after rotation
  int frameHeight = 0;
  double pixelAspect = 1;  // sample aspect applied to the decoded frame
  int barTop = 0;          // uniform bar lines at each edge
  int barBottom = 0;
  int barLeft = 0;
  int barRight = 0;
  bool hasBars = false;
  bool barsBlack = true;      // every bar line found is black (true when there are none)
  double pictureAspect = 0;   // displayed width / height of the area inside the bars
  double frameAspect = 0;     // displayed width / height of the whole frame
  double backgroundLuma = 0;  // median full-range grey inside the bars (kBackgroundGrey)
  double diskLuma = 0;        // mean full-range grey of the disk
};

namespace detail {

struct LineStats {
  double mean = 0;
  int min = 255;
  int max = 0;
};

inline LineStats Stats(const GreyImage& img, int x0, int y0, int dx, int dy, int count) {
  LineStats s;
  long long sum = 0;
  for (int i = 0; i < count; ++i) {
    const int v = img.At(x0 + i * dx, y0 + i * dy);
    sum += v;
    s.min = std::min(s.min, v);
    s.max = std::max(s.max, v);
  }
  s.mean = count > 0 ? static_cast<double>(sum) / count : 0;
  return s;
}

// A bar line is flat and clearly not the picture's own background.
inline bool IsBarLine(const LineStats& s) {
  return s.max - s.min <= 24 && std::abs(s.mean - kBackgroundGrey) > 20;
}

}  // namespace detail

// Measures an already decoded frame; `pixelAspect` is the sample aspect of that frame.
inline std::optional<Roundness> MeasureRoundnessOf(const GreyImage& img, double pixelAspect,
                                                   std::string* error) {
  using detail::Stats;
  Roundness m;
  m.frameWidth = img.width;
  m.frameHeight = img.height;
  m.pixelAspect = pixelAspect;
  const int w = img.width;
  const int h = img.height;
  if (w < 8 || h < 8) {
    detail::Fail(error, "frame too small");
    return std::nullopt;
  }
  int darkLines = 0;
  int barLines = 0;
  auto scan = [&](int x0, int y0, int stepX, int stepY, int dx, int dy, int count, int limit) {
    int n = 0;
    while (n < limit) {
      const auto s = Stats(img, x0 + n * stepX, y0 + n * stepY, dx, dy, count);
      if (!detail::IsBarLine(s)) break;
      ++barLines;
      if (s.mean <= 24) ++darkLines;
      ++n;
    }
    return n;
  };
  m.barTop = scan(0, 0, 0, 1, 1, 0, w, h / 2);
  m.barBottom = scan(0, h - 1, 0, -1, 1, 0, w, h / 2 - 1);
  const int y0 = m.barTop;
  const int rows = h - m.barTop - m.barBottom;
  m.barLeft = scan(0, y0, 1, 0, 0, 1, rows, w / 2);
  m.barRight = scan(w - 1, y0, -1, 0, 0, 1, rows, w / 2 - 1);
  m.hasBars = barLines > 0;
  m.barsBlack = darkLines == barLines;
  const int px0 = m.barLeft;
  const int px1 = w - m.barRight;  // exclusive
  const int py0 = m.barTop;
  const int py1 = h - m.barBottom;
  m.frameAspect = w * pixelAspect / h;
  m.pictureAspect = (px1 - px0) * pixelAspect / std::max(1, py1 - py0);

  // The disk: the largest 4-connected region brighter than halfway from background to white.
  int brightest = 0;
  for (int y = py0; y < py1; ++y) {
    for (int x = px0; x < px1; ++x) brightest = std::max(brightest, img.At(x, y));
  }
  if (brightest < kBackgroundGrey + 60) {
    detail::Fail(error,
                 "no bright disk in the frame (brightest " + std::to_string(brightest) + ")");
    return std::nullopt;
  }
  const int threshold = (kBackgroundGrey + brightest) / 2;
  std::vector<int> label(static_cast<size_t>(w) * h, 0);
  std::vector<int> stack;
  int bestLabel = 0;
  long long bestCount = 0;
  int next = 0;
  for (int y = py0; y < py1; ++y) {
    for (int x = px0; x < px1; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      if (label[i] != 0 || img.pixels[i] <= threshold) continue;
      ++next;
      long long count = 0;
      label[i] = next;
      stack.assign(1, static_cast<int>(i));
      while (!stack.empty()) {
        const int j = stack.back();
        stack.pop_back();
        ++count;
        const int jx = j % w;
        const int jy = j / w;
        const int nx[4] = {jx - 1, jx + 1, jx, jx};
        const int ny[4] = {jy, jy, jy - 1, jy + 1};
        for (int k = 0; k < 4; ++k) {
          if (nx[k] < px0 || nx[k] >= px1 || ny[k] < py0 || ny[k] >= py1) continue;
          const size_t q = static_cast<size_t>(ny[k]) * w + nx[k];
          if (label[q] != 0 || img.pixels[q] <= threshold) continue;
          label[q] = next;
          stack.push_back(static_cast<int>(q));
        }
      }
      if (count > bestCount) {
        bestCount = count;
        bestLabel = next;
      }
    }
  }
  if (bestCount < 20) {
    detail::Fail(error, "bright region too small (" + std::to_string(bestCount) + " pixels)");
    return std::nullopt;
  }
  double sx = 0, sy = 0;
  int minX = w, maxX = -1, minY = h, maxY = -1;
  for (int y = py0; y < py1; ++y) {
    for (int x = px0; x < px1; ++x) {
      if (label[static_cast<size_t>(y) * w + x] != bestLabel) continue;
      sx += x;
      sy += y;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  const double area = static_cast<double>(bestCount);
  {
    std::vector<int> inside;
    long long diskSum = 0;
    for (int y = py0; y < py1; ++y) {
      for (int x = px0; x < px1; ++x) {
        inside.push_back(img.At(x, y));
        if (label[static_cast<size_t>(y) * w + x] == bestLabel) diskSum += img.At(x, y);
      }
    }
    std::nth_element(inside.begin(), inside.begin() + inside.size() / 2, inside.end());
    m.backgroundLuma = inside[inside.size() / 2];
    m.diskLuma = static_cast<double>(diskSum) / area;
  }
  const double cx = sx / area;
  const double cy = sy / area;
  double sxx = 0, syy = 0;
  for (int y = minY; y <= maxY; ++y) {
    for (int x = minX; x <= maxX; ++x) {
      if (label[static_cast<size_t>(y) * w + x] != bestLabel) continue;
      sxx += (x - cx) * (x - cx);
      syy += (y - cy) * (y - cy);
    }
  }
  // A filled ellipse with semi-axes a, b has variances a^2/4 and b^2/4; each pixel's own width
  // adds 1/12 to the variance of the pixel centres.
  m.diskWidthPx = 4.0 * std::sqrt(sxx / area + 1.0 / 12.0);
  m.diskHeightPx = 4.0 * std::sqrt(syy / area + 1.0 / 12.0);
  m.diskRatio = m.diskWidthPx * pixelAspect / m.diskHeightPx;
  m.squarePixelRatio = m.diskWidthPx / m.diskHeightPx;
  m.boxRatio = (maxX - minX + 1) * pixelAspect / (maxY - minY + 1);
  m.diskCenterX = (cx + 0.5 - px0) / (px1 - px0);
  m.diskCenterY = (cy + 0.5 - py0) / (py1 - py0);
  return m;
}

// Decodes the frame at `atSeconds` (default: well before the flash) and measures the disk as
// displayed, applying the file's sample aspect and rotation. Use 0 for JPEG files.
inline std::optional<Roundness> MeasureRoundness(const std::string& path, std::string* error,
                                                 double atSeconds = kQuietSeconds) {
  const auto facts = ProbeStreams(path, error);
  if (!facts) return std::nullopt;
  if (facts->videoStreams == 0) {
    detail::Fail(error, path + " has no picture");
    return std::nullopt;
  }
  const auto image = DecodeGreyFrame(path, atSeconds, error);
  if (!image) return std::nullopt;
  double sar = facts->sampleAspect.Valid() ? facts->sampleAspect.Value() : 1.0;
  // ffmpeg turned the frame; a sideways frame's pixels are stretched the other way.
  if (std::abs(facts->rotationDegrees) % 180 == 90) sar = 1.0 / sar;
  return MeasureRoundnessOf(*image, sar, error);
}

// Width of the moving bar's side edges in decoded pixels, averaged over a few frames away from
// the flash. Interlaced frames scaled down without deinterlacing show each field's bar at a
// different place, a grey fringe several pixels wide; idet cannot see that once the lines are
// mixed by scaling. Only for pictures that are not rotated (the bar must move sideways).
inline std::optional<double> BarEdgeWidthPx(const std::string& path, std::string* error) {
  const auto facts = ProbeStreams(path, error);
  if (!facts) return std::nullopt;
  double total = 0;
  int edges = 0;
  for (double at : {0.3, 0.5, 0.7, 1.5, 1.8}) {
    if (facts->durationSeconds > 0 && at > facts->durationSeconds - 0.1) continue;
    const auto image = DecodeGreyFrame(path, at, error);
    if (!image) return std::nullopt;
    const auto shape = MeasureRoundnessOf(*image, 1.0, error);  // for the bars only
    if (!shape) return std::nullopt;
    const int x0 = shape->barLeft;
    const int x1 = image->width - shape->barRight;
    const int y0 = shape->barTop;
    const int rows = image->height - shape->barTop - shape->barBottom;
    for (double f :
         {kBarTop + 0.3 * kBarHeight, kBarTop + 0.5 * kBarHeight, kBarTop + 0.7 * kBarHeight}) {
      const int y = y0 + static_cast<int>(f * rows);
      std::vector<int> row;
      for (int x = x0; x < x1; ++x) row.push_back(image->At(x, y));
      std::vector<int> sorted = row;
      std::sort(sorted.begin(), sorted.end());
      const int background = sorted[sorted.size() / 2];
      const int dark = sorted.front();
      const int step = background - dark;
      if (step < 30) continue;  // bar not in this row
      int between = 0;
      for (int v : row) {
        if (v > dark + step / 5 && v < background - step / 5) ++between;
      }
      total += between;
      edges += 2;
    }
  }
  if (edges == 0) {
    detail::Fail(error, "moving bar not found in " + path);
    return std::nullopt;
  }
  return total / edges;
}

// The 75 % bars of a picture whose bars and shape were measured (`shape`), decoded as a BT.601
// player decodes them (limited range, whatever the tags say), the middle of each bar averaged:
// the largest difference from the bars' RGB values, in 8-bit steps.
inline std::optional<double> ColourBarError(const std::string& path, const Roundness& shape,
                                            std::string* error) {
  const std::string select = "select='gte(t," + detail::Fixed(kQuietSeconds, 4) + ")'";
  const RunResult r =
      Run(detail::FfmpegArgs({"-i", path, "-map", "0:v:0", "-vf",
                              select + ",scale=in_color_matrix=bt601:in_range=tv:"
                                       "flags=bicubic+accurate_rnd+full_chroma_int,format=rgb24",
                              "-frames:v", "1", "-f", "rawvideo", "-"}),
          detail::kToolTimeoutSeconds);
  const int w = shape.frameWidth, h = shape.frameHeight;
  if (!r.Ok() || r.out.size() < static_cast<size_t>(w) * h * 3) {
    detail::Fail(error, "ffmpeg could not decode the bars of " + path + ": " + detail::Describe(r));
    return std::nullopt;
  }
  const int px0 = shape.barLeft, pw = w - shape.barLeft - shape.barRight;
  const int py0 = shape.barTop, ph = h - shape.barTop - shape.barBottom;
  const int cy = py0 + static_cast<int>((kBarsTop + 0.5 * kBarsHeight) * ph);
  const int dy = std::max(0, static_cast<int>(0.2 * kBarsHeight * ph));
  const int dx = std::max(0, static_cast<int>(0.25 * kBarsWidthEach * pw));
  double worst = 0;
  for (int i = 0; i < 7; ++i) {
    const int cx = px0 + static_cast<int>((kBarsLeft + (i + 0.5) * kBarsWidthEach) * pw);
    double sum[3] = {0, 0, 0};
    int n = 0;
    for (int y = cy - dy; y <= cy + dy; ++y) {
      for (int x = cx - dx; x <= cx + dx; ++x) {
        const size_t at = (static_cast<size_t>(y) * w + x) * 3;
        for (int c = 0; c < 3; ++c) sum[c] += static_cast<unsigned char>(r.out[at + c]);
        ++n;
      }
    }
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(sum[c] / n - kBarColours[i][c]));
  }
  return worst;
}

// Share of frames that show nothing new: each frame's difference from the one before, as mean
// luma, nearly nil. A 50i source kept at 25 motion phases in a 30 fps output repeats one
// frame in six.
inline std::optional<double> RepeatedFrameFraction(const std::string& path, std::string* error) {
  const RunResult r =
      Run(detail::FfmpegArgs({"-i", path, "-map", "0:v:0", "-vf",
                              "tblend=all_mode=difference,signalstats,"
                              "metadata=mode=print:key=lavfi.signalstats.YAVG:file=-",
                              "-f", "null", "-"}),
          detail::kToolTimeoutSeconds);
  if (!r.Ok()) {
    detail::Fail(error, "ffmpeg could not compare frames of " + path + ": " + detail::Describe(r));
    return std::nullopt;
  }
  int frames = 0, repeated = 0;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find("YAVG=");
    if (at == std::string::npos) continue;
    ++frames;
    if (detail::ToDouble(line.substr(at + 5)) < 0.5) ++repeated;
  }
  if (frames == 0) {
    detail::Fail(error, "no frames compared in " + path);
    return std::nullopt;
  }
  return static_cast<double>(repeated) / frames;
}

// ---------------------------------------------------------------------------------------------
// Container

// True when a track of the MP4 starts with an empty edit (media time -1): a player that reads
// no edit list, as simple hardware does, plays that track early by the edit's length.
inline std::optional<bool> HasEmptyEdit(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.empty()) {
    detail::Fail(error, "cannot read " + path);
    return std::nullopt;
  }
  auto number = [&data](size_t at, int bytes) {
    unsigned long long v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(data[at + i]);
    return v;
  };
  bool empty = false;
  auto walk = [&](auto&& self, size_t from, size_t to) -> void {
    while (from + 8 <= to) {
      unsigned long long size = number(from, 4);
      const std::string type = data.substr(from + 4, 4);
      size_t head = 8;
      if (size == 1 && from + 16 <= to) size = number(from + 8, 8), head = 16;
      if (size == 0) size = to - from;
      if (size < head || from + size > to) return;
      const size_t body = from + head, end = from + size;
      if (type == "moov" || type == "trak" || type == "edts") self(self, body, end);
      if (type == "elst" && body + 8 <= end) {
        const bool wide = data[body] == 1;
        const unsigned long long count = number(body + 4, 4);
        size_t at = body + 8;
        for (unsigned long long i = 0; i < count && at + (wide ? 20 : 12) <= end; ++i) {
          const long long media = wide ? static_cast<long long>(number(at + 8, 8))
                                       : static_cast<int32_t>(number(at + 4, 4));
          if (media == -1) empty = true;
          at += wide ? 20 : 12;
        }
      }
      from = end;
    }
  };
  walk(walk, 0, data.size());
  return empty;
}

// ---------------------------------------------------------------------------------------------
// Audio

struct DecodedAudio {
  int sampleRate = 0;
  double startSeconds = 0;     // time of samples[0] on the file's timeline
  std::vector<float> samples;  // mono mix
};

inline std::optional<DecodedAudio> DecodeAudio(const std::string& path, int audioIndex,
                                               std::string* error) {
  const std::string stream = "a:" + std::to_string(audioIndex);
  // The first decoded frame's time (edit lists and encoder delay already applied).
  const RunResult probe = Run(
      {FfprobeProgram(), "-v", "error", "-select_streams", stream, "-read_intervals", "%+#200",
       "-show_entries", "frame=best_effort_timestamp_time:stream=sample_rate", "-of", "flat", path},
      detail::kToolTimeoutSeconds);
  if (!probe.Ok()) {
    detail::Fail(error,
                 "ffprobe could not read audio frames of " + path + ": " + detail::Describe(probe));
    return std::nullopt;
  }
  const auto v = detail::ParseFlat(probe.out);
  const auto start = v.find("frames.frame.0.best_effort_timestamp_time");
  const auto rate = v.find("streams.stream.0.sample_rate");
  if (start == v.end() || rate == v.end()) {
    detail::Fail(error, "no audio frame in stream " + stream + " of " + path);
    return std::nullopt;
  }
  DecodedAudio audio;
  audio.startSeconds = detail::ToDouble(start->second);
  audio.sampleRate = detail::ToInt(rate->second);
  // -copyts keeps the file's own timeline; no resampling so sample times stay exact.
  const RunResult r = Run(detail::FfmpegArgs({"-copyts", "-i", path, "-map", "0:" + stream, "-ac",
                                              "1", "-c:a", "pcm_f32le", "-f", "f32le", "-"}),
                          detail::kToolTimeoutSeconds);
  if (!r.Ok() || audio.sampleRate <= 0) {
    detail::Fail(error, "ffmpeg could not decode audio of " + path + ": " + detail::Describe(r));
    return std::nullopt;
  }
  audio.samples.resize(r.out.size() / sizeof(float));
  std::memcpy(audio.samples.data(), r.out.data(), audio.samples.size() * sizeof(float));
  return audio;
}

// The loudest sample of each channel of the first audio stream, full scale 1.0.
inline std::optional<std::vector<double>> ChannelPeaks(const std::string& path,
                                                       std::string* error) {
  const auto facts = ProbeStreams(path, error);
  if (!facts) return std::nullopt;
  const RunResult r = Run(
      detail::FfmpegArgs({"-i", path, "-map", "0:a:0", "-c:a", "pcm_f32le", "-f", "f32le", "-"}),
      detail::kToolTimeoutSeconds);
  if (!r.Ok() || facts->channels <= 0) {
    detail::Fail(error, "ffmpeg could not decode audio of " + path + ": " + detail::Describe(r));
    return std::nullopt;
  }
  std::vector<float> samples(r.out.size() / sizeof(float));
  std::memcpy(samples.data(), r.out.data(), samples.size() * sizeof(float));
  std::vector<double> peaks(static_cast<size_t>(facts->channels), 0.0);
  for (size_t i = 0; i < samples.size(); ++i) {
    double& peak = peaks[i % peaks.size()];
    peak = std::max(peak, static_cast<double>(std::abs(samples[i])));
  }
  return peaks;
}

// Index of the beep's first sample: the first sample above 35 % of the loudest that starts
// 10 ms of sustained sound (pre-echo of lossy codecs is shorter and weaker).
inline std::optional<size_t> BeepOnsetSample(const DecodedAudio& audio) {
  const auto& s = audio.samples;
  float peak = 0;
  for (float x : s) peak = std::max(peak, std::abs(x));
  if (peak < 0.01f) return std::nullopt;
  const float threshold = 0.35f * peak;
  const size_t window = std::max<size_t>(8, static_cast<size_t>(audio.sampleRate / 100));
  for (size_t i = 0; i + window <= s.size(); ++i) {
    if (std::abs(s[i]) <= threshold) continue;
    double energy = 0;
    for (size_t j = i; j < i + window; ++j) energy += static_cast<double>(s[j]) * s[j];
    // A sine of amplitude A has mean square A^2/2; ask for a good share of that.
    if (energy / static_cast<double>(window) > 0.25 * 0.5 * static_cast<double>(peak) * peak)
      return i;
  }
  return std::nullopt;
}

// Goertzel power of one frequency over already windowed samples.
inline double TonePower(const std::vector<double>& windowed, int rate, double hz) {
  const double coeff = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
  double s1 = 0, s2 = 0;
  for (double x : windowed) {
    const double s0 = x + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// The strongest frequency in the 300 ms after the beep's onset, to about 1 Hz.
inline std::optional<double> DominantFrequencyHz(const std::string& path, std::string* error,
                                                 int audioIndex = 0) {
  const auto audio = DecodeAudio(path, audioIndex, error);
  if (!audio) return std::nullopt;
  const auto onset = BeepOnsetSample(*audio);
  if (!onset) {
    detail::Fail(error, "no beep found in audio stream " + std::to_string(audioIndex));
    return std::nullopt;
  }
  const size_t from = *onset + static_cast<size_t>(0.05 * audio->sampleRate);
  const size_t to =
      std::min(audio->samples.size(), from + static_cast<size_t>(0.3 * audio->sampleRate));
  if (to <= from + 64) {
    detail::Fail(error, "beep too short to measure its frequency");
    return std::nullopt;
  }
  // Hann window against leakage from the cut ends.
  std::vector<double> windowed(to - from);
  for (size_t i = 0; i < windowed.size(); ++i) {
    const double phase =
        2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(windowed.size());
    windowed[i] = audio->samples[from + i] * (0.5 - 0.5 * std::cos(phase));
  }
  const int rate = audio->sampleRate;
  const double top = std::min(8000.0, rate / 2.0 - 20.0);
  double best = 0, bestPower = -1;
  for (double hz = 20; hz <= top; hz += 5) {
    const double p = TonePower(windowed, rate, hz);
    if (p > bestPower) bestPower = p, best = hz;
  }
  const double coarse = best;
  for (double hz = coarse - 5; hz <= coarse + 5; hz += 0.25) {
    const double p = TonePower(windowed, rate, hz);
    if (p > bestPower) bestPower = p, best = hz;
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// Picture / sound sync

struct FrameLuma {
  double seconds = 0;
  double meanLuma = 0;  // Y average as signalstats reports it (in the stream's bit depth)
};

// Every decoded frame's timestamp (file timeline) and average luma.
inline std::optional<std::vector<FrameLuma>> FrameLumas(const std::string& path,
                                                        std::string* error) {
  const RunResult r =
      Run(detail::FfmpegArgs({"-copyts", "-i", path, "-map", "0:v:0", "-vf",
                              "signalstats,metadata=mode=print:key=lavfi.signalstats.YAVG:file=-",
                              "-f", "null", "-"}),
          detail::kToolTimeoutSeconds);
  if (!r.Ok()) {
    detail::Fail(error, "ffmpeg could not read frames of " + path + ": " + detail::Describe(r));
    return std::nullopt;
  }
  std::vector<FrameLuma> frames;
  std::istringstream in(r.out);
  std::string line;
  double pending = 0;
  bool havePts = false;
  while (std::getline(in, line)) {
    const size_t t = line.find("pts_time:");
    if (t != std::string::npos) {
      pending = detail::ToDouble(line.substr(t + 9));
      havePts = true;
      continue;
    }
    const size_t y = line.find("YAVG=");
    if (y != std::string::npos && havePts) {
      frames.push_back({pending, detail::ToDouble(line.substr(y + 5))});
      havePts = false;
    }
  }
  if (frames.empty()) {
    detail::Fail(error, "no video frames in " + path);
    return std::nullopt;
  }
  return frames;
}

struct SyncResult {
  double flashSeconds = 0;   // timestamp of the first flash frame
  double beepSeconds = 0;    // time of the beep's first sample
  double offsetSeconds = 0;  // flash - beep; positive = picture late
  double flashLuma = 0;
  double normalLuma = 0;  // median frame luma
  int frames = 0;
};

inline std::optional<SyncResult> MeasureSync(const std::string& path, std::string* error,
                                             int audioIndex = 0) {
  const auto frames = FrameLumas(path, error);
  if (!frames) return std::nullopt;
  std::vector<double> lumas;
  for (const FrameLuma& f : *frames) lumas.push_back(f.meanLuma);
  std::vector<double> sorted = lumas;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  const double peak = sorted.back();
  if (peak - median < 40) {
    detail::Fail(error, "no flash frame (median luma " + detail::Fixed(median, 1) + ", peak " +
                            detail::Fixed(peak, 1) + ")");
    return std::nullopt;
  }
  SyncResult sync;
  sync.frames = static_cast<int>(frames->size());
  sync.normalLuma = median;
  const double threshold = median + 0.5 * (peak - median);
  // Frames arrive in presentation order; take the earliest bright one anyway.
  bool found = false;
  for (const FrameLuma& f : *frames) {
    if (f.meanLuma > threshold && (!found || f.seconds < sync.flashSeconds)) {
      sync.flashSeconds = f.seconds;
      sync.flashLuma = f.meanLuma;
      found = true;
    }
  }
  const auto audio = DecodeAudio(path, audioIndex, error);
  if (!audio) return std::nullopt;
  const auto onset = BeepOnsetSample(*audio);
  if (!onset) {
    detail::Fail(error, "no beep found in " + path);
    return std::nullopt;
  }
  sync.beepSeconds = audio->startSeconds + static_cast<double>(*onset) / audio->sampleRate;
  sync.offsetSeconds = sync.flashSeconds - sync.beepSeconds;
  return sync;
}

inline std::optional<double> SyncOffsetSeconds(const std::string& path, std::string* error) {
  const auto sync = MeasureSync(path, error);
  if (!sync) return std::nullopt;
  return sync->offsetSeconds;
}

// ---------------------------------------------------------------------------------------------
// Interlacing

struct IdetCounts {
  long long tff = 0;  // multi-frame verdicts, after the first kIdetWarmupFrames frames
  long long bff = 0;
  long long progressive = 0;
  long long undetermined = 0;
  long long skipped = 0;
  // Share of decided frames that look interlaced.
  double CombedFraction() const {
    const long long decided = tff + bff + progressive;
    return decided > 0 ? static_cast<double>(tff + bff) / static_cast<double>(decided) : 0.0;
  }
};

// idet has no previous frame for the first one and may call it interlaced when there is motion;
// its multi-frame verdict then carries that for a few more frames.
inline constexpr int kIdetWarmupFrames = 5;

// Runs idet over the first video stream and counts its per-frame multi-frame verdicts.
inline std::optional<IdetCounts> MeasureInterlace(const std::string& path, std::string* error) {
  const RunResult r = Run(
      detail::FfmpegArgs({"-i", path, "-map", "0:v:0", "-vf",
                          "idet,metadata=mode=print:key=lavfi.idet.multiple.current_frame:file=-",
                          "-f", "null", "-"}),
      detail::kToolTimeoutSeconds);
  if (!r.Ok()) {
    detail::Fail(error, "idet failed on " + path + ": " + detail::Describe(r));
    return std::nullopt;
  }
  IdetCounts c;
  std::istringstream in(r.out);
  std::string line;
  const std::string key = "lavfi.idet.multiple.current_frame=";
  long long frame = 0;
  while (std::getline(in, line)) {
    const size_t at = line.find(key);
    if (at == std::string::npos) continue;
    const std::string verdict = line.substr(at + key.size());
    if (frame++ < kIdetWarmupFrames) {
      ++c.skipped;
    } else if (verdict == "tff") {
      ++c.tff;
    } else if (verdict == "bff") {
      ++c.bff;
    } else if (verdict == "progressive") {
      ++c.progressive;
    } else {
      ++c.undetermined;
    }
  }
  if (c.tff + c.bff + c.progressive == 0) {
    detail::Fail(error, "idet decided no frame after the first " +
                            std::to_string(kIdetWarmupFrames) + " in " + path);
    return std::nullopt;
  }
  return c;
}

inline std::optional<double> CombedFraction(const std::string& path, std::string* error) {
  const auto c = MeasureInterlace(path, error);
  if (!c) return std::nullopt;
  return c->CombedFraction();
}

// ---------------------------------------------------------------------------------------------
// Bit rate

struct PeakRate {
  double peakKbps = 0;  // most bits in any window, per window length
  double windowStartSeconds = 0;
  double averageKbps = 0;  // all video bits over the packets' time span
  int packets = 0;
};

// Slides a window (starting at each packet) over the first video stream's packets, by
// presentation time. Clips shorter than the window report their whole size as the peak.
inline std::optional<PeakRate> MeasurePeakRate(const std::string& path, std::string* error,
                                               double windowSeconds = 1.0) {
  const RunResult r =
      Run({FfprobeProgram(), "-v", "error", "-select_streams", "v:0", "-show_entries",
           "packet=pts_time,dts_time,duration_time,size", "-of", "compact=p=0", path},
          detail::kToolTimeoutSeconds);
  if (!r.Ok()) {
    detail::Fail(error, "ffprobe could not list packets of " + path + ": " + detail::Describe(r));
    return std::nullopt;
  }
  std::vector<std::pair<double, long long>> packets;  // time, bits
  double lastEnd = 0;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    std::map<std::string, std::string> f;
    std::istringstream fields(line);
    std::string item;
    while (std::getline(fields, item, '|')) {
      const size_t eq = item.find('=');
      if (eq != std::string::npos) f[item.substr(0, eq)] = item.substr(eq + 1);
    }
    if (!f.count("size")) continue;
    std::string t = f["pts_time"];
    if (t.empty() || t == "N/A") t = f["dts_time"];
    if (t.empty() || t == "N/A") continue;
    const double seconds = detail::ToDouble(t);
    packets.emplace_back(seconds, 8LL * std::atoll(f["size"].c_str()));
    lastEnd = std::max(lastEnd, seconds + detail::ToDouble(f["duration_time"]));
  }
  if (packets.empty()) {
    detail::Fail(error, "no video packets in " + path);
    return std::nullopt;
  }
  std::sort(packets.begin(), packets.end());
  PeakRate rate;
  rate.packets = static_cast<int>(packets.size());
  long long total = 0;
  for (const auto& p : packets) total += p.second;
  const double span = std::max(lastEnd - packets.front().first, 1e-3);
  rate.averageKbps = static_cast<double>(total) / span / 1000.0;
  long long sum = 0;
  long long best = -1;
  size_t end = 0;
  for (size_t begin = 0; begin < packets.size(); ++begin) {
    while (end < packets.size() && packets[end].first < packets[begin].first + windowSeconds) {
      sum += packets[end++].second;
    }
    if (sum > best) {
      best = sum;
      rate.windowStartSeconds = packets[begin].first;
    }
    sum -= packets[begin].second;
  }
  rate.peakKbps = static_cast<double>(best) / windowSeconds / 1000.0;
  return rate;
}

inline std::optional<double> PeakOneSecondKbps(const std::string& path, std::string* error) {
  const auto rate = MeasurePeakRate(path, error, 1.0);
  if (!rate) return std::nullopt;
  return rate->peakKbps;
}

}  // namespace tarnick::testsupport::media
