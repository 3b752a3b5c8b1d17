// PLACEHOLDERS: see Placeholders.h.
#include "app/Placeholders.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/AppInstances.h"
#include "app/MainForm.h"
#include "app/ModalWindow.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

namespace {

// A placeholder shows at the main window's centre the first time, rather than wherever the
// window system puts a window without a placement (the screen's corner).
class CentreOnMainWindow : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show && !e->spontaneous()) {
      if (auto* w = qobject_cast<QWidget*>(watched)) {
        w->removeEventFilter(this);
        centreOnWindow(*w, instances().MainForm);
      }
    }
    return false;
  }
};

void centreWhenFirstShown(QWidget* w) { w->installEventFilter(new CentreOnMainWindow(w)); }

QLabel* note(const QString& caption, QWidget* parent) {
  auto* label =
      new QLabel(caption + QStringLiteral("\n\nThis window is not available yet."), parent);
  label->setAlignment(Qt::AlignCenter);
  label->setObjectName(QStringLiteral("PlaceholderNote"));
  return label;
}

void setUpBase(TForm2* w, const char* name, const QString& caption) {
  w->setObjectName(QString::fromLatin1(name));
  w->setWindowTitle(caption);
  auto* layout = new QVBoxLayout(w->ClientArea());
  layout->addWidget(note(caption, w->ClientArea()));
  w->resize(640, 420);
  centreWhenFirstShown(w);
}

void setUpWindow(QMainWindow* w, const char* name, const QString& caption) {
  w->setObjectName(QString::fromLatin1(name));
  w->setWindowTitle(caption);
  w->setCentralWidget(note(caption, w));
  w->resize(560, 360);
  centreWhenFirstShown(w);
}

void setUpDialog(QDialog* d, const char* name, const QString& caption) {
  d->setObjectName(QString::fromLatin1(name));
  d->setWindowTitle(caption);
  auto* layout = new QVBoxLayout(d);
  layout->addWidget(note(caption, d));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, d);
  QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
  layout->addWidget(buttons);
  d->resize(420, 220);
  centreWhenFirstShown(d);
}

}  // namespace

TMineDataForm::TMineDataForm(QWidget* p) : TForm2(p) {
  setUpBase(this, "MineDataForm", QStringLiteral("Mine Data"));
}
TGisInOutForm::TGisInOutForm(QWidget* p) : TForm2(p) {
  setUpBase(this, "GisInOutForm", QStringLiteral("Mine Model Data Exchange"));
}
TImportExportForm::TImportExportForm(QWidget* p) : TForm2(p) {
  setUpBase(this, "ImportExportForm", QStringLiteral("Import and Export"));
}
TSmallAreaForm::TSmallAreaForm(QWidget* p) : TForm2(p) {
  setUpBase(this, "SmallAreaForm", QStringLiteral("Small Area Reports"));
}
TMineModelForm::TMineModelForm(QWidget* p) : TForm2(p) {
  setUpBase(this, "MineModelForm", QStringLiteral("Mine Models"));
}
TSetupForm::TSetupForm(QWidget* p) : TForm2(p) {
  setUpBase(this, "SetupForm", QStringLiteral("Set Up"));
}
TEndUserReportForm::TEndUserReportForm(QWidget* p) : TForm2(p) {
  setUpBase(this, "EndUserReportForm", QStringLiteral("User Reports"));
}
TProjectPrefForm::TProjectPrefForm(QWidget* p) : TForm2(p) {
  setUpBase(this, "ProjectPrefForm", QStringLiteral("Project Preferences"));
}

TMMReport::TMMReport(QWidget* p) : QMainWindow(p) {
  setUpWindow(this, "MMReport", QStringLiteral("Mine Model Report"));
}

TAboutBox::TAboutBox(QWidget* p) : QDialog(p) {
  setUpDialog(this, "AboutBox", QStringLiteral("About Quarnel"));
}
TEEMMSelectForm::TEEMMSelectForm(QWidget* p) : QDialog(p) {
  setUpDialog(this, "EEMMSelectForm", QStringLiteral("Select Mine Models"));
}
TUpdateForm::TUpdateForm(QWidget* p) : QDialog(p) {
  setUpDialog(this, "UpdateForm", QStringLiteral("Check for Quarnel Update"));
}
TDebugForm::TDebugForm(QWidget* p) : QDialog(p) {
  setUpDialog(this, "DebugForm", QStringLiteral("Options"));
}
TCostIndexingSystemForm::TCostIndexingSystemForm(QWidget* p) : QDialog(p) {
  setUpDialog(this, "CostIndexingSystemForm", QStringLiteral("Cost Indexing System"));
}

void ShowTipsDialog(const QString&, QWidget*) {}

void ShowFixesAndChanges(QWidget* parent) {
  QDialog dialog(parent);
  setUpDialog(&dialog, "FixesForm", QStringLiteral("Fixes and Changes to Quarnel"));
  execModal(dialog);
}

}  // namespace quarnel
