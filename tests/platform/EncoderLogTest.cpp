/*
 * Tests EncoderLogWriter and ReadLogTail. EncoderLogWriter appends an encoder's messages after the
 * command line already in the log. It keeps the first HeadBytes and the last TailBytes and
 * replaces everything between them with one marker line that counts the dropped bytes. ReadLogTail
 * returns at most a given number of bytes from the end of a log, starting no earlier than an
 * offset.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sstream>

#include "platform/EncoderLog.h"
#include "support/FileBytes.h"

namespace tarnick {
namespace {

using testsupport::ReadAll;

// Text where every byte tells its place, so a shifted tail shows.
std::string Numbered(std::size_t size) {
  std::string text;
  // Appends numbered lines until the size is reached, then cuts the last line short so the length
  // is exact.
  for (std::size_t i = 0; text.size() < size; ++i) text += std::to_string(i) + "\n";
  text.resize(size);
  return text;
}

constexpr std::size_t Head = EncoderLogWriter::HeadBytes, Tail = EncoderLogWriter::TailBytes;

struct Case {
  const char* Name;
  std::size_t Size;
  std::size_t Piece;  // the size of each Add
};

TEST(EncoderLogWriter, KeepsTheHeadAndTheLastMegabyteInOrder) {
  // Sizes lie on both sides of Head + Tail. At exactly that size nothing is dropped, and one byte
  // more drops one byte. Tiny pieces, pieces larger than the tail and the whole text in one piece
  // check that the kept tail does not depend on how Add is called.
  const Case cases[] = {
      {"small", 1000, 7},
      {"exactly head and tail", Head + Tail, 4096},
      {"one byte over", Head + Tail + 1, 4096},
      {"many small pieces", Head + 3 * Tail + 12345, 999},
      {"one huge piece", Head + 5 * Tail, Head + 5 * Tail},
      {"pieces larger than the tail", Head + 4 * Tail + 17, Tail + 3},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.filePath(c.Name).toStdString();
    // The log already holds the command line, so the writer must append after it rather than
    // truncate.
    std::ofstream(path) << "$ ffmpeg -i a.avi a.mp4\n";
    const std::string text = Numbered(c.Size);
    {
      EncoderLogWriter log(path);
      for (std::size_t at = 0; at < text.size(); at += c.Piece)
        log.Add(std::string_view(text).substr(at, c.Piece));
    }
    std::string expected = "$ ffmpeg -i a.avi a.mp4\n";
    if (c.Size <= Head + Tail) {
      expected += text;
    } else {
      // For one byte over, the marker reads [... 1 bytes of messages left out ...] and the kept
      // tail starts at offset Head + 1.
      expected += text.substr(0, Head) + "\n[... " + std::to_string(c.Size - Head - Tail) +
                  " bytes of messages left out ...]\n" + text.substr(c.Size - Tail);
    }
    const std::string kept = ReadAll(path);
    EXPECT_EQ(kept.size(), expected.size());
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing megabytes of text, and
    // the size check above gives the short report.
    EXPECT_TRUE(kept == expected);
  }
}

TEST(EncoderLogWriter, TailReadingTakesOnlyTheEndAfterTheOffset) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("log").toStdString();
  // 3 << 20 bytes is three mebibytes, far more than the 1000-byte limits read below.
  const std::string text = Numbered(3 << 20);
  std::ofstream(path, std::ios::binary) << text;
  // From offset 0 the end is more than 1000 bytes away, so only the last 1000 come back.
  EXPECT_EQ(ReadLogTail(path, 0, 1000), text.substr(text.size() - 1000));
  // Only ten bytes follow the offset, fewer than the limit, so exactly those ten come back.
  EXPECT_EQ(ReadLogTail(path, text.size() - 10, 1000), text.substr(text.size() - 10));
  // An offset past the end falls back to the last 1000 bytes instead of giving nothing.
  EXPECT_EQ(ReadLogTail(path, text.size() + 5, 1000),
            text.substr(text.size() - 1000));  // log was cut
  // A missing file gives an empty string, and here the limit is left to its default.
  EXPECT_EQ(ReadLogTail(dir.filePath("none").toStdString(), 0), "");
}

}  // namespace
}  // namespace tarnick
