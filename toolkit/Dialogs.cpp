/*
 * Shows modal message boxes through Qt using the platform's flag and answer numbers: MessageBox
 * goes to an installed handler if one is set, else builds and runs a QMessageBox. Open real boxes
 * are listed so EndMessageBoxes can close them, and a shared ending flag makes boxes answer as a
 * refusal. The handler setters return the previous handler, which DialogRecorder uses to record
 * calls and to restore the old handlers on destruction.
 */
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "toolkit/Application.h"

namespace tarnick {

namespace {
MessageBoxHandler& BoxHandler() {
  static MessageBoxHandler h;
  return h;
}
BeepHandler& BeepHook() {
  static BeepHandler h;
  return h;
}

// The boxes open now, innermost last, and whether the program is ending.
std::vector<QMessageBox*>& OpenBoxes() {
  static std::vector<QMessageBox*> boxes;
  return boxes;
}
bool& Ending() {
  static bool ending = false;
  return ending;
}

// What a box answers when it is closed without a button being pressed.
int RefusalOf(unsigned flags) {
  // The low nibble picks the button set: MB_YESNO | MB_ICONQUESTION (0x24) gives 4, so IDNO; any
  // set other than OK/Cancel or Yes/No gives IDOK.
  switch (flags & 0x0F) {
    case MB_OKCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    default:
      return IDOK;
  }
}

int RealMessageBox(const MessageBoxCall& call) {
  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(call.Caption));
  box.setText(QString::fromStdString(call.Text));
  switch (call.Flags & 0xF0) {
    case MB_ICONSTOP:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONEXCLAMATION:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      box.setIcon(QMessageBox::NoIcon);
      break;
  }
  switch (call.Flags & 0x0F) {
    case MB_OKCANCEL:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MB_YESNO:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  QPushButton* action = nullptr;
  if (!call.ActionButton.empty())
    action = box.addButton(QString::fromStdString(call.ActionButton), QMessageBox::ActionRole);
  if (!call.List.empty()) {
    // Under the text, across the box; a long list scrolls in its field.
    auto* list = new QPlainTextEdit(QString::fromStdString(call.List));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setMinimumWidth(420);
    // The height is the newline count plus two, capped at twelve: a list of three lines has two
    // newlines, so the field is four lines tall.
    const int lines =
        std::min<int>(int(std::count(call.List.begin(), call.List.end(), '\n')) + 2, 12);
    list->setFixedHeight(list->fontMetrics().lineSpacing() * lines +
                         2 * int(list->document()->documentMargin()) + 4);
    // Between the text and the buttons: the buttons move down a row.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
      const int rows = grid->rowCount();
      auto* buttons = box.findChild<QDialogButtonBox*>();
      // With no button box found, the list takes a new bottom row; otherwise the buttons move to
      // that new row and the list takes the row they held.
      int row = rows, column = 0, rowSpan = 1, columnSpan = grid->columnCount();
      if (const int at = buttons ? grid->indexOf(buttons) : -1; at >= 0) {
        grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
        grid->removeWidget(buttons);
        grid->addWidget(buttons, rows, column, rowSpan, columnSpan);
      }
      grid->addWidget(list, row, 0, 1, grid->columnCount());
    }
  }
  if (Ending()) return RefusalOf(call.Flags);
  OpenBoxes().push_back(&box);
  // The box has no owner; the keyboard goes back to the window it came
  // from, which a desktop without a window manager would not do.
  const QPointer<QWidget> before = QApplication::activeWindow();
  const int pressed = box.exec();
  // The box lives on this stack frame, so it must leave the list before it is destroyed, or
  // EndMessageBoxes would reach a dead box.
  std::erase(OpenBoxes(), &box);
  if (before && before->isVisible()) before->activateWindow();
  // A box ended by EndMessageBoxes returns Cancel; this gives the refusal of its own button set
  // instead, e.g. IDNO for Yes/No.
  if (Ending()) return RefusalOf(call.Flags);
  // Checked first, since the extra button is not one of the standard buttons the switch maps.
  if (action && box.clickedButton() == action) return IDYES;
  switch (pressed) {
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return IDOK;
  }
}
}  // namespace

int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return MessageBox(MessageBoxCall{text, caption, flags, {}, {}});
}

int MessageBox(const MessageBoxCall& call) {
  if (BoxHandler()) return BoxHandler()(call);
  return RealMessageBox(call);
}

void EndMessageBoxes(bool ending) {
  Ending() = ending;
  if (!ending) return;
  // Each box's exec then returns, and RealMessageBox sees the flag and answers its refusal.
  for (QMessageBox* box : OpenBoxes()) box->done(QMessageBox::Cancel);
}

void ShowMessage(const std::string& text) {
  MessageBox(text, ApplicationTitle(), MB_OK);
}

void MessageBeep(unsigned kind) {
  if (BeepHook()) {
    BeepHook()(kind);
    return;
  }
  QApplication::beep();
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler old = std::move(BoxHandler());
  BoxHandler() = std::move(handler);
  return old;
}

BeepHandler SetBeepHandler(BeepHandler handler) {
  BeepHandler old = std::move(BeepHook());
  BeepHook() = std::move(handler);
  return old;
}

DialogRecorder::DialogRecorder(int answer) : Answer(answer) {
  // Answer is read at each call, so a test can change it between boxes.
  FOldBox = SetMessageBoxHandler([this](const MessageBoxCall& c) {
    Boxes.push_back(c);
    return Answer;
  });
  FOldBeep = SetBeepHandler([this](unsigned k) { Beeps.push_back(k); });
}

DialogRecorder::~DialogRecorder() {
  // Puts back the handlers that were installed before this recorder.
  SetMessageBoxHandler(std::move(FOldBox));
  SetBeepHandler(std::move(FOldBeep));
}

}  // namespace tarnick
