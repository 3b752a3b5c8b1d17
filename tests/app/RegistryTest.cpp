// Registry keys over the settings stores: a value the store holds already is not written again,
// whatever type it is given in.
#include <sys/stat.h>

#include "AppFixture.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

class RegistryTest : public AppTest {
 protected:
  // The store file's inode: a write replaces the file with a new one.
  ino_t inode() const {
    struct stat st {};
    const QByteArray file =
        storeFile(QStringLiteral("user"), QStringLiteral("nxQuarnel")).toLocal8Bit();
    return ::stat(file.constData(), &st) == 0 ? st.st_ino : ino_t{0};
  }
};

TEST_F(RegistryTest, OnlyAChangedValueRewritesTheStore) {
  struct Case {
    QVariant stored;
    QVariant written;
    bool rewrites;
  };
  const Case cases[] = {
      {QStringLiteral("0.5"), QStringLiteral("0.5"), false},
      {QStringLiteral("0.5"), QStringLiteral("0.50"), true},
      {true, true, false},
      {true, false, true},
      {2, 2, false},
      {2, QStringLiteral("2"), false},
      {QStringLiteral("2"), 2, false},
      {2, 3, true},
      {1.25, 1.25, false},
      {QStringLiteral("a"), QStringList{QStringLiteral("a")}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.toString().toStdString() + " then " + c.written.toString().toStdString());
    const QString path = QStringLiteral("Software\\Velmora\\nxQuarnel\\1\\Test");
    ASSERT_TRUE(
        RegistryKey(RegistryRoot::CurrentUser, path).setValue(QStringLiteral("Value"), c.stored));
    // Also as a later run finds it: read back from the file.
    if (c.stored.typeId() != QMetaType::QString)
      setRegistryFolderForTesting(dir.filePath(QStringLiteral("registry")));
    const ino_t before = inode();
    ASSERT_NE(before, ino_t{0});
    RegistryKey key(RegistryRoot::CurrentUser, path);
    EXPECT_TRUE(key.setValue(QStringLiteral("Value"), c.written));
    EXPECT_EQ(inode() != before, c.rewrites);
    EXPECT_EQ(key.value(QStringLiteral("Value")).toString(), c.written.toString());
  }
}

}  // namespace
