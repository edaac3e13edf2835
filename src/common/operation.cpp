/*
 * Runs an action and turns an AppError or any standard exception it throws into an error dialog,
 * so the caller carries on.
 */
#include "common/operation.h"

#include "common/apperror.h"
#include "common/dialogs.h"

#include <QString>

void Operation::run(const std::function<void()> &action)
{
    try {
        // An empty function does nothing and shows no dialog.
        if (action)
            action();
    } catch (const AppError &e) {
        Dialogs::error(e.message(), e.detail());
    } catch (const std::exception &e) {
        Dialogs::error(QString::fromUtf8(e.what()));
    }
}
