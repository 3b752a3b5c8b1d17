#include "widgets/DbControl.h"

#include <QPointer>
#include <QWidget>
#include <exception>

#include "platform/Database.h"
#include "platform/Prompt.h"
#include "widgets/RefusedValues.h"

namespace quarnel {

bool datasetWritable(const Dataset& ds) {
  if (!ds.active() || ds.readOnly()) return false;
  if (dynamic_cast<const Query*>(&ds)) return false;
  return !(ds.database() && ds.database()->readOnly());
}

bool fieldWritable(const Field& f) {
  return !f.readOnly() && !f.isCalculated() && f.dataType() != FieldType::AutoInc &&
         f.dataType() != FieldType::Blob;
}

std::optional<QString> datasetErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const DatasetError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return std::nullopt;
}

bool runShowingErrors(const std::function<void()>& action) {
  const std::optional<QString> err = datasetErrorOf(action);
  if (err) showErrorOnce(*err);
  return !err;
}

DbControl::~DbControl() = default;

void DbControl::setDataField(Dataset* dataset, const QString& fieldName) {
  ds_.observe(fieldName.isEmpty() ? nullptr : dataset);
  fieldName_ = ds_ ? fieldName : QString();
  reload();
}

void DbControl::datasetGone() {
  fieldName_.clear();
  reload();
}

Field* DbControl::field() const {
  if (!ds_ || !ds_->active()) return nullptr;
  return ds_->findField(fieldName_);
}

void DbControl::setAutoEdit(bool on) {
  autoEdit_ = on;
  reload();
}

bool DbControl::canEditNow() const {
  const Field* f = field();
  if (!f || !fieldWritable(*f) || !datasetWritable(*ds_)) return false;
  const DatasetState st = ds_->state();
  return autoEdit_ || st == DatasetState::Edit || st == DatasetState::Insert;
}

QVariant DbControl::currentValue() const {
  const Field* f = field();
  if (!f) return {};
  try {
    return f->value();
  } catch (const std::exception&) {
    return {};  // a calculated field that fails shows empty
  }
}

QWidget* DbControl::widget() { return dynamic_cast<QWidget*>(this); }

const QWidget* DbControl::widget() const { return dynamic_cast<const QWidget*>(this); }

void DbControl::reload() {
  if (hold_) hold_->release();
  modified_ = false;
  showing_ = true;
  const Field* f = field();
  try {
    showField(f);
  } catch (const std::exception&) {
    showField(nullptr);
  }
  loaded_ = currentValue();
  setEditable(canEditNow());
  showing_ = false;
}

bool DbControl::userChanged() {
  if (showing_ || writing_) return false;
  if (modified_) return true;
  if (!canEditNow()) {
    reload();
    return false;
  }
  if (ds_->state() == DatasetState::Browse) {
    // The control keeps what the user typed while the dataset enters edit mode.
    writing_ = true;
    const std::optional<QString> err = datasetErrorOf([this] { ds_->edit(); });
    writing_ = false;
    if (err) {
      reload();
      prompts().error(*err);
      return false;
    }
  }
  modified_ = true;
  return true;
}

bool DbControl::commit(bool asked) {
  if (!modified_ || writing_) return true;
  Field* f = field();
  if (!f) {
    reload();
    return true;
  }
  QWidget* w = widget();
  if (hold_ && hold_->control() && hold_->unchanged()) {
    // Refused and not changed since: offering it again would only be refused again.
    if (asked && w && !QuietRefusals::active()) {
      showRefusal(hold_->message());
      refusalKept();
    }
    return false;
  }
  writing_ = true;
  const std::optional<QString> err = datasetErrorOf([&] {
    // The dataset may have been posted or cancelled by code since the user began.
    if (ds_->state() == DatasetState::Browse) ds_->edit();
    writeField(*f);
  });
  writing_ = false;
  if (err && keepsRefusedText() && w) {
    // The text stays to be mended; the message shows once the control is done.
    if (!hold_) hold_ = std::make_unique<RefusedValueHold>([this] { reload(); });
    QString caption = f->displayLabel().isEmpty() ? f->fieldName() : f->displayLabel();
    if (caption.endsWith(u':')) caption.chop(1);
    hold_->hold(w, *err, caption);
    showRefusal(*err);
    return false;
  }
  // Shown before any box, so the box stands over the value the record really holds.
  reload();
  if (err) {
    prompts().error(*err);
    return false;
  }
  return true;
}

QString DbControl::heldRefusal() const {
  return hold_ && hold_->control() && !writing_ ? hold_->message() : QString();
}

QString DbControl::refusedValue() const {
  // The dataset asks before anything moves: a text mended since its refusal is offered first,
  // and then written or refused with its own message.
  if (hold_ && hold_->control() && !writing_ && !hold_->unchanged())
    const_cast<DbControl*>(this)->commit(true);
  return heldRefusal();
}

void DbControl::refusalKept() {
  // Queued, so that the control has the focus again before the message of the move refused
  // shows: the box gives the focus back to it as it goes.
  QWidget* w = widget();
  if (!w) return;
  const QPointer<QWidget> control(w);
  QMetaObject::invokeMethod(
      w,
      [control] {
        if (control && control->isVisible()) control->setFocus(Qt::OtherFocusReason);
      },
      Qt::QueuedConnection);
}

void DbControl::datasetChanged(Dataset& /*ds*/, DatasetChange change) {
  if (showing_ || writing_) return;
  // Another field of the record changed: keep the user's change unless this field changed too.
  if (modified_ && change.kind == DatasetChange::Record && currentValue() == loaded_) return;
  reload();
}

}  // namespace quarnel
