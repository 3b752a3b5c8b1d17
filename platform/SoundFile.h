#pragma once
// A database file found sound, followed through the writes of this process's database handles,
// so that the damage check (DatabaseFolder::quickCheck) need not read it again after the
// program's own work. Each write of a handle's connection (a commit, a checkpoint, the close
// that folds the log into the file) must find the file as the last of them left it, and leaves
// its new stamp (DatabaseFolder::fileStamp). When the last handle of the process on the file
// closes and nothing else wrote it since it was found sound, the file is sound as it stands:
// `record` is given its stamp, and handles that open it later go on from there. Anything else that
// changes the file (another program, a connection that is no handle's, bytes written in place, a
// commit whose log SQLite wrote before the commit began) ends the following for this time: nothing
// is recorded, and the next opening checks the file. A process killed records nothing either.
#include <QString>
#include <functional>
#include <map>

namespace quarnel {

class SoundFile {
 public:
  using Record = std::function<void(const QString& stamp)>;

 private:
  struct State {
    int writers = 0;
    bool sound = false;
    QString stamp;
    Record record;
  };
  static std::map<QString, State>& states();

 public:
  // The file was found sound with this stamp (taken on both sides of the check, or the one it
  // was last recorded with and still has).
  static void found(const QString& file, const QString& stamp, Record record);
  // The file was found damaged, or could not be checked.
  static void notSound(const QString& file);
  // Whether the file stands as the last followed write left it, and nothing else wrote it since
  // it was found sound (a database the process has open, opened again).
  static bool soundAsItStands(const QString& file);

  // The part of one handle's connection (SqlConnection::followWrites): made when it opens,
  // destroyed once it has closed.
  class Writer {
   public:
    explicit Writer(const QString& file);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Before a write: the file must be as the last followed write left it.
    void before();
    // After a write: the file's stamp now.
    void after();
    // Something the stamps cannot follow changed the file.
    void lost();

   private:
    QString file_;  // canonical
    State& state_;  // a map's element stays where it is
  };
};

}  // namespace quarnel
