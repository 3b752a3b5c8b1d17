#pragma once
// "Arrange Order": the user puts a list in order by moving its entries up and down, and "Ok"
// stores that order as SortingCode 0, 5, 10, ... It serves four lists, chosen by ArrangeMode
// before showing: the members of the current salaried or hourly employee group, the lines of
// the current equipment group, and the areas of the current seam. Created for one use, shown
// modally and freed by its caller.
#include <QDialog>
#include <QStringList>

#include "platform/FieldName.h"

class QListWidget;
class QPushButton;

namespace quarnel {

class Dataset;
class StatusPanels;
class TProjectDataForm;
class TQuarnelDataForm;

class TArrangeESPForm : public QDialog {
  Q_OBJECT

 public:
  enum Mode : unsigned char {
    SalariedEmployees = 0,
    HourlyEmployees = 1,
    Equipment = 2,
    Areas = 3
  };

  TArrangeESPForm(TQuarnelDataForm& mineData, TProjectDataForm& projects,
                  QWidget* parent = nullptr);
  ~TArrangeESPForm() override;

  unsigned char ArrangeMode = SalariedEmployees;

  // Activation: lists the mode's rows in their stored order (moves not confirmed are dropped);
  // an empty list closes the dialog.
  void FormActivate();
  void UpBtnClick();
  void DownBtnClick();
  // Writes SortingCode 5 x position into each listed row found, then closes.
  void OkBtnClick();
  void CancelBtnClick();
  void HelpBtnClick();

  QListWidget* ItemsLB = nullptr;
  QStringList ParentKeys;  // entry for entry with ItemsLB
  QStringList OwnKeys;
  enum Panel : int { ListPanel };  // the list being ordered
  StatusPanels* StatusBar = nullptr;
  QPushButton* UpBtn = nullptr;
  QPushButton* DownBtn = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void done(int result) override;

 private:
  struct ModeInfo {
    Dataset* query;
    Dataset* table;  // the linked table of the same rows, written through its rules
    FieldName shown;
    FieldName parentKey;
    FieldName ownKey;
    FieldName sorting;  // the table's
    const char* status;
  };
  ModeInfo mode() const;
  void move(int from, int to);
  void closeQueries();

  TQuarnelDataForm& mineData_;
  TProjectDataForm& projects_;
};

}  // namespace quarnel
