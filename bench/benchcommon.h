#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// A tiny benchmark harness: each case registers itself with a name; the
// program runs the cases whose name contains one of the arguments (all
// without arguments, except the long cases registered as named-only) and
// prints one figure a line, "name: <median> ms".
namespace Bench {

struct Case
{
    QString name;
    std::function<void()> run;
    bool namedOnly = false;   // runs only when an argument names it
};

std::vector<Case> &registry();

struct Register
{
    Register(const QString &name, std::function<void()> run, bool namedOnly = false);
};

// Times `work` `repeats` times (with `setup` before each, untimed) and
// returns the median in milliseconds.
double medianMs(int repeats, const std::function<void()> &work,
                const std::function<void()> &setup = {});

void report(const QString &name, double ms);
// A figure in another unit: "name: <value> <unit>".
void reportValue(const QString &name, double value, const char *unit);

// A case found a wrong result (a count, a check): said on stderr, and
// the program ends nonzero once the cases have run, so that no figure
// stands for work that did not happen.
void fail(const QString &what);
bool failed();

// The value of an option "--name VALUE" given to the program (taken out of
// the name filters); empty when not given.
QString option(const QString &name);
void setOptions(const QHash<QString, QString> &options);

// Runs the wanted cases; 1 when one of them failed, else 0.
int runAll(const QStringList &filters);

} // namespace Bench
