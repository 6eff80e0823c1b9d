/*
 * Answers a screen reader's text queries for a line edit by rules of its own. Starts cuts a text
 * into the offsets where its characters, words or sentences begin, and PieceAt, PieceBefore and
 * PieceAfter find an offset among them and return a TextPiece, which Cut turns into a substring
 * and the out-parameters Qt asks for. TAccessibleLineEdit reads every offset and piece from Shown,
 * so a password field answers with what it displays. Its edits go through the QLineEdit's own
 * selection, insert and delete, guarded by Writable and by range checks. Each query rebuilds the
 * starts from scratch, and nothing is kept between calls.
 */
#include "toolkit/AccessibleText.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QVariant>
#include <vector>

namespace tarnick {

namespace {

// Two kinds are enough, because a word boundary falls wherever the kind changes between
// neighbouring code units.
enum class CharKind { Word, Other };

// Classes the code point at i. For either half of a surrogate pair it joins both halves, so both
// get the same kind and no word boundary falls inside the pair. A lone surrogate is classed by its
// own code unit, which is never a letter, so it counts as Other.
CharKind KindAt(const QString& text, int i) {
  char32_t c = text[i].unicode();
  if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
    c = QChar::surrogateToUcs4(text[i], text[i + 1]);
  else if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
    c = QChar::surrogateToUcs4(text[i - 1], text[i]);
  // '_' counts with letters, so "file_name" is one word.
  if (QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'_') return CharKind::Word;
  return CharKind::Other;
}

// These full-width marks end a sentence even with no blank after them.
bool EndsSentenceAlone(QChar c) {
  return c == QChar(0x3002) || c == QChar(0xFF01) || c == QChar(0xFF1F);  // 。！？
}

// These ASCII marks end a sentence only when a blank or the text's end follows, which Starts
// checks.
bool EndsSentenceBeforeBlank(QChar c) {
  return c == u'.' || c == u'!' || c == u'?';
}

// The offsets where pieces start, the text's length last; empty for an
// empty text.
std::vector<int> Starts(const QString& text, QAccessible::TextBoundaryType type) {
  const int n = int(text.size());
  std::vector<int> starts;
  // An empty text has no pieces at all, not even an empty one; the callers' offset checks then
  // return nothing.
  if (n == 0) return starts;
  starts.push_back(0);
  switch (type) {
    // Every code unit starts a character except the low half of a surrogate pair.
    case QAccessible::CharBoundary:
      for (int i = 1; i < n; ++i)
        if (!(text[i].isLowSurrogate() && text[i - 1].isHighSurrogate())) starts.push_back(i);
      break;
    // Example: "ab, c" gives starts 0, 2, 4, 5, so the pieces are "ab", ", " and "c".
    case QAccessible::WordBoundary:
      for (int i = 1; i < n; ++i)
        if (KindAt(text, i) != KindAt(text, i - 1) &&
            !(text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()))
          starts.push_back(i);
      break;
    // Example: for "Hi. Yo" the '.' at 2 is followed by a blank, the blank is skipped, and 4
    // becomes a start; the pieces are "Hi. " and "Yo".
    case QAccessible::SentenceBoundary:
      for (int i = 0; i < n; ++i) {
        const bool alone = EndsSentenceAlone(text[i]);
        if (!alone && !EndsSentenceBeforeBlank(text[i])) continue;
        int j = i + 1;
        // A run of marks ("?!", "...") ends one sentence.
        while (j < n && (EndsSentenceBeforeBlank(text[j]) || EndsSentenceAlone(text[j]))) ++j;
        // A mark run followed by a non-blank, as in "3.5" or "a.b", ends no sentence, unless the
        // run ends in a full-width mark; the scan resumes after the run.
        if (!alone && j < n && !text[j].isSpace() && !EndsSentenceAlone(text[j - 1])) {
          i = j - 1;
          continue;
        }
        while (j < n && text[j].isSpace()) ++j;
        // A sentence that runs to the text's end adds no start here; the final push of n closes
        // it.
        if (j < n) starts.push_back(j);
        // The loop's ++i then resumes the scan at j.
        i = j - 1;
      }
      break;
    // Line, paragraph and every other type leave only 0 and n, so the whole text is one piece.
    default:  // a line edit's one line
      break;
  }
  // n is always last, so s[k + 1] exists for any piece index k that PieceIndex returns.
  starts.push_back(n);
  return starts;
}

// The index of the piece holding offset (0 <= offset < length).
size_t PieceIndex(const std::vector<int>& starts, int offset) {
  // Scans forward for the last start at or below offset. It needs a non-empty starts and an offset
  // inside the text, which every caller checks first.
  size_t k = 0;
  while (k + 1 < starts.size() && starts[k + 1] <= offset) ++k;
  return k;
}

QString Cut(const QString& text, TextPiece p, int* start, int* end) {
  *start = p.Start;
  *end = p.End;
  // An empty piece leaves both out-parameters at -1 and returns an empty string.
  return p.Start < 0 ? QString() : text.mid(p.Start, p.End - p.Start);
}

}  // namespace

TextPiece PieceAt(const QString& text, int offset, QAccessible::TextBoundaryType type) {
  const std::vector<int> s = Starts(text, type);
  // The offset check comes after Starts, so an offset at the text's length gets nothing even for a
  // non-empty text.
  if (offset < 0 || offset >= int(text.size())) return {};
  const size_t k = PieceIndex(s, offset);
  return {s[k], s[k + 1]};
}

TextPiece PieceBefore(const QString& text, int offset, QAccessible::TextBoundaryType type) {
  const std::vector<int> s = Starts(text, type);
  if (offset <= 0 || offset > int(text.size())) return {};
  // At the text's length the last piece comes before it. Example: "ab, c" at offset 5 by words
  // gives {4, 5}, which is "c".
  if (offset == int(text.size())) return {s[s.size() - 2], s.back()};
  const size_t k = PieceIndex(s, offset);
  // An offset inside the first piece has nothing before it. Example: in "ab, c", offset 3 lies in
  // ", ", so the piece before is {0, 2}.
  if (k == 0) return {};
  return {s[k - 1], s[k]};
}

TextPiece PieceAfter(const QString& text, int offset, QAccessible::TextBoundaryType type) {
  const std::vector<int> s = Starts(text, type);
  if (offset < 0 || offset >= int(text.size())) return {};
  const size_t k = PieceIndex(s, offset);
  // When the offset's piece is the last one, s[k + 2] would lie past the end, so there is nothing
  // after it.
  if (k + 2 >= s.size()) return {};
  return {s[k + 1], s[k + 2]};
}

// ---------------------------------------------------------------- line edit

TAccessibleLineEdit::TAccessibleLineEdit(QLineEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText) {
  addControllingSignal(QStringLiteral("textChanged(const QString&)"));
  addControllingSignal(QStringLiteral("returnPressed()"));
}

// The cast holds because the constructor takes only a QLineEdit.
QLineEdit* TAccessibleLineEdit::Edit() const {
  return static_cast<QLineEdit*>(widget());
}

QString TAccessibleLineEdit::Shown() const {
  // In other echo modes displayText holds the mask characters, so the real text is never reported.
  return Edit()->echoMode() == QLineEdit::Normal ? Edit()->text() : Edit()->displayText();
}

bool TAccessibleLineEdit::Writable() const {
  // A disabled field refuses edits from assistive technology just as a read-only one does.
  return !Edit()->isReadOnly() && Edit()->isEnabled();
}

void* TAccessibleLineEdit::interface_cast(QAccessible::InterfaceType t) {
  if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (t == QAccessible::EditableTextInterface)
    return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(t);
}

QString TAccessibleLineEdit::text(QAccessible::Text t) const {
  // The value is the shown text, the same string that every offset-based method counts in.
  if (t == QAccessible::Value) return Shown();
  // A field with no accessible name is named by its placeholder.
  if (t == QAccessible::Name && QAccessibleWidget::text(t).isEmpty())
    return Edit()->placeholderText();
  return QAccessibleWidget::text(t);
}

void TAccessibleLineEdit::setText(QAccessible::Text t, const QString& text) {
  if (t != QAccessible::Value) return QAccessibleWidget::setText(t, text);
  // A write to a read-only or disabled field is dropped without a report.
  if (Writable()) Edit()->setText(text);
}

QAccessible::State TAccessibleLineEdit::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  // editable follows only the read-only flag, so a disabled field still reports editable, but
  // Writable refuses its writes.
  s.editable = !Edit()->isReadOnly();
  s.readOnly = Edit()->isReadOnly();
  s.passwordEdit = Edit()->echoMode() != QLineEdit::Normal;
  s.selectableText = true;
  return s;
}

// A QLineEdit has at most one selection, index 0. Both offsets stay 0 for any other index or when
// nothing is selected.
void TAccessibleLineEdit::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  if (selectionIndex != 0 || !Edit()->hasSelectedText()) return;
  *startOffset = Edit()->selectionStart();
  *endOffset = *startOffset + Edit()->selectionLength();
}

int TAccessibleLineEdit::selectionCount() const {
  return Edit()->hasSelectedText() ? 1 : 0;
}

void TAccessibleLineEdit::addSelection(int startOffset, int endOffset) {
  // Adding a selection replaces the one that exists.
  setSelection(0, startOffset, endOffset);
}

void TAccessibleLineEdit::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) Edit()->deselect();
}

void TAccessibleLineEdit::setSelection(int selectionIndex, int startOffset, int endOffset) {
  const int n = characterCount();
  // The offsets must satisfy 0 <= start <= end <= length; anything else is ignored.
  if (selectionIndex != 0 || startOffset < 0 || endOffset > n || startOffset > endOffset) return;
  Edit()->setSelection(startOffset, endOffset - startOffset);
}

int TAccessibleLineEdit::cursorPosition() const {
  return Edit()->cursorPosition();
}

void TAccessibleLineEdit::setCursorPosition(int position) {
  // Both 0 and the length are accepted, since the caret may stand after the last character.
  if (position >= 0 && position <= characterCount()) Edit()->setCursorPosition(position);
}

QString TAccessibleLineEdit::text(int startOffset, int endOffset) const {
  const QString shown = Shown();
  // Reversed or out-of-range offsets give an empty string.
  if (startOffset < 0 || endOffset > shown.size() || startOffset > endOffset) return {};
  return shown.mid(startOffset, endOffset - startOffset);
}

QString TAccessibleLineEdit::textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                                              int* startOffset, int* endOffset) const {
  // Only -2 is mapped; any other negative offset reaches the piece functions, which return
  // nothing.
  if (offset == -2) offset = cursorPosition();  // the caret, by Qt's convention
  const QString shown = Shown();
  return Cut(shown, PieceBefore(shown, offset, type), startOffset, endOffset);
}

QString TAccessibleLineEdit::textAfterOffset(int offset, QAccessible::TextBoundaryType type,
                                             int* startOffset, int* endOffset) const {
  if (offset == -2) offset = cursorPosition();
  const QString shown = Shown();
  return Cut(shown, PieceAfter(shown, offset, type), startOffset, endOffset);
}

QString TAccessibleLineEdit::textAtOffset(int offset, QAccessible::TextBoundaryType type,
                                          int* startOffset, int* endOffset) const {
  if (offset == -2) offset = cursorPosition();
  const QString shown = Shown();
  return Cut(shown, PieceAt(shown, offset, type), startOffset, endOffset);
}

int TAccessibleLineEdit::characterCount() const {
  return int(Shown().size());
}

QRect TAccessibleLineEdit::characterRect(int offset) const {
  const QString shown = Shown();
  // Only offsets of real characters have a rectangle; the text's length gets an empty one.
  if (offset < 0 || offset >= shown.size()) return {};
  // The caret's place is known; a character's is the caret's moved by the
  // width of the text between them.
  const QRect caret = Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  const QFontMetrics fm(Edit()->font());
  // Example: with the caret's centre at x = 50 and the caret at 3, offset 1 lies at 50 +
  // width("a") - width("abc") for a text that starts "abc".
  const int x = caret.center().x() + fm.horizontalAdvance(shown.left(offset)) -
                fm.horizontalAdvance(shown.left(Edit()->cursorPosition()));
  // One code unit wide and as tall as the caret, then mapped to screen coordinates.
  const QRect local(x, caret.top(), fm.horizontalAdvance(shown.mid(offset, 1)), caret.height());
  return QRect(Edit()->mapToGlobal(local.topLeft()), local.size());
}

int TAccessibleLineEdit::offsetAtPoint(const QPoint& point) const {
  const QPoint local = Edit()->mapFromGlobal(point);
  // A point outside the field is at no offset, so it gives -1.
  if (!Edit()->rect().contains(local)) return -1;
  return Edit()->cursorPositionAt(local);
}

void TAccessibleLineEdit::scrollToSubstring(int startIndex, int endIndex) {
  const int n = characterCount();
  if (startIndex < 0 || endIndex > n || startIndex > endIndex) return;
  // Setting the caret to the end and then to the start has the field scroll each end into view in
  // turn, leaving the caret at the start.
  Edit()->setCursorPosition(endIndex);
  Edit()->setCursorPosition(startIndex);
}

QString TAccessibleLineEdit::attributes(int offset, int* startOffset, int* endOffset) const {
  // One run without attributes of its own.
  const int n = characterCount();
  *startOffset = offset < 0 || offset > n ? -1 : 0;
  *endOffset = offset < 0 || offset > n ? -1 : n;
  return {};
}

void TAccessibleLineEdit::deleteText(int startOffset, int endOffset) {
  replaceText(startOffset, endOffset, QString());
}

void TAccessibleLineEdit::insertText(int offset, const QString& text) {
  replaceText(offset, offset, text);
}

void TAccessibleLineEdit::replaceText(int startOffset, int endOffset, const QString& text) {
  // The range is checked against the real text, not against Shown.
  const int n = int(Edit()->text().size());
  if (!Writable() || startOffset < 0 || endOffset > n || startOffset > endOffset) return;
  // Through the field's own editing, so its validator, length limit and
  // undo hold as for typing.
  Edit()->setSelection(startOffset, endOffset - startOffset);
  // Example: replaceText(2, 4, "") on "abcdef" selects "cd" and deletes it, giving "abef". An
  // insertion selects an empty range, so insert adds the text at the offset.
  if (text.isEmpty() && endOffset > startOffset)
    Edit()->del();
  else
    Edit()->insert(text);
}

}  // namespace tarnick
