// The Options window's password and switches, the About box, the tips, the fixes list and the
// help pages shown in the program.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include "AppFixture.h"
#include "app/HelpWindow.h"
#include "app/OptionsForms.h"
#include "platform/IniFile.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

// The right password for every case below; ThePasswordIsKeptAsASaltedHashOnly checks that no
// stored settings file holds its text.
const QString kPassword = QStringLiteral("Rixo*~");

// The build's program data (target programdata).
QString installedProgramData() {
  // Resolves against the test executable's folder, not the working directory. The trailing slash
  // lets callers append file names with plain string concatenation.
  return QDir(QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral("../programdata/Quillmere/Quarnel/"));
}

class OptionsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Folders are derived afresh for each test, so tests that reassign ProgramDataFolder or
    // HelpFolder start from the derived values.
    appFolders() = deriveFolders(commonAppData, documents, QStringLiteral("Not Set"));
  }
};

// --- Password --------------------------------------------------------------------------------

struct PasswordCase {
  // Becomes the instance's test-name suffix through the generator at the end of
  // INSTANTIATE_TEST_SUITE_P, so it must hold only letters, digits and underscores.
  const char* name;
  // Each press: the text typed before it, or nullptr to close and reopen the window instead.
  std::vector<const char*> presses;
  // Whether endProgram must have run exactly once by the end.
  bool ends;
  // What Unlocked() must report after the last press or reopening.
  bool unlockedAfter;
};

class PasswordTest : public OptionsTest, public ::testing::WithParamInterface<PasswordCase> {};

// The presses are replayed in order against one window. A nullptr step closes the window in place
// of a press, which shows whether the count survives reopening. For example, "a", nullptr, "b",
// nullptr and the right text end on the third press even though it is right.
TEST_P(PasswordTest, CountRules) {
  const PasswordCase& c = GetParam();
  TDebugForm form;
  int ended = 0;
  form.endProgram = [&] { ++ended; };
  for (const char* typed : c.presses) {
    if (!typed) {
      // Rejecting stands in for the user closing the window; the ReopeningLocksAgain case shows an
      // unlock does not survive it.
      form.done(QDialog::Rejected);  // closing, then showing again
      continue;
    }
    form.PasswordEdit->setText(QString::fromUtf8(typed));
    form.Button1Click();
    // Every press clears the field, whether right or wrong.
    EXPECT_TRUE(form.PasswordEdit->text().isEmpty());
    // Once the program has ended, later presses are not applied, so a case whose end comes early
    // still counts just one ending.
    if (ended) break;
  }
  EXPECT_EQ(ended, c.ends ? 1 : 0);
  EXPECT_EQ(form.Unlocked(), c.unlockedAfter);
}

// Each instance is named after its case, as in PasswordTest/CountRules/RightUnlocks.
INSTANTIATE_TEST_SUITE_P(
    Presses, PasswordTest,
    ::testing::Values(
        PasswordCase{"RightUnlocks", {"Rixo*~"}, false, true},
        PasswordCase{"BlanksAreTrimmed", {"  Rixo*~  "}, false, true},
        PasswordCase{"CaseCounts", {"rixo*~"}, false, false},
        PasswordCase{"ThirdPressEndsEvenWhenRight", {"a", "b", "Rixo*~"}, true, false},
        PasswordCase{"RightResetsTheCount", {"a", "Rixo*~", "b", "c"}, false, false},
        PasswordCase{"CountRestartsAfterRight", {"Rixo*~", "a", "b", "c"}, true, false},
        PasswordCase{"CountSurvivesReopening", {"a", nullptr, "b", nullptr, "Rixo*~"}, true, false},
        PasswordCase{"ReopeningLocksAgain", {"Rixo*~", nullptr}, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Constructing the window stores the password, so matches() works and the user settings file and
// registry key can be inspected.
TEST_F(OptionsTest, ThePasswordIsKeptAsASaltedHashOnly) {
  TDebugForm form;
  EXPECT_TRUE(OptionsPassword::matches(kPassword));
  const QString file = storeFile(QStringLiteral("user"), QStringLiteral("nxQuarnel"));
  QFile stored(file);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  const QByteArray text = stored.readAll();
  EXPECT_FALSE(text.contains("Rixo")) << text.constData();
  RegistryKey key(RegistryRoot::CurrentUser, QString::fromLatin1(OptionsPassword::kSettingsKey));
  const QString salt = key.value("PasswordSalt").toString();
  // A fixed salt length; the check relies on the salt being written each time the password is
  // stored.
  EXPECT_EQ(salt.size(), 32);

  // Another password replaces it under a new salt.
  ASSERT_TRUE(OptionsPassword::store(QStringLiteral("other")));
  // Storing any password draws a new salt, so the old one no longer matches.
  EXPECT_NE(key.value("PasswordSalt").toString(), salt);
  EXPECT_FALSE(OptionsPassword::matches(kPassword));
  EXPECT_TRUE(OptionsPassword::matches(QStringLiteral("other")));
}

// The field is left empty, so all three presses are wrong. The third must close the main window
// rather than only call endProgram.
TEST_F(OptionsTest, TheThirdPressEndsThroughTheMainWindowsClose) {
  TMainForm main;
  instances().MainForm = &main;
  main.show();
  TDebugForm form;
  for (int i = 0; i < 3; ++i) form.Button1Click();
  EXPECT_FALSE(main.isVisible());
  // main lives on the stack, so the pointer is cleared before it is destroyed.
  instances().MainForm = nullptr;
}

// Each radio button writes its setting the moment it changes, with no OK step. For ContextHelp,
// button 1 stores 0 and button 0 stores 1.
TEST_F(OptionsTest, SwitchesReachTheirReaders) {
  TDebugForm form;
  EXPECT_TRUE(form.NoDcfDebugRB->isChecked());
  form.DcfDebugRB->setChecked(true);
  EXPECT_TRUE(appState().debugData);
  form.NoDcfDebugRB->setChecked(true);
  EXPECT_FALSE(appState().debugData);

  RegistryKey help(RegistryRoot::CurrentUser, QString::fromLatin1(TDebugForm::kHelpKey));
  form.CriticalErrorRB[1]->click();
  EXPECT_EQ(help.value("ContextHelp").toInt(), 0);
  form.CriticalErrorRB[0]->click();
  EXPECT_EQ(help.value("ContextHelp").toInt(), 1);

  EXPECT_TRUE(form.UseReportExplorer());
  form.UseRBExplorerRB[1]->setChecked(true);
  EXPECT_FALSE(form.UseReportExplorer());
}

// The inner scope destroys the first window before the second reads the stored choices. The DCF
// debug switch is not kept, so it comes back off and debugData stays false.
TEST_F(OptionsTest, StoredSwitchesComeBackButDcfDebugDoesNot) {
  {
    TDebugForm form;
    form.DcfDebugRB->setChecked(true);
    form.UseIrrRB[0]->setChecked(true);
    form.UseRBExplorerRB[1]->setChecked(true);
  }
  TDebugForm again;
  EXPECT_TRUE(again.NoDcfDebugRB->isChecked());
  EXPECT_FALSE(appState().debugData);
  EXPECT_TRUE(again.UseIrrRB[0]->isChecked());
  EXPECT_FALSE(again.UseReportExplorer());
}

// --- About, tips, fixes ----------------------------------------------------------------------

TEST_F(OptionsTest, AboutBoxShowsZeroForAMissingKey) {
  // Only two keys are written. Every header whose key is absent must read 0, and the version label
  // begins with the program files value.
  IniFile versions(appFolders().VersionsFile);
  versions.writeString("Version", "Help Files", "7");
  versions.writeString("Version", "Quarnel Program files", "2.14");
  TAboutBox about;
  about.FormActivate();
  EXPECT_EQ(about.VersionLabel->text(), "Version:  2.14.66nx");
  EXPECT_EQ(about.VersionHeaders[0]->text(), "Help Files Version: 7");
  EXPECT_EQ(about.VersionHeaders[1]->text(), "SQL Files Version: 0");
  EXPECT_EQ(about.VersionHeaders[3]->text(), "Template DB Files Version: 0");
  EXPECT_EQ(about.VersionHeaders[4]->text(), "Program Files Version: 2.14");

  // With no versions file at all, every header falls back to 0 as well.
  QFile::remove(appFolders().VersionsFile);
  about.FormActivate();
  EXPECT_EQ(about.VersionHeaders[2]->text(), "RB Report Files Version: 0");
}

// The report font built into the program ships with its licence: the box names both and where
// the licence's text is, and the build's program data (what the install copies) holds it.
TEST_F(OptionsTest, AboutBoxNamesTheReportFontAndItsInstalledLicence) {
  TAboutBox about;
  about.FormActivate();
  const QString shown = about.FontLicenceLabel->text();
  EXPECT_TRUE(shown.contains("Liberation Sans")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("SIL Open Font License 1.1")) << shown.toStdString();
  // The label shows the path in native separators, while FontLicenceFile() keeps Qt's form.
  EXPECT_TRUE(shown.endsWith(QDir::toNativeSeparators(TAboutBox::FontLicenceFile())));
  EXPECT_TRUE(TAboutBox::FontLicenceFile().startsWith(appFolders().ProgramDataFolder));

  QFile licence(installedProgramData() + "Licences/LiberationSans-OFL.txt");
  ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(licence.readAll());
  EXPECT_TRUE(text.contains("SIL OPEN FONT LICENSE Version 1.1"));
  EXPECT_TRUE(
      text.contains("Copyright (c) 2012 Red Hat, Inc. with Reserved Font Name Liberation."));
}

TEST_F(OptionsTest, TipsAreParagraphsShownInTurn) {
  const QString file = dir.filePath("tips.txt");
  // Lines starting with ';' are skipped. Consecutive lines join with a space into one tip, and
  // runs of blank or skipped lines never yield an empty tip.
  writeFile(file, "; a note\nFirst tip\ngoes on.\n\n\nSecond tip.\n; a note\n\nThird tip.\n");
  const QStringList tips = TTipsDialog::readTips(file);
  ASSERT_EQ(tips, (QStringList{"First tip goes on.", "Second tip.", "Third tip."}));
  TTipsDialog dialog(tips);
  EXPECT_EQ(dialog.TipText->toPlainText(), "First tip goes on.");
  dialog.NextTipClick();
  dialog.NextTipClick();
  EXPECT_EQ(dialog.TipText->toPlainText(), "Third tip.");
  // Three presses from the first tip pass the third and wrap back to index 0.
  dialog.NextTipClick();
  EXPECT_EQ(dialog.CurrentTip(), 0);

  // A missing file shows an error prompt, clears ok and returns no tips.
  prompt.expect(PromptKind::Error, "Cannot open file");
  bool ok = true;
  EXPECT_TRUE(TTipsDialog::readTips(dir.filePath("none.txt"), &ok).isEmpty());
  EXPECT_FALSE(ok);
}

TEST_F(OptionsTest, InstalledTipsAndFixesAreReadable) {
  const QString installed = installedProgramData();
  // The installed tips file must give at least five paragraphs.
  EXPECT_GE(TTipsDialog::readTips(installed + "QuarnelTips.txt").size(), 5);
  appFolders().ProgramDataFolder = installed;
  TFixesAndChangesForm fixes;
  ASSERT_TRUE(fixes.FormCreate());
  EXPECT_TRUE(fixes.FixesText->toPlainText().startsWith("Fixes and Changes to Quarnel"));
  EXPECT_TRUE(fixes.FixesText->isReadOnly());

  // The test's own program data folder has no fixes file, so FormCreate must fail with a prompt
  // naming it.
  appFolders().ProgramDataFolder = programData;
  TFixesAndChangesForm missing;
  prompt.expect(PromptKind::Error, "QuarnelFixesChanges.txt");
  EXPECT_FALSE(missing.FormCreate());
}

TEST_F(OptionsTest, TheMainWindowsTipsAndFixesCommandsShowTheirWindows) {
  TMainForm main;
  ASSERT_TRUE(main.FormCreate(env()));
  writeFile(programData + "QuarnelFixesChanges.txt", "Fixed.\n");
  // modalWindows records windows in the order they open: the activation tip, then the command's
  // tip, then the fixes list.
  main.FormActivate();  // the first activation shows a tip
  main.QuarnelTips1Click();
  main.FixesAndChanges1Click();
  EXPECT_EQ(modalWindows, (QStringList{"TipsDialog", "TipsDialog", "FixesAndChangesForm"}));
}

// --- Help ------------------------------------------------------------------------------------

// The anchors of a rich-text document.
QStringList anchorsOf(const QTextDocument& doc) {
  // Walks every fragment of every block, since a fragment can carry several anchor names.
  QStringList names;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) names << it.fragment().charFormat().anchorNames();
  return names;
}

TEST_F(OptionsTest, EveryHelpContextHasAPageSection) {
  QFile page(installedProgramData() + "QNHelp/index.html");
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  QTextDocument doc;
  doc.setHtml(QString::fromUtf8(page.readAll()));
  const QStringList anchors = anchorsOf(doc);
  EXPECT_TRUE(anchors.contains("contents"));
  // Each context id listed must have a matching "context-N" anchor in the help page.
  for (int context :
       {1,  2,  4,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 18,  20,  21,  22,  23,  24, 25,
        26, 28, 29, 35, 42, 44, 45, 46, 54, 57, 65, 66, 70, 210, 420, 700, 710, 720, 760})
    EXPECT_TRUE(anchors.contains(QStringLiteral("context-%1").arg(context))) << context;
}

TEST_F(OptionsTest, HelpOpensInTheProgramsOwnWindow) {
  // QFile::copy does not overwrite an existing file, so any old copy is removed first.
  QFile::remove(programData + "QNHelp/index.html");
  ASSERT_TRUE(
      QFile::copy(installedProgramData() + "QNHelp/index.html", programData + "QNHelp/index.html"));
  appFolders().HelpFolder = programData + "QNHelp/";
  helpPages().opener = nullptr;
  helpPages().setHelpFile(appFolders().HelpFolder + "Quarnel.CHM");
  // showContext must open the built-in window on index.html, even though the help file set above
  // is a .CHM name.
  ASSERT_TRUE(helpService().showContext(710));
  THelpWindow* window = helpWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->Browser->source().fileName(), "index.html");
  EXPECT_TRUE(window->Browser->toPlainText().contains("Project tour"));
  ASSERT_TRUE(helpService().showContents(0));
  // A second request reuses the window already open instead of creating another.
  EXPECT_EQ(helpWindow(), window) << "one help window for the run";
  // Escape closes it.
  window->activateWindow();
  // Escape is sent only after the window is active, so the key reaches it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
  // The window stays alive after it is hidden, so the test deletes it itself.
  delete window;
}

}  // namespace
