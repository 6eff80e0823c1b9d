#include "app/Mainwindow1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "app/BatchDriver.h"
#include "app/Catalogue.h"
#include "app/FormLoader.h"
#include "app/Mainwindow1Layout.h"
#include "app/PspTransfer.h"
#include "app/Searchfile.h"
#include "controls/Digitbar.h"
#include "controls/Kitbrowseedit.h"
#include "controls/Kitspinedit.h"
#include "controls/Mccbox.h"
#include "controls/Newhint.h"
#include "controls/Pcvfadebutton.h"
#include "controls/Shadolbl.h"
#include "engine/EncoderTable.h"
#include "engine/Exception.h"
#include "engine/Preset.h"
#include "engine/SourceOrder.h"
#include "platform/DirectoryListing.h"
#include "platform/EncoderRunner.h"
#include "platform/FileOps.h"
#include "platform/IniSettingsFile.h"
#include "platform/TextFile.h"
#include "platform/Volumes.h"
#include "toolkit/Accessible.h"
#include "toolkit/Application.h"
#include "toolkit/Button.h"
#include "toolkit/Canvas.h"
#include "toolkit/CheckBox.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Graphics.h"
#include "toolkit/Hint.h"
#include "toolkit/TrackBar.h"
#include "toolkit/WinPanel.h"

namespace tarnick {

#ifndef TARNICK_VERSION
#define TARNICK_VERSION "unknown"
#endif
// Set at build time where the maker's page answers; empty: the About box.
#ifndef TARNICK_INFO_HOST
#define TARNICK_INFO_HOST ""
#endif

const char* const InfoPageHost = TARNICK_INFO_HOST;

namespace {

// The window is held by the right half of its title strip: the bare strip
// to drag it by and the four title buttons. While that shows on a screen
// the window stays where it was put.
const QRect TitleGrip(200, 0, 200, 25);

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The local path of a dropped file's address as bytes: a name that is no
// UTF-8 comes percent-encoded, and the decoded text form would lose it.
std::string LocalPathBytes(const QUrl& url) {
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

std::string DefaultProgramPath() {
  return ExecutablePath();
}

}  // namespace

std::string ValuesLeftOutMessage(const std::string& path, const std::vector<std::string>& keys) {
  std::string names;
  for (const std::string& k : keys) names += (names.empty() ? "" : ", ") + k;
  return Filled(Tr(MainForm1Text::ValuesLeftOut), {path, names});
}

std::string ShownPresetLine(const std::string& line) {
  const Preset preset = Preset::FromLine(line);
  for (const TText& shipped : MainForm1Text::ShippedPresetNames) {
    if (preset.Column(ColName) != JapaneseText(shipped)) continue;
    if (Tr(shipped) == preset.Column(ColName)) return line;
    // Every column quoted, so a blank or a comma of the name stays in it.
    std::string shown;
    for (std::size_t c = 0; c < preset.Columns.size(); ++c) {
      std::string quoted;
      for (char ch : c == ColName ? Tr(shipped) : preset.Columns[c])
        quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      shown += (c ? ",\"" : "\"") + quoted + "\"";
    }
    return shown;
  }
  return line;
}

std::string GuideFile(const ProgramPlaces& places) {
  const std::string& japanese = places.ReadmeFile;
  return japanese.substr(0, japanese.find_last_of('/') + 1) + Tr(MainForm1Text::GuideFile);
}

std::string AboutText(const ProgramPlaces& places, const std::string& outputFolder) {
  const std::string logs = std::filesystem::path(EncoderLogPath("window.log")).parent_path();
  return Filled(Tr(MainForm1Text::AboutBody),
                {TARNICK_VERSION, places.SettingsFile, logs, outputFolder, GuideFile(places)});
}

std::string InfoPageAddress(std::string_view programPath) {
  std::string name = ExtractFileName(NativePathStyle, programPath);
  std::string stem = WithExtension(NativePathStyle, name, "");
  return std::string(InfoPageHost) + "/info.php?pf=w&sn=" + stem;
}

TMainForm1::TMainForm1(TMainFormOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      FOptions(std::move(options)),
      FPlacement(*this, TitleGrip) {
  if (!FOptions.ProgramPath) FOptions.ProgramPath = DefaultProgramPath();
  if (!FOptions.Arguments) {
    std::vector<std::string> args;
    const QStringList all = QCoreApplication::arguments();
    for (int i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());
    FOptions.Arguments = std::move(args);
  }
  if (!FOptions.PlaceKnown) FOptions.PlaceKnown = WindowPlaceKnown();
  if (!FOptions.Open) {
    FOptions.Open = [](const std::string& target, bool isFile) {
      QDesktopServices::openUrl(isFile ? QUrl::fromLocalFile(Q(target))
                                       : QUrl(Q(target), QUrl::TolerantMode));
    };
  }

  if (!FOptions.ChooseFiles) {
    FOptions.ChooseFiles = [](QWidget* parent) {
      std::vector<std::string> paths;
      const QStringList chosen =
          QFileDialog::getOpenFileNames(parent, Q(Tr(MainForm1Text::OpenSourcesTitle)), QString(),
                                        Q(Tr(MainForm1Text::OpenSourcesFilter)));
      for (const QString& p : chosen) paths.push_back(QFile::encodeName(p).toStdString());
      return paths;
    };
  }

  setWindowTitle(Q(Tr(MainForm1Text::Title)));
  setFixedSize(400, 570);
  move(20, 20);
  setAutoFillBackground(false);
  setFont(LayoutFont(LayoutGothic, 12, clBlack).ToQFont());
  // The layout fixes the window's colours: its standard controls keep light
  // fields and dark text under a dark desktop theme too.
  setPalette(FixedSystemPalette());
  CreateControls();

  // Construction steps: drops, the program folder, the two lists.
  setAcceptDrops(true);
  if (FOptions.Places) {
    FPlaces = *FOptions.Places;
    FProgramFolder = FPlaces.ProgramFolder;
  } else {
    FProgramFolder = FOptions.ProgramFolder
                         ? *FOptions.ProgramFolder
                         : ProgramFolderOf(NativePathStyle, *FOptions.ProgramPath);
    FPlaces = PortablePlaces(FProgramFolder);
  }
  if (!FOptions.SettingsFile)
    FOptions.SettingsFile = TIniSettingsFile::OpenerFor(FPlaces.SettingsFile);
  LoadPresets();
  // Installed, the settings and scratch folders may not exist yet; a folder
  // that cannot be made shows up as the save's own error.
  MakeWritableFolders(FPlaces);

  FBatch = std::make_unique<TBatchDriver>();
  FBatch->View().SetOwner(this);
  FBatch->SetMainWindow(this);
  // Asked to end from outside: stop the encoder first, then close as the
  // close button does.
  FBatch->QuitOnTerminationSignals(*this);
}

TMainForm1::~TMainForm1() = default;

void TMainForm1::LoadPresets() {
  C2_00->Items().Add(PresetHeaderRow());
  const std::string& path = FPlaces.ProfileFile;
  // Raises Said::CannotOpenFile; the window is then never shown.
  std::vector<std::string> lines = ReadTextFileLines(path);
  QString buffer;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) buffer += '\n';
    buffer += Q(lines[i]);
  }
  Memo0->setPlainText(buffer);
  for (const auto& line : lines) C2_00->Items().Add(ShownPresetLine(line));
  for (const VideoEncoderRow& row : VideoEncoders) C2_04->Items().Add(std::string(row.ListName));
}

// ---------------------------------------------------------------- layout

void TMainForm1::NameForScreenReaders() {
  // The title buttons' captions are marks ("?", "_", "×"): their hints say
  // what they do.
  for (TPCVFadeButton* b : {Button4, Button3, Button2, Button1})
    b->setAccessibleName(AccessibleHintText(b->Hint()));
  // Its hint becomes the folder it holds: named once, by what it is. The
  // screen reader meets the field inside it.
  const QString folder = AccessibleHintText(C1_03->Hint());
  C1_03->setAccessibleName(folder);
  C1_03->Editor()->setAccessibleName(folder);
  // Its hint belongs to the check box that turns thumbnails on.
  SpinEdit1->setAccessibleName(
      Q(Tr(TARNICK_TEXT("TMainForm1", "Second of the thumbnail picture"))));
  auto with = [](TText pattern) {
    return [pattern](int v) { return Filled(Tr(pattern), {std::to_string(v)}); };
  };
  DigitBar1->PositionText = with(TARNICK_TEXT("TMainForm1", "%1 fps"));
  DigitBar2->PositionText = with(TARNICK_TEXT("TMainForm1", "%1 kbps"));
  DigitBar3->PositionText = with(TARNICK_TEXT("TMainForm1", "%1 kbps"));
  // The bars' positions are rows of the tables: read as what they stand
  // for, the rate in Hz and the frame by its width.
  auto rate = [](int row) {
    ConversionSettings s;
    SetSampleRateRow(s, row);
    return s.SampleRateHz;
  };
  TrackBar1->PositionValue = rate;
  auto hz = with(TARNICK_TEXT("TMainForm1", "%1 Hz"));
  TrackBar1->PositionText = [rate, hz](int row) { return hz(rate(row)); };
  // Its rows run from the highest rate down.
  TrackBar1->IncreaseTowardsMin = SampleRates.front() > SampleRates.back();
  auto frame = [](int row) {
    ConversionSettings s;
    SetFrameSizeRow(s, row);
    return s;
  };
  TrackBar2->PositionValue = [frame](int row) { return frame(row).FrameWidth; };
  TrackBar2->PositionText = [frame](int row) {
    const ConversionSettings s = frame(row);
    return FrameSizeText(FrameSize{s.FrameWidth, s.FrameHeight, 0, 0});
  };
}

void TMainForm1::CreateControls() {
  TFormLoader layout(*this);
  layout.Load(MainForm1Layout());
  ShadowLabels = layout.All<TShadowLabel>();
  // The caption's blanks lie under the spin edit: its text starts past it.
  CheckBox2->TextLeft = SpinEdit1->x() + SpinEdit1->width() + 2 - CheckBox2->x();

  // The events, each handler guarded, so an error shows its box.
  auto click = [this](auto handler) {
    return [this, handler](auto*) { Guarded([this, handler] { (this->*handler)(); }); };
  };
  Button4->OnClick = click(&TMainForm1::Button4Click);
  Button3->OnClick = click(&TMainForm1::Button3Click);
  Button2->OnClick = click(&TMainForm1::Button2Click);
  Button1->OnClick = click(&TMainForm1::Button1Click);
  Button5->OnClick = click(&TMainForm1::Button5Click);
  C2_00->OnChange = click(&TMainForm1::C2_00Change);
  C1_03->OnChange = [this](TControl*) { C1_03Change(); };
  C1_03->OnExit = [this](TControl*) { C1_03Exit(); };
  CheckBox2->OnClick = click(&TMainForm1::CheckBox2Click);
  Button0->OnClick = click(&TMainForm1::Button0Click);
  Button10->OnClick = click(&TMainForm1::Button10Click);
  Button11->OnClick = click(&TMainForm1::Button11Click);

  SearchFile1 = std::make_unique<TSearchFile>();
  SearchFile1->SetRecursive(true);
  SearchFile1->SetOnFind([this](TSearchFile* sender, const std::string& name,
                                const TSearchFileData&,
                                bool& cont) { SearchFile1Find(sender, name, cont); });

  AppHint1 = std::make_unique<TAppHint>(this);
  AppHint1->BGColor = clBlack;
  AppHint1->Brush().Color = clSilver;
  AppHint1->Font().Assign(LayoutFont(LayoutGothic, 16, clWhite, true));
  AppHint1->SetHintPause(500);
  AppHint1->SetHidePause(2500);
  AppHint1->SetShortPause(0);
  AppHint1->SetHintStyle(hsRoundRect);
  AppHint1->ShadowColor = clGray;
  AppHint1->ShadowVisible = true;
  AppHint1->Loaded();

  // Panels in tab order 0 to 3 (title buttons, sources, output, encoding),
  // each panel's numbered controls in their order, its buttons after them.
  // Hidden ones are passed over.
  // The drop panel stands in for the list while it covers it.
  QWidget* const tabs[] = {Button4,   Button3,   Button2,   Button1,        Panel11,  ListBox1,
                           C2_00,     Memo0,     C2_04,     Button5,        C1_03,    CheckBox1,
                           CheckBox2, SpinEdit1, Button0,   DriveComboBox1, Button10, Button11,
                           DigitBar1, DigitBar2, TrackBar1, DigitBar3,      TrackBar2};
  for (std::size_t i = 0; i + 1 < std::size(tabs); ++i) setTabOrder(tabs[i], tabs[i + 1]);
  NameForScreenReaders();
  // Return on the drop panel opens the file chooser, as Ctrl+O does.
  Panel11->SetTabStop(true);
  Panel11->OnKeyDown = [this](TControl*, int& key, TShiftState shift) {
    if (key != VK_RETURN || shift != 0) return;
    key = 0;
    OpenSourceFiles();
  };
  // The keyboard starts in the sources: on the drop panel while the list is
  // empty, and the list hidden behind it takes none.
  ListBox1->setFocusPolicy(Qt::NoFocus);
  Panel11->setFocus();
  auto* open = new QShortcut(QKeySequence::Open, this);
  QObject::connect(open, &QShortcut::activated, this, [this] { OpenSourceFiles(); });

  // Drops land on the form wherever they are let go.
  for (QWidget* child : findChildren<QWidget*>()) child->setAcceptDrops(false);
}

// ---------------------------------------------------------------- surface

void TMainForm1::paintEvent(QPaintEvent*) {
  QImage image = MakeSurface(size(), devicePixelRatioF());
  Canvas c(&image);
  c.Brush.Color = clBlack;
  c.FillRect(Bounds(0, 0, width(), height()));
  for (const TSurfaceShape& s : MainForm1Surface()) {
    const TRect r = Bounds(s.Rect.Left, s.Rect.Top, s.Rect.Width, s.Rect.Height);
    c.Brush.Color = s.Fill;
    c.Brush.Style = bsSolid;
    c.FillRect(r);
    c.Brush.Color = s.Pen;
    for (int i = 0; i < s.PenWidth; ++i)
      c.FrameRect(Bounds(r.Left + i, r.Top + i, s.Rect.Width - 2 * i, s.Rect.Height - 2 * i));
  }
  c.Font = MainForm1TitleFont();  // Label1
  c.Brush.Style = bsClear;
  const TRowRect t = MainForm1TitleRect;
  TRect title = Bounds(t.Left, t.Top, t.Width, t.Height);
  c.DrawText(Tr(MainForm1Text::TitleLabel), title, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT);
  QPainter p(this);
  p.drawImage(QPointF(0, 0), image);
}

// A press on the bare surface moves the window, as a caption would. The
// panels take their own presses, so they never get here.
void TMainForm1::mousePressEvent(QMouseEvent* e) {
  if (!FDrag.MousePress(*this, e)) QWidget::mousePressEvent(e);
}

void TMainForm1::mouseMoveEvent(QMouseEvent* e) {
  FDrag.MouseMove(*this, e);
}

void TMainForm1::mouseReleaseEvent(QMouseEvent* e) {
  FDrag.MouseRelease(e);
  QWidget::mouseReleaseEvent(e);
}

// ---------------------------------------------------------------- events

// A handler called outside the message loop's own guard (a modal box's
// loop, a direct call) shows its error all the same.
void TMainForm1::Guarded(const std::function<void()>& handler) {
  RunGuarded([&] {
    handler();
    return true;
  });
}

bool TMainForm1::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) {
    FActivationSeen = true;
    ActivateGuarded();
  }
  return QWidget::event(e);
}

void TMainForm1::ActivateGuarded() {
  try {
    FormActivate();
    FLastLoadError.clear();
  } catch (const Exception& e) {
    if (e.Message() == FLastLoadError) return;
    FLastLoadError = e.Message();
    ShowException(std::current_exception());
  } catch (...) {
    ShowException(std::current_exception());
  }
}

void TMainForm1::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The keyboard comes to a new window at once, with or without a window
  // manager to give it.
  activateWindow();
  // Without a window manager no activation may ever come; the settings and
  // the command line are taken at start all the same.
  QTimer::singleShot(0, this, [this] {
    if (!FActivationSeen) ActivateGuarded();
  });
}

void TMainForm1::closeEvent(QCloseEvent* e) {
  // Quitting must never leave an encoder running or a batch half done.
  if (BatchRunning() || !FormClose()) {
    e->ignore();
    return;
  }
  e->accept();
}

void TMainForm1::FormActivate() {
  // Once only.
  if (FTag != 0) return;
  SettingsLoad load = LoadStoredSettings(FOptions.SettingsFile, ReadStoredSettings(), PresetLines(),
                                         FPlaces.OutputFolder);
  FStoredPlace = QPoint(load.Settings.Left, load.Settings.Top);
  SetStoredSettings(load.Settings);
  if (load.Unread && !FSettingsUnread) {
    FSettingsUnread = true;
    ShowMessage(Words(*load.Unread) + "\n" + Tr(MainForm1Text::SettingsNotSaved));
  }
  // A failing preset ends the load: the next activation tries again.
  if (load.Error) throw *load.Error;
  // The command line's files after the settings, then marked as loaded.
  TakeCommandLine();
  FTag = 1;
}

bool TMainForm1::FormClose() {
  // A file this program refused to read is not one to write; closing must
  // not wait on it.
  if (FSettingsUnread) return true;
  try {
    StoredSettings settings = ReadStoredSettings();
    // A place the platform cannot tell (0,0 under Wayland) is no place.
    if (!*FOptions.PlaceKnown) {
      settings.Left = FStoredPlace.x();
      settings.Top = FStoredPlace.y();
    }
    const std::vector<std::string> leftOut = SaveStoredSettings(settings, FOptions.SettingsFile);
    // The others are saved; which one was not is told, and the window closes.
    if (!leftOut.empty()) ShowMessage(ValuesLeftOutMessage(FPlaces.SettingsFile, leftOut));
    return true;
  } catch (...) {
    ShowException(std::current_exception());
    return false;
  }
}

namespace {

// The files are read, never taken: a drop answers Copy (or Link), never
// Move, so no drag source deletes what it offered.
void AcceptAsCopy(QDropEvent* e) {
  const Qt::DropActions offered = e->possibleActions();
  if (offered & Qt::CopyAction)
    e->setDropAction(Qt::CopyAction);
  else if (offered & Qt::LinkAction)
    e->setDropAction(Qt::LinkAction);
  else
    return e->ignore();
  e->accept();
}

}  // namespace

void TMainForm1::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) AcceptAsCopy(e);
}

void TMainForm1::dragMoveEvent(QDragMoveEvent* e) {
  if (e->mimeData()->hasUrls()) AcceptAsCopy(e);
}

void TMainForm1::dropEvent(QDropEvent* e) {
  std::vector<std::string> paths;
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(LocalPathBytes(url));
  AcceptAsCopy(e);
  if (!e->isAccepted()) return;
  Guarded([&] { TakeDroppedPaths(paths); });
}

// ---------------------------------------------------------------- handlers

void TMainForm1::OpenSourceFiles() {
  if (BatchRunning()) return;
  const std::vector<std::string> paths = FOptions.ChooseFiles(this);
  activateWindow();
  if (!paths.empty()) Guarded([&] { TakeDroppedPaths(paths); });
}

void TMainForm1::Button1Click() {
  close();
}

void TMainForm1::Button2Click() {
  showMinimized();
}

void TMainForm1::Button3Click() {
  FOptions.Open(GuideFile(FPlaces), true);
}

void TMainForm1::Button4Click() {
  // The maker's page where the build names one that answers; else what the
  // page would tell, from this machine.
  if (*InfoPageHost)
    FOptions.Open(InfoPageAddress(*FOptions.ProgramPath), false);
  else
    MessageBox(AboutText(FPlaces, C1_03->Text()), Tr(MainForm1Text::AboutTitle),
               MB_OK | MB_ICONINFORMATION);
}

void TMainForm1::Button5Click() {
  FSources.clear();
  FTaken.clear();
  ListBox1->clear();
  Panel11->show();
  if (ListBox1->hasFocus()) Panel11->setFocus();
  ListBox1->setFocusPolicy(Qt::NoFocus);
  Button10->setEnabled(false);
  Button11->setEnabled(false);
}

void TMainForm1::C2_00Change() {
  // The header row or no selection means the first preset.
  if (C2_00->ItemIndex() < 1) C2_00->SetItemIndex(1);
  const int index = C2_00->ItemIndex();
  const Preset preset = index >= 0 ? Preset::FromLine(C2_00->Items()[index]) : Preset{};
  AppliedPreset applied = ApplyPreset(preset, ReadConversionSettings());
  // The columns before a failing one stay set.
  SetConversionSettings(applied.Settings);
  if (applied.Error) throw *applied.Error;
}

void TMainForm1::C1_03Change() {
  // While the user types, a separator just typed is the start of the next
  // folder's name, not a trailing one: it is dropped when the typing ends.
  if (!C1_03->Editor()->hasFocus()) DropTrailingSeparator();
  SetHint(C1_03, C1_03->Text());
}

void TMainForm1::C1_03Exit() {
  DropTrailingSeparator();
  SetHint(C1_03, C1_03->Text());
}

void TMainForm1::DropTrailingSeparator() {
  std::string text = C1_03->Text();
  // One separator goes; the nested change takes the next. A root stays.
  if (EndsWithSeparator(NativePathStyle, text) && text != "/") {
    text.pop_back();
    C1_03->SetText(text);
    if (C1_03->Editor()->hasFocus()) DropTrailingSeparator();
  }
}

void TMainForm1::CheckBox2Click() {
  SpinEdit1->setEnabled(CheckBox2->isChecked());
}

void TMainForm1::Button10Click() {
  // Pressing a start button takes no focus, so a typed folder ends here.
  DropTrailingSeparator();
  SetHint(C1_03, C1_03->Text());
  Button0Click();
}

void TMainForm1::Button11Click() {
  // The Memory Stick transfer: points the output at the PSP, then the batch.
  // The drive list is rebuilt from the volumes mounted now, and tested in
  // its order.
  std::vector<std::string> roots = CurrentVolumeSource().VolumeRoots();
  DriveComboBox1->clear();
  for (const std::string& root : roots) DriveComboBox1->addItem(QString::fromStdString(root));
  struct Target : IPspTransferTarget {
    TMainForm1& form;
    explicit Target(TMainForm1& f) : form(f) {}
    void SetOutputFolder(const std::string& folder) override { form.C1_03->SetText(folder); }
    void RunBatch() override { form.Button0Click(); }
    void Beep() override { MessageBeep(0); }
    void ShowMessage(const std::string& text) override { tarnick::ShowMessage(text); }
  } target(*this);
  FolderVolumeSource listed(std::move(roots));
  TransferToPsp(listed, target);
}

void TMainForm1::SearchFile1Find(TSearchFile*, const std::string& Name, bool&) {
  AddSource(Name);
}

void TMainForm1::TakeDroppedPaths(const std::vector<std::string>& paths) {
  TakePaths(paths);
}

void TMainForm1::TakeSourcePath(const std::string& path) {
  TakePaths({path});
}

void TMainForm1::TakeCommandLine() {
  TakePaths(*FOptions.Arguments);
}

// Every path of one take is looked up and searched first, and the list
// filled once at its end: filled after each path, n paths given one by one
// cost n fills of a growing list.
void TMainForm1::TakePaths(const std::vector<std::string>& paths) {
  struct Fill {
    TMainForm1& form;
    // Whatever happens inside, what was found reaches the list.
    ~Fill() {
      try {
        form.FillSourceList();
      } catch (...) {
      }
    }
  };
  Fill fill{*this};
  for (const auto& path : paths) tarnick::TakeSourcePath(*this, NativePathStyle, path);
}

// Up to this many new paths go into the list box where they belong; more
// and the box is filled anew in one go, cheaper than moving its tail for
// each of them.
constexpr std::size_t InsertInPlaceLimit = 256;

// Merged into the list in one step, in the order of one insert at a time
// (MergeSourcePaths). A few paths onto a long list insert only themselves,
// a run of neighbours at a time, and the selection stays on its entry by
// itself; many refill the box with one call.
void TMainForm1::FillSourceList() {
  if (FTaken.empty()) return;
  std::vector<std::string> taken = std::move(FTaken);
  FTaken.clear();
  const bool hadSources = !FSources.empty();
  const std::vector<std::size_t> rows = MergeSourcePaths(FSources, std::move(taken));
  ListBox1->setUpdatesEnabled(false);
  if (hadSources && rows.size() <= InsertInPlaceLimit) {
    for (std::size_t i = 0; i < rows.size();) {
      std::size_t j = i + 1;
      while (j < rows.size() && rows[j] == rows[j - 1] + 1) ++j;
      QStringList run;
      for (std::size_t k = i; k < j; ++k) run << Q(FSources[rows[k]]);
      ListBox1->insertItems(static_cast<int>(rows[i]), run);
      i = j;
    }
  } else {
    int current = ListBox1->currentRow();
    // The current entry moves down by the new rows that land before it.
    if (current >= 0)
      for (std::size_t r : rows) {
        if (r > static_cast<std::size_t>(current)) break;
        ++current;
      }
    QStringList labels;
    labels.reserve(static_cast<qsizetype>(FSources.size()));
    for (const auto& s : FSources) labels << Q(s);
    if (ListBox1->count() > 0) ListBox1->clear();
    ListBox1->addItems(labels);
    if (current >= 0) ListBox1->setCurrentRow(current);
  }
  ListBox1->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------- sources

EntryKind TMainForm1::LookUpEntry(const std::string& path) {
  auto entry = LookupEntry(path);
  if (!entry) return EntryKind::None;
  return entry->IsDirectory ? EntryKind::Folder : EntryKind::File;
}

void TMainForm1::SearchFolder(const std::string& folder) {
  SearchFile1->SetDirectory(folder);
  SearchFile1->SetSearchName("*.*");
  // Only the names reach the list: no look-up per file.
  SearchFile1->SetDetails(false);
  SearchFile1->Search();
}

void TMainForm1::AddSource(const std::string& path) {
  FTaken.push_back(path);
}

int TMainForm1::SourceCount() const {
  return static_cast<int>(FSources.size() + FTaken.size());
}

void TMainForm1::ShowSourcesPresent() {
  // The keyboard on the drop panel goes on to the list it uncovers.
  const bool onPanel = Panel11->hasFocus();
  ListBox1->setFocusPolicy(Qt::StrongFocus);
  Panel11->hide();
  if (onPanel) ListBox1->setFocus();
  Button10->setEnabled(true);
  Button11->setEnabled(true);
}

// ---------------------------------------------------------------- controls

std::vector<std::string> TMainForm1::PresetLines() const {
  std::vector<std::string> lines;
  for (int i = 1; i < C2_00->Items().Count(); ++i) lines.push_back(C2_00->Items()[i]);
  return lines;
}

StoredSettings TMainForm1::ReadStoredSettings() const {
  return StoredSettings{x(), y(), C2_00->ItemIndex(), ReadConversionSettings()};
}

void TMainForm1::SetStoredSettings(const StoredSettings& s) {
  // A place off every screen (a monitor since unplugged) comes into view.
  FPlacement.MoveInView(QPoint(s.Left, s.Top));
  C2_00->SetItemIndex(s.PresetIndex);
  SetConversionSettings(s.Conversion);
}

ConversionSettings TMainForm1::ReadConversionSettings() const {
  ConversionSettings s;
  SetFrameSizeRow(s, TrackBar2->Position());
  // Without any preset no codec was ever chosen: the list's first one.
  s.Codec = CodecAt(C2_04->ItemIndex()).value_or(VideoEncoders.front().Codec);
  s.VideoKbps = DigitBar2->Position();
  s.FrameRate = DigitBar1->Position();
  SetSampleRateRow(s, TrackBar1->Position());
  s.AudioKbps = DigitBar3->Position();
  s.TwoPass = CheckBox1->isChecked();
  s.SideThumbnail = CheckBox2->isChecked();
  s.ThumbnailSecond = SpinEdit1->GetValue();
  s.OutputFolder = C1_03->Text();
  return s;
}

void TMainForm1::SetConversionSettings(const ConversionSettings& s) {
  TrackBar2->SetPosition(FrameSizeRow(s));
  C2_04->SetItemIndex(ListIndexOf(s.Codec));
  DigitBar1->SetPosition(s.FrameRate);
  DigitBar2->SetPosition(s.VideoKbps);
  TrackBar1->SetPosition(SampleRateRow(s));
  DigitBar3->SetPosition(s.AudioKbps);
  // A different text runs the folder's change handler.
  C1_03->SetText(s.OutputFolder);
  CheckBox1->setChecked(s.TwoPass);
  CheckBox2->setChecked(s.SideThumbnail);
  CheckBox2Click();
  SpinEdit1->SetValue(s.ThumbnailSecond);
}

bool TMainForm1::BatchRunning() const {
  return FBatch->IsRunning();
}

void TMainForm1::Button0Click() {
  if (BatchRunning()) return;
  BatchRequest request;
  request.Sources = FSources;
  request.Settings = ReadConversionSettings();
  request.EncoderFolder = EncoderFolder();
  FBatch->Start(request);
}

}  // namespace tarnick
