#pragma once
// The dialog "Make Copy of a Mine Model": copies the selected model with all its parts to a new
// model (data/MineModelCopy) and shows the progress.
#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quarnel {

class StatusPanels;
class TCopyDataForm;
class TMineModelCopy;
class TQuarnelDataForm;

class TCopyForm : public QDialog {
  Q_OBJECT

 public:
  TCopyForm(TCopyDataForm& copy, TQuarnelDataForm& mineData, QWidget* parent = nullptr);
  ~TCopyForm() override;

  void OkBtnClick();
  TMineModelCopy& Copier() { return *copier_; }

  QProgressBar* ProgressBar = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CloseBtn = nullptr;  // "Cancel" until a copy ends, then "Close"
  QPushButton* HelpBtn = nullptr;
  enum Panel : int { ResultPanel };  // whether the copy was made
  StatusPanels* StatusBar = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;

 private:
  std::unique_ptr<TMineModelCopy> copier_;
  bool opened_ = false;
};

}  // namespace quarnel
