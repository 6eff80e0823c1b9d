// A stand-in for ffmpeg. It takes the three command lines of the program,
// appends its argument list to a log, writes the output file or a JPEG of the
// asked size, and misbehaves when the environment asks it to:
//   FAKE_FFMPEG_LOG=path          append one record per run
//   FAKE_FFMPEG_NO_LIBFAAC=1      leave libfaac out of -encoders
//   FAKE_FFMPEG_FAIL=1            conversion exits 1 without output
//   FAKE_FFMPEG_FAIL=text         ... only when the output's name holds text
//   FAKE_FFMPEG_FAIL_NAME=name    ... only for an input whose path ends with name
//   FAKE_FFMPEG_HANG=1            conversion writes a little, then waits to be ended
//   FAKE_FFMPEG_IGNORE_TERM=1     ... and ignores SIGTERM
//   FAKE_FFMPEG_CLOSE_STDERR=1    ... after closing its standard error
//   FAKE_FFMPEG_CRASH=1           conversion writes a little, then dies of SIGSEGV
//   FAKE_FFMPEG_NO_OUTPUT=1       conversion exits 0 without output
//   FAKE_FFMPEG_WRITE_MS=n        conversion output grows over n milliseconds
//   FAKE_FFMPEG_BYTES=n           size of the conversion output (default 4096)
//   FAKE_FFMPEG_SOURCE_SECONDS=n  thumbnails past this second are not written
//   FAKE_FFMPEG_THUMB_DELAY_MS=n  thumbnails are written only after this wait
//   FAKE_FFMPEG_NO_MOOV=1         conversion output ends without its index
//                                 (what a full disk leaves), exit 0
//   FAKE_FFMPEG_STDERR=text       conversion writes this line to its standard
//                                 error and still exits 0
//   FAKE_FFMPEG_DURATION=n        the length it tells of its input (default 10 s);
//                                 like ffmpeg it says it on standard error, and
//                                 follows "-progress FILE" with key=value blocks
// The conversion output is laid out as MP4 boxes (ftyp, mdat, moov last).
//   FAKE_FFMPEG_GATE=prefix       conversion writes half its output, waits for the
//                                 file prefix<output name>.1, writes the rest,
//                                 waits for prefix<output name>.2, then ends
//                                 (so a test sees each size, whatever the speed)
//   FAKE_FFMPEG_SOUND_ONLY=1      the conversion's one track is a sound track
//   FAKE_FFMPEG_STDERR_MB=n       conversion writes n MB of messages to its
//                                 standard error, then converts as usual
// Started under the name ffprobe (the link beside it), it stands in for the
// source probe instead: a source is a 640x480 video of 30 frames a second
// with stereo sound, FAKE_FFMPEG_DURATION seconds long, unless its content
// starts with one of these words:
//   probe:audio                   sound only
//   probe:still                   a single picture (a JPEG)
//   probe:unreadable              exits 1 with ffprobe's message for bad data
//   probe:wide                    1920x1080 at 30000/1001, interlaced top first
//   FAKE_FFPROBE_HANG=1           waits to be ended
//   FAKE_FFPROBE_LOG=path         appends one record per run, as FAKE_FFMPEG_LOG

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

long EnvNumber(const char* name, long fallback) {
  std::string v = Env(name);
  return v.empty() ? fallback : std::strtol(v.c_str(), nullptr, 10);
}

// The name of a file written through "/dev/fd/N".
std::string HeldName(const std::string& out) {
  char path[4096];
  const ssize_t n = readlink(("/proc/self/fd/" + out.substr(8)).c_str(), path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : out;
}

// One record per run, written with a single append so that runs going on at
// once do not mix their lines.
void LogArguments(const std::vector<std::string>& args) {
  std::string path = Env("FAKE_FFMPEG_LOG");
  if (path.empty()) return;
  std::string record = "RUN " + std::to_string(getpid()) + "\n";
  char cwd[4096];
  record += std::string("CWD ") + (getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
  struct stat st {};
  bool stdinNull = fstat(0, &st) == 0 && S_ISCHR(st.st_mode);
  record += std::string("STDIN ") + (stdinNull ? "null" : "other") + "\n";
  for (const auto& a : args) {
    record += "ARG " + a + "\n";
    if (a.rfind("/dev/fd/", 0) == 0) record += "HELD " + HeldName(a) + "\n";
  }
  record += "END\n";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, record.data(), record.size());
  (void)ignored;
  close(fd);
}

std::string ValueOf(const std::vector<std::string>& args, const std::string& option) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == option) return args[i + 1];
  return "";
}

bool Has(const std::vector<std::string>& args, const std::string& option) {
  for (const auto& a : args)
    if (a == option) return true;
  return false;
}

bool WriteJpeg(const std::string& path, int width, int height) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    for (int x = 0; x < width; ++x) {
      row[x * 3 + 0] = static_cast<JSAMPLE>(x * 255 / (width > 1 ? width - 1 : 1));
      row[x * 3 + 1] =
          static_cast<JSAMPLE>(cinfo.next_scanline * 255 / (height > 1 ? height - 1 : 1));
      row[x * 3 + 2] = 128;
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
  return true;
}

void SleepMs(long ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Waits up to two minutes, so a test that never opens the gate fails
// rather than hangs.
bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 12000; ++i) {
    if (access(path.c_str(), F_OK) == 0) return true;
    SleepMs(10);
  }
  return false;
}

int ListEncoders() {
  std::printf("Encoders:\n V..... = Video\n A..... = Audio\n ------\n");
  std::printf(
      " V....D libx264              libx264 H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10 (codec "
      "h264)\n");
  std::printf(" V.S... mpeg4                MPEG-4 part 2\n");
  std::printf(" V..... libxvid              libxvidcore MPEG-4 part 2 (codec mpeg4)\n");
  std::printf(" A..... aac                  AAC (Advanced Audio Coding)\n");
  if (Env("FAKE_FFMPEG_NO_LIBFAAC") != "1")
    std::printf(" A..... libfaac              libfaac AAC (Advanced Audio Coding) (codec aac)\n");
  return 0;
}

// The old prompt for an output that exists and was not allowed by -y.
bool MayOverwrite(const std::vector<std::string>& args, const std::string& out) {
  if (Has(args, "-y") || access(out.c_str(), F_OK) != 0) return true;
  std::fprintf(stderr, "File '%s' already exists. Overwrite? [y/N] ", out.c_str());
  int c = std::getchar();
  return c == 'y' || c == 'Y';
}

int Thumbnail(const std::vector<std::string>& args, const std::string& out) {
  long ss = std::strtol(ValueOf(args, "-ss").c_str(), nullptr, 10);
  if (ss >= EnvNumber("FAKE_FFMPEG_SOURCE_SECONDS", 3600)) return 1;
  // The frame is the filter chain's last size: the pad's, else the scale's.
  const std::string filter = ValueOf(args, "-vf");
  auto at = filter.rfind("pad=");
  if (at == std::string::npos) at = filter.rfind("scale=");
  int w = 0, h = 0;
  if (at == std::string::npos ||
      std::sscanf(filter.c_str() + filter.find('=', at) + 1, "%d:%d", &w, &h) != 2 || w <= 0 ||
      h <= 0)
    return 1;
  if (!MayOverwrite(args, out)) return 1;
  SleepMs(EnvNumber("FAKE_FFMPEG_THUMB_DELAY_MS", 0));
  return WriteJpeg(out, w, h) ? 0 : 1;
}

// Many short lines, as a chatty encoder would write them.
void FloodStandardError(long megabytes) {
  std::string block;
  while (block.size() < (1 << 16))
    block += "frame= 1 fps=0.0 q=0.0 size= 0kB time=00:00:00.00 bitrate=N/A\n";
  for (long left = megabytes << 20; left > 0; left -= static_cast<long>(block.size()))
    if (write(2, block.data(), block.size()) < 0) return;
}

// One block of the report of "-progress FILE", appended.
void Progress(const std::string& path, double seconds, bool end) {
  if (path.empty()) return;
  FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return;
  std::fprintf(f, "fps=25.00\nout_time_us=%lld\nprogress=%s\n",
               static_cast<long long>(seconds * 1e6), end ? "end" : "continue");
  std::fclose(f);
}

int Conversion(const std::vector<std::string>& args, const std::string& out) {
  const long duration = EnvNumber("FAKE_FFMPEG_DURATION", 10);
  std::fprintf(stderr,
               "Input #0, avi, from '%s':\n  Duration: %02ld:%02ld:%02ld.00, start: 0.000000\n",
               args[1].c_str(), duration / 3600, duration / 60 % 60, duration % 60);
  std::fprintf(stderr, "fake encoder: converting to %s\n",
               (out.rfind("/dev/fd/", 0) == 0 ? HeldName(out) : out).c_str());
  FloodStandardError(EnvNumber("FAKE_FFMPEG_STDERR_MB", 0));
  const std::string progress = ValueOf(args, "-progress");
  const std::string failName = Env("FAKE_FFMPEG_FAIL_NAME");
  const std::string fail = Env("FAKE_FFMPEG_FAIL");
  if (fail == "1" || (!fail.empty() && out.find(fail) != std::string::npos) ||
      (!failName.empty() && args[1].size() >= failName.size() &&
       args[1].compare(args[1].size() - failName.size(), failName.size(), failName) == 0)) {
    // As ffmpeg does, its closing words after the cause.
    std::fprintf(stderr, "fake encoder: failing as asked\nConversion failed!\n");
    return 1;
  }
  if (!MayOverwrite(args, out)) return 1;

  std::string pass = ValueOf(args, "-pass");
  if (!pass.empty()) {
    std::string logName = ValueOf(args, "-passlogfile");
    if (logName.empty()) logName = "ffmpeg2pass";
    logName += "-0.log";
    if (pass == "1") {
      FILE* f = std::fopen(logName.c_str(), "w");
      if (!f) return 1;
      std::fputs("pass 1 statistics\n", f);
      std::fclose(f);
    } else if (access(logName.c_str(), R_OK) != 0) {
      std::fprintf(stderr, "fake encoder: no pass log %s\n", logName.c_str());
      return 1;
    }
  }
  if (Env("FAKE_FFMPEG_NO_OUTPUT") == "1") return 0;

  int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "%s: %s\n", out.c_str(), std::strerror(errno));
    return 1;
  }
  // Like ffmpeg, a short write is followed by one for the rest, so a full
  // disk is told by the errno of the write that fails.
  auto writeAll = [fd](const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = write(fd, data, size);
      if (n < 0) return false;
      if (n == 0) {
        errno = ENOSPC;
        return false;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  };
  // What ffmpeg says when the disk fills up.
  auto failedWrite = [&out] {
    std::fprintf(stderr, "Error writing trailer of %s: %s\n", out.c_str(), std::strerror(errno));
    return 1;
  };
  if (Env("FAKE_FFMPEG_CRASH") == "1") {
    ssize_t ignored = write(fd, "partial", 7);
    (void)ignored;
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
  }
  if (Env("FAKE_FFMPEG_HANG") == "1") {
    if (Env("FAKE_FFMPEG_CLOSE_STDERR") == "1") close(2);
    ssize_t ignored = write(fd, "partial", 7);
    (void)ignored;
    for (;;) pause();
  }
  const long total = EnvNumber("FAKE_FFMPEG_BYTES", 4096);
  // ftyp (24 bytes), the mdat header (8), the data, moov at the end: its
  // header and what "-metadata" asked for, as ffmpeg keeps its tags there.
  const std::string tag = ValueOf(args, "-metadata");
  // One track, a picture's (a sound's with FAKE_FFMPEG_SOUND_ONLY=1).
  auto box = [](const char* type, const std::string& payload) {
    const unsigned long size = payload.size() + 8;
    return std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                       static_cast<char>(size >> 8), static_cast<char>(size)} +
           type + payload;
  };
  const std::string handler = Env("FAKE_FFMPEG_SOUND_ONLY") == "1" ? "soun" : "vide";
  const std::string track =
      box("trak", box("mdia", box("hdlr", std::string(8, '\0') + handler + std::string(13, '\0'))));
  const long moovSize = 16 + static_cast<long>(track.size() + tag.size());
  const bool boxes = total >= 32 + moovSize;
  const bool noMoov = Env("FAKE_FFMPEG_NO_MOOV") == "1";
  const long bytes = boxes ? total - 32 - moovSize : total;
  if (boxes) {
    std::string head(
        "\0\0\0\x18"
        "ftypisom\0\0\x02\0isommp41",
        24);
    const unsigned long mdat = static_cast<unsigned long>(bytes + 8);
    head += std::string{static_cast<char>(mdat >> 24), static_cast<char>(mdat >> 16),
                        static_cast<char>(mdat >> 8), static_cast<char>(mdat)};
    head += "mdat";
    if (!writeAll(head.data(), head.size())) return failedWrite();
  }
  const long ms = EnvNumber("FAKE_FFMPEG_WRITE_MS", 0);
  const std::string gate = Env("FAKE_FFMPEG_GATE");
  // Written through a held descriptor, the file still has its name.
  const std::string named = out.rfind("/dev/fd/", 0) == 0 ? HeldName(out) : out;
  const std::string base = named.substr(named.find_last_of('/') + 1);
  const long steps = !gate.empty() ? 2 : ms > 0 ? std::max(1L, ms / 50) : 1;
  // The last step also takes the remainder, so it writes in chunk-sized
  // pieces rather than reading past the chunk.
  std::string chunk(static_cast<std::size_t>(bytes / steps + 1), 'x');
  long written = 0;
  for (long i = 0; i < steps; ++i) {
    long n = i + 1 == steps ? bytes - written : bytes / steps;
    while (n > 0) {
      const long piece = std::min(n, static_cast<long>(chunk.size()));
      if (!writeAll(chunk.data(), static_cast<std::size_t>(piece))) return failedWrite();
      n -= piece;
      written += piece;
    }
    if (!gate.empty() && !WaitForFile(gate + base + "." + std::to_string(i + 1)))
      return 1;
    else if (ms > 0)
      SleepMs(ms / steps);
    Progress(
        progress,
        static_cast<double>(duration) * static_cast<double>(i + 1) / static_cast<double>(steps),
        false);
  }
  if (boxes) {
    // Without its index the file keeps the size it would have had.
    std::string moov{static_cast<char>(moovSize >> 24), static_cast<char>(moovSize >> 16),
                     static_cast<char>(moovSize >> 8), static_cast<char>(moovSize)};
    moov += "moov";
    moov += track + std::string(8, '\0') + tag;
    if (noMoov) moov = std::string(static_cast<std::size_t>(moovSize), '\0');
    if (!writeAll(moov.data(), moov.size())) return failedWrite();
  }
  close(fd);
  Progress(progress, static_cast<double>(duration), true);
  if (std::string line = Env("FAKE_FFMPEG_STDERR"); !line.empty())
    std::fprintf(stderr, "%s\n", line.c_str());
  return 0;
}

std::string SourceStart(const std::string& path) {
  char head[32] = {};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "";
  const std::size_t n = std::fread(head, 1, sizeof head - 1, f);
  std::fclose(f);
  return std::string(head, n);
}

int Probe(const std::vector<std::string>& args) {
  if (Env("FAKE_FFPROBE_HANG") == "1")
    for (;;) pause();
  const std::string source = ValueOf(args, "-i");
  if (access(source.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "%s: No such file or directory\n", source.c_str());
    return 1;
  }
  const std::string kind = SourceStart(source);
  auto is = [&kind](const char* word) { return kind.rfind(word, 0) == 0; };
  if (is("probe:unreadable")) {
    std::fprintf(stderr, "%s: Invalid data found when processing input\n", source.c_str());
    return 1;
  }
  const long duration = EnvNumber("FAKE_FFMPEG_DURATION", 10);
  const char* video =
      is("probe:wide") ? R"({"index": 0, "codec_type": "video", "codec_name": "h264", "width": 1920,
  "height": 1080, "sample_aspect_ratio": "1:1", "r_frame_rate": "30000/1001",
  "avg_frame_rate": "30000/1001", "field_order": "tt", "disposition": {"default": 1,
  "attached_pic": 0}})"
                       : R"({"index": 0, "codec_type": "video", "codec_name": "mpeg4", "width": 640,
  "height": 480, "sample_aspect_ratio": "1:1", "r_frame_rate": "30/1",
  "avg_frame_rate": "30/1", "field_order": "progressive", "disposition": {"default": 1,
  "attached_pic": 0}})";
  const char* audio =
      R"({"index": %d, "codec_type": "audio", "codec_name": "mp3", "channels": 2,
  "disposition": {"default": 1, "attached_pic": 0}})";
  if (is("probe:audio")) {
    std::printf("{\"streams\": [");
    std::printf(audio, 0);
    std::printf("], \"format\": {\"format_name\": \"mp3\", \"duration\": \"%ld.000000\"}}\n",
                duration);
  } else if (is("probe:still")) {
    std::printf(R"({"streams": [{"index": 0, "codec_type": "video", "codec_name": "mjpeg",
  "width": 320, "height": 240, "r_frame_rate": "25/1", "avg_frame_rate": "25/1",
  "nb_read_packets": "1", "disposition": {"default": 0, "attached_pic": 0}}],
  "format": {"format_name": "jpeg_pipe"}})"
                "\n");
  } else {
    std::printf("{\"streams\": [%s, ", video);
    std::printf(audio, 1);
    std::printf("], \"format\": {\"format_name\": \"avi\", \"duration\": \"%ld.000000\"}}\n",
                duration);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string self = argv[0];
  if (self.substr(self.find_last_of('/') + 1) == "ffprobe") {
    // Its own log: the tests count encoder runs.
    const std::string log = Env("FAKE_FFPROBE_LOG");
    setenv("FAKE_FFMPEG_LOG", log.c_str(), 1);
    LogArguments(args);
    return Probe(args);
  }
  // A hanging conversion ignores SIGTERM from before its record is written:
  // a test that ends it as soon as it sees the record finds it ignoring.
  if (Env("FAKE_FFMPEG_HANG") == "1" && Env("FAKE_FFMPEG_IGNORE_TERM") == "1" &&
      !Has(args, "-encoders") && ValueOf(args, "-f") != "image2")
    signal(SIGTERM, SIG_IGN);
  LogArguments(args);
  if (Has(args, "-encoders")) return ListEncoders();
  if (args.size() < 3 || args[0] != "-i" || access(args[1].c_str(), R_OK) != 0) {
    std::fprintf(stderr, "fake encoder: no readable input\n");
    return 1;
  }
  const std::string& out = args.back();
  if (ValueOf(args, "-f") == "image2") return Thumbnail(args, out);
  return Conversion(args, out);
}
