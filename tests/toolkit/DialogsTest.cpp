// The message box as it shows: a list under its text, scrolled when long,
// and a further button that answers IDYES.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "toolkit/Dialogs.h"

namespace tarnick {
namespace {

// Runs the box twice: once answered by the further button, once by the other button (the OK of
// MB_OK).
TEST(MessageBoxTest, AListScrollsInItsFieldAndTheFurtherButtonAnswersYes) {
  std::string list;
  for (int i = 1; i <= 60; ++i) list += "file" + std::to_string(i) + ".avi: the reason\n";
  // Drops the last newline, so the list can equal the field's plain text exactly.
  list.pop_back();
  struct Seen {
    QString Text, List;
    bool Scrolls = false;
    int Height = 0;
  } seen;
  for (const bool pressAction : {true, false}) {
    // MessageBox blocks in its modal loop, so the look and the answer come from this timer, which
    // fires inside that loop.
    QTimer::singleShot(50, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      seen.Text = box->text();
      if (auto* field = box->findChild<QPlainTextEdit*>()) {
        seen.List = field->toPlainText();
        // A maximum above zero means the 60 lines are taller than the field shows.
        seen.Scrolls = field->verticalScrollBar()->maximum() > 0;
      }
      seen.Height = box->height();
      for (QAbstractButton* b : box->buttons())
        if ((b->text() == "Open the folder") == pressAction) return b->click();
    });
    const int answer =
        MessageBox(MessageBoxCall{"Some files failed.", "Tarnick", MB_OK, list, "Open the folder"});
    EXPECT_EQ(answer, pressAction ? IDYES : IDOK);
    EXPECT_EQ(seen.Text, "Some files failed.");
    EXPECT_EQ(seen.List.toStdString(), list);
    EXPECT_TRUE(seen.Scrolls) << "60 lines scroll in their field";
    EXPECT_LT(seen.Height, 600) << "the box does not grow with the list";
  }
}

}  // namespace
}  // namespace tarnick
