/*
 * Builds the main window's setting in dependency order (today, settings, database, data module,
 * window) and tears it down in reverse.
 */
#include "mainwindowfixture.h"

#include "testdatabase.h"
#include "text/datetext.h"

MainWindowFixture::MainWindowFixture(QDate today, const std::function<void(TGlobal &)> &settings)
    : server(TestDatabase::serverTemplate())
{
    // Set first, so that the settings, the database and the form's start all see it.
    DateText::setToday(today);
    global = std::make_unique<TGlobal>(dir.file(QStringLiteral("mtrfee.ini")));
    if (settings)
        settings(*global);
    // When the server fixture holds no database name, TestDatabase::putNewDatabase supplies the
    // database instead.
    if (server.name().isEmpty())
        TestDatabase::putNewDatabase();
    dm = std::make_unique<TDemoDM>();
    window = std::make_unique<TOrderForm>();
    window->FormShow();   // no login dialog in tests: it opens the database and fills the form
}

MainWindowFixture::~MainWindowFixture()
{
    // The window goes before the data module and settings it uses, and today is reset last.
    window.reset();
    dm.reset();
    global.reset();
    DateText::setToday(QDate());
}
