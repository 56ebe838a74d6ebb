#pragma once
#include <QString>

class Connection;

namespace Schema {
// Every table, key, reference and index of the program's database.
void create(Connection& db);
// The rows the program needs before its first start: the administrator with
// an empty password, one permission row per command, the parameters.
void seed(Connection& db);
// Creates a new database file with the schema and the shipped rows.
void createDatabase(const QString& path);
// Adds the indexes and shipped rows that a database made by an earlier
// version lacks (the withholding table), leaving its data as it is. Run when the
// program opens a database; one that cannot be written stays as it was.
void upgrade(Connection& db);

// The withholding table on cumulative taxable income: params rows from
// kTaxFirstPid on, one a bracket in ascending order, pvalue "upper bound,
// rate,quick deduction" with an empty bound for the top bracket.
constexpr int kTaxFirstPid = 101;
constexpr int kTaxLastPid = 199;
QString taxBracketDescription(int level);  // the row's pdesc, level from 1
// The program's tables, for checking that a file is one of our databases.
const QStringList& tableNames();
}  // namespace Schema
