#include "ErrorReport.h"

#include <exception>

#include "AppError.h"
#include "Dialogs.h"

QString ErrorReportText(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.') {
        return message + u'.';
    }
    return message;
}

bool RunCommand(Dialogs& dialogs, const std::function<void()>& command) {
    QString message;
    try {
        command();
        return true;
    } catch (const AppError& error) {
        message = error.Message();
    } catch (const std::exception& error) {
        message = QString::fromLocal8Bit(error.what());
    }
    // A note that the command waited is closed first: it would otherwise
    // stand over the message until OK.
    dialogs.EndWaiting();
    dialogs.ShowMessage(
        {kApplicationTitle, ErrorReportText(message), MessageIcon::Critical, false});
    return false;
}
