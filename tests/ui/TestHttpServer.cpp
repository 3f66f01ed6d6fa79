/*
 * A local HTTP server for tests. `Serve` sets a body and status for each path. Each connection's
 * request is collected until its headers end, and its path is recorded. The server then answers
 * with the served file, or a 404 for an unknown path, and closes the connection. `Hold(true)`
 * keeps answers back until `Hold(false)` sends them in the order the requests came.
 */
#include "TestHttpServer.h"

#include <QTcpSocket>
#include <stdexcept>

namespace pelto::ui::test {

TestHttpServer::TestHttpServer() {
  // Listens on a free port of the loopback address; `BaseUrl` reads that port back.
  if (!server_.listen(QHostAddress::LocalHost)) throw std::runtime_error("cannot listen");
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      socket->setParent(this);
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

std::string TestHttpServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/downloads/";
}

void TestHttpServer::Serve(const std::string& path, std::string body, int status) {
  files_[path] = {status, std::move(body)};
}

void TestHttpServer::Hold(bool hold) {
  hold_ = hold;
  if (hold) return;
  auto held = std::move(held_);
  held_.clear();
  for (auto& [socket, path] : held) Answer(socket, path);
}

void TestHttpServer::Read(QTcpSocket* socket) {
  // A request can come in several reads, so the bytes so far are kept on the socket until a blank
  // line ends the headers; any body is ignored.
  QByteArray request = socket->property("request").toByteArray() + socket->readAll();
  socket->setProperty("request", request);
  if (!request.contains("\r\n\r\n")) return;
  socket->setProperty("request", QByteArray());
  // "GET /downloads/pelto.version HTTP/1.1"
  const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
  // The path is the request line's second word; a line without one records an empty path.
  const std::string path = words.size() > 1 ? words[1].toStdString() : "";
  requests_.push_back(path);
  if (hold_)
    held_.emplace_back(socket, path);
  else
    Answer(socket, path);
}

void TestHttpServer::Answer(QTcpSocket* socket, const std::string& path) {
  const auto it = files_.find(path);
  const File file = it != files_.end() ? it->second : File{404, "no such file"};
  // Statuses other than 200 and 404 all get the reason "Error".
  const char* reason = file.Status == 200 ? "OK" : file.Status == 404 ? "Not Found" : "Error";
  const std::string head = "HTTP/1.1 " + std::to_string(file.Status) + " " + reason +
                           "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                           std::to_string(file.Body.size()) + "\r\nConnection: close\r\n\r\n";
  socket->write(head.data(), static_cast<qint64>(head.size()));
  socket->write(file.Body.data(), static_cast<qint64>(file.Body.size()));
  socket->disconnectFromHost();
}

}  // namespace pelto::ui::test
