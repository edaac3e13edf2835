// The main window on the desktop: where it opens, what it remembers, what
// closing it asks, how the desktop knows it, and Qt's own texts in Chinese.
#include "app/orderform.h"
#include "app/startup.h"
#include "app/windowplacement.h"
#include "controls.h"
#include "data/demodm.h"
#include "mainwindowfixture.h"
#include "pgtestserver.h"
#include "recordingdialogs.h"
#include "scratchdir.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The window's frame as it will be at least, inside the screen's usable part.
bool fitsTheScreen(const QWidget &w)
{
    return available().contains(w.geometry().marginsAdded(WindowPlacement::estimatedFrame()));
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void opensInsideTheScreen()
    {
        ScratchDir dir;
        TOrderForm form;
        QVERIFY2(fitsTheScreen(form), qPrintable(QStringLiteral("window %1,%2 %3×%4 on a screen of %5×%6")
                                                     .arg(form.x()).arg(form.y()).arg(form.width())
                                                     .arg(form.height()).arg(available().width())
                                                     .arg(available().height())));
    }

    // On a server another desk's receipt joins this desk's current list
    // when the entry tab comes to the front again.
    void entryTabShowsAnotherDesksReceiptWhenItComesBack()
    {
        if (!PgTestServer::active())
            QSKIP("several desks on one database: the PostgreSQL run only");
        MainWindowFixture t(QDate(2026, 3, 20));
        auto *tabs = control<QTabWidget>(t.window.get(), "PageControl1");
        auto *list = control<QTableView>(t.window.get(), "OrderDDbg");
        tabs->setCurrentIndex(0);
        const int before = list->model()->rowCount();
        {
            QSqlDatabase other = QSqlDatabase::cloneDatabase(TDemoDM::kConnectionName, QStringLiteral("otherdesk"));
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY2(q.exec(QStringLiteral("insert into P_ORDERD (sjxh, lbmc, bhmc, nf, yf, rq, cost, fkzt)"
                                           " values ('00000077', '销售单', '别的电脑开的', '2026', '03', '2026-03-20', 12.5, '未付款')")),
                     qPrintable(q.lastError().text()));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("otherdesk"));
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(0);
        QCOMPARE(list->model()->rowCount(), before + 1);
    }

    // Closed at one size and place, the next window opens there; a place
    // off every screen is not taken.
    void remembersWhereItWasClosed()
    {
        MainWindowFixture t(QDate(2026, 3, 20));
        t.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
        const QSize size = t.window->minimumSizeHint() + QSize(20, 10);
        const QRect where(available().topLeft() + QPoint(40, 50), size);
        t.window->setGeometry(where);
        QVERIFY(t.window->close());
        QVERIFY(QFile::exists(TOrderForm::placementFile()));
        {
            TOrderForm next;
            QCOMPARE(next.geometry(), where);
            QVERIFY(!next.windowState().testFlag(Qt::WindowMaximized));
        }
        // The same place, but on a screen to the right that is gone.
        QSettings s(TOrderForm::placementFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("MainWindow/normal"), where.translated(available().width() + 500, 0));
        s.setValue(QStringLiteral("MainWindow/maximized"), true);
        s.sync();
        TOrderForm elsewhere;
        QVERIFY(fitsTheScreen(elsewhere));
        QCOMPARE(elsewhere.size(), where.size());
        QVERIFY(elsewhere.windowState().testFlag(Qt::WindowMaximized));
    }

    // Closing with a receipt typed and not saved asks first; only "是"
    // closes then.
    void closingAsksAboutUnsavedInput_data()
    {
        QTest::addColumn<int>("unsaved");   // -1 nobody tells, 0 nothing unsaved, 1 unsaved
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("questions");
        QTest::newRow("nobody tells") << -1 << false << true << 0;
        QTest::newRow("nothing unsaved") << 0 << false << true << 0;
        QTest::newRow("unsaved, 是") << 1 << true << true << 1;
        QTest::newRow("unsaved, 否") << 1 << false << false << 1;
    }
    void closingAsksAboutUnsavedInput()
    {
        QFETCH(int, unsaved);
        QFETCH(bool, answer);
        QFETCH(bool, closes);
        QFETCH(int, questions);
        MainWindowFixture t(QDate(2026, 3, 20));
        if (unsaved >= 0)
            t.window->unsavedInput = [unsaved] { return unsaved == 1; };
        t.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
        t.dialogs.clear();
        t.dialogs.answer(answer);
        QCOMPARE(t.window->close(), closes);
        QCOMPARE(t.window->isVisible(), !closes);
        const QStringList asked = t.dialogs.texts(Dialogs::Kind::Question);
        QCOMPARE(asked.size(), questions);
        if (questions)
            QCOMPARE(asked.first(), QStringLiteral("当前收据还没有保存，确定要退出吗？"));
    }

    // The desktop finds the program's entry and icon by what its windows say.
    void desktopKnowsTheWindow()
    {
        ScratchDir dir;
        Startup::prepareApplication(*qApp);
        TOrderForm::identifyToDesktop();
        const QString entry =
            QStringLiteral(MTRFEE_PACKAGING_DIR "/") + QGuiApplication::desktopFileName() + QStringLiteral(".desktop");
        QVERIFY2(QFile::exists(entry), qPrintable(entry));
        QSettings desktop(entry, QSettings::IniFormat);
        desktop.beginGroup(QStringLiteral("Desktop Entry"));
        // The class of the program's X11 windows is the application's name.
        QCOMPARE(desktop.value(QStringLiteral("StartupWMClass")).toString(), QCoreApplication::applicationName());
        QCOMPARE(desktop.value(QStringLiteral("Icon")).toString(), QStringLiteral("mtrfee"));
        TOrderForm form;
        for (const QIcon &icon : {QApplication::windowIcon(), form.windowIcon()}) {
            QVERIFY(!icon.isNull());
            QCOMPARE(icon.pixmap(QSize(256, 256)).size(), QSize(256, 256));
        }
    }

    // Qt's own buttons (in boxes the program does not word itself) read in
    // Chinese once the program's start has prepared the application.
    void standardButtonsInChinese()
    {
        const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!QFile::exists(dir + QStringLiteral("/qtbase_zh_CN.qm")))
            QSKIP("Qt's translations (qt6-translations-l10n) are not installed here");
        Startup::prepareApplication(*qApp);
        QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), QStringLiteral("确定吗？"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
        QVERIFY2(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")),
                 qPrintable(box.button(QMessageBox::Yes)->text()));
        QVERIFY(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
        QVERIFY(box.button(QMessageBox::Ok)->text().startsWith(QStringLiteral("确定")));
        QVERIFY(box.button(QMessageBox::Cancel)->text().startsWith(QStringLiteral("取消")));
    }
};

int main(int argc, char *argv[])
{
    // Under the offscreen platform the screen is what the program sees of
    // 1366×768 at 125 % text: 1093×614, smaller than the window's first size.
    QTemporaryDir dir;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && dir.isValid()) {
        const QString config = dir.filePath(QStringLiteral("screen.json"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": false,
                    "screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1093, "height": 614,
                                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        f.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    }
    QApplication app(argc, argv);
    MainWindowTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_mainwindow.moc"
