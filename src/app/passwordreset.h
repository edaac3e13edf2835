#pragma once

#include <QString>
#include <functional>
#include <optional>

// `mtrfee --reset-password CODE`: the way back for a forgotten login
// password, without a window. Only the user who owns the database file may
// do it (whoever can read that file can replace it anyway); the new password
// is asked twice without echo, checked as the password dialogs check it,
// stored as a hash and logged (kind 职员, without the password) under the
// operator name kOperatorName.
namespace PasswordReset {

inline const QString kOperatorName = QStringLiteral("系统（--reset-password）");

// What the command reads and writes: a line typed without echo (nullopt at
// the end of the input), and lines for the user and for errors.
struct Console
{
    std::function<std::optional<QString>(const QString &prompt)> readSecret;
    std::function<void(const QString &)> say;
    std::function<void(const QString &)> complain;
};

// The process's own: from the terminal with its echo off while the line is
// typed, or, when the input is no terminal (a pipe), one line each; prompts
// and errors go to the standard error, the result to the standard output.
Console processConsole();

// "" when the new password may be stored, else why not.
QString checkNewPassword(const QString &password, const QString &again);

// Resets the password of the employee with login code `code` in the
// program's database (TDemoDM::databasePath()). Returns the exit code: 0
// done, 1 refused (not the owner, no such employee, the passwords not
// accepted), 2 the database could not be opened or written. A refusal
// writes nothing.
int run(const QString &code, const Console &console);

} // namespace PasswordReset
