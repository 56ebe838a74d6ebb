#pragma once
#include <QDialog>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

#include "toolkit/DataGrid.h"
#include "toolkit/DataSet.h"
#include "toolkit/ImportFile.h"

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;

// One row of an import as it will be stored, or refused with its reason.
struct ImportRow {
  int source = -1;           // the data row of the file
  QString result;            // what happens to it: "新增", "修改", "填入"
  QVector<QVariant> values;  // one per preview column
  QString reason;            // why it cannot be stored; empty when it can
  bool refused() const { return !reason.isEmpty(); }
};

// The preview of an import: every row of the file as it will be stored, each
// refused row with its reason, and the counts. "导入" hands the good rows to
// write(), which stores all of them or, failing, none; "保存未导入行" saves
// the refused rows as a workbook with a reason column to mend and import
// again; "取消" writes nothing.
class TfrmImport : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmImport(QWidget* parent = nullptr);

  void setSource(const QString& path, const ImportTable* table);
  // The columns of what will be stored; each row's values follow them.
  void setColumns(const QVector<GridColumn>& columns);
  void setRows(QVector<ImportRow> rows);
  // Remarks on the file as a whole, such as columns that are not imported.
  void setNotes(const QStringList& notes);

  // Stores the good rows and returns how many; throws with a message for
  // the clerk when it stored none.
  std::function<int()> write;
  // The notice after writing; %1 is the count.
  QString doneText = QStringLiteral("导入完成，共写入%1行");

  int goodCount() const { return good_; }
  int refusedCount() const { return rows_.size() - good_; }
  int written() const { return written_; }
  const QVector<ImportRow>& rows() const { return rows_; }

  QLabel* lblFile;
  QLabel* lblCount;
  QLabel* lblNotes;
  QCheckBox* chkRefused;
  DataGrid* grid;
  QPushButton* btnImport;
  QPushButton* btnSaveRefused;
  QPushButton* btnCancel;

 private:
  void fill();
  void btnImportClick();
  void btnSaveRefusedClick();

  QString path_;
  const ImportTable* table_ = nullptr;
  QVector<GridColumn> columns_;
  QVector<ImportRow> rows_;
  DataSet tmp;
  int good_ = 0;
  int written_ = 0;
};

namespace Import {

// Makes a toolbar button "导入": a click imports, its drop-down offers the
// import and "导出模板" (the actions mnuImport and mnuTemplate).
void setUpButton(QAction* button, const std::function<void()>& import, const std::function<void()>& saveTemplate);

// "导出模板": the titles and one example row, saved where the clerk chooses.
void saveTemplate(QWidget* parent, const QString& proposedName, const QStringList& titles,
                  const QVector<QVariant>& example);
// A file without a column the import cannot do without: says which and
// returns true.
bool refuseMissing(const ImportTable& table, const ImportColumns& required, QWidget* parent);
// The whole of an import: the file chosen and read with the columns the
// import knows, then the preview, which prepare fills (checking the rows and
// setting what write stores) or declines by returning false after saying
// why. True when something was stored.
bool run(QWidget* parent, const QString& caption, const ImportColumns& columns,
         const std::function<bool(const ImportTable&, TfrmImport&)>& prepare);
// What the clerk is told when the store refused the row of that line while
// writing, for the reason given: nothing of the import was kept.
QString writeFailure(int line, const QString& reason);

}  // namespace Import
