/*
 * Splits the arguments into options and name filters, hands the options to the harness, and exits
 * with runAll's code, or 2 for an option without a value.
 */
#include "benchcommon.h"

#include <QApplication>
#include <QHash>
#include <QStringList>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Uses the offscreen platform unless one is already set, so the benches run without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // "--name VALUE" are options; every other argument filters the cases.
    QStringList filters;
    QHash<QString, QString> options;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (!args[i].startsWith(QLatin1String("--"))) {
            filters << args[i];
            continue;
        }
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "bench: %s needs a value\n", qPrintable(args[i]));
            return 2;
        }
        options.insert(args[i], args[i + 1]);
        ++i;
    }
    Bench::setOptions(options);
    return Bench::runAll(filters);
}
