/*
 * Wraps one libxlsxwriter workbook. The constructor starts it at the given path, and the format
 * getters build a shared format on first use and then hand back the same one. close() writes the
 * file and turns libxlsxwriter's error code into a message for the clerk. Because close() clears
 * the handle, the destructor closes only a workbook that close() never reached.
 */
#include "toolkit/Workbook.h"

#include <QFile>

// QFile::encodeName gives the path in the file system's 8-bit encoding. A null handle from
// workbook_new is what isOpen() and close() report as a file that could not be created.
Workbook::Workbook(const QString& path) : wb_(workbook_new(QFile::encodeName(path).constData())) {}

Workbook::~Workbook() {
  if (wb_) workbook_close(wb_);
}

lxw_worksheet* Workbook::addSheet(const QString& name) {
  const QByteArray n = name.toUtf8();
  // An empty name passes null, so libxlsxwriter picks its default sheet name.
  return workbook_add_worksheet(wb_, n.isEmpty() ? nullptr : n.constData());
}

lxw_format* Workbook::heading() {
  if (!heading_) {
    heading_ = workbook_add_format(wb_);
    format_set_bold(heading_);
    format_set_align(heading_, LXW_ALIGN_CENTER);
  }
  return heading_;
}

lxw_format* Workbook::text() {
  if (!text_) {
    text_ = workbook_add_format(wb_);
    format_set_num_format(text_, "@");
  }
  return text_;
}

lxw_format* Workbook::numberFormat(const QString& pattern, bool bold) {
  if (pattern.isEmpty()) return nullptr;
  // Bold and plain variants of one pattern need separate formats, so the bold one is keyed with a
  // trailing newline: "0.00" and "0.00\n".
  const QString key = bold ? pattern + QLatin1String("\n") : pattern;
  auto it = numberFormats_.constFind(key);
  if (it != numberFormats_.constEnd()) return it.value();
  lxw_format* f = workbook_add_format(wb_);
  format_set_num_format(f, pattern.toUtf8().constData());
  if (bold) format_set_bold(f);
  numberFormats_.insert(key, f);
  return f;
}

bool Workbook::close(QString* error) {
  if (!wb_) {
    if (error) *error = QStringLiteral("无法创建文件");
    return false;
  }
  const lxw_error rc = workbook_close(wb_);
  // The handle is cleared whatever the result, so the destructor never closes the workbook a
  // second time.
  wb_ = nullptr;
  if (rc == LXW_NO_ERROR) return true;
  if (error) {
    switch (rc) {
      case LXW_ERROR_MEMORY_MALLOC_FAILED: *error = QStringLiteral("内存不足"); break;
      case LXW_ERROR_CREATING_XLSX_FILE:
      case LXW_ERROR_CREATING_TMPFILE:
      case LXW_ERROR_READING_TMPFILE:
      case LXW_ERROR_ZIP_FILE_OPERATION:
      case LXW_ERROR_ZIP_FILE_ADD:
      case LXW_ERROR_ZIP_CLOSE: *error = QStringLiteral("无法写入文件，请检查磁盘空间和文件夹权限"); break;
      default: *error = QStringLiteral("无法生成 Excel 文件（错误 %1）").arg(int(rc)); break;
    }
  }
  return false;
}
