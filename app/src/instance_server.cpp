// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance_server.h"

#include "zelvano/platform/instance_channel.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace zelvano::app {
namespace {

constexpr qint64 kLongestRequest = 256;
constexpr int kRequestTimeoutMs = 2000;

} // namespace

InstanceServer::InstanceServer(const std::filesystem::path& socket, std::function<QString(const QString&)> handle,
                               QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), handle_(std::move(handle)) {
    const QString path = QString::fromStdString(socket.string());
    // Only the holder of the single-instance lock gets here, so a socket left there is a
    // crashed copy's.
    QLocalServer::removeServer(path);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(path);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::Accept);
}

bool InstanceServer::Listening() const {
    return server_->isListening();
}

void InstanceServer::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!platform::PeerIsSameUser(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            continue;
        }
        // A client that never finishes its line is dropped.
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        if (socket->bytesAvailable() > 0)
            Read(socket);
    }
}

void InstanceServer::Read(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kLongestRequest)
            socket->abort();
        return;
    }
    const QString request = QString::fromUtf8(socket->readLine(kLongestRequest + 1)).trimmed();
    const QString reply = handle_(request);
    socket->write((reply + QLatin1Char('\n')).toUtf8());
    socket->disconnectFromServer();
}

} // namespace zelvano::app
