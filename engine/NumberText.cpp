/*
 * Parses the integer text of presets and settings in one forward scan: leading blanks, a sign, a
 * hex prefix, then digits up to the very end, with no trailing blanks allowed. TryIntegerFromText
 * reports failure as an empty optional. IntegerFromText turns the same failure into a
 * NumberTextError.
 */
#include "engine/NumberText.h"

#include <string>

#include "engine/Exception.h"

namespace tarnick {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> TryIntegerFromText(std::string_view text) {
  std::size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= n) return std::nullopt;
  if (hex) {
    std::uint32_t value = 0;
    for (; i < n; ++i) {
      int d = HexDigit(text[i]);
      // Checking before the shift allows at most eight significant hex digits, so FFFFFFFF passes
      // and becomes -1. Leading zeros never trip it, since they keep the value small.
      if (d < 0 || value > 0x0FFFFFFFu) return std::nullopt;
      value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    // The sign is ignored for hexadecimal; the bits are the value.
    return static_cast<std::int32_t>(value);
  }
  std::int64_t value = 0;
  for (; i < n; ++i) {
    char c = text[i];
    // The check before multiplying keeps the value to ten digits. 2147483648 gets through here,
    // and the range test below then keeps it only when negative, as INT32_MIN.
    if (c < '0' || c > '9' || value > 214748364) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string NotAnIntegerMessage(std::string_view text) {
  return Words({Said::NotAnInteger, {}, std::string(text), 0});
}

std::int32_t IntegerFromText(std::string_view text) {
  if (auto v = TryIntegerFromText(text)) return *v;
  throw NumberTextError(std::string(text));
}

}  // namespace tarnick
