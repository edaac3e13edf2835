/*
 * Turns a failed statement into an AppError that carries the clerk's text as its message and the
 * engine's text as its detail. error tries these cases in order: a SQLite trigger refusal, a
 * five-character server SQLSTATE, a connection error that carries no code, and last a SQLite
 * numeric code through clerkText. describe joins message and detail into one text.
 */
#include "data/dberror.h"

#include <QRegularExpression>
#include <QSqlError>

namespace DbError {

QString clerkText(int sqliteCode)
{
    // Masking keeps the primary code: kConstraintTrigger is 19 | 7<<8 = 1811, and 1811 & 0xff =
    // 19, which gives the constraint text.
    switch (sqliteCode & 0xff) {
    case kFull:
        return QStringLiteral("磁盘已满，数据没有保存。请清理磁盘空间后重试。");
    case kBusy:
    case kLocked:
        return QStringLiteral("数据库正被其他程序使用，本次操作没有完成，数据没有保存。"
                              "请等其他程序（另一台收费电脑的保存、备份）完成或关闭它后重试。");
    case kReadOnly:
    case kPerm:
        return QStringLiteral("数据库文件不能写入（文件或文件夹是只读的，或没有权限），数据没有保存。"
                              "请让管理员检查数据库文件和所在文件夹的写入权限，然后重新启动程序。");
    case kCorrupt:
    case kNotADb:
        return QStringLiteral("数据库文件已损坏，本次操作没有完成。请停止录入，联系管理员用最近的完好备份恢复"
                              "（数据备份与恢复），损坏的文件请保留不要删除。");
    case kIoErr:
        return QStringLiteral("读写数据库文件时出错（磁盘或网络故障），本次操作没有完成。"
                              "请检查磁盘或网络连接后重新启动程序；如果反复出现，请联系管理员。");
    case kCantOpen:
        return QStringLiteral("无法打开数据库文件。请确认数据库文件存在、所在文件夹可以读写、磁盘没有满，"
                              "然后重新启动程序。");
    case kNoMem:
        return QStringLiteral("内存不足，本次操作没有完成。请关闭其他程序后重试。");
    case kConstraint:
        return QStringLiteral("数据与已有的记录冲突（例如编号重复），没有保存。请检查输入后重试。");
    // Code 0, meaning no native code, lands here too.
    default:
        return QStringLiteral("数据库操作出错，本次操作没有完成，数据没有保存。"
                              "请重试；如果反复出现，请记下详细信息并联系管理员。");
    }
}

namespace {

// The server names its errors by SQLSTATE (five characters); the file by
// a number.
bool isServerCode(const QString &code)
{
    // SQLite's codes, extended ones included, have at most four digits.
    return code.size() == 5;
}

QString serverClerkText(const QString &state)
{
    // These are PostgreSQL's lock not available, deadlock detected and serialization failure. All
    // three are told to the desk as busy.
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01") || state == QLatin1String("40001"))
        return kServerBusy;
    // Class 08 is the SQLSTATE connection exception class; 57P covers operator intervention such
    // as a server shutdown.
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return kConnectionLost;
    if (state == QLatin1String("57014"))
        return QStringLiteral("数据库服务器处理超时，本次操作没有完成，数据没有保存。请稍后重试；如果反复出现，请联系管理员。");
    if (state == QLatin1String("53100"))
        return QStringLiteral("数据库服务器的磁盘已满，数据没有保存。请让管理员清理服务器的磁盘空间。");
    if (state == QLatin1String("42501"))
        return QStringLiteral("数据库用户没有所需的权限，数据没有保存。请让管理员检查数据库服务器上的权限设置。");
    // Class 23, integrity constraint violation, shares SQLite's constraint text.
    if (state.startsWith(QLatin1String("23")))
        return clerkText(kConstraint);
    return clerkText(0);
}

} // namespace

int code(const QSqlError &error)
{
    bool ok = false;
    // A native code that is not a number, such as a SQLSTATE with letters, gives 0.
    const int n = error.nativeErrorCode().toInt(&ok);
    return ok ? n : 0;
}

QString originalText(const QSqlError &error, const QString &statement)
{
    QString text = error.text().trimmed();
    if (!statement.isEmpty())
        text += QLatin1Char('\n') + statement;
    return text;
}

AppError error(const QSqlError &e, const QString &statement)
{
    // A trigger of the schema that refuses a change (the log is never
    // changed) says why in the program's own words.
    if (code(e) == kConstraintTrigger && !e.databaseText().trimmed().isEmpty())
        return AppError(e.databaseText().trimmed(), originalText(e, statement));
    // The native code is kept as text so it can be tested as a SQLSTATE before any numeric
    // reading.
    const QString state = e.nativeErrorCode();
    if (isServerCode(state)) {
        // The server's own refusals (raised by the schema's triggers) come
        // as "ERROR:  text" with a context line.
        if (state == QLatin1String("P0001")) {
            // P0001 is PL/pgSQL's raise_exception. Only the first line of the message is kept,
            // without its "ERROR:" prefix.
            QString text = e.databaseText().section(QLatin1Char('\n'), 0, 0).trimmed();
            text.remove(QRegularExpression(QStringLiteral("^ERROR:\\s*")));
            return AppError(text, originalText(e, statement));
        }
        return AppError(serverClerkText(state), originalText(e, statement));
    }
    // A connection failure that reports no code at all is treated as a lost connection.
    if (e.type() == QSqlError::ConnectionError && state.isEmpty())
        return AppError(kConnectionLost, originalText(e, statement));
    return AppError(clerkText(code(e)), originalText(e, statement));
}

QString describe(const QSqlError &e)
{
    // This goes through error with no statement, so the detail holds the engine's text alone.
    return describe(error(e));
}

QString describe(const AppError &e)
{
    // Without a detail, only the message is returned.
    return e.detail().isEmpty() ? e.message() : e.message() + QStringLiteral("\n详细信息：") + e.detail();
}

} // namespace DbError
