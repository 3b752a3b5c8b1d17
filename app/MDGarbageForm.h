#pragma once
// "Baggage Collection": the lookup clean-up window. Six category buttons scan one category of
// lookup rows each (data/LookupCleanup) and, with the option "Do NOT delete any data, just
// review report." (the default), list the rows nothing refers to on the category's page;
// with "DELETE any extra stuff!" they delete them, except the "None" row of key 1. The option
// goes back to review after every scan. Made by the mine-data window, shown modally, freed.
// Its placement is kept in "BaggageForm.ini" of the user's ini folder.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

#include "data/LookupCleanup.h"
#include "reportkit/ReportDocument.h"

class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTabBar;

namespace quarnel {

inline constexpr char kBaggageFormIni[] = "BaggageForm.ini";

class TMDGarbageForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 18;

  explicit TMDGarbageForm(QWidget* parent = nullptr);
  ~TMDGarbageForm() override;

  // One category button: purge first for the employee and equipment categories, then the scan.
  void ScanCategory(LookupCategory category);
  // Page 0 is the selection page, 1 to 6 the categories' lists.
  void ShowPage(int page);
  int ActivePage() const;
  void PrintReportClick();
  void HelpClick();
  // Whether the option "DELETE any extra stuff!" is chosen.
  bool DeleteChosen() const;
  void SetDeleteChosen(bool on);

  // The rows listed on a category page, and its printable list.
  const std::vector<CleanupLine>& Listed(LookupCategory category) const;
  ReportDocument ListDocument(int page) const;
  // Prints a list; the print dialog unless a test replaces it.
  std::function<void(const ReportDocument&)> printList;

  QTabBar* Pages = nullptr;
  QStackedWidget* Notebook = nullptr;
  std::vector<QPushButton*> CategoryButtons;  // in the order of LookupCategory
  QRadioButton* ReviewOption = nullptr;
  QRadioButton* DeleteOption = nullptr;
  std::vector<QTableWidget*> Lists;  // pages 1 to 6
  QPushButton* PrintReportBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;

 private:
  void showList(LookupCategory category);
  void savePlacement();
  std::vector<std::vector<CleanupLine>> listed_;
};

}  // namespace quarnel
