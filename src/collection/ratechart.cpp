/*
 * Draws the 应收/实收 bar chart. setSeries stores the months and schedules a repaint, and paintEvent
 * clears the widget to the palette's base colour and hands its whole rect to paint(). paint()
 * finds the largest billed or paid amount and lets axisTopYuan round it up to an axis top that
 * splits into five round steps. It then lays out the legend, grid, bars, rate texts and month
 * labels from the painter's font metrics, so sizes follow whatever device it draws on.
 */
#include "collection/ratechart.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace {

// The number of equal steps on the value axis. axisTopYuan always returns a multiple of it, so
// each label value top / kAxisLines * i is exact.
constexpr int kAxisLines = 5;

// Yuan on the axis: whole yuan, "万" from ten thousand on.
QString axisText(qint64 yuan)
{
    // Only whole thousands switch to 万, so such a label needs at most one decimal: 15000 gives
    // "1.5万", 12500 stays "12500", and 9000 stays "9000".
    if (yuan >= 10000 && yuan % 1000 == 0)
        return QStringLiteral("%1万").arg(QString::number(double(yuan) / 10000.0, 'g', 6));
    return QString::number(yuan);
}

} // namespace

TRateChart::TRateChart(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TRateChart::setSeries(const QList<CollectionRate::MonthTotal> &months)
{
    m_months = months;
    update();
}

qint64 TRateChart::axisTopYuan(qint64 largestCents)
{
    // Cents round up to whole yuan, with at least 1, so an empty or all-zero series still gets an
    // axis of 0 to 5. Example: 123456 cents is 1235 yuan. Power 1 and 10 reach at most 400, and
    // power 100 tries 500, 600, 750 and 1000, then returns 1250 (step 250). The % 10 test drops
    // 1.2, 1.5 and 2.5 at power 1, where the step would not be whole yuan.
    const qint64 yuan = std::max<qint64>(1, (largestCents + 99) / 100);
    // The smallest round step (in tenths of its power of ten: 1, 1.2, 1.5,
    // 2, 2.5, 3, 4, 5, 6, 8 times it) whose five lines reach the amount.
    for (qint64 power = 1;; power *= 10)
        for (const qint64 tenths : {10, 12, 15, 20, 25, 30, 40, 50, 60, 80})
            if ((tenths * power) % 10 == 0 && tenths * power / 10 * kAxisLines >= yuan)
                return tenths * power / 10 * kAxisLines;
}

void TRateChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    paint(p, QRectF(rect()));
}

void TRateChart::paint(QPainter &p, const QRectF &area) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font = p.font();
    const QFontMetricsF fm(font, p.device());
    const qreal line = fm.height();
    const qreal pad = line * 0.5;

    // The largest amount decides the axis.
    qint64 largest = 0;
    for (const CollectionRate::MonthTotal &m : m_months)
        largest = std::max({largest, m.sums.billedCents, m.sums.paidCents});
    // top is in yuan while the amounts are in cents; the height lambda below divides by 100 to
    // match.
    const qint64 top = axisTopYuan(largest);

    // The widest of the six labels sets the left margin, so the plot moves right for labels such
    // as "1.5万".
    qreal labelWidth = 0;
    for (int i = 0; i <= kAxisLines; ++i)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(axisText(top / kAxisLines * i)));

    // Legend on the first line, the rate above the bars, two lines of month
    // under the axis.
    const QRectF plot(area.left() + labelWidth + pad * 2, area.top() + line * 2.6,
                      area.width() - labelWidth - pad * 3, area.height() - line * 2.6 - line * 2.4 - pad);
    // The save() above needs a restore() on every return, or the caller's painter would keep this
    // state. Too small an area draws nothing.
    if (plot.width() <= 0 || plot.height() <= 0) {
        p.restore();
        return;
    }

    // Legend: the two bars' colours and names, at the right.
    const QString legendBilled = QStringLiteral("应收");
    const QString legendPaid = QStringLiteral("实收");
    const qreal box = line * 0.7;
    // Starts the legend so that both entries (box, half a pad, text, then two pads between them)
    // end one pad before the right edge.
    qreal x = area.right() - pad - (box + pad * 0.5 + fm.horizontalAdvance(legendBilled)) - pad * 2
        - (box + pad * 0.5 + fm.horizontalAdvance(legendPaid));
    const qreal legendY = area.top() + pad * 0.5;
    for (const auto &[name, colour] : {std::pair{legendBilled, kBilledColour}, std::pair{legendPaid, kPaidColour}}) {
        p.fillRect(QRectF(x, legendY + (line - box) / 2, box, box), colour);
        x += box + pad * 0.5;
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRectF(x, legendY, fm.horizontalAdvance(name) + 1, line), Qt::AlignLeft | Qt::AlignVCenter, name);
        x += fm.horizontalAdvance(name) + pad * 2;
    }
    p.setPen(palette().color(QPalette::Text));
    p.drawText(QRectF(area.left() + pad, legendY, plot.width() / 2, line), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("金额（元）"));

    // Value axis: five lines, labelled in yuan.
    const QColor gridColour(210, 210, 210);
    for (int i = 0; i <= kAxisLines; ++i) {
        const qreal y = plot.bottom() - plot.height() * i / kAxisLines;
        // Pen width 0 is Qt's cosmetic one-pixel pen. The bottom line (i == 0) is the baseline in
        // text colour; the others are light grid.
        p.setPen(QPen(i == 0 ? palette().color(QPalette::Text) : gridColour, 0));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRectF(area.left(), y - line / 2, labelWidth + pad, line), Qt::AlignRight | Qt::AlignVCenter,
                   axisText(top / kAxisLines * i));
    }
    p.setPen(QPen(palette().color(QPalette::Text), 0));
    p.drawLine(plot.bottomLeft(), plot.topLeft());

    const int count = int(m_months.size());
    // With no months the axes and grid still show, with a notice in the plot.
    if (count == 0) {
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("没有数据"));
        p.restore();
        return;
    }
    const qreal slot = plot.width() / count;
    // Each bar takes at most 32% of a month's slot and at most 2.2 text lines, so a few months
    // don't give very wide bars.
    const qreal bar = std::min(slot * 0.32, line * 2.2);
    const auto height = [&](qint64 cents) {
        // Zero or negative amounts draw no bar. top is at or above the largest amount, so no bar
        // rises above the plot.
        return cents <= 0 ? 0.0 : plot.height() * (double(cents) / 100.0) / double(top);
    };
    QFont small = font;
    // Only a font with a positive point size is shrunk to 90%.
    small.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 0.9 : font.pointSizeF());
    for (int i = 0; i < count; ++i) {
        const CollectionRate::MonthTotal &m = m_months[i];
        const qreal centre = plot.left() + slot * (i + 0.5);
        const qreal hb = height(m.sums.billedCents);
        const qreal hp = height(m.sums.paidCents);
        p.fillRect(QRectF(centre - bar - 1, plot.bottom() - hb, bar, hb), kBilledColour);
        p.fillRect(QRectF(centre + 1, plot.bottom() - hp, bar, hp), kPaidColour);

        // The rate above the higher bar.
        const QString rate = CollectionRate::rateText(m.sums);
        // The text sits 1.1 lines above the higher bar, bottom-aligned, so it clears both bars.
        const qreal above = plot.bottom() - std::max(hb, hp) - line * 1.1;
        p.setFont(small);
        p.setPen(QColor(192, 0, 0));
        p.drawText(QRectF(centre - slot / 2, above, slot, line), Qt::AlignHCenter | Qt::AlignBottom,
                   rate.isEmpty() ? QStringLiteral("—") : rate);

        // The month under the axis; the year under the first month and
        // under every January.
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRectF(centre - slot / 2, plot.bottom() + pad * 0.4, slot, line), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("%1月").arg(m.period % 100));
        if (i == 0 || m.period % 100 == 1)
            p.drawText(QRectF(centre - slot, plot.bottom() + pad * 0.4 + line, slot * 2, line),
                       Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("%1年").arg(m.period / 100));
        // Undoes the small font set for the rate, so the next month's labels start from the normal
        // font.
        p.setFont(font);
    }
    p.restore();
}
