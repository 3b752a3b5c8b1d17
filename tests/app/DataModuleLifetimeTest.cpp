// The windows bound to the data modules and the modules themselves go in either order: no
// window unbinds its views by hand, and the views let go of the datasets as either side goes
// (run under the sanitizers: a view reaching a dataset that went fails).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "app/AppInstances.h"
#include "app/EEMMSelectForm.h"
#include "app/MineDataForm.h"
#include "app/MineModelForm.h"
#include "app/ProjectForm.h"
#include "app/Registry.h"
#include "data/DatabaseTables.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "platform/Prompt.h"
#include "support/GlobalsScope.h"
#include "support/TempDatabase.h"
#include "widgets/DataGrid.h"

namespace quarnel {
namespace {

// Fixture run twice: a true parameter destroys the data modules before the windows, false the
// reverse. Members build in declaration order, so kept snapshots instances() only after globals,
// the registry folder, the temporary database and the scripted prompt are in place.
class DataModuleLifetimeTest : public ::testing::TestWithParam<bool> {
 protected:
  // Points the registry at a folder inside its own temporary directory; the destructor body resets
  // the override before the member dir is destroyed and its folder removed.
  struct RegistryScope {
    QTemporaryDir dir;
    RegistryScope() { setRegistryFolderForTesting(dir.filePath(QStringLiteral("registry"))); }
    ~RegistryScope() { setRegistryFolderForTesting({}); }
  };
  // Restores the snapshot so the module pointers stored during the test, which may point at freed
  // objects, do not reach later tests.
  void TearDown() override { instances() = kept; }

  test::GlobalsScope globals;
  RegistryScope registry;
  test::TempProjectDatabase tdb;
  ScriptedPrompt prompt;
  const AppInstances kept = instances();
};

TEST_P(DataModuleLifetimeTest, WindowsAndDataModulesGoInEitherOrder) {
  const bool modulesFirst = GetParam();
  // projects takes mineData by reference, so mineData is created first and modulesGo resets
  // projects before it.
  auto mineData = std::make_unique<TQuarnelDataForm>(tdb.db);
  auto projects = std::make_unique<TProjectDataForm>(tdb.db, *mineData);
  openDatabaseTables(tdb.db, *mineData, *projects);
  instances().QuarnelDataForm = mineData.get();
  instances().ProjectDataForm = projects.get();

  auto projectForm = std::make_unique<TProjectForm>();
  projectForm->AttachData(*mineData, *projects);
  auto modelForm = std::make_unique<TMineModelForm>(*mineData, projects.get(), nullptr);
  auto dataForm = std::make_unique<TMineDataForm>();
  auto source = std::make_unique<TEEMMSelectForm>();
  source->BindDataModule(*mineData);
  // All four windows are shown and events processed so the views bind to their datasets before the
  // asserts and the destruction.
  for (QWidget* w : std::initializer_list<QWidget*>{projectForm.get(), modelForm.get(),
                                                    dataForm.get(), source.get()})
    w->show();
  QApplication::processEvents();
  ASSERT_EQ(projectForm->ProjectGrid->dataset(), &projects->ProjectT);
  ASSERT_FALSE(dataForm->findChildren<DataGrid*>().isEmpty());

  const auto windowsGo = [&] {
    source.reset();
    dataForm.reset();
    modelForm.reset();
    projectForm.reset();
  };
  // The global pointers are cleared before the modules are freed, so nothing can reach a destroyed
  // module through instances().
  const auto modulesGo = [&] {
    instances().QuarnelDataForm = nullptr;
    instances().ProjectDataForm = nullptr;
    projects.reset();
    mineData.reset();
  };
  if (modulesFirst) {
    modulesGo();
    // Still shown, the windows' views hold nothing of the datasets gone.
    QApplication::processEvents();
    EXPECT_EQ(projectForm->ProjectGrid->dataset(), nullptr);
    for (DataGrid* g : modelForm->findChildren<DataGrid*>()) EXPECT_EQ(g->dataset(), nullptr);
    windowsGo();
  } else {
    windowsGo();
    modulesGo();
  }
  // Any prompt the scripted prompt did not expect is listed as a failure and fails the test here.
  EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
}

// Names each instantiation after its parameter: DataModulesFirst or WindowsFirst.
INSTANTIATE_TEST_SUITE_P(EitherFirst, DataModuleLifetimeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "DataModulesFirst" : "WindowsFirst");
                         });

}  // namespace
}  // namespace quarnel
