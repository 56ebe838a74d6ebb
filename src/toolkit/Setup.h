#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>

class DataGrid;
class QListWidget;
class QListWidgetItem;
class QGroupBox;

// Per-grid column choices kept in config.ini: section = the window's name,
// key "col" + column number, "1" shows and anything else hides. Columns with
// Tag 1 are the window's own business and are never touched.
namespace Setup {
// Applies the saved choice to the grid's ordinary columns and the saved
// widths ("w" + column number) to all of them; from then on a width the user
// drags in the grid's header is written to the same section.
void loadColumns(const QString& section, DataGrid* grid);
// The "设置" button: the column settings dialog over the grid, modal.
void showDialog(QWidget* parent, const QString& section, DataGrid* grid);

// What an exported workbook says it holds.
struct ExportInfo {
  QString heading{};   // the window's heading: names the sheet and opens the title row
  QString period{};    // e.g. "2026年12月", after the heading in the title row
  QString fileName{};  // the proposed name; heading-period.xlsx when empty
};
// The "导出" button: asks for a file name (the export chooser of FileDialog)
// and writes the grid's visible columns and every row as an Excel workbook
// under a title row; names the file afterwards, or tells the user when it
// cannot be written. Without a heading, the parent window's title is used.
void exportGrid(DataGrid* grid, QWidget* parent = nullptr, const ExportInfo& info = {});
// Writes the workbook; false with the reason when it cannot. An existing file
// is replaced only once the new one is complete.
bool writeXlsx(DataGrid* grid, const QString& path, QString* error = nullptr, const ExportInfo& info = {});
}  // namespace Setup

// The column settings dialog: every click is applied to the grid and written
// at once; there is nothing to confirm.
class TfrmSetup : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSetup(QWidget* parent = nullptr);
  void setSection(const QString& section) { section_ = section; }
  void setGrid(DataGrid* grid) { grid_ = grid; }

  QGroupBox* grpItems;
  QListWidget* chkList;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void fill();
  void apply();

  QString section_;
  QPointer<DataGrid> grid_;
  bool filling_ = false;
};
