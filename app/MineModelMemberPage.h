#pragma once
// The mine-model window's member pages (app/MineModelForm), one per member kind: salaried and
// hourly employees, and equipment with its two line views. A page lays out its views over the
// mine-data module's datasets in bind(), once; the window guards the changes of its inner pages
// and hears its "Arrange" button through a signal.
#include <QString>
#include <QWidget>
#include <map>
#include <vector>

#include "widgets/PageControl.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace quarnel {

class DataGrid;
class Dataset;
class DatasetNavigator;
class TQuarnelDataForm;
struct MemberKindTraits;

// A view of the equipment page's lines: the list "Current Equipment List:" beside the boxes of
// the current line; editable over EquipLOT, or the read-only sorted view over EquipLOQ.
class TEquipmentLineView : public QWidget {
  Q_OBJECT

 public:
  explicit TEquipmentLineView(bool editable, QWidget* parent = nullptr);
  void bind(Dataset& lines, TQuarnelDataForm& mineData);

  // A line of use "Other" counts units only: one unit field, and whether production employees
  // run it.
  void showUseFields();

  DataGrid* List = nullptr;
  DatasetNavigator* Navigator = nullptr;
  QComboBox* UseList = nullptr;  // "Equipment Use:"
  QGroupBox* NameBox = nullptr;  // "Equipment Name and Use:", a drop target
  QGroupBox* ShiftsBox = nullptr;
  QLabel* FirstShiftCaption = nullptr;
  QCheckBox* ProdNotAuxEmp = nullptr;
  // Shown for every use but "Other": shifts 2 to 4, hours per shift, R&M and F&L per hour.
  std::vector<QWidget*> UnitOnlyFields;
  std::map<QString, QWidget*> Controls;  // by field name, lower-case

 signals:
  // The editable view's navigator moved to another line.
  void navigated();

 private:
  QWidget* buildBoxes(TQuarnelDataForm& mineData);
  const bool editable_;
  Dataset* lines_ = nullptr;
};

// The page of a member kind: its groups (page 0) and the current group's members (page 1), the
// members in key order (editable) or by SortingCode (read-only), one view shown at a time.
class TMemberKindPage : public PageControl {
  Q_OBJECT

 public:
  // The member kinds, in the order of the window's inner pages.
  enum Kind : int { Salaried = 0, Hourly = 1, Equipment = 2 };
  static constexpr int kKindCount = 3;

  explicit TMemberKindPage(Kind kind, QWidget* parent = nullptr);
  void bind(TQuarnelDataForm& mineData);

  Kind kind() const { return kind_; }
  QString title() const;            // the window's inner tab
  QString addGroupCaption() const;  // the item of "Add Mine Model Data Items"
  // The status text of the group page (0) or the member page (1).
  QString statusText(int page) const;
  int helpContext() const;
  Dataset& groups() const { return *groups_; }
  Dataset& members() const { return *members_; }
  Dataset& sorted() const { return *sorted_; }

  // The member page's caption names the current group.
  void showCaption();
  // Shows the view not on show, for the button "Ordered" (or "Edit").
  void toggleSortedView();
  bool sortedShown() const { return sortedShown_; }
  // The equipment page's line views; nothing on an employee page.
  void showEquipmentUseFields();

  DataGrid* GroupGrid = nullptr;
  // The members of the current group: salaried and hourly in editable grids, equipment lines
  // as the list beside the boxes of the current line.
  DataGrid* MemberGrid = nullptr;
  DataGrid* SortedGrid = nullptr;
  // The editable view or the sorted view (page 0 or 1).
  QStackedWidget* MemberViews = nullptr;
  QPushButton* OrderedButton = nullptr;
  QLabel* Caption = nullptr;
  // The boxes beside an employee grid by field name, lower-case.
  std::map<QString, QWidget*> EmployeeBoxes;
  QWidget* PayRateEdit = nullptr;           // salaried: "Pay Rate:", closed while sorted
  QGroupBox* EmployeeDetailsBox = nullptr;  // hourly: "Employee Details:", read-only
  // Equipment: [0] the editable view, [1] the sorted view.
  TEquipmentLineView* EquipmentViews[2] = {};

 signals:
  void arrangeClicked();

 private:
  QWidget* buildGroupPage();
  QWidget* buildMemberPage(TQuarnelDataForm& mineData);
  void buildEmployeeViews(QWidget* memberPage);
  QWidget* buildEmployeeBoxes();
  void buildEquipmentViews(TQuarnelDataForm& mineData);
  void showOrderedCaption();

  const Kind kind_;
  const MemberKindTraits& traits_;
  Dataset* groups_ = nullptr;
  Dataset* members_ = nullptr;
  Dataset* sorted_ = nullptr;
  bool sortedShown_ = false;  // the "Ordered" button reads "Edit"
};

}  // namespace quarnel
