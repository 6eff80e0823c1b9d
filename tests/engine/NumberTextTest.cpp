/*
 * Checks the integer rule behind TryIntegerFromText and IntegerFromText: which texts it accepts
 * and their values, which it rejects, and the message the throwing form carries.
 */
#include <gtest/gtest.h>

#include "engine/Exception.h"
#include "engine/NumberText.h"

namespace tarnick {
namespace {

TEST(NumberText, Numbers) {
  // Hex may start with 0x, $ or a bare x in either case and is read as 32 bits that wrap:
  // $FFFFFFFF gives -1 and $80000000 gives INT32_MIN. Extra leading zeros pass, as $00000000FF
  // gives 255. A minus before $ is dropped, so -$10 gives 16.
  const std::vector<std::pair<std::string, std::int32_t>> cases{
      {"0", 0},
      {"64", 64},
      {" 64", 64},
      {"   +7", 7},
      {"-1", -1},
      {"007", 7},
      {"0x40", 64},
      {"0X40", 64},
      {"$40", 64},
      {"x40", 64},
      {"X1e", 30},
      {"$1E", 30},
      {"-$10", 16},
      {"+0x10", 16},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"$00000000FF", 255},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
  };
  for (const auto& [text, value] : cases) {
    auto v = TryIntegerFromText(text);
    ASSERT_TRUE(v.has_value()) << text;
    EXPECT_EQ(*v, value) << text;
  }
}

TEST(NumberText, NotNumbers) {
  // Leading spaces pass, but a tab or any trailing character fails. Hex needing more than 32 bits
  // ($100000000) fails, and so does decimal outside the int32 range.
  for (std::string text : {"",     " ",    "+",          "-",          "$",           "0x",
                           "x",    "64px", "64 ",        "29.97",      "30 ",         "1e3",
                           "\t5",  "$1G",  "$100000000", "2147483648", "-2147483649", "99999999999",
                           "0x-1", "--1",  "+-1",        "٣"}) {
    EXPECT_FALSE(TryIntegerFromText(text).has_value()) << "[" << text << "]";
  }
}

TEST(NumberText, ErrorMessageCarriesTheText) {
  try {
    IntegerFromText("29.97");
    FAIL();
  } catch (const NumberTextError& e) {
    // The message puts the rejected text in single quotes before a fixed suffix, so an empty text
    // shows as empty quotes.
    EXPECT_EQ(e.Message(), "'29.97' は整数ではありません");
  }
  EXPECT_THROW(IntegerFromText(""), NumberTextError);
  EXPECT_EQ(NotAnIntegerMessage(""), "'' は整数ではありません");
}

}  // namespace
}  // namespace tarnick
