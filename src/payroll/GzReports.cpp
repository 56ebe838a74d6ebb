/*
 * Prints the salary window's grid in two ways: payslips through the report template and the
 * payment sheet through GridPrinter. PayslipSource feeds the report engine: its master rows are
 * the grid's data set records and its columns are the grid's visible columns. setUp loads the
 * template, binds the source and sets the year, month and organisation variables. It also sets a
 * split namer that gives each row its own PDF file name. Each show/write pair builds its output
 * the same way, so the preview and the PDF match.
 */
#include "payroll/GzReports.h"

#include <QFont>

#include "app/Session.h"
#include "common/MyFun.h"
#include "store/DBFun.h"
#include "toolkit/Application.h"
#include "toolkit/DataGrid.h"
#include "toolkit/GridPrinter.h"
#include "toolkit/ReportEngine.h"

namespace {

// The payslip's data as the template pulls it: the sheet's rows in sheet
// order, and every visible grid column, so that a narrow window drops none.
class PayslipSource : public ReportSource {
 public:
  explicit PayslipSource(DataGrid* grid) : grid_(grid) {
    // The visible columns are taken once, when the source is built; later changes to the grid's
    // columns are not seen.
    if (grid_) columns_ = grid_->visibleColumns();
  }
  int columns() const { return columns_.size(); }
  DataGrid* grid() const { return grid_; }

  int masterCount() override {
    DataSet* ds = grid_ ? grid_->dataSet() : nullptr;
    // A missing or inactive data set gives zero rows, and so an empty report.
    return ds && ds->isActive() ? ds->recordCount() : 0;
  }
  void setMasterRow(int row) override { row_ = row; }
  QVariant value(const QString& name, int column) override {
    // Outside the columns, text bands name the slip's employee.
    if (column < 0) {
      static const QStringList rowFields = {"wkcode", "wkname", "bmname", "tpname"};
      DataSet* ds = grid_ ? grid_->dataSet() : nullptr;
      if (!ds || !rowFields.contains(name) || row_ < 0 || row_ >= ds->recordCount()) return {};
      const int f = ds->fieldIndex(name);
      return f < 0 ? QVariant() : ds->valueAt(row_, f);
    }
    if (column >= columns_.size()) return {};
    const int c = columns_[column];
    if (name == "head") return grid_->column(c).title;
    if (name == "cell") return grid_->cellValue(row_, c);
    return {};
  }
  // n counts from 1, so n = 1 is columns_[0]. An n out of range repeats the width last returned. A
  // grid width of zero or less falls back to the column's declared width.
  int columnWidth(int n) override {
    if (n < 1 || n > columns_.size()) return lastWidth_;
    const int c = columns_[n - 1];
    const int shown = grid_->columnWidth(c);
    lastWidth_ = shown > 0 ? shown : grid_->column(c).width;
    return lastWidth_;
  }
  int lastColumnWidth() override { return lastWidth_; }

 private:
  DataGrid* grid_;
  QVector<int> columns_;
  int row_ = -1;
  int lastWidth_ = 0;
};

void setUp(ReportEngine& engine, PayslipSource& source, int year, int month) {
  engine.loadFromFile(GzReports::payslipTemplatePath());
  engine.setSource(&source);
  // The engine is given one column for each visible grid column.
  engine.setColumnCount(source.columns());
  engine.setVariable("year", QString::number(year));
  engine.setVariable("month", QString::number(month));
  engine.setVariable("org", DBFun::getParam(8));
  engine.setDocumentName("工资条-" + GzReports::periodText(year, month) + ".pdf");
  DataGrid* grid = source.grid();
  // The namer reads the data set each time it is called, so it names the row as it is when the
  // report is split. A missing field leaves that part of the name empty.
  engine.setSplitNamer([grid, year, month](int row) {
    DataSet* ds = grid->dataSet();
    auto text = [ds, row](const char* field) {
      const int f = ds->fieldIndex(field);
      return f < 0 ? QString() : ds->valueAt(row, f).toString();
    };
    return GzReports::payslipFileName(text("wkcode"), text("wkname"), year, month);
  });
}

QString monthText(int year, int month) {
  return "   工资月份：" + QString::number(year) + "年" + QString::number(month) + "月";
}

}  // namespace

namespace GzReports {

QString payslipTemplatePath() { return MyFun::programDir() + "rep/gzbar.frf"; }

// The month is not zero-padded: month 3 gives 3月.
QString periodText(int year, int month) { return QString("%1年%2月").arg(year).arg(month); }

QString payslipFileName(const QString& wkcode, const QString& wkname, int year, int month) {
  return wkcode + "-" + wkname + "-" + periodText(year, month) + "工资条.pdf";
}

void showPayslips(QWidget* parent, DataGrid* grid, int year, int month) {
  ReportEngine engine;
  PayslipSource source(grid);
  setUp(engine, source, year, month);
  engine.showReport(parent, "工资条");
}

bool writePayslipsPdf(DataGrid* grid, int year, int month, const QString& pdfPath) {
  ReportEngine engine;
  PayslipSource source(grid);
  setUp(engine, source, year, month);
  // Nothing is written when prepare() fails; the && skips the export.
  return engine.prepare() && engine.exportPdf(pdfPath);
}

GridPrintOptions sheetPrintOptions(const QString& header, int year, int month) {
  GridPrintOptions o;
  o.pageHeader = header;
  // 21 * 72 / 96 gives a header of 15.75 pt.
  o.headerFont = QFont(songFamily());
  o.headerFont.setBold(true);
  // 21 pixels of a 96-dpi screen; a pixel size would be taken in printer
  // dots and come out a fraction of a millimetre high.
  o.headerFont.setPointSizeF(21 * 72.0 / 96);
  o.textBefore = monthText(year, month);
  o.textFont = QFont(songFamily());
  o.textFont.setPointSize(11);
  return o;
}

GridPrintOptions paymentSheetOptions(DataGrid* grid, int year, int month) {
  // The payment sheet reuses the shared page header and month line and adds its own footer and
  // sums.
  GridPrintOptions o = sheetPrintOptions("工资发放表", year, month);
  o.keyFields = {"wkcode", "wkname"};
  o.totalLabel = "合计";
  o.blankColumn = "签收";
  o.blankColumnMm = 30;
  o.minRowMm = 8;
  o.textAfter = "   制表：" + Session::operName() + "                审核：________________                日期：________________";
  // Every item column (the columns shown with two decimals) is summed.
  for (int c : grid->visibleColumns())
    if (!grid->column(c).displayFormat.isEmpty()) o.sumFields << grid->column(c).field;
  // A column is summed only when its displayFormat is non-empty, so the code and name columns are
  // not summed. Sums follow the grid's visible column order.
  return o;
}

void showPaymentSheet(QWidget* parent, DataGrid* grid, int year, int month) {
  GridPrinter::preview(parent, grid, paymentSheetOptions(grid, year, month));
}

bool writePaymentSheetPdf(DataGrid* grid, int year, int month, const QString& pdfPath) {
  return GridPrinter::printToPdf(grid, paymentSheetOptions(grid, year, month), pdfPath);
}

}  // namespace GzReports
