#pragma once
// "Cost Indexing": the producer price indexes of each cost category (page 1) and the
// categories' computed percent changes (page 2), over the mine-data module's CalculatedCCIT
// and its detail PpiT. The percent changes are computed (data/CostIndices) before page 2 is
// shown and when the window closes. Shown modally from the main window; bound to the module of
// the run when first shown or when BindData is called.
#include <QDialog>

class QAction;
class QToolButton;

namespace quarnel {

class DataGrid;
class DatasetNavigator;
class PageControl;
class TQuarnelDataForm;

inline constexpr char kCostIndexingFormPlacementKey[] = "1/CostIndexingSystemForm";

class TCostIndexingSystemForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 700;

  explicit TCostIndexingSystemForm(QWidget* parent = nullptr);
  ~TCostIndexingSystemForm() override;

  void BindData();
  // Computes every category's percent change (after writing what the grids hold); false,
  // computing nothing, while a value typed is refused (its message shows again).
  bool CalculateCostIndices();

  PageControl* Pages = nullptr;
  DataGrid* CategoryGrid = nullptr;
  DatasetNavigator* CategoryNavigator = nullptr;
  DataGrid* PpiGrid = nullptr;
  DatasetNavigator* PpiNavigator = nullptr;
  QToolButton* BookmarkBtn = nullptr;
  QToolButton* GotoBookmarkBtn = nullptr;
  DataGrid* CalculatedGrid = nullptr;
  DatasetNavigator* CalculatedNavigator = nullptr;
  QAction* Exit1 = nullptr;
  QAction* HelpOnTopic1 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;

 private:
  TQuarnelDataForm* data() const;
  bool bound_ = false;
};

}  // namespace quarnel
