// The windows in the user's language: the choice from the locale, the
// English windows and messages, and both languages fitting the fixed layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/Catalogue.h"
#include "app/Entry.h"
#include "app/Mainwindow1.h"
#include "app/Mainwindow1Layout.h"
#include "app/Progresswindow1.h"
#include "app/Progresswindow1Layout.h"
#include "app/PspTransfer.h"
#include "controls/Mccbox.h"
#include "controls/Pcvfadebutton.h"
#include "controls/Shadolbl.h"
#include "engine/Exception.h"
#include "engine/Preset.h"
#include "support/FileBytes.h"
#include "support/NoFileOps.h"
#include "toolkit/AutoLabel.h"
#include "toolkit/CheckBox.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Hint.h"
#include "toolkit/StaticLabel.h"
#include "toolkit/WinPanel.h"

namespace tarnick {
namespace {

using testsupport::ReadAll;

TEST(Language, ChosenFromTheMessagesLocaleAsGettextDoes) {
  const struct {
    LocaleEnvironment Env;
    Language Expected;
  } cases[] = {
      {{"", "", "", "ja_JP.UTF-8"}, Language::Japanese},
      {{"", "", "", "en_US.UTF-8"}, Language::English},
      {{"", "", "", "de_DE.UTF-8"}, Language::English},
      {{"", "", "", "C"}, Language::English},
      {{"", "", "", ""}, Language::English},
      // LC_ALL over LC_MESSAGES over LANG.
      {{"", "de_DE.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8"}, Language::English},
      {{"", "", "ja_JP.eucJP", "en_GB.UTF-8"}, Language::Japanese},
      {{"", "ja_JP", "", "C"}, Language::Japanese},
      // LANGUAGE first, its first language the program has...
      {{"de:ja", "", "", "en_US.UTF-8"}, Language::Japanese},
      {{"fr:en:ja", "", "", "ja_JP.UTF-8"}, Language::English},
      {{"ja_JP", "", "", "de_DE.UTF-8"}, Language::Japanese},
      // ...none of them: the source language, not the locale's.
      {{"de", "", "", "ja_JP.UTF-8"}, Language::English},
      // ...and never under the C locale.
      {{"ja", "", "", "C"}, Language::English},
      {{"ja", "POSIX", "", "ja_JP.UTF-8"}, Language::English},
      {{"ja", "", "", ""}, Language::English},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Env.Language + "|" + c.Env.All + "|" + c.Env.Messages + "|" + c.Env.Lang);
    EXPECT_EQ(LanguageOf(c.Env), c.Expected);
  }
}

TEST(Language, WindowArgumentsAnswerHelpAndVersionUntilTheEndOfOptions) {
  const struct {
    std::vector<const char*> Args;
    bool Help, Version;
    std::vector<std::string> Paths;
  } cases[] = {
      {{"tarnick", "--help"}, true, false, {}},
      {{"tarnick", "-h", "a.avi"}, true, false, {"a.avi"}},
      {{"tarnick", "--version"}, false, true, {}},
      {{"tarnick", "--", "--help", "--version"}, false, false, {"--help", "--version"}},
      {{"tarnick", "-style", "x.avi", "-reverse"}, false, false, {"-style", "x.avi", "-reverse"}},
      {{"tarnick", "a.avi", "--", "--"}, false, false, {"a.avi", "--"}},
  };
  for (const auto& c : cases) {
    const WindowArguments given =
        ReadWindowArguments(static_cast<int>(c.Args.size()), c.Args.data());
    EXPECT_EQ(given.Help, c.Help);
    EXPECT_EQ(given.Version, c.Version);
    EXPECT_EQ(given.Paths, c.Paths);
  }
  EXPECT_EQ(WindowUsageText().rfind("Usage: tarnick", 0), 0u);
}

// The catalogue in one language for a test; the tests' Japanese after it.
class ScopedLanguage {
 public:
  explicit ScopedLanguage(Language language) {
    EXPECT_TRUE(InstallCatalogue(language, TARNICK_BIN_DIR));
  }
  ~ScopedLanguage() { InstallCatalogue(Language::Japanese, TARNICK_BIN_DIR); }
};

bool HoldsJapanese(const std::string& text) {
  const QString s = QString::fromStdString(text);
  for (QChar ch : s)
    if ((ch.unicode() >= 0x3000 && ch.unicode() <= 0x9FFF) ||
        (ch.unicode() >= 0xFF00 && ch.unicode() <= 0xFFEF))
      return true;
  return false;
}

struct Paths : IProgressSource {
  std::string CurrentSource() const override { return {}; }
  std::string CurrentOutput() const override { return {}; }
};

struct Canceller : IBatchCanceller {
  bool CancelBatch() override { return false; }
};

// Both windows made in the catalogue's language, with a user's preset after
// the shipped ones.
class Windows {
 public:
  Windows() {
    std::ofstream(folder + "/profile.txt", std::ios::binary)
        << ReadAll(TARNICK_SOURCE_DIR "/data/profile.txt")
        << "\"My PSP 標準\",mp4,320x240,LIBX264,30fps,384kbps,AAC,44100Hz,96kbps\n";
    TMainFormOptions o;
    o.ProgramFolder = folder;
    o.ProgramPath = folder + "/tarnick";
    o.Arguments = std::vector<std::string>{};
    o.Open = [this](const std::string& target, bool) { opened.push_back(target); };
    main = std::make_unique<TMainForm1>(o);
    progress = std::make_unique<TProgressForm1>(paths, files, canceller);
  }

  // Every caption and hint the two windows show.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (QWidget* form :
         {static_cast<QWidget*>(main.get()), static_cast<QWidget*>(progress.get())}) {
      texts.push_back(form->windowTitle().toStdString());
      for (QWidget* w : form->findChildren<QWidget*>()) {
        texts.push_back(GetHint(w));
        if (auto* c = dynamic_cast<TPCVFadeButton*>(w)) texts.push_back(c->Caption());
        if (auto* c = dynamic_cast<TLabel*>(w)) texts.push_back(c->Caption());
        if (auto* c = dynamic_cast<TStaticLabel*>(w)) texts.push_back(c->Caption);
        if (auto* c = dynamic_cast<TWinPanel*>(w)) texts.push_back(c->Caption);
        if (auto* c = dynamic_cast<TCheckBox*>(w)) texts.push_back(c->text().toStdString());
        if (auto* c = dynamic_cast<TAutoLabel*>(w)) texts.push_back(c->Caption());
      }
    }
    return texts;
  }

  QTemporaryDir dir;
  std::string folder = dir.path().toStdString();
  std::vector<std::string> opened;
  Paths paths;
  testsupport::NoFileOps files;
  Canceller canceller;
  std::unique_ptr<TMainForm1> main;
  std::unique_ptr<TProgressForm1> progress;
};

TEST(Language, EnglishWindowsHoldNoJapaneseAndTheirMessagesAreEnglish) {
  ScopedLanguage english(Language::English);
  DialogRecorder dialogs;
  Windows w;
  for (const std::string& text : w.Texts()) EXPECT_FALSE(HoldsJapanese(text)) << text;
  EXPECT_EQ(w.main->Button10->Caption(), "[ Convert ]");
  EXPECT_EQ(GetHint(w.progress->Button1), " Cancel");
  // The header row, a shipped preset by its English name, the user's own as
  // written.
  EXPECT_EQ(w.main->C2_00->GetColumnText(0, 2), "[Size]");
  EXPECT_EQ(w.main->C2_00->GetColumnText(1, 0), "PSP standard (H.264 320x240)");
  EXPECT_EQ(w.main->C2_00->GetColumnText(1, 2), "320x240");
  EXPECT_EQ(w.main->C2_00->GetColumnText(9, 0), "My PSP 標準");
  // What the engine and the platform layer say, worded in English.
  EXPECT_EQ(Words(CannotOpenFile("/x/profile.txt")), "Cannot open the file /x/profile.txt");
  EXPECT_EQ(NumberTextError("29.97").Message(), "'29.97' is not an integer");
  EXPECT_EQ(Tr(PspNotFoundMessage).rfind("The PSP is not connected", 0), 0u);
  // The guide in English; the About box where no page is set.
  w.main->Button3Click();
  ASSERT_EQ(w.opened.size(), 1u);
  EXPECT_EQ(w.opened[0], w.folder + "/Readme.en.txt");
  EXPECT_TRUE(std::ifstream(TARNICK_BIN_DIR "/Readme.en.txt").good());
  if (*InfoPageHost == '\0') {
    w.main->Button4Click();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Caption, "About Tarnick");
    EXPECT_NE(dialogs.Boxes[0].Text.find("Tarnick 4.2"), std::string::npos);
    EXPECT_NE(dialogs.Boxes[0].Text.find("MIT"), std::string::npos);
    EXPECT_NE(dialogs.Boxes[0].Text.find(w.folder + "/Tarnick.ini"), std::string::npos);
  }
}

TEST(Language, JapaneseWindowsShowTheShippedNamesAndGuideAsWritten) {
  Windows w;
  EXPECT_EQ(w.main->C2_00->GetColumnText(1, 0), "PSP 標準 (H.264 320x240)");
  const std::string shipped = ReadAll(TARNICK_SOURCE_DIR "/data/profile.txt");
  EXPECT_EQ(w.main->C2_00->Items()[1], shipped.substr(0, shipped.find('\n')));
  w.main->Button3Click();
  ASSERT_EQ(w.opened.size(), 1u);
  EXPECT_EQ(w.opened[0], w.folder + "/Readme.txt");
}

// A text as it is drawn in `font` at `scale` times its size, against the
// room its box gives it at that scale: its ink wider than the room, or
// hanging over its start, and it is cut off.
std::string Overflow(const std::string& text, QFont font, int room, int scale) {
  if (text.empty()) return {};
  font.setPixelSize(font.pixelSize() * scale);
  const QFontMetrics metrics(font);
  const QString s = QString::fromStdString(text);
  const QRect ink = metrics.tightBoundingRect(s);
  const int extent = ink.right() + 1 - std::min(0, ink.left());
  if (extent <= room * scale) return {};
  return "\"" + text + "\" in " + QFontInfo(font).family().toStdString() + " " +
         std::to_string(font.pixelSize()) + "px takes " + std::to_string(extent) + " of " +
         std::to_string(room * scale);
}

std::string Trimmed(const std::string& text) {
  return QString::fromStdString(text).trimmed().toStdString();
}

// Every text of every control of a fixed size, and of the preset list's
// columns, against its box, in the font the control draws it in. (The
// plain and progress labels size themselves to their texts.)
std::vector<std::string> Overflows(const Windows& w, int scale) {
  std::vector<std::string> found;
  auto check = [&](const std::string& name, const std::string& text, const QFont& font, int room) {
    if (std::string why = Overflow(text, font, room, scale); !why.empty())
      found.push_back(name + ": " + why);
  };
  for (QWidget* form :
       {static_cast<QWidget*>(w.main.get()), static_cast<QWidget*>(w.progress.get())}) {
    for (QWidget* c : form->findChildren<QWidget*>()) {
      if (c->isHidden()) continue;
      const std::string name = c->objectName().toStdString();
      if (auto* b = dynamic_cast<TPCVFadeButton*>(c))
        check(name, b->Caption(), b->Font().ToQFont(), b->width() - 2);
      if (auto* l = dynamic_cast<TLabel*>(c))
        check(name, l->Caption(), l->Font().ToQFont(), l->width());
      if (auto* p = dynamic_cast<TWinPanel*>(c))
        check(name, p->Caption, p->Font().ToQFont(), p->width() - 4);
      if (auto* b = dynamic_cast<TCheckBox*>(c))
        check(name, Trimmed(b->text().toStdString()), b->Font().ToQFont(),
              b->width() - b->VisibleTextLeft());
    }
  }
  const TMultiColComboBox& presets = *w.main->C2_00;
  for (int item = 0; item < presets.Items().Count(); ++item)
    for (int col = 0; col < presets.Columns().Count(); ++col)
      check("C2_00 item " + std::to_string(item), presets.GetColumnText(item, col),
            presets.Columns()[col].Font().ToQFont(),
            presets.Columns()[col].Width() - presets.Indent() - 1);
  TFont title = MainForm1TitleFont();
  check("title", Tr(MainForm1Text::TitleLabel), title.ToQFont(), MainForm1TitleRect.Width);
  return found;
}

TEST(Language, BothWindowsFitTheirBoxesInBothLanguagesAtOneAndTwoTimes) {
  for (Language language : {Language::Japanese, Language::English}) {
    ScopedLanguage chosen(language);
    Windows w;
    for (int scale : {1, 2}) {
      SCOPED_TRACE(std::string(LanguageCode(language)) + " at " + std::to_string(scale) + "x");
      for (const std::string& overflow : Overflows(w, scale)) ADD_FAILURE() << overflow;
    }
  }
}

}  // namespace
}  // namespace tarnick
