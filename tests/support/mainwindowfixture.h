#pragma once

#include "settings/global.h"
#include "app/orderform.h"
#include "data/demodm.h"
#include "recordingdialogs.h"
#include "scratchdir.h"
#include "testdatabase.h"

#include <QDate>
#include <functional>
#include <memory>

// The main window as a clerk finds it after logging in, on a fresh program
// folder: its own settings file, a new database that FormShow opens through
// the data module (on the PostgreSQL run a database of its own on the test
// server, support/testdatabase.h), and every box recorded. While the fixture lives the
// program's today is `today`; `settings` runs before the window is made,
// for what its start reads (unit prices, direct printing, ...).
struct MainWindowFixture
{
    explicit MainWindowFixture(QDate today, const std::function<void(TGlobal &)> &settings = {});
    ~MainWindowFixture();
    MainWindowFixture(const MainWindowFixture &) = delete;
    MainWindowFixture &operator=(const MainWindowFixture &) = delete;

    ScratchDir dir;
    ServerDatabase server;
    std::unique_ptr<TGlobal> global;
    std::unique_ptr<TDemoDM> dm;
    RecordingDialogs dialogs;   // installed before the window is made, gone after it
    std::unique_ptr<TOrderForm> window;
};
