#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

class QLineEdit;

namespace tarnick {

// A piece of a text as assistive technology asks for it: [Start, End).
// Start == End == -1 when there is none.
struct TextPiece {
  int Start = -1;
  int End = -1;
  bool operator==(const TextPiece&) const = default;
};

// The character, word, sentence or line at, before or after an offset,
// found by our own rules: Qt's boundary search in 6.4 never returns for a
// word at a text that starts with a slash, as every path does.
// Words: runs of letters, digits, marks and '_'; every run between them
// (blanks, punctuation) is a piece of its own. Sentences end after . ! ?
// followed by blanks or the end, or after 。！？, with their blanks.
// A line edit holds one line: line, paragraph and no boundary give all.
// At the text's length there is nothing; before it is the last piece.
TextPiece PieceAt(const QString& text, int offset, QAccessible::TextBoundaryType type);
TextPiece PieceBefore(const QString& text, int offset, QAccessible::TextBoundaryType type);
TextPiece PieceAfter(const QString& text, int offset, QAccessible::TextBoundaryType type);

// Every line edit of the program, the file chooser's included, as a screen
// reader reads it: Qt's own interface answers by the search above.
class TAccessibleLineEdit : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
 public:
  explicit TAccessibleLineEdit(QLineEdit* edit);

  void* interface_cast(QAccessible::InterfaceType t) override;
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text t, const QString& text) override;
  QAccessible::State state() const override;

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

 private:
  QLineEdit* Edit() const;
  // What the field shows: a password field's dots, never its text.
  QString Shown() const;
  bool Writable() const;
};

}  // namespace tarnick
