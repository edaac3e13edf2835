// The entry screen at typing speed: one key press through the whole
// cascade of change handlers, and the household picker's search.
#include "benchcommon.h"
#include "benchdb.h"

#include "settings/global.h"
#include "data/demodm.h"
#include "entry/entryfield.h"
#include "entry/entrytab.h"
#include "common/zozudexcombobox.h"
#include "text/keyfilter.h"
#include "controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <cstdio>
#include <memory>

namespace {

// sendEvent delivers both events synchronously, so every handler the press sets off has finished
// before this returns, and the timing covers the whole cascade.
void sendKey(QWidget *w, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Members are initialised in declaration order: the database exists before the settings file is
// placed in its directory, and the tab is built last.
struct EntryScreen
{
    BenchDatabase db;
    TGlobal global{db.dir() + QStringLiteral("/mtrfee.ini")};
    std::unique_ptr<TEntryTab> tab;

    EntryScreen()
    {
        global.str_dj = QStringLiteral("0.5");
        global.str_djs = QStringLiteral("2");
        tab = std::make_unique<TEntryTab>();
        tab->resize(921, 660);
        // The tab is shown, made active and given a pass of the event loop before any field is
        // set, so later setFocus calls land on a visible widget in the active window.
        tab->show();
        QApplication::setActiveWindow(tab.get());
        QApplication::processEvents();
        QWidget *f = tab.get();
        // The two settings strings are passed first; the last three values are left empty.
        tab->resetFields({global.str_dj, global.str_djs, std::nullopt, std::nullopt, std::nullopt});
        control<TEntryField>(f, "Edit22")->setFieldText(QStringLiteral("100"));
        control<TEntryField>(f, "Edit8")->setFieldText(QStringLiteral("2.25"));
        control<TEntryField>(f, "Edit37")->setFieldText(QStringLiteral("100"));
    }
};

// A digit typed at the end of this month's reading: Edit21 → Edit27 →
// Edit29 → Edit35 (twice) → Edit9, with the zero-fill checks on the way.
const Bench::Register keyInReading(QStringLiteral("entry-keypress-cascade"), [] {
    EntryScreen screen;
    TEntryField *reading = control<TEntryField>(screen.tab.get(), "Edit21");
    TEntryField *total = control<TEntryField>(screen.tab.get(), "Edit35");
    reading->setFocus(Qt::TabFocusReason);
    // Each sample starts from the two-digit reading "15" with the cursor at the end, so one typed
    // digit makes it three characters.
    reading->setFieldText(QStringLiteral("15"));
    reading->end(false);
    int typed = 0;
    const double ms = Bench::medianMs(
        2001,
        [&] { sendKey(reading, Qt::Key_0 + typed % 10, QString::number(typed % 10)); },
        [&] {
            // Between samples the count advances and the reading goes back to "15" with the cursor
            // at the end.
            ++typed;
            reading->setFieldText(QStringLiteral("15"));
            reading->end(false);
        });
    // This only warns on stderr; the figure is still reported.
    if (reading->text().size() != 3 || total->text().isEmpty())
        std::fprintf(stderr, "bench: the cascade did not run (%s)\n", qPrintable(total->text()));
    Bench::report(QStringLiteral("entry-keypress-cascade"), ms);
});

// Enter in the household picker over 100,000 households, until the list
// shows under the field.
const Bench::Register pickerSearch(QStringLiteral("entry-picker-search-100k"), [] {
    // The offscreen platform warns at every pop-up that it cannot grab the
    // keyboard; keep the figures readable.
    static QtMessageHandler previous = nullptr;
    // A captureless lambda cannot capture, so it reaches the earlier handler through the static.
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (!text.startsWith(QLatin1String("This plugin does not support")) && previous)
            previous(type, context, text);
    });
    EntryScreen screen;
    screen.db.addHouseholds(100000);
    // The households are added after the screen is built, so the picker lists are reopened to pick
    // up the 100,000 rows.
    screen.tab->ReopenPickerLists();
    TZozudExComboBox *picker = control<TZozudExComboBox>(screen.tab.get(), "edit41");
    picker->setFocus(Qt::TabFocusReason);
    const struct
    {
        const char *label;
        QString text;
    } cases[] = {
        {"initials", QStringLiteral("bcd")},
        {"one letter", QStringLiteral("q")},
        {"name", QStringLiteral("住户4711")},
        {"number", QStringLiteral("57-1")},
        {"all (empty)", QString()},
        {"no match", QStringLiteral("none")},
    };
    for (const auto &c : cases) {
        int rows = 0;
        const double ms = Bench::medianMs(
            31,
            [&] {
                picker->setEditText(c.text);
                sendKey(picker, Qt::Key_Return, QStringLiteral("\r"));
            },
            [&] {
                // Closing the pop-up, restoring focus and processing events makes each Enter start
                // from a closed list.
                picker->hidePopup();
                picker->setFocus(Qt::TabFocusReason);
                QApplication::processEvents();
            });
        // The row count is read once, after all the samples, from ADOQuery2's model and goes into
        // the report label.
        rows = DemoDM().ADOQuery2.model()->rowCount();
        picker->hidePopup();
        Bench::report(QStringLiteral("entry-picker-search-100k (%1, %2 rows shown)").arg(QLatin1String(c.label)).arg(rows),
                      ms);
    }
    // Restores the earlier handler so later benchmarks log as before.
    qInstallMessageHandler(previous);
});

} // namespace
