#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnick {

// The well-formed UTF-8 sequence at `s[i]`: its code point in `cp` and its
// length in bytes; 0 for a byte that starts none (a stray or cut byte, an
// overlong form, a surrogate, a value past U+10FFFF). Names are bytes, and
// every reader of them decodes the same way.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp);

// True when every byte of `bytes` belongs to a well-formed sequence.
bool IsValidUtf8(std::string_view bytes);

// Bytes A..Z to a..z, every other byte unchanged.
std::string AsciiLower(std::string_view text);
// Equal but for the letter case of A..Z.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace tarnick
