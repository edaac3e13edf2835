/*
 * Writes lists straight into .xlsx or .csv files, cell by cell and row by row. Writer::create
 * picks XlsxWriter or CsvWriter by the lowercased extension; callers then give cells, call endRow,
 * and call finish last. XlsxWriter builds a minimal workbook through ZipFile: five fixed XML parts
 * are stored whole, then the sheet part stays open and is fed deflated chunks of row XML of about
 * 1 MiB, and finish writes the zip's central directory. CsvWriter buffers its output the same way.
 * Both throw AppError with a message naming the file when a write fails, and on finish restrict
 * the file to its owner.
 */
#include "sheet/directsheet.h"

#include "common/apperror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QDateTime>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <zlib.h>

namespace DirectSheet {

namespace {

QString cannotWrite(const QString &path, const QString &why)
{
    // The reason goes in parentheses after the path, which is shown with the platform's
    // separators.
    return QStringLiteral("无法写入文件：%1（%2）").arg(QDir::toNativeSeparators(path), why);
}

QString suffixOf(const QString &path)
{
    // Lowercased, so "List.XLSX" and "list.xlsx" choose the same writer; a path without a suffix
    // gives an empty string, which no writer takes.
    return QFileInfo(path).suffix().toLower();
}

// Files the program writes are its user's only, as the engine's are.
void restrictToOwner(const QString &path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// --- .xlsx ------------------------------------------------------------------
//
// An Excel 2007 workbook is a zip archive of a few XML parts. The sheet's
// part is written as the rows come, compressed on the way at zlib's fastest
// level (the list is mostly numbers and repeated words, and level 1 makes a
// file about a third larger than the default level in a third of the time).

constexpr qint64 kMaxRows = 1048576;
// With kMaxRows, these are the largest sheet a workbook holds and the most characters in one cell;
// startCell and text throw AppError past them.
constexpr int kMaxColumns = 16384;
constexpr qsizetype kMaxText = 32767;

// A zip archive written entry by entry into a file; an entry's data is
// deflated as it is given.
class ZipFile
{
public:
    explicit ZipFile(const QString &path) : m_file(path)
    {
        // Truncation happens at open, before any entry is written.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw AppError(cannotWrite(path, m_file.errorString()));
        const QDateTime now = QDateTime::currentDateTime();
        const QDate d = now.date();
        const QTime t = now.time();
        // MS-DOS form as zip stores it: years since 1980, month and day packed into 16 bits, and
        // the time with seconds halved because the field counts two-second steps; 14:30:59 gives
        // (14 << 11) | (30 << 5) | 29.
        m_dosDate = quint16(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
        m_dosTime = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    }

    ~ZipFile()
    {
        // Frees a deflate stream that an exception left open between begin and end; the file then
        // has no central directory.
        if (m_deflating)
            deflateEnd(&m_z);
    }

    // Entries are written one at a time: begin, any number of add calls, then end. The single m_z
    // holds the stream. The local header goes out with a zero checksum and zero sizes, and its
    // offset is kept so that end can patch them in place and finish can point the directory at it.
    void begin(const char *name)
    {
        Entry e;
        e.name = name;
        e.offset = m_file.pos();
        m_entries.append(e);
        // Sizes and checksum are filled in when the entry ends.
        QByteArray header;
        put32(header, 0x04034b50);
        put16(header, 20);   // version needed
        put16(header, 0);    // flags
        put16(header, 8);    // deflated
        put16(header, m_dosTime);
        put16(header, m_dosDate);
        put32(header, 0);
        put32(header, 0);
        put32(header, 0);
        put16(header, quint16(e.name.size()));
        put16(header, 0);
        header += e.name;
        write(header);
        std::memset(&m_z, 0, sizeof m_z);
        // Level 1 and negative window bits: raw deflate without the zlib header and trailer, as a
        // zip entry holds it; memory level 8 is zlib's default.
        if (deflateInit2(&m_z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw AppError(cannotWrite(m_file.fileName(), QStringLiteral("无法压缩")));
        m_deflating = true;
        m_crc = crc32(0, nullptr, 0);
        m_size = 0;
        m_compressed = 0;
    }

    // Data of the current entry.
    void add(const char *data, qsizetype size)
    {
        // Checksum and size count the data as given; the compressed count grows in deflateSome as
        // output is written.
        m_crc = crc32_z(m_crc, reinterpret_cast<const Bytef *>(data), size_t(size));
        m_size += size;
        deflateSome(data, size, Z_NO_FLUSH);
    }
    void add(const QByteArray &bytes) { add(bytes.constData(), bytes.size()); }

    void end()
    {
        // Z_FINISH drains what deflate still holds, so m_compressed is final only after this.
        deflateSome(nullptr, 0, Z_FINISH);
        deflateEnd(&m_z);
        m_deflating = false;
        // The zip fields here are 32 bits with no zip64 form, so a size or offset above 4 GiB
        // cannot be recorded and the write stops.
        if (m_size > 0xFFFFFFFFLL || m_compressed > 0xFFFFFFFFLL || m_file.pos() > 0xFFFFFFFFLL)
            throw AppError(cannotWrite(m_file.fileName(), QStringLiteral("文件超过4GB")));
        Entry &e = m_entries.last();
        e.crc = quint32(m_crc);
        e.size = quint32(m_size);
        e.compressed = quint32(m_compressed);
        // Back to the entry's header for its checksum and sizes.
        const qint64 at = m_file.pos();
        QByteArray fields;
        put32(fields, e.crc);
        put32(fields, e.compressed);
        put32(fields, e.size);
        // The checksum sits 14 bytes into the local header, after signature, version, flags,
        // method, time and date, and is followed by the compressed and then the uncompressed size.
        // The position is restored so the next entry follows this one.
        if (!m_file.seek(e.offset + 14) || m_file.write(fields) != fields.size() || !m_file.seek(at))
            throw AppError(cannotWrite(m_file.fileName(), m_file.errorString()));
    }

    void entry(const char *name, const QByteArray &content)
    {
        begin(name);
        add(content);
        end();
    }

    void finish()
    {
        // Must come after the last end. It writes one directory record per entry, repeating the
        // local header's fields plus the entry's offset, then the end record with the entry count,
        // the directory's size and its start.
        const qint64 start = m_file.pos();
        QByteArray directory;
        for (const Entry &e : std::as_const(m_entries)) {
            put32(directory, 0x02014b50);
            put16(directory, 20);   // made by
            put16(directory, 20);   // needed
            put16(directory, 0);
            put16(directory, 8);
            put16(directory, m_dosTime);
            put16(directory, m_dosDate);
            put32(directory, e.crc);
            put32(directory, e.compressed);
            put32(directory, e.size);
            put16(directory, quint16(e.name.size()));
            put16(directory, 0);
            put16(directory, 0);
            put16(directory, 0);
            put16(directory, 0);
            put32(directory, 0);
            put32(directory, quint32(e.offset));
            directory += e.name;
        }
        const quint32 size = quint32(directory.size());
        put32(directory, 0x06054b50);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, quint16(m_entries.size()));
        put16(directory, quint16(m_entries.size()));
        put32(directory, size);
        put32(directory, quint32(start));
        put16(directory, 0);
        write(directory);
        if (!m_file.flush())
            throw AppError(cannotWrite(m_file.fileName(), m_file.errorString()));
        m_file.close();
    }

    QString fileName() const { return m_file.fileName(); }

private:
    struct Entry
    {
        QByteArray name;
        qint64 offset = 0;
        quint32 crc = 0, size = 0, compressed = 0;
    };
    // Zip numbers are little-endian: put32 writes the low half first, each half low byte first.
    static void put16(QByteArray &b, quint16 v)
    {
        b += char(v & 0xFF);
        b += char(v >> 8);
    }
    static void put32(QByteArray &b, quint32 v)
    {
        put16(b, quint16(v & 0xFFFF));
        put16(b, quint16(v >> 16));
    }

    void write(const QByteArray &bytes)
    {
        if (m_file.write(bytes) != bytes.size())
            throw AppError(cannotWrite(m_file.fileName(), m_file.errorString()));
    }

    // Feeds the input through deflate into a 64 KiB buffer, writing out what each call produced.
    // The loop repeats while deflate filled the buffer, since more output may be waiting, and
    // under Z_FINISH until zlib reports the stream's end.
    void deflateSome(const char *data, qsizetype size, int flush)
    {
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_z.avail_in = uInt(size);
        char buffer[1 << 16];
        int status = Z_OK;
        do {
            m_z.next_out = reinterpret_cast<Bytef *>(buffer);
            m_z.avail_out = sizeof buffer;
            status = deflate(&m_z, flush);
            if (status == Z_STREAM_ERROR)
                throw AppError(cannotWrite(m_file.fileName(), QStringLiteral("无法压缩")));
            const qsizetype made = qsizetype(sizeof buffer - m_z.avail_out);
            m_compressed += made;
            if (made > 0 && m_file.write(buffer, made) != made)
                throw AppError(cannotWrite(m_file.fileName(), m_file.errorString()));
        } while (m_z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }

    QFile m_file;
    QList<Entry> m_entries;
    z_stream m_z{};
    bool m_deflating = false;
    uLong m_crc = 0;
    qint64 m_size = 0;
    qint64 m_compressed = 0;
    quint16 m_dosDate = 0, m_dosTime = 0;
};

// The package's part list: .rels and .xml parts typed by extension, and the workbook, sheet and
// styles parts by name, matching the entries the XlsxWriter constructor writes.
const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

const char kPackageRelations[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

// One sheet, whose part is found through rId1 in kWorkbookRelations.
const char kWorkbook[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

// rId2 links the styles, whose second cellXfs entry gives cells written with s="1" their money
// format.
const char kWorkbookRelations[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// Two cell formats: 0 general, 1 money (the built-in "0.00", number 2).
const char kStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// The sheet part opens sheetData here; rows go between it and kSheetFoot, which finish appends.
const char kSheetHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const char kSheetFoot[] = "</sheetData></worksheet>";

// The column's letters: A ... Z, AA ...
QByteArray columnName(int column)
{
    QByteArray name;
    // Bijective base 26: n counts from 1, each step takes a letter from (n - 1) % 26 and moves on
    // to (n - 1) / 26. Column 27 gives n = 28: 'B', then n = 1: 'A', so "AB"; column 25 gives "Z",
    // 26 gives "AA".
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(char('A' + (n - 1) % 26));
    return name;
}

// The text as XML character data: markup characters escaped, and what XML
// cannot carry (control characters) as the format's _xHHHH_; a text that
// holds such a sequence itself has its "_" written as _x005F_, so that it
// reads back as it was.
void appendXmlText(QByteArray &out, const QString &text)
{
    // Works on UTF-8 bytes: every byte of a multi-byte character is 0x80 or above, so only ASCII
    // bytes match the cases below.
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '_':
            // A "_" is escaped only when "x", four hex digits and "_" follow: the text "_x0041_"
            // becomes "_x005F_x0041_", which reads back as "_x0041_" and not as "A".
            if (i + 6 < utf8.size() && utf8[i + 1] == 'x' && utf8[i + 6] == '_'
                && std::all_of(utf8.cbegin() + i + 2, utf8.cbegin() + i + 6, [](char h) { return std::isxdigit(uchar(h)); }))
                out += "_x005F_";
            else
                out += c;
            break;
        default:
            // U+FFFE and U+FFFF (EF BF BE/BF) are no XML characters either.
            if (uchar(c) == 0xEF && i + 2 < utf8.size() && uchar(utf8[i + 1]) == 0xBF
                && (uchar(utf8[i + 2]) == 0xBE || uchar(utf8[i + 2]) == 0xBF)) {
                out += uchar(utf8[i + 2]) == 0xBE ? "_xFFFE_" : "_xFFFF_";
                i += 2;
            } else if (uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                char escape[8];
                std::snprintf(escape, sizeof escape, "_x%04X_", unsigned(uchar(c)));
                out += escape;
            } else {
                out += c;
            }
        }
    }
}

class XlsxWriter : public Writer
{
public:
    explicit XlsxWriter(const QString &path) : m_zip(path), m_path(path)
    {
        // The fixed parts are stored whole. The sheet entry is then begun and stays open until
        // finish, so only the sheet's XML passes through m_xml.
        m_zip.entry("[Content_Types].xml", kContentTypes);
        m_zip.entry("_rels/.rels", kPackageRelations);
        m_zip.entry("xl/workbook.xml", kWorkbook);
        m_zip.entry("xl/_rels/workbook.xml.rels", kWorkbookRelations);
        m_zip.entry("xl/styles.xml", kStyles);
        m_zip.begin("xl/worksheets/sheet1.xml");
        m_xml.reserve(kFlushAt + 65536);
        m_xml += kSheetHead;
    }

    void text(const QString &text) override
    {
        // Empty text writes no cell, only moves to the next column. Strings are inline, so no
        // shared string table is needed and the sheet is the only part that grows.
        if (text.isEmpty()) {
            skip();
            return;
        }
        if (text.size() > kMaxText)
            throw AppError(cannotWrite(m_path, QStringLiteral("第%1行有超过32767个字的单元格").arg(m_row)));
        startCell();
        // Readers drop the leading and trailing spaces of a <t> unless xml:space is "preserve".
        const bool keepSpaces = text.front().isSpace() || text.back().isSpace();
        m_xml += keepSpaces ? "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" : "\" t=\"inlineStr\"><is><t>";
        appendXmlText(m_xml, text);
        m_xml += "</t></is></c>";
    }

    void number(double value) override { write(value, false); }
    void money(double value) override { write(value, true); }
    void skip() override { ++m_column; }

    void endRow() override
    {
        // A row without cells never opened its <row> element and is absent from the XML, which
        // readers show as an empty row. m_row still advances. The buffer goes to the zip only
        // here, at a row's end, once it holds 1 MiB.
        if (m_rowOpen)
            m_xml += "</row>";
        m_rowOpen = false;
        ++m_row;
        m_column = 0;
        if (m_xml.size() >= kFlushAt) {
            m_zip.add(m_xml);
            m_xml.clear();
        }
    }

    void finish() override
    {
        // A row still open is closed first. The sheet entry must end before ZipFile::finish writes
        // the directory.
        if (m_rowOpen)
            endRow();
        m_xml += kSheetFoot;
        m_zip.add(m_xml);
        m_xml.clear();
        m_zip.end();
        m_zip.finish();
        restrictToOwner(m_path);
    }

private:
    static constexpr qsizetype kFlushAt = 1 << 20;

    // Opens the cell (and its row), up to the closing quote of its position.
    void startCell()
    {
        // m_row counts from 1, so row 1,048,576 passes and the next is refused; m_column counts
        // from 0 up to 16,383.
        if (m_row > kMaxRows || m_column >= kMaxColumns)
            throw AppError(cannotWrite(m_path, QStringLiteral("超出了一张工作表的行数或列数")));
        char digits[24];
        // The row number is formatted once and used both in the row element and after the column
        // letters: column 2 of row 5 gives r="C5".
        const auto row = std::to_chars(digits, digits + sizeof digits, m_row);
        if (!m_rowOpen) {
            m_xml += "<row r=\"";
            m_xml.append(digits, row.ptr - digits);
            m_xml += "\">";
            m_rowOpen = true;
        }
        // Column letters are cached by index and grown on demand.
        while (m_names.size() <= m_column)
            m_names.append(columnName(int(m_names.size())));
        m_xml += "<c r=\"";
        m_xml += m_names[m_column];
        m_xml.append(digits, row.ptr - digits);
        ++m_column;
    }

    void write(double value, bool money)
    {
        // NaN and infinities have no number form in <v>, so they go in as text.
        if (!std::isfinite(value)) {
            text(QString::number(value));
            return;
        }
        startCell();
        m_xml += money ? "\" s=\"1\"><v>" : "\"><v>";
        char digits[32];
        // to_chars gives the shortest text that reads back as the same double, so 0.1 is written
        // as "0.1".
        const auto end = std::to_chars(digits, digits + sizeof digits, value);
        m_xml.append(digits, end.ptr - digits);
        m_xml += "</v></c>";
    }

    ZipFile m_zip;
    QString m_path;
    QByteArray m_xml;
    QList<QByteArray> m_names;
    qint64 m_row = 1;
    qsizetype m_column = 0;
    bool m_rowOpen = false;
};

// Comma-separated values as spreadsheet programs here read them: UTF-8 with
// a byte-order mark, lines ended by CR LF. Every text is quoted; numbers are
// not. Spreadsheet programs guess the type of a quoted field too, so a text
// they would take for a number, a date or a formula ("0012", "1-101",
// "=1+1") is written as the formula ="0012", which they show as that text
// (and the reading-sheet import reads back as it).
class CsvWriter : public Writer
{
public:
    explicit CsvWriter(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw AppError(cannotWrite(path, m_file.errorString()));
        m_buffer.reserve(kFlushAt + 4096);
        // Placed first in the buffer, so the byte-order mark becomes the file's first bytes.
        m_buffer += "\xEF\xBB\xBF";
    }

    void text(const QString &text) override
    {
        separate();
        QByteArray bytes = text.toUtf8();
        // Quotes are doubled as CSV needs. A guessed text is a formula whose string doubles them
        // once more: 1"a becomes 1""a, then 1""""a, and the field "=""1""""a""" reads as ="1""a",
        // shown as 1"a.
        bytes.replace('"', "\"\"");
        m_buffer += '"';
        // Any text starting with a digit, +, -, =, @ or a dot is written as a formula; an empty
        // text is an empty quoted field.
        const bool guessed = !text.isEmpty() && QStringLiteral("0123456789+-=@.").contains(text.at(0));
        if (guessed) {
            m_buffer += "=\"\"";
            m_buffer += bytes.replace("\"\"", "\"\"\"\"");
            m_buffer += "\"\"";
        } else {
            m_buffer += bytes;
        }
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
        // Always two decimals: 3.5 is written as 3.50.
        m_buffer += QByteArray::number(value, 'f', 2);
    }

    void skip() override { separate(); }

    void endRow() override
    {
        // Lines end with CR LF; the buffer is written out only at a row's end, once it holds 1
        // MiB.
        m_buffer += "\r\n";
        m_first = true;
        if (m_buffer.size() >= kFlushAt)
            flush();
    }

    void finish() override
    {
        // Writes the rest of the buffer, then flushes QFile, so a late write failure still throws
        // before the file is closed and its permissions are set.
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
        // A comma comes before every cell but the row's first, so skip leaves an empty field
        // between two commas.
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
    // The same lowercased-extension test that create makes, so true here means create will not
    // throw for the file type.
    return ext == QLatin1String("xlsx") || ext == QLatin1String("csv");
}

std::unique_ptr<Writer> Writer::create(const QString &path)
{
    const QString ext = suffixOf(path);
    // An unknown extension throws before any file is opened; otherwise the writer's constructor
    // opens and truncates the file.
    if (ext == QLatin1String("xlsx"))
        return std::make_unique<XlsxWriter>(path);
    if (ext == QLatin1String("csv"))
        return std::make_unique<CsvWriter>(path);
    throw AppError(QStringLiteral("不支持的文件类型：%1").arg(path));
}

} // namespace DirectSheet
