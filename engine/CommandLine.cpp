/*
 * Turns paths and argument words into text for file names, for the terminal and for a shell.
 * PrintableText and ShellQuoted walk their input one UTF-8 sequence at a time, through Utf8Length
 * and IsControl. A whole character is copied as it stands, while a control character or a byte
 * that starts no valid sequence becomes \xHH. The path builders put the source's file name, with
 * the container's extension, under the output folder, and give the side thumbnail the output's
 * name with its own extension.
 */
#include "engine/CommandLine.h"

#include "engine/EncoderTable.h"
#include "engine/Utf8.h"

namespace tarnick {
namespace {}  // namespace

std::string Quoted(std::string_view path) {
  std::string out;
  out.reserve(path.size() + 2);
  out += '"';
  out += path;
  out += '"';
  return out;
}

namespace {

// The length of the well-formed UTF-8 sequence at `i`, 0 when there is none.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  char32_t cp = 0;
  return DecodeUtf8(s, i, cp);
}

// n is the length Utf8Length found at i, so s[i + 1] exists whenever n is 2; a sequence of three
// or four bytes is never taken for a control character.
bool IsControl(std::string_view s, std::size_t i, std::size_t n) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (n == 1) return c < 0x20 || c == 0x7F;
  // U+0080..U+009F: CSI and its kin in their UTF-8 form.
  return n == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) <= 0x9F;
}

// The high nibble comes first, in lower case: 0x1B gives "\x1b" and 0x9B gives "\x9b".
void AppendHex(std::string& out, unsigned char c) {
  static const char digits[] = "0123456789abcdef";
  out += "\\x";
  out += digits[c >> 4];
  out += digits[c & 15];
}

// Whether a word needs bash's $'...' to be shown safely.
bool NeedsEscapes(std::string_view w) {
  for (std::size_t i = 0; i < w.size();) {
    const std::size_t n = Utf8Length(w, i);
    if (n == 0 || IsControl(w, i, n)) return true;
    i += n;
  }
  return false;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8Length(text, i);
    if (n == 0 || IsControl(text, i, n)) {
      // A byte that starts no valid sequence is escaped alone, and the scan resumes at the next
      // byte, so a valid character after it is kept. Each byte of a control character is escaped:
      // C1 CSI (C2 9B) gives "\xc2\x9b".
      const std::size_t bad = n == 0 ? 1 : n;
      for (std::size_t k = 0; k < bad; ++k) AppendHex(out, static_cast<unsigned char>(text[i + k]));
      i += bad;
      continue;
    }
    out.append(text, i, n);
    i += n;
  }
  return out;
}

std::string ShellQuoted(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    // Inside $'...' bash reads backslash escapes. A literal backslash or quote is therefore
    // backslashed, and each \xHH reads back to its byte.
    if (NeedsEscapes(w)) {
      out += "$'";
      for (std::size_t i = 0; i < w.size();) {
        const std::size_t n = Utf8Length(w, i);
        if (n == 0 || IsControl(w, i, n)) {
          const std::size_t bad = n == 0 ? 1 : n;
          for (std::size_t k = 0; k < bad; ++k)
            AppendHex(out, static_cast<unsigned char>(w[i + k]));
          i += bad;
          continue;
        }
        if (w[i] == '\\' || w[i] == '\'') out += '\\';
        out.append(w, i, n);
        i += n;
      }
      out += '\'';
      continue;
    }
    // An empty word is never plain, so it is written as '' and stays one argument instead of
    // vanishing from the line.
    bool plain = !w.empty();
    for (unsigned char c : w)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::string_view("_-+=/.,:@%").find(static_cast<char>(c)) != std::string_view::npos))
        plain = false;
    if (plain) {
      out += w;
      continue;
    }
    // Inside single quotes only the quote itself is special, so it closes the quotes, is
    // backslashed and reopens them: it's gives 'it'\''s'.
    out += '\'';
    for (char c : w) {
      if (c == '\'')
        out += "'\\''";
      else
        out += c;
    }
    out += '\'';
  }
  return out;
}

std::string_view EncoderProgramName(PathStyle style) {
  return style == PathStyle::Windows ? "ffmpeg.exe" : "ffmpeg";
}

std::string MakeOutputPath(PathStyle style, std::string_view outputFolder,
                           std::string_view sourcePath) {
  // The source's folder is dropped: only its file name, with the container's extension, goes under
  // outputFolder.
  std::string withExt = WithExtension(style, sourcePath, OutputContainer().Extension);
  return JoinPath(style, outputFolder, ExtractFileName(style, withExt));
}

std::string MakeSideThumbnailPath(PathStyle style, std::string_view outputPath) {
  return WithExtension(style, outputPath, SideThumbnailExtension);
}

std::string MakePreviewThumbnailPath(PathStyle style, std::string_view programFolder) {
  return JoinPath(style, programFolder, PreviewThumbnailName);
}

}  // namespace tarnick
