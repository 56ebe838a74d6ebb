#include "common/ErrorText.h"

#include <QRegularExpression>
#include <cerrno>
#include <new>

namespace {

// Chinese words of the message's own, not only inside quotes: a store
// message that quotes the clerk's data ("'一半' is not a valid …") is still
// the store's English.
bool isChinese(const QString& text) {
  static const QRegularExpression quoted(QStringLiteral("'[^']*'|\"[^\"]*\"|“[^”]*”"));
  QString own = text;
  own.remove(quoted);
  for (QChar c : own)
    if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff) return true;
  return false;
}

struct Rule {
  const char* pattern;  // against the store's message, case ignored
  const char* text;     // %1 takes the pattern's first capture
};

// SQLite's messages, and those of our own store layer, by what they mean for
// the clerk. The first rule that matches wins.
const Rule kRules[] = {
    {"FOREIGN KEY constraint failed", "数据正被其他记录使用，或引用的数据不存在"},
    {"UNIQUE constraint failed", "编码已存在，不能重复"},
    {"NOT NULL constraint failed", "有必须填写的数据没有填写"},
    {"CHECK constraint failed", "数据不符合要求"},
    {"constraint failed", "数据不符合要求"},
    {"database (table )?is locked", "数据库正被另一个程序使用，请稍后再试"},
    {"readonly database|read-only", "数据库为只读，不能保存任何修改"},
    {"database or disk is full", "磁盘已满，数据没有保存"},
    {"disk I/O error", "读写磁盘出错"},
    {"unable to open database file", "无法打开数据库文件"},
    {"database is not open", "数据库没有连接"},
    {"file is (encrypted or is )?not a database", "文件不是数据库"},
    {"malformed|corrupt", "数据库文件已损坏"},
    {"no such table: *(\\S+)", "数据库中没有数据表 %1"},
    {"no such column: *(\\S+)", "数据库中没有字段 %1"},
    {"has no column named (\\S+)", "数据库中没有字段 %1"},
    {"duplicate column name: *(\\S+)", "字段 %1 已存在"},
    {"field '([^']*)' not found", "找不到字段 %1"},
    {"'([^']*)' is not a valid (floating point|integer) value", "“%1”不是有效的数值"},
    {"out of memory", "内存不足"},
    {"interrupted", "操作被中断"},
    {"syntax error", "数据库语句有错误"},
};

}  // namespace

namespace ErrorText {

QString ofStore(const QString& message) {
  if (isChinese(message)) return message;
  for (const Rule& r : kRules) {
    const QRegularExpression re(QString::fromLatin1(r.pattern), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(message);
    if (!m.hasMatch()) continue;
    QString text = QString::fromUtf8(r.text);
    return text.contains(QLatin1String("%1")) ? text.arg(m.captured(1)) : text;
  }
  return QStringLiteral("数据库拒绝了这项操作");
}

QString ofSystem(int e) {
  switch (e) {
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("磁盘已满");
    case EACCES:
    case EPERM:
      return QStringLiteral("没有权限");
    case EROFS:
      return QStringLiteral("磁盘为只读");
    case ENOENT:
      return QStringLiteral("文件或目录不存在");
    case EEXIST:
      return QStringLiteral("文件已存在");
    case EISDIR:
      return QStringLiteral("是一个目录");
    case EXDEV:
      return QStringLiteral("不能跨磁盘移动文件");
    case EIO:
      return QStringLiteral("读写磁盘出错");
    case EFBIG:
      return QStringLiteral("文件太大");
    case ENOMEM:
      return QStringLiteral("内存不足");
    default:
      return QStringLiteral("系统错误（代码 %1）").arg(e);
  }
}

QString of(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return QStringLiteral("内存不足");
  return ofStore(QString::fromUtf8(e.what()));
}

}  // namespace ErrorText
