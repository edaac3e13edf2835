#include "data/dataevents.h"

TDataEvents &DataEvents()
{
    // A function-local static, built on the first call and shared by every later one.
    static TDataEvents events;
    return events;
}
