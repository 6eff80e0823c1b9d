#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnick {

// The mark an output carries names the source it was made from and holds
// a digest of the output itself, sealed into a field of fixed length after
// the run. Only an output whose mark names the same source and whose bytes
// still give its digest is the program's to replace: another source's
// output, a copy a user edited (ffmpeg copies the comment) and a file of
// an older version keep their bytes.
inline constexpr std::size_t SourceFingerprintLength = 32;  // hex digits
inline constexpr std::size_t MediaDigestLength = 64;        // hex digits of SHA-256

// "<program mark> source=<fingerprint> media=<64 zeros>", the text the run
// writes; the program mark alone without a fingerprint.
std::string OutputMarkText(std::string_view sourceFingerprint);

// Where a mark of this form lies in `bytes`.
struct OutputMarkPlace {
  std::string SourceFingerprint;
  std::string MediaDigest;
  std::size_t MediaOffset = 0;  // of the digest's first digit in `bytes`
};
std::optional<OutputMarkPlace> FindOutputMark(std::string_view bytes);

// Whether a digest field still waits to be sealed: all zeros.
bool Unsealed(std::string_view mediaDigest);

}  // namespace tarnick
