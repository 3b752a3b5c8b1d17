#pragma once
// "Summary Charting": the tons of the current cost summary's price ranges as price curves, one
// line per mining method and one for the total (x tons, y the range's end price), drawn with
// Qt Charts flat or in depth.
//
// Qt Charts draws line series only flat. The depth view is drawn over the chart: a floor, a
// left and a back wall with the grid on them, and every series as a ribbon of its own slice
// of the depth (the first series in front, "Total" at the back), its front edge on the axes'
// scale. The axes are stretched so that the front face and the back wall both fit the plot
// area; the flat series stay in the chart, invisible, for the legend.
//
// "Save to Meta File" writes the chart as an SVG vector file (Windows metafiles have no writer
// on Linux), or as a PNG image when the file name ends in ".png".
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <functional>
#include <vector>

#include "platform/Notification.h"

class QAction;
class QChart;
class QChartView;
class QGroupBox;
class QLineSeries;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace quarnel {

class Dataset;
class TProjectDataForm;
class SummaryChart;

struct SummaryChartSeries {
  QString title;
  QString column;
  QColor color;
  QList<QPointF> points;  // x tons, y SecondValue, by ascending x (ties in table order)
};

// The eight curves of the ranges cursor's rows, in legend order: "Auger", "Contour Strip",
// "Dragline", "Mountain Top", "Truck & Shovel", "Continuous Miner", "Longwall", "Total". TSD
// and HW have no curve of their own; "Total" includes them. The cursor does not move; a closed
// cursor is opened for the read and closed again.
std::vector<SummaryChartSeries> ReadSummaryChartSeries(Dataset& ranges);

class TChartingForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDefaultDepthPercent = 15;

  // Reads the ranges cursor (the summary editor's SummaryRangesT) when constructed and each
  // time the window is shown. The cursor must outlive the window.
  explicit TChartingForm(Dataset& ranges, QWidget* parent = nullptr);
  explicit TChartingForm(TProjectDataForm& data, QWidget* parent = nullptr);
  ~TChartingForm() override;

  // Activation: the scroll bar and the graph type show the chart's current settings.
  void FormActivate();
  // The graph type radio group: item 0 "2D", item 1 "3D".
  void ToggleBtnClick();
  // The scroll bar "3D Percent" sets the chart's depth.
  void ScrollBar1Change();
  // "Chart Title": a non-empty answer becomes the title; empty or Cancel keeps it.
  void Button2Click();
  // "&File" > "Save to Meta File": asks for a file name (askSaveFileName) and saves the
  // chart there (SaveChartImage); no name, nothing written.
  void SavetoMetaFile1Click();
  void Close1Click();

  // Reads the ranges again.
  void LoadSeries();
  // Writes the chart as shown: SVG for a name ending in ".svg", otherwise a PNG image. False,
  // with an error box, when the file cannot be written.
  bool SaveChartImage(const QString& fileName);
  // The chart as SVG vectors (through a temporary file renamed into place); false on failure.
  bool SaveChartSvg(const QString& fileName);
  // The chart as the window shows it, at the chart view's size.
  QImage RenderChart();

  QChart* Chart() const;
  // The eight line series in legend order.
  QList<QLineSeries*> Series() const;
  bool Is3D() const;
  int DepthPercent() const;

  // The save dialog ("PNG image (*.png)", extension png, asks before overwriting); returns
  // the chosen file or an empty text. Tests replace it.
  std::function<QString()> askSaveFileName;

  // Components.
  QChartView* DBChart1 = nullptr;
  QGroupBox* ToggleBtn = nullptr;  // "Select Graph Type:"
  QRadioButton* Graph2DBtn = nullptr;
  QRadioButton* Graph3DBtn = nullptr;
  QScrollBar* ScrollBar1 = nullptr;  // "3D Percent", 1 to 100
  QPushButton* Button2 = nullptr;    // "Chart Title"
  QAction* SavetoMetaFile1 = nullptr;
  QAction* Close1 = nullptr;

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  QString defaultSaveFileName();

  Dataset& ranges_;
  SummaryChart* chart_ = nullptr;
  // Closes the window as the database it shows closes.
  Attachment databaseClosing_;
};

}  // namespace quarnel
