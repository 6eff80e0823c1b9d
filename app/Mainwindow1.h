#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ConversionSettings.h"
#include "engine/SettingsStore.h"
#include "engine/SourceIntake.h"
#include "platform/ProgramPlaces.h"
#include "toolkit/FormDrag.h"
#include "toolkit/FormPlacement.h"

class QComboBox;
class QListWidget;
class QPlainTextEdit;

namespace tarnick {

class TSearchFile;
class TMultiColComboBox;
class TDigitBar;
class TPCVFadeButton;
class TShadowLabel;
class TAppHint;
class TKitBrowseEdit;
class TKitSpinEdit;
class TWinPanel;
class TCheckBox;
class TButton;
class TTrackBar;
class TBatchDriver;

// The maker's information page: this host, path "/info.php".
extern const char* const InfoPageHost;

// The information address for a program path: its file name without the
// extension, appended unescaped after "sn=".
std::string InfoPageAddress(std::string_view programPath);

// A line of profile.txt as the preset list shows it: a shipped preset's
// name in the catalogue's language, every other line as written.
std::string ShownPresetLine(const std::string& line);

// The user guide in the catalogue's language, beside the Japanese one.
std::string GuideFile(const ProgramPlaces& places);
// The About box's text: version, licence, where the settings, logs and
// outputs are and the guide on this machine.
std::string AboutText(const ProgramPlaces& places, const std::string& outputFolder);

// The message of a save that left keys out: the file, then the keys.
std::string ValuesLeftOutMessage(const std::string& path, const std::vector<std::string>& keys);

class TMainForm1;

// Everything the window takes from its surroundings; tests replace it.
struct TMainFormOptions {
  // The folder holding profile.txt, Tarnick.ini and Readme.txt; default the
  // executable's folder.
  std::optional<std::string> ProgramFolder;
  // The program's own path (argument 0); default the executable's path.
  std::optional<std::string> ProgramPath;
  // The command-line paths; default the process's arguments after the first.
  std::optional<std::vector<std::string>> Arguments;
  // Opens a file or web address with the desktop's program.
  std::function<void(const std::string& target, bool isFile)> Open;
  // Where the program keeps and finds its files; default everything in the
  // program folder (portable).
  std::optional<ProgramPlaces> Places;
  // The settings file; default the places' Tarnick.ini.
  SettingsFileOpener SettingsFile;
  // Asks for source files (Ctrl+O); default the file chooser, several at
  // once. An empty answer is a cancel.
  std::function<std::vector<std::string>(QWidget* parent)> ChooseFiles;
  // Whether the platform tells the window's place; default every platform
  // but Wayland. Where it does not, closing keeps the stored place.
  std::optional<bool> PlaceKnown;
};

class TMainForm1 : public QWidget, public ISourceIntakeHost {
 public:
  // Raises EFileError (Said::CannotOpenFile) when profile.txt cannot be read.
  explicit TMainForm1(TMainFormOptions options = {}, QWidget* parent = nullptr);
  ~TMainForm1() override;

  // Fields.
  std::string FProgramFolder;
  ProgramPlaces FPlaces;

  // Handlers.
  void FormActivate();
  // False when the save failed and the window must stay open.
  bool FormClose();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void C2_00Change();
  void C1_03Change();
  // The typing in the output folder ended.
  void C1_03Exit();
  void CheckBox2Click();
  void Button10Click();
  // The Memory Stick button: points the output at the PSP and runs the batch.
  void Button11Click();
  // The start button: starts the batch of the list; the window stays
  // disabled until it ends.
  void Button0Click();
  void SearchFile1Find(TSearchFile* Sender, const std::string& Name, bool& Continue);
  // The keyboard's way to add sources: the chosen files enter the list as
  // a drop of them would.
  void OpenSourceFiles();

  // Drop handler: every local path of a drop, in the order given.
  void TakeDroppedPaths(const std::vector<std::string>& paths);
  void TakeSourcePath(const std::string& path);
  const std::vector<std::string>& Sources() const { return FSources; }
  bool BatchRunning() const;
  // Runs the batches with a progress window per batch (owned here).
  TBatchDriver& BatchDriver() { return *FBatch; }

  // Controls, by their layout names.
  QWidget* Panel0 = nullptr;
  TWinPanel* Panel1 = nullptr;
  TWinPanel* Panel3 = nullptr;
  TWinPanel* Panel5 = nullptr;
  TWinPanel* Panel11 = nullptr;
  TPCVFadeButton* Button1 = nullptr;
  TPCVFadeButton* Button2 = nullptr;
  TPCVFadeButton* Button3 = nullptr;
  TPCVFadeButton* Button4 = nullptr;
  TPCVFadeButton* Button5 = nullptr;
  TPCVFadeButton* Button10 = nullptr;
  TPCVFadeButton* Button11 = nullptr;
  QListWidget* ListBox1 = nullptr;
  TMultiColComboBox* C2_00 = nullptr;
  TMultiColComboBox* C2_04 = nullptr;
  QPlainTextEdit* Memo0 = nullptr;
  TDigitBar* DigitBar1 = nullptr;
  TDigitBar* DigitBar2 = nullptr;
  TDigitBar* DigitBar3 = nullptr;
  TTrackBar* TrackBar1 = nullptr;
  TTrackBar* TrackBar2 = nullptr;
  TKitBrowseEdit* C1_03 = nullptr;
  TCheckBox* CheckBox1 = nullptr;
  TCheckBox* CheckBox2 = nullptr;
  TKitSpinEdit* SpinEdit1 = nullptr;
  TButton* Button0 = nullptr;
  QComboBox* DriveComboBox1 = nullptr;
  std::vector<TShadowLabel*> ShadowLabels;
  std::unique_ptr<TSearchFile> SearchFile1;
  std::unique_ptr<TAppHint> AppHint1;

  // 0 until the first activation has loaded the settings, then 1.
  int Tag() const { return FTag; }
  std::string ProgramFolder() const { return FProgramFolder; }
  std::string ScratchFolder() const { return FPlaces.ScratchFolder; }
  std::string EncoderFolder() const { return FPlaces.EncoderFolder; }

  // The settings as the controls show them, and the controls set from
  // settings (each control keeps its range).
  StoredSettings ReadStoredSettings() const;
  void SetStoredSettings(const StoredSettings& settings);
  void SetConversionSettings(const ConversionSettings& settings);

  // ISourceIntakeHost.
  EntryKind LookUpEntry(const std::string& path) override;
  void SearchFolder(const std::string& folder) override;
  void AddSource(const std::string& path) override;
  int SourceCount() const override;
  void ShowSourcesPresent() override;

  // What the controls say now, as a batch takes it.
  ConversionSettings ReadConversionSettings() const;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void CreateControls();
  // What a screen reader says for controls whose caption or position does
  // not say what they are.
  void NameForScreenReaders();
  void LoadPresets();
  void Guarded(const std::function<void()>& handler);
  void ActivateGuarded();
  void DropTrailingSeparator();
  // The preset list's lines under its header row.
  std::vector<std::string> PresetLines() const;
  // The command-line paths into the source list.
  void TakeCommandLine();

  TMainFormOptions FOptions;
  std::vector<std::string> FSources;
  // Paths a take found, put into the list in one step when it ends.
  std::vector<std::string> FTaken;
  // The paths of one take (a drop, the command line), the list filled once.
  void TakePaths(const std::vector<std::string>& paths);
  void FillSourceList();
  int FTag = 0;
  // The settings file is there but was not read: it is never saved over.
  bool FSettingsUnread = false;
  bool FActivationSeen = false;
  // The message of the last failed load: closing its error box activates
  // the window again, and the same failure is not shown over and over.
  std::string FLastLoadError;
  std::unique_ptr<TBatchDriver> FBatch;
  TFormDrag FDrag;
  TFormPlacement FPlacement;
  // The place the settings file gave, saved again where the platform
  // cannot tell the window's own.
  QPoint FStoredPlace{20, 20};
};

}  // namespace tarnick
