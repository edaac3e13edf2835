// The printed lists' templates filled without the engine: every delivered
// template takes the title, the period, the headings, a row per line, the
// sums and the signatures; money has two decimals, text stays text, the
// page footer counts the pages, and the columns fit the page.
#include "common/apperror.h"
#include "print/listprint.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using ListPrint::Kind;

// Registers Kind with Qt's meta-type system, which QTest::addColumn and QFETCH need before the
// enum can serve as a data column.
Q_DECLARE_METATYPE(ListPrint::Kind)

namespace {

// Reads a delivered template from MTRFEE_LIST_TEMPLATE_DIR under the kind's file name; a file that
// cannot be opened gives an empty string, which everyTemplate reports together with that file
// name.
QString deliveredTemplate(Kind kind)
{
    QFile f(QStringLiteral(MTRFEE_LIST_TEMPLATE_DIR "/") + ListPrint::templateFileName(kind));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Three lines chosen to test money formatting ("23.8", "5" and "1234.567" in column 2) and one
// number-like text ("0012" under 户号) that must not be treated as a number.
ListPrint::List takingsList()
{
    ListPrint::List l;
    l.kind = Kind::Takings;
    l.title = QStringLiteral("收费日报");
    l.office = QStringLiteral("阳光物业服务中心");
    l.period = QStringLiteral("2026-12-01 至 2026-12-13");
    l.scope = QStringLiteral("收款人：全部");
    l.headings = {QStringLiteral("收款时间"), QStringLiteral("收款人"), QStringLiteral("金额"), QStringLiteral("户号"),
                  QStringLiteral("月份")};
    l.rows = {{QStringLiteral("2026-12-13 09:30"), QStringLiteral("李四"), QStringLiteral("23.8"), QStringLiteral("0012"),
               QStringLiteral("2026年09月")},
              {QStringLiteral("2026-12-13 10:05"), QStringLiteral("王五"), QStringLiteral("5"), QStringLiteral("2-101"),
               QStringLiteral("2026年10月")},
              {QStringLiteral("2026-12-13 11:00"), QStringLiteral("王五"), QStringLiteral("1234.567"),
               QStringLiteral("10-202"), QStringLiteral("2026年10月")}};
    l.moneyColumns = {2};
    // The sums are passed in already written out; the fill is only checked to put each one on a
    // row of its own.
    l.sums = {QStringLiteral("现金 2笔 28.80元"), QStringLiteral("合计 3笔 1263.37元")};
    l.signatures = ListPrint::signaturesOf(Kind::Takings);
    return l;
}

// The filled document, its first table, and every row of that table in document order.
struct Filled
{
    QDomDocument doc;
    QDomElement table;
    QList<QDomElement> rows;
};

Filled parse(const QString &text)
{
    Filled f;
    // Namespace processing is off, so elements are found by their prefixed names such as
    // "table:table"; if the text does not parse, the result keeps a null table, which the tests
    // check before going on.
    if (!f.doc.setContent(text, false))
        return f;
    f.table = f.doc.elementsByTagName(QStringLiteral("table:table")).at(0).toElement();
    // elementsByTagName searches all descendants, so rows inside table-header-rows are included
    // and rows.first() is the title row that comes before them.
    const QDomNodeList rows = f.table.elementsByTagName(QStringLiteral("table:table-row"));
    for (int i = 0; i < rows.size(); ++i)
        f.rows.append(rows.at(i).toElement());
    return f;
}

// The texts of a row's cells (covered cells left out).
QStringList texts(const QDomElement &row)
{
    // Only table:table-cell siblings are collected, so positions covered by a spanning cell add no
    // empty entries: a title spanning five columns gives a one-item list.
    QStringList out;
    for (QDomElement c = row.firstChildElement(QStringLiteral("table:table-cell")); !c.isNull();
         c = c.nextSiblingElement(QStringLiteral("table:table-cell")))
        out.append(c.text());
    return out;
}

// Returns a null element when no row matches; texts() of a null element is an empty list, so a
// following comparison fails instead of crashing.
QDomElement rowStartingWith(const Filled &f, const QString &first)
{
    for (const QDomElement &r : f.rows)
        if (texts(r).value(0) == first)
            return r;
    return {};
}

double mm(const QString &length)
{
    return QString(length).remove(QStringLiteral("mm")).toDouble();
}

} // namespace

class TestListPrint : public QObject
{
    Q_OBJECT

private slots:
    void everyTemplate_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("抄表单") << Kind::ReadingSheet;
        QTest::newRow("收费日报") << Kind::Takings;
        QTest::newRow("欠费清单") << Kind::Arrears;
        QTest::newRow("收据号码使用情况") << Kind::NumberUse;
    }

    // Each delivered template, filled: no field left, the title with the
    // office, the period and scope, headings repeated on every page, a row
    // per line, the sums, the signatures of the kind, the page footer.
    void everyTemplate()
    {
        QFETCH(Kind, kind);
        const QString source = deliveredTemplate(kind);
        QVERIFY2(!source.isEmpty(), qPrintable(ListPrint::templateFileName(kind)));
        // Every kind is filled with the same takings lines, changing only the kind and its
        // signatures, so one set of checks fits all four templates.
        ListPrint::List list = takingsList();
        list.kind = kind;
        list.signatures = ListPrint::signaturesOf(kind);
        // A fixed fill time, checked further down as "2026-12-13 09:41" in the printed body.
        const QString out = ListPrint::fill(source, list, QDateTime(QDate(2026, 12, 13), QTime(9, 41)));
        const Filled f = parse(out);
        QVERIFY(!f.table.isNull());

        const QString body = f.table.text();
        static const QRegularExpression field(QStringLiteral("\\{[^}]*\\}"));
        // section(…, 1) keeps only what follows the first "<office:document", so text ahead of the
        // document element is not searched for leftover {fields}.
        QVERIFY2(!field.match(out.section(QStringLiteral("<office:document"), 1)).hasMatch(), qPrintable(out));
        // The office and the title are joined by an ideographic space, the same separator the
        // template uses between {单位} and {标题}.
        QVERIFY(body.contains(QStringLiteral("阳光物业服务中心　收费日报")));
        QVERIFY(body.contains(QStringLiteral("2026-12-01 至 2026-12-13")));
        QVERIFY(body.contains(QStringLiteral("收款人：全部")));
        QVERIFY(body.contains(QStringLiteral("2026-12-13 09:41")));
        for (const QString &label : ListPrint::signaturesOf(kind))
            QVERIFY2(body.contains(label + QStringLiteral("：")), qPrintable(label));

        // The headings sit in table-header-rows, the part a spreadsheet repeats at the top of each
        // printed page.
        const QDomElement header = f.table.firstChildElement(QStringLiteral("table:table-header-rows"));
        QCOMPARE(texts(header.firstChildElement(QStringLiteral("table:table-row"))), list.headings);
        QCOMPARE(texts(rowStartingWith(f, QStringLiteral("2026-12-13 09:30"))),
                 (QStringList{"2026-12-13 09:30", "李四", "23.80", "0012", "2026年09月"}));
        // 1234.567 rounded to two decimals is 1234.57.
        QCOMPARE(texts(rowStartingWith(f, QStringLiteral("2026-12-13 11:00"))).value(2), QStringLiteral("1234.57"));
        QVERIFY(!rowStartingWith(f, QStringLiteral("现金 2笔 28.80元")).isNull());
        QVERIFY(!rowStartingWith(f, QStringLiteral("合计 3笔 1263.37元")).isNull());

        // The footer counts the pages in Chinese; no English header.
        const QDomElement footer = f.doc.elementsByTagName(QStringLiteral("style:footer")).at(0).toElement();
        // The footer holds page-number and page-count fields, so the count is written at print
        // time; the text checks make sure the words around them are Chinese.
        QVERIFY(!footer.elementsByTagName(QStringLiteral("text:page-number")).isEmpty());
        QVERIFY(!footer.elementsByTagName(QStringLiteral("text:page-count")).isEmpty());
        QVERIFY(footer.text().startsWith(QStringLiteral("第")));
        QVERIFY(footer.text().contains(QStringLiteral("页 共")));
        QVERIFY(!out.contains(QStringLiteral("Sheet1")));
        QVERIFY(!out.contains(QStringLiteral("sheet-name")));
        // The sheet takes the list's title as its name instead of a default sheet name.
        QCOMPARE(f.table.attribute(QStringLiteral("table:name")), list.title);
    }

    // A row per line, whatever the number of lines; the marked rows never
    // reach the page.
    void rowPerLine_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        // 250 lines, far more than one page holds.
        QTest::newRow("many") << 250;
    }

    void rowPerLine()
    {
        QFETCH(int, lines);
        ListPrint::List list = takingsList();
        list.rows.clear();
        for (int i = 0; i < lines; ++i)
            list.rows.append({QStringLiteral("t%1").arg(i), QStringLiteral("p"), QString::number(i), QString(), QString()});
        const Filled f = parse(ListPrint::fill(deliveredTemplate(Kind::Takings), list, QDateTime::currentDateTime()));
        int found = 0;
        for (const QDomElement &r : f.rows) {
            const QStringList t = texts(r);
            // {列} and {金额} are the fields of the template's line row; if either remains, that row
            // reached the output unfilled.
            QVERIFY(!t.contains(QStringLiteral("{列}")) && !t.contains(QStringLiteral("{金额}")));
            // Only five-cell rows starting with 't' are lines; the title, heading and sum rows
            // start otherwise.
            if (t.value(0).startsWith(QLatin1Char('t')) && t.size() == 5) {
                QCOMPARE(t.value(2), QString::number(found) + QStringLiteral(".00"));
                ++found;
            }
        }
        QCOMPARE(found, lines);
    }

    // Text that looks like a number stays text: the clerk's "0012" is not
    // printed as 12.
    void textStaysText()
    {
        const Filled f = parse(ListPrint::fill(deliveredTemplate(Kind::Takings), takingsList(), QDateTime::currentDateTime()));
        const QDomElement row = rowStartingWith(f, QStringLiteral("2026-12-13 09:30"));
        QDomElement cell = row.firstChildElement(QStringLiteral("table:table-cell"));
        for (int i = 0; i < 3; ++i)
            cell = cell.nextSiblingElement(QStringLiteral("table:table-cell"));
        QCOMPARE(cell.text(), QStringLiteral("0012"));
        // As a string cell with no office:value, a spreadsheet shows "0012" as written rather than
        // the number 12.
        QCOMPARE(cell.attribute(QStringLiteral("office:value-type")), QStringLiteral("string"));
        QVERIFY(!cell.hasAttribute(QStringLiteral("office:value")));
    }

    void money_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("one decimal") << "23.8" << "23.80";
        QTest::newRow("whole") << "5" << "5.00";
        // 2.675 has no exact binary double, so this row checks that the half is still rounded up.
        QTest::newRow("rounded half up") << "2.675" << "2.68";
        QTest::newRow("negative") << "-3.5" << "-3.50";
        // Empty text and text that is no number pass through unchanged.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("text") << "合计" << "合计";
    }

    void money()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(ListPrint::moneyText(in), out);
    }

    // The columns: as wide as their widest text (the payment time whole),
    // hand-written columns kept wide, all together the page's width at most.
    void columnsFitThePage_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<double>("pageMm");
        // A4's width: 210 mm portrait and 297 mm landscape.
        QTest::newRow("reading sheet, portrait") << Kind::ReadingSheet << 210.0;
        QTest::newRow("takings, landscape") << Kind::Takings << 297.0;
    }

    void columnsFitThePage()
    {
        QFETCH(Kind, kind);
        QFETCH(double, pageMm);
        ListPrint::List list;
        list.kind = kind;
        list.title = QStringLiteral("抄表单");
        list.headings = {QStringLiteral("社区"), QStringLiteral("户号"), QStringLiteral("户名"), QStringLiteral("收款时间"),
                         QStringLiteral("本月电表"), QStringLiteral("本月水表")};
        list.rows = {{QStringLiteral("阳光小区"), QStringLiteral("10-202"), QStringLiteral("张三"),
                      QStringLiteral("2026-12-13 09:30"), QString(), QString()}};
        // Columns 4 and 5 (本月电表, 本月水表) are the ones written in by hand.
        list.writeColumns = {4, 5};
        const Filled f = parse(ListPrint::fill(deliveredTemplate(kind), list, QDateTime::currentDateTime()));
        QList<double> widths;
        for (QDomElement c = f.table.firstChildElement(QStringLiteral("table:table-column")); !c.isNull();
             c = c.nextSiblingElement(QStringLiteral("table:table-column"))) {
            const QString style = c.attribute(QStringLiteral("table:style-name"));
            const QDomNodeList styles = f.doc.elementsByTagName(QStringLiteral("style:style"));
            for (int i = 0; i < styles.size(); ++i)
                if (styles.at(i).toElement().attribute(QStringLiteral("style:name")) == style)
                    widths.append(mm(styles.at(i).firstChildElement().attribute(QStringLiteral("style:column-width"))));
        }
        QCOMPARE(widths.size(), 6);
        double total = 0;
        for (double w : std::as_const(widths))
            total += w;
        // For landscape that means 257 mm to 273 mm; for portrait, 170 mm to 186 mm.
        QVERIFY2(total <= pageMm - 24, qPrintable(QString::number(total)));   // the templates' margins are 12 mm
        QVERIFY2(total >= pageMm - 40, qPrintable(QString::number(total)));   // and the list fills the width
        // Sixteen characters at 2.1 mm each, 33.6 mm, so the payment time is not cut.
        QVERIFY2(widths[3] >= 16 * 2.1, qPrintable(QString::number(widths[3])));   // "2026-12-13 09:30" whole
        QVERIFY(widths[4] >= 35 && widths[5] >= 35);
        // The hand-written columns are also wider than 户名, whose only text is the two-character
        // 张三.
        QVERIFY(widths[4] > widths[2] && widths[5] > widths[2]);
        // The title spans every column.
        const QDomElement title = f.rows.first().firstChildElement(QStringLiteral("table:table-cell"));
        // The title cell spans all six columns of the list.
        QCOMPARE(title.attribute(QStringLiteral("table:number-columns-spanned")), QStringLiteral("6"));
    }

    // A template saved again by the spreadsheet program: several columns of
    // its own, and empty cells repeated to the sheet's end beside the
    // title. The list's columns take their place, ahead of the rows, and
    // the title spans just them.
    void templateSavedAgain()
    {
        QString text = deliveredTemplate(Kind::Takings);
        const QString column = QStringLiteral("<table:table-column table:style-name=\"co1\"/>");
        QVERIFY(text.contains(column));
        // Adds columns the way a spreadsheet program writes them on saving: 1 + 3 + 1020 columns,
        // 1024 in all.
        text.replace(column, column + QStringLiteral("<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"3\"/>")
                                 + QStringLiteral("<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"1020\"/>"));
        const QString title = QStringLiteral("<text:p>{单位}　{标题}</text:p></table:table-cell>");
        QVERIFY(text.contains(title));
        // Pads the title row with 1023 repeated empty cells, out to the same width.
        text.replace(title, title + QStringLiteral("<table:table-cell table:number-columns-repeated=\"1023\"/>"));
        const ListPrint::List list = takingsList();
        const Filled f = parse(ListPrint::fill(text, list, QDateTime::currentDateTime()));
        QStringList order;
        for (QDomElement e = f.table.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            if (order.isEmpty() || order.last() != e.tagName())
                order << e.tagName();
        QCOMPARE(order.mid(0, 3), (QStringList{"table:table-column", "table:table-row", "table:table-header-rows"}));
        // elementsByTagName counts elements, not repeats, so this requires one column element per
        // heading, with every column of the template gone.
        QCOMPARE(f.table.elementsByTagName(QStringLiteral("table:table-column")).size(), list.headings.size());
        const QDomElement first = f.rows.first().firstChildElement(QStringLiteral("table:table-cell"));
        QCOMPARE(first.attribute(QStringLiteral("table:number-columns-spanned")), QString::number(list.headings.size()));
        QCOMPARE(f.rows.first().elementsByTagName(QStringLiteral("table:table-cell")).size(), 1);
        // The padding cells are gone: one real title cell and four covered cells for the five
        // headings.
        QCOMPARE(f.rows.first().elementsByTagName(QStringLiteral("table:covered-table-cell")).size(), list.headings.size() - 1);
    }

    // Without an office name the title is the list's title alone.
    void noOffice()
    {
        ListPrint::List list = takingsList();
        list.office.clear();
        const Filled f = parse(ListPrint::fill(deliveredTemplate(Kind::Takings), list, QDateTime::currentDateTime()));
        // No leading ideographic space is left when the office is empty.
        QCOMPARE(texts(f.rows.first()), QStringList{QStringLiteral("收费日报")});
    }

    // A template that is no spreadsheet, or lost its line row, is refused
    // with a message.
    void brokenTemplate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not XML") << "这不是表格";
        QTest::newRow("no sheet") << "<office:document/>";
        // Taking the braces off both fields leaves the template with no row marked as the line
        // row.
        QTest::newRow("no line row") << deliveredTemplate(Kind::Takings).replace(QStringLiteral("{列}"), QStringLiteral("列")).replace(QStringLiteral("{金额}"), QStringLiteral("金额"));
    }

    void brokenTemplate()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(AppError, ListPrint::fill(text, takingsList(), QDateTime::currentDateTime()));
    }

    // The reading sheet: the month in its one form, the households by
    // community and number as people read them, this month's readings
    // left empty to write in.
    void readingSheet()
    {
        const auto household = [](const char *cmc, const char *hh, const char *hm, double e, double w) {
            // The pair {e, w} becomes last month's electricity and water readings, which the check
            // on the last row shows as "1250.5" and "88".
            return Billing::SheetHousehold{QString::fromUtf8(cmc), QString::fromUtf8(hh), QString::fromUtf8(hm), {e, w}};
        };
        const ListPrint::List l = ListPrint::readingSheet(
            {household("阳光小区", "10-202", "甲", 1250.5, 88), household("阳光小区", "2-101", "乙", 0, 0),
             household("温州", "1-601", "丙", 7, 3), household("阳光小区", "1-9", "丁", 12, 4)},
            QStringLiteral("2026"), QStringLiteral("9"), QString());
        QVERIFY(l.kind == Kind::ReadingSheet);
        QCOMPARE(l.period, QStringLiteral("2026年09月"));
        QCOMPARE(l.scope, QStringLiteral("社区：全部"));
        QCOMPARE(l.headings, (QStringList{"社区", "户号", "户名", "上月电表", "本月电表", "上月水表", "本月水表"}));
        QStringList order;
        for (const QStringList &r : l.rows)
            order << r[1];
        // 温州's household comes first, then 阳光小区's in order of the numbers' parts: 1-9, 2-101,
        // 10-202, where plain text order would put 10-202 before 2-101.
        QCOMPARE(order, (QStringList{"1-601", "1-9", "2-101", "10-202"}));
        // Columns 4 and 6, this month's readings, stay empty to be written in.
        QCOMPARE(l.rows.last(), (QStringList{"阳光小区", "10-202", "甲", "1250.5", "", "88", ""}));
        QCOMPARE(l.writeColumns, (QList<int>{4, 6}));
        QCOMPARE(l.signatures, (QStringList{"抄表人", "复核人"}));
        // A named community appears in the scope.
        QCOMPARE(ListPrint::readingSheet({}, "2026", "10", QStringLiteral("阳光小区")).scope, QStringLiteral("社区：阳光小区"));
    }

    // The job number is set into the message the clerk sees after a print.
    void sentMessage() { QCOMPARE(ListPrint::sentMessage(17), QStringLiteral("已发送到打印机，任务号17。")); }
};

// No GUI application is created: filling a template needs neither a display nor the spreadsheet
// engine.
QTEST_GUILESS_MAIN(TestListPrint)
#include "test_listprint.moc"
