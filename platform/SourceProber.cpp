/*
 * Turns a run of ffprobe into a SourceProbe. LocateProbe finds the program and ProbeArguments
 * gives its arguments for one source. The caller runs it and passes either the JSON it printed to
 * ReadProbeReport, or its exit code, crash state and messages to FailedProbe. Reading is lenient:
 * a missing or malformed field becomes zero, empty text, a default Rational or nullopt, and only a
 * text that is no JSON object makes the source unreadable. The gathered ProbedSource is then
 * handed to DescribeSource.
 */
#include "platform/SourceProber.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <cmath>
#include <filesystem>
#include <optional>

#include "engine/EncoderArguments.h"
#include "platform/ChildRuns.h"
#include "platform/EncoderLocator.h"

namespace tarnick {
namespace {

// Frame rates and aspect ratios come as text; text that ParseRational cannot read gives a default
// Rational.
Rational RationalOf(const QJsonValue& value) {
  return ParseRational(value.toString().toStdString()).value_or(Rational{});
}

int WholeOf(const QJsonValue& value) {
  // Numbers come as numbers, some tags as text.
  if (value.isDouble()) return static_cast<int>(std::lround(value.toDouble()));
  bool ok = false;
  const int n = value.toString().toInt(&ok);
  // Absent text, or text that is no whole number, gives 0.
  return ok ? n : 0;
}

// Seconds as ffprobe writes them ("12.345000"); nullopt when not told.
std::optional<double> SecondsOf(const QJsonValue& value) {
  bool ok = false;
  const double seconds = value.toString().toDouble(&ok);
  if (!ok || !std::isfinite(seconds) || seconds < 0) return std::nullopt;
  return seconds;
}

// A time stamp, which may be before zero.
std::optional<double> SignedSecondsOf(const QJsonValue& value) {
  bool ok = false;
  const double seconds = value.toString().toDouble(&ok);
  if (!ok || !std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

// "00:00:06.023000000", as Matroska's DURATION tag reads.
std::optional<double> ClockSecondsOf(const QJsonValue& value) {
  const QStringList parts = value.toString().split(':');
  if (parts.size() != 3) return std::nullopt;
  bool h = false, m = false, sec = false;
  // For example, "01:02:03.5" gives 3600 + 120 + 3.5 = 3723.5 seconds; a part that does not parse,
  // or a count of parts other than three, gives nullopt.
  const double seconds =
      parts[0].toInt(&h) * 3600.0 + parts[1].toInt(&m) * 60.0 + parts[2].toDouble(&sec);
  if (!h || !m || !sec || !std::isfinite(seconds) || seconds < 0) return std::nullopt;
  return seconds;
}

ProbedStream StreamOf(const QJsonObject& o) {
  ProbedStream s;
  // Defaults to -1 when absent, so a stream without an index is not taken for stream 0.
  s.Index = o.value("index").toInt(-1);
  s.Type = o.value("codec_type").toString().toStdString();
  s.Codec = o.value("codec_name").toString().toStdString();
  s.Width = o.value("width").toInt();
  s.Height = o.value("height").toInt();
  s.SampleAspect = RationalOf(o.value("sample_aspect_ratio"));
  s.AverageRate = RationalOf(o.value("avg_frame_rate"));
  s.BaseRate = RationalOf(o.value("r_frame_rate"));
  s.FieldOrder = o.value("field_order").toString().toStdString();
  s.PixelFormat = o.value("pix_fmt").toString().toStdString();
  s.ColourSpace = o.value("color_space").toString().toStdString();
  s.ColourTransfer = o.value("color_transfer").toString().toStdString();
  s.ColourRange = o.value("color_range").toString().toStdString();
  s.Channels = o.value("channels").toInt();
  const QJsonObject disposition = o.value("disposition").toObject();
  s.AttachedPicture = disposition.value("attached_pic").toInt() != 0;
  s.Default = disposition.value("default").toInt() != 0;
  bool counted = false;
  // These counts come as text and are assigned only when the text parses as a whole number;
  // otherwise the fields keep their defaults.
  const long long frames = o.value("nb_frames").toString().toLongLong(&counted);
  if (counted) s.Frames = frames;
  const long long read = o.value("nb_read_packets").toString().toLongLong(&counted);
  if (counted) s.ReadPackets = read;
  s.StartSeconds = SignedSecondsOf(o.value("start_time"));
  // Matroska tells a stream's length only as a tag.
  s.DurationSeconds = SecondsOf(o.value("duration"));
  // The stream's own duration wins; the tag is read only when that is missing or not a valid
  // length.
  if (!s.DurationSeconds)
    s.DurationSeconds = ClockSecondsOf(o.value("tags").toObject().value("DURATION"));
  // The display matrix tells the turn; older files carry it as a tag.
  s.Rotation = WholeOf(o.value("tags").toObject().value("rotate"));
  // A side-data rotation overrides the tag, and when there are several, the last one found wins.
  for (const QJsonValue& side : o.value("side_data_list").toArray()) {
    const QJsonObject data = side.toObject();
    if (data.contains("rotation")) s.Rotation = WholeOf(data.value("rotation"));
  }
  return s;
}

QByteArray LastLine(const QByteArray& text) {
  // Gives the last nonblank line, trimmed, or empty when the messages hold no text.
  const QList<QByteArray> lines = text.trimmed().split('\n');
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (!it->trimmed().isEmpty()) return it->trimmed();
  return {};
}

}  // namespace

std::string LocateProbe(const std::string& encoderPath) {
  if (!encoderPath.empty()) {
    // By bytes: the encoder's folder need not be named in UTF-8.
    const std::string beside =
        std::filesystem::path(encoderPath).parent_path().string() + "/ffprobe";
    if (IsExecutableFile(beside)) return beside;
  }
  return FindOnPath("ffprobe");
}

std::vector<std::string> ProbeArguments(const std::string& source) {
  // "-i": a name such as "-report" is the input, not an option. The
  // packets of the first two tell a picture format of one frame from a
  // stream of them, without reading the whole file.
  return {"-v",
          "error",
          "-print_format",
          "json",
          "-show_format",
          "-show_streams",
          "-count_packets",
          "-read_intervals",
          "%+#2",
          "-i",
          AbsoluteForEncoder(source)};
}

SourceProbe ReadProbeReport(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  // Anything but a JSON object, including an empty or cut-off report, makes the source unreadable.
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return UnreadableSource("ffprobe gave no readable report");
  const QJsonObject root = doc.object();
  ProbedSource source;
  const QJsonObject format = root.value("format").toObject();
  source.Format = format.value("format_name").toString().toStdString();
  const std::optional<double> duration = SecondsOf(format.value("duration"));
  // A zero length counts as unknown and leaves DurationSeconds unset, whereas a stream's zero
  // duration is kept.
  if (duration && *duration > 0) source.DurationSeconds = duration;
  source.StartSeconds = SignedSecondsOf(format.value("start_time"));
  // Streams keep ffprobe's order; an entry that is not an object still adds a stream, with index
  // -1 and empty fields.
  for (const QJsonValue& stream : root.value("streams").toArray())
    source.Streams.push_back(StreamOf(stream.toObject()));
  return DescribeSource(source);
}

SourceProbe FailedProbe(int exitCode, bool crashed, const QByteArray& messages) {
  // ffprobe's own last message wins over the exit state; a crash is told apart from an exit code
  // only when ffprobe printed nothing.
  const QByteArray last = LastLine(messages);
  if (!last.isEmpty()) return UnreadableSource(last.toStdString());
  if (crashed) return UnreadableSource("ffprobe crashed");
  // For example, an exit code of 1 with no messages reads "ffprobe ended with exit code 1".
  return UnreadableSource("ffprobe ended with exit code " + std::to_string(exitCode));
}

}  // namespace tarnick
