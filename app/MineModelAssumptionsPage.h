#pragma once
// The mine-model window's page "Mine Model Assumptions" (app/MineModelForm). Its views are laid
// out over the mine-data module's datasets in bind(), once; the window's rules tell it through
// the window which fields the section's mine type asks for.
#include <QScrollArea>
#include <QString>
#include <map>
#include <vector>

#include "platform/Dataset.h"

class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace quarnel {

class TQuarnelDataForm;

// The assumptions of the current section: its tables, date and method, the assumption fields
// its mine type asks for (base costs or cost-indexed), and the preparation plant.
class TAssumptionsPage : public QScrollArea {
  Q_OBJECT

 public:
  explicit TAssumptionsPage(QWidget* parent = nullptr);
  void bind(TQuarnelDataForm& mineData);

  // An assumption control by field name (base fields and twins), and its caption.
  QWidget* control(const QString& field) const;
  QLabel* caption(const QString& field) const;

  // The fields of the mine type in the chosen cost view, closed up.
  void showFieldsForMineType(int mineType);
  void showEditMode(DatasetState mode);
  // Whose prep plant costs count: the user's, or the prep plant program's.
  void enablePrepPlantControls();
  void showPrepPlantEstimate();

  QLabel* MineDataLabel = nullptr;
  QLabel* TSDStripRatioField = nullptr;
  QLabel* PrepPlantEstimateLabel = nullptr;
  QRadioButton* BaseCostsRadio = nullptr;
  QRadioButton* CISCostsRadio = nullptr;
  QPushButton* GotoTaxBtn = nullptr;
  QPushButton* GotoHaulBtn = nullptr;

 signals:
  // "Base Costs" or "CIS Costs" clicked.
  void costViewClicked();
  // A "..." button: the mine-data window's entry page of its table.
  void gotoTableClicked(int page);

 private:
  QGridLayout* buildTop(QWidget* page);
  void buildFields(QWidget* page);
  QGroupBox* buildPrepPlant(QWidget* page);
  void placeFields(int mineType);

  TQuarnelDataForm* mineData_ = nullptr;
  std::map<QString, QWidget*> controls_;  // keys lower-case
  std::map<QString, QLabel*> captions_;
  // The assumption fields in page order; only the shown ones take places in the grid.
  struct Slot {
    QString field;
    QLabel* label;
    QWidget* control;
    QWidget* twin;  // nullptr when the field has none
  };
  std::vector<Slot> slots_;
  QGridLayout* fieldGrid_ = nullptr;
};

}  // namespace quarnel
