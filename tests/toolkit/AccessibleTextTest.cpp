// Line edits as a screen reader reads them: pieces of text by our own
// boundaries, and every line edit of the program answering through them.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QAccessible>
#include <QFileDialog>
#include <QLineEdit>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <future>

#include "toolkit/Accessible.h"
#include "toolkit/AccessibleText.h"

namespace tarnick {
namespace {

using B = QAccessible::TextBoundaryType;

// One question to PieceAt, PieceBefore and PieceAfter. It holds a text, an offset in UTF-16 units
// and a boundary kind, plus the three expected pieces, each given as a start and an end-exclusive
// end. A default {} stands for no piece.
struct PieceCase {
  const char16_t* text;
  int offset;
  B type;
  TextPiece at, before, after;
};

// In "/home/u/out" at 6 the word is "u" {6,7}, with a slash on either side. "Hello there. " ends
// at 13, taking its blank with it. "file.mp4 ok" has no blank after its dot, so it stays one
// sentence. In "Why?!" the two marks and the blank after them close one sentence {0,6}. "変換。" ends
// at its mark with no blank. An offset equal to the length has no piece at it but still has one
// before it.
TEST(TextPieces, AtBeforeAndAfterAnOffset) {
  const PieceCase cases[] = {
      // A path: the slash is a piece of its own, each name a word.
      {u"/abc", 0, B::WordBoundary, {0, 1}, {}, {1, 4}},
      {u"/abc", 2, B::WordBoundary, {1, 4}, {0, 1}, {}},
      {u"/abc", 4, B::WordBoundary, {}, {1, 4}, {}},
      {u"/home/u/out", 6, B::WordBoundary, {6, 7}, {5, 6}, {7, 8}},
      {u" x", 0, B::WordBoundary, {0, 1}, {}, {1, 2}},
      {u"a.b c", 3, B::WordBoundary, {3, 4}, {2, 3}, {4, 5}},
      {u"日本 語", 0, B::WordBoundary, {0, 2}, {}, {2, 3}},
      // A character outside the basic plane is one character and a letter.
      {u"\U0001D49Cb c", 0, B::CharBoundary, {0, 2}, {}, {2, 3}},
      {u"\U0001D49Cb c", 1, B::WordBoundary, {0, 3}, {}, {3, 4}},
      {u"abc", 1, B::CharBoundary, {1, 2}, {0, 1}, {2, 3}},
      // Sentences end at a mark followed by blanks, or at a Japanese mark.
      {u"Hello there. Next one", 3, B::SentenceBoundary, {0, 13}, {}, {13, 21}},
      {u"Hello there. Next one", 21, B::SentenceBoundary, {}, {13, 21}, {}},
      {u"file.mp4 ok", 6, B::SentenceBoundary, {0, 11}, {}, {}},
      {u"Why?! Yes", 6, B::SentenceBoundary, {6, 9}, {0, 6}, {}},
      {u"変換。次", 3, B::SentenceBoundary, {3, 4}, {0, 3}, {}},
      {u" x", 2, B::SentenceBoundary, {}, {0, 2}, {}},
      // One line holds everything.
      {u"/a b. c", 3, B::LineBoundary, {0, 7}, {}, {}},
      {u"/a b. c", 3, B::NoBoundary, {0, 7}, {}, {}},
      // Nothing outside the text, and nothing in an empty one.
      {u"abc", -1, B::WordBoundary, {}, {}, {}},
      {u"abc", 9, B::WordBoundary, {}, {}, {}},
      {u"", 0, B::WordBoundary, {}, {}, {}},
  };
  for (const PieceCase& c : cases) {
    // Built from UTF-16, so the letter outside the basic plane takes two units. That gives the
    // char piece {0,2}, and the word piece {0,3} when asked from its second unit.
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString() + " @" + std::to_string(c.offset) + " type " +
                 std::to_string(int(c.type)));
    EXPECT_EQ(PieceAt(text, c.offset, c.type), c.at);
    EXPECT_EQ(PieceBefore(text, c.offset, c.type), c.before);
    EXPECT_EQ(PieceAfter(text, c.offset, c.type), c.after);
  }
}

// The pieces of every kind cover the text without gap or overlap.
TEST(TextPieces, PiecesCoverTheText) {
  const QString texts[] = {"/home/user/Videos/out", "  two  blanks. And? yes!", "日本語。テスト",
                           "a"};
  for (const QString& text : texts)
    for (B type : {B::CharBoundary, B::WordBoundary, B::SentenceBoundary, B::LineBoundary}) {
      SCOPED_TRACE(text.toStdString() + " type " + std::to_string(int(type)));
      // Walks from 0 piece by piece. Each piece must start at the offset and be non-empty, which
      // makes the walk end. The piece after must start where this one ends, or have Start -1 after
      // the last piece.
      int offset = 0;
      while (offset < text.size()) {
        const TextPiece p = PieceAt(text, offset, type);
        ASSERT_EQ(p.Start, offset);
        ASSERT_GT(p.End, offset);
        EXPECT_EQ(PieceAfter(text, offset, type).Start, p.End < text.size() ? p.End : -1);
        offset = p.End;
      }
    }
}

// Asks in a thread of its own: a question that never returns fails the
// test instead of hanging the suite.
template <typename F>
void WithinSeconds(int seconds, F&& ask) {
  auto answer = std::async(std::launch::async, std::forward<F>(ask));
  // On a timeout the process exits at once, because the future from std::async would block in its
  // destructor waiting for the stuck thread, so returning or failing would hang too.
  if (answer.wait_for(std::chrono::seconds(seconds)) == std::future_status::timeout) {
    std::fprintf(stderr, "a text question did not return within %d s\n", seconds);
    ::_exit(1);
  }
  // Rethrows, on the test's thread, anything the question threw.
  answer.get();
}

class LineEditFaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallToolkitAccessibility(); }
  QWidget form;
};

TEST_F(LineEditFaceTest, EveryLineEditAnswersEveryBoundaryAtAPath) {
  QFileDialog chooser(nullptr, "choose", "/");
  // A non-native chooser is built from Qt widgets, so findChildren finds its line edits; a plain
  // field is added after them.
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  QList<QLineEdit*> edits = chooser.findChildren<QLineEdit*>();
  ASSERT_FALSE(edits.isEmpty()) << "the chooser has a name field";
  edits << new QLineEdit(&form);
  for (QLineEdit* edit : edits) {
    edit->setText("/abc");
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(edit);
    ASSERT_NE(face, nullptr);
    QAccessibleTextInterface* text = face->textInterface();
    ASSERT_NE(text, nullptr);
    QString word;
    int start = -1, end = -1;
    WithinSeconds(10, [&] {
      // Every boundary kind is asked at offsets -2 to 5 around the four units of "/abc", including
      // offsets outside it, and each call must only return. Those answers are discarded; only the
      // last word, at 0, is checked.
      for (B type : {B::CharBoundary, B::WordBoundary, B::SentenceBoundary, B::LineBoundary,
                     B::ParagraphBoundary, B::NoBoundary})
        for (int offset = -2; offset <= 5; ++offset) {
          int s, e;
          text->textAtOffset(offset, type, &s, &e);
          text->textBeforeOffset(offset, type, &s, &e);
          text->textAfterOffset(offset, type, &s, &e);
        }
      word = text->textAtOffset(0, B::WordBoundary, &start, &end);
    });
    EXPECT_EQ(word, "/");
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);
  }
}

TEST_F(LineEditFaceTest, TextSelectionAndEditsGoThroughTheField) {
  auto* edit = new QLineEdit(&form);
  edit->setText("/home/out");
  edit->setMaxLength(12);
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(edit);
  ASSERT_EQ(face->role(), QAccessible::EditableText);
  EXPECT_EQ(face->text(QAccessible::Value), "/home/out");
  EXPECT_TRUE(face->state().editable);
  QAccessibleEditableTextInterface* editable = face->editableTextInterface();
  ASSERT_NE(editable, nullptr);
  // Offsets 1..5 are "home", so the text becomes "/srv/out". The insert at 8 is cut to the
  // 12-character limit, giving "/srv/out/vid", and deleting 4..12 leaves "/srv".
  editable->replaceText(1, 5, "srv");
  EXPECT_EQ(edit->text(), "/srv/out");
  editable->insertText(8, "/videos");  // the field's length limit holds
  EXPECT_EQ(edit->text(), "/srv/out/vid");
  editable->deleteText(4, 12);
  EXPECT_EQ(edit->text(), "/srv");
  editable->deleteText(3, 9);  // out of range: nothing
  EXPECT_EQ(edit->text(), "/srv");

  QAccessibleTextInterface* text = face->textInterface();
  // Selects units 1..3, which are "sr", then reads the same range back as selection 0.
  text->setSelection(0, 1, 3);
  EXPECT_EQ(edit->selectedText(), "sr");
  int s = -1, e = -1;
  text->selection(0, &s, &e);
  EXPECT_EQ(std::pair(s, e), std::pair(1, 3));
  text->removeSelection(0);
  EXPECT_EQ(text->selectionCount(), 0);
  text->setCursorPosition(2);
  EXPECT_EQ(edit->cursorPosition(), 2);

  // Once the field is read-only, both the insert and the set value are refused, and the state no
  // longer says editable.
  edit->setReadOnly(true);
  editable->insertText(0, "x");
  face->setText(QAccessible::Value, "y");
  EXPECT_EQ(edit->text(), "/srv");
  EXPECT_FALSE(face->state().editable);
}

TEST_F(LineEditFaceTest, APasswordFieldIsReadAsItsDots) {
  auto* edit = new QLineEdit(&form);
  edit->setEchoMode(QLineEdit::Password);
  edit->setText("secret");
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(edit);
  // The value is as long as the six-character text but differs from it, and the line piece shows
  // none of it either.
  EXPECT_NE(face->text(QAccessible::Value), "secret");
  EXPECT_EQ(face->text(QAccessible::Value).size(), 6);
  int s, e;
  EXPECT_FALSE(face->textInterface()->textAtOffset(0, B::LineBoundary, &s, &e).contains("sec"));
  EXPECT_TRUE(face->state().passwordEdit);
}

}  // namespace
}  // namespace tarnick
