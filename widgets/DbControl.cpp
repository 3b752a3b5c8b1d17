#include "widgets/DbControl.h"

#include <exception>

#include "platform/Database.h"
#include "platform/Prompt.h"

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
  if (err) prompts().error(*err);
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

void DbControl::reload() {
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

bool DbControl::commit() {
  if (!modified_ || writing_) return true;
  Field* f = field();
  if (!f) {
    reload();
    return true;
  }
  writing_ = true;
  const std::optional<QString> err = datasetErrorOf([&] {
    // The dataset may have been posted or cancelled by code since the user began.
    if (ds_->state() == DatasetState::Browse) ds_->edit();
    writeField(*f);
  });
  writing_ = false;
  // Shown before any box, so the box stands over the value the record really holds.
  reload();
  if (err) {
    prompts().error(*err);
    return false;
  }
  return true;
}

void DbControl::datasetChanged(Dataset& /*ds*/, DatasetChange change) {
  if (showing_ || writing_) return;
  // Another field of the record changed: keep the user's change unless this field changed too.
  if (modified_ && change.kind == DatasetChange::Record && currentValue() == loaded_) return;
  reload();
}

}  // namespace quarnel
