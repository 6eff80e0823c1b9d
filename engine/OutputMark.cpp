/*
 * Writes and finds the text mark that ties an output to its source. OutputMarkText lays out the
 * fields with an all-zero digest, to be sealed later. FindOutputMark scans bytes for the first
 * well-formed mark and returns where its digest starts, so that digest can be overwritten in
 * place. Unsealed tells the zero digest apart.
 */
#include "engine/OutputMark.h"

#include "engine/CommandLine.h"

namespace tarnick {

namespace {

constexpr std::string_view SourceKey = " source=";
constexpr std::string_view MediaKey = " media=";

bool Hex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

std::string OutputMarkText(std::string_view sourceFingerprint) {
  std::string mark(ProgramMark);
  // A fingerprint of the wrong length, or with any character outside 0-9 and lowercase a-f, leaves
  // only the program mark with no fields.
  if (sourceFingerprint.size() != SourceFingerprintLength || !Hex(sourceFingerprint)) return mark;
  mark += SourceKey;
  mark += sourceFingerprint;
  mark += MediaKey;
  mark.append(MediaDigestLength, '0');
  return mark;
}

std::optional<OutputMarkPlace> FindOutputMark(std::string_view bytes) {
  // The two keys add 8 and 7 bytes, so a mark is ProgramMark.size() + 111 bytes long, and its last
  // 64 are the digest.
  const std::size_t length = ProgramMark.size() + SourceKey.size() + SourceFingerprintLength +
                             MediaKey.size() + MediaDigestLength;
  for (std::size_t at = bytes.find(ProgramMark); at != std::string_view::npos;
       at = bytes.find(ProgramMark, at + 1)) {
    // Later occurrences lie further on, so once fewer bytes than a whole mark remain, none can fit
    // and the scan stops.
    if (bytes.size() - at < length) break;
    std::string_view rest = bytes.substr(at + ProgramMark.size(), length - ProgramMark.size());
    if (rest.substr(0, SourceKey.size()) != SourceKey) continue;
    const std::string_view source = rest.substr(SourceKey.size(), SourceFingerprintLength);
    rest.remove_prefix(SourceKey.size() + SourceFingerprintLength);
    if (rest.substr(0, MediaKey.size()) != MediaKey) continue;
    const std::string_view media = rest.substr(MediaKey.size(), MediaDigestLength);
    // A candidate with a wrong key or a non-hex field is skipped, and the search resumes one byte
    // after its start.
    if (!Hex(source) || !Hex(media)) continue;
    return OutputMarkPlace{std::string(source), std::string(media),
                           at + length - MediaDigestLength};
  }
  return std::nullopt;
}

bool Unsealed(std::string_view mediaDigest) {
  return mediaDigest.find_first_not_of('0') == std::string_view::npos;
}

}  // namespace tarnick
