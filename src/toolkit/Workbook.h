#pragma once
#include <QHash>
#include <QString>
#include <xlsxwriter.h>

// One .xlsx file being written, with the formats every export of the
// program shares and its failure said in the clerk's words.
class Workbook {
 public:
  explicit Workbook(const QString& path);
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // false when the file could not be started; close() then says why
  bool isOpen() const { return wb_ != nullptr; }
  lxw_worksheet* addSheet(const QString& name = QString());

  lxw_format* heading();  // column titles: bold, centred
  lxw_format* text();     // codes, accounts and ID numbers keep every digit
  // An Excel number format ("0.00", "#,##0.00", "yyyy-mm-dd"), made once per
  // pattern; none for an empty pattern.
  lxw_format* numberFormat(const QString& pattern, bool bold = false);
  lxw_format* add() { return workbook_add_format(wb_); }

  // Writes the file; false with the reason when it could not be written.
  bool close(QString* error);

 private:
  lxw_workbook* wb_;
  lxw_format* heading_ = nullptr;
  lxw_format* text_ = nullptr;
  QHash<QString, lxw_format*> numberFormats_;
};
