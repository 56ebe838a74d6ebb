/*
 * Shows one month's salary items summed per department, with head count and a total row, and
 * prints, exports or sets up that grid. query() reads the month's item copy into qryXm and
 * rebuilds the in-memory data set tmp with one float field per item. It fills tmp from a grouped
 * query over gzdata and worker, appends the total, then builds the grid columns, taking item
 * titles from qryXm. year_ and month_ hold the month last asked for and feed the print and export
 * headings. Department names come from a map read once in the constructor.
 */
#include "payroll/GzSum.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/MainDM.h"
#include "app/Session.h"
#include "common/ErrorText.h"
#include "common/MyFun.h"
#include "payroll/GzReports.h"
#include "toolkit/Application.h"
#include "toolkit/DataGrid.h"
#include "toolkit/DataSet.h"
#include "toolkit/EnterAsTab.h"
#include "toolkit/FrozenColumns.h"
#include "toolkit/GridPrinter.h"
#include "toolkit/Guard.h"
#include "toolkit/MonthPicker.h"
#include "toolkit/MsgBox.h"
#include "toolkit/Setup.h"

TfrmGzSum::TfrmGzSum(QWidget* parent) : TChildWindow(parent), qryXm(&db()) {
  setObjectName("TfrmGzSum");
  setWindowTitle("工资汇总表");

  QToolBar* bar = createOwnToolBar("工资汇总表", "tbGzSum");
  auto add = [&](const char* name, const QString& text, QStyle::StandardPixmap icon, std::function<void()> slot) {
    QAction* a = addTool(name, text, icon);
    connect(a, &QAction::triggered, this, [this, slot = std::move(slot)] { Guard::run(this, slot); });
    return a;
  };
  btnQuery = add("btnQuery", "查询", QStyle::SP_FileDialogContentsView, [this] { query(); });
  btnPrint = add("btnPrint", "打印", QStyle::SP_FileIcon, [this] { print(); });
  btnSetup = add("btnSetup", "设置", QStyle::SP_FileDialogListView, [this] { setup(); });
  btnExport = add("btnExport", "导出", QStyle::SP_DialogSaveButton, [this] { exportGrid(); });
  bar->addSeparator();
  btnExit = add("btnExit", "退出", QStyle::SP_DialogCloseButton, [this] { close(); });

  auto* band = new QWidget(this);
  band->setObjectName("pnlTop");
  auto* heading = new QLabel("工资汇总表", band);
  heading->setObjectName("lblTitle");
  QFont hf(songFamily(), 16);
  hf.setBold(true);
  heading->setFont(hf);
  edtMonth = new MonthPicker(band);
  edtMonth->setObjectName("edtMonth");
  // The window starts at the business month rather than a fixed one.
  const QDate biz = Session::bizQDate();
  // An invalid business date leaves the picker at whatever month it starts with.
  if (biz.isValid()) edtMonth->setYearMonth(biz.year(), biz.month());
  auto* lblMonth = new QLabel("工资月份", band);
  lblMonth->setObjectName("lblMonth");
  lblMonth->setBuddy(edtMonth);
  auto* bandLay = new QHBoxLayout(band);
  bandLay->addWidget(heading);
  bandLay->addSpacing(30);
  bandLay->addWidget(lblMonth);
  bandLay->addWidget(edtMonth);
  bandLay->addStretch(1);

  tmp = new DataSet(this);
  tmp->setObjectName("tmp");
  grid = new DataGrid(this);
  grid->setObjectName("grid");
  grid->setGridReadOnly(true);
  grid->setDataSet(tmp);
  new FrozenColumns(grid, 2);  // 部门名称 stays in view

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(band);
  lay->addWidget(grid, 1);
  new EnterAsTab(this);

  // Department names are read only here and query() looks codes up in departments_, so a
  // department added while the window is open shows an empty name until the window is opened
  // again.
  Query dep(&db());
  dep.open("select * from depart order by bmcode");
  for (dep.first(); !dep.eof(); dep.next()) departments_.insert(dep.str("bmcode"), dep.str("bmname"));

  resize(900, 600);
  setWindowState(Qt::WindowMaximized);
}

TfrmGzSum::~TfrmGzSum() { qryXm.close(); }

void TfrmGzSum::query() {
  // The month is stored before querying, so printing, export and the loaded-month getters report
  // the picked month even when the query below fails.
  year_ = edtMonth->year();
  month_ = edtMonth->month();
  try {
    qryXm.setSql("select * from gzxm_m where xyear=:xyear and xmonth=:xmonth order by xh");
    qryXm.bind("xyear", year_).bind("xmonth", month_);
    qryXm.open();

    // Item columns are named by the program itself ("f" + number); anything
    // else in the item copy is not a column of gzdata and is left out.
    static const QRegularExpression itemName("^f\\d+$", QRegularExpression::CaseInsensitiveOption);
    QStringList items, sums;
    // Each qualifying item adds its field name and a sum clause; items f1 and f3 add "sum(f1) as
    // f1,sum(f3) as f3" to the select list.
    for (qryXm.first(); !qryXm.eof(); qryXm.next()) {
      const QString f = qryXm.str("fname").trimmed();
      if (!itemName.match(f).hasMatch()) continue;
      items << f;
      sums << "sum(" + f + ") as " + f;
    }

    // Grid updates are held off while tmp is closed and rebuilt. The field order matters:
    // buildColumns treats field 0 as the code and field 1 as the name, and finds the count by its
    // name rs.
    tmp->disableControls();
    tmp->close();
    tmp->clearFields();
    tmp->addField("bmcode", FieldType::String, 10);
    tmp->addField("bmname", FieldType::String, 20);
    for (const QString& f : items) tmp->addField(f, FieldType::Float);
    tmp->addField("rs", FieldType::Integer);
    tmp->createTable();

    Query q(&db());
    // gzdata rows are joined to worker for each worker's department and grouped per department
    // code; rs counts the joined rows. With no items, no sum columns are joined in and the query
    // still yields code and count per department.
    q.setSql("select bmcode,''" + (sums.isEmpty() ? QString() : "," + sums.join(",")) + ",count(*) as rs" +
             " from gzdata d,worker w where d.wkcode=w.wkcode and xyear=:xyear and xmonth=:xmonth"
             " group by bmcode order by bmcode");
    q.bind("xyear", year_).bind("xmonth", month_);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
      tmp->append();
      const QString code = q.str("bmcode");
      tmp->setValue("bmcode", code);
      tmp->setValue("bmname", departments_.value(code));
      for (const QString& f : items) tmp->setValue(f, q.field(f).value());
      tmp->setValue("rs", q.field("rs").value());
      tmp->post();
    }
    appendTotal(items);
    tmp->first();
    tmp->enableControls();
    buildColumns();
  } catch (const std::exception& e) {
    // On failure the grid is re-enabled and the columns are rebuilt from whatever fields tmp now
    // has, so the window stays usable behind the error box.
    tmp->enableControls();
    buildColumns();
    MsgBox::error(ErrorText::of(e), "错误", this);
  }
}

// The last row: every column summed over the departments; an item that no
// department has a value of stays empty.
void TfrmGzSum::appendTotal(const QStringList& items) {
  if (tmp->isEmpty()) return;
  QHash<QString, double> sums;
  // rs is totalled alongside the items. Example: two departments with f1 of 100.5 and null and rs
  // of 3 and 2 give a total row with f1 100.5 and rs 5; bmcode stays unset on that row.
  for (int r = 0; r < tmp->recordCount(); ++r)
    for (const QString& f : items + QStringList{"rs"}) {
      const QVariant v = tmp->valueAt(r, tmp->fieldIndex(f));
      if (!v.isNull()) sums[f] += v.toDouble();
    }
  tmp->append();
  tmp->setValue("bmname", "合计");
  // Only keys that met a non-null value get a cell, each rounded to two decimals.
  for (auto it = sums.cbegin(); it != sums.cend(); ++it) tmp->setValue(it.key(), MyFun::roundTo(2, it.value()));
  tmp->post();
}

void TfrmGzSum::buildColumns() {
  QVector<GridColumn> cols;
  for (int i = 0; i < tmp->fieldCount(); ++i) {
    GridColumn c;
    c.field = tmp->fieldDef(i).name;
    if (i == 0) {
      c.visible = false;
      c.tag = 1;
    } else if (i == 1) {
      c.title = "部门名称";
      c.width = 70;
    } else if (c.field == "rs") {
      c.title = "人数";
      c.width = 50;
    } else {
      c.width = 60;
      c.displayFormat = "0.00";
      // The item's title comes from the month's item copy in qryXm, matched on fname without
      // regard to case.
      for (qryXm.first(); !qryXm.eof(); qryXm.next())
        if (qryXm.str("fname").compare(c.field, Qt::CaseInsensitive) == 0) c.title = qryXm.str("xmname");
    }
    cols << c;
  }
  grid->setColumns(cols);
  // Stored column settings under the key GzSum are applied after the defaults are set, so they
  // land on the new columns rather than being replaced by them.
  Setup::loadColumns("GzSum", grid);
}

GridPrintOptions TfrmGzSum::printOptions() const {
  GridPrintOptions o = GzReports::sheetPrintOptions("工资汇总表", year_, month_);
  o.keyFields = {"bmname"};
  o.lastRowBold = true;  // the total
  return o;
}

void TfrmGzSum::print() {
  // Before the first query tmp is inactive, so print, setup and export do nothing and printToPdf
  // returns false.
  if (!tmp->isActive()) return;
  GridPrinter::preview(this, grid, printOptions());
}

bool TfrmGzSum::printToPdf(const QString& pdfPath) {
  if (!tmp->isActive()) return false;
  return GridPrinter::printToPdf(grid, printOptions(), pdfPath);
}

void TfrmGzSum::setup() {
  if (!tmp->isActive()) return;
  Setup::showDialog(this, "GzSum", grid);
}

void TfrmGzSum::exportGrid() {
  if (!tmp->isActive()) return;
  Setup::exportGrid(grid, this, {"工资汇总表", GzReports::periodText(year_, month_)});
}
