#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

// A list (rows of cell texts from A1) written as a spreadsheet file (lists
// are printed through their templates, see ListPrint).
//
// Which cells are numbers is decided by column, never by the look of the
// text: a household number "0012" or "1-101" stays text. The columns are
// known by their titles: a row that holds at least two titles of the column
// table is a row of titles, and the rows below it (until the next such row)
// take each column's kind from its title. A cell of a number or money
// column that holds a plain decimal number goes in as a number (money shown
// with two decimals); everything else, and every cell above the first row of
// titles, as text, never as a formula.
namespace RowSheet {

enum class Kind {
    Text,
    Number,   // counts, meter readings
    Money,    // sums of money: two decimals
};

// The kinds of columns by their titles.
class Columns
{
public:
    // Every column text.
    Columns() = default;
    Columns(std::initializer_list<std::pair<QString, Kind>> titles);

    // The columns of the program's lists (reading sheet, arrears, takings,
    // receipt register, the loss of a restore, ...).
    static const Columns &standard();

    // A copy with more (or other) titles.
    Columns with(std::initializer_list<std::pair<QString, Kind>> titles) const;

    // Whether the title is in the table, and its kind (Text when not).
    bool knows(const QString &title) const { return m_kinds.contains(title.trimmed()); }
    Kind kindOf(const QString &title) const { return m_kinds.value(title.trimmed(), Kind::Text); }

    // Each row's column kinds as the rules above give them (a row of titles
    // and the rows above the first one: all text).
    QList<QList<Kind>> kindsOf(const QList<QStringList> &rows) const;

private:
    QHash<QString, Kind> m_kinds;
};

// Whether the text is a plain decimal number ("12", "-3.50", ".5"), and its
// value.
bool plainNumber(const QString &text, double *value);

// Saves the rows at path in the format its extension names (.xlsx, .csv
// written directly; .ods, .xls through the spreadsheet engine) the safe way
// of SheetFile: rows the format cannot hold are refused with a message
// before anything is written, an existing file is replaced only when the
// operator agrees and only by a complete one. Returns whether the file was
// written. Throws AppError for a path of another format or a file that
// cannot be written (an existing one is then untouched), EngineUnavailable
// as the engine does.
// The columns are those of the program's lists (Columns::standard()).
bool save(const QString &path, const QList<QStringList> &rows);
// The same with a column table of the caller's.
bool saveWith(const QString &path, const QList<QStringList> &rows, const Columns &columns);

// Writes the rows into a file of a format written directly (DirectSheet),
// at path as it is: no questions, no temporary file.
void writeDirect(const QString &path, const QList<QStringList> &rows, const Columns &columns = Columns::standard());

} // namespace RowSheet
