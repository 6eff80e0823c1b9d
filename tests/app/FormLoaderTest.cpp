#include <gtest/gtest.h>

#include <QWidget>

#include "app/FormLoader.h"
#include "controls/Digitbar.h"

namespace tarnick {
namespace {

// The same settings of a self-sizing digit bar in two orders: the font
// first (which, outside a loading phase, sizes the bar to its text while
// AutoSize is still on), or AutoSize off first.
void FontFirst(QWidget& w) {
  auto& d = As<TDigitBar>(w);
  d.Font().Assign(LayoutFont("Tahoma", 12, clBlack));
  d.SetBtnHeight(16);
  d.SetAutoSize(false);
}

void AutoSizeFirst(QWidget& w) {
  auto& d = As<TDigitBar>(w);
  d.SetAutoSize(false);
  d.SetBtnHeight(16);
  d.Font().Assign(LayoutFont("Tahoma", 12, clBlack));
}

TEST(FormLoader, ARowGivesTheSameGeometryWhateverOrderItsPropertiesAreSetIn) {
  for (auto look : {FontFirst, AutoSizeFirst}) {
    QWidget form;
    const TControlRow rows[] = {
        {.Name = "Panel", .Kind = TKind::Panel, .Rect = {10, 10, 200, 200}},
        {.Name = "Bar",
         .Kind = TKind::DigitBar,
         .Parent = "Panel",
         .Rect = {24, 8, 40, 140},
         .Look = look,
         .Min = 1,
         .Max = 30,
         .Position = 15},
    };
    TFormLoader loader(form);
    loader.Load(rows);
    QWidget* bar = loader.Find("Bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), loader.Find("Panel"));
    EXPECT_EQ(bar->geometry(), QRect(24, 8, 40, 140));
    EXPECT_FALSE(As<TDigitBar>(*bar).Loading());
    EXPECT_EQ(As<TDigitBar>(*bar).Position(), 15);
  }
}

}  // namespace
}  // namespace tarnick
