#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace tarnick {

// The program's own error object: a failure with a message meant for the
// user. The message loop shows it in the error box; any other exception is
// shown with an empty text.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A text that is not a number; `Text` is that text, for words of another
// language than the message's.
class NumberTextError : public Exception {
 public:
  explicit NumberTextError(const std::string& message, std::string text = {})
      : Exception(message), Text(std::move(text)) {}
  std::string Text;
};

// A file that cannot be opened, read or written.
class EFileError : public Exception {
 public:
  using Exception::Exception;
};

// The messages of a file that cannot be read or written; "%s" is its path.
inline constexpr const char* CannotOpenFilePattern = "ファイル %s は開けません";
inline constexpr const char* CannotWriteFilePattern = "%s に書き込めません";

// Replaces the first "%s" of a message pattern.
std::string FormatMessage(const std::string& pattern, const std::string& arg);

}  // namespace tarnick
