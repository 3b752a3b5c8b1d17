#pragma once
// The common frame of the working windows: a header strip with the title, the region filter
// switch, a status bar of three panels, and the File, Reports and Help menus. Windows derive
// from it and hide or disable what they do not use.
#include <QMainWindow>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;

namespace quarnel {

class StatusPanels;
class TFormSizeStorage1;

class TForm2 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

  // Header strip: derived windows put their own buttons on it (HeaderLayout()).
  QFrame* HeaderPanel = nullptr;
  QLabel* TitleLabel = nullptr;
  // " Filter by Region\Mine Data Group", hidden until a window shows it.
  QCheckBox* RegionCheckB = nullptr;
  // Three panels "0", "1", "2"; the second, plain bar (panels "0", "1") stays hidden.
  StatusPanels* StatusBar1 = nullptr;
  StatusPanels* StatusBar2 = nullptr;
  // Placement in the registry, inactive until a window switches it on.
  TFormSizeStorage1* FormSizeStorage = nullptr;

  QMenu* FileMenu = nullptr;
  QMenu* ReportsMenu = nullptr;
  QMenu* HelpMenu = nullptr;
  QAction* Close1 = nullptr;
  QAction* MineModel1 = nullptr;
  QAction* Project1 = nullptr;
  QAction* DiscountedCashFlow1 = nullptr;
  QAction* Introduction1 = nullptr;
  QAction* Contents1 = nullptr;
  QAction* ProjectTour1 = nullptr;
  QAction* About1 = nullptr;

  // The window's own content goes here, below the header.
  QWidget* ClientArea() const { return client_; }

  // Handlers.
  void Close1Click();
  void About1Click();
  // Runs on every change of the check box, also one made by code: the main window's switch
  // and the filtered flag of the region-filtered mine-data datasets follow it.
  void RegionCheckBClick();
  void MineModel1Click();
  void Project1Click();
  void DiscountedCashFlow1Click();
  void Introduction1Click();
  void Contents1Click();
  void ProjectTour1Click();

  // Every window shows the switch as the last window left it.
  void CopyRegionSwitch();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void showReportsPage(int page);
  QWidget* client_ = nullptr;
};

// Sets the filtered flag of the region-filtered datasets of the mine-data module (EquipT,
// WagesT, TaxesT, PEmployeeT, SEmployeeT, HaulCostT, MineDataTT, in that order) and the main
// window's switch. Does nothing to datasets when the module does not exist.
void ApplyRegionFilter(bool on);

}  // namespace quarnel
