#pragma once
#include <QFont>
#include <QPageLayout>
#include <QString>
#include <QStringList>

class QWidget;
class QPrinter;
class DataGrid;

// Prints a grid as the user sees it: the visible columns in grid order with
// their titles, every row, values formatted as in the grid, 1 cm margins.
// The table is shrunk to the page width, but never below the smallest
// readable size: a table too wide for that goes on in further page sets of
// the remaining columns, the identifying columns repeated on each.
struct GridPrintOptions {
  enum Orientation { Auto, Portrait, Landscape };

  QString pageHeader;   // printed at the top of every page
  QFont headerFont;
  QString textBefore;   // a line of text before the table
  QFont textFont;
  QString textAfter;    // lines under the table, on the last page
  // Auto: the orientation that prints the table largest.
  Orientation orientation = Auto;
  bool pageNumbers = false;  // "第 n 页 共 m 页" at the foot of each page

  // Fields repeated on every page set; when empty, the employee code and
  // name if shown, else the first column.
  QStringList keyFields;
  // A last line: the label in the first column and the sums of these fields.
  QString totalLabel;
  QStringList sumFields;
  bool lastRowBold = false;  // the data's own last row is a total
  // An empty column after the others, e.g. for signatures, in mm.
  QString blankColumn;
  double blankColumnMm = 30;
  double minRowMm = 0;  // rows at least this tall on paper
};

namespace GridPrinter {
// No text of the table is printed smaller than this, in points.
constexpr double kMinPointSize = 7;

// Qt's print preview, from which the user prints. Its orientation buttons and
// page setup change the page at once.
void preview(QWidget* parent, DataGrid* grid, const GridPrintOptions& options);
// Writes the printout straight to a PDF file; false when it cannot be written.
bool printToPdf(DataGrid* grid, const GridPrintOptions& options, const QString& pdfPath);
// Gives a printer the page the printout starts on: A4, 1 cm margins, and the
// orientation of the options (Auto: the one that prints the table largest).
void setUpPage(QPrinter* printer, DataGrid* grid, const GridPrintOptions& options);
// Lays the printout out on the printer's page as it stands; false when the
// printer cannot be started.
bool render(QPrinter* printer, DataGrid* grid, const GridPrintOptions& options);
}  // namespace GridPrinter
