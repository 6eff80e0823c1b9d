#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionSettings.h"
#include "engine/PathStyle.h"

namespace tarnick {

// The described conversion line goes to the process start in a buffer of
// this many bytes, the terminating zero included: a longer line is refused,
// never cut.
inline constexpr std::size_t CommandBufferSize = 10000;

inline constexpr std::string_view OutputExtension = ".mp4";
inline constexpr std::string_view SideThumbnailExtension = ".jpg";
inline constexpr std::string_view PreviewThumbnailName = "_thumb.jpg";
// The preview shows this second of each source.
inline constexpr int PreviewSecond = 5;
inline constexpr int SideThumbnailWidth = 160;
inline constexpr int SideThumbnailHeight = 120;
// What marks an output (its MP4 comment) or a thumbnail (a JPEG comment
// segment) as made by this program: only such a file is ever replaced.
inline constexpr std::string_view ProgramMark = "Made with Tarnick for PSP";

// What an encoder run is for.
enum class EncoderRunKind { PreviewThumbnail, SideThumbnail, Conversion };

// "ffmpeg.exe" for Windows, "ffmpeg" for Posix.
std::string_view EncoderProgramName(PathStyle style);

std::string MakeOutputPath(PathStyle style, std::string_view outputFolder,
                           std::string_view sourcePath);
std::string MakeSideThumbnailPath(PathStyle style, std::string_view outputPath);
std::string MakePreviewThumbnailPath(PathStyle style, std::string_view programFolder);

// The words as a shell reads them back: each word that holds more than
// letters, digits and "_-+=/.,:@%" is put between single quotes. A word
// with a control character or bytes that are no UTF-8 is written as bash's
// $'...' with those bytes as \xHH, so the line never drives a terminal and
// still reads back to the same bytes.
std::string ShellQuoted(const std::vector<std::string>& words);

// `text` safe to print on a terminal: control characters (C0, DEL, C1) and
// bytes that are no UTF-8 become "\xHH"; everything else stays as it is. A
// name can hold an escape sequence that would retitle or clear the screen.
std::string PrintableText(std::string_view text);

// A path between two double quotes.
std::string Quoted(std::string_view path);

}  // namespace tarnick
