#pragma once
// The mine-model window's page "Mine Model" (app/MineModelForm): the models with their notes,
// the mining methods and the calculation. Its views are laid out over the mine-data module's
// datasets in bind(), once; its buttons reach the window through signals.
#include <QWidget>
#include <vector>

class QButtonGroup;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace quarnel {

class DataGrid;
class Dataset;
class DatasetNavigator;
class DbMemo;
class TQuarnelDataForm;
struct TModelCostResults;

class TMineModelPage : public QWidget {
  Q_OBJECT

 public:
  explicit TMineModelPage(QWidget* parent = nullptr);
  void bind(TQuarnelDataForm& mineData);

  // Checks the button of the mine type, if there is one.
  void pressMethodButton(int mineType);
  void showCosts(const TModelCostResults& results, int progress);

  DataGrid* MMTGrid = nullptr;
  DatasetNavigator* MMNavigator = nullptr;
  DbMemo* MMMemo = nullptr;
  std::vector<QPushButton*> MethodButtons;
  QLineEdit* CostFields[8] = {};
  QProgressBar* ProgressBar = nullptr;
  QPushButton* CalCostBtn = nullptr;

 signals:
  void dateClicked();
  void mineDataClicked();
  void methodClicked(int mineType);
  void calculateClicked();

 private:
  Dataset* models_ = nullptr;
  QButtonGroup* methodGroup_ = nullptr;
};

}  // namespace quarnel
