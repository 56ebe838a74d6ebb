/*
 * Checks a spreadsheet of piece-work rows and stores the rows that pass as piece-work records.
 * `check` first reads the reference tables once into `Reference`. It then resolves each row's
 * trade, process, coefficient and workers against them, collects every reason to refuse the row,
 * and prices the rows that pass. It fills a `Plan` whose preview rows cover the whole file and
 * whose records hold only the rows that passed. `run` sends the file through the shared import
 * dialog, which shows the preview and later calls `write` to number and store the planned records
 * in one transaction.
 */
#include "piecework/JjDataImport.h"

#include <QRegularExpression>
#include <stdexcept>

#include "app/MainDM.h"
#include "app/Session.h"
#include "common/ErrorText.h"
#include "common/MyFun.h"

namespace {

// Indexes both `kColumns` and the `col` array in `check`, so its order must match `kColumns`;
// `ColCount` is the number of columns, six.
enum Col { Date, Trade, Process, Quantity, Coefficient, Workers, ColCount };

// One entry per `Col` value, each listing the titles under which that column may appear in the
// file; `titles()` writes the first title of each entry.
const ImportColumns kColumns = {
    {QStringLiteral("日期")},
    {QStringLiteral("工种"), QStringLiteral("工种名称"), QStringLiteral("计件工种")},
    {QStringLiteral("工序"), QStringLiteral("工序名称"), QStringLiteral("计件工序")},
    {QStringLiteral("数量"), QStringLiteral("计件数量")},
    {QStringLiteral("系数"), QStringLiteral("系数名称")},
    {QStringLiteral("员工代码"), QStringLiteral("员工")},
};

using ImportFile::quoted;

// The 0x1f separator keeps keys apart that plain concatenation would merge: trade "1" with process
// "23" and trade "12" with process "3" both concatenate to "123" but give different keys here.
QString key(const QString& a, const QString& b) { return a + QChar(0x1f) + b; }

struct ProcessData {
  QVariant price, rs;
};
struct WorkerData {
  QString name, tpcode;
};

// Everything a row is checked against, read once.
struct Reference {
  CodeLookup trades, coefficients, workers, positions;
  // Process lookups are kept per trade, so a process name is found only within the trade of its
  // row.
  QHash<QString, CodeLookup> processesOf;  // by trade
  QHash<QString, ProcessData> processData;    // by trade and process
  QHash<QString, QVariant> xs;
  QHash<QString, WorkerData> workerData;

  // An unknown trade gets a shared empty lookup instead of a lookup inserted into the hash, so the
  // search simply finds nothing.
  const CodeLookup& processes(const QString& trade) const {
    static const CodeLookup none;
    auto it = processesOf.constFind(trade);
    return it == processesOf.constEnd() ? none : *it;
  }

  // Reads every row of each table, with no state condition on workers. One `Query` is reused, and
  // each `open` replaces the previous result.
  explicit Reference(Connection& c) {
    Query q(&c);
    q.open("select gzcode,gzname from jjgz");
    for (const auto& r : q.rows()) trades.add(r[0].toString(), r[1].toString());
    q.open("select gzcode,gxcode,gxname,price,rs from jjgx");
    for (const auto& r : q.rows()) {
      processesOf[r[0].toString()].add(r[1].toString(), r[2].toString());
      processData.insert(key(r[0].toString(), r[1].toString()), {r[3], r[4]});
    }
    q.open("select xscode,xsname,xs from jjxs");
    for (const auto& r : q.rows()) {
      coefficients.add(r[0].toString(), r[1].toString());
      xs.insert(r[0].toString(), r[2]);
    }
    q.open("select tpcode,tpname from worker_tp");
    for (const auto& r : q.rows()) positions.add(r[0].toString(), r[1].toString());
    q.open("select wkcode,wkname,tpcode from worker");
    for (const auto& r : q.rows()) {
      workers.add(r[0].toString(), r[1].toString());
      workerData.insert(r[0].toString(), {r[1].toString(), r[2].toString()});
    }
  }
};

}  // namespace

namespace JjDataImport {

QStringList titles() { return ImportFile::firstTitles(kColumns); }

QVector<GridColumn> columns() {
  return {
      {"dt", QStringLiteral("日期"), 80},         {"gz", QStringLiteral("工种"), 90},
      {"gx", QStringLiteral("工序"), 100},        {"price", QStringLiteral("单价"), 60},
      {"xs", QStringLiteral("系数"), 80},         {"sl", QStringLiteral("数量"), 60, "0.00"},
      {"je", QStringLiteral("金额"), 70, "0.00"}, {"lines", QStringLiteral("员工分成（比例 金额）"), 300},
  };
}

// Builds one template row in `kColumns` order: the business date, the first trade and process by
// code (empty texts when none exist), quantity 100, no coefficient, and up to two codes of workers
// with state 0. The codes are joined with "、", one of the separators `check` splits on.
QVector<QVariant> example(Connection& c) {
  Query q(&c);
  q.open("select g.gzname,x.gxname from jjgz g,jjgx x where g.gzcode=x.gzcode order by g.gzcode,x.gxcode limit 1");
  const QString trade = q.isEmpty() ? QString() : q.field(0).asString();
  const QString process = q.isEmpty() ? QString() : q.field(1).asString();
  q.open("select wkcode from worker where state=0 order by wkcode limit 2");
  QStringList codes;
  for (const auto& r : q.rows()) codes << r[0].toString();
  return {Session::bizQDate(), trade, process, 100.0, QString(), codes.join(QStringLiteral("、"))};
}

// `col` holds the file column of each `Col` value, and the regex is static so it is compiled only
// once.
Plan check(Connection& c, const ImportTable& t, const QString& operName) {
  int col[ColCount];
  for (int k = 0; k < ColCount; ++k) col[k] = t.column(kColumns[k]);
  const Reference ref(c);
  const Piecework::Splits splits(c);
  // For example, "001、002, 003" splits into three codes. Because empty parts are skipped,
  // "001,,002" gives two.
  static const QRegularExpression separators(QStringLiteral("[、,，;；\\s]+"));

  Plan plan;
  plan.records.reserve(t.rows.size());
  plan.rows.reserve(t.rows.size());
  // A row is checked in full rather than stopping at the first problem, so the preview can show
  // all of its reasons joined by "；".
  for (int r = 0; r < t.rows.size(); ++r) {
    auto cell = [&](int k) { return t.cell(r, col[k]); };
    auto text = [&](int k) { return ImportFile::text(cell(k)); };
    QStringList why;
    Piecework::Record rec;
    rec.opername = operName;

    if (text(Date).isEmpty())
      why << QStringLiteral("请填写日期");
    else if (!t.toDate(cell(Date), &rec.dt))
      why << QStringLiteral("日期") + quoted(text(Date)) + QStringLiteral("不是有效日期");

    // a looked-up cell: true when found; its code goes into code
    auto lookup = [&](int k, const CodeLookup& in, const QString& what, QString* code, const QString& where = {}) {
      const QString reason = in.find(text(k), what, code);
      if (!reason.isEmpty()) why << reason + where;
      return reason.isEmpty();
    };
    QString found;
    if (text(Trade).isEmpty())
      why << QStringLiteral("请填写工种");
    else if (lookup(Trade, ref.trades, QStringLiteral("工种"), &found))
      rec.gzcode = found;
    // The process is looked up only after the trade resolved. If the trade failed, its own reason
    // already refuses the row.
    if (text(Process).isEmpty())
      why << QStringLiteral("请填写工序");
    else if (!rec.gzcode.isEmpty() &&
             lookup(Process, ref.processes(rec.gzcode), QStringLiteral("工序"), &found,
                    QStringLiteral("（工种") + ref.trades.entry(rec.gzcode) + QStringLiteral("）")))
      rec.gxcode = found;

    // Stays 0 when the quantity is refused, but a refused row is never priced.
    double quantity = 0;
    if (text(Quantity).isEmpty())
      why << QStringLiteral("请填写数量");
    else if (!ImportFile::toNumber(cell(Quantity), &quantity))
      why << QStringLiteral("数量") + quoted(text(Quantity)) + QStringLiteral("不是数值");

    // A blank coefficient leaves `rec.xscode` null, which later means "no coefficient". A
    // coefficient that is filled in but unknown refuses the row.
    if (!text(Coefficient).isEmpty() && lookup(Coefficient, ref.coefficients, QStringLiteral("系数"), &found))
      rec.xscode = found;

    // the workers, each with the ratio of the position in the process's split
    const QStringList names = text(Workers).split(separators, Qt::SkipEmptyParts);
    // Each worker needs a position with a ratio in the split of this trade and process. Without a
    // resolved process the ratio is not sought, since the process reason already refuses the row.
    // A worker listed twice gets two lines. A line's amount starts at 0 and is set once the record
    // is priced.
    if (names.isEmpty()) why << QStringLiteral("请填写员工代码");
    for (const QString& name : names) {
      const QString reason = ref.workers.find(name, QStringLiteral("员工"), &found);
      if (!reason.isEmpty()) {
        why << reason;
        continue;
      }
      const WorkerData w = ref.workerData.value(found);
      const QString who = ref.workers.entry(found);
      if (w.tpcode.isEmpty()) {
        why << QStringLiteral("员工") + who + QStringLiteral("没有职位，无法按工序分成");
        continue;
      }
      if (rec.gxcode.isEmpty()) continue;
      const QVariant ratio = splits.ratio(rec.gzcode, rec.gxcode, w.tpcode);
      if (ratio.isNull()) {
        why << QStringLiteral("员工") + who + QStringLiteral("的职位") + ref.positions.entry(w.tpcode) +
                   QStringLiteral("不在工序") + ref.processes(rec.gzcode).entry(rec.gxcode) +
                   QStringLiteral("的分成中");
        continue;
      }
      rec.lines.append({found, w.tpcode, ratio.toDouble(), 0});
    }

    // `source` is the row index in the table. A refused row keeps its raw texts, with the price
    // and amount cells left empty, and goes to the preview only.
    ImportRow row;
    row.source = r;
    row.reason = why.join(QStringLiteral("；"));
    if (row.refused()) {
      row.values = {text(Date), text(Trade), text(Process), QVariant(), text(Coefficient), text(Quantity), QVariant(),
                    text(Workers)};
      plan.rows << row;
      continue;
    }

    // priced as the entry dialog prices it
    const ProcessData p = ref.processData.value(key(rec.gzcode, rec.gxcode));
    rec.price = p.price;
    rec.rs = p.rs;
    rec.sl = quantity;
    const bool withXs = !rec.xscode.isNull();
    if (withXs) rec.xs = ref.xs.value(rec.xscode.toString());
    const double amount =
        Piecework::recordAmount(MyFun::toNumber(rec.price), quantity, withXs, MyFun::toNumber(rec.xs));
    rec.je = amount;
    QStringList shares;
    for (Piecework::Line& l : rec.lines) {
      l.je = Piecework::lineAmount(amount, l.bl);
      shares << ref.workers.entry(l.wkcode) + " " + QString::number(l.bl, 'f', 2) + " " +
                    QString::number(l.je, 'f', 2);
    }
    row.result = QStringLiteral("新增");
    row.values = {rec.dt,
                  ref.trades.entry(rec.gzcode),
                  ref.processes(rec.gzcode).entry(rec.gxcode),
                  rec.price,
                  withXs ? ref.coefficients.entry(rec.xscode.toString()) : QString(),
                  quantity,
                  amount,
                  shares.join(QStringLiteral("；"))};
    plan.rows << row;
    plan.records << rec;
    // The file row number, which `write` puts into its failure message.
    plan.lines << t.lines[r];
  }
  return plan;
}

// Numbers are consecutive from `nextNumber`; if it returns 41, three records get 41, 42 and 43. A
// `StoreError` is rethrown with the failing row's file number and leaves before `commit`.
int write(Connection& c, const Plan& plan) {
  Transaction t(c);
  Piecework::RecordWriter w(c);
  int pid = w.nextNumber();
  for (int i = 0; i < plan.records.size(); ++i) {
    Piecework::Record r = plan.records[i];
    r.pid = pid++;
    try {
      w.add(r);
    } catch (const StoreError& e) {
      throw std::runtime_error(Import::writeFailure(plan.lines[i], ErrorText::of(e)).toStdString());
    }
  }
  t.commit();
  return plan.records.size();
}

// Coefficient is the only column that may be absent from the file. The write callback captures the
// checked plan by value, so the dialog stores exactly what it previewed, without reading the file
// again.
bool run(QWidget* parent) {
  return Import::run(parent, QStringLiteral("导入计件数据"), kColumns, [parent](const ImportTable& t, TfrmImport& dlg) {
    if (Import::refuseMissing(t, {kColumns[Date], kColumns[Trade], kColumns[Process], kColumns[Quantity], kColumns[Workers]},
                              parent))
      return false;
    Plan plan = check(db(), t, Session::operName());
    dlg.setColumns(columns());
    dlg.setRows(plan.rows);
    dlg.write = [plan] { return write(db(), plan); };
    return true;
  });
}

void saveTemplate(QWidget* parent) {
  Import::saveTemplate(parent, QStringLiteral("计件数据导入模板.xlsx"), titles(), example(db()));
}

}  // namespace JjDataImport
