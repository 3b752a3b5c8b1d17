#pragma once
// The common frame of the working windows: a header strip with the title, the region filter
// switch, a status bar of three panels, and the File, Reports and Help menus. Windows derive
// from it and hide or disable what they do not use. Beside it, the habits windows share: their
// placement in the position file, and coming into use as the program shows them.
#include <QHideEvent>
#include <QMainWindow>
#include <QShowEvent>
#include <QString>

#include "widgets/HelpKey.h"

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
  // Three panels, whose places each window names for what it shows there; the second, plain
  // bar (two panels) stays hidden.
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

// A window's placement in the position file (data/FormPosition.h) under its name.
// restoreFormPosition applies it (false when the file is not open or holds none);
// saveFormPosition writes it, except while the window is minimised, maximised or full screen, so
// that the file keeps its last normal placement.
bool restoreFormPosition(QWidget& window, const QString& name);
void saveFormPosition(const QWidget& window, const QString& name);

// A window (a TForm2 or a dialog) that comes into use each time the program shows it and leaves
// it each time the program hides it: FormActivate runs after the show, FormDeactivate before
// the hide. A show or hide by the window system (a minimised window restored, or minimised) is
// neither; a modal window is active from its show, whenever its activation event comes.
template <class Window>
class ActivatedByShowing : public Window {
 public:
  using Window::Window;
  virtual void FormActivate() = 0;
  virtual void FormDeactivate() {}

 protected:
  void showEvent(QShowEvent* e) override {
    Window::showEvent(e);
    if (!e->spontaneous()) FormActivate();
  }
  void hideEvent(QHideEvent* e) override {
    if (!e->spontaneous()) FormDeactivate();
    Window::hideEvent(e);
  }
};

// Sets the filtered flag of the region-filtered datasets of the mine-data module (EquipT,
// WagesT, TaxesT, PEmployeeT, SEmployeeT, HaulCostT, MineDataTT, in that order) and the main
// window's switch. Does nothing to datasets when the module does not exist.
void ApplyRegionFilter(bool on);

// Commands that walk the data modules' datasets (reports) wait while a view holds a value it
// refused: the value's message shows, the user is taken back to it, and false is returned.
bool noRefusedValueInDataModules();

}  // namespace quarnel
