// A small HTTP server on 127.0.0.1 for the web pane's tests, run by the test's own event loop:
// GET answers from a table of routes (path with query), each with its status, type, body, delay,
// redirect target, or a body streamed until the client goes (for the size limit). Unknown paths
// get 404. It counts what it sent of streamed bodies and whether the client hung up first.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>

namespace webtest {

class WebTestServer {
public:
    struct Route {
        int status = 200;
        QByteArray type = "text/html";
        QByteArray body;
        int delayMs = 0;
        QByteArray location;  // for a redirect
        // Streamed: the body is this many bytes of "x" sent in pieces (Content-Length only when
        // announce is set), or as long as the client reads when 0 and announce is unset.
        bool streamed = false;
        qint64 streamBytes = 0;
        bool announce = false;
    };

    static Route Answer(int status, QByteArray type, QByteArray body, int delayMs = 0,
                        QByteArray location = {}) {
        Route route;
        route.status = status;
        route.type = std::move(type);
        route.body = std::move(body);
        route.delayMs = delayMs;
        route.location = std::move(location);
        return route;
    }

    static Route Stream(qint64 bytes, bool announce) {
        Route route;
        route.streamed = true;
        route.streamBytes = bytes;
        route.announce = announce;
        return route;
    }

    WebTestServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { Read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString Url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }

    std::map<QByteArray, Route> routes;
    // Of the streamed bodies: the bytes written, and whether the client closed before the end.
    qint64 streamedBytes = 0;
    bool clientHungUp = false;
    int requests = 0;

private:
    static constexpr qint64 kPiece = 64 * 1024;
    // An unannounced stream ends here at the latest, so that a pane that never stops reading
    // fails its test instead of hanging it.
    static constexpr qint64 kStreamCap = 64 * 1024 * 1024;

    void Read(QTcpSocket* socket) {
        QByteArray& request = pending_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) {
            return;
        }
        ++requests;
        const QByteArray path = request.split(' ').value(1);
        pending_.erase(socket);
        Route route;
        if (auto it = routes.find(path); it != routes.end()) {
            route = it->second;
        } else {
            route.status = 404;
            route.body = "<html><body>Not found</body></html>";
        }
        QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(route.delayMs, socket, [this, target, route] {
            if (!target) {
                return;
            }
            QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\n";
            head += "Content-Type: " + route.type + "\r\n";
            if (!route.location.isEmpty()) {
                head += "Location: " + route.location + "\r\n";
            }
            if (!route.streamed) {
                head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
            } else if (route.announce) {
                head += "Content-Length: " + QByteArray::number(route.streamBytes) + "\r\n";
            }
            head += "Connection: close\r\n\r\n";
            target->write(head);
            if (route.streamed) {
                Stream(target, route.streamBytes > 0 ? route.streamBytes : kStreamCap);
                return;
            }
            target->write(route.body);
            target->disconnectFromHost();
        });
    }

    // Sends a piece, and the next each time the last has gone out, until total or the client
    // hangs up.
    void Stream(QTcpSocket* socket, qint64 total) {
        streamedBytes = 0;
        clientHungUp = false;
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, total](qint64) {
            if (socket->bytesToWrite() == 0) {
                QTimer::singleShot(1, socket, [this, socket, total] { SendPiece(socket, total); });
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket,
                         [this, total] { clientHungUp = streamedBytes < total; });
        SendPiece(socket, total);
    }

    void SendPiece(QTcpSocket* socket, qint64 total) {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            return;
        }
        if (streamedBytes >= total) {
            socket->disconnectFromHost();
            return;
        }
        const qint64 piece = std::min(kPiece, total - streamedBytes);
        streamedBytes += socket->write(QByteArray(static_cast<qsizetype>(piece), 'x'));
    }

    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> pending_;
};

// Handles events until the condition holds or a generous while has passed.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10'000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Handles events for a while.
inline void Settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

}  // namespace webtest
