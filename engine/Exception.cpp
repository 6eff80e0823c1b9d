/*
 * Turns a Saying into text: once the front end installs a wording function, Words hands every
 * saying to it. Without one, it builds a developer's line from the enum name and the fields that
 * kind uses. FormatMessage fills one placeholder of a pattern.
 */
#include "engine/Exception.h"

#include <atomic>

namespace tarnick {

namespace {

std::atomic<Wording> installed{nullptr};

const char* NameOf(Said what) {
  switch (what) {
    case Said::Text:
      return "Text";
    case Said::CannotOpenFile:
      return "CannotOpenFile";
    case Said::CannotWriteFile:
      return "CannotWriteFile";
    case Said::FileTooLarge:
      return "FileTooLarge";
    case Said::NotAnInteger:
      return "NotAnInteger";
    case Said::CannotMakeFolder:
      return "CannotMakeFolder";
    case Said::ColumnTitle:
      return "ColumnTitle";
  }
  return "?";
}

}  // namespace

void SetWording(Wording wording) {
  installed = wording;
}

std::string Words(const Saying& saying) {
  if (Wording wording = installed.load()) return wording(saying);
  if (saying.What == Said::Text) return saying.Text;
  std::string out = NameOf(saying.What);
  if (!saying.Path.empty()) out += " " + saying.Path;
  // Without a wording, NotAnInteger with Text 12a gives NotAnInteger '12a'. FileTooLarge with Path
  // /v/a.mp4 and Number 200 gives FileTooLarge /v/a.mp4 200.
  if (saying.What == Said::NotAnInteger) out += " '" + saying.Text + "'";
  if (saying.What == Said::FileTooLarge || saying.What == Said::ColumnTitle)
    out += " " + std::to_string(saying.Number);
  return out;
}

std::string FormatMessage(const std::string& pattern, const std::string& arg) {
  std::string out = pattern;
  auto at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

}  // namespace tarnick
