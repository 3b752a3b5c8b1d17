/*
 * The update checker dialog: showing it resets the lists, reads the local version file into
 * FilePath and the installed versions, and probes FilePath with a HEAD request. A check downloads
 * the server's version file, compares each of the five parts in kParts by whole-number version,
 * rewrites one instruction-file section per part and enables Update only when some part is newer.
 * Update stores the file paths under the machine-wide updater key and starts the updater.
 * FilePath, session_ and the three lists are shared between these steps, and FormShow has to run
 * before a check, because it sets FilePath.
 */
#include "app/UpdateForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QVBoxLayout>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "app/Registry.h"
#include "data/Globals.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

namespace {

// Each read in DownloadFile moves at most this many bytes, and the reply's unread buffer is capped
// at 64 blocks.
constexpr int kBlock = 1024;
// Set on every request: a transfer that sees no data for 30 seconds is aborted by Qt and ends with
// an error.
constexpr int kTransferTimeoutMs = 30000;

// The parts in the order they are compared and written.
struct Part {
  // The ini section name in the local, server and instruction files alike.
  const char* section;
  const char* key;  // compared value
  // Prefix for this part's line in the two version lists.
  const char* label;
  // Line added to Updates Needed when the server's version is higher.
  const char* needed;
  // Written as the Title key of the part's instruction section.
  const char* title;
};
const Part kParts[5] = {
    {"Program", "PRGv", "Program      ---  ", "Quarnel Program files", "Program Files"},
    {"Help", "Help", "Help         ---  ", "Quarnel Help files", "Help Files"},
    {"TemplDB", "TemplDB", "DB Templates ---  ", "Quarnel Template database files",
     "Template Database files"},
    {"OtherFiles", "Other", "Report Files  ---  ", "Quarnel Report files", "Report Files"},
    {"NewFolders", "NewFolders", "New Folders  ---  ", "Quarnel new folders", "New Folders"},
};

// Used both as the default for a missing key and as the path written for a part that needs no
// update; a FilePath equal to it means there is no server path.
const QString kNone = QStringLiteral("None");
const QString kFilePathSection = QStringLiteral("InternetFilePath");
const QString kFilePathKey = QStringLiteral("FilePath");

QString refusedText(const QString& location) {
  return QStringLiteral("Refused: the update location is not a secure (https) address:\r%1")
      .arg(location);
}

// A whole number from a version file; throws the conversion's message.
qint64 wholeNumber(const QString& value) {
  // The value is trimmed first, so " 12 " gives 12, while "", "1.2" or "abc" throw;
  // UpdateCheckBtnClick catches the throw as a std::exception.
  bool ok = false;
  const qint64 n = value.trimmed().toLongLong(&ok);
  if (!ok)
    throw std::runtime_error(
        QStringLiteral("'%1' is not a valid integer value").arg(value).toStdString());
  return n;
}

// A write to a version or instruction file that failed ends the check with this message,
// never with a key silently missing: a value the file cannot hold (a line break from the
// server), a file that cannot be read or replaced.
std::runtime_error writeError(const IniFile& file, const QString& what) {
  return std::runtime_error(QStringLiteral("Error -- Can NOT write %1 into\r%2")
                                .arg(what, QDir::toNativeSeparators(file.fileName()))
                                .toStdString());
}

// Turns a false from writeString into an exception, so one catch in UpdateCheckBtnClick handles
// every failed write.
void writeKey(IniFile& file, const QString& section, const QString& key, const QString& value) {
  if (!file.writeString(section, key, value))
    throw writeError(file, QStringLiteral("[%1] %2").arg(section, key));
}

// Waits for a reply to finish, without letting the user start anything else meanwhile.
void waitFor(QNetworkReply* reply) {
  // A reply that has already finished will never emit finished again, so starting the loop would
  // block forever.
  if (reply->isFinished()) return;
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Network and paint events still run while waiting, but clicks and key presses are held back
  // until the loop ends.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

TUpdateForm::TUpdateForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("UpdateForm"));
  setWindowTitle(QStringLiteral("Quarnel Update Checker"));
  // Default starter, which passes no arguments and whose bool result is ignored by its caller;
  // replacing this member changes what Update starts.
  startProgram = [](const QString& program) { return QProcess::startDetached(program, {}); };

  auto* layout = new QVBoxLayout(this);
  auto* lists = new QGridLayout;
  // Puts a caption on row 0 and its list under it on row 1 of the given column.
  const auto list = [this, lists](const QString& caption, int column, const char* name) {
    lists->addWidget(new QLabel(caption, this), 0, column);
    auto* w = new QListWidget(this);
    w->setObjectName(QString::fromLatin1(name));
    lists->addWidget(w, 1, column);
    return w;
  };
  VersionsHereList = list(QStringLiteral("Versions on this Computer:"), 0, "VersionsHereList");
  VersionsAvailableList =
      list(QStringLiteral("Latest Versions Available:"), 1, "VersionsAvailableList");
  UpdatesNeededList = list(QStringLiteral("Updates Needed:"), 2, "UpdatesNeededList");
  layout->addLayout(lists);
  ConnectionStatusLabel = new QLabel(QStringLiteral("Connection Status:"), this);
  ConnectionStatusLabel->setObjectName(QStringLiteral("ConnectionStatusLabel"));
  ConnectionStatusLabel->setWordWrap(true);
  layout->addWidget(ConnectionStatusLabel);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  layout->addWidget(ProgressBar);
  auto* buttons = new QHBoxLayout;
  CheckBtn = new QPushButton(QStringLiteral("Check for Updates"), this);
  CheckBtn->setObjectName(QStringLiteral("CheckBtn"));
  UpdateBtn = new QPushButton(QStringLiteral("Update Quarnel"), this);
  UpdateBtn->setObjectName(QStringLiteral("UpdateBtn"));
  CloseBtn = new QPushButton(QStringLiteral("Close"), this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  for (QPushButton* b : {CheckBtn, UpdateBtn, CloseBtn}) {
    // With auto-default off, pressing Enter in the dialog does not press whichever button has
    // focus.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  connect(CheckBtn, &QPushButton::clicked, this, [this] { UpdateCheckBtnClick(); });
  connect(UpdateBtn, &QPushButton::clicked, this, [this] { UpdateQuarnelBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
  layout->addLayout(buttons);
  StatusPanel = new QLabel(QStringLiteral("Downloaded 0 bytes"), this);
  StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
  StatusPanel->setFrameShape(QFrame::StyledPanel);
  layout->addWidget(StatusPanel);
  // Stays off until a check finds at least one part to update.
  UpdateBtn->setEnabled(false);
  resize(720, 380);
  // Fixes the dialog at the 720 by 380 size just set.
  setFixedSize(size());
}

TUpdateForm::~TUpdateForm() = default;

// The three file names are appended directly to this folder, so it has to end with a separator.
QString TUpdateForm::folder() const { return appFolders().IniFolder; }

// --- Units -----------------------------------------------------------------------------------

TUpdateForm::Unit TUpdateForm::unitFor(qint64 length) {
  // Worked cases: 500 bytes is Bytes, 5,000,000 is Kilobytes and 20,000,000 is Megabytes. An
  // unknown length reads as 0 and is shown in Bytes.
  if (length < 1024) return Unit::Bytes;
  if (length <= 10485755) return Unit::Kilobytes;
  return Unit::Megabytes;
}

qint64 TUpdateForm::inUnit(qint64 bytes, Unit unit) {
  switch (unit) {
    case Unit::Bytes: return bytes;
    // Multiplying by 1/1024 and rounding: 5,000,000 bytes gives 4883.
    case Unit::Kilobytes: return std::llround(static_cast<double>(bytes) * 0.0009765625);
    // Rounded the same way: 20,000,000 bytes gives 19.
    case Unit::Megabytes: return std::llround(static_cast<double>(bytes) * 9.5367e-7);
  }
  return bytes;
}

QString TUpdateForm::unitName(Unit unit) {
  switch (unit) {
    case Unit::Bytes: return QStringLiteral(" bytes");
    case Unit::Kilobytes: return QStringLiteral(" Kilobytes");
    case Unit::Megabytes: return QStringLiteral(" Megabytes");
  }
  return {};
}

bool TUpdateForm::acceptableLocation(const QUrl& location, const QUrl& current) {
  if (!location.isValid() || location.host().isEmpty()) return false;
  const QString scheme = location.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http")) return false;
  if (current.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) return false;
  const QString host = location.host();
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  // A host name that is not an IP literal gives a null address and is refused.
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// --- Showing ---------------------------------------------------------------------------------

void TUpdateForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous show events come from the window system, for example on restore; only the
  // program's own show centres the dialog and restarts the check.
  if (!e->spontaneous()) centreOnWindow(*this, nullptr);
  // Once the window is on the screen, so the user sees the check happen.
  if (!e->spontaneous())
    QMetaObject::invokeMethod(
        this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void TUpdateForm::setStatus(const QString& text) { StatusPanel->setText(text); }

// Shows both an error box and the status label; with an empty text the box carries only its fixed
// heading.
void TUpdateForm::connectionFailed(const QString& text) {
  prompts().error(QStringLiteral("Error -- Internet Connection: \r") + text);
  ConnectionStatusLabel->setText(QStringLiteral("Connection Status: ") + text);
}

void TUpdateForm::FormShow() {
  UpdateBtn->setEnabled(false);
  CheckBtn->setEnabled(true);
  VersionsHereList->clear();
  VersionsAvailableList->clear();
  UpdatesNeededList->clear();
  ProgressBar->setValue(0);
  setStatus(QStringLiteral("Downloaded 0 bytes"));
  ConnectionStatusLabel->setText(QStringLiteral("Connection Status:"));

  // Without the version file, Check stays disabled and no network session is made.
  if (!QFileInfo(localVersionFile()).isFile()) {
    prompts().error(QStringLiteral("Error -- Can NOT find Version file"));
    CheckBtn->setEnabled(false);
    return;
  }
  const IniFile local(localVersionFile());
  FilePath = local.readString(kFilePathSection, kFilePathKey, kNone);
  // A missing path disables Check but the installed versions are still listed; CheckServerStatus
  // then fails on "None" and leaves its text empty.
  if (FilePath == kNone) {
    CheckBtn->setEnabled(false);
    prompts().error(QStringLiteral("Error -- Can NOT Web Server Path"));
  }
  // The Program line reads key "program", not kParts[0].key; the comparison in UpdateCheckBtnClick
  // uses the latter.
  const QString shown[5] = {
      local.readString(QStringLiteral("Program"), QStringLiteral("program"), kNone),
      local.readString(QStringLiteral("Help"), QStringLiteral("Help"), kNone),
      local.readString(QStringLiteral("TemplDB"), QStringLiteral("TemplDB"), kNone),
      local.readString(QStringLiteral("OtherFiles"), QStringLiteral("Other"), kNone),
      local.readString(QStringLiteral("NewFolders"), QStringLiteral("NewFolders"), kNone)};
  for (int i = 0; i < 5; ++i)
    VersionsHereList->addItem(QString::fromLatin1(kParts[i].label) + shown[i]);

  // A fresh manager for each show; done releases the previous one.
  session_ = std::make_unique<QNetworkAccessManager>();
  QString text;
  if (CheckServerStatus(FilePath, &text)) {
    ConnectionStatusLabel->setText(QStringLiteral("Connection Status: ") + text);
  } else {
    connectionFailed(text);
  }
}

// --- Network ---------------------------------------------------------------------------------

bool TUpdateForm::CheckServerStatus(const QString& location, QString* statusText) {
  *statusText = QString();
  const QUrl url(location);
  if (!acceptableLocation(url)) {
    // A refused location gets a message unless it is the "None" placeholder, which leaves the text
    // empty.
    if (location != kNone) *statusText = refusedText(location);
    return false;
  }
  if (!session_) session_ = std::make_unique<QNetworkAccessManager>();
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader,
                    QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  request.setTransferTimeout(kTransferTimeoutMs);
  // HEAD fetches only the headers. The reply is owned here and deleted when the function returns.
  std::unique_ptr<QNetworkReply> reply(session_->head(request));
  waitFor(reply.get());
  const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // No HTTP status means no response arrived at all, as with a network error or timeout.
  if (!code.isValid()) {
    *statusText = QStringLiteral("No internet connection.");
    return false;
  }
  // Only 200 counts as ready; 401, 404, 500 and every other code return false with their own text.
  switch (code.toInt()) {
    case 200: *statusText = QStringLiteral("Connection to Update server ready"); return true;
    case 401:
      *statusText = QStringLiteral("Not authorised. Assume page exists,\rbut can not check it.");
      break;
    case 404: *statusText = QStringLiteral("Update file can not be found"); break;
    case 500: *statusText = QStringLiteral("Internal server error."); break;
    default:
      *statusText =
          QStringLiteral("Should not get here! It means there is\ra status code left unhandled.");
      break;
  }
  return false;
}

bool TUpdateForm::DownloadFile(const QString& location, const QString& file) {
  const QUrl url(location);
  // Checked with no current location, so a loopback http address is accepted here.
  if (!acceptableLocation(url)) return false;
  if (!session_) session_ = std::make_unique<QNetworkAccessManager>();
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader,
                    QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  request.setTransferTimeout(kTransferTimeoutMs);
  // Written under a temporary name and renamed once whole.
  QSaveFile out(file);
  // If the target cannot be opened, false is returned before any request is sent.
  if (!out.open(QIODevice::WriteOnly)) return false;
  std::unique_ptr<QNetworkReply> reply(session_->get(request));
  reply->setReadBufferSize(64 * kBlock);

  Unit unit = Unit::Bytes;
  bool started = false;
  bool writeFailed = false;
  qint64 total = 0;
  // Runs once, from the first metadata change or read. Content-Length picks the unit; when it is
  // absent the length is 0, the range is 0 to 0, and Qt shows a busy bar.
  const auto start = [&] {
    if (started) return;
    started = true;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    unit = unitFor(length);
    // Clamped to INT_MAX because QProgressBar ranges are int.
    ProgressBar->setRange(0, static_cast<int>(std::min<qint64>(inUnit(length, unit), INT_MAX)));
    ProgressBar->setValue(0);
    setStatus(QStringLiteral("Downloaded = 0") + unitName(unit));
  };
  const auto readBlocks = [&] {
    start();
    char block[kBlock];
    for (;;) {
      const qint64 n = reply->read(block, kBlock);
      if (n <= 0) break;
      // A short write only sets the flag; reading goes on so the reply is drained, and the flag
      // rejects the file at the end.
      if (out.write(block, n) != n) writeFailed = true;
      total += n;
      const qint64 shown = inUnit(total, unit);
      // Clamped so a body longer than the announced length does not push the bar past its maximum.
      ProgressBar->setValue(static_cast<int>(std::min<qint64>(shown, ProgressBar->maximum())));
      setStatus(QStringLiteral("Downloaded = %1").arg(shown) + unitName(unit));
    }
  };
  // These lambdas capture locals by reference, which holds only because the reply, and with it
  // both connections, is deleted before the function returns.
  connect(reply.get(), &QNetworkReply::metaDataChanged, this, [&] { start(); });
  connect(reply.get(), &QNetworkReply::readyRead, this, readBlocks);
  waitFor(reply.get());
  // Drains bytes that arrived after the last readyRead, and calls start even for an empty body.
  readBlocks();
  const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError || code != 200 || writeFailed) {
    // Discards the temporary file, so an earlier file at that path stays as it was.
    out.cancelWriting();
    return false;
  }
  // Commit replaces the target; its failure is the result.
  return out.commit();
}

// --- Commands --------------------------------------------------------------------------------

void TUpdateForm::UpdateCheckBtnClick() {
  // Only a check that ends with every instruction written offers the update; each check
  // lists afresh.
  UpdateBtn->setEnabled(false);
  // Cleared at the start so a failed check shows no stale server data.
  VersionsAvailableList->clear();
  UpdatesNeededList->clear();
  QString text;
  if (!CheckServerStatus(FilePath, &text)) {
    connectionFailed(text);
    return;
  }
  ConnectionStatusLabel->setText(QStringLiteral("Connection Status: ") + text);
  if (!DownloadFile(FilePath, serverVersionFile())) {
    prompts().error(QStringLiteral("Error in getting update information."));
    return;
  }

  const IniFile server(serverVersionFile());
  IniFile local(localVersionFile());
  // A missing version counts as 0, so any positive server version beats an absent local one.
  const QString zero = QStringLiteral("0");
  // The server may move its file, but only to another secure location.
  const QString nextFilePath = server.readString(kFilePathSection, kFilePathKey, kNone);
  // A server that names no FilePath passes here, and "None" is then written to the local file
  // below.
  if (nextFilePath != kNone && !acceptableLocation(QUrl(nextFilePath), QUrl(FilePath))) {
    ConnectionStatusLabel->setText(QStringLiteral("Connection Status: ") +
                                   refusedText(nextFilePath));
    return;
  }
  // A missing Path reads as "Error", which has no host and is refused if that part turns out to be
  // needed.
  QString paths[5];
  for (int i = 0; i < 5; ++i)
    paths[i] = server.readString(QString::fromLatin1(kParts[i].section), QStringLiteral("Path"),
                                 QStringLiteral("Error"));

  // Shown from key "program", while the comparison below reads kParts[0].key.
  const QString serverProgram =
      server.readString(QStringLiteral("Program"), QStringLiteral("program"), zero);
  for (int i = 0; i < 5; ++i) {
    const QString section = QString::fromLatin1(kParts[i].section);
    const QString value =
        i == 0 ? serverProgram
               : server.readString(section, QString::fromLatin1(kParts[i].key), zero);
    VersionsAvailableList->addItem(QString::fromLatin1(kParts[i].label) + value);
  }

  IniFile instructions(instructionFile());
  try {
    // Only the file changes: FilePath keeps the old location until the next FormShow reads it
    // back.
    writeKey(local, kFilePathSection, kFilePathKey, nextFilePath);
    for (int i = 0; i < 5; ++i) {
      const QString section = QString::fromLatin1(kParts[i].section);
      const QString key = QString::fromLatin1(kParts[i].key);
      const QString serverVersion = server.readString(section, key, zero);
      // A part is needed only when the local version is strictly lower; "3" against "4" is needed,
      // "4" against "4" is not.
      const bool needed =
          wholeNumber(local.readString(section, key, zero)) < wholeNumber(serverVersion);
      // The updater fetches only from secure locations as well.
      const bool pathOk = acceptableLocation(QUrl(paths[i]), QUrl(FilePath));
      // The check ends with no error box and Update stays off; the sections of earlier parts have
      // already been rewritten.
      if (needed && !pathOk) {
        ConnectionStatusLabel->setText(QStringLiteral("Connection Status: ") +
                                       refusedText(paths[i]));
        UpdatesNeededList->clear();
        return;
      }
      if (needed) UpdatesNeededList->addItem(QString::fromLatin1(kParts[i].needed));
      // Erasing first leaves no stale keys, such as an old localpath, from an earlier check.
      if (!instructions.eraseSection(section))
        throw writeError(instructions, QLatin1Char('[') + section + QLatin1Char(']'));
      writeKey(instructions, section, QStringLiteral("path"), needed ? paths[i] : kNone);
      // Only the Program part gets a localpath, the ini folder, and only when it is needed.
      if (i == 0 && needed) writeKey(instructions, section, QStringLiteral("localpath"), folder());
      writeKey(instructions, section, QStringLiteral("NeedUpdate"),
               needed ? QStringLiteral("YES") : QStringLiteral("NO"));
      writeKey(instructions, section, QStringLiteral("Title"),
               QString::fromLatin1(kParts[i].title));
      // The server's version is written whether or not the part is needed.
      writeKey(instructions, section, QStringLiteral("Version"), serverVersion);
    }
  } catch (const std::exception& e) {
    // Sections written before the failure stay in the instruction file.
    UpdatesNeededList->clear();
    prompts().error(QString::fromStdString(e.what()));
    return;
  }
  UpdateBtn->setEnabled(UpdatesNeededList->count() > 0);
}

void TUpdateForm::UpdateQuarnelBtnClick() {
  // The updater's path is read from, and the hand-over values are written to, the machine-wide
  // key.
  RegistryKey machine(RegistryRoot::LocalMachine, QString::fromLatin1(kUpdaterKey));
  const QString updater = machine.value(QStringLiteral("UpDaterPath"), kNone).toString();
  // The path must be executable and absolute; a relative name is not searched for.
  if (updater == kNone || !QFileInfo(updater).isExecutable() || !QFileInfo(updater).isAbsolute()) {
    prompts().error(QStringLiteral("The Version Update program could not be found!"));
  } else {
    machine.setValue(QStringLiteral("UdaterINIPath"), instructionFile());
    machine.setValue(QStringLiteral("PrgName"), QStringLiteral("Quarnel"));
    machine.setValue(QStringLiteral("VersionINIPath"), localVersionFile());
    // An empty starter starts nothing; the start result is not checked.
    if (startProgram) startProgram(updater);
  }
  // Reached in both branches, so the dialog is accepted with HandedOver true even when no updater
  // was found.
  HandedOver = true;
  accept();
}

void TUpdateForm::CloseBtnClick() {
  HandedOver = false;
  reject();
}

void TUpdateForm::done(int result) {
  // The manager is dropped on every close, so the next show builds a new one.
  session_.reset();
  QDialog::done(result);
}

}  // namespace quarnel
