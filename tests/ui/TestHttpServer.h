#pragma once
// A plain HTTP server on the loopback address for the update check's tests:
// each path answers with a status and a body; everything else is 404. It
// runs on the test's own event loop, so a test that waits with
// QTest::qWaitFor lets it answer. Answers can be held back to show that the
// window does not wait for them.

#include <QObject>
#include <QTcpServer>
#include <map>
#include <string>
#include <vector>

class QTcpSocket;

namespace pelto::ui::test {

class TestHttpServer : public QObject {
  Q_OBJECT

 public:
  TestHttpServer();

  // http://127.0.0.1:PORT/downloads/
  std::string BaseUrl() const;
  void Serve(const std::string& path, std::string body, int status = 200);
  void Clear() { files_.clear(); }
  // The paths asked for, in order.
  const std::vector<std::string>& Requests() const { return requests_; }
  void ClearRequests() { requests_.clear(); }
  // While held, requests are taken but not answered.
  void Hold(bool hold);

 private:
  struct File {
    int Status;
    std::string Body;
  };
  void Read(QTcpSocket* socket);
  void Answer(QTcpSocket* socket, const std::string& path);

  QTcpServer server_;
  std::map<std::string, File> files_;
  std::vector<std::string> requests_;
  bool hold_ = false;
  std::vector<std::pair<QTcpSocket*, std::string>> held_;
};

}  // namespace pelto::ui::test
