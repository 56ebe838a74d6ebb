#pragma once
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>

// A failed evaluation: syntax error, division by zero, a name whose value
// could not be given, or an operand that is not a number. what() is a reason
// fit to show to a user.
class EvalError : public std::runtime_error {
 public:
  explicit EvalError(const QString& reason);
  QString reason() const;
};

// A value a formula reads from outside its row through a function:
// YTD(fN), PREV(fN), MONTHS(), MONTH(), YEAR().
struct FormulaRef {
  enum Kind { YearToDate, PreviousMonth, MonthsWithSalary, Month, Year };
  Kind kind;
  QString item;  // YearToDate and PreviousMonth: the item as written
  bool operator==(const FormulaRef& o) const { return kind == o.kind && item == o.item; }
};

// What the functions read: the employee's stored months around the loaded
// month and the withholding table. The salary sheet gives one for the row
// being calculated. Every method may fail by throwing EvalError.
class FormulaContext {
 public:
  virtual ~FormulaContext() = default;
  // The item summed over the stored months of the loaded year before the
  // loaded month.
  virtual double yearToDate(const QString& item) = 0;
  // The item in the stored month before the loaded month; 0 when none.
  virtual double previousMonth(const QString& item) = 0;
  // Months of the loaded year up to and including the loaded month with a
  // salary row; the loaded month always counts.
  virtual int monthsWithSalary() = 0;
  virtual int year() = 0;
  virtual int month() = 0;
  // Tax on cumulative taxable income by the withholding table.
  virtual double withholding(double taxable) = 0;
};

// Evaluates formula and condition texts over names whose values are asked
// for through onVariable on every evaluation (once per distinct name), and
// over the functions of FormulaContext. The callback and the context signal
// a failure by throwing; the evaluation then fails.
class TExParser {
 public:
  using VariableFn = std::function<double(const QString& name)>;

  static constexpr int kMaxNesting = 200;

  TExParser();
  ~TExParser();

  void setExpression(const QString& text);
  QString expression() const;

  double evaluate();  // throws EvalError
  // The same with the values of names() and references() given in their
  // order, by a caller that resolved the names once for many evaluations; a
  // value that is not a number fails as a failed request does. TAX still asks
  // the context.
  double evaluate(const double* nameValues, const double* refValues);

  // The distinct names of the current expression in order of appearance;
  // throws EvalError when the text does not parse. Arguments of YTD and
  // PREV are not among them.
  QStringList names();
  // The distinct function reads of the current expression; throws EvalError
  // when the text does not parse.
  QVector<FormulaRef> references();
  bool usesTax();

  VariableFn onVariable;
  FormulaContext* context = nullptr;

 private:
  struct Compiled;
  const Compiled& compiled();
  QString text_;
  std::shared_ptr<const Compiled> compiled_;
};
