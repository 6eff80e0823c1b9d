/*
 * Turns the arguments after the program name into an exit code. Options are parsed first, so help
 * and version need nothing else; the preset profile is read next, because both --list-presets and
 * the settings come from its lines. The settings are then loaded, warned about and handed to the
 * dry run or to the console batch. Bad arguments, an unreadable profile or a settings file that
 * cannot be used end through Usage with ExitUsage, and a missing PSP ends with ExitNoPsp.
 */
#include "cli/CliApp.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>

#include "cli/CliBatch.h"
#include "cli/CliSettings.h"
#include "cli/DryRun.h"
#include "cli/Intake.h"
#include "cli/Options.h"
#include "engine/CommandLine.h"
#include "engine/Exception.h"
#include "engine/PathStyle.h"
#include "engine/Preset.h"
#include "platform/DirectoryListing.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "platform/Volumes.h"

#ifndef TARNICK_VERSION
// Without a version given when the program is built, --version prints this word.
#define TARNICK_VERSION "unknown"
#endif

namespace tarnick {

// Positions count from 1 and follow the profile's line order, so two lines give "1<TAB>…" and
// "2<TAB>…", each with PresetColumnCount columns after the number.
std::string PresetListText(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Preset preset = Preset::FromLine(lines[i]);
    text += std::to_string(i + 1);
    for (int c = 0; c < PresetColumnCount; ++c) text += '\t' + preset.Column(c);
    text += '\n';
  }
  return text;
}

namespace {

// A regular file beyond `limit` bytes: its message names the limit.
bool TooLarge(const std::string& path, std::size_t limit) {
  // The error_code form throws nothing: a size that cannot be read counts as not too large, and
  // the caller then falls back to its plain "cannot be read" message.
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return !error && size > limit;
}

std::string LargerThan(std::size_t limit) {
  return "larger than " + std::to_string(MebiBytes(limit)) + " MiB";
}

// Every usage error is one line on standard error with the program's prefix, its text passed
// through PrintableText.
int Usage(const CliEnvironment& env, const std::string& message) {
  env.Err << "tarnick-cli: " << PrintableText(message) << "\n";
  return ExitUsage;
}

// A value the controls' ranges changed is said, as the window's slider
// would show it.
void WarnClamped(const CliEnvironment& env, const CliOptions& o, const ConversionSettings& s) {
  // Pairs each option as asked with the value the settings hold after loading; an option not given
  // is empty and is never warned about.
  const struct {
    const char* Option;
    std::optional<int> Asked;
    int Used;
  } values[] = {{"--fps", o.FrameRate, s.FrameRate},
                {"--video-kbps", o.VideoKbps, s.VideoKbps},
                {"--audio-kbps", o.AudioKbps, s.AudioKbps},
                {"--thumbnail", o.ThumbnailSecond, s.ThumbnailSecond}};
  for (const auto& v : values)
    if (v.Asked && *v.Asked != v.Used)
      env.Err << "tarnick-cli: warning: " << v.Option << " " << *v.Asked << " is out of range; "
              << v.Used << " is used\n";
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const CliEnvironment& env) {
  CliOptions options;
  try {
    // ParseOptions reports bad arguments by throwing UsageError, which becomes the message and
    // ExitUsage.
    options = ParseOptions(args);
  } catch (const UsageError& e) {
    return Usage(env, e.what());
  }
  if (options.Help) {
    env.Out << UsageText();
    return ExitConverted;
  }
  if (options.Version) {
    env.Out << "tarnick-cli " << TARNICK_VERSION << "\n";
    return ExitConverted;
  }

  // The profile is read before --list-presets is answered, so a profile given with --profile is
  // the one listed.
  const std::string profilePath =
      options.ProfileFile ? *options.ProfileFile : env.Places.ProfileFile;
  std::vector<std::string> presetLines;
  try {
    presetLines = ReadTextFileLines(profilePath);
  } catch (const Exception&) {
    // The "--profile: " prefix appears only when the path came from the option; the default path
    // is named bare.
    return Usage(env, (options.ProfileFile ? "--profile: " : "") + profilePath +
                          (TooLarge(profilePath, MaxTextFileBytes)
                               ? ": not read: " + LargerThan(MaxTextFileBytes)
                               : ": cannot be opened or read"));
  }
  if (options.ListPresets) {
    env.Out << PresetListText(presetLines);
    return ExitConverted;
  }
  // This check comes after --list-presets, so listing presets needs no PATH.
  if (options.Paths.empty()) return Usage(env, "no PATH given (see --help)");

  const std::string settingsPath =
      options.SettingsFile ? *options.SettingsFile : env.Places.SettingsFile;
  // A settings file named with --settings must exist; the default one may be absent.
  if (options.SettingsFile && !PathExists(settingsPath))
    return Usage(env, "--settings: " + settingsPath + ": no such file");

  CliSettingsLoad load;
  try {
    // The file is opened through the callback, so LoadCliSettings decides whether it is opened at
    // all.
    load = LoadCliSettings(presetLines, env.Places.OutputFolder, options,
                           [&] { return OpenSettingsForReading(settingsPath); });
  } catch (const UsageError& e) {
    return Usage(env, e.what());
  } catch (const Exception&) {
    return Usage(env, settingsPath + ": the settings cannot be read");
  }
  // A preset stops at a column that is no number, as the window's list
  // does; the values before it and the options still hold.
  for (const PresetProblem& p : load.Problems)
    env.Err << "tarnick-cli: warning: preset " << p.Position << " of " << PrintableText(profilePath)
            << ": '" << PrintableText(p.Text)
            << "' is not an integer; its later columns are not used\n";
  ConversionSettings settings = std::move(load.Settings);
  const bool unread = load.Unread;
  // A file beyond the bound is named with it: asked for by name it must be
  // read, the stored one is only a default. (Anything else that is no
  // regular file reads as empty, as it always has.)
  if (unread && TooLarge(settingsPath, MaxSettingsFileBytes)) {
    const std::string why = settingsPath + ": not read: " + LargerThan(MaxSettingsFileBytes);
    if (options.SettingsFile) return Usage(env, "--settings: " + why);
    env.Err << "tarnick-cli: warning: " << PrintableText(why) << "; its settings are not used\n";
  }
  // Runs after the settings are loaded, so the values compared are the ones the batch will really
  // use.
  WarnClamped(env, options, settings);

  if (options.Psp) {
    // The output folder of the settings is replaced by the PSP's video folder found on the mounted
    // volumes.
    std::optional<std::string> video = FindPspVideoFolder(CurrentVolumeSource().VolumeRoots());
    if (!video) {
      env.Err
          << "tarnick-cli: no PSP found: connect the PSP in USB mode, or insert its Memory Stick, "
             "and try again\n";
      return ExitNoPsp;
    }
    settings.OutputFolder = WithoutTrailingSeparators(NativePathStyle, *video);
  }

  // Missing paths are reported here and also handed on, so the batch can count them among its
  // failures.
  IntakeResult intake = TakePaths(options.Paths);
  for (const std::string& missing : intake.Missing)
    env.Err << "tarnick-cli: " << PrintableText(missing) << ": " << SkippedBecause(missing) << "\n";

  ConsoleBatchInput input;
  input.Sources = std::move(intake.Sources);
  input.Settings = std::move(settings);
  input.ScratchFolder = env.Places.ScratchFolder;
  input.EncoderFolder = env.Places.EncoderFolder;
  input.MissingPaths = std::move(intake.Missing);
  input.Named = std::move(intake.Named);
  // A dry run returns here, before any encoder is looked for or started.
  if (options.DryRun)
    return PrintDryRun(input, env.Out, env.Err,
                       options.DryRunDescribed ? DryRunStyle::Described : DryRunStyle::Adapted);
  ConsoleBatchOptions batch;
  // A --jobs of zero or less means one job per hardware thread; hardware_concurrency may return 0,
  // so max keeps at least one.
  batch.Jobs = options.Jobs > 0
                   ? options.Jobs
                   : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  batch.SkipExisting = options.SkipExisting;
  batch.NoOverwrite = options.NoOverwrite;
  batch.Quiet = options.Quiet;
  batch.Verbose = options.Verbose;
  batch.Json = options.Json;
  return RunConsoleBatch(std::move(input), env, batch);
}

}  // namespace tarnick
