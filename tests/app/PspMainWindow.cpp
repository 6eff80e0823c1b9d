/*
 * Tests the main window's PSP button, Button11, which picks a volume holding a PSP/GAME folder and
 * writes the batch's output into its VIDEO folder. The fixture gives the fake encoder a program
 * folder with a profile and a settings file whose C11 output path points into it. Volume makes
 * folders that FolderVolumeSource offers in place of real drives, and Started builds the window,
 * activates it and drops one clip into its list. One test checks the later of two matching volumes
 * is used and saved; the other checks that no match changes nothing but shows a message.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "app/BatchDriver.h"
#include "app/BatchWait.h"
#include "app/Mainwindow1.h"
#include "controls/Kitbrowseedit.h"
#include "controls/Pcvfadebutton.h"
#include "platform/Volumes.h"
#include "support/FakeEncoder.h"
#include "support/FileBytes.h"
#include "toolkit/Dialogs.h"

namespace tarnick {
namespace {

using testsupport::ReadAll;

namespace fs = std::filesystem;
using testsupport::FakeEncoderFolder;

// The main window in a program folder holding the fake encoder, with
// folders of the test offered as the mounted volumes.
class PspMainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(TARNICK_SOURCE_DIR "/data/profile.txt", enc.Path("profile.txt"));
    // Binary mode keeps the \r\n line ends exactly as written; C11 under [SET2] is the output
    // folder the PSP button replaces.
    std::ofstream(enc.Path("Tarnick.ini"), std::ios::binary)
        << "[SET2]\r\nC11=" << enc.Path("out") << "\r\n";
    clip = enc.MakeFile("clip.avi");
  }

  // A folder standing for a volume, with the PSP folders asked for.
  std::string Volume(const std::string& name, const std::string& tree) {
    const std::string root = enc.Path("vol/" + name);
    fs::create_directories(root + tree);
    return root;
  }

  std::unique_ptr<TMainForm1> Started() {
    TMainFormOptions o;
    o.ProgramFolder = enc.Folder();
    o.ProgramPath = enc.Path("tarnick");
    o.Arguments = std::vector<std::string>{};
    o.Open = [](const std::string&, bool) {};
    auto w = std::make_unique<TMainForm1>(o);
    // Delivers WindowActivate without showing the window, so its activation handling runs before
    // the clip is dropped in.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w.get(), &activate);
    w->TakeDroppedPaths({clip});
    return w;
  }

  void Click(TControl* button) {
    QTest::mouseClick(button, Qt::LeftButton, {},
                      QPoint(button->width() / 2, button->height() / 2));
  }

  FakeEncoderFolder enc;
  std::string clip;
  DialogRecorder dialogs;
};

TEST_F(PspMainWindow, TheLaterOfTwoPspVolumesReceivesTheOutput) {
  const std::string f = Volume("F", "/PSP/GAME");
  const std::string g = Volume("G", "/PSP");
  const std::string h = Volume("H", "/PSP/GAME");
  ScopedVolumeSource volumes(
      std::make_unique<FolderVolumeSource>(std::vector<std::string>{f, g, h}));
  auto w = Started();
  w->show();
  // Checks the button is enabled first, because a click on a disabled button would do nothing and
  // the wait would prove nothing.
  ASSERT_TRUE(w->Button11->isEnabled());
  Click(w->Button11);
  ASSERT_TRUE(apptest::WaitForBatch(w->BatchDriver()));

  EXPECT_TRUE(fs::exists(h + "/VIDEO/clip.mp4"));
  EXPECT_FALSE(fs::exists(f + "/VIDEO"));
  // F and H both hold PSP/GAME and H, the later one, wins; G has only PSP and does not count.
  EXPECT_EQ(w->C1_03->Text(), h + "/VIDEO");
  EXPECT_EQ(w->BatchDriver().View().CurrentOutput(), h + "/VIDEO/clip.mp4");
  // The drive list is the volumes of this click, in their order.
  ASSERT_EQ(w->DriveComboBox1->count(), 3);
  EXPECT_EQ(w->DriveComboBox1->itemText(2).toStdString(), h);
  EXPECT_TRUE(dialogs.Boxes.empty());
  EXPECT_TRUE(w->isEnabled());

  // The plain start button now writes there too, and closing saves it.
  fs::remove(h + "/VIDEO/clip.mp4");
  Click(w->Button10);
  ASSERT_TRUE(apptest::WaitForBatch(w->BatchDriver()));
  EXPECT_TRUE(fs::exists(h + "/VIDEO/clip.mp4"));
  EXPECT_TRUE(w->close());
  // Closing writes the settings back, so the file must now name the PSP folder as C11.
  EXPECT_NE(ReadAll(enc.Path("Tarnick.ini")).find("C11=" + h + "/VIDEO"), std::string::npos);
}

TEST_F(PspMainWindow, NoPspVolumeGivesTheMessageAndChangesNothing) {
  const std::string pspOnly = Volume("A", "/PSP");
  const std::string gameFile = Volume("B", "/PSP");
  // On B, GAME is a plain file rather than a folder, and the third volume's folder was never made,
  // so no volume matches.
  std::ofstream(gameFile + "/PSP/GAME") << "not a folder";
  ScopedVolumeSource volumes(std::make_unique<FolderVolumeSource>(
      std::vector<std::string>{pspOnly, gameFile, enc.Path("vol/unplugged")}));
  auto w = Started();
  const std::string before = w->C1_03->Text();
  w->Button11Click();

  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(
      dialogs.Boxes[0].Text,
      "PSP本体がPCに接続(USBモード)されていないか,PSP用のMemoryStickがPCに差し込まれていません。\n"
      "ご確認の上,もう一度実行して下さい。");
  EXPECT_EQ(dialogs.Boxes[0].Caption, "Tarnick");
  EXPECT_EQ(dialogs.Boxes[0].Flags, MB_OK);
  EXPECT_EQ(dialogs.Beeps, std::vector<unsigned>{0});
  // The output field keeps its text, no output folder is created, the encoder never runs, and no
  // VIDEO folder appears on the PSP-only volume.
  EXPECT_EQ(w->C1_03->Text(), before);
  EXPECT_FALSE(fs::exists(enc.Path("out")));  // no batch ran
  EXPECT_TRUE(enc.WorkRuns().empty());
  EXPECT_FALSE(fs::exists(pspOnly + "/VIDEO"));
  EXPECT_TRUE(w->isEnabled());
}

}  // namespace
}  // namespace tarnick
