#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A port on loopback that passes each connection on to a PostgreSQL server's
// socket, reading the server's side message by message. Once armed, it ends
// the connection it serves right after the server has answered a number of
// statements inside a transaction: to the client, the server went away
// between two statements of one transaction.
class CuttingProxy {
  public:
    explicit CuttingProxy(const QString& server_socket);
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    int Port() const { return port_; }
    // Ends the connection after `statements` more answers inside a transaction.
    void CutAfter(int statements) { remaining_ = statements; }
    bool HasCut() const { return cut_; }

  private:
    void Accept();
    void Serve(int client);

    QString server_socket_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> remaining_{-1};
    std::atomic<bool> cut_{false};
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
};
