/*
 * Picks, from ffmpeg's message text, the line that explains a failed run, and judges single lines
 * for signs of a damaged source. LastMeaningfulLine splits the text into lines and drops progress
 * and stream descriptions with IsNoMessage, checked before trimming so that indentation still
 * counts. Split then turns "[component @ address] text" into a component and its text. The closing
 * words and the encoder statistics are skipped when looking for the cause. TellsDamagedSource uses
 * the same helpers on one line, with no state shared between calls.
 */
#include "engine/EncoderMessages.h"

#include <array>
#include <vector>

namespace tarnick {
namespace {

bool StartsWith(std::string_view text, std::string_view head) {
  // substr clamps its length, so a text shorter than the head just compares unequal and never
  // throws.
  return text.substr(0, head.size()) == head;
}

// Only spaces and tabs are trimmed, and a blank line gives an empty view: "  a b \t" gives "a b".
std::string_view Trimmed(std::string_view line) {
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = line.find_last_not_of(" \t");
  return line.substr(first, last - first + 1);
}

// "[libx264 @ 0x55ba67e30400] text": the component and its text; an empty
// component for a line of ffmpeg's own.
struct Said {
  std::string_view Component;
  std::string_view Text;
};

// Only the first "]" closes the component, and a line without a "[" or a "]" is treated as
// ffmpeg's own. For example, "[libx264 @ 0x55ba67e30400]  Incomplete" gives the component
// "libx264" and the text "Incomplete".
Said Split(std::string_view line) {
  if (!StartsWith(line, "[")) return {{}, line};
  const auto close = line.find(']');
  if (close == std::string_view::npos) return {{}, line};
  std::string_view component = line.substr(1, close - 1);
  const auto at = component.find(" @ ");
  if (at != std::string_view::npos) component = component.substr(0, at);
  return {component, Trimmed(line.substr(close + 1))};
}

// Progress, the line that ran, and the description of the files and
// streams (indented under "Input #0", "Output #0" and "Stream mapping:").
bool IsNoMessage(std::string_view line) {
  // Runs on the untrimmed line, because the stream descriptions are recognised only by their
  // leading space or tab.
  for (std::string_view head : {"frame=", "size=", "$ ", "Input #", "Output #", "Stream mapping:"})
    if (StartsWith(line, head)) return true;
  return StartsWith(line, " ") || StartsWith(line, "\t");
}

// What ffmpeg says after the cause, or at every end, well or not.
bool IsClosingWords(const Said& said) {
  static constexpr std::array<std::string_view, 14> heads{
      "Conversion failed!", "Exiting normally",    "Received signal",
      "Error submitting",   "Error while",         "Error initializing output stream",
      "Error closing",      "Error marking",       "Failed to inject frame",
      "Finishing stream",   "Terminating",         "video:",
      "Press [q]",          "Starting second pass"};
  for (std::string_view head : heads)
    if (StartsWith(said.Text, head)) return true;
  return said.Text.find("frames left in the queue on closing") != std::string_view::npos;
}

// An encoder's account of what it made: x264's table, aac's mean quantizer.
bool IsStatistics(const Said& said) {
  // Lines of ffmpeg's own, which have no component, never count as statistics.
  if (said.Component.empty()) return false;
  static constexpr std::array<std::string_view, 19> heads{"frame I:",
                                                          "frame P:",
                                                          "frame B:",
                                                          "consecutive B-frames",
                                                          "mb I",
                                                          "mb P",
                                                          "mb B",
                                                          "8x8 transform",
                                                          "coded y",
                                                          "i16 ",
                                                          "i8 ",
                                                          "i4 ",
                                                          "i8c ",
                                                          "Weighted P-Frames",
                                                          "ref P ",
                                                          "ref B ",
                                                          "kb/s:",
                                                          "Qavg:",
                                                          "final ratefactor"};
  for (std::string_view head : heads)
    if (StartsWith(said.Text, head)) return true;
  return false;
}

}  // namespace

std::string LastMeaningfulLine(std::string_view messages) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // The test `<=` still reads the piece after the last line break. A "\r\n" pair yields an empty
  // piece, which the trimming check drops.
  while (start <= messages.size()) {
    const auto end = messages.find_first_of("\r\n", start);
    const std::string_view line =
        messages.substr(start, end == std::string_view::npos ? end : end - start);
    if (!Trimmed(line).empty() && !IsNoMessage(line)) lines.push_back(Trimmed(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Example: "[libx264 @ 0x1] Incomplete MB-tree stats file.\nConversion failed!" gives
  // "Conversion failed!", which is skipped as closing words, and then "[libx264] Incomplete
  // MB-tree stats file.".
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const Said said = Split(*it);
    if (said.Text.empty() || IsClosingWords(said) || IsStatistics(said)) continue;
    if (said.Component.empty()) return std::string(said.Text);
    return "[" + std::string(said.Component) + "] " + std::string(said.Text);
  }
  // This fallback is the raw trimmed line, not passed through Split, so a component's address
  // stays in it.
  return lines.empty() ? std::string() : std::string(lines.back());
}

bool TellsDamagedSource(std::string_view line) {
  // Indented lines and the files' descriptions carry tags and names, which
  // can hold any words.
  if (line.empty() || IsNoMessage(line)) return false;
  const Said said = Split(line);
  // A line without a component is judged only by the two whole-line forms below.
  if (said.Component.empty()) {
    // ffmpeg's own lines, whole: "NAME: corrupt input packet in stream 0",
    // "Error while decoding stream #0:0: ...".
    if (StartsWith(said.Text, "Error while decoding stream #")) return true;
    for (std::string_view tail :
         {": corrupt input packet in stream ", ": corrupt decoded frame in stream "}) {
      // rfind takes the last occurrence, and what follows must be a non-empty run of digits.
      // "a.avi: corrupt input packet in stream 0" counts; "... stream 0 x" does not.
      const auto at = said.Text.rfind(tail);
      if (at == std::string_view::npos) continue;
      const std::string_view number = said.Text.substr(at + tail.size());
      if (!number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos)
        return true;
    }
    return false;
  }
  // The encoders and the muxer speak of what they write.
  for (std::string_view writer : {"libx264", "libxvid", "MPEG4 encoder", "mp4"})
    if (said.Component == writer) return false;
  static constexpr std::array<std::string_view, 10> signs{
      "partial file",
      "File ended prematurely",
      "Packet corrupt",
      "error while decoding",
      "concealing ",
      "Invalid NAL unit size",
      "Truncating packet",
      "Invalid data found when processing input",
      "missing picture in access unit",
      "decode_slice_header error"};
  // A sign is matched anywhere in the text and is case-sensitive. The lower-case "error while
  // decoding" here is separate from the "Error while decoding stream #" checked for lines without
  // a component.
  for (std::string_view sign : signs)
    if (said.Text.find(sign) != std::string_view::npos) return true;
  return false;
}

}  // namespace tarnick
