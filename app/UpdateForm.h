#pragma once
// "Quarnel Update Checker": compares the installed parts' versions ("version.ini") with the
// ones the update server publishes, writes the instruction file "UpdatePrg.ini" for the
// separate updater and hands over to it. The version and instruction files live in the
// user's ini folder, where the program may write. Only https locations are used (plain http
// only to this machine's loopback address, and never once https was in use); the only
// program ever started is the updater named in the machine-wide settings, which only an
// administrator writes. Nothing the server sends becomes a command or a local path.
#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;

namespace quarnel {

class TUpdateForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr char kUpdaterKey[] = "Software\\Quillmere\\Updater";
  enum class Unit { Bytes, Kilobytes, Megabytes };

  explicit TUpdateForm(QWidget* parent = nullptr);
  ~TUpdateForm() override;

  // --- Files -----------------------------------------------------------------------------
  QString folder() const;  // the user's ini folder
  QString localVersionFile() const { return folder() + QStringLiteral("version.ini"); }
  QString serverVersionFile() const { return folder() + QStringLiteral("versionws.ini"); }
  QString instructionFile() const { return folder() + QStringLiteral("UpdatePrg.ini"); }

  // --- Steps -----------------------------------------------------------------------------
  // Showing the window: starts afresh from the local version file.
  void FormShow();
  bool CheckServerStatus(const QString& location, QString* statusText);
  bool DownloadFile(const QString& location, const QString& file);
  void UpdateCheckBtnClick();
  void UpdateQuarnelBtnClick();
  void CloseBtnClick();

  // The unit a download of that many bytes is shown in, and a count in that unit.
  static Unit unitFor(qint64 length);
  static qint64 inUnit(qint64 bytes, Unit unit);
  static QString unitName(Unit unit);
  // Whether a location may be used: https, or plain http to the loopback address; never
  // plain http when the location in use is https.
  static bool acceptableLocation(const QUrl& location, const QUrl& current = {});

  // True once the checker handed over to the updater: the main window closes.
  bool HandedOver = false;
  QString FilePath;
  // Starts the updater without waiting; QProcess::startDetached by default (tests record).
  std::function<bool(const QString& program)> startProgram;

  QListWidget* VersionsHereList = nullptr;
  QListWidget* VersionsAvailableList = nullptr;
  QListWidget* UpdatesNeededList = nullptr;
  QLabel* ConnectionStatusLabel = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QLabel* StatusPanel = nullptr;
  QPushButton* CheckBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  QPushButton* UpdateBtn = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;

 private:
  void setStatus(const QString& text);
  void connectionFailed(const QString& text);

  std::unique_ptr<QNetworkAccessManager> session_;
};

}  // namespace quarnel
