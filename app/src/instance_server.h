// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The running copy's end of the instance channel: listens on the socket beside the
// single-instance lock and answers one request line per connection.
//   "action NAME"  runs a hot-key action           -> "ok" or "unknown"
//   "start"        a plain second start            -> "shown" when this copy showed its
//                                                     window, else "running"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace zelvano::app {

class InstanceServer : public QObject {
    Q_OBJECT
public:
    // `handle` gets the request line and returns the reply line.
    InstanceServer(const std::filesystem::path& socket, std::function<QString(const QString&)> handle,
                   QObject* parent = nullptr);

    bool Listening() const;

private:
    void Accept();
    void Read(QLocalSocket* socket);

    QLocalServer* server_;
    std::function<QString(const QString&)> handle_;
};

} // namespace zelvano::app
