/*
 * Cuts and joins path texts for either style. The Windows-style searches walk the text from its
 * start, stepping over each lead byte together with the byte after it. Because of this, a trail
 * byte equal to a separator or ':' is never taken as one. Posix texts are searched byte by byte.
 * ExtractFileName, ExtractFilePath and WithExtension all rest on LastDelimiter.
 */
#include "engine/PathStyle.h"

namespace tarnick {

char PathSeparator(PathStyle style) {
  return style == PathStyle::Windows ? '\\' : '/';
}

bool IsCp932LeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool IsSingleByteAt(PathStyle style, std::string_view text, std::size_t pos) {
  if (style == PathStyle::Posix) return true;
  // Walk from the start: only a forward scan knows where characters begin.
  std::size_t i = 0;
  while (i < pos) {
    // A lead byte in the last position has no partner and is stepped over alone. When pos falls on
    // a trail byte, i jumps to pos + 1, so the test below fails.
    if (IsCp932LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size())
      i += 2;
    else
      i += 1;
  }
  return i == pos;
}

std::size_t LastDelimiter(PathStyle style, std::string_view text, std::string_view chars) {
  std::size_t found = std::string_view::npos;
  if (style == PathStyle::Posix) {
    return text.find_last_of(chars);
  }
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The trail byte is skipped unexamined, so it can never be recorded as a delimiter.
    if (IsCp932LeadByte(c) && i + 1 < text.size()) {
      i += 2;
      continue;
    }
    if (chars.find(static_cast<char>(c)) != std::string_view::npos) found = i;
    ++i;
  }
  return found;
}

std::string_view PathDelimiters(PathStyle style) {
  return style == PathStyle::Windows ? std::string_view("\\:") : std::string_view("/");
}

std::string ExtractFileName(PathStyle style, std::string_view path) {
  auto at = LastDelimiter(style, path, PathDelimiters(style));
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string ExtractFilePath(PathStyle style, std::string_view path) {
  auto at = LastDelimiter(style, path, PathDelimiters(style));
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string WithExtension(PathStyle style, std::string_view path, std::string_view ext) {
  std::string delims(PathDelimiters(style));
  delims += '.';
  // The dot is searched together with the separators, so it counts only after the last separator:
  // C:\v\a.avi with .mp4 gives C:\v\a.mp4, while C:\v.d\a gives C:\v.d\a.mp4.
  auto at = LastDelimiter(style, path, delims);
  std::string out;
  if (at != std::string_view::npos && path[at] == '.')
    out = std::string(path.substr(0, at));
  else
    out = std::string(path);
  out += ext;
  return out;
}

std::string ProgramFolderOf(PathStyle style, std::string_view programPath) {
  std::string folder = ExtractFilePath(style, programPath);
  std::size_t n = folder.size();
  if (n == 0) return folder;
  char sep = PathSeparator(style);
  if (folder[n - 1] != sep) return folder;  // cut at ":" (C:a.exe gives C:)
  if (n == 1) return folder;                // the Posix root "/"
  char before = folder[n - 2];
  // The character before the final separator must be a character of its own
  // for the "is it a root" test; a trail byte equal to "\" or ":" is not one.
  bool beforeIsSeparatorChar = IsSingleByteAt(style, folder, n - 2) &&
                               (before == sep || (style == PathStyle::Windows && before == ':'));
  if (!beforeIsSeparatorChar) folder.pop_back();
  return folder;
}

bool EndsWithSeparator(PathStyle style, std::string_view path) {
  if (path.empty()) return false;
  std::size_t last = path.size() - 1;
  return path[last] == PathSeparator(style) && IsSingleByteAt(style, path, last);
}

std::string WithoutTrailingSeparators(PathStyle style, std::string_view folder) {
  while (EndsWithSeparator(style, folder) && folder != "/") folder.remove_suffix(1);
  return std::string(folder);
}

std::string JoinPath(PathStyle style, std::string_view folder, std::string_view name) {
  std::string out(folder);
  // One separator is always added, whatever the folder ends with. SettingsFilePath concatenates
  // instead when its folder is empty or already ends in a separator or ':'.
  out += PathSeparator(style);
  out += name;
  return out;
}

}  // namespace tarnick
