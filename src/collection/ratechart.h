#pragma once

#include "data/collectionrate.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QPainter;

// The collection rate of the last twelve months as a bar chart: per month a
// bar of 应收 and one of 实收 side by side, the 收缴率 written above them,
// the months under the axis, the amounts (yuan) beside it and a legend. The
// same drawing goes onto the screen and onto any other painter (a PDF page):
// paint() sizes everything by the painter's font on its device.
class TRateChart : public QWidget
{
    Q_OBJECT
public:
    explicit TRateChart(QWidget *parent = nullptr);

    // The months shown, oldest first (CollectionRate::lastTwelveMonths).
    void setSeries(const QList<CollectionRate::MonthTotal> &months);
    const QList<CollectionRate::MonthTotal> &series() const { return m_months; }

    // Draws the chart into `area` of the painter's device.
    void paint(QPainter &painter, const QRectF &area) const;

    // The colours of the bars (the legend's too).
    static inline const QColor kBilledColour = QColor(79, 129, 189);
    static inline const QColor kPaidColour = QColor(112, 173, 71);

    // The top of the value axis (yuan) for the largest amount (cents): the
    // smallest one at or above it whose five equal steps are a round number
    // (1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6 or 8 times a power of ten).
    static qint64 axisTopYuan(qint64 largestCents);

    QSize sizeHint() const override { return {720, 300}; }
    QSize minimumSizeHint() const override { return {360, 200}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<CollectionRate::MonthTotal> m_months;
};
