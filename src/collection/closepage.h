#pragma once

#include "data/dayclose.h"

#include <QWidget>

namespace Ui {
class TClosePage;
}
class QStandardItemModel;

// "日结": a payee's day as it stands or as it was closed, its close (the
// day's takings by method are frozen, the 交款单 printed) and 收费日报 by day
// and payee over a range. A clerk sees and closes his own days; the
// finance office anybody's.
class TClosePage : public QWidget
{
    Q_OBJECT
public:
    explicit TClosePage(QWidget *parent = nullptr);
    ~TClosePage() override;

    const DayClose::Day &shown() const { return m_day; }
    const DayClose::Grid &grid() const { return m_grid; }

    void showDay();      // 查看
    void closeDay();     // 日结 (then prints the slip)
    void printSlip();    // 打印交款单 (a closed day)
    void queryGrid();    // 按日、按收款人汇总

private:
    void applyRole();

    Ui::TClosePage *ui;
    QStandardItemModel *m_methods;
    QStandardItemModel *m_gridRows;
    DayClose::Day m_day;
    DayClose::Grid m_grid;
};
