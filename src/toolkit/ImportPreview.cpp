/*
 * A preview dialog for spreadsheet imports, plus helpers that wire an import button and export
 * templates. Import::run reads the chosen file and picks its title row, then opens a TfrmImport
 * that points at that table. The caller's prepare function gets the table and the dialog; its
 * false return ends the import before anything is shown. In the dialog, setColumns must come
 * before setRows, because fill pads every row to the fields that setColumns created. Clicking
 * Import runs the write callback. Refused rows can be saved back to a workbook with a reason
 * column.
 */
#include "toolkit/ImportPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "toolkit/FileDialog.h"
#include "toolkit/MsgBox.h"
#include "toolkit/Guard.h"

namespace {
// Shown in the result column for every refused row, in place of its own result text.
const QString kRefused = QStringLiteral("不导入");
const QString kWorkbookFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");
// Import files, their templates and their refused rows share one remembered folder.
const QString kKind = QStringLiteral("Import");

// The file chooser, then the reading and the choice of the title row among
// the known titles; a file that cannot be read or holds no rows under its
// titles is said in a message. False: nothing to import.
bool chooseFile(QWidget* parent, const QString& caption, const QStringList& knownTitles, ImportTable* table,
                QString* path) {
  // An empty name means the clerk cancelled, which returns false without a message.
  const QString name = FileDialog::getImportFileName(parent, kKind, caption,
                                                   QStringLiteral("Excel 工作簿或CSV文件 (*.xlsx *.csv *.txt)"));
  if (name.isEmpty()) return false;
  QString why;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = ImportFile::read(name, table, &why);
  QApplication::restoreOverrideCursor();
  if (ok) {
    // useTitles drops everything above the title row, so a file holding only titles leaves rows
    // empty and is refused like an unreadable one.
    table->useTitles(knownTitles);
    if (table->rows.isEmpty()) {
      ok = false;
      why = QStringLiteral("列标题下没有数据行");
    }
  }
  if (!ok) {
    // The message names only the file name, not the full path.
    MsgBox::error(QStringLiteral("无法导入“%1”：").arg(QFileInfo(name).fileName()) + why, QStringLiteral("提示"),
                  parent);
    return false;
  }
  *path = name;
  return true;
}
}  // namespace

// The grid never holds rows itself; it shows tmp, which setColumns reshapes and fill refills.
TfrmImport::TfrmImport(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint) {
  setObjectName("TfrmImport");
  setWindowTitle(QStringLiteral("导入预览"));

  lblFile = new QLabel(this);
  lblFile->setObjectName("lblFile");
  lblFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblCount = new QLabel(this);
  lblCount->setObjectName("lblCount");
  QFont bold = lblCount->font();
  bold.setBold(true);
  lblCount->setFont(bold);
  lblNotes = new QLabel(this);
  lblNotes->setObjectName("lblNotes");
  lblNotes->setWordWrap(true);
  lblNotes->setStyleSheet(QStringLiteral("color: #a00000;"));
  lblNotes->hide();
  chkRefused = new QCheckBox(QStringLiteral("只显示不能导入的行"), this);
  chkRefused->setObjectName("chkRefused");

  grid = new DataGrid(this);
  grid->setObjectName("grid");
  grid->setGridReadOnly(true);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setDataSet(&tmp);

  btnImport = new QPushButton(QStringLiteral("导入"), this);
  btnImport->setObjectName("btnImport");
  btnSaveRefused = new QPushButton(QStringLiteral("保存未导入行"), this);
  btnSaveRefused->setObjectName("btnSaveRefused");
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName("btnCancel");

  auto* top = new QHBoxLayout;
  top->addWidget(lblCount);
  top->addStretch();
  top->addWidget(chkRefused);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnSaveRefused);
  buttons->addStretch();
  buttons->addWidget(btnImport);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblFile);
  layout->addLayout(top);
  layout->addWidget(lblNotes);
  layout->addWidget(grid, 1);
  layout->addLayout(buttons);
  resize(1000, 600);

  // Toggling only refilters the rows already in rows_; prepare is not run again.
  connect(chkRefused, &QCheckBox::toggled, this, [this] { fill(); });
  Guard::connect(btnImport, &QPushButton::clicked, this, &TfrmImport::btnImportClick);
  Guard::connect(btnSaveRefused, &QPushButton::clicked, this, &TfrmImport::btnSaveRefusedClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The table is not owned and must outlive the dialog. When it is null, line numbers fall back to
// source + 1 and saving refused rows stays disabled.
void TfrmImport::setSource(const QString& path, const ImportTable* table) {
  path_ = path;
  table_ = table;
  lblFile->setText(QStringLiteral("文件：") + QDir::toNativeSeparators(path));
}

// Fields are line, result and reason, then one per caller column in the given order, so fill must
// build each row in that same order. The caller's fields get FieldType::Unknown because their
// values may be text, numbers or dates.
void TfrmImport::setColumns(const QVector<GridColumn>& columns) {
  columns_ = columns;
  tmp.close();
  tmp.clearFields();
  tmp.addField("line", FieldType::Integer);
  tmp.addField("result", FieldType::String);
  tmp.addField("reason", FieldType::String);
  for (const GridColumn& c : columns) tmp.addField(c.field, FieldType::Unknown);
  tmp.createTable();

  // the reason comes first, where a refused row is read
  QVector<GridColumn> shown;
  GridColumn line{"line", QStringLiteral("行号"), 44};
  line.alignment = Qt::AlignCenter;
  GridColumn result{"result", QStringLiteral("结果"), 52};
  result.alignment = Qt::AlignCenter;
  // The grid columns follow the field order, with the fixed three columns ahead of the caller's.
  shown << line << result << GridColumn{"reason", QStringLiteral("不能导入的原因"), 340} << columns;
  grid->setColumns(shown);
}

// good_ counts the rows that are not refused. For example, 10 rows with 3 refused read
// 共10行：可以导入7行，不能导入3行. Import stays disabled at zero good rows, and saving also needs a table.
void TfrmImport::setRows(QVector<ImportRow> rows) {
  rows_ = std::move(rows);
  good_ = 0;
  for (const ImportRow& r : rows_)
    if (!r.refused()) ++good_;
  lblCount->setText(QStringLiteral("共%1行：可以导入%2行，不能导入%3行").arg(rows_.size()).arg(good_).arg(refusedCount()));
  btnImport->setEnabled(good_ > 0);
  btnSaveRefused->setEnabled(refusedCount() > 0 && table_);
  chkRefused->setEnabled(refusedCount() > 0);
  fill();
}

void TfrmImport::setNotes(const QStringList& notes) {
  lblNotes->setText(notes.join('\n'));
  lblNotes->setVisible(!notes.isEmpty());
}

void TfrmImport::fill() {
  const bool onlyRefused = chkRefused->isChecked();
  const int width = tmp.fieldCount();
  QVector<QVector<QVariant>> shown;
  shown.reserve(rows_.size());
  for (const ImportRow& r : rows_) {
    if (onlyRefused && !r.refused()) continue;
    QVector<QVariant> row;
    row.reserve(width);
    row << QVariant(table_ && r.source >= 0 ? qint64(table_->lines.value(r.source)) : qint64(r.source + 1))
        << QVariant(r.refused() ? kRefused : r.result) << QVariant(r.reason);
    for (const QVariant& v : r.values)
      row << (v.typeId() == QMetaType::QDate ? QVariant(v.toDate().toString("yyyy-MM-dd")) : v);
    // Pads missing cells with empty values, or cuts extra ones, so each row matches the field
    // count that setColumns built.
    row.resize(width);
    shown.append(std::move(row));
  }
  tmp.disableControls();
  tmp.setRows(std::move(shown));
  tmp.enableControls();
}

// write returns how many rows it wrote. That count is kept for written() and put into doneText
// through arg(), and then the dialog is accepted.
void TfrmImport::btnImportClick() {
  if (!write || good_ == 0) return;
  int n = 0;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    n = write();
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    MsgBox::error(QString::fromUtf8(e.what()), QStringLiteral("错误"), this);
    return;
  }
  QApplication::restoreOverrideCursor();
  written_ = n;
  MsgBox::info(doneText.arg(n), QStringLiteral("提示"), this);
  accept();
}

// Refused rows are saved with their original cells from the file, looked up by source, so the
// clerk can correct them and import that file again.
void TfrmImport::btnSaveRefusedClick() {
  if (!table_ || refusedCount() == 0) return;
  const QString name = FileDialog::getExportFileName(
      this, kKind, QFileInfo(path_).completeBaseName() + QStringLiteral("-未导入.xlsx"), kWorkbookFilter);
  if (name.isEmpty()) return;

  QStringList titles = table_->titles;
  const int width = titles.size();
  titles << QStringLiteral("原因");
  QVector<QVector<QVariant>> out;
  for (const ImportRow& r : rows_) {
    if (!r.refused()) continue;
    QVector<QVariant> row = table_->rows.value(r.source);
    // With 5 titles, a row read with 3 cells gets 2 empty cells, so the reason always lands in the
    // sixth column, 原因.
    row.resize(width);
    row << QVariant(r.reason);
    out << row;
  }
  QString why;
  if (!ImportFile::writeWorkbook(name, titles, out, &why)) {
    MsgBox::error(QStringLiteral("保存失败(") + why + ")", QStringLiteral("提示"), this);
    return;
  }
  FileDialog::exported(this, name,
                       QStringLiteral("共%1行，“原因”列说明了每行不能导入的原因；改正后可以再次导入这个文件。")
                           .arg(out.size()));
}

namespace Import {

// Triggering the action itself and the menu's first item both run import. Tool buttons that show
// the action get MenuButtonPopup, so a click imports and the arrow opens the menu.
void setUpButton(QAction* button, const std::function<void()>& import, const std::function<void()>& saveTemplate) {
  auto* menu = new QMenu(qobject_cast<QWidget*>(button->parent()));
  menu->setObjectName(button->objectName() + "Menu");
  QAction* doImport = menu->addAction(QStringLiteral("从文件导入..."));
  doImport->setObjectName("mnuImport");
  QAction* doTemplate = menu->addAction(QStringLiteral("导出模板"));
  doTemplate->setObjectName("mnuTemplate");
  button->setMenu(menu);
  for (QObject* o : button->associatedObjects())
    if (auto* b = qobject_cast<QToolButton*>(o)) b->setPopupMode(QToolButton::MenuButtonPopup);
  // Using button as the context object ends these connections when the action is destroyed.
  QObject::connect(button, &QAction::triggered, button, import);
  QObject::connect(doImport, &QAction::triggered, button, import);
  QObject::connect(doTemplate, &QAction::triggered, button, saveTemplate);
}

// The template is the titles plus a single example row.
void saveTemplate(QWidget* parent, const QString& proposedName, const QStringList& titles,
                  const QVector<QVariant>& example) {
  const QString name = FileDialog::getExportFileName(parent, kKind, proposedName, kWorkbookFilter);
  if (name.isEmpty()) return;
  QString why;
  if (!ImportFile::writeWorkbook(name, titles, {example}, &why)) {
    MsgBox::error(QStringLiteral("导出失败(") + why + ")", QStringLiteral("提示"), parent);
    return;
  }
  FileDialog::exported(parent, name, QStringLiteral("第一行是列标题，第二行是示例，请改成实际数据后再导入。"));
}

// Each required entry is a title followed by its other names, and a missing column is named by its
// first title. True means the import is refused and the message has already been shown.
bool refuseMissing(const ImportTable& table, const ImportColumns& required, QWidget* parent) {
  QStringList missing;
  for (const QStringList& titles : required)
    if (table.column(titles) < 0) missing << ImportFile::quoted(titles.first());
  if (missing.isEmpty()) return false;
  MsgBox::error(QStringLiteral("文件中没有") + missing.join(QStringLiteral("、")) +
                    QStringLiteral("列，无法导入。第一行应是列标题，可先用“导出模板”得到正确的格式。"),
                QStringLiteral("提示"), parent);
  return true;
}

bool run(QWidget* parent, const QString& caption, const ImportColumns& columns,
         const std::function<bool(const ImportTable&, TfrmImport&)>& prepare) {
  ImportTable table;
  QString path;
  // chooseFile is given every known name of every column, so the title row is found even when the
  // file uses a grid's other titles.
  if (!chooseFile(parent, caption, ImportFile::allTitles(columns), &table, &path)) return false;
  TfrmImport dlg(parent);
  dlg.setWindowTitle(caption);
  dlg.setSource(path, &table);
  // prepare gets the table and the dialog. A false return ends the import without showing the
  // dialog.
  if (!prepare(table, dlg)) return false;
  // True only when the clerk confirmed and at least one row was written.
  return dlg.exec() == QDialog::Accepted && dlg.written() > 0;
}

// Only formats the message text; line is put into it exactly as given.
QString writeFailure(int line, const QString& reason) {
  return QStringLiteral("导入失败：文件第%1行不能写入(%2)。已全部撤销，没有写入任何数据。").arg(line).arg(reason);
}

}  // namespace Import
