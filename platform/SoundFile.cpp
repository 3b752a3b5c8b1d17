#include "platform/SoundFile.h"

#include <utility>

#include "platform/DatabaseFolder.h"

namespace quarnel {

std::map<QString, SoundFile::State>& SoundFile::states() {
  // By canonical path; never destroyed, so that a handle closed at the process's end finds it.
  static auto* byFile = new std::map<QString, State>;
  return *byFile;
}

void SoundFile::found(const QString& file, const QString& stamp, Record record) {
  if (stamp.isEmpty()) return;
  State& s = states()[DatabaseFolder::canonical(file)];
  s.sound = true;
  s.stamp = stamp;
  s.record = std::move(record);
}

void SoundFile::notSound(const QString& file) {
  const auto it = states().find(DatabaseFolder::canonical(file));
  if (it == states().end()) return;
  it->second.sound = false;
  if (it->second.writers == 0) states().erase(it);
}

bool SoundFile::soundAsItStands(const QString& file) {
  const auto it = states().find(DatabaseFolder::canonical(file));
  return it != states().end() && it->second.sound &&
         DatabaseFolder::fileStamp(file) == it->second.stamp;
}

SoundFile::Writer::Writer(const QString& file)
    : file_(DatabaseFolder::canonical(file)), state_(states()[file_]) {
  ++state_.writers;
}

SoundFile::Writer::~Writer() {
  if (--state_.writers > 0) return;
  // A file left sound stays followed: the handles that open it next go on from its stamp.
  if (!state_.sound) {
    states().erase(file_);
    return;
  }
  if (state_.record) state_.record(state_.stamp);
}

void SoundFile::Writer::before() {
  if (state_.sound && DatabaseFolder::fileStamp(file_) != state_.stamp) state_.sound = false;
}

void SoundFile::Writer::after() {
  if (!state_.sound) return;
  state_.stamp = DatabaseFolder::fileStamp(file_);
  if (state_.stamp.isEmpty()) state_.sound = false;
}

void SoundFile::Writer::lost() { state_.sound = false; }

}  // namespace quarnel
