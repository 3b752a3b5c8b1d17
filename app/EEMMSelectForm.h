#pragma once
// The drag-and-drop source "Drag Drop Employees or Equipment": the salaried and hourly
// employee categories and the equipment items, one list at a time, from which the user drags a
// row onto the member grids of the mine-model window. A drag carries a private MIME type with
// the kind and the key of the row pressed.
#include <QDialog>
#include <QMimeData>

class QComboBox;
class QLabel;

namespace quarnel {

class DataGrid;
class DatasetNavigator;
class TFormSizeStorage1;
class TQuarnelDataForm;

// The MIME type of a drag from this window: "<kind> <key>", kind 0 salaried, 1 hourly,
// 2 equipment.
inline constexpr char kMineItemMimeType[] = "application/x-quarnel-mine-item";

class TEEMMSelectForm : public QDialog {
  Q_OBJECT

 public:
  explicit TEEMMSelectForm(QWidget* parent = nullptr);
  ~TEEMMSelectForm() override;

  void BindDataModule(TQuarnelDataForm& mineData);

  // Shows the list of the kind (0 salaried, 1 hourly, 2 equipment); any other kind hides all
  // three and leaves the caption. Only while the window is showing.
  void ShowDragDropSource(int kind);
  // The kind shown, -1 for none.
  int ShownKind() const { return shown_; }

  // The drag's data for the row that is current in the kind's list; nullptr (after the error
  // box) when the list is empty.
  QMimeData* DragData(int kind);

  DataGrid* Tables[3] = {};
  DatasetNavigator* Navigator = nullptr;
  QComboBox* SortBy = nullptr;
  TFormSizeStorage1* Placement = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  TQuarnelDataForm* mineData_ = nullptr;
  int shown_ = -1;
};

// Inserts a member of the current group of the kind for the dropped key: a salaried or hourly
// category, or an equipment item. Throws what the dataset raises.
void DropMineItem(TQuarnelDataForm& mineData, int kind, int key);
// Reads "<kind> <key>" of a drag; false when it is not one of ours.
bool ReadMineItem(const QMimeData* data, int* kind, int* key);

// An event filter for a member grid's viewport that accepts drags of its kind and drops them.
QObject* EEMMSelectDropFilter(int kind, QObject* owner);

}  // namespace quarnel
