// The update checker against a small HTTP server on 127.0.0.1 that the test runs itself.
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <array>
#include <map>

#include "AppFixture.h"
#include "app/UpdateForm.h"
#include "platform/IniFile.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

// Answers each request by its path with a fixed status and body, then closes the connection.
class LocalServer : public QObject {
 public:
  // One canned reply. A default-constructed Answer is a 200 with an empty body.
  struct Answer {
    int status = 200;
    QByteArray body;
  };

  // listen() is given no port, so the system picks a free one and url() reads it back afterwards.
  // Each accepted socket is parented to this object, so it lives until the server does, and every
  // readyRead on it goes to serve(). The while loop drains every connection queued by one
  // newConnection signal.
  LocalServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
      }
    });
  }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  std::map<QString, Answer> answers;
  QStringList requests;

 private:
  // A request can arrive over several readyRead calls, so bytes are gathered per socket until the
  // blank line that ends the headers. Only the request line is parsed, and any request body is
  // ignored. For "GET /ok HTTP/1.1", the method is "GET" and the path is "/ok". value() yields an
  // empty array when the line has fewer parts. A path with no entry in answers gets 404 "missing",
  // which is how tests reach the not-found case without registering it.
  void serve(QTcpSocket* socket) {
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    if (!buffer.contains("\r\n\r\n")) return;
    const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
    buffer.clear();
    const QString method = QString::fromLatin1(first.value(0));
    const QString path = QString::fromLatin1(first.value(1));
    requests << method + ' ' + path;
    const auto found = answers.find(path);
    const Answer answer = found != answers.end() ? found->second : Answer{404, "missing"};
    // The reason phrase is always "Status", so the client can judge the reply by its numeric code
    // alone. A HEAD reply still carries the Content-Length of the body it leaves out.
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) +
                          " Status\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
                          "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    if (method != QLatin1String("HEAD")) response += answer.body;
    socket->write(response);
    // Each connection serves one request, matching the "Connection: close" header sent with it.
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  // Partial requests, keyed by socket, until their headers are complete.
  std::map<QTcpSocket*, QByteArray> pending_;
};

class UpdateFormTest : public AppTest {
 protected:
  // The ini folder must exist before the form writes its instruction file there. startProgram is
  // replaced so that nothing is launched. It records the requested program and reports success.
  void SetUp() override {
    AppTest::SetUp();
    appFolders() = deriveFolders(commonAppData, documents, QStringLiteral("Not Set"));
    QDir().mkpath(appFolders().IniFolder);
    form = std::make_unique<TUpdateForm>();
    form->startProgram = [this](const QString& program) {
      started << program;
      return true;
    };
  }
  void TearDown() override {
    // The form is destroyed while everything the base fixture set up is still in place.
    form.reset();
    AppTest::TearDown();
  }
  // A version file: FilePath and the five versions (program shown as "2.<n>").
  static QByteArray versionFile(const QString& filePath, const std::array<int, 5>& v,
                                bool withPaths = false) {
    QByteArray out = "[InternetFilePath]\nFilePath=" + filePath.toUtf8() + "\n";
    const char* sections[] = {"Program", "Help", "TemplDB", "OtherFiles", "NewFolders"};
    const char* keys[] = {"PRGv", "Help", "TemplDB", "Other", "NewFolders"};
    for (int i = 0; i < 5; ++i) {
      out += QByteArray("[") + sections[i] + "]\n";
      if (i == 0) out += "program=2." + QByteArray::number(v[0]) + "\n";
      out += QByteArray(keys[i]) + "=" + QByteArray::number(v[i]) + "\n";
      if (withPaths)
        out += "Path=https://updates.example.org/" + QByteArray(sections[i]) + ".cab\n";
    }
    return out;
  }
  void writeLocal(const QByteArray& contents) { writeFile(form->localVersionFile(), contents); }
  // "<missing>" tells an absent key apart from one written empty.
  QString instruction(const char* section, const char* key) const {
    return IniFile(form->instructionFile()).readString(section, key, "<missing>");
  }

  LocalServer server;
  std::unique_ptr<TUpdateForm> form;
  QStringList started;
};

TEST_F(UpdateFormTest, StatusTextsByHttpCode) {
  server.answers["/ok"] = {200, "x"};
  server.answers["/auth"] = {401, ""};
  server.answers["/error"] = {500, ""};
  server.answers["/teapot"] = {418, ""};
  const struct {
    const char* path;
    bool ok;
    const char* text;
  } cases[] = {
      {"/ok", true, "Connection to Update server ready"},
      {"/auth", false, "Not authorised. Assume page exists,\rbut can not check it."},
      {"/none", false, "Update file can not be found"},
      {"/error", false, "Internal server error."},
      {"/teapot", false, "Should not get here! It means there is\ra status code left unhandled."},
  };
  // "/none" has no registered answer, so the server's 404 produces the not-found text. 418 is a
  // code the form does not handle. The texts break lines with a lone carriage return.
  for (const auto& c : cases) {
    QString text;
    EXPECT_EQ(form->CheckServerStatus(server.url(c.path), &text), c.ok) << c.path;
    EXPECT_EQ(text, c.text) << c.path;
  }
}

TEST_F(UpdateFormTest, OnlySecureOrLoopbackLocationsAreUsed) {
  const struct {
    const char* location;
    const char* current;
    bool ok;
  } cases[] = {
      {"https://updates.example.org/v.ini", "", true},
      {"http://127.0.0.1:8080/v.ini", "", true},
      {"http://localhost/v.ini", "http://127.0.0.1/v.ini", true},
      {"http://updates.example.org/v.ini", "", false},
      {"http://127.0.0.1/v.ini", "https://updates.example.org/v.ini", false},
      {"ftp://updates.example.org/v.ini", "", false},
      {"file:///etc/passwd", "", false},
      {"None", "", false},
  };
  // A plain-http location passes only when it is loopback and the current location is empty or
  // loopback as well. A loopback location after an https one is refused, as are other schemes and
  // a non-URL like "None".
  for (const auto& c : cases)
    EXPECT_EQ(TUpdateForm::acceptableLocation(QUrl(c.location), QUrl(c.current)), c.ok)
        << c.location;
  QString text;
  // The location is refused before any connection is made, and the reason is reported in the text.
  EXPECT_FALSE(form->CheckServerStatus("http://updates.example.org/v.ini", &text));
  EXPECT_TRUE(text.startsWith("Refused")) << text.toStdString();
  EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdateFormTest, DownloadUnitsAtTheirThresholds) {
  const struct {
    qint64 size;
    const char* status;
    int maximum;
  } cases[] = {
      {1023, "Downloaded = 1023 bytes", 1023},
      {1024, "Downloaded = 1 Kilobytes", 1},
      {10485755, "Downloaded = 10240 Kilobytes", 10240},
      {10485756, "Downloaded = 10 Megabytes", 10},
  };
  // The status shows bytes below 1024, then kilobytes, then megabytes. The size pairs pin each
  // switch: 1023/1024 for kilobytes, and 10485755/10485756 for megabytes. The progress bar's
  // maximum is in the same unit as the status, for example 10240 kilobytes against 10 megabytes.
  for (const auto& c : cases) {
    const QString path = QStringLiteral("/file%1").arg(c.size);
    server.answers[path] = {200, QByteArray(c.size, 'q')};
    const QString file = dir.filePath(QStringLiteral("download%1").arg(c.size));
    ASSERT_TRUE(form->DownloadFile(server.url(path), file)) << c.size;
    EXPECT_EQ(QFileInfo(file).size(), c.size);
    EXPECT_EQ(form->StatusPanel->text(), c.status);
    EXPECT_EQ(form->ProgressBar->maximum(), c.maximum);
  }
  // A 404 download fails and leaves no partial file behind.
  EXPECT_FALSE(form->DownloadFile(server.url("/gone"), dir.filePath("gone")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone")));
}

TEST_F(UpdateFormTest, EqualVersionsNeedNothing) {
  const QString location = server.url("/versionws.ini");
  writeLocal(versionFile(location, {14, 3, 2, 5, 1}));
  server.answers["/versionws.ini"] = {200, versionFile(location, {14, 3, 2, 5, 1}, true)};
  // FormShow lists the local versions and checks the server. Section index 3 (OtherFiles) is
  // labelled "Report Files".
  form->FormShow();
  EXPECT_EQ(form->VersionsHereList->item(0)->text(), "Program      ---  2.14");
  EXPECT_EQ(form->VersionsHereList->item(3)->text(), "Report Files  ---  5");
  EXPECT_EQ(form->ConnectionStatusLabel->text(),
            "Connection Status: Connection to Update server ready");
  form->UpdateCheckBtnClick();
  EXPECT_EQ(form->UpdatesNeededList->count(), 0);
  EXPECT_FALSE(form->UpdateBtn->isEnabled());
  EXPECT_EQ(form->VersionsAvailableList->item(0)->text(), "Program      ---  2.14");
  // With nothing newer, every section is still written, marked "NO" with path "None". A
  // "localpath" key appears only for a section that needs an update, while "Title" is written
  // regardless.
  for (const char* section : {"Program", "Help", "TemplDB", "OtherFiles", "NewFolders"}) {
    EXPECT_EQ(instruction(section, "NeedUpdate"), "NO") << section;
    EXPECT_EQ(instruction(section, "path"), "None") << section;
  }
  EXPECT_EQ(instruction("Program", "localpath"), "<missing>");
  EXPECT_EQ(instruction("TemplDB", "Title"), "Template Database files");
}

TEST_F(UpdateFormTest, NewerPartsAreListedWrittenAndHandedToTheUpdater) {
  const QString location = server.url("/versionws.ini");
  // No help version here: it counts as 0.
  writeLocal(versionFile(location, {14, 3, 2, 5, 1}).replace("Help=3\n", ""));
  server.answers["/versionws.ini"] = {200, versionFile(location, {15, 3, 2, 5, 1}, true)};
  form->FormShow();
  EXPECT_EQ(form->VersionsHereList->item(1)->text(), "Help         ---  None");
  form->UpdateCheckBtnClick();
  ASSERT_EQ(form->UpdatesNeededList->count(), 2);
  EXPECT_EQ(form->UpdatesNeededList->item(0)->text(), "Quarnel Program files");
  EXPECT_EQ(form->UpdatesNeededList->item(1)->text(), "Quarnel Help files");
  EXPECT_TRUE(form->UpdateBtn->isEnabled());
  EXPECT_EQ(instruction("Program", "NeedUpdate"), "YES");
  EXPECT_EQ(instruction("Program", "path"), "https://updates.example.org/Program.cab");
  EXPECT_EQ(instruction("Program", "localpath"), appFolders().IniFolder);
  EXPECT_EQ(instruction("Program", "Version"), "15");
  EXPECT_EQ(instruction("TemplDB", "NeedUpdate"), "NO");

  // No updater installed: said so, and the program still closes.
  prompt.expect(PromptKind::Error, "The Version Update program could not be found!");
  form->UpdateQuarnelBtnClick();
  EXPECT_TRUE(form->HandedOver);
  EXPECT_TRUE(started.isEmpty());

  // The updater is located through the machine registry key. The script is given owner execute
  // permission so that it counts as a runnable program. CloseBtnClick clears HandedOver, and the
  // second hand-over starts the updater. It also records the instruction file, the local version
  // file and the program name under the key names as spelled.
  RegistryKey machine(RegistryRoot::LocalMachine, QString::fromLatin1(TUpdateForm::kUpdaterKey));
  const QString updater = dir.filePath("updater.sh");
  writeFile(updater, "#!/bin/sh\n");
  QFile(updater).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  machine.setValue("UpDaterPath", updater);
  form->CloseBtnClick();
  EXPECT_FALSE(form->HandedOver);
  form->UpdateQuarnelBtnClick();
  EXPECT_EQ(started, QStringList{updater});
  EXPECT_EQ(machine.value("UdaterINIPath").toString(), form->instructionFile());
  EXPECT_TRUE(QFileInfo::exists(machine.value("UdaterINIPath").toString()));
  EXPECT_EQ(machine.value("VersionINIPath").toString(), form->localVersionFile());
  EXPECT_EQ(machine.value("PrgName").toString(), "Quarnel");
}

TEST_F(UpdateFormTest, APlainHttpLocationFromTheServerIsRefused) {
  const QString location = server.url("/versionws.ini");
  writeLocal(versionFile(location, {14, 3, 2, 5, 1}));
  server.answers["/versionws.ini"] = {
      200, versionFile("http://updates.example.org/v.ini", {15, 3, 2, 5, 1}, true)};
  form->FormShow();
  form->UpdateCheckBtnClick();
  // Because the server's plain-http FilePath is refused, the local version file keeps its old
  // location and no update is offered.
  EXPECT_TRUE(form->ConnectionStatusLabel->text().contains("Refused"));
  EXPECT_EQ(IniFile(form->localVersionFile()).readString("InternetFilePath", "FilePath"), location);
  EXPECT_FALSE(form->UpdateBtn->isEnabled());
}

TEST_F(UpdateFormTest, AnInstructionThatCannotBeWrittenEndsTheCheckWithAnError) {
  const QString location = server.url("/versionws.ini");
  writeLocal(versionFile(location, {14, 3, 2, 5, 1}));
  // A secure path with a lone carriage return: no ini file can hold it.
  server.answers["/versionws.ini"] = {
      200, versionFile(location, {15, 3, 2, 5, 1}, true)
               .replace("Path=https://updates.example.org/Program.cab",
                        "Path=https://updates.example.org/Pro\rgram.cab")};
  form->FormShow();
  // The message ends with the native form of the instruction file's path, which the check below
  // reads back from the last shown prompt.
  prompt.expect(PromptKind::Error, "Error -- Can NOT write [Program] path into\r");
  form->UpdateCheckBtnClick();
  ASSERT_FALSE(prompt.shown().isEmpty());
  EXPECT_TRUE(prompt.shown().last().endsWith(QDir::toNativeSeparators(form->instructionFile())));
  EXPECT_FALSE(form->UpdateBtn->isEnabled());
  EXPECT_EQ(form->UpdatesNeededList->count(), 0);

  // A check that offered the update and then cannot write takes the offer back.
  server.answers["/versionws.ini"] = {200, versionFile(location, {15, 3, 2, 5, 1}, true)};
  form->UpdateCheckBtnClick();
  ASSERT_TRUE(form->UpdateBtn->isEnabled());
  // Each check lists afresh.
  EXPECT_EQ(form->UpdatesNeededList->count(), 1);
  // Five available entries show the list is rebuilt on each check rather than appended to. Only
  // Program is needed, since Help is 3 on both sides.
  EXPECT_EQ(form->VersionsAvailableList->count(), 5);
  QFile::remove(form->instructionFile());
  // With a directory in the instruction file's place, writing fails. That failure withdraws the
  // offer the previous check made.
  ASSERT_TRUE(QDir().mkpath(form->instructionFile()));  // a folder where the file would go
  prompt.expect(PromptKind::Error, "Error -- Can NOT write [Program]");
  form->UpdateCheckBtnClick();
  EXPECT_FALSE(form->UpdateBtn->isEnabled());
  EXPECT_EQ(form->UpdatesNeededList->count(), 0);
}

TEST_F(UpdateFormTest, MissingVersionFileOrLocation) {
  // Without a local version file, checking is disabled.
  prompt.expect(PromptKind::Error, "Error -- Can NOT find Version file");
  form->FormShow();
  EXPECT_FALSE(form->CheckBtn->isEnabled());

  // A server file without FilePath leaves "None", and the next showing cannot check.
  writeLocal("[Program]\nPRGv=1\n");
  prompt.expect(PromptKind::Error, "Error -- Can NOT Web Server Path");
  prompt.expect(PromptKind::Error, "Error -- Internet Connection: ");
  form->FormShow();
  EXPECT_FALSE(form->CheckBtn->isEnabled());
  EXPECT_EQ(form->VersionsHereList->item(4)->text(), "New Folders  ---  None");
}

TEST_F(UpdateFormTest, AServerErrorStopsTheCheck) {
  const QString location = server.url("/broken.ini");
  writeLocal(versionFile(location, {14, 3, 2, 5, 1}));
  server.answers["/broken.ini"] = {500, ""};
  // The 500 is reported twice: once when FormShow connects and once when the check runs. Neither
  // the server version file nor the instruction file is created.
  prompt.expect(PromptKind::Error, "Error -- Internet Connection: \rInternal server error.");
  form->FormShow();
  prompt.expect(PromptKind::Error, "Internal server error.");
  form->UpdateCheckBtnClick();
  EXPECT_FALSE(QFileInfo::exists(form->serverVersionFile()));
  EXPECT_FALSE(QFileInfo::exists(form->instructionFile()));
}

}  // namespace
