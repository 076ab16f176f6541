// The program: the Qt application object, the command line, then the system's entry point. The
// window system is ended before the QApplication goes.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "platform/Documents.h"
#include "platform/Window.h"
#include "ui/ApplicationShell.h"

namespace {

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: lirnato [--documents DIR] [--connect HOST:PORT --ticket TICKET]\n");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments();
    QByteArray connectAddress;
    QByteArray ticket;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (option == QStringLiteral("--documents") && hasValue) {
            platform::SetDocumentsFolder(QDir(arguments[++i]).absolutePath().toStdString());
        } else if (option == QStringLiteral("--connect") && hasValue) {
            connectAddress = arguments[++i].toLatin1();
        } else if (option == QStringLiteral("--ticket") && hasValue) {
            ticket = arguments[++i].toLatin1();
        } else {
            PrintUsage();
            return 2;
        }
    }
    if (connectAddress.isEmpty() != ticket.isEmpty()) {
        PrintUsage();
        return 2;
    }
    if (!connectAddress.isEmpty()) {
        // Once the loop runs, the session is made as the login's success would make it.
        QTimer::singleShot(0, [connectAddress, ticket] {
            if (!StartDataSession(connectAddress.constData(), ticket.constData())) {
                std::fprintf(stderr, "lirnato: no data-server session with %s\n",
                             connectAddress.constData());
            }
        });
    }
    const int code = LirnatoMain();
    platform::ShutdownWindowSystem();
    return code;
}
