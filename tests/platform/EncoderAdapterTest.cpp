/*
 * Tests how the list of available encoders is read and kept. ParseEncoderList takes names only
 * from lines after the dashed rule. ProbeEncoders runs an encoder once per path and returns the
 * same stored list on later calls. CachedEncoderList keeps answers in a file per encoder path and
 * asks again only when the file at that path has changed or the stored answer was empty.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include "platform/EncoderAdapter.h"
#include "platform/EncoderCache.h"
#include "support/FakeEncoder.h"

namespace tarnick {
namespace {

TEST(EncoderAdapter, ParsesTheEncoderListAfterItsRule) {
  // The legend lines look like entries but come before the ------ rule, so they must not be taken.
  // The name is the second field, and the trailing \r must not stick to libfaac.
  const std::string text =
      "Encoders:\n V..... = Video\n A..... = Audio\n ------\n"
      " V....D libx264              libx264 H.264\n"
      " A..... aac                  AAC (Advanced Audio Coding)\n"
      " A..... libfaac              libfaac AAC\r\n";
  EncoderList l = ParseEncoderList(text);
  EXPECT_EQ(l.Names, (std::set<std::string>{"libx264", "aac", "libfaac"}));
  // Without a rule no line counts, even one shaped like an entry.
  EXPECT_TRUE(ParseEncoderList("no rule here\n V..... libfaac x\n").Names.empty());
}

TEST(EncoderAdapter, ProbeAsksTheInstalledEncoder) {
  for (bool withFaac : {true, false}) {
    testsupport::FakeEncoderFolder f;
    // Each pass uses a new fake folder, so the list stored for one path does not carry the first
    // answer into the second.
    testsupport::ScopedEnv faac("FAKE_FFMPEG_NO_LIBFAAC", withFaac ? "0" : "1");
    const EncoderList& l = ProbeEncoders(f.Path("ffmpeg"));
    EXPECT_EQ(l.Has("libfaac"), withFaac);
    EXPECT_TRUE(l.Has("aac"));
    // The same path returns the same object, and the fake logged only one run.
    EXPECT_EQ(&ProbeEncoders(f.Path("ffmpeg")), &l);  // asked once
    EXPECT_EQ(f.Runs().size(), 1u);
  }
  // An encoder that cannot be run gives an empty list rather than an error.
  EXPECT_TRUE(ProbeEncoders("/nonexistent/ffmpeg").Names.empty());
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

// The list is asked once per encoder, also across program runs, and again
// when the encoder at that path changed.
TEST(EncoderCache, AsksOncePerEncoderStamp) {
  QTemporaryDir dir;
  const std::string cache = dir.filePath("encoders.txt").toStdString();
  const std::string a = dir.filePath("a-ffmpeg").toStdString(),
                    b = dir.filePath("b-ffmpeg").toStdString();
  std::ofstream(a) << "one";
  std::ofstream(b) << "two";
  // ask counts its calls and puts the count among the names, so each answer shows which call
  // produced it.
  int asked = 0;
  auto ask = [&] {
    ++asked;
    EncoderList l;
    l.Names = {"aac", "libx264", std::to_string(asked)};
    return l;
  };
  EXPECT_EQ(CachedEncoderList(a, cache, ask).Names, (std::set<std::string>{"aac", "libx264", "1"}));
  EXPECT_EQ(CachedEncoderList(a, cache, ask).Names, (std::set<std::string>{"aac", "libx264", "1"}));
  EXPECT_EQ(CachedEncoderList(b, cache, ask).Names.count("2"), 1u);
  // Asking about b did not replace a's stored answer.
  EXPECT_EQ(CachedEncoderList(a, cache, ask).Names.count("1"), 1u);  // both kept
  EXPECT_EQ(asked, 2);
  // Another ffmpeg at the same place.
  std::ofstream(a) << "a newer build";
  EXPECT_EQ(CachedEncoderList(a, cache, ask).Names.count("3"), 1u);
  EXPECT_EQ(asked, 3);
  // An empty answer is not kept; a missing encoder is asked directly.
  auto none = [&] { return ++asked, EncoderList{}; };
  std::ofstream(b) << "broken";
  EXPECT_TRUE(CachedEncoderList(b, cache, none).Names.empty());
  EXPECT_TRUE(CachedEncoderList(b, cache, none).Names.empty());
  // Both calls for the rewritten b reached the asker because empty answers are not stored.
  EXPECT_EQ(asked, 5);
  EXPECT_TRUE(CachedEncoderList(dir.filePath("none").toStdString(), cache, none).Names.empty());
  // A path with no file at all also reaches the asker, the sixth call.
  EXPECT_EQ(asked, 6);
}

}  // namespace
}  // namespace tarnick
