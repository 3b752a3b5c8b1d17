/*
 * Copies a mine model through a TMineModelCopy that the dialog owns, and shows its progress and
 * result. The constructor builds the note, the 0 to 100 progress bar, the Ok, Cancel and Help
 * buttons and a one-panel status bar, and points the copier's Progress callback at the bar. The
 * copier is opened on showing, closed in done() or in the destructor, and opened_ records whether
 * a Close is still owed. Ok runs the copy only while the copier is open.
 */
#include "app/CopyForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/MineModelCopy.h"
#include "platform/HelpService.h"
#include "widgets/DbControl.h"
#include "widgets/HelpKey.h"
#include "widgets/StatusPanels.h"

namespace quarnel {

namespace {
// The help context that both the Help button and the help key show.
constexpr int kHelpContext = 8;
}

TCopyForm::TCopyForm(TCopyDataForm& copy, TQuarnelDataForm& mineData, QWidget* parent)
    : QDialog(parent), copier_(std::make_unique<TMineModelCopy>(copy, mineData)) {
  setObjectName(QStringLiteral("CopyForm"));
  setWindowTitle(QStringLiteral("Make Copy of a Mine Model"));
  auto* layout = new QVBoxLayout(this);
  auto* note = new QPlainTextEdit(this);
  note->setReadOnly(true);
  note->setPlainText(QStringLiteral(
      "This copies the selected mine model and all its parts (sections, assumptions, employee "
      "and equipment groups) to a new mine model record.\n\nSelect the model to copy in the "
      "Mine Model window before pressing \"OK\".\n\nAfter returning to the Mine Model window, "
      "press the navigator's refresh button to see the copy."));
  layout->addWidget(note, 1);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setRange(0, 100);
  layout->addWidget(ProgressBar);
  auto* buttons = new QHBoxLayout;
  OkBtn = new QPushButton(QStringLiteral("Ok"), this);
  CloseBtn = new QPushButton(QStringLiteral("Cancel"), this);
  HelpBtn = new QPushButton(QStringLiteral("Help"), this);
  buttons->addStretch(1);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CloseBtn);
  buttons->addWidget(HelpBtn);
  layout->addLayout(buttons);
  StatusBar = new StatusPanels(this);
  StatusBar->addPanel();
  layout->addWidget(StatusBar);
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, [] { helpService().showContext(kHelpContext); });
  addHelpKey(*this, [] { helpService().showContext(kHelpContext); });
  // The copier's progress values are set straight on the bar, so they are read against the 0 to
  // 100 range set above.
  copier_->Progress = [this](int p) { ProgressBar->setValue(p); };
  resize(480, 300);
}

TCopyForm::~TCopyForm() {
  // A Close is owed only when Open succeeded and done() has not already closed it; done() clears
  // opened_, so a dialog closed normally is not closed a second time here.
  if (opened_) copier_->Close();
}

void TCopyForm::showEvent(QShowEvent* e) {
  // Open is tried on each showing until it succeeds; a failure is shown by runShowingErrors and
  // leaves opened_ false, which keeps Ok disabled. A dialog shown again after done() opens the
  // copier afresh.
  if (!opened_ && runShowingErrors([this] { copier_->Open(); })) opened_ = true;
  // Each showing starts with Cancel, since an ended copy left the button reading Close.
  CloseBtn->setText(QStringLiteral("Cancel"));
  OkBtn->setEnabled(opened_);
  QDialog::showEvent(e);
}

void TCopyForm::done(int result) {
  // Cancel is enabled again so that a dialog shown later never starts with it disabled.
  CloseBtn->setEnabled(true);
  if (opened_) {
    copier_->Close();
    opened_ = false;
  }
  QDialog::done(result);
}

void TCopyForm::OkBtnClick() {
  if (!opened_) return;
  // Cancel stays disabled for the whole of Run, so the dialog cannot be closed and the copier
  // closed while the copy is working.
  CloseBtn->setEnabled(false);
  const bool copied = copier_->Run();
  // After a copy, or after a failure without FilterFailed, the dialog offers only Close. When
  // FilterFailed is set, Ok stays enabled and Cancel keeps its caption, so the copy can be run
  // again.
  if (copied || !copier_->FilterFailed) {
    CloseBtn->setText(QStringLiteral("Close"));
    OkBtn->setEnabled(false);
  }
  CloseBtn->setEnabled(true);
  StatusBar->setText(ResultPanel, copied ? QStringLiteral("Mine model copied")
                                         : QStringLiteral("Mine model not copied"));
}

}  // namespace quarnel
