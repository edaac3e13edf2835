/*
 * Runs the 收缴率统计 page. query() reads the filter from the date and community fields and asks
 * CollectionRate for the report and for the twelve months ending at the last month. Only then does
 * it store the filter, the report and the shown flag, so a failure leaves the previous result on
 * screen. Export and print both work from that stored result, not from the fields as edited since,
 * and both refuse until a query has run. writePdf lays out the title, the paged table, the totals
 * and the chart widget's own drawing on an A4 PDF.
 */
#include "collection/ratepage.h"
#include "ui_ratepage.h"

#include "collection/ratechart.h"
#include "common/apperror.h"
#include "common/dialogs.h"
#include "common/filechoosers.h"
#include "common/filterfields.h"
#include "common/frontpage.h"
#include "common/gridmodel.h"
#include "common/rowsmodel.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/householdstore.h"
#include "print/listprint.h"
#include "print/pdfprint.h"
#include "print/shownerrors.h"
#include "sheet/rowsheet.h"
#include "text/datetext.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTableView>

namespace {

// First-column texts that mark total and subtotal rows, both for the grid's tints and for the bold
// shaded rows on paper.
const QString kSubtotal = QStringLiteral("小计");
const QString kTotal = QStringLiteral("合计");

int periodOf(const QDate &date)
{
    // The day is ignored, so any date in a month gives the same period.
    return CollectionRate::period(date.year(), date.month());
}

// The table's columns on paper, as shares of the page's width.
const QList<qreal> kPaperColumns{0.22, 0.14, 0.17, 0.17, 0.17, 0.13};

} // namespace

TRateServices TRateServices::defaults(QWidget *parent)
{
    TRateServices s;
    // parent is captured, so every save dialog opens over the widget given here.
    s.chooseExportPath = [parent](const QString &preset) {
        return FileChoosers::saveSpreadsheet(parent, QStringLiteral("导出到"), preset);
    };
    s.print = [](const QString &title, const QString &pdfName, const std::function<void(const QString &)> &write) {
        return PdfPrint::print(title, pdfName, write);
    };
    return s;
}

TRatePage::TRatePage(QWidget *parent)
    : QWidget(parent), ui(new Ui::TRatePage), m_rows(new TRowsModel(CollectionRate::fields(), this)),
      m_list(new TGridModel(this)), m_services(TRateServices::defaults(this))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("RatePage"));

    QList<TGridModel::Column> columns;
    const QStringList fields = CollectionRate::fields();
    for (int c = 0; c < fields.size(); ++c) {
        // Column 0 is 140 wide and the rest 110; from the third column on, the cells are
        // right-aligned.
        columns.append({fields[c], fields[c], c == 0 ? 140 : 110, {}});
        if (c >= 2)
            columns.last().align = Qt::AlignRight | Qt::AlignVCenter;
    }
    m_list->setColumns(columns);
    m_list->setSourceModel(m_rows);
    // Rows are tinted by the text of their first column: 合计 rows orange, 小计 rows blue.
    m_list->setRowMark(fields[0], kTotal, QColor(255, 236, 200));
    m_list->addRowMark(fields[0], kSubtotal, QColor(236, 242, 250));
    m_list->showIn(ui->cRateTable);
    ui->cRateSplit->setStretchFactor(0, 1);
    ui->cRateSplit->setStretchFactor(1, 1);

    ui->cRateCommunity->addItem(FilterFields::kAllCommunities);
    // The last twelve months, up to this one.
    const QDate month(DateText::today().year(), DateText::today().month(), 1);
    ui->cRateTo->setDate(month);
    // The start is eleven months before the first of this month, so the range covers twelve months
    // counting both ends.
    ui->cRateFrom->setDate(month.addMonths(-11));

    connect(ui->cRateQuery, &QPushButton::clicked, this, &TRatePage::query);
    connect(ui->cRateExport, &QPushButton::clicked, this, &TRatePage::exportRows);
    connect(ui->cRatePrint, &QPushButton::clicked, this, &TRatePage::print);

    // A payment taken or undone, a receipt reversed: the figures shown are
    // read again while the page is in front.
    for (auto changed : {&TDataEvents::receiptsChanged, &TDataEvents::paymentsChanged})
        connect(&DataEvents(), changed, this, &TRatePage::reloadIfShown);
    // A restored connection also re-reads, replacing figures read before it was lost.
    connect(&DataEvents(), &TDataEvents::reconnected, this, &TRatePage::reloadIfShown);
}

TRatePage::~TRatePage()
{
    delete ui;
}

TRateChart *TRatePage::chart() const
{
    return ui->cRateChart;
}

CollectionRate::Filter TRatePage::filter() const
{
    CollectionRate::Filter f;
    f.fromPeriod = periodOf(ui->cRateFrom->date());
    f.toPeriod = periodOf(ui->cRateTo->date());
    f.cmc = FilterFields::chosenCommunity(ui->cRateCommunity);
    // This is checked after both fields are read. The throw comes before query() changes any
    // member, and RunShowingErrors shows the message.
    if (f.fromPeriod > f.toPeriod)
        throw AppError(QStringLiteral("起始月份不能晚于截止月份。"));
    return f;
}

void TRatePage::reload()
{
    RunShowingErrors([this] {
        // The community list is refreshed every time, but the list only once query() has run, so
        // an unqueried page stays empty.
        FilterFields::setCommunities(ui->cRateCommunity, Households::communities(DemoDM()));
        if (m_shown)
            query();
    });
}

void TRatePage::reloadIfShown()
{
    // While the page is off screen nothing is read; reload() runs when it comes to the front.
    if (IsPageInFront(this))
        reload();
}

void TRatePage::query()
{
    RunShowingErrors([this] {
        const CollectionRate::Filter f = filter();
        TDemoDM &dm = DemoDM();
        // Report and months are both computed before any member is set, so if either throws the
        // page keeps its last result.
        const CollectionRate::Report r = CollectionRate::report(dm, f);
        // The chart covers the twelve months up to the last month asked for, in the chosen
        // community, whatever the first month is.
        const QList<CollectionRate::MonthTotal> months = CollectionRate::lastTwelveMonths(dm, f.toPeriod, f.cmc);
        m_filter = f;
        m_shown = true;
        showReport(r);
        ui->cRateChart->setSeries(months);
    });
}

void TRatePage::showReport(const CollectionRate::Report &report)
{
    m_report = report;
    m_rows->setRows(CollectionRate::rows(report));
    const CollectionRate::Sums &t = report.total;
    const QString rate = CollectionRate::rateText(t);
    // The status line shows the month count, the three totals in yuan and the rate, or a dash when
    // rateText returns nothing.
    ui->cRateStatus->setText(QStringLiteral("%1个月　应收合计：%2元　实收合计：%3元　欠收合计：%4元　收缴率：%5")
                                 .arg(report.months.size())
                                 .arg(CollectionRate::yuanText(t.billedCents), CollectionRate::yuanText(t.paidCents),
                                      CollectionRate::yuanText(t.owedCents()),
                                      rate.isEmpty() ? QStringLiteral("—") : rate));
}

QList<QStringList> TRatePage::exportedRows() const
{
    // Title row first, then the column headings, then the report rows, all from the last query.
    QList<QStringList> rows{{CollectionRate::title(m_filter)}, CollectionRate::fields()};
    rows.append(CollectionRate::rows(m_report));
    return rows;
}

void TRatePage::exportRows()
{
    if (!m_shown) {
        Dialogs::message(QStringLiteral("请先查询。"));
        return;
    }
    RunShowingErrors([this] {
        QString path = m_services.chooseExportPath(
            QStringLiteral("收缴率统计%1.xlsx").arg(DateText::today().toString(QStringLiteral("yyyyMMdd"))));
        if (path.isEmpty())
            return;
        // A name typed without an extension is saved as .xlsx.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".xlsx");
        using K = RowSheet::Kind;
        // The three amount columns are typed as money in the sheet; the other columns keep the
        // standard kinds.
        const RowSheet::Columns columns = RowSheet::Columns::standard().with(
            {{QStringLiteral("应收"), K::Money}, {QStringLiteral("实收"), K::Money}, {QStringLiteral("欠收"), K::Money}});
        // No success message is shown when saving fails.
        if (!RowSheet::saveWith(path, exportedRows(), columns))
            return;
        Dialogs::message(QStringLiteral("已导出收缴率统计：%1").arg(QDir::toNativeSeparators(path)));
    });
}

void TRatePage::print()
{
    if (!m_shown) {
        Dialogs::message(QStringLiteral("请先查询。"));
        return;
    }
    RunShowingErrors([this] {
        // The PDF is rendered by writePdf at whatever path the print service passes. The returned
        // job number picks the message shown.
        const int job = m_services.print(CollectionRate::title(m_filter), QStringLiteral("收缴率统计.pdf"),
                                         [this](const QString &path) { writePdf(path); });
        Dialogs::message(ListPrint::sentMessage(job));
    });
}

void TRatePage::writePdf(const QString &path) const
{
    QPdfWriter writer(path);
    writer.setTitle(CollectionRate::title(m_filter));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    // At 300 dpi, writer.width() and height() below are device pixels inside the 15 mm margins;
    // every position on the page is in those units.
    writer.setResolution(300);
    QPainter p;
    if (!p.begin(&writer))
        throw AppError(QStringLiteral("无法写入PDF文件：%1").arg(QDir::toNativeSeparators(path)));
    const qreal width = writer.width();
    const qreal height = writer.height();

    QFont body = font();
    body.setPointSizeF(10);
    QFont bold = body;
    bold.setBold(true);
    QFont heading = bold;
    heading.setPointSizeF(16);

    // Title and the query.
    p.setFont(heading);
    qreal y = 0;
    // Metrics taken on the writer give heights in its pixels, so the 10- and 16-point fonts come
    // out at their true size.
    const qreal titleHeight = QFontMetricsF(heading, &writer).height() * 1.4;
    p.drawText(QRectF(0, y, width, titleHeight), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("收缴率统计"));
    y += titleHeight;
    p.setFont(body);
    const QFontMetricsF fm(body, &writer);
    const qreal rowHeight = fm.height() * 1.6;
    const QString rate = CollectionRate::rateText(m_report.total);
    p.drawText(QRectF(0, y, width, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("社区：%1　账单月份：%2 至 %3　打印日期：%4")
                   .arg(m_filter.cmc.isEmpty() ? QStringLiteral("全部") : m_filter.cmc,
                        CollectionRate::periodText(m_filter.fromPeriod), CollectionRate::periodText(m_filter.toPeriod),
                        DateText::fromDate(DateText::today())));
    y += rowHeight * 1.3;

    // The table, its headings again on every page.
    const QStringList fields = CollectionRate::fields();
    const auto drawRow = [&](const QStringList &cells, bool headingRow) {
        // Rows whose first cell is 合计 or 小计 are shaded a light grey and set bold, like the heading
        // row in a darker grey.
        const bool total = !cells.isEmpty() && (cells.first() == kTotal || cells.first() == kSubtotal);
        if (headingRow || total)
            p.fillRect(QRectF(0, y, width, rowHeight), headingRow ? QColor(230, 230, 230) : QColor(245, 245, 245));
        p.setFont(headingRow || total ? bold : body);
        qreal x = 0;
        for (int c = 0; c < fields.size(); ++c) {
            const qreal w = width * kPaperColumns[c];
            const QRectF cell(x, y, w, rowHeight);
            p.setPen(QPen(Qt::black, 0));
            p.drawRect(cell);
            // Headings and the first two columns are centred, the others right-aligned; text sits
            // one average character width inside each border.
            const Qt::Alignment align = headingRow || c < 2 ? Qt::AlignHCenter : Qt::AlignRight;
            p.drawText(cell.adjusted(fm.averageCharWidth(), 0, -fm.averageCharWidth(), 0), align | Qt::AlignVCenter,
                       c < cells.size() ? cells[c] : QString());
            x += w;
        }
        y += rowHeight;
    };
    drawRow(fields, true);
    for (const QStringList &row : CollectionRate::rows(m_report)) {
        // Before a row that would cross the bottom margin, a new page starts with the headings
        // drawn again.
        if (y + rowHeight > height) {
            writer.newPage();
            y = 0;
            drawRow(fields, true);
        }
        drawRow(row, false);
    }
    p.setFont(body);
    // One empty row separates the table from the totals line.
    y += rowHeight;
    p.drawText(QRectF(0, y, width, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("应收合计：%1元　实收合计：%2元　欠收合计：%3元　收缴率：%4")
                   .arg(CollectionRate::yuanText(m_report.total.billedCents),
                        CollectionRate::yuanText(m_report.total.paidCents),
                        CollectionRate::yuanText(m_report.total.owedCents()),
                        rate.isEmpty() ? QStringLiteral("—") : rate));
    y += rowHeight * 1.5;

    // The chart of the twelve months, on a page of its own when too little
    // is left of this one.
    const qreal chartHeight = width * 0.55;
    // The chart needs its caption row plus a height of 55% of the page width; if that does not fit
    // below the table, it moves to a new page.
    if (y + rowHeight + chartHeight > height) {
        writer.newPage();
        y = 0;
    }
    p.setFont(bold);
    // The caption's months come from the chart, which may span different months from the table's
    // range.
    const QList<CollectionRate::MonthTotal> &months = ui->cRateChart->series();
    p.drawText(QRectF(0, y, width, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
               months.isEmpty() ? QStringLiteral("近十二个月收缴情况")
                                : QStringLiteral("近十二个月收缴情况（%1 至 %2）")
                                      .arg(CollectionRate::periodText(months.first().period),
                                           CollectionRate::periodText(months.last().period)));
    y += rowHeight;
    // paint() sizes the chart from the painter's font on this device, so it is laid out with the
    // 10-point body font.
    p.setFont(body);
    ui->cRateChart->paint(p, QRectF(0, y, width, chartHeight));
    // Ending the painter finishes the PDF file.
    p.end();
}
