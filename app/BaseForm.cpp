/*
 * Holds the shared behaviour of the working windows. Free functions apply the region filter to the
 * mine-data datasets, check the data modules for a refused value, and load or save a window's
 * placement. TForm2 builds its header strip, client area, two status bars and three menus, and
 * sends each menu action to one of its handlers. The region check box reads appState each time the
 * window becomes active. Every change to the box, whether made by the user or by code, is written
 * back through ApplyRegionFilter.
 */
#include "app/BaseForm.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

#include "app/AppInstances.h"
#include "app/ModalWindow.h"
#include "app/OptionsForms.h"
#include "app/Placement.h"
#include "app/RaveReportForm.h"
#include "data/AppState.h"
#include "data/DatabaseTables.h"
#include "data/FormPosition.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "platform/HelpService.h"
#include "widgets/DbControl.h"
#include "widgets/StatusPanels.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

void ApplyRegionFilter(bool on) {
  // The state is recorded even when the module does not exist, so the filter is there for later
  // use.
  appState().regionFilterOn = on;
  TQuarnelDataForm* m = instances().QuarnelDataForm;
  if (!m) return;
  for (Dataset* ds : {static_cast<Dataset*>(&m->EquipT), static_cast<Dataset*>(&m->WagesT),
                      static_cast<Dataset*>(&m->TaxesT), static_cast<Dataset*>(&m->PEmployeeT),
                      static_cast<Dataset*>(&m->SEmployeeT), static_cast<Dataset*>(&m->HaulCostT),
                      static_cast<Dataset*>(&m->MineDataTT)})
    ds->setFiltered(on);
}

// Returns true when either module is missing. Otherwise it walks the datasets in close order, and
// only the first one that holds a refused value is checked.
bool noRefusedValueInDataModules() {
  TQuarnelDataForm* m = instances().QuarnelDataForm;
  TProjectDataForm* p = instances().ProjectDataForm;
  if (!m || !p) return true;
  for (Dataset* ds : databaseCloseOrder(*m, *p))
    if (!ds->refusedValueHeld().isEmpty())
      return runShowingErrors([ds] { ds->checkNoRefusedValue(); });
  return true;
}

bool restoreFormPosition(QWidget& window, const QString& name) {
  // Returns false when there is no position store, so the window keeps its current geometry.
  const PlacementStore* store = formPositionStore();
  return store && restoreWindowPlacement(window, *store, name, OffScreenRule::KeepOnSomeScreen);
}

void saveFormPosition(const QWidget& window, const QString& name) {
  // The arguments are top, left, width and height, in that order; the first one tells
  // SaveFormPosition that the window is not in its normal state.
  SaveFormPosition(window.isMinimized() || window.isMaximized() || window.isFullScreen(), name,
                   window.y(), window.x(), window.width(), window.height());
}

TForm2::TForm2(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Form2"));
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  HeaderPanel = new QFrame(central);
  HeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
  HeaderPanel->setFrameShape(QFrame::StyledPanel);
  HeaderPanel->setAutoFillBackground(true);
  auto* header = new QHBoxLayout(HeaderPanel);
  header->setContentsMargins(8, 4, 8, 4);
  TitleLabel = new QLabel(QStringLiteral("Quarnel 2000"), HeaderPanel);
  TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
  QFont titleFont = TitleLabel->font();
  titleFont.setBold(true);
  // A 9-point base font becomes 12.6 points.
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
  TitleLabel->setFont(titleFont);
  header->addWidget(TitleLabel);
  header->addStretch();
  // In C++ source "\\" is a single backslash, so the caption reads "Region\Mine Data Group".
  RegionCheckB = new QCheckBox(QStringLiteral(" Filter by Region\\Mine Data Group"), HeaderPanel);
  RegionCheckB->setObjectName(QStringLiteral("RegionCheckB"));
  RegionCheckB->setVisible(false);
  header->addWidget(RegionCheckB);
  layout->addWidget(HeaderPanel);

  client_ = new QWidget(central);
  client_->setObjectName(QStringLiteral("ClientArea"));
  layout->addWidget(client_, 1);

  StatusBar2 = new StatusPanels(central);
  StatusBar2->setObjectName(QStringLiteral("StatusBar2"));
  // Panel widths: 200 pixels, then the rest; StatusBar1 below uses 200 and 250, with the third
  // panel taking the rest.
  StatusBar2->addPanel(200);
  StatusBar2->addPanel();
  StatusBar2->setVisible(false);
  layout->addWidget(StatusBar2);
  setCentralWidget(central);

  StatusBar1 = new StatusPanels(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->addPanel(200);
  StatusBar1->addPanel(250);
  StatusBar1->addPanel();
  setStatusBar(StatusBar1);

  FormSizeStorage = new TFormSizeStorage1(this);
  FormSizeStorage->setObjectName(QStringLiteral("FormSizeStorage"));

  // Creates a menu action with that caption and object name, and connects it to a member handler
  // through a pointer to member; the handlers are not virtual, so the TForm2 versions run.
  const auto add = [this](QMenu* menu, const QString& caption, const char* name,
                          void (TForm2::*handler)()) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
  };
  FileMenu = menuBar()->addMenu(QStringLiteral("&File"));
  FileMenu->setObjectName(QStringLiteral("File1"));
  Close1 = add(FileMenu, QStringLiteral("&Close"), "Close1", &TForm2::Close1Click);
  ReportsMenu = menuBar()->addMenu(QStringLiteral("&Reports"));
  ReportsMenu->setObjectName(QStringLiteral("Reports1"));
  MineModel1 =
      add(ReportsMenu, QStringLiteral("&Mine Model"), "MineModel1", &TForm2::MineModel1Click);
  Project1 = add(ReportsMenu, QStringLiteral("&Project/Seam"), "Project1", &TForm2::Project1Click);
  DiscountedCashFlow1 = add(ReportsMenu, QStringLiteral("&Discounted Cash Flow"),
                            "DiscountedCashFlow1", &TForm2::DiscountedCashFlow1Click);
  HelpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
  HelpMenu->setObjectName(QStringLiteral("Help1"));
  Introduction1 =
      add(HelpMenu, QStringLiteral("&Introduction"), "Introduction1", &TForm2::Introduction1Click);
  Contents1 = add(HelpMenu, QStringLiteral("&Contents"), "Contents1", &TForm2::Contents1Click);
  ProjectTour1 =
      add(HelpMenu, QStringLiteral("&Project Tour"), "ProjectTour1", &TForm2::ProjectTour1Click);
  HelpMenu->addSeparator();
  About1 = add(HelpMenu, QStringLiteral("&About"), "About1", &TForm2::About1Click);

  // toggled fires only on a change, whether the user or code made it.
  connect(RegionCheckB, &QCheckBox::toggled, this, [this] { RegionCheckBClick(); });
}

void TForm2::Close1Click() { close(); }

void TForm2::About1Click() { helpService().showAbout(); }

void TForm2::RegionCheckBClick() { ApplyRegionFilter(RegionCheckB->isChecked()); }

void TForm2::showReportsPage(int page) {
  // The accessor may return null, for example during shutdown; nothing is shown then.
  TRaveReportForm* reports = instances().raveReportForm();
  if (!reports) return;
  reports->show();
  reports->raise();
  // Pages 0, 1 and 2 belong to Mine Model, Project/Seam and Discounted Cash Flow.
  reports->SelectPage(page);
}

void TForm2::MineModel1Click() { showReportsPage(0); }
void TForm2::Project1Click() { showReportsPage(1); }
void TForm2::DiscountedCashFlow1Click() { showReportsPage(2); }
void TForm2::Introduction1Click() { helpService().showContext(kIntroductionHelp); }
void TForm2::Contents1Click() { helpService().showContents(0); }
void TForm2::ProjectTour1Click() { helpService().showContext(kProjectTourHelp); }

// setChecked emits toggled only when the value changes, so ApplyRegionFilter runs again only when
// this window's box was out of date.
void TForm2::CopyRegionSwitch() { RegionCheckB->setChecked(appState().regionFilterOn); }

void TForm2::changeEvent(QEvent* e) {
  // Runs when the window becomes active, not when it loses activation.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) CopyRegionSwitch();
  QMainWindow::changeEvent(e);
}

}  // namespace quarnel
