/*
 * Reads the summary ranges cursor into eight price curves and shows them in a dialog, either as
 * flat Qt Charts line series or in depth through an overlay item that paints a floor, walls, grid
 * and ribbons itself. ReadSummaryChartSeries turns each row into one point per curve.
 * SummaryChart::setData puts those points into the line series, picks round ticks with niceTicks
 * and labels the category axes with them. updateRanges stretches the axes for the depth view, and
 * paintDepth maps data to pixels through those same axis ranges, so both rerun when the plot area
 * changes. Saving flushes posted layout events first and then renders the chart's scene to SVG or
 * PNG.
 */
#include "reports/ChartingForm.h"

#include <QAction>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGraphicsItem>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMenuBar>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>

#include "data/DatabaseTables.h"
#include "data/ProjectDataForm.h"
#include "data/SchemaNames.h"
#include "platform/CursorGuards.h"
#include "platform/Dataset.h"
#include "platform/NumberFormat.h"
#include "platform/Prompt.h"
#include "reportkit/ReportFonts.h"
#include "widgets/DbControl.h"
#include "widgets/FileDialogs.h"

namespace quarnel {

namespace {

// One curve: its legend title, the ranges column its x values are read from, and the colour of its
// line and ribbon.
struct Curve {
  const char* title;
  QString column;
  QColor color;
};

// The desktop's named colours: green is the dark green (0, 128, 0), fuchsia full magenta.
const std::array<Curve, 8>& curves() {
  // Built once, on the first call. This order fixes the legend order, the order of the series
  // returned by ReadSummaryChartSeries, the index into lines_, and the depth order of the ribbons:
  // index 0 in front, "Total" at the back.
  static const std::array<Curve, 8> all{{
      {"Auger", db::SummaryRanges::Auger, QColor(255, 0, 0)},  // not a schema name
      {"Contour Strip", db::SummaryRanges::CS, QColor(0, 128, 0)},
      {"Dragline", db::SummaryRanges::DL, QColor(255, 255, 0)},
      {"Mountain Top", db::SummaryRanges::MT, QColor(0, 0, 255)},
      {"Truck & Shovel", db::SummaryRanges::TS, QColor(0, 255, 255)},
      {"Continuous Miner", db::SummaryRanges::CM, QColor(128, 0, 255)},
      {"Longwall", db::SummaryRanges::LW, QColor(255, 0, 255)},
      {"Total", db::SummaryRanges::Total, QColor(0, 0, 0)},  // not a schema name
  }};
  return all;
}

// The default title until Button2Click sets another; the two formats go to formatFloat for the
// axis labels.
constexpr char kTitle[] = "Economically Recoverable Tons";
constexpr char kPriceFormat[] = "$#,##0.###";
constexpr char kTonsFormat[] = "#,##0.###";

// Evenly spaced round values covering [min, max] with about `target` steps.
struct Ticks {
  // The defaults describe [0, 1] in one step. lo and hi are the outer ticks, and values holds
  // every tick from lo to hi inclusive.
  double lo = 0, hi = 1, step = 1;
  std::vector<double> values;
};

// Example: min 0, max 1234, target 5 gives raw 246.8, magnitude 100 and n 2.468, so unit 2.5 and
// step 250. Then first 0 and last ceil(4.936) = 5, so lo 0, hi 1250 and ticks 0, 250, … 1250.
// Non-finite bounds fall back to [0, 1], and a max not above min becomes min + 1, so raw stays
// positive for log10.
Ticks niceTicks(double min, double max, int target) {
  if (!std::isfinite(min) || !std::isfinite(max)) min = 0, max = 1;
  if (!(max > min)) max = min + 1;
  const double raw = (max - min) / target;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double n = raw / magnitude;
  const double unit = n <= 1 ? 1 : n <= 2 ? 2 : n <= 2.5 ? 2.5 : n <= 5 ? 5 : 10;
  Ticks t;
  t.step = unit * magnitude;
  // The 1e-9 nudges keep a bound that lies on a tick only up to rounding (e.g. 4.0000000001 steps)
  // from gaining an extra step on either side.
  const double first = std::floor(min / t.step + 1e-9);
  const double last = std::ceil(max / t.step - 1e-9);
  t.lo = first * t.step;
  t.hi = last * t.step;
  // Each value from its index, so that no rounding error accumulates.
  for (double k = first; k <= last; k += 1) t.values.push_back(k * t.step);
  return t;
}

// Old labels are removed first, so repeated setData calls replace the categories instead of adding
// to them.
void setCategories(QCategoryAxis* axis, const Ticks& ticks, const char* format) {
  for (const QString& label : axis->categoriesLabels()) axis->remove(label);
  // A category is labelled at its end value; the first one ends at the lowest tick.
  axis->setStartValue(ticks.lo - ticks.step);
  for (double v : ticks.values) {
    const QString label = formatFloat(QString::fromLatin1(format), v);
    // Category labels must be unique, so when two ticks format to the same text (steps finer than
    // the format's three decimals), only the first is kept.
    if (!axis->categoriesLabels().contains(label)) axis->append(label, v);
  }
}

}  // namespace

// Every row adds one point to each of the eight series, so each series has recordCount points. A
// column the cursor lacks gives that curve x = 0 at every row. Rows are read by index through
// valueAt, not by moving the cursor.
std::vector<SummaryChartSeries> ReadSummaryChartSeries(Dataset& ranges) {
  std::vector<SummaryChartSeries> out;
  for (const Curve& c : curves())
    out.push_back({QString::fromLatin1(c.title), c.column, c.color, {}});

  const CursorRestore keep(ranges, CursorRestore::OpenState);  // closed again if it was
  // Opened only after the guard has recorded the open state, so the guard can tell whether to
  // close it again.
  if (!ranges.active()) ranges.open();
  // Fetched once; each value lookup then maps a field name to its column by position in this list.
  const QStringList names = ranges.fieldNames();
  const auto valueAt = [&](int row, const QString& field) {
    const int column = names.indexOf(field);
    return column < 0 ? 0.0 : ranges.valueAt(row, column).toDouble();  // null reads 0
  };
  for (int row = 0; row < ranges.recordCount(); ++row) {
    const double y = valueAt(row, db::SummaryRanges::SecondValue);
    for (SummaryChartSeries& s : out) s.points.append(QPointF(valueAt(row, s.column), y));
  }

  // Sorted by tons so each line runs left to right. stable_sort keeps rows with equal tons in
  // table order.
  for (SummaryChartSeries& s : out)
    std::stable_sort(s.points.begin(), s.points.end(),
                     [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
  return out;
}

// --- the chart ---------------------------------------------------------------------------------

class DepthOverlay;

// A QChart with the eight line series and two category axes. In depth the series are transparent
// and DepthOverlay paints the view from data_ and the tick lists.
class SummaryChart : public QChart {
 public:
  SummaryChart();

  void setData(const std::vector<SummaryChartSeries>& data);
  const QList<QLineSeries*>& lines() const { return lines_; }

  void set3D(bool on);
  bool is3D() const { return threeD_; }
  void setDepthPercent(int percent);
  int depthPercent() const { return depthPercent_; }

  void paintDepth(QPainter* painter);

 private:
  // Depth in pixels for a plot area: the percent of half its smaller side.
  double depthPixels(const QRectF& plot) const;
  // Axis ranges: the data's round bounds; in depth, stretched so that the front face ends
  // `depth` pixels short of the plot area's right and top edges.
  void updateRanges();

  QList<QLineSeries*> lines_;
  // A copy of the last setData input, which paintDepth reads on every repaint.
  std::vector<SummaryChartSeries> data_;
  QCategoryAxis* axisX_ = nullptr;
  QCategoryAxis* axisY_ = nullptr;
  Ticks ticksX_, ticksY_;
  // The constructor still calls set3D(true), which applies this default to the series, axes and
  // overlay.
  bool threeD_ = true;
  int depthPercent_ = TChartingForm::kDefaultDepthPercent;
  // Child item of the chart, so it is destroyed with it and is drawn in the chart's coordinates.
  DepthOverlay* overlay_ = nullptr;
};

// Draws the depth view over the chart's plot area, above the grid and below the axes.
class DepthOverlay : public QGraphicsItem {
 public:
  // NoButton lets mouse presses pass through the overlay to the chart.
  explicit DepthOverlay(SummaryChart* chart) : QGraphicsItem(chart), chart_(chart) {
    setAcceptedMouseButtons(Qt::NoButton);
    setZValue(2.5);  // Qt Charts: grid 2, axes 3, series 4
  }
  // The whole chart rectangle, which contains the plot area that paintDepth draws into.
  QRectF boundingRect() const override { return chart_->rect(); }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
    chart_->paintDepth(painter);
  }
  void refresh() {
    // The bounding rect follows the chart's rect, so the scene must be told before that rect
    // changes.
    prepareGeometryChange();
    update();
  }

 private:
  SummaryChart* chart_;
};

SummaryChart::SummaryChart() {
  setTitle(QString::fromLatin1(kTitle));
  // Arial, drawn in the built-in face of its widths, for every text of the chart: a saved chart
  // looks the same on every machine, and tons labels measured for it are never cut.
  const QString family = reportfonts::family(QStringLiteral("Arial"));
  setTitleFont(QFont(family, 14, QFont::Bold));
  QFont legendFont = legend()->font();
  legendFont.setFamily(family);
  legend()->setFont(legendFont);
  setTitleBrush(QBrush(Qt::blue));
  setBackgroundRoundness(0);
  // Without animation, a render right after setData shows the final lines rather than an animation
  // frame.
  setAnimationOptions(QChart::NoAnimation);
  legend()->setAlignment(Qt::AlignRight);

  axisX_ = new QCategoryAxis;
  axisX_->setTitleText(QStringLiteral("Tons"));
  axisY_ = new QCategoryAxis;
  axisY_->setTitleText(QStringLiteral("FOB Price ($/Ton)"));
  for (QCategoryAxis* axis : {axisX_, axisY_}) {
    // Places each label at its category's end value, i.e. on the tick itself rather than centred
    // between ticks.
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    QFont f = axis->titleFont();
    f.setFamily(family);
    f.setBold(true);
    axis->setTitleFont(f);
    QFont labels = axis->labelsFont();
    labels.setFamily(family);
    axis->setLabelsFont(labels);
  }
  addAxis(axisX_, Qt::AlignBottom);
  addAxis(axisY_, Qt::AlignLeft);

  for (const Curve& c : curves()) {
    auto* line = new QLineSeries;
    line->setName(QString::fromLatin1(c.title));
    QPen pen(c.color, 3);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    line->setPen(pen);
    line->setPointsVisible(false);
    line->setPointLabelsVisible(false);
    // A series must belong to the chart before it can be attached to the chart's axes.
    addSeries(line);
    line->attachAxis(axisX_);
    line->attachAxis(axisY_);
    lines_.append(line);
  }
  // A thin dark outline keeps the light colours (yellow, aqua) visible in the legend.
  for (QLineSeries* line : lines_)
    for (QLegendMarker* m : legend()->markers(line))
      m->setPen(QPen(line->pen().color().darker(170), 1));

  // Created before set3D below, which dereferences overlay_.
  overlay_ = new DepthOverlay(this);
  // A new plot size changes the depth in pixels and so the stretched ranges. A range change lays
  // the chart out again; updateRanges stops that loop by skipping unchanged ranges.
  connect(this, &QChart::plotAreaChanged, this, [this] {
    updateRanges();
    overlay_->refresh();
  });
  connect(this, &QGraphicsWidget::geometryChanged, this, [this] { overlay_->refresh(); });
  set3D(true);
}

// The bounds span every point of every series. Only as many series as both data and lines_ hold
// are used. With no points at all, both axes fall back to [0, 1].
void SummaryChart::setData(const std::vector<SummaryChartSeries>& data) {
  data_ = data;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool any = false;
  for (size_t i = 0; i < data_.size() && i < static_cast<size_t>(lines_.size()); ++i) {
    lines_[static_cast<int>(i)]->replace(data_[i].points);
    for (const QPointF& p : data_[i].points) {
      // The first point seeds all four bounds, so a chart with all tons above 0 still gets its
      // minX from the data.
      if (!any) {
        minX = maxX = p.x();
        minY = maxY = p.y();
        any = true;
      }
      minX = std::min(minX, p.x());
      maxX = std::max(maxX, p.x());
      minY = std::min(minY, p.y());
      maxY = std::max(maxY, p.y());
    }
  }
  // Tons start at 0; prices at their lowest. Fewer steps for the tons, whose labels (often
  // hundreds of millions) would otherwise be cut short.
  ticksX_ = any ? niceTicks(std::min(0.0, minX), maxX, 5) : niceTicks(0, 1, 5);
  ticksY_ = any ? niceTicks(minY, maxY, 8) : niceTicks(0, 1, 5);
  setCategories(axisX_, ticksX_, kTonsFormat);
  setCategories(axisY_, ticksY_, kPriceFormat);
  updateRanges();
  overlay_->refresh();
}

void SummaryChart::set3D(bool on) {
  threeD_ = on;
  // Opacity 0 hides the flat lines but keeps them in the chart. Grid and axis lines are hidden
  // too, since the overlay draws its own walls and front edges.
  for (QLineSeries* line : lines_) line->setOpacity(on ? 0.0 : 1.0);
  for (QCategoryAxis* axis : {axisX_, axisY_}) {
    axis->setGridLineVisible(!on);
    axis->setLineVisible(!on);
  }
  overlay_->setVisible(on);
  updateRanges();
  overlay_->refresh();
}

void SummaryChart::setDepthPercent(int percent) {
  // Same range as the scroll bar. Clamping keeps a zero or negative depth out of depthPixels.
  depthPercent_ = std::clamp(percent, 1, 100);
  updateRanges();
  overlay_->refresh();
}

double SummaryChart::depthPixels(const QRectF& plot) const {
  // Example: 15 percent of a 600 × 400 plot gives 0.15 × 0.5 × 400 = 30 px.
  return std::round(depthPercent_ / 100.0 * 0.5 * std::min(plot.width(), plot.height()));
}

// Example: X ticks 0 to 1250, plot width 600, depth 30 give hiX = 1250 × 600 / 570 ≈ 1315.8. The
// tick 1250 then maps to pixel 570, exactly the right edge of the front face.
void SummaryChart::updateRanges() {
  double hiX = ticksX_.hi;
  double hiY = ticksY_.hi;
  const QRectF plot = plotArea();
  // A plot of 2 px or less (before the first layout) keeps the plain ranges. Otherwise d is at
  // most half the smaller side, so the divisors stay at least half the plot size.
  if (threeD_ && plot.width() > 2 && plot.height() > 2) {
    const double d = depthPixels(plot);
    hiX = ticksX_.lo + (ticksX_.hi - ticksX_.lo) * plot.width() / (plot.width() - d);
    hiY = ticksY_.lo + (ticksY_.hi - ticksY_.lo) * plot.height() / (plot.height() - d);
  }
  // Only real changes: a new range lays the chart out again, which calls back here.
  const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fabs(b); };
  if (!near(axisX_->min(), ticksX_.lo) || !near(axisX_->max(), hiX))
    axisX_->setRange(ticksX_.lo, hiX);
  if (!near(axisY_->min(), ticksY_.lo) || !near(axisY_->max(), hiY))
    axisY_->setRange(ticksY_.lo, hiY);
}

// px and py map data over the full plot with the stretched axis ranges, so the data's ticks land
// on the front face. back is the up-and-right shift from the front plane to the back wall.
void SummaryChart::paintDepth(QPainter* painter) {
  const QRectF plot = plotArea();
  if (!threeD_ || plot.width() <= 2 || plot.height() <= 2) return;
  const double d = depthPixels(plot);
  const QRectF front(plot.left(), plot.top() + d, plot.width() - d, plot.height() - d);
  const QPointF back(d, -d);
  const auto px = [&](double x) {
    return plot.left() + (x - axisX_->min()) / (axisX_->max() - axisX_->min()) * plot.width();
  };
  const auto py = [&](double y) {
    return plot.bottom() - (y - axisY_->min()) / (axisY_->max() - axisY_->min()) * plot.height();
  };

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);

  // Walls and floor.
  const QPen wallPen(QColor(150, 150, 150), 1);
  painter->setPen(wallPen);
  painter->setBrush(QColor(226, 226, 226));
  painter->drawPolygon(QPolygonF({front.bottomLeft(), front.bottomRight(),
                                  front.bottomRight() + back, front.bottomLeft() + back}));
  painter->setBrush(QColor(238, 238, 238));
  painter->drawPolygon(QPolygonF(
      {front.bottomLeft(), front.topLeft(), front.topLeft() + back, front.bottomLeft() + back}));
  painter->setBrush(Qt::white);
  painter->drawRect(front.translated(back));

  // Grid on the back wall, carried across the floor and the left wall.
  QPen gridPen(QColor(190, 190, 190), 1, Qt::DotLine);
  painter->setPen(gridPen);
  // Each X tick runs from the front bottom edge across the floor, then up the back wall.
  for (double v : ticksX_.values) {
    const double x = px(v);
    painter->drawLine(QPointF(x, front.bottom()), QPointF(x, front.bottom()) + back);
    painter->drawLine(QPointF(x, front.bottom()) + back, QPointF(x, front.top()) + back);
  }
  for (double v : ticksY_.values) {
    const double y = py(v);
    painter->drawLine(QPointF(front.left(), y), QPointF(front.left(), y) + back);
    painter->drawLine(QPointF(front.left(), y) + back, QPointF(front.right(), y) + back);
  }

  // Ribbons, from the back: each series holds its own slice of the depth.
  const int n = static_cast<int>(data_.size());
  const double slice = n > 0 ? d / n : d;
  for (int k = n - 1; k >= 0; --k) {
    const QList<QPointF>& pts = data_[static_cast<size_t>(k)].points;
    if (pts.isEmpty()) continue;
    const QColor color = data_[static_cast<size_t>(k)].color;
    const QPointF near(k * slice, -k * slice);
    const QPointF far((k + 1) * slice, -(k + 1) * slice);
    QPolygonF edge;
    // The edge sits at the ribbon's near depth; for k = 0 that is the front plane, on the axes'
    // scale.
    for (const QPointF& p : pts) edge << QPointF(px(p.x()), py(p.y())) + near;
    painter->setPen(QPen(color.darker(170), 1));
    painter->setBrush(color);
    // A single point has no segment to fill, so it becomes a stroke through its slice of the
    // depth.
    if (edge.size() == 1) {
      painter->setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
      painter->drawLine(edge[0], edge[0] - near + far);
      continue;
    }
    // One quadrilateral per segment: both ends at the near depth and their copies at the far
    // depth.
    for (int i = 0; i + 1 < edge.size(); ++i) {
      const QPointF a = edge[i], b = edge[i + 1];
      painter->drawPolygon(QPolygonF({a, b, b - near + far, a - near + far}));
    }
    // The front edge carries the line's width, so that it reads as the flat chart's line.
    QPen line(color.darker(130), 2);
    line.setJoinStyle(Qt::RoundJoin);
    line.setCapStyle(Qt::RoundCap);
    painter->setPen(line);
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(edge);
  }

  // The front edges the axes' labels belong to.
  painter->setPen(QPen(QColor(60, 60, 60), 1));
  painter->drawLine(front.topLeft(), front.bottomLeft());
  painter->drawLine(front.bottomLeft(), front.bottomRight());
  painter->restore();
}

// --- the window --------------------------------------------------------------------------------

TChartingForm::TChartingForm(Dataset& ranges, QWidget* parent) : QDialog(parent), ranges_(ranges) {
  setObjectName(QStringLiteral("ChartingForm"));
  // Only a visible window closes on the notice; a hidden one stays as it is.
  databaseClosing_ = databaseNotices().Closing.attach([this] {
    if (isVisible()) close();
  });
  setWindowTitle(QStringLiteral("Summary Charting"));

  auto* layout = new QVBoxLayout(this);
  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("File1"));
  SavetoMetaFile1 = file->addAction(QStringLiteral("Save to Meta File"));
  SavetoMetaFile1->setObjectName(QStringLiteral("SavetoMetaFile1"));
  connect(SavetoMetaFile1, &QAction::triggered, this, &TChartingForm::SavetoMetaFile1Click);
  Close1 = file->addAction(QStringLiteral("&Close"));
  Close1->setObjectName(QStringLiteral("Close1"));
  connect(Close1, &QAction::triggered, this, &TChartingForm::Close1Click);
  layout->setMenuBar(menus);

  auto* controls = new QHBoxLayout;
  ToggleBtn = new QGroupBox(QStringLiteral("Select Graph Type:"), this);
  ToggleBtn->setObjectName(QStringLiteral("ToggleBtn"));
  auto* types = new QHBoxLayout(ToggleBtn);
  Graph2DBtn = new QRadioButton(QStringLiteral("2D"), ToggleBtn);
  Graph3DBtn = new QRadioButton(QStringLiteral("3D"), ToggleBtn);
  // Matches the chart's default of depth on.
  Graph3DBtn->setChecked(true);
  types->addWidget(Graph2DBtn);
  types->addWidget(Graph3DBtn);
  // clicked fires only on user clicks, not on the setChecked calls in FormActivate.
  connect(Graph2DBtn, &QRadioButton::clicked, this, &TChartingForm::ToggleBtnClick);
  connect(Graph3DBtn, &QRadioButton::clicked, this, &TChartingForm::ToggleBtnClick);
  controls->addWidget(ToggleBtn);

  auto* depthBox = new QVBoxLayout;
  depthBox->addWidget(new QLabel(QStringLiteral("3D Percent"), this));
  ScrollBar1 = new QScrollBar(Qt::Horizontal, this);
  ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
  // The value is set before the connect, while chart_ is still null, so no change reaches
  // ScrollBar1Change.
  ScrollBar1->setRange(1, 100);
  ScrollBar1->setValue(kDefaultDepthPercent);
  ScrollBar1->setMinimumWidth(160);
  connect(ScrollBar1, &QScrollBar::valueChanged, this, &TChartingForm::ScrollBar1Change);
  depthBox->addWidget(ScrollBar1);
  controls->addLayout(depthBox);

  Button2 = new QPushButton(QStringLiteral("Chart Title"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  connect(Button2, &QPushButton::clicked, this, &TChartingForm::Button2Click);
  controls->addWidget(Button2);
  controls->addStretch(1);
  layout->addLayout(controls);

  // QChartView takes ownership of the chart.
  chart_ = new SummaryChart;
  DBChart1 = new QChartView(chart_, this);
  DBChart1->setObjectName(QStringLiteral("DBChart1"));
  DBChart1->setRenderHint(QPainter::Antialiasing, true);
  // No interaction or rubber band, so the mouse cannot zoom the axes that updateRanges manages.
  DBChart1->setInteractive(false);
  DBChart1->setRubberBand(QChartView::NoRubberBand);
  DBChart1->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(DBChart1, 1);

  // The real file dialog by default; callers may replace or clear the function.
  askSaveFileName = [this] { return defaultSaveFileName(); };
  resize(960, 680);
  // The instance made at start-up opens nothing; it reads its data when shown.
  if (ranges_.active()) LoadSeries();
}

// Uses the project data form's SummaryRangesT as the ranges cursor.
TChartingForm::TChartingForm(TProjectDataForm& projectData, QWidget* parent)
    : TChartingForm(projectData.SummaryRangesT, parent) {}

TChartingForm::~TChartingForm() = default;

QChart* TChartingForm::Chart() const { return chart_; }
QList<QLineSeries*> TChartingForm::Series() const { return chart_->lines(); }
bool TChartingForm::Is3D() const { return chart_->is3D(); }
int TChartingForm::DepthPercent() const { return chart_->depthPercent(); }

void TChartingForm::LoadSeries() {
  std::vector<SummaryChartSeries> series;
  // setData runs only when runShowingErrors returns true.
  if (runShowingErrors([&] { series = ReadSummaryChartSeries(ranges_); })) chart_->setData(series);
}

void TChartingForm::FormActivate() {
  // Setting the value emits valueChanged and sets the same depth again. setChecked emits no
  // clicked, so the graph type is not reapplied.
  ScrollBar1->setValue(chart_->depthPercent());
  (chart_->is3D() ? Graph3DBtn : Graph2DBtn)->setChecked(true);
}

void TChartingForm::ToggleBtnClick() { chart_->set3D(Graph3DBtn->isChecked()); }

void TChartingForm::ScrollBar1Change() { chart_->setDepthPercent(ScrollBar1->value()); }

void TChartingForm::Button2Click() {
  QString title;
  if (!prompts().input(QStringLiteral("Enter Chart Title"), QStringLiteral("Enter Title: "),
                       &title))
    return;
  // An empty answer leaves the current title.
  if (!title.isEmpty()) chart_->setTitle(title);
}

QString TChartingForm::defaultSaveFileName() {
  QFileDialog dialog(this, QStringLiteral("Save to Meta File"), QString(),
                     QStringLiteral("Vector image (*.svg);;PNG image (*.png)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("svg"));
  // The suffix follows the chosen filter, so a bare name "chart" under the PNG filter becomes
  // "chart.png", and SaveChartImage picks its format from that extension.
  connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
    dialog.setDefaultSuffix(filter.contains(QStringLiteral("png")) ? QStringLiteral("png")
                                                                   : QStringLiteral("svg"));
  });
  return runFileDialog(dialog);
}

void TChartingForm::SavetoMetaFile1Click() {
  // An empty function counts as no name, so nothing is written.
  const QString fileName = askSaveFileName ? askSaveFileName() : QString();
  if (fileName.isEmpty()) return;
  SaveChartImage(fileName);
}

bool TChartingForm::SaveChartSvg(const QString& fileName) {
  // Called only for its layout; the image it returns is discarded.
  RenderChart();  // lays the chart out as RenderChart does
  const QRectF source = chart_->geometry();
  // Written beside the target and renamed over it: a failed save leaves no half file.
  const QString temp = fileName + QStringLiteral(".part");
  {
    QSvgGenerator svg;
    svg.setFileName(temp);
    svg.setSize(source.size().toSize());
    svg.setViewBox(QRectF(QPointF(0, 0), source.size()));
    svg.setTitle(chart_->title());
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    painter.fillRect(QRectF(QPointF(0, 0), source.size()), Qt::white);
    DBChart1->scene()->render(&painter, QRectF(QPointF(0, 0), source.size()), source);
    if (!painter.end()) {
      QFile::remove(temp);
      return false;
    }
  }
  if (!QFileInfo::exists(temp)) return false;
  // QFile::rename does not replace an existing file, so the target is removed first.
  QFile::remove(fileName);
  if (QFile::rename(temp, fileName)) return true;
  QFile::remove(temp);
  return false;
}

QImage TChartingForm::RenderChart() {
  // A window not shown yet has had neither its own layout nor the chart's done: the view
  // sizes the chart only when shown, and the chart lays itself out on posted events.
  if (layout()) layout()->activate();
  // A shown view has already sized the chart; a hidden one is given the view's size by hand.
  if (!DBChart1->isVisible()) chart_->resize(DBChart1->size());
  // Each layout may stretch the axes for the depth view, which lays the chart out once more.
  for (int pass = 0; pass < 3; ++pass)
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

  const QRectF source = chart_->geometry();
  // The white fill keeps areas the scene leaves unpainted white rather than transparent.
  QImage image(source.size().toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  DBChart1->scene()->render(&painter, QRectF(QPointF(0, 0), source.size()), source);
  return image;
}

bool TChartingForm::SaveChartImage(const QString& fileName) {
  // The extension check ignores case, so "A.SVG" is saved as SVG. Any other name is written as PNG
  // whatever its extension.
  if (fileName.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    if (SaveChartSvg(fileName)) return true;
    prompts().error(QStringLiteral("Could not save the chart to ") + fileName);
    return false;
  }
  const QImage image = RenderChart();
  if (!image.isNull() && image.save(fileName, "PNG")) return true;
  prompts().error(QStringLiteral("Could not save the chart to ") + fileName);
  return false;
}

void TChartingForm::Close1Click() { close(); }

bool TChartingForm::event(QEvent* e) {
  // The base class handles the event first; the controls are then synced with the chart on
  // activation.
  const bool handled = QDialog::event(e);
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return handled;
}

void TChartingForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous show events come from the window system, such as un-minimising; only a show() call
  // from the program reloads the data.
  if (!e->spontaneous()) LoadSeries();
}

}  // namespace quarnel
