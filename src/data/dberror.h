#pragma once

#include "common/apperror.h"

#include <QString>

class QSqlError;

// What a failed database statement means for the clerk. SQLite's own
// messages ("database or disk is full", "database is locked") are English
// and say nothing about what to do; every failure that reaches a box goes
// through here and is shown as what happened and what to do, with the
// engine's own text kept as a detail line.
namespace DbError {

// What a desk is told when the server did not grant a lock in time: another
// desk holds it (a save, a billing run, an archive).
inline const QString kServerBusy = QStringLiteral("另一台电脑正在保存收据，请稍后再试");
// Whether a statement failed because the server connection broke (set by
// error()); the data module then connects again before its next operation.
bool connectionLost();
void setConnectionLost(bool lost);

// What a desk is told when the connection to the server broke during an
// operation: nothing of it was stored.
inline const QString kConnectionLost = QStringLiteral(
    "与数据库服务器的连接中断，本次操作没有完成，数据没有保存。请检查网络和数据库服务器，程序会在服务器恢复后自动重新连接。");

// What a desk is told when the connection broke while the commit was on its
// way: the server may have stored the operation or not.
inline const QString kCommitUnknown = QStringLiteral(
    "与数据库服务器的连接在提交时中断，无法确定本次操作是否已经保存。请在服务器恢复后查看数据，再决定是否重做。");

// SQLite's primary result codes this program tells apart.
enum Code : int {
    kPerm = 3,
    kBusy = 5,
    kLocked = 6,
    kNoMem = 7,
    kReadOnly = 8,
    kIoErr = 10,
    kCorrupt = 11,
    kFull = 13,
    kCantOpen = 14,
    kConstraint = 19,
    kNotADb = 26,
    kConstraintTrigger = kConstraint | (7 << 8),   // RAISE(ABORT, text) in a trigger
};

// The clerk's text for an SQLite result code, primary or extended (the
// extended codes carry the primary one in their low byte); a general text
// for codes without one of their own.
QString clerkText(int sqliteCode);

// The SQLite result code of a driver error (its native code), 0 when it
// carries none.
int code(const QSqlError &error);

// The engine's own text of an error, with the statement when one is given.
QString originalText(const QSqlError &error, const QString &statement = QString());

// The error to throw for a failed statement: the clerk's text as the
// message, the engine's text (and the statement) as the detail. A refusal
// by one of the schema's triggers keeps the trigger's own text as the
// message: the program wrote it for the clerk.
AppError error(const QSqlError &error, const QString &statement = QString());

// Both in one text, for the places that keep a failure as one line of
// reasons: the clerk's text, then "详细信息：" and the engine's text.
QString describe(const QSqlError &error);
// The same for a thrown error (its detail line, when it has one).
QString describe(const AppError &error);

} // namespace DbError
