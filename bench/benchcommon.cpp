/*
 * Holds the harness's shared state: the registry that static Register objects fill before main,
 * the options set once from the command line, and a failure flag that fail sets and runAll turns
 * into the exit code.
 */
#include "benchcommon.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace Bench {

std::vector<Case> &registry()
{
    // A function-local static is built on first use, so registrations from other files' static
    // initializers find it ready whatever order those initializers run in.
    static std::vector<Case> cases;
    return cases;
}

Register::Register(const QString &name, std::function<void()> run, bool namedOnly)
{
    registry().push_back({name, std::move(run), namedOnly});
}

double medianMs(int repeats, const std::function<void()> &work, const std::function<void()> &setup)
{
    std::vector<double> times;
    times.reserve(size_t(repeats));
    for (int i = 0; i < repeats; ++i) {
        if (setup)
            setup();
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    // Odd counts take the middle time, even counts average the two middle ones: times of 1, 2, 4
    // and 9 ms give 3 ms.
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

void report(const QString &name, double ms)
{
    std::printf("%s: %.3f ms\n", name.toUtf8().constData(), ms);
    std::fflush(stdout);
}

void reportValue(const QString &name, double value, const char *unit)
{
    std::printf("%s: %.1f %s\n", name.toUtf8().constData(), value, unit);
    std::fflush(stdout);
}

namespace {
bool anyFailure = false;
QHash<QString, QString> &options()
{
    static QHash<QString, QString> o;
    return o;
}
} // namespace

void fail(const QString &what)
{
    anyFailure = true;
    std::fprintf(stderr, "bench: FAILED: %s\n", what.toUtf8().constData());
    std::fflush(stderr);
}

bool failed()
{
    return anyFailure;
}

QString option(const QString &name)
{
    return options().value(name);
}

void setOptions(const QHash<QString, QString> &o)
{
    options() = o;
}

int runAll(const QStringList &filters)
{
    for (const Case &c : registry()) {
        // Any filter contained in the name selects the case, named-only or not.
        bool wanted = filters.isEmpty() && !c.namedOnly;
        for (const QString &f : filters)
            wanted = wanted || c.name.contains(f);
        if (wanted)
            c.run();
    }
    return anyFailure ? 1 : 0;
}

} // namespace Bench
