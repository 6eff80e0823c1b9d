// The mark an output carries: written unsealed, found only whole.
#include <gtest/gtest.h>

#include "engine/CommandLine.h"
#include "engine/OutputMark.h"

namespace tarnick {
namespace {

TEST(OutputMarkTest, WrittenUnsealedAndFoundOnlyWhole) {
  const std::string source(32, 'c');
  const std::string mark = OutputMarkText(source);
  EXPECT_EQ(mark,
            std::string(ProgramMark) + " source=" + source + " media=" + std::string(64, '0'));
  // No fingerprint, or one that is not one: the program's mark alone.
  EXPECT_EQ(OutputMarkText(""), ProgramMark);
  EXPECT_EQ(OutputMarkText(std::string(31, 'c')), ProgramMark);
  EXPECT_EQ(OutputMarkText(std::string(32, 'G')), ProgramMark);

  const std::string around = "comment=" + mark + "\0tail";
  auto found = FindOutputMark(around);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->SourceFingerprint, source);
  EXPECT_TRUE(Unsealed(found->MediaDigest));
  EXPECT_EQ(found->MediaOffset, around.find(std::string(64, '0')));

  std::string sealed = around;
  sealed.replace(found->MediaOffset, 64, std::string(64, 'e'));
  ASSERT_TRUE(FindOutputMark(sealed));
  EXPECT_FALSE(Unsealed(FindOutputMark(sealed)->MediaDigest));

  const std::string broken[] = {
      mark.substr(0, mark.size() - 1),  // cut short
      std::string(ProgramMark),         // an older version's
      std::string(ProgramMark) + " source=" + std::string(32, 'x') +
          " media=" + std::string(64, '0'),  // not hex
      std::string(ProgramMark) + " sauce=" + source + " media=" + std::string(64, '0'),
  };
  for (const std::string& b : broken) EXPECT_FALSE(FindOutputMark(b)) << b;
  // A broken one before a whole one: the whole one is found.
  EXPECT_TRUE(FindOutputMark(broken[1] + " " + mark));
}

}  // namespace
}  // namespace tarnick
