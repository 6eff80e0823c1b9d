#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace tarnick {

// What the engine and the platform layer have to tell a user, as values.
// The words are the front end's: the window's catalogue, the console's
// English. Nothing below them holds a sentence.
enum class Said {
  Text,              // words given whole by the thrower (Text)
  CannotOpenFile,    // Path
  CannotWriteFile,   // Path
  FileTooLarge,      // Path, Number: the limit in MiB
  NotAnInteger,      // Text: the number text as cut
  CannotMakeFolder,  // no folder named
  ColumnTitle,       // Number: the preset column whose title the header row shows
};

struct Saying {
  Said What = Said::Text;
  std::string Path;
  std::string Text;
  std::int64_t Number = 0;
};

// Turns a saying into the user's words; installed once at start-up by the
// front end (and by the tests' mains).
using Wording = std::string (*)(const Saying&);
void SetWording(Wording wording);
// The installed wording's words; without one, the saying's name and values,
// which a developer reads, never a user.
std::string Words(const Saying& saying);

// The program's own error object: a failure with a message meant for the
// user. The message loop shows it in the error box; any other exception is
// shown with an empty text. The message is worded when it is thrown; the
// saying stays for a front end that words it itself.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message)
      : std::runtime_error(message), FSaying{Said::Text, {}, message, 0} {}
  explicit Exception(Saying saying)
      : std::runtime_error(Words(saying)), FSaying(std::move(saying)) {}
  std::string Message() const { return what(); }
  const Saying& What() const { return FSaying; }

 private:
  Saying FSaying;
};

// A text that is not a number; `Text` is that text.
class NumberTextError : public Exception {
 public:
  explicit NumberTextError(std::string text)
      : Exception(Saying{Said::NotAnInteger, {}, text, 0}), Text(std::move(text)) {}
  std::string Text;
};

// A file that cannot be opened, read or written.
class EFileError : public Exception {
 public:
  using Exception::Exception;
};

inline Saying CannotOpenFile(std::string path) {
  return {Said::CannotOpenFile, std::move(path), {}, 0};
}
inline Saying CannotWriteFile(std::string path) {
  return {Said::CannotWriteFile, std::move(path), {}, 0};
}

// Replaces the first "%s" of a message pattern.
std::string FormatMessage(const std::string& pattern, const std::string& arg);

}  // namespace tarnick
