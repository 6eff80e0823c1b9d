#include "toolkit/CheckBox.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace tarnick {

namespace {

int LeadingBlanks(const QString& t) {
  int n = 0;
  while (n < t.size() && t[n] == QLatin1Char(' ')) ++n;
  return n;
}

}  // namespace

TCheckBox::TCheckBox(const QString& caption, QWidget* parent) : QCheckBox(parent) {
  // Set here, not by QCheckBox: its change tells assistive technology,
  // which would then take this box for a plain QCheckBox for good.
  setText(caption);
  connect(this, &QCheckBox::toggled, this, [this] {
    if (OnClick) OnClick(this);
  });
}

int TCheckBox::VisibleTextLeft() const {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  const QRect r = style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this);
  const int afterBlanks =
      r.left() + QFontMetrics(font()).horizontalAdvance(text().left(LeadingBlanks(text())));
  return TextLeft < 0 ? afterBlanks : std::max(r.left(), TextLeft);
}

void TCheckBox::paintEvent(QPaintEvent* e) {
  if (TextLeft < 0) return QCheckBox::paintEvent(e);
  QStylePainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  QStyleOptionButton box = opt;
  box.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
  p.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);
  QStyleOptionButton label = opt;
  label.text = opt.text.mid(LeadingBlanks(opt.text));
  QRect r = style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this);
  r.setLeft(VisibleTextLeft());
  label.rect = r;
  p.drawControl(QStyle::CE_CheckBoxLabel, label);
}

}  // namespace tarnick
