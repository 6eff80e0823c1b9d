// Quality per bit: three generated sources with motion (a zooming fractal,
// a noisy picture, a pan over a detailed still; TARNICK_BENCH_SECONDS long,
// default 10), each converted by tarnick-cli with every shipped preset in
// one pass and in two, and, when HandBrakeCLI is installed, by HandBrake at
// the same picture size, frame rate and rate. Per output: the average and
// the highest one-second video rate, and SSIM and PSNR against the source
// put through the very picture filter of the program's own line (its dry
// run), the black bars cut away so only the picture is judged.
//
// TARNICK_BENCH_CLI names another tarnick-cli (to weigh an older build
// beside this one); TARNICK_BENCH_PRESETS ("1,2,4") and
// TARNICK_BENCH_PASSES ("1" or "2") narrow the run; TARNICK_BENCH_HANDBRAKE=0
// leaves HandBrake out.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BenchTemp.h"

namespace tarnick::bench {
namespace {

namespace fs = std::filesystem;

std::string ShellWord(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Ran {
  int Code = -1;
  std::string Out;
};

// Runs `words` (no shell between), standard error joined to the output.
Ran Run(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) line += ShellWord(w) + " ";
  line += "2>&1";
  Ran r;
  FILE* p = popen(line.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.Out.append(buf, n);
  const int status = pclose(p);
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Env(const char* name, const std::string& otherwise) {
  const char* v = std::getenv(name);
  return v && *v ? v : otherwise;
}

std::vector<int> Numbers(const std::string& text) {
  std::vector<int> n;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) n.push_back(std::atoi(item.c_str()));
  return n;
}

struct Source {
  const char* Name;
  std::string Graph;  // a lavfi graph, or empty for the pan made from a still
};

// 640x360 at 30 fps, nearly lossless, so the source's own losses do not
// count against the encoders.
bool MakeSources(const fs::path& dir, int seconds, std::vector<std::string>& paths) {
  const std::string t = std::to_string(seconds);
  const std::string still = (dir / "still.png").string();
  if (Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
           "testsrc2=size=1920x1080:rate=1,noise=alls=30:allf=u", "-frames:v", "1", still})
          .Code != 0)
    return false;
  const std::vector<std::pair<std::string, std::vector<std::string>>> inputs{
      {"fractal",
       {"-f", "lavfi", "-i", "mandelbrot=size=640x360:rate=30:end_scale=0.001:end_pts=400"}},
      {"noise", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30,noise=alls=40:allf=t+u"}},
      // Not a whole number of pixels a frame, as a hand-held pan.
      {"pan",
       {"-loop", "1", "-framerate", "30", "-i", still, "-vf",
        "crop=640:360:x='t*97.3':y='t*41.7'"}},
  };
  for (const auto& [name, input] : inputs) {
    const std::string path = (dir / (name + ".mkv")).string();
    std::vector<std::string> w{"nice", "-n", "10", "ffmpeg", "-v", "error", "-y"};
    w.insert(w.end(), input.begin(), input.end());
    w.insert(w.end(), {"-t", t, "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast",
                       "-crf", "8", path});
    if (Run(w).Code != 0) return false;
    paths.push_back(path);
  }
  return true;
}

struct Preset {
  int Number = 0;
  std::string Codec;  // LIBX264 or MPEG4
  int Width = 0, Height = 0, Fps = 0, Kbps = 0;
};

// The shipped presets, as profile.txt lists them.
std::vector<Preset> ReadPresets(const std::string& path) {
  std::vector<Preset> presets;
  std::ifstream in(path);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    const std::size_t close = line.rfind('"');
    if (close == std::string::npos) continue;
    std::vector<std::string> cols;
    std::stringstream rest(line.substr(close + 2));
    for (std::string c; std::getline(rest, c, ',');) cols.push_back(c);
    if (cols.size() < 5) continue;
    Preset p;
    p.Number = ++number;
    std::sscanf(cols[1].c_str(), "%dx%d", &p.Width, &p.Height);
    p.Codec = cols[2];
    p.Fps = std::atoi(cols[3].c_str());
    p.Kbps = std::atoi(cols[4].c_str());
    presets.push_back(p);
  }
  return presets;
}

// The picture filter of the program's own line for `source`, and the
// picture inside its bars.
struct Picture {
  std::string Filter;
  int Width = 0, Height = 0, X = 0, Y = 0;
  bool Barred = false;
};

std::optional<Picture> PictureOf(const std::vector<std::string>& cli, const std::string& source) {
  std::vector<std::string> w = cli;
  w.insert(w.end(), {"--dry-run", source});
  const Ran r = Run(w);
  const std::size_t at = r.Out.find(" -vf ");
  if (r.Code != 0 || at == std::string::npos) return std::nullopt;
  std::size_t begin = at + 5, end;
  Picture p;
  if (r.Out[begin] == '\'') {
    end = r.Out.find('\'', begin + 1);
    p.Filter = r.Out.substr(begin + 1, end - begin - 1);
  } else {
    end = r.Out.find(' ', begin);
    p.Filter = r.Out.substr(begin, end - begin);
  }
  const std::size_t scale = p.Filter.find("scale=");
  if (scale == std::string::npos) return std::nullopt;
  std::sscanf(p.Filter.c_str() + scale, "scale=%d:%d", &p.Width, &p.Height);
  const std::size_t pad = p.Filter.find("pad=");
  if (pad != std::string::npos) {
    int w2, h2;
    std::sscanf(p.Filter.c_str() + pad, "pad=%d:%d:%d:%d", &w2, &h2, &p.X, &p.Y);
    p.Barred = true;
    // The reference is the picture alone.
    p.Filter.erase(p.Filter.rfind(',', pad));
  }
  return p;
}

bool SizeOf(const std::string& path, Picture& p) {
  const Ran r = Run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "stream=width,height", "-of", "csv=p=0", path});
  return r.Code == 0 && std::sscanf(r.Out.c_str(), "%d,%d", &p.Width, &p.Height) == 2;
}

struct Measured {
  double AverageKbps = 0, PeakKbps = 0, Ssim = 0, Psnr = 0;
  bool Ok = false;
};

// The video packets' average rate and their most in any second (by
// presentation time, a window starting at each packet).
bool MeasureRate(const std::string& path, Measured& m) {
  const Ran r = Run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "packet=pts_time,duration_time,size", "-of", "csv=p=0", path});
  if (r.Code != 0) return false;
  std::vector<std::pair<double, double>> packets;
  double last = 0;
  std::stringstream in(r.Out);
  for (std::string line; std::getline(in, line);) {
    double t = 0, d = 0, size = 0;
    if (std::sscanf(line.c_str(), "%lf,%lf,%lf", &t, &d, &size) != 3) continue;
    packets.emplace_back(t, size * 8);
    last = std::max(last, t + d);
  }
  if (packets.empty()) return false;
  std::sort(packets.begin(), packets.end());
  double total = 0, sum = 0, best = 0;
  for (const auto& p : packets) total += p.second;
  m.AverageKbps = total / std::max(last - packets.front().first, 1e-3) / 1000;
  for (std::size_t b = 0, e = 0; b < packets.size(); ++b) {
    while (e < packets.size() && packets[e].first < packets[b].first + 1.0)
      sum += packets[e++].second;
    best = std::max(best, sum);
    sum -= packets[b].second;
  }
  m.PeakKbps = best / 1000;
  return true;
}

double After(const std::string& text, const std::string& mark) {
  const std::size_t at = text.rfind(mark);
  return at == std::string::npos ? 0 : std::atof(text.c_str() + at + mark.size());
}

// SSIM and PSNR of the picture inside the bars against the source through
// `reference`, frame by frame from the start.
bool MeasureQuality(const std::string& out, const std::string& source, const Picture& p,
                    const std::string& reference, Measured& m) {
  std::string dist = "[0:v]";
  if (p.Barred)
    dist += "crop=" + std::to_string(p.Width) + ":" + std::to_string(p.Height) + ":" +
            std::to_string(p.X) + ":" + std::to_string(p.Y) + ",";
  dist += "setpts=PTS-STARTPTS,split[d1][d2];";
  const std::string ref = "[1:v]" + reference + ",setpts=PTS-STARTPTS,split[r1][r2];";
  const Ran r = Run({"nice", "-n", "10", "ffmpeg", "-nostats", "-i", out, "-i", source, "-lavfi",
                     dist + ref + "[d1][r1]ssim;[d2][r2]psnr", "-f", "null", "-"});
  if (r.Code != 0) return false;
  m.Ssim = After(r.Out, " All:");
  m.Psnr = After(r.Out, " average:");
  return m.Ssim > 0;
}

int failures = 0;

void Print(const char* tool, const Preset& p, int passes, const char* source, const Measured& m) {
  if (!m.Ok) {
    ++failures;
    std::printf("%-9s %d %-7s %dx%d@%d %4dk  %dp  %-7s  failed\n", tool, p.Number, p.Codec.c_str(),
                p.Width, p.Height, p.Fps, p.Kbps, passes, source);
    return;
  }
  std::printf(
      "%-9s %d %-7s %dx%d@%d %4dk  %dp  %-7s  avg %6.1f (%5.1f %%)  peak %6.1f (%.3fx)  "
      "SSIM %.4f  PSNR %.2f\n",
      tool, p.Number, p.Codec.c_str(), p.Width, p.Height, p.Fps, p.Kbps, passes, source,
      m.AverageKbps, 100 * m.AverageKbps / p.Kbps, m.PeakKbps, m.PeakKbps / p.Kbps, m.Ssim, m.Psnr);
  std::fflush(stdout);
}

int Main() {
  const fs::path& dir = RunFolder();
  const int seconds = std::atoi(Env("TARNICK_BENCH_SECONDS", "10").c_str());
  const std::string cli = Env("TARNICK_BENCH_CLI", std::string(TARNICK_BIN_DIR) + "/tarnick-cli");
  const std::string profile = std::string(TARNICK_BIN_DIR) + "/profile.txt";
  std::vector<int> wanted = Numbers(Env("TARNICK_BENCH_PRESETS", ""));
  std::vector<int> passList = Numbers(Env("TARNICK_BENCH_PASSES", "1,2"));
  const bool handbrake =
      Env("TARNICK_BENCH_HANDBRAKE", "1") != "0" && Run({"HandBrakeCLI", "--version"}).Code == 0;
  std::printf("tarnick-cli: %s\n", cli.c_str());
  if (!handbrake) std::printf("HandBrakeCLI is not installed or not asked for: no rows of it\n");

  std::vector<std::string> sources;
  if (!MakeSources(dir, seconds, sources)) {
    std::fprintf(stderr, "could not make the sources with ffmpeg\n");
    return 1;
  }
  const char* names[] = {"fractal", "noise", "pan"};
  std::ofstream(dir / "Tarnick.ini").flush();
  for (const Preset& p : ReadPresets(profile)) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), p.Number) == wanted.end())
      continue;
    for (int passes : passList) {
      const fs::path out = dir / ("out-" + std::to_string(p.Number) + "-" + std::to_string(passes));
      const std::vector<std::string> base{cli,
                                          "--settings",
                                          (dir / "Tarnick.ini").string(),
                                          "--profile",
                                          profile,
                                          "--preset",
                                          std::to_string(p.Number),
                                          passes == 2 ? "--two-pass" : "--one-pass",
                                          "--no-thumbnail",
                                          "-q",
                                          "-o",
                                          out.string()};
      std::vector<std::string> niced{"nice", "-n", "10"};
      niced.insert(niced.end(), base.begin(), base.end());
      niced.insert(niced.end(), sources.begin(), sources.end());
      const Ran converted = Run(niced);
      for (std::size_t i = 0; i < sources.size(); ++i) {
        Measured m;
        const auto picture = PictureOf(base, sources[i]);
        const std::string made = (out / (std::string(names[i]) + ".mp4")).string();
        m.Ok = converted.Code == 0 && picture && MeasureRate(made, m) &&
               MeasureQuality(made, sources[i], *picture, picture->Filter, m);
        Print("tarnick", p, passes, names[i], m);
        if (!handbrake || !picture) continue;
        // The same picture without bars, rate and frame rate; the PSP's
        // H.264 limits as the program sets them.
        Measured h;
        const std::string hb = (dir / ("hb-" + std::to_string(p.Number) + "-" +
                                       std::to_string(passes) + "-" + names[i] + ".mp4"))
                                   .string();
        std::vector<std::string> w{"nice",
                                   "-n",
                                   "10",
                                   "HandBrakeCLI",
                                   "-i",
                                   sources[i],
                                   "-o",
                                   hb,
                                   "-f",
                                   "av_mp4",
                                   "-b",
                                   std::to_string(p.Kbps),
                                   "-r",
                                   std::to_string(p.Fps),
                                   "--cfr",
                                   "-w",
                                   std::to_string(picture->Width),
                                   "-l",
                                   std::to_string(picture->Height),
                                   "--crop",
                                   "0:0:0:0",
                                   "--non-anamorphic",
                                   "-a",
                                   "none"};
        if (p.Codec == "LIBX264")
          w.insert(w.end(), {"-e", "x264", "--encoder-profile", "main", "--encoder-level", "3.0",
                             "-x", "ref=2:b-pyramid=none"});
        else
          w.insert(w.end(), {"-e", "mpeg4"});
        if (passes == 2) w.insert(w.end(), {"--two-pass", "--turbo"});
        // HandBrake rounds the size its own way: the source is scaled to
        // what it wrote.
        Picture bare;
        h.Ok =
            Run(w).Code == 0 && SizeOf(hb, bare) && MeasureRate(hb, h) &&
            MeasureQuality(hb, sources[i], bare,
                           "fps=" + std::to_string(p.Fps) + ",scale=" + std::to_string(bare.Width) +
                               ":" + std::to_string(bare.Height) + ",setsar=1",
                           h);
        Print("handbrake", p, passes, names[i], h);
      }
    }
  }
  // A row that measured nothing is no figure.
  return failures ? 1 : 0;
}

}  // namespace
}  // namespace tarnick::bench

int main() {
  return tarnick::bench::Main();
}
