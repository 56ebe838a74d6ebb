#pragma once
#include <QString>
#include <QVector>

class Connection;

// One bracket of the withholding table: cumulative taxable income up to
// upTo (no limit for the top bracket) is taxed at rate less the quick
// deduction.
struct TaxBracket {
  double upTo = 0;
  bool unlimited = false;
  double rate = 0;
  double deduction = 0;
};

// The withholding table on cumulative taxable income, kept as rows of params
// (Schema gives their numbers and form).
class TaxTable {
 public:
  QVector<TaxBracket> brackets;

  // Reads the stored rows; a row that cannot be read is kept as a problem.
  static TaxTable load(Connection& db);
  // Replaces the stored rows; the caller checks the table and holds the
  // transaction.
  void save(Connection& db) const;

  // Why the table cannot be used, or empty text: at least one bracket, bounds
  // rising from above 0, only the last bracket without a bound, rates from 0
  // to 1, no negative quick deduction.
  // With bracket, also the index of the bracket at fault (-1 for the table).
  QString problem(int* bracket = nullptr) const;

  // The tax on cumulative taxable income x of a table without problem: 0 for
  // x <= 0, otherwise x * rate - quick deduction of the bracket holding x.
  // Not rounded.
  double withholding(double x) const;

  static QString rowText(const TaxBracket& b);
  static bool parseRow(const QString& text, TaxBracket& out);

 private:
  QString findProblem(int& at) const;
  QString readError_;
};
