#include "sheet/directsheet.h"

#include "common/apperror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <xlsxwriter.h>

namespace DirectSheet {

namespace {

QString cannotWrite(const QString &path, const QString &why)
{
    return QStringLiteral("无法写入文件：%1（%2）").arg(QDir::toNativeSeparators(path), why);
}

QString suffixOf(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// Files the program writes are its user's only, as the engine's are.
void restrictToOwner(const QString &path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The workbook format writes what XML cannot carry as _xHHHH_ (the
// library does that for control characters); a text that holds such a
// sequence itself has its "_" written as _x005F_, so that it reads back as
// it was.
QByteArray xlsxText(const QString &text)
{
    if (!text.contains(QLatin1String("_x"), Qt::CaseInsensitive))
        return text.toUtf8();
    static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    return QString(text).replace(escapeLike, QStringLiteral("_x005F_\\1")).toUtf8();
}

class XlsxWriter : public Writer
{
public:
    explicit XlsxWriter(const QString &path) : m_path(path), m_name(QFile::encodeName(path))
    {
        // Rows go to the file as they come, and the cells' strings with
        // them: nothing of the list is held in memory.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = nullptr;
        options.use_zip64 = LXW_FALSE;
        m_book = workbook_new_opt(m_name.constData(), &options);
        if (!m_book)
            throw AppError(cannotWrite(path, QStringLiteral("无法创建工作簿")));
        m_sheet = workbook_add_worksheet(m_book, nullptr);
        m_money = workbook_add_format(m_book);
        if (!m_sheet || !m_money) {
            workbook_close(m_book);
            m_book = nullptr;
            QFile::remove(path);
            throw AppError(cannotWrite(path, QStringLiteral("无法创建工作表")));
        }
        format_set_num_format(m_money, "0.00");
    }

    ~XlsxWriter() override
    {
        if (m_book)
            workbook_close(m_book);
    }

    void text(const QString &text) override
    {
        if (text.isEmpty()) {
            skip();
            return;
        }
        check(worksheet_write_string(m_sheet, m_row, m_column, xlsxText(text).constData(), nullptr));
        ++m_column;
    }

    void number(double value) override { write(value, nullptr); }
    void money(double value) override { write(value, m_money); }
    void skip() override { ++m_column; }

    void endRow() override
    {
        ++m_row;
        m_column = 0;
    }

    void finish() override
    {
        lxw_workbook *book = m_book;
        m_book = nullptr;
        const lxw_error e = workbook_close(book);
        if (e != LXW_NO_ERROR)
            throw AppError(cannotWrite(m_path, QString::fromUtf8(lxw_strerror(e))));
        restrictToOwner(m_path);
    }

private:
    void write(double value, lxw_format *format)
    {
        if (!std::isfinite(value)) {
            text(QString::number(value));
            return;
        }
        check(worksheet_write_number(m_sheet, m_row, m_column, value, format));
        ++m_column;
    }

    void check(lxw_error e) const
    {
        if (e == LXW_NO_ERROR)
            return;
        if (e == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
            throw AppError(cannotWrite(m_path, QStringLiteral("超出了一张工作表的行数或列数")));
        if (e == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            throw AppError(cannotWrite(m_path, QStringLiteral("第%1行有超过32767个字的单元格").arg(m_row + 1)));
        throw AppError(cannotWrite(m_path, QString::fromUtf8(lxw_strerror(e))));
    }

    QString m_path;
    QByteArray m_name;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_money = nullptr;
    lxw_row_t m_row = 0;
    lxw_col_t m_column = 0;
};

// Comma-separated values as spreadsheet programs here read them: UTF-8 with
// a byte-order mark, lines ended by CR LF. Every text is quoted, so that a
// text such as "0012" or "1-101" is not taken for a number or a date by a
// reader that keeps quoted fields as text; numbers are not.
class CsvWriter : public Writer
{
public:
    explicit CsvWriter(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw AppError(cannotWrite(path, m_file.errorString()));
        m_buffer.reserve(kFlushAt + 4096);
        m_buffer += "\xEF\xBB\xBF";
    }

    void text(const QString &text) override
    {
        separate();
        QByteArray bytes = text.toUtf8();
        bytes.replace('"', "\"\"");
        m_buffer += '"';
        m_buffer += bytes;
        m_buffer += '"';
    }

    void number(double value) override
    {
        separate();
        m_buffer += QByteArray::number(value, 'g', 15);
    }

    void money(double value) override
    {
        separate();
        m_buffer += QByteArray::number(value, 'f', 2);
    }

    void skip() override { separate(); }

    void endRow() override
    {
        m_buffer += "\r\n";
        m_first = true;
        if (m_buffer.size() >= kFlushAt)
            flush();
    }

    void finish() override
    {
        flush();
        if (!m_file.flush())
            throw AppError(cannotWrite(m_file.fileName(), m_file.errorString()));
        m_file.close();
        restrictToOwner(m_file.fileName());
    }

private:
    static constexpr qsizetype kFlushAt = 1 << 20;

    void separate()
    {
        if (!m_first)
            m_buffer += ',';
        m_first = false;
    }

    void flush()
    {
        if (m_file.write(m_buffer) != m_buffer.size())
            throw AppError(cannotWrite(m_file.fileName(), m_file.errorString()));
        m_buffer.clear();
    }

    QFile m_file;
    QByteArray m_buffer;
    bool m_first = true;
};

} // namespace

bool writesDirectly(const QString &path)
{
    const QString ext = suffixOf(path);
    return ext == QLatin1String("xlsx") || ext == QLatin1String("csv");
}

std::unique_ptr<Writer> Writer::create(const QString &path)
{
    const QString ext = suffixOf(path);
    if (ext == QLatin1String("xlsx"))
        return std::make_unique<XlsxWriter>(path);
    if (ext == QLatin1String("csv"))
        return std::make_unique<CsvWriter>(path);
    throw AppError(QStringLiteral("不支持的文件类型：%1").arg(path));
}

} // namespace DirectSheet
