// The Qt back-end's single-instance check: a QLocalServer under the per-user name (in the user's
// runtime directory when there is one), reachable by the user only. A later start connects,
// sends "raise" and waits briefly for "ok"; the first instance brings itself forward on its
// loop.
#include <QByteArray>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QString>
#include <memory>

#include "platform/SingleInstance.h"

namespace platform {

namespace {

constexpr int kConnectTimeoutMs = 500;
constexpr int kReplyTimeoutMs = 2000;

struct Claim {
    std::unique_ptr<QLocalServer> server;
    std::function<void()> activate;
};

Claim& TheClaim() {
    static Claim claim;
    return claim;
}

QString ServerName(std::u16string_view windowClass) {
    QString name = QString::fromStdString(SingleInstanceName(windowClass));
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) {
        return QDir(runtime).filePath(name);
    }
    return name;
}

void Serve(QLocalSocket* peer) {
    QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer] {
        if (!peer->canReadLine()) {
            if (peer->bytesAvailable() > 64) {
                peer->abort();  // not one of ours
            }
            return;
        }
        QByteArray line = peer->readLine(64).trimmed();
        if (line == "raise") {
            if (auto& activate = TheClaim().activate) {
                activate();
            }
            peer->write("ok\n");
            peer->flush();
        }
        peer->disconnectFromServer();
    });
}

}  // namespace

bool ClaimSingleInstance(std::u16string_view windowClass, std::function<void()> activate) {
    QString name = ServerName(windowClass);
    {
        QLocalSocket first;
        first.connectToServer(name);
        if (first.waitForConnected(kConnectTimeoutMs)) {
            first.write("raise\n");
            first.waitForBytesWritten(kConnectTimeoutMs);
            first.waitForReadyRead(kReplyTimeoutMs);  // told so, or it is busy: it runs either way
            return false;
        }
    }
    Claim& claim = TheClaim();
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name);  // a socket left by a program that ended without releasing
    if (!server->listen(name)) {
        return true;
    }
    QLocalServer* raw = server.get();
    QObject::connect(raw, &QLocalServer::newConnection, raw, [raw] {
        while (QLocalSocket* peer = raw->nextPendingConnection()) {
            Serve(peer);
        }
    });
    claim.server = std::move(server);
    claim.activate = std::move(activate);
    return true;
}

void ReleaseSingleInstance() {
    Claim& claim = TheClaim();
    if (claim.server) {
        claim.server->close();
        claim.server.reset();
    }
    claim.activate = nullptr;
}

}  // namespace platform
