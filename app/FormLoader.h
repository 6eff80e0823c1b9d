#pragma once

#include <QWidget>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "app/Catalogue.h"
#include "toolkit/Graphics.h"

namespace tarnick {

// What both windows are laid out in: the face of their Japanese text, the
// grey of their panels and the dark grey of their text.
inline constexpr const char* LayoutGothic = "ＭＳ Ｐゴシック";
// The face that stands for the gothic when the windows speak English: a
// narrow Latin face of the package's dependencies (fonts-dejavu-extra,
// else DejaVu Sans of fonts-dejavu-core), so the English captions fit the
// layout's boxes.
inline constexpr const char* LayoutLatin = "DejaVu Sans Condensed";
inline constexpr TColor LayoutPanelColor = 15461355;  // 235, 235, 235
inline constexpr TColor LayoutTextColor = 4605510;    // 70, 70, 70

// A font of the layouts: face, character height in pixels, colour. The
// gothic is the Latin face while the catalogue is English.
TFont LayoutFont(const char* face, int pixels, TColor color, bool bold = false,
                 int charset = SHIFTJIS_CHARSET);

// What a row's control is made as.
enum class TKind {
  Panel,          // TWinPanel
  Shape,          // TRectShape
  Image,          // TStretchImage
  AutoLabel,      // TAutoLabel, sized to its text
  StaticLabel,    // TStaticLabel
  ShadowLabel,    // TShadowLabel
  BevelLine,      // TBevelLine
  FadeButton,     // TPCVFadeButton
  ProgressBar,    // TdxfProgressBar
  ListBox,        // QListWidget
  MultiColCombo,  // TMultiColComboBox
  Memo,           // QPlainTextEdit
  DigitBar,       // TDigitBar
  TrackBar,       // TTrackBar
  BrowseEdit,     // TKitBrowseEdit
  CheckBox,       // TCheckBox
  SpinEdit,       // TKitSpinEdit
  Button,         // TButton
  DriveList,      // QComboBox
};

// A row's plain switches.
enum TRowFlag : unsigned {
  rfHidden = 1,        // never shown
  rfDisabled = 2,      // disabled at start
  rfChecked = 4,       // a check box checked at start
  rfRightAligned = 8,  // a label's text at its right edge
  rfVertical = 16,     // a bevel line standing upright
  rfAutoSize = 32,     // a plain label sized to its text when the loading ends
  rfInFront = 64,      // in front of its siblings
};

// Left, top, width, height in the parent; a width and height of 0 leave the
// size to the control (a label that sizes itself).
struct TRowRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// One control of a window as its layout gives it. Look sets what a family
// of controls shares (fonts, colours, cursors, the controls' own settings);
// the row holds what differs from one control to the next.
struct TControlRow {
  std::string_view Name = {};
  TKind Kind = TKind::Panel;
  std::string_view Parent = {};  // empty: the form itself
  TRowRect Rect = {};
  // In the catalogue: the loader sets what the user reads.
  TText Caption = {};
  TText Hint = {};
  void (*Look)(QWidget& control) = nullptr;
  unsigned Flags = 0;
  // Range and position of a digit bar, track bar (Min 0), spin edit or
  // progress bar.
  int Min = 0, Max = 0, Position = 0;
  // Where the form keeps the control (Into<&Form::Member>), if anywhere.
  void (*Member)(QWidget& form, QWidget& control) = nullptr;
};

template <class>
struct TMemberOf;
template <class Form, class Control>
struct TMemberOf<Control * Form::*> {
  using FormType = Form;
  using ControlType = Control;
};

// Stores a row's control in a member of the form; a member of another
// class than the row's kind makes is a fault of the table (std::bad_cast).
template <auto Member>
void Into(QWidget& form, QWidget& control) {
  using M = TMemberOf<decltype(Member)>;
  dynamic_cast<typename M::FormType&>(form).*Member =
      &dynamic_cast<typename M::ControlType&>(control);
}

// The control of a look, as the class it is.
template <class T>
T& As(QWidget& control) {
  return dynamic_cast<T&>(control);
}

// Builds a form's controls from its rows in one loading phase: every
// control is created (toolkit controls in their loading state), then every
// property of every row is set, then the loading of all ends at once. What
// a control works out from its properties (its size, its layout) is done at
// that end, with all of them in place, so the order in which a row's
// properties are set does not matter.
class TFormLoader {
 public:
  explicit TFormLoader(QWidget& form) : FForm(form) {}

  // A parent must come before its children; raises std::logic_error for
  // a parent never named.
  void Load(std::span<const TControlRow> rows);

  QWidget* Find(std::string_view name) const;
  // Every loaded control of a class, in the rows' order.
  template <class T>
  std::vector<T*> All() const {
    std::vector<T*> found;
    for (const auto& [name, control] : FControls)
      if (auto* c = dynamic_cast<T*>(control)) found.push_back(c);
    return found;
  }

 private:
  QWidget& FForm;
  std::vector<std::pair<std::string_view, QWidget*>> FControls;
};

}  // namespace tarnick
