// The tab "抄表计费" as the operator uses it: import of a filled sheet into the
// checked preview (with the mapping step for headings it does not know), the
// offer to create unknown households, and the bills with their summary.
#include "billing/billingrun.h"
#include "billing/billingtab.h"
#include "common/gridmodel.h"
#include "controls.h"
#include "screenshot.h"
#include "testoperators.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/officesettings.h"
#include "sheet/spreadsheetengine.h"
#include "recordingdialogs.h"
#include "scratchdir.h"
#include "testdatabase.h"
#include "settings/global.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <memory>

namespace {

// The columns of the statement's first row joined by "/", a number as %g
// shows it (the file keeps a double, the server an exact decimal).
QString joined(const QString &sql)
{
    TNamedQuery &q = DemoDM().qcx;
    q.openWith(sql);
    QStringList out;
    if (!q.isEmpty()) {
        const QSqlRecord rec = q.model()->record(0);
        for (int c = 0; c < rec.count(); ++c) {
            const QVariant v = rec.value(c);
            bool number = false;
            const double d = v.toString().toDouble(&number);
            out << (number ? QString::number(d, 'g', 6) : v.toString());
        }
    }
    q.close();
    return out.join(QLatin1Char('/'));
}

} // namespace

class BillingTabTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TGlobal> m_global;
    std::unique_ptr<RecordingDialogs> m_dialogs;
    std::unique_ptr<TBillingTab> m_tab;

    QTableView *grid() const { return control<QTableView>(m_tab.get(), "bPreview"); }
    QString cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return grid()->model()->index(row, column).data(role).toString();
    }
    // The background a row is drawn on; invalid for the grid's own.
    QColor rowColour(int row) const
    {
        const QVariant brush = grid()->model()->index(row, 0).data(Qt::BackgroundRole);
        return brush.isValid() ? brush.value<QBrush>().color() : QColor();
    }

    QPushButton *button(const char *name) const { return control<QPushButton>(m_tab.get(), name); }
    QString status() const { return control<QLabel>(m_tab.get(), "bStatus")->text(); }

    QString writeFile(const QString &name, const QByteArray &data)
    {
        const QString path = m_db->dir.file(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_global = std::make_unique<TGlobal>(m_db->dir.file(QStringLiteral("mtrfee.ini")));
        m_global->str_dj = QStringLiteral("0.5");
        m_global->str_djs = QStringLiteral("2");
        m_dialogs = std::make_unique<RecordingDialogs>();
        TestSql::exec(QStringLiteral("insert into hhb(hh,hm,cmc,dd,dds) values('A-1','甲','东区',100,10),('A-2','乙','东区',200,20)"));
        m_tab = std::make_unique<TBillingTab>();
        m_tab->show();
        control<QLineEdit>(m_tab.get(), "bYear")->setText(QStringLiteral("2024"));
        control<QComboBox>(m_tab.get(), "bMonth")->setCurrentText(QStringLiteral("03"));
    }
    void cleanup()
    {
        SpreadsheetEngine::shutdown();
        SpreadsheetEngine::setProgramPath(QString());
        m_tab.reset();
        m_dialogs.reset();
        m_global.reset();
        m_db.reset();
    }

    void importPreviewAndBills()
    {
        QCOMPARE(control<QComboBox>(m_tab.get(), "bCommunity")->itemText(1), QStringLiteral("东区"));
        const QString path = writeFile("m.csv", "户名,户号,本月电表数,本月水表数\n甲,A-1,150,15\n乙,A-2,190,25\n丙,C-9,5,5\n");
        m_dialogs->answer(false);   // no new household
        m_tab->importFile(path);
        QCOMPARE(m_dialogs->texts(Dialogs::Kind::Question).size(), 1);
        QVERIFY(m_dialogs->texts().first().contains(QStringLiteral("1户住户不存在")));
        QCOMPARE(grid()->model()->rowCount(), 3);
        QCOMPARE(cell(0, 8), QStringLiteral("正常"));
        QVERIFY(cell(1, 8).contains(QStringLiteral("小于上月")));
        QVERIFY(cell(2, 8).contains(QStringLiteral("没有户名为“丙”的住户")));
        QCOMPARE(rowColour(0), QColor());
        QCOMPARE(rowColour(1), QColor(255, 214, 214));
        QVERIFY(control<QLabel>(m_tab.get(), "bStatus")->text().contains(QStringLiteral("可生成1张收据")));
        QVERIFY(m_tab->findChild<QPushButton *>(QStringLiteral("bCreateUnknown"))->isEnabled());

        // Stored bills are said once, after their commit, for the other lists.
        QSignalSpy stored(&DataEvents(), &TDataEvents::receiptsChanged);
        m_dialogs->clear();
        m_dialogs->answer(true);
        m_tab->findChild<QPushButton *>(QStringLiteral("bGenerate"))->click();
        QCOMPARE(stored.size(), 1);
        const QString summary = m_dialogs->last();
        QVERIFY2(summary.startsWith(QStringLiteral("已生成1张收据，合计35.00元。")), qPrintable(summary));
        QVERIFY(summary.contains(QStringLiteral("第3行 乙：电表本月抄表数190小于上月200")));
        QVERIFY(summary.contains(QStringLiteral("第4行 丙：")));
        QCOMPARE(TestSql::value("select count(*) from P_ORDERD where fkzt='未付款' and bhmc='甲' and cost=35").toInt(), 1);
        // Afterwards the preview shows the household billed.
        QVERIFY(cell(0, 8).contains(QStringLiteral("已经存在")));
    }

    // A row that becomes a bill but is pointed out (usage far above the
    // household's average) is yellow, one that does not is red; the check's
    // result, cut off in its column, is whole in the tool tip.
    void rowsMarked()
    {
        TestSql::exec(QStringLiteral("insert into P_ORDERDBAK(sjxh,lbmc,fkzt,bhmc,bhh,cmc,nf,yf,bccjd,bccjds,cjdl,cjdls,cost) "
                                     "values('00000001','销售单','已付款','甲','A-1','东区','2024','02',100,10,10,2,7)"));
        m_tab->importFile(writeFile("m.csv", "户名,本月电表数,本月水表数\n甲,150,12\n乙,190,25\n"));
        QCOMPARE(m_tab->previewRows().size(), 2);
        QVERIFY(m_tab->previewRows().first().accepted());
        QCOMPARE(rowColour(0), TGridModel::kHintColour);
        QCOMPARE(rowColour(1), QColor(255, 214, 214));
        QVERIFY(cell(0, 8).contains(QStringLiteral("超过")));
        QCOMPARE(cell(0, 8, Qt::ToolTipRole), m_tab->previewRows().first().reason());
        QVERIFY(control<QLabel>(m_tab.get(), "bStatus")->text().contains(QStringLiteral("提示1行（黄色）")));
    }

    // Another desk bills the month while the question is open: the run is
    // refused inside its transaction, nothing more is stored, the refusal
    // says why, and the preview is checked again (the households billed).
    void otherDeskBilledWhileAsking()
    {
        m_tab->importFile(writeFile("m.csv", "户名,本月电表数,本月水表数\n甲,150,15\n"));
        QVERIFY(m_tab->previewRows().first().accepted());
        class OtherDeskAtQuestion : public Dialogs::Handler
        {
        public:
            std::function<void()> otherDesk;
            QStringList texts;
            bool show(const Dialogs::Shown &box) override
            {
                texts << box.text;
                if (box.kind == Dialogs::Kind::Question && otherDesk)
                    std::exchange(otherDesk, {})();
                return true;
            }
        } handler;
        Dialogs::Handler *previous = Dialogs::handler();
        Dialogs::setHandler(&handler);
        auto restore = qScopeGuard([previous] { Dialogs::setHandler(previous); });
        const QList<Billing::CheckedRow> checked = m_tab->previewRows();
        handler.otherDesk = [checked] {
            const Billing::BillSettings settings{QStringLiteral("2024"), QStringLiteral("03"), QStringLiteral("2024-03-31"),
                                                 QStringLiteral("0.5"), QStringLiteral("2"), QString(), QString()};
            BillingRun::generate(DemoDM(), checked, settings);
        };
        QSignalSpy stored(&DataEvents(), &TDataEvents::receiptsChanged);
        m_tab->generateBills();
        QCOMPARE(stored.size(), 1);   // the other desk's run only
        QCOMPARE(TestSql::value("select count(*) from P_ORDERD where bhmc='甲'").toInt(), 1);
        const QString told = handler.texts.last();
        QVERIFY2(told.startsWith(QStringLiteral("没有生成收据：")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("同一用户同一月份只能开一张收据")), qPrintable(told));
        QVERIFY(!m_tab->previewRows().first().accepted());
        QVERIFY(cell(0, 8).contains(QStringLiteral("已经存在")));
    }

    // Declining the bills stores nothing.
    void generateDeclined()
    {
        m_tab->importFile(writeFile("m.csv", "户名,本月电表数,本月水表数\n甲,150,15\n"));
        QSignalSpy stored(&DataEvents(), &TDataEvents::receiptsChanged);
        m_dialogs->answer(false);
        m_tab->generateBills();
        QCOMPARE(TestSql::value("select count(*) from P_ORDERD").toInt(), 0);
        QCOMPARE(stored.size(), 0);
    }

    // Headings it does not know go through the mapping step; cancelling it
    // imports nothing and leaves no earlier preview to bill from.
    void mappingStep()
    {
        const QString path = writeFile("m.csv", "名字,电,水\n甲,150,15\n");
        QStringList asked;
        m_tab->services().mapColumns = [&](const QStringList &headings, ReadingSheet::ColumnMap &map) {
            asked = headings;
            map.column[ReadingSheet::Name] = 0;
            map.column[ReadingSheet::ThisElectricity] = 1;
            map.column[ReadingSheet::ThisWater] = 2;
            return true;
        };
        m_tab->importFile(path);
        QCOMPARE(asked, (QStringList{"名字", "电", "水"}));
        QCOMPARE(m_tab->previewRows().size(), 1);
        QVERIFY(m_tab->previewRows().first().accepted());

        m_tab->services().mapColumns = [](const QStringList &, ReadingSheet::ColumnMap &) { return false; };
        m_tab->importFile(writeFile("n.csv", "名字,电,水\n乙,1,1\n"));
        QCOMPARE(m_tab->previewRows().size(), 0);
        QCOMPARE(grid()->model()->rowCount(), 0);
        QVERIFY(!button("bGenerate")->isEnabled());
    }

    // The prices in force are on the tab; an administrator sets them there,
    // the others see them and cannot.
    void pricesOnTheTab()
    {
        auto *price = control<QLineEdit>(m_tab.get(), "bPrice");
        auto *water = control<QLineEdit>(m_tab.get(), "bWaterPrice");
        QCOMPARE(price->text(), QStringLiteral("0.5"));
        QCOMPARE(water->text(), QStringLiteral("2"));
        {
            AsOperator clerk(QStringLiteral("收费员甲"), Operators::Role::Clerk);
            emit DataEvents().operatorChanged();
            QVERIFY(price->isReadOnly());
            QVERIFY(water->isReadOnly());
            QVERIFY(!button("bSavePrices")->isEnabled());
        }
        AsOperator admin(QStringLiteral("管理员甲"), Operators::Role::Admin);
        emit DataEvents().operatorChanged();
        QVERIFY(!price->isReadOnly());
        QVERIFY(button("bSavePrices")->isEnabled());
        price->setText(QStringLiteral("0.52"));
        water->setText(QStringLiteral("3.2"));
        button("bSavePrices")->click();
        QCOMPARE(m_dialogs->last(), QStringLiteral("单价已保存：电费0.52元，水费3.2元。"));
        QCOMPARE(m_global->str_dj, QStringLiteral("0.52"));
        QCOMPARE(m_global->str_djs, QStringLiteral("3.2"));
        ShotIfAsked(m_tab.get(), QStringLiteral("billing-prices"));
    }

    // 生成收据 at a price of 0 is refused before the question, and nothing
    // is stored; with prices set, the question names them.
    void priceZeroRefused()
    {
        m_global->str_dj = QStringLiteral("0");
        m_tab->importFile(writeFile("m.csv", "户名,本月电表数,本月水表数\n甲,150,15\n"));
        m_dialogs->clear();
        button("bGenerate")->click();
        QCOMPARE(m_dialogs->texts(), QStringList{QStringLiteral("电费单价为0，请先设置单价")});
        QCOMPARE(TestSql::value("select count(*) from P_ORDERD").toInt(), 0);

        m_global->str_dj = QStringLiteral("0.52");
        m_global->str_djs = QStringLiteral("3.2");
        m_dialogs->clear();
        button("bGenerate")->click();
        const QString asked = m_dialogs->texts(Dialogs::Kind::Question).value(0);
        QVERIFY2(asked.contains(QStringLiteral("2024年03月生成1张未付款收据，电费单价0.52元，水费单价3.20元")), qPrintable(asked));
        QCOMPARE(joined("select dj, djs from P_ORDERD where bhmc='甲'"), QStringLiteral("0.52/3.2"));
    }

    // The prices are the office's: another desk's change after this tab
    // showed its prices is the one the bills take (read when the run
    // starts), and the question names it; this desk's file does not count.
    void billsTakeThePricesAnotherDeskSet()
    {
        QCOMPARE(control<QLineEdit>(m_tab.get(), "bPrice")->text(), QStringLiteral("0.5"));
        {
            const QString desk = QStringLiteral("otherdesk");
            QString error;
            QVERIFY2(TDemoDM::openSeparate(TDemoDM::connection(), desk, &error), qPrintable(error));
            const auto drop = qScopeGuard([&desk] {
                QSqlDatabase::database(desk, false).close();
                QSqlDatabase::removeDatabase(desk);
            });
            QSqlDatabase other = QSqlDatabase::database(desk, false);
            QVERIFY(other.transaction());
            OfficeSettings::store(other, OfficeSettings::kElectricityPrice, QStringLiteral("0.61"));
            OfficeSettings::store(other, OfficeSettings::kWaterPrice, QStringLiteral("2.4"));
            QVERIFY(other.commit());
        }
        m_tab->importFile(writeFile("m.csv", "户名,本月电表数,本月水表数\n甲,150,15\n"));
        m_dialogs->clear();
        button("bGenerate")->click();
        const QString asked = m_dialogs->texts(Dialogs::Kind::Question).value(0);
        QVERIFY2(asked.contains(QStringLiteral("电费单价0.61元，水费单价2.40元")), qPrintable(asked));
        QCOMPARE(joined("select dj, djs from P_ORDERD where bhmc='甲'"), QStringLiteral("0.61/2.4"));
        QCOMPARE(control<QLineEdit>(m_tab.get(), "bPrice")->text(), QStringLiteral("0.61"));
        QCOMPARE(m_global->str_dj, QStringLiteral("0.5"));   // the desk's own copy stays
    }

    // A sheet of another month asks before anything else: cancelled, nothing
    // is imported; taken, the month chosen becomes the sheet's.
    void otherMonthAsks()
    {
        const QString path = writeFile("m.csv", "抄表单 2024年02月 东区\n户名,本月电表数,本月水表数\n甲,150,15\n");
        m_dialogs->pick(1);   // 取消
        m_tab->importFile(path);
        QCOMPARE(m_dialogs->texts(Dialogs::Kind::Choice),
                 QStringList{QStringLiteral("抄表单是2024年02月的，当前选择的是2024年03月。\n抄表单是东区的，当前选择的是（全部社区）。")});
        QCOMPARE(m_dialogs->shown().last().options, (QStringList{"按抄表单的月份和社区", "取消"}));
        QCOMPARE(m_tab->previewRows().size(), 0);
        QCOMPARE(control<QComboBox>(m_tab.get(), "bMonth")->currentText(), QStringLiteral("03"));

        m_dialogs->clear();
        m_dialogs->pick(0);
        m_tab->importFile(path);
        QCOMPARE(m_dialogs->texts(Dialogs::Kind::Choice).size(), 1);
        QCOMPARE(control<QComboBox>(m_tab.get(), "bMonth")->currentText(), QStringLiteral("02"));
        QCOMPARE(control<QComboBox>(m_tab.get(), "bCommunity")->currentText(), QStringLiteral("东区"));
        QCOMPARE(m_tab->previewRows().size(), 1);
        QVERIFY(status().startsWith(QStringLiteral("2024年02月")));

        // The same sheet while its month is chosen asks nothing.
        m_dialogs->clear();
        m_tab->importFile(path);
        QCOMPARE(m_dialogs->texts(Dialogs::Kind::Choice).size(), 0);

        if (!qEnvironmentVariable("MTRFEE_SHOT_DIR").isEmpty()) {
            // The box as the operator sees it (Dialogs::choose's own).
            QInputDialog box(m_tab.get());
            box.setWindowTitle(Dialogs::kAskCaption);
            box.setLabelText(QStringLiteral("抄表单是2026年10月的，当前选择的是2026年11月。"));
            box.setComboBoxItems({QStringLiteral("按抄表单的月份"), QStringLiteral("取消")});
            box.setComboBoxEditable(false);
            box.show();
            QTest::qWait(400);
            box.grab().save(QDir(qEnvironmentVariable("MTRFEE_SHOT_DIR")).filePath(QStringLiteral("billing-month-question.png")));
        }
    }

    // Another month, year or community chosen after an import empties the
    // preview: its checks were of the month it was made for.
    void otherChoiceClearsThePreview_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::newRow("month") << "bMonth" << "04";
        QTest::newRow("year") << "bYear" << "2025";
        QTest::newRow("community") << "bCommunity" << "东区";
    }
    void otherChoiceClearsThePreview()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);
        m_tab->importFile(writeFile("m.csv", "户名,本月电表数,本月水表数\n甲,150,15\n"));
        QVERIFY(button("bGenerate")->isEnabled());
        QWidget *w = m_tab->findChild<QWidget *>(control);
        if (auto *box = qobject_cast<QComboBox *>(w))
            box->setCurrentText(value);
        else
            static_cast<QLineEdit *>(w)->setText(value);
        QCOMPARE(m_tab->previewRows().size(), 0);
        QCOMPARE(grid()->model()->rowCount(), 0);
        QVERIFY(!button("bGenerate")->isEnabled());
        QVERIFY(status().contains(QStringLiteral("请重新导入")));
        // Reading the communities again keeps a preview.
        m_tab->importFile(writeFile("m.csv", "户名,本月电表数,本月水表数\n甲,150,15\n"));
        m_tab->reload();
        QCOMPARE(m_tab->previewRows().size(), 1);
    }

    // The preview lists all rows, the rows with a problem, or the skipped
    // ones; the current row's whole result is under the grid; the list as
    // shown is exported.
    void filterAndExport()
    {
        QByteArray csv = "户名,本月电表数,本月水表数\n甲,150,15\n乙,190,25\n";
        for (int i = 0; i < 20; ++i)
            csv += QStringLiteral("不存在的住户%1,1,1\n").arg(i).toUtf8();
        m_dialogs->setDefaultAnswer(false);
        m_tab->importFile(writeFile("m.csv", csv));
        QCOMPARE(grid()->model()->rowCount(), 22);
        auto *filter = control<QComboBox>(m_tab.get(), "bFilter");
        filter->setCurrentText(QStringLiteral("有问题"));
        QCOMPARE(grid()->model()->rowCount(), 21);
        QCOMPARE(cell(0, 3), QStringLiteral("乙"));
        grid()->setCurrentIndex(grid()->model()->index(0, 0));
        QCOMPARE(control<QLabel>(m_tab.get(), "bRowResult")->text(),
                 QStringLiteral("第3行 乙：") + m_tab->previewRows()[1].reason());
        QVERIFY(status().contains(QStringLiteral("列表中显示21行（有问题）")));
        QVERIFY(button("bGenerate")->isEnabled());   // the filter hides, it does not drop
        ShotIfAsked(m_tab.get(), QStringLiteral("billing-preview-problems"));

        const QString target = m_db->dir.file(QStringLiteral("preview.csv"));
        m_tab->services().chooseExportPath = [&](const QString &) { return target; };
        button("bExportPreview")->click();
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QStringList> exported = ReadingSheet::parseCsv(f.readAll());
        QCOMPARE(exported.size(), 1 + 21);
        QCOMPARE(exported.first(), BillingRun::previewFields());
        QCOMPARE(exported[1][3], QStringLiteral("乙"));
        QCOMPARE(exported[1][8], m_tab->previewRows()[1].reason());

        filter->setCurrentText(QStringLiteral("跳过"));
        QCOMPARE(grid()->model()->rowCount(), 21);
        filter->setCurrentText(QStringLiteral("全部"));
        QCOMPARE(grid()->model()->rowCount(), 22);
    }

    // A corrected sheet of 600 households imported again after the month's
    // bills: the 590 billed rows are counted, not listed one by one, and
    // the box that says so fits a 1366×768 screen.
    void reimportOf600Rows()
    {
        TestSql::exec(QStringLiteral("delete from hhb"));
        QStringList households;
        for (int i = 1; i <= 600; ++i)
            households << QStringLiteral("('%1-%2', '住户%3', '东区', 100, 10)")
                              .arg(1 + i / 200)
                              .arg(i % 200, 3, 10, QLatin1Char('0'))
                              .arg(i, 3, 10, QLatin1Char('0'));
        TestSql::exec(QStringLiteral("insert into hhb(hh,hm,cmc,dd,dds) values ") + households.join(QLatin1Char(',')));
        auto sheet = [](bool corrected) {
            QByteArray csv = "户名,本月电表数,本月水表数\n";
            for (int i = 1; i <= 600; ++i)
                csv += QStringLiteral("住户%1,%2,12\n")
                           .arg(i, 3, 10, QLatin1Char('0'))
                           .arg(corrected || i % 60 ? QStringLiteral("150") : QString())
                           .toUtf8();
            return csv;
        };
        m_tab->importFile(writeFile("first.csv", sheet(false)));
        button("bGenerate")->click();
        QVERIFY2(m_dialogs->last().startsWith(QStringLiteral("已生成590张收据")), qPrintable(m_dialogs->last()));
        m_dialogs->clear();
        m_tab->importFile(writeFile("corrected.csv", sheet(true)));
        button("bGenerate")->click();
        const QString summary = m_dialogs->last();
        QVERIFY2(summary.startsWith(QStringLiteral("已生成10张收据")), qPrintable(summary));
        QVERIFY(summary.contains(QStringLiteral("本月的收据已经存在：590行")));
        QVERIFY(summary.contains(QStringLiteral("…另有585行，见预览表")));
        QMessageBox box(QMessageBox::Information, QStringLiteral("生成收据"), summary, QMessageBox::Ok, m_tab.get());
        QVERIFY2(box.sizeHint().height() < 768, qPrintable(QString::number(box.sizeHint().height())));
        if (const QString dir = qEnvironmentVariable("MTRFEE_SHOT_DIR"); !dir.isEmpty()) {
            box.setModal(false);
            box.show();
            QTest::qWait(400);
            box.grab().save(QDir(dir).filePath(QStringLiteral("billing-summary-600.png")));
        }
    }

    // A sheet that cannot be read whole says where, and leaves no preview.
    void unbalancedQuoteSaysWhere()
    {
        m_tab->importFile(writeFile("m.csv", "户名,本月电表数,本月水表数\n甲,150,15\n"));
        QCOMPARE(m_tab->previewRows().size(), 1);
        m_tab->importFile(writeFile("n.csv", "户名,本月电表数,本月水表数\n甲,150,15\n\"乙,190,25\n丙,1,1\n"));
        QVERIFY2(m_dialogs->last().startsWith(QStringLiteral("第3行的引号没有配对")), qPrintable(m_dialogs->last()));
        QCOMPARE(m_tab->previewRows().size(), 0);
        QVERIFY(!button("bGenerate")->isEnabled());
    }

    // An import given up while it is checked keeps nothing; a run given up
    // while it stores stores nothing.
    void cancelled()
    {
        m_tab->services().progress = [](const QString &) -> Billing::Progress {
            return [](int done, int) { return done < 1; };
        };
        m_tab->importFile(writeFile("m.csv", "户名,本月电表数,本月水表数\n甲,150,15\n乙,210,25\n"));
        QCOMPARE(m_tab->previewRows().size(), 0);
        QCOMPARE(m_dialogs->last(), QStringLiteral("已取消导入，没有保存任何数据。"));

        m_tab->services().progress = [](const QString &label) -> Billing::Progress {
            return [label](int done, int) { return !label.contains(QStringLiteral("生成")) || done < 1; };
        };
        m_tab->importFile(writeFile("m.csv", "户名,本月电表数,本月水表数\n甲,150,15\n乙,210,25\n"));
        QCOMPARE(m_tab->previewRows().size(), 2);
        button("bGenerate")->click();
        QCOMPARE(m_dialogs->last(), QStringLiteral("已取消，没有生成任何收据。"));
        QCOMPARE(TestSql::value("select count(*) from P_ORDERD").toInt(), 0);
        QCOMPARE(TestSql::value("select count(*) from bciidb").toInt(), 0);
    }

    // Households created before the check that follows is given up stay
    // created, and the message says so instead of "nothing was kept".
    void cancelledAfterHouseholdsCreated()
    {
        m_dialogs->answer(true);
        m_tab->services().progress = [](const QString &label) -> Billing::Progress {
            auto passes = std::make_shared<int>(0);
            return [label, passes](int done, int) {
                if (!label.contains(QStringLiteral("检查")))
                    return true;
                if (done <= 1)   // a pass over the sheet starts
                    ++*passes;
                return *passes < 2;   // the check after creating is given up
            };
        };
        m_tab->importFile(writeFile("m.csv", "户名,户号,社区,上月电表数,上月水表数,本月电表数,本月水表数\n丁,D-1,西区,300,30,320,33\n"));
        QCOMPARE(TestSql::value("select count(*) from hhb where hm='丁'").toInt(), 1);
        QVERIFY2(m_dialogs->last().contains(QStringLiteral("已经保存")), qPrintable(m_dialogs->last()));
        QCOMPARE(m_tab->previewRows().size(), 0);
    }

    // The real progress box of a finished run stays away: a question that
    // follows the run (new households, opening readings) is not covered by
    // a box that only offers 取消.
    void finishedProgressBoxStaysAway()
    {
        QWidget parent;
        const Billing::Progress progress = TBillingServices::defaults(&parent).progress(QStringLiteral("正在检查抄表数据…"));
        QVERIFY(progress(1, 3));
        QTest::qWait(1100);   // a run long enough for the box to show
        QVERIFY(progress(2, 3));
        QVERIFY(progress(3, 3));
        QTest::qWait(100);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!(qobject_cast<QProgressDialog *>(w) && w->isVisible()), "a finished run's progress box showed");
    }

    // Households made by the import start from the sheet's last month.
    void importCreatesWithOpeningReadings()
    {
        m_tab->importFile(writeFile("m.csv", "户名,户号,社区,上月电表数,上月水表数,本月电表数,本月水表数\n丁,D-1,西区,300,30,320,33\n"));
        QCOMPARE(joined("select dd, dds, cmc from hhb where hm='丁'"), QStringLiteral("300/30/西区"));
        QCOMPARE(cell(0, 4), QStringLiteral("300"));
        QCOMPARE(cell(0, 8), QStringLiteral("正常"));
    }

    // An existing household with no receipt yet and readings of 0 takes the
    // sheet's last month's readings when the operator agrees, asked once.
    void openingReadingsAsked()
    {
        TestSql::exec(QStringLiteral("insert into hhb(hh,hm,cmc,dd,dds) values('E-1','戊','东区',0,0),('E-2','己','东区',0,0)"));
        const QByteArray csv = "户名,上月电表数,上月水表数,本月电表数,本月水表数\n甲,1,1,150,15\n戊,500,50,520,52\n己,40,4,45,5\n";
        m_dialogs->answer(false);
        m_tab->importFile(writeFile("m.csv", csv));
        QCOMPARE(m_dialogs->texts(Dialogs::Kind::Question),
                 QStringList{QStringLiteral("表中有2户住户还没有任何收据，读数为0。是否把表中的上月电表数、上月水表数作为这些住户的起始读数？")});
        QCOMPARE(joined("select dd, dds from hhb where hm='戊'"), QStringLiteral("0/0"));
        m_dialogs->clear();
        m_dialogs->answer(true);
        m_tab->importFile(writeFile("m.csv", csv));
        QCOMPARE(m_dialogs->texts(Dialogs::Kind::Question).size(), 1);
        QCOMPARE(joined("select dd, dds from hhb where hm='戊'"), QStringLiteral("500/50"));
        // Each taken reading is logged as a change of the household's readings.
        QCOMPARE(TestSql::value("select count(*) from czrzb where lx='改读数' and nr like '%戊%'").toInt(), 1);
        QCOMPARE(joined("select dd, dds from hhb where hm='甲'"), QStringLiteral("100/10"));
        QCOMPARE(cell(1, 4), QStringLiteral("500"));
        QCOMPARE(cell(1, 8), QStringLiteral("正常"));
    }

    void yearChecked()
    {
        control<QLineEdit>(m_tab.get(), "bYear")->setText(QStringLiteral("24"));
        m_tab->importFile(writeFile("m.csv", "户名,本月电表数,本月水表数\n甲,150,15\n"));
        QCOMPARE(m_dialogs->last(), QStringLiteral("电费年份格式不对长度应为4位比如2011"));
        QCOMPARE(m_tab->previewRows().size(), 0);
    }

    void fileThatIsNoSheet()
    {
        m_tab->importFile(m_db->dir.file("missing.xlsx"));
        QCOMPARE(m_dialogs->texts(Dialogs::Kind::Error).size() + m_dialogs->texts(Dialogs::Kind::Message).size(), 1);
        m_tab->importFile(writeFile("x.txt", "a"));
        QVERIFY(m_dialogs->last().contains(QStringLiteral("不支持的文件类型")));
    }

    // Without the spreadsheet application the buttons that need it end with
    // the plain message that says what to install, not with an error box,
    // and leave nothing behind.
    void engineMissing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("save reading sheet") << "save";
        QTest::newRow("import a workbook") << "import";
    }
    void engineMissing()
    {
        QFETCH(QString, button);
        SpreadsheetEngine::shutdown();
        SpreadsheetEngine::setProgramPath(QStringLiteral("/nonexistent/soffice.bin"));
        // (.ods: an .xlsx file is written without the application.)
        const QString target = m_db->dir.file(QStringLiteral("sheet.ods"));
        if (button == QLatin1String("save")) {
            m_tab->services().chooseSavePath = [&](const QString &) { return target; };
            m_tab->findChild<QPushButton *>(QStringLiteral("bSaveSheet"))->click();
            QVERIFY(!QFileInfo::exists(target));
        } else {
            m_tab->importFile(writeFile(QStringLiteral("sheet.xlsx"), "PK"));
            QCOMPARE(m_tab->previewRows().size(), 0);
        }
        QCOMPARE(m_dialogs->texts(Dialogs::Kind::Error), QStringList());
        QCOMPARE(m_dialogs->texts(Dialogs::Kind::Message), QStringList{kEngineMissingMessage});
    }
};

QTEST_MAIN(BillingTabTest)
#include "test_billingtab.moc"
