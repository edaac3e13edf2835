// Runs the program's start-up as the installed executable does, from the
// folder it is copied into (an installation's usr/bin): the program folder is
// decided and readied, the operator logs in through the login dialog, a
// receipt is previewed and saved, and the window closes. installed_layout.sh
// copies this beside the extracted package's executable, runs it as an
// ordinary user and checks the files it leaves.
#include "settings/global.h"
#include "app/orderform.h"
#include "app/startup.h"
#include "common/apppaths.h"
#include "data/demodm.h"
#include "entry/currentreceipts.h"
#include "entry/entryfield.h"
#include "entry/entrytab.h"
#include "common/zozudexcombobox.h"
#include "login/formdl.h"
#include "print/receiptpreview.h"
#include "print/receiptprint.h"
#include "sheet/spreadsheetengine.h"
#include "recordingdialogs.h"
#include "controls.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// QtTest runs the slots in declaration order; the first readies the program folder, which the
// second then uses for the database, settings and preview.
class InstallCheck : public QObject
{
    Q_OBJECT

private slots:
    void programFolderIsTheUsersDataFolder()
    {
        // QTEST_MAIN created a QApplication here, so the cast holds.
        Startup::prepareApplication(*static_cast<QApplication *>(QCoreApplication::instance()));
        // Set before prepareProgramDir, whose folder is then checked to end in this name.
        AppPaths::setExecutableName(QStringLiteral("mtrfee"));
        RecordingDialogs dialogs;
        QVERIFY(AppPaths::prepareProgramDir());
        // Readying the folder must raise no message at all.
        QCOMPARE(dialogs.texts(), QStringList());
        const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
        // The expected folder is derived from XDG_DATA_HOME, so the calling script must set it.
        QVERIFY2(!xdg.isEmpty(), "run with XDG_DATA_HOME set");
        QCOMPARE(AppPaths::programDir(), QDir::cleanPath(xdg + QStringLiteral("/mtrfee")));
        QVERIFY(QFileInfo(AppPaths::inProgramDir(kTemplateFileName)).isFile());
        QCOMPARE(TGlobal::defaultPath(), AppPaths::inProgramDir(QStringLiteral("mtrfee.ini")));
        // Help is looked up relative to the executable's folder; canonical paths make the ../ form
        // and links compare equal.
        QCOMPARE(QFileInfo(AppPaths::helpDocumentPath()).canonicalFilePath(),
                 QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/mtrfee/help/index.html"))
                     .canonicalFilePath());
    }

    void loginPreviewAndSave()
    {
        SpreadsheetEngine::startInBackground();
        RecordingDialogs dialogs;
        {
            TGlobal global;
            TDemoDM demoDM;
            TOrderForm window;
            // Parented to the window and registered with setFormdl, so start-up shows this
            // instance; it is unregistered again before being destroyed.
            TFormdl formdl(&window);
            setFormdl(&formdl);

            // The operator logs in as the new database's employee.
            QTimer login;
            login.setInterval(50);
            // Polling is needed because the dialog appears only when the window's start-up reaches
            // it; the timer stops at the first visible tick so the login runs once.
            connect(&login, &QTimer::timeout, &formdl, [&] {
                if (!formdl.isVisible())
                    return;
                login.stop();
                control<QComboBox>(&formdl, "ComboBox1")->setEditText(QStringLiteral("admin"));
                control<QLineEdit>(&formdl, "Edit1")->setText(QStringLiteral("888888"));
                QTest::mouseClick(control<QPushButton>(&formdl, "BitBtn1"), Qt::LeftButton);
            });
            login.start();
            window.show();
            // Start-up can be slow, so up to a minute is allowed.
            QTRY_VERIFY_WITH_TIMEOUT(window.startupDone(), 60000);
            // Every recorded message must be a choice; any other kind fails the check and prints
            // all texts joined.
            QVERIFY2(dialogs.count() == dialogs.texts(Dialogs::Kind::Choice).size(), qPrintable(dialogs.texts().join(QLatin1Char('|'))));

            QWidget *f = window.entryTab();
            global.str_dj = QStringLiteral("0.5");
            control<TEntryField>(f, "Edit28")->setFieldText(QStringLiteral("0.5"));
            control<TEntryField>(f, "Edit33")->setFieldText(QStringLiteral("2"));
            control<TZozudExComboBox>(f, "edit41")->setEditText(QStringLiteral("安装户"));
            control<TEntryField>(f, "Edit20")->setFieldText(QStringLiteral("9-101"));
            control<TEntryField>(f, "Edit21")->setFieldText(QStringLiteral("150"));
            control<TEntryField>(f, "Edit22")->setFieldText(QStringLiteral("100"));
            control<TEntryField>(f, "Edit30")->setFieldText(QStringLiteral("35"));
            control<TEntryField>(f, "Edit31")->setFieldText(QStringLiteral("20"));
            control<TEntryField>(f, "Edit37")->setFieldText(QStringLiteral("100"));
            control<QComboBox>(f, "cbskr")->setEditText(QStringLiteral("收款员"));

            // Preview: the filled copy in the data folder, shown in the window.
            window.previewReceipt();
            QVERIFY2(dialogs.count() == dialogs.texts(Dialogs::Kind::Choice).size(), qPrintable(dialogs.texts().join(QLatin1Char('|'))));
            QVERIFY(window.receiptPrinting()->previewWindow());
            QVERIFY(QFileInfo(AppPaths::inProgramDir(kPreviewFileName)).isFile());

            // Save.
            dialogs.pick(0);   // the desk payment: 现金
            window.currentReceipts()->SpeedButton1Click();
            QVERIFY2(dialogs.count() == dialogs.texts(Dialogs::Kind::Choice).size(), qPrintable(dialogs.texts().join(QLatin1Char('|'))));
            // Exactly one receipt with the new name shows the save wrote a single row.
            QCOMPARE(DemoDM().qcx.count(QStringLiteral("select count(*) as expr1001 from P_ORDERD where bhmc= :n"),
                                        {{"n", QStringLiteral("安装户")}}),
                     qint64(1));

            window.receiptPrinting()->closePreview();
            window.close();
            setFormdl(nullptr);
        } // the settings file is written here
        QVERIFY2(dialogs.count() == dialogs.texts(Dialogs::Kind::Choice).size(), qPrintable(dialogs.texts().join(QLatin1Char('|'))));
        // The settings file must exist in the program folder once the objects above are gone.
        QVERIFY(QFileInfo(AppPaths::inProgramDir(QStringLiteral("mtrfee.ini"))).isFile());
        SpreadsheetEngine::shutdown();
    }
};

QTEST_MAIN(InstallCheck)
#include "installcheck.moc"
