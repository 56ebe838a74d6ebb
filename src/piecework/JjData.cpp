/*
 * List window for piecework records chosen by a query filter. The summary view shows one row per
 * record; the detail view shows one row per record line, with employee, position, share and line
 * amount. Code-to-name lookups are read once when the window opens. run binds the filter's SQL,
 * and rebuild streams its rows into tmp through fill, which adds names from the lookups and reuses
 * the record's fields across consecutive lines with the same pid. Add, modify, delete and import
 * change the database and then call rerun, which repeats the last filter that worked; print, setup
 * and export work on the grid.
 */
#include "piecework/JjData.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <optional>
#include <utility>
#include <vector>

#include "app/MainDM.h"
#include "common/ErrorText.h"
#include "common/MyFun.h"
#include "piecework/JjDataImport.h"
#include "piecework/JjDataMdy.h"
#include "toolkit/Application.h"
#include "toolkit/DataGrid.h"
#include "toolkit/Guard.h"
#include "toolkit/MsgBox.h"
#include "toolkit/Setup.h"

namespace {
// Settings section for the grid's columns and for the "colN" switches of the detail columns.
const QString kSection = QStringLiteral("JjData");
// Grid columns 9 to 15, wkcode through je2, which exist only for record lines.
const int kFirstLineColumn = 9, kLastLineColumn = 15;

// The process name depends on trade and process code together, so both form the key, joined by a
// control character: trade "A1" with process "2" stays apart from "A" with "12".
QString processKey(const QString& gzcode, const QString& gxcode) { return gzcode + QChar(0x1f) + gxcode; }
}  // namespace

TfrmJjData::TfrmJjData(QWidget* parent) : TChildWindow(parent) {
  setObjectName("TfrmJjData");
  setWindowTitle(QStringLiteral("计件数据录入"));

  QToolBar* bar = createOwnToolBar(QStringLiteral("计件数据"), "ToolBar1");
  QAction* aQuery = addTool("btnQuery", QStringLiteral("查询"), QStyle::SP_FileDialogContentsView);
  bar->addSeparator();
  QAction* aAppend = addTool("btnAppend", QStringLiteral("增加"), QStyle::SP_FileDialogNewFolder);
  QAction* aMdy = addTool("btnMdy", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
  QAction* aDel = addTool("btnDel", QStringLiteral("删除"), QStyle::SP_TrashIcon);
  bar->addSeparator();
  QAction* aPrint = addTool("btnPrint", QStringLiteral("打印"), QStyle::SP_FileIcon);
  QAction* aSetup = addTool("btnSetup", QStringLiteral("设置"), QStyle::SP_FileDialogListView);
  QAction* aExport = addTool("btnExport", QStringLiteral("导出"), QStyle::SP_DialogSaveButton);
  QAction* aImport = addTool("btnImport", QStringLiteral("导入"), QStyle::SP_ArrowLeft);
  bar->addSeparator();
  QAction* aExit = addTool("btnExit", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);

  auto* band = new QFrame(this);
  band->setObjectName("pnlTitle");
  band->setFrameShape(QFrame::StyledPanel);
  auto* caption = new QLabel(QStringLiteral("计件数据"), band);
  QFont bold(songFamily(), 12, QFont::Bold);
  caption->setFont(bold);
  lblTitle = new QLabel(QStringLiteral("标题："), band);
  lblTitle->setObjectName("lblTitle");
  auto* bandLayout = new QHBoxLayout(band);
  bandLayout->addWidget(caption);
  bandLayout->addSpacing(40);
  bandLayout->addWidget(lblTitle);
  bandLayout->addStretch();

  grid = new DataGrid(this);
  grid->setObjectName("grid");
  // Rows are never edited in the grid; changes go through TfrmJjDataMdy.
  grid->setGridReadOnly(true);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  auto col = [](const char* field, const QString& title, int width, const QString& format = QString()) {
    return GridColumn{field, title, width, format};
  };
  // The position of each column here fixes the indexes kFirstLineColumn and kLastLineColumn refer
  // to, so the two must change together.
  grid->setColumns({
      col("dt", QStringLiteral("日期"), 80),
      col("gzname", QStringLiteral("工种名称"), 90),
      col("gxname", QStringLiteral("工序名称"), 110),
      col("price", QStringLiteral("单价"), 60),
      col("rs", QStringLiteral("人数"), 40),
      col("xsname", QStringLiteral("系数名称"), 70),
      col("xs", QStringLiteral("系数"), 50, "0.00"),
      col("sl", QStringLiteral("计件数量"), 70, "0.00"),
      col("je", QStringLiteral("金额"), 70, "0.00"),
      col("wkcode", QStringLiteral("员工代码"), 70),
      col("wkname", QStringLiteral("员工姓名"), 70),
      col("sex", QStringLiteral("性别"), 40),
      col("tpname", QStringLiteral("职位名称"), 70),
      col("bl", QStringLiteral("比例"), 50, "0.00"),
      col("je2", QStringLiteral("金额"), 70, "0.00"),
      col("bmname", QStringLiteral("部门名称"), 90),
  });

  tmp.setObjectName("tmp");
  // rebuild finds these fields by name. pid and the codes are not shown in the grid, but modify
  // and delete read them.
  tmp.addField("pid", FieldType::Integer);
  tmp.addField("dt", FieldType::String, 10);
  tmp.addField("gzcode", FieldType::String, 10);
  tmp.addField("gzname", FieldType::String, 200);
  tmp.addField("gxcode", FieldType::String, 50);
  tmp.addField("gxname", FieldType::String, 200);
  tmp.addField("price", FieldType::Float);
  tmp.addField("rs", FieldType::Float);
  tmp.addField("xscode", FieldType::String, 10);
  tmp.addField("xsname", FieldType::String, 50);
  tmp.addField("xs", FieldType::Float);
  tmp.addField("sl", FieldType::Float);
  tmp.addField("je", FieldType::Float);
  tmp.addField("wkcode", FieldType::String, 20);
  tmp.addField("tpcode", FieldType::String, 10);
  tmp.addField("tpname", FieldType::String, 20);
  tmp.addField("bl", FieldType::Float);
  tmp.addField("je2", FieldType::Float);
  tmp.addField("wkname", FieldType::String, 20);
  tmp.addField("bmcode", FieldType::String, 10);
  tmp.addField("bmname", FieldType::String, 20);
  tmp.addField("sex", FieldType::String, 2);
  tmp.createTable();
  grid->setDataSet(&tmp);

  popup = new QMenu(this);
  QAction* pAppend = popup->addAction(QStringLiteral("增加数据"));
  pAppend->setObjectName("mnuAppend");
  QAction* pMdy = popup->addAction(QStringLiteral("修改数据"));
  pMdy->setObjectName("mnuMdy");
  QAction* pDel = popup->addAction(QStringLiteral("删除数据"));
  pDel->setObjectName("mnuDel");
  grid->setPopupMenu(popup);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(band);
  layout->addWidget(grid);
  resize(900, 520);

  Guard::connect(aQuery, &QAction::triggered, this, &TfrmJjData::btnQueryClick);
  Guard::connect(aAppend, &QAction::triggered, this, &TfrmJjData::btnAppendClick);
  Guard::connect(pAppend, &QAction::triggered, this, &TfrmJjData::btnAppendClick);
  Guard::connect(aMdy, &QAction::triggered, this, &TfrmJjData::btnMdyClick);
  Guard::connect(pMdy, &QAction::triggered, this, &TfrmJjData::btnMdyClick);
  // A double-click on a row acts as the modify command.
  Guard::connect(grid, &QAbstractItemView::doubleClicked, this, &TfrmJjData::btnMdyClick);
  Guard::connect(aDel, &QAction::triggered, this, &TfrmJjData::btnDelClick);
  Guard::connect(pDel, &QAction::triggered, this, &TfrmJjData::btnDelClick);
  Guard::connect(aPrint, &QAction::triggered, this, &TfrmJjData::btnPrintClick);
  Guard::connect(aSetup, &QAction::triggered, this, &TfrmJjData::btnSetupClick);
  Guard::connect(aExport, &QAction::triggered, this, &TfrmJjData::btnExportClick);
  // The import button carries two actions: running an import and saving its template.
  Import::setUpButton(aImport, [this] { btnImportClick(); }, [this] { JjDataImport::saveTemplate(this); });
  connect(aExit, &QAction::triggered, this, &QWidget::close);

  readLookups();
  Setup::loadColumns(kSection, grid);
}

TfrmJjData::~TfrmJjData() = default;

void TfrmJjData::setTitle(const QString& text) { lblTitle->setText(text); }
QString TfrmJjData::title() const { return lblTitle->text(); }

// A snapshot: names changed later show in the next list window.
void TfrmJjData::readLookups() {
  Query q(&db());
  q.open("select * from jjgx order by gxcode");
  for (q.first(); !q.eof(); q.next())
    processes_.insert(processKey(q.str("gzcode"), q.str("gxcode")), q.str("gxname"));
  auto readPairs = [&q](const QString& sql, const QString& code, const QString& name, QHash<QString, QString>& into) {
    q.open(sql);
    into.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next()) into.insert(q.str(code), q.str(name));
  };
  readPairs("select * from jjgz order by gzcode", "gzcode", "gzname", trades_);
  readPairs("select * from jjxs order by xscode", "xscode", "xsname", coefficients_);
  readPairs("select * from depart order by bmcode", "bmcode", "bmname", departments_);
  readPairs("select * from worker_tp order by tpcode", "tpcode", "tpname", positions_);
  q.open("select * from worker order by wkcode");
  employees_.reserve(q.recordCount());
  for (q.first(); !q.eof(); q.next())
    employees_.insert(q.str("wkcode"), Employee{q.str("wkname"), q.str("bmcode"), q.str("sex")});
  q.close();
}

bool TfrmJjData::run(const JjFilter& filter) {
  Query next(&db());
  next.setSql(filter.sql);
  for (const auto& p : filter.params) next.bind(p.first, p.second);
  try {
    // The filter is stored only after rebuild succeeds, so rerun repeats the last filter that
    // worked.
    rebuild(next, filter.detail);
  } catch (const StoreError& e) {
    MsgBox::error(ErrorText::of(e), QStringLiteral("错误"), this);
    return false;
  }
  filter_ = filter;
  detail_ = filter.detail;
  ran_ = true;
  for (int c = kFirstLineColumn; c <= kLastLineColumn; ++c)
    grid->setColumnVisible(c, detail_ && MyFun::readIni(kSection, "col" + QString::number(c), "1") == "1");
  return true;
}

void TfrmJjData::rebuild(Query& statement, bool detail) {
  // the statement's columns, known from its first row on
  struct Columns {
    // An index is -1 when the statement lacks that column; in the detail join the prefixes m. and
    // d. tell the record's pid and amount apart from the line's.
    int pid, je, dt, gz, gx, price, rs, xscode, xs, sl, wk, tp, bl, je2;
    Columns(const Query& q, bool detail) {
      auto at = [&q](const char* name) { return q.fieldIndex(QString::fromLatin1(name)); };
      pid = at(detail ? "m.pid" : "pid"), je = at(detail ? "m.je" : "je");
      dt = at("dt"), gz = at("gzcode"), gx = at("gxcode"), price = at("price"), rs = at("rs");
      xscode = at("xscode"), xs = at("xs"), sl = at("sl");
      wk = detail ? at("wkcode") : -1, tp = detail ? at("tpcode") : -1;
      bl = detail ? at("bl") : -1, je2 = detail ? at("d.je") : -1;
    }
  };
  // The column indexes can be read only once the statement is open, so fill creates this on its
  // first row.
  std::optional<Columns> in;
  auto field = [this](const char* name) { return tmp.fieldIndex(QString::fromLatin1(name)); };
  const int fPid = field("pid"), fDt = field("dt"), fGz = field("gzcode"), fGzName = field("gzname");
  const int fGx = field("gxcode"), fGxName = field("gxname"), fPrice = field("price"), fRs = field("rs");
  const int fXscode = field("xscode"), fXsName = field("xsname"), fXs = field("xs"), fSl = field("sl");
  const int fJe = field("je"), fWk = field("wkcode"), fTp = field("tpcode"), fTpName = field("tpname");
  const int fBl = field("bl"), fJe2 = field("je2"), fWkName = field("wkname"), fBm = field("bmcode");
  const int fBmName = field("bmname"), fSex = field("sex");
  auto text = [](const StepRow& row, int c) { return c < 0 ? QString() : row.str(c); };
  // Returns a pointer to the stored name, or null when the code is empty or unknown, in which case
  // the name field stays empty.
  auto found = [](const QHash<QString, QString>& names, const QString& code) -> const QString* {
    if (code.isEmpty()) return nullptr;
    auto it = names.constFind(code);
    return it != names.constEnd() ? &*it : nullptr;
  };

  // The record's fields, read from its first line: the lines of one record
  // follow each other and each gets them. A field not listed stays empty.
  struct Record {
    bool hasPid = false;
    qint64 pid = -1;
    std::vector<std::pair<int, QString>> texts;
    std::vector<std::pair<int, double>> numbers;
  } record;
  auto readRecord = [&](const StepRow& row) {
    record.texts.clear();
    record.numbers.clear();
    if (in->dt >= 0 && !row.isNull(in->dt)) {
      // dates are stored as "yyyy-MM-dd" text; anything else is parsed
      const QVariant d = row.value(in->dt);
      QString t = d.typeId() == QMetaType::QString ? d.toString() : QString();
      // Text that is ten characters long with dashes at positions 4 and 7 is taken as already
      // formatted; any other value goes through FieldValue::asDate.
      bool plain = t.size() == 10 && t[4] == '-' && t[7] == '-';
      record.texts.emplace_back(fDt, plain ? t : FieldValue(d).asDate().toString("yyyy-MM-dd"));
    }
    const QString gz = text(row, in->gz), gx = text(row, in->gx), xs = text(row, in->xscode);
    record.texts.emplace_back(fGz, gz);
    record.texts.emplace_back(fGx, gx);
    record.texts.emplace_back(fXscode, xs);
    if (const QString* n = found(trades_, gz)) record.texts.emplace_back(fGzName, *n);
    // A process name needs both codes; a line without a process code gets none.
    if (const QString* n = gx.isEmpty() ? nullptr : found(processes_, processKey(gz, gx)))
      record.texts.emplace_back(fGxName, *n);
    if (const QString* n = found(coefficients_, xs)) record.texts.emplace_back(fXsName, *n);
    for (auto [f, c] : {std::pair{fPrice, in->price}, {fRs, in->rs}, {fXs, in->xs}, {fSl, in->sl}, {fJe, in->je}})
      if (c >= 0 && !row.isNull(c)) record.numbers.emplace_back(f, row.num(c));
  };

  auto fill = [&](const StepRow& row, RowStore& rows, int r) {
    if (!in) in.emplace(statement, detail);
    const bool hasPid = in->pid >= 0 && !row.isNull(in->pid);
    const qint64 pid = hasPid ? row.integer(in->pid) : -1;
    // In the detail view, lines with the same pid as the previous line reuse record; pids 7, 7, 8
    // are read at the first and third lines only. A missing pid, or the summary view, rereads
    // every row.
    if (!hasPid || !record.hasPid || pid != record.pid || !detail) {
      record.hasPid = hasPid;
      record.pid = pid;
      readRecord(row);
    }
    // Without a pid the pid field stays empty, and modify and delete then read it from that empty
    // field.
    if (hasPid) rows.set(r, fPid, pid);
    for (const auto& [f, t] : record.texts) rows.setText(r, f, t);
    for (const auto& [f, n] : record.numbers) rows.setNumber(r, f, n);
    // The summary view has no line columns, so the rest is for detail only.
    if (!detail) return;
    for (auto [f, c] : {std::pair{fBl, in->bl}, {fJe2, in->je2}})
      if (c >= 0 && !row.isNull(c)) rows.setNumber(r, f, row.num(c));
    // codes found in a lookup are held as its key, which the grid's rows share
    const QString wk = text(row, in->wk), tp = text(row, in->tp);
    auto employee = wk.isEmpty() ? employees_.constEnd() : employees_.constFind(wk);
    if (employee != employees_.constEnd()) {
      rows.setText(r, fWk, employee.key());
      rows.setText(r, fWkName, employee->name);
      rows.setText(r, fBm, employee->bmcode);
      rows.setText(r, fSex, employee->sex);
      if (const QString* n = found(departments_, employee->bmcode)) rows.setText(r, fBmName, *n);
    } else {
      rows.setText(r, fWk, wk);
    }
    auto position = tp.isEmpty() ? positions_.constEnd() : positions_.constFind(tp);
    if (position != positions_.constEnd()) {
      rows.setText(r, fTp, position.key());
      rows.setText(r, fTpName, *position);
    } else {
      rows.setText(r, fTp, tp);
    }
  };
  tmp.disableControls();
  try {
    tmp.setRows(statement, fill);
  } catch (...) {
    // Controls are enabled again before the error goes on to run, which reports it.
    tmp.enableControls();
    throw;
  }
  // The cursor ends on the last row; btnMdyClick moves it back to the edited record.
  if (!tmp.isEmpty()) tmp.last();
  tmp.enableControls();
}

void TfrmJjData::rerun() {
  // Does nothing until the first query has succeeded.
  if (ran_) run(filter_);
}

void TfrmJjData::closeEvent(QCloseEvent* event) {
  // Closing releases the rows and every lookup; they are read again only by a new window.
  tmp.close();
  trades_.clear();
  coefficients_.clear();
  departments_.clear();
  positions_.clear();
  processes_.clear();
  employees_.clear();
  TChildWindow::closeEvent(event);
}

// ---------------------------------------------------------------- commands

void TfrmJjData::btnQueryClick() {
  TfrmJjDataSel* sel = TfrmJjDataSel::shared();
  if (sel->exec() != QDialog::Accepted) return;
  // The title changes only when the query runs without error.
  if (run(sel->filter())) setTitle(QStringLiteral("数据月份：") + sel->filter().monthTitle);
}

void TfrmJjData::btnAppendClick() {
  TfrmJjDataMdy dlg(this);
  dlg.setPositions(positions_);
  dlg.prepareAdd();
  dlg.exec();
  rerun();
}

void TfrmJjData::btnMdyClick() {
  if (!tmp.isActive() || tmp.isEmpty()) return;
  JjRecord r;
  r.pid = int(tmp.field("pid").asInteger());
  r.dt = QDate::fromString(tmp.str("dt"), "yyyy-MM-dd");
  // The dialog takes code and name joined into one text by MyFun::codeName.
  r.gzText = MyFun::codeName(tmp.str("gzcode"), tmp.str("gzname"));
  r.gxText = MyFun::codeName(tmp.str("gxcode"), tmp.str("gxname"));
  r.xsText = MyFun::codeName(tmp.str("xscode"), tmp.str("xsname"));
  r.price = tmp.value("price");
  r.rs = tmp.value("rs");
  r.xs = tmp.value("xs");
  r.sl = tmp.value("sl");
  r.je = tmp.value("je");

  TfrmJjDataMdy dlg(this);
  dlg.setPositions(positions_);
  dlg.prepareModify(r);
  if (dlg.exec() != QDialog::Accepted) return;
  rerun();
  // After rerun the cursor would stay on the last row, so it goes back to the edited record by its
  // pid.
  tmp.locate("pid", r.pid);
}

// The whole record goes, its header with every line, from either view.
void TfrmJjData::btnDelClick() {
  if (!tmp.isActive() || tmp.isEmpty()) return;
  if (!MsgBox::ask(QStringLiteral("确定要删除吗？"), this)) return;
  // In the detail view this is the line's record, so its header and all of its lines go.
  qint64 pid = tmp.field("pid").asInteger();
  try {
    Transaction t(db());
    Query q(&db());
    // Lines go before their header, and both deletes commit together or not at all.
    q.setSql("delete from jjdata_d where pid=:pid");
    q.bind("pid", pid);
    q.exec();
    q.setSql("delete from jjdata where pid=:pid");
    q.bind("pid", pid);
    q.exec();
    t.commit();
  } catch (const StoreError&) {
    // Any StoreError from the deletes is reported with this single message.
    MsgBox::error(QStringLiteral("删除失败，正在使用！"), QStringLiteral("提示"), this);
    return;
  }
  rerun();
}

GridPrintOptions TfrmJjData::printOptions() const {
  GridPrintOptions o;
  o.pageHeader = QStringLiteral("计件数据一览表");
  o.headerFont = QFont(songFamily(), 16, QFont::Bold);
  const QString beforeGrid = QStringLiteral("%[v1]");
  // The placeholder is replaced with the title text, so the title prints above the grid.
  o.textBefore = MyFun::replaceFirst(beforeGrid, QStringLiteral("%[v1]"), lblTitle->text());
  o.textFont = QFont(songFamily(), 10);
  return o;
}

void TfrmJjData::btnPrintClick() { GridPrinter::preview(this, grid, printOptions()); }

void TfrmJjData::btnSetupClick() { Setup::showDialog(this, kSection, grid); }

// The workbook is named after the month of the title: 计件明细-2010-04.xlsx.
void TfrmJjData::btnExportClick() {
  Setup::ExportInfo info{QStringLiteral("计件数据一览表"), QString(), QStringLiteral("计件明细.xlsx")};
  // Matches a four-digit year and a one- or two-digit month in the title; the month is padded to
  // two digits in the file name. Without a match, the plain name is used and no period is given.
  static const QRegularExpression month(QStringLiteral("(\\d{4})年(\\d{1,2})月"));
  const auto m = month.match(lblTitle->text());
  if (m.hasMatch()) {
    info.period = m.captured(0);
    info.fileName = QStringLiteral("计件明细-%1-%2.xlsx").arg(m.captured(1), m.captured(2).rightJustified(2, '0'));
  }
  Setup::exportGrid(grid, this, info);
}

// Imported records may fall in any month; the list shows its own month again.
void TfrmJjData::btnImportClick() {
  // The list is queried again only when the import reports success.
  if (JjDataImport::run(this)) rerun();
}
