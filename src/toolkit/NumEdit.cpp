#include "toolkit/NumEdit.h"

#include <QFocusEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>

#include "common/MyFun.h"
#include "toolkit/MsgBox.h"

NumEdit::NumEdit(int decimals, bool fixed, QWidget* parent) : QLineEdit(parent), decimals_(decimals), fixed_(fixed) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QLineEdit::textChanged, this, &NumEdit::typed);
}

bool NumEdit::readNumber(const QString& text, double* number) {
  QString t;
  t.reserve(text.size());
  for (QChar c : text.trimmed()) {
    ushort u = c.unicode();
    if (u >= 0xFF01 && u <= 0xFF5E) c = QChar(u - 0xFEE0);  // full-width forms of ASCII
    if (c == QChar(0x3002)) c = '.';                          // the ideographic full stop of some input methods
    if (c == QChar(0x2212)) c = '-';
    t += c;
  }
  t = t.trimmed();
  // a separator only between groups of three digits before the point
  static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
  if (t.contains(',')) {
    if (!grouped.match(t).hasMatch()) return false;
    t.remove(',');
  }
  static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  if (!plain.match(t).hasMatch()) return false;
  bool ok = false;
  double d = t.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return false;
  *number = d;
  return true;
}

bool NumEdit::isAcceptable() const {
  double d;
  return text().trimmed().isEmpty() || readNumber(text(), &d);
}

QString NumEdit::shown() const {
  if (value_.isNull()) return QString();
  double r = MyFun::roundTo(decimals_, value_.toDouble());
  QString t = QString::number(r, 'f', decimals_);
  if (!fixed_ && t.contains('.')) {
    while (t.endsWith('0')) t.chop(1);
    if (t.endsWith('.')) t.chop(1);
  }
  return t;
}

void NumEdit::showValue(bool raw) {
  updating_ = true;
  setText(raw ? (value_.isNull() ? QString() : QString::number(value_.toDouble(), 'g', 15)) : shown());
  updating_ = false;
}

void NumEdit::setValue(const QVariant& value) {
  QVariant v = value.isNull() || !value.isValid() ? QVariant() : QVariant(MyFun::toNumber(value));
  bool same = v.isNull() == value_.isNull() && (v.isNull() || v.toDouble() == value_.toDouble());
  value_ = v;
  showValue(hasFocus());
  if (!same) emit changed();
}

// Text that is no number (yet) leaves the value as it was: the box refuses
// it when it is left, and nothing computed from it changes meanwhile.
void NumEdit::typed(const QString& text) {
  if (updating_) return;
  QVariant v;
  if (!text.trimmed().isEmpty()) {
    double d;
    if (!readNumber(text, &d)) return;
    v = d;
  }
  bool same = v.isNull() == value_.isNull() && (v.isNull() || v.toDouble() == value_.toDouble());
  value_ = v;
  if (!same) emit changed();
}

QString NumEdit::caption() const {
  if (QWidget* w = window())
    for (QLabel* label : w->findChildren<QLabel*>())
      if (label->buddy() == this) return label->text().remove(' ').remove('&');
  return QStringLiteral("数值");
}

bool NumEdit::check() {
  if (isAcceptable()) return true;
  MsgBox::error(QStringLiteral("“%1”不是有效的数值：%2").arg(caption(), text().trimmed()), QStringLiteral("提示"), this);
  setFocus(Qt::OtherFocusReason);
  selectAll();
  return false;
}

bool NumEdit::checkAll(QWidget* window) {
  // findChildren gives creation order, which is the boxes' tab order here
  for (NumEdit* box : window->findChildren<NumEdit*>())
    if (box->isEnabled() && !box->isReadOnly() && !box->check()) return false;
  return true;
}

void NumEdit::focusInEvent(QFocusEvent* event) {
  if (!isReadOnly() && isAcceptable()) showValue(true);
  QLineEdit::focusInEvent(event);
}

void NumEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (isAcceptable()) {
    showValue(false);
    return;
  }
  // Switching to another window or opening a menu is no leaving. The refusal
  // waits until the focus change is over, so the box can take the focus back.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  QTimer::singleShot(0, this, [this] {
    if (!hasFocus() && isVisible()) check();
  });
}
