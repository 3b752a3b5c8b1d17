/*
 * Tracks errors written during mine-model calculation and shows them. CalcErrorIndicators, a
 * single registry, subscribes to the error list, counts each line added and emits lineAdded with
 * it. It also remembers buttons whose palette and caption it turns red. A CalcErrorRun notes that
 * count when it is constructed; when it finishes it turns its button red if the count has grown.
 * The list window appends lines as they are signalled and reloads whenever its count disagrees
 * with the list. Each time it is shown or activated it clears every red indicator.
 */
#include "app/CalcErrorForm.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AppInstances.h"
#include "app/ModalWindow.h"
#include "data/CalcErrorList.h"
#include "widgets/MessageBoxPrompt.h"

namespace quarnel {

namespace {

// Set at the end of the form's constructor and cleared only by that same form's destructor.
TMineModelCalErrorForm* gForm = nullptr;

}  // namespace

// ---------------------------------------------------------------------------------------
// Indicators

CalcErrorIndicators::CalcErrorIndicators() {
  CalcErrorList& list = calcErrors();
  // linesWritten_ only grows; clear() of the list does not lower it, so runs compare it with a
  // snapshot instead of the list size.
  added_ = list.onAdd.attach([this](const QString& line) {
    ++linesWritten_;
    emit lineAdded(line);
  });
}

CalcErrorIndicators::~CalcErrorIndicators() = default;

CalcErrorIndicators& calcErrorIndicators() {
  // A function-local static, made on the first call and then reused.
  static CalcErrorIndicators registry;
  return registry;
}

void CalcErrorIndicators::prune() {
  // Drops entries whose button has been destroyed, which is when the stored pointer reads null.
  indicators_.erase(std::remove_if(indicators_.begin(), indicators_.end(),
                                   [](const Indicator& i) { return i.button.isNull(); }),
                    indicators_.end());
}

CalcErrorIndicators::Indicator* CalcErrorIndicators::find(const QAbstractButton* button) {
  // A null button never matches, so find(nullptr) gives nullptr.
  for (Indicator& i : indicators_)
    if (button && i.button == button) return &i;
  return nullptr;
}

const CalcErrorIndicators::Indicator* CalcErrorIndicators::find(
    const QAbstractButton* button) const {
  for (const Indicator& i : indicators_)
    if (button && i.button == button) return &i;
  return nullptr;
}

void CalcErrorIndicators::registerButton(QAbstractButton* button, const QString& redCaption) {
  prune();
  // A second registration of the same button is ignored, so the first red caption stays.
  if (!button || find(button)) return;
  indicators_.push_back(Indicator{button, button->text(), redCaption, button->palette(), false});
}

void CalcErrorIndicators::unregisterButton(QAbstractButton* button) {
  indicators_.erase(std::remove_if(indicators_.begin(), indicators_.end(),
                                   [&](const Indicator& i) { return i.button == button; }),
                    indicators_.end());
  // Entries of destroyed buttons are dropped as well.
  prune();
}

bool CalcErrorIndicators::isRegistered(const QAbstractButton* button) const {
  return find(button) != nullptr;
}

void CalcErrorIndicators::setRed(QAbstractButton* button) {
  Indicator* i = find(button);
  // A button that is not registered is left untouched.
  if (!i) return;
  // The normal look is captured only on the first setRed, so a second call does not store red as
  // the normal state.
  if (!i->red) {
    // Taken now: the window may have changed its caption or colours since registering.
    i->normalCaption = button->text();
    i->normalPalette = button->palette();
  }
  i->red = true;
  QPalette pal = i->normalPalette;
  pal.setColor(QPalette::Button, Qt::red);
  pal.setColor(QPalette::ButtonText, Qt::white);
  button->setPalette(pal);
  button->setAutoFillBackground(true);
  // An empty red caption leaves the text as it is; resetAll mirrors this rule.
  if (!i->redCaption.isEmpty()) button->setText(i->redCaption);
}

bool CalcErrorIndicators::isRed(const QAbstractButton* button) const {
  const Indicator* i = find(button);
  return i && i->red;
}

void CalcErrorIndicators::resetAll() {
  prune();
  for (Indicator& i : indicators_) {
    if (!i.red) continue;
    i.red = false;
    // The palette and fill go back to what setRed captured.
    i.button->setPalette(i.normalPalette);
    i.button->setAutoFillBackground(false);
    if (!i.redCaption.isEmpty()) i.button->setText(i.normalCaption);
  }
}

// ---------------------------------------------------------------------------------------
// A run

CalcErrorRun::CalcErrorRun(QAbstractButton* indicator)
    : indicator_(indicator), start_(calcErrorIndicators().linesWritten()) {}

// finish() sets done_, so an explicit finish followed by destruction marks the indicator only
// once.
CalcErrorRun::~CalcErrorRun() { finish(); }

// Example: with start_ at 3 and the count now 5, this is true.
bool CalcErrorRun::wroteLines() const { return calcErrorIndicators().linesWritten() > start_; }

void CalcErrorRun::finish() {
  if (done_) return;
  done_ = true;
  // A run with no indicator only counts lines.
  if (indicator_ && wroteLines()) calcErrorIndicators().setRed(indicator_);
}

// ---------------------------------------------------------------------------------------
// The list window

TMineModelCalErrorForm::TMineModelCalErrorForm(QWidget* parent) : ActivatedByShowing(parent) {
  setObjectName(QStringLiteral("MineModelCalErrorForm"));
  setWindowTitle(QStringLiteral("Mine Model Calculation Error List"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("Panel1"));
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  closeBtn_ = new QPushButton(QStringLiteral("Close"), top);
  closeBtn_->setObjectName(QStringLiteral("CloseBtn"));
  closeBtn_->setAutoDefault(false);
  clearBtn_ = new QPushButton(QStringLiteral("Clear List"), top);
  clearBtn_->setObjectName(QStringLiteral("ClearListBtn"));
  clearBtn_->setAutoDefault(false);
  topLayout->addWidget(closeBtn_);
  topLayout->addWidget(clearBtn_);
  topLayout->addStretch(1);
  layout->addWidget(top);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("MMCErrorListLB"));
  list_->setMinimumSize(520, 300);
  // A line is read whole: a long one wraps at the list's width, never scrolled sideways.
  list_->setWordWrap(true);
  list_->setTextElideMode(Qt::ElideNone);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setResizeMode(QListView::Adjust);
  layout->addWidget(list_, 1);
  resize(900, 480);

  connect(closeBtn_, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
  connect(clearBtn_, &QPushButton::clicked, this, [this] { ClearListBtnClick(); });
  // The form is the context object, so the connection ends when the form is destroyed.
  connect(&calcErrorIndicators(), &CalcErrorIndicators::lineAdded, this,
          [this](const QString& line) { appendLine(line); });
  // Lines written before the form existed are loaded here; later ones arrive through appendLine.
  reload();
  gForm = this;
}

TMineModelCalErrorForm::~TMineModelCalErrorForm() {
  if (gForm == this) gForm = nullptr;
}

TMineModelCalErrorForm* mineModelCalErrorForm() { return gForm; }

void ShowCalcErrorList() {
  // The existing form is preferred; otherwise the accessor makes one, which sets gForm in its
  // constructor.
  if (TMineModelCalErrorForm* form = gForm ? gForm : instances().mineModelCalErrorForm())
    execModal(*form);
}

void TMineModelCalErrorForm::reload() {
  list_->clear();
  for (const QString& line : calcErrors().lines()) list_->addItem(promptDisplayText(line));
  // The count is what appendLine and FormActivate compare against.
  linesShown_ = static_cast<int>(calcErrors().lines().size());
}

void TMineModelCalErrorForm::appendLine(const QString& line) {
  // The list may have been cleared by a writer since (clearing is not observed): start again.
  if (linesShown_ + 1 != calcErrors().lines().size()) {
    // Example: 4 lines are shown, the list is cleared, then 1 line is added; 4 + 1 is not 1, so
    // the whole list reloads.
    reload();
    return;
  }
  list_->addItem(promptDisplayText(line));
  ++linesShown_;
}

// Returns the text as displayed, after promptDisplayText, not the raw lines.
QStringList TMineModelCalErrorForm::shownLines() const {
  QStringList lines;
  for (int i = 0; i < list_->count(); ++i) lines << list_->item(i)->text();
  return lines;
}

void TMineModelCalErrorForm::FormActivate() {
  // Runs on a show through ActivatedByShowing and on every window activation: seeing the list
  // clears the red buttons.
  calcErrorIndicators().resetAll();
  if (linesShown_ != calcErrors().lines().size()) reload();
}

bool TMineModelCalErrorForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(e);
}

void TMineModelCalErrorForm::CloseBtnClick() { done(Accepted); }

void TMineModelCalErrorForm::ClearListBtnClick() {
  // Clearing does not change linesWritten_, so runs already started still turn red for lines added
  // later.
  calcErrors().clear();
  reload();
}

}  // namespace quarnel
