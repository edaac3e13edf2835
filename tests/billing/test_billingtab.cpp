// The tab "抄表计费" as the operator uses it: import of a filled sheet into the
// checked preview (with the mapping step for headings it does not know), the
// offer to create unknown households, and the bills with their summary.
#include "billing/billingrun.h"
#include "billing/billingtab.h"
#include "common/gridmodel.h"
#include "controls.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "sheet/spreadsheetengine.h"
#include "recordingdialogs.h"
#include "scratchdir.h"
#include "testdatabase.h"
#include "settings/global.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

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
    // imports nothing.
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
        QCOMPARE(m_tab->previewRows().first().sheet.bhmc, QStringLiteral("甲"));   // the earlier preview stays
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
