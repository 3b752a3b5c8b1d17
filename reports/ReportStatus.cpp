/*
 * Builds a centred status label and, for each page reported, shows the window if hidden, sets the
 * phase's text with the page number, paints at once and passes that text on through StatusShown.
 */
#include "reports/ReportStatus.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quarnel {

TReportStatusForm::TReportStatusForm(Phase phase, QWidget* parent)
    : QDialog(parent), phase_(phase) {
  setObjectName(QStringLiteral("ReportStatus"));
  setWindowTitle(QStringLiteral("Report Status"));
  auto* layout = new QVBoxLayout(this);
  StatusLabel = new QLabel(this);
  StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
  StatusLabel->setAlignment(Qt::AlignCenter);
  StatusLabel->setMinimumWidth(220);
  layout->addWidget(StatusLabel);
  layout->setContentsMargins(24, 18, 24, 18);
}

void TReportStatusForm::ShowPage(int page) {
  // The window first appears with the first page reported, not when it is constructed.
  if (!isVisible()) show();
  StatusLabel->setText((phase_ == Phase::Generating ? QStringLiteral("Generating page %1")
                                                    : QStringLiteral("Printing page %1"))
                           .arg(page));
  // No event is processed while the report works: paint now.
  repaint();
  emit StatusShown(StatusLabel->text());
}

}  // namespace quarnel
