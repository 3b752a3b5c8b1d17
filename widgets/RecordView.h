#pragma once
// The fields of a dataset's current record as rows, a caption and a value each. Values are
// edited in place through the dataset (its edit mode, events and rules apply); refused values
// are shown through prompts().error. Either the dataset or the view may go first.
#include "widgets/DatasetTableView.h"

namespace quarnel {

class RecordView : public DatasetTableView {
  Q_OBJECT

 public:
  static constexpr int kCaptionColumn = 0;
  static constexpr int kValueColumn = 1;

  explicit RecordView(QWidget* parent = nullptr);
  ~RecordView() override;

  // Shows the visible fields of the dataset, captioned by their display labels.
  void setDataset(Dataset* ds);
  Dataset* dataset() const override;
  // Dataset field shown at a row, -1 when none.
  int fieldIndex(int row) const;
  bool focusFirstEditableCell() override;

 private:
  class Model;
  Model* model_ = nullptr;
};

}  // namespace quarnel
