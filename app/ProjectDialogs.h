#pragma once
// The small dialogs of the project window: the lookup picker (tax table, haul-cost table or
// mine model of the current area), the seam quality written into every area, the area names,
// the area review by mining method and the bulk change of the areas' mine model. Each lives
// for the whole run and is shown modally.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "data/MineTypes.h"
#include "platform/Notification.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QComboBox;

namespace quarnel {

class DataGrid;
class Dataset;
class DatasetNavigator;
class TProjectDataForm;
class TQuarnelDataForm;

// Shows only the named fields of a grid's dataset, in their order, captioned on this grid alone
// (an empty caption keeps the field's label), again after every reset of its model.
void showGridColumns(DataGrid* grid, const std::vector<std::pair<QString, QString>>& columns);

// "Select an item:": lists one lookup table through the project module's spare cursor and
// writes the chosen row's key into the target's current row.
class TTaxHaulMMSelectForm : public QDialog {
  Q_OBJECT

 public:
  TTaxHaulMMSelectForm(TQuarnelDataForm& mineData, TProjectDataForm& projects,
                       QWidget* parent = nullptr);
  ~TTaxHaulMMSelectForm() override;

  // Set by the caller before each showing; kept between showings.
  QString TableName;
  QString Heading;
  QString KeyField;
  QString DisplayField;
  int CurrentKey = 0;
  QString FilterText;
  bool UseFilter = false;
  Dataset* Target = nullptr;

  void FormActivate();
  void OkBtnClick();
  void CancelBtnClick();

  QLabel* HeadingLabel = nullptr;
  DataGrid* ItemGrid = nullptr;
  DatasetNavigator* ItemNav = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;

 private:
  TQuarnelDataForm& mineData_;
  TProjectDataForm& projects_;
  bool startedEdit_ = false;  // an edit of the target that Ok started and could not post
};

// "Quality Seam To Area": ten values written into every area of the current seam.
class TQualitySeamToAreaForm : public QDialog {
  Q_OBJECT

 public:
  explicit TQualitySeamToAreaForm(TProjectDataForm& projects, QWidget* parent = nullptr);
  // "Copy To Areas".
  void CopyQualityToAllAreas();
  QLineEdit* Values[10] = {};

 private:
  TProjectDataForm& projects_;
};

// "Create Area Name": every area's name from its model, tax and haul names.
class TCreateAreaNameForm : public QDialog {
  Q_OBJECT

 public:
  explicit TCreateAreaNameForm(TProjectDataForm& projects, QWidget* parent = nullptr);
  void CreateNamesClick();
  QCheckBox* ModelCB = nullptr;
  QCheckBox* TaxCB = nullptr;
  QCheckBox* HaulCB = nullptr;
  QButtonGroup* OrderGroup = nullptr;

 private:
  TProjectDataForm& projects_;
};

// "Area Review": the areas of the current seam that use one mining method, with their coal or
// parting tons and the total; "Excel" writes them to a workbook.
class TAreaReviewForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAreaReviewForm(TProjectDataForm& projects, QWidget* parent = nullptr);

  struct MiningMethod {
    const char* item;
    MineType::Set types;  // the areas' mine types listed
    const char* sheet;
  };
  static const MiningMethod kMethods[9];
  static QString MiningMethodSheetName(int method);
  // The area filter of the method: "(MineTypeID = 6) or (MineTypeID = 8)".
  static QString MiningMethodFilter(int method);

  void FormActivate();
  void FillAreaReviewList();
  void ToggleClick();
  void ExcelClick();
  void CloseClick();
  int Method() const;
  void SetMethod(int method);
  double Total() const { return total_; }

  // Where the workbooks go, and how one is opened (tests replace both).
  QString WorkbookFolder;
  std::function<bool(const QString& path)> OpenWorkbook;
  QString LastWorkbook;

  QPushButton* ToggleBtn = nullptr;
  QComboBox* MethodCB = nullptr;
  QListWidget* AreaLB = nullptr;
  QLineEdit* TotalEdit = nullptr;
  QString FilterText;

 protected:
  bool event(QEvent* e) override;

 private:
  TProjectDataForm& projects_;
  double total_ = 0;
  int exports_ = 0;
};

// "Bulk Change Area Mine Model": one model replaced by another in every area of the seam.
class TChangeMMForm : public QDialog {
  Q_OBJECT

 public:
  TChangeMMForm(TQuarnelDataForm& mineData, TProjectDataForm& projects, QWidget* parent = nullptr);
  ~TChangeMMForm() override;

  void SetNames(const QString& project, const QString& seam);
  void FillUsedMineModelList();
  // A used model chosen in the list.
  void UsedModelClick(int index);
  void ShowNewModel();
  void OkBtnClick();

  QLineEdit* ProjectEdit = nullptr;
  QLineEdit* SeamEdit = nullptr;
  QListWidget* UsedLB = nullptr;
  QStringList UsedKeys;  // entry for entry with UsedLB
  QLineEdit* OldModelEdit = nullptr;
  DataGrid* ModelGrid = nullptr;
  DatasetNavigator* ModelNav = nullptr;
  QLineEdit* NewModelEdit = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  bool event(QEvent* e) override;
  void done(int result) override;

 private:
  TQuarnelDataForm& mineData_;
  TProjectDataForm& projects_;
  Attachment modelScrolled_;
};

}  // namespace quarnel
