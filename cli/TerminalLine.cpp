/*
 * Measures and shortens text for one terminal line by display columns rather than bytes. Text is
 * decoded into clusters, each a character plus the zero-width characters after it, with widths
 * taken from two sorted code point tables. The cutting functions count whole clusters from each
 * end, so no mark is split from its character and no UTF-8 sequence is cut. TerminalColumns
 * supplies the width to cut to.
 */
#include "cli/TerminalLine.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/Utf8.h"

#ifndef _WIN32
#include <sys/ioctl.h>
#endif

namespace tarnick {
namespace {

struct Range {
  char32_t First;
  char32_t Last;
};

// Marks drawn onto the character before them, and invisible format
// characters (joiners, variation selectors).
constexpr Range ZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD},   {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x1160, 0x11FF}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},   {0x200B, 0x200F}, {0x202A, 0x202E},
    {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0x302A, 0x302D},   {0x3099, 0x309A}, {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

// East Asian wide and full-width characters, and the emoji terminals draw
// two columns wide.
constexpr Range Wide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    {0x1F200, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF},
    {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

template <std::size_t N>
bool In(const Range (&table)[N], char32_t c) {
  const Range* end = table + N;
  // This is a binary search: lower_bound finds the first range whose Last is not below c, so each
  // table must stay sorted and free of overlaps. c is inside only when that range also starts at
  // or below it.
  const Range* r =
      std::lower_bound(table, end, c, [](const Range& x, char32_t v) { return x.Last < v; });
  return r != end && r->First <= c;
}

int Columns(char32_t c) {
  // Control characters, tab and newline among them, take no column, so Clusters joins them to the
  // cluster before them.
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
  if (In(ZeroWidth, c)) return 0;
  return In(Wide, c) ? 2 : 1;
}

// What is cut only whole: a character with the marks drawn onto it.
struct Cluster {
  std::size_t Begin;
  std::size_t End;
  int Width;
};

std::vector<Cluster> Clusters(std::string_view s) {
  std::vector<Cluster> out;
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = 0;
    const std::size_t n = DecodeUtf8(s, i, c);
    // A byte that starts no valid sequence becomes its own one-byte, one-column cluster, and
    // decoding goes on at the next byte.
    if (n == 0) {
      out.push_back({i, i + 1, 1});
      ++i;
      continue;
    }
    const int w = Columns(c);
    // A zero-width character with nothing before it opens a cluster of width 0.
    if (w == 0 && !out.empty())
      out.back().End = i + n;
    else
      out.push_back({i, i + n, w});
    i += n;
  }
  return out;
}

constexpr std::string_view Ellipsis = "\xE2\x80\xA6";  // "…", one column

}  // namespace

int TerminalColumns(int fd) {
#ifndef _WIN32
  winsize size{};
  // The window size counts only when the call succeeds and reports a nonzero width.
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#else
  (void)fd;
#endif
  if (const char* env = std::getenv("COLUMNS")) {
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    // COLUMNS counts only when the whole value parses as a decimal number from 1 to 99999, so
    // "80x" or "0" fall through to 80.
    if (end != env && *end == '\0' && n > 0 && n < 100000) return static_cast<int>(n);
  }
  return 80;
}

namespace {

int WidthOf(const std::vector<Cluster>& parts) {
  int width = 0;
  for (const Cluster& c : parts) width += c.Width;
  return width;
}

// The first `count` clusters of `text`.
std::string_view Head(std::string_view text, const std::vector<Cluster>& parts, std::size_t count) {
  // A count of 0 gives an empty view; otherwise the view ends where the count-th cluster ends, its
  // marks included.
  return text.substr(0, count == 0 ? 0 : parts[count - 1].End);
}

}  // namespace

int DisplayWidth(std::string_view text) {
  return WidthOf(Clusters(text));
}

std::string CutInMiddle(std::string_view text, int columns) {
  const std::vector<Cluster> parts = Clusters(text);
  if (WidthOf(parts) <= columns) return std::string(text);
  // Zero or fewer columns give an empty string. One column gives "…" alone, since room below is
  // then 0.
  if (columns <= 0) return std::string();
  // One column is kept for the ellipsis. Example: "holiday_video_final.mp4" in 10 columns gives
  // room 9 and endRoom 5. The extension ".mp4" takes 4, so endRoom stays 5, the end keeps "l.mp4"
  // and the start "holi", and the result "holi…l.mp4" is 10 columns.
  const int room = columns - 1;
  // The end gets the odd column, and room for the extension when the start
  // keeps a column: it tells what the file is. What a wide character leaves
  // of the end's share goes to the start.
  int endRoom = room - room / 2;
  const std::size_t dot = text.find_last_of('.');
  if (dot != std::string_view::npos) {
    const int extension = DisplayWidth(text.substr(dot));
    // The extension is measured from the last dot anywhere in the text, and it is used only when
    // it is at most 8 columns.
    if (extension <= 8 && extension < room) endRoom = std::max(endRoom, extension);
  }
  int tailWidth = 0;
  std::size_t tail = parts.size();
  while (tail > 0 && tailWidth + parts[tail - 1].Width <= endRoom) tailWidth += parts[--tail].Width;
  int headWidth = 0;
  std::size_t head = 0;
  while (head < tail && headWidth + parts[head].Width <= room - tailWidth)
    headWidth += parts[head++].Width;
  std::string out(Head(text, parts, head));
  out += Ellipsis;
  if (tail < parts.size()) out += text.substr(parts[tail].Begin);
  return out;
}

std::string CutAtEnd(std::string_view text, int columns) {
  const std::vector<Cluster> parts = Clusters(text);
  // Example: "abcdef" in 4 columns keeps three one-column clusters, "abc", and the ellipsis takes
  // the fourth column.
  if (WidthOf(parts) <= columns) return std::string(text);
  if (columns <= 0) return std::string();
  int width = 0;
  std::size_t head = 0;
  while (head < parts.size() && width + parts[head].Width <= columns - 1)
    width += parts[head++].Width;
  std::string out(Head(text, parts, head));
  return out += Ellipsis;
}

}  // namespace tarnick
