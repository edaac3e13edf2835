#pragma once

#include <QString>
#include <exception>

// An unexpected failure that ends the current user action: a database
// statement the engine refused, a text that is not a number or a date
// (TextError), a spreadsheet engine that cannot be used. The root of every
// failure the program throws, so one handler catches them all and shows the
// text in the standard error box.
class AppError : public std::exception
{
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    // With a detail line: the original text of a lower layer (the database
    // engine's own message), shown below the message in smaller print.
    AppError(QString message, QString detail)
        : m_message(std::move(message)), m_detail(std::move(detail)), m_utf8(m_message.toUtf8())
    {
    }
    const QString &message() const noexcept { return m_message; }
    const QString &detail() const noexcept { return m_detail; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QString m_detail;
    QByteArray m_utf8;
};
