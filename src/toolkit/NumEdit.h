#pragma once
#include <QLineEdit>
#include <QVariant>

// A number edit box. It holds the typed number at full precision and shows
// it in its display format while it does not have the focus: with fixed
// decimals ("0.00") or with up to that many decimals. Empty text is no value.
//
// It takes what a clerk types: thousands separators ("1,000") and the
// full-width digits, point and signs of a Chinese input method ("１２．５").
// Text that is no number is kept as typed and refused with a message when the
// focus leaves the box; the box then takes the focus back.
class NumEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit NumEdit(int decimals, bool fixed, QWidget* parent = nullptr);

  QVariant value() const { return value_; }  // null when empty
  double number() const { return value_.isNull() ? 0.0 : value_.toDouble(); }
  void setValue(const QVariant& value);

  // The text is empty or a number.
  bool isAcceptable() const;
  // Says why the text is refused and puts the focus back; false when refused.
  bool check();
  // check() for every enabled, editable number box of the window in tab
  // order: what a save runs first, since a click on its button may come
  // before the refusal of the box that was just left.
  static bool checkAll(QWidget* window);

  // Reads typed text as a number: blanks around it, full-width characters and
  // thousands separators in their places are allowed. False for anything else
  // and for empty text.
  static bool readNumber(const QString& text, double* number);

 signals:
  void changed();  // the value changed, typed or set

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QString shown() const;
  void showValue(bool raw);
  void typed(const QString& text);
  QString caption() const;  // the text of the label whose buddy this box is

  int decimals_;
  bool fixed_;
  QVariant value_;
  bool updating_ = false;
};
