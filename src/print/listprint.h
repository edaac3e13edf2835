#pragma once

#include "data/billingstore.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Printed lists: the reading sheet, the takings, the arrears and the use of
// receipt numbers. Each kind has a small template of its own beside the
// program (a flat OpenDocument spreadsheet, "抄表单模板.fods" and so on, the
// copy the user may edit, delivered like the receipt template) that says
// how the page looks: paper and margins, the page number footer, fonts,
// grid lines, row heights and where the title, the headings, the rows, the
// sums and the signature lines go. The program fills a copy of it and lets
// the spreadsheet engine render the copy as a PDF file for the printer.
//
// What a template holds (the texts in braces are replaced):
//   {标题} {单位} {期间} {范围} {打印时间}  anywhere in a cell or the header
//                                          or footer of the page
//   a row with a cell "{列标题}"            the headings: one such cell per
//                                          column
//   a row with a cell "{列}" (and "{金额}") the rows of the list: the row is
//                                          repeated per line, its "{列}" cell
//                                          a text column, its "{金额}" cell a
//                                          money column
//   a row with a cell "{小计}"              repeated per sum line; left out
//                                          when the list has none
//   "{签名}"                                the signature labels, each with a
//                                          line to sign on
// A row of a single cell spans the whole width of the list. The columns'
// widths come from their contents, fill the page's width and never exceed
// it; cells wrap rather than run into the next column.
namespace ListPrint {

enum class Kind { ReadingSheet, Takings, Arrears, NumberUse };

struct List
{
    Kind kind = Kind::Takings;
    QString title;            // "收费日报"
    QString office;           // the office's name; empty: none printed
    QString period;           // "2026-12-01 至 2026-12-13", "2026年09月"
    QString scope;            // "社区：阳光小区", "收款人：全部"
    QStringList headings;
    QList<QStringList> rows;  // cell texts, as many as headings (short rows padded)
    QList<int> moneyColumns;  // printed with two decimals ("23.80"), right-aligned
    QList<int> writeColumns;  // left empty to write in by hand: kept wide
    QStringList sums;         // lines below the list ("合计：3户，150.00元")
    QStringList signatures;   // "抄表人", "复核人"
};

// The reading sheet of month nf/yf for the meter readers: 社区, 户号, 户名,
// 上月电表, 本月电表, 上月水表, 本月水表, this month's two left empty and
// wide; the households by community, then number in natural order
// ("2-101" before "10-202"); community "" is all of them.
List readingSheet(const QList<Billing::SheetHousehold> &households, const QString &nf, const QString &yf,
                  const QString &community);

// The template of a kind's list ("收费日报模板.fods").
QString templateFileName(Kind kind);

// The signature labels of a kind: 抄表人/复核人 on the reading sheet,
// 收款人/财务 on the takings, 制表人/审核人 on the arrears and the use of
// receipt numbers.
QStringList signaturesOf(Kind kind);

// The template's text filled with the list, printed at `printed`: the
// contents of the .fods file the engine renders. Pure: no file, no engine.
// Throws AppError when the template is not a spreadsheet or lacks the
// "{列}" row.
QString fill(const QString &templateText, const List &list, const QDateTime &printed);

// The list's money text: two decimals, "" stays "", text that is no number
// stays as it is.
QString moneyText(const QString &text);

// Renders the list through its template (AppPaths::templatePath; the one
// built into the program when there is no file) as a PDF file at pdfPath.
// Throws AppError when the template cannot be read or is broken,
// EngineUnavailable as the engine does.
void exportPdf(const List &list, const QString &pdfPath);

// Prints the list as one job titled with its title and returns the job's
// number. Throws AppError when there is no default printer (before anything
// is rendered), and as exportPdf does.
int print(const List &list);

// The message after a job went to the printer: "已发送到打印机，任务号N。"
QString sentMessage(int job);

} // namespace ListPrint
