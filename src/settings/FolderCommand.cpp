#include "settings/FolderCommand.h"

#include "platform/Access.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "settings/SettingsPaths.h"

namespace pelto {

namespace {

// Every file carries this, and only files that do are ever deleted.
constexpr const char* kMarker = "Written by Pelto";

// A value in a desktop-entry style key file: backslashes and line breaks
// escaped.
std::string KeyFileValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out.push_back(c);
  }
  return out;
}

// An argument of a desktop entry's Exec key: double-quoted, with the
// reserved characters escaped and '%' doubled so that it is no field code.
std::string DesktopExecArgument(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out.push_back('\\');
    if (c == '%') out.push_back('%');
    out.push_back(c);
  }
  return out + "\"";
}

// Starts the program once for every folder among its arguments; a name
// relative to the current folder (as Nautilus gives them) is made absolute,
// and without arguments the current folder is meant.
std::string WrapperScript(const std::string& exePath) {
  return std::string("#!/bin/sh\n# ") + kMarker +
         ": the folder command \"Run Pelto\" of the file managers.\n"
         "# \"Remove\" in Pelto's options deletes it.\n"
         "pelto=" +
         platform::ShellQuote(exePath) +
         "\n"
         "[ \"$#\" -gt 0 ] || set -- \"$PWD\"\n"
         "for folder in \"$@\"; do\n"
         "  case $folder in\n"
         "    /*) ;;\n"
         "    *) folder=$PWD/$folder ;;\n"
         "  esac\n"
         "  if [ -d \"$folder\" ]; then\n"
         "    \"$pelto\" \"open=$folder\" </dev/null >/dev/null 2>&1 &\n"
         "  fi\n"
         "done\n";
}

std::string DolphinMenu(const std::string& wrapper) {
  return std::string("# ") + kMarker +
         ": the folder command \"Run &Pelto\".\n"
         "[Desktop Entry]\n"
         "Type=Service\n"
         "ServiceTypes=KonqPopupMenu/Plugin\n"
         "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
         "MimeType=inode/directory;\n"
         "Actions=runPelto;\n"
         "X-KDE-Priority=TopLevel\n"
         "\n"
         "[Desktop Action runPelto]\n"
         "Name=Run &Pelto\n"
         "Exec=" +
         KeyFileValue(DesktopExecArgument(wrapper)) + " %F\n";
}

std::string NemoAction(const std::string& wrapper) {
  return std::string("# ") + kMarker +
         ": the folder command \"Run &Pelto\".\n"
         "[Nemo Action]\n"
         "Name=Run _Pelto\n"
         "Comment=Open the folder as a project in Pelto\n"
         "Exec=" +
         KeyFileValue(platform::ShellQuote(wrapper)) +
         " %F\n"
         "Selection=notnone\n"
         "Extensions=dir;\n"
         "Quote=double\n";
}

void WriteEntry(const std::string& path, const std::string& content, bool executable,
                std::vector<std::string>& errors) {
  try {
    platform::CreateDirectories(platform::ParentDirectory(path));
    platform::WriteFileAtomic(path, content);
    if (executable) platform::SetExecutable(path);
  } catch (const EPeltoError& e) {
    errors.push_back(e.what());
  }
}

void RemoveEntry(const std::string& path, std::vector<std::string>& errors) {
  try {
    if (!platform::FileExists(path)) return;
    if (platform::ReadFile(path).find(kMarker) == std::string::npos) return;
    platform::RemoveFile(path);
  } catch (const EPeltoError& e) {
    errors.push_back(e.what());
  }
}

}  // namespace

TFolderCommandFiles FolderCommandFiles(const std::string& dataHome) {
  const std::string home = platform::WithTrailingSeparator(dataHome);
  return {home + "pelto/pelto-open-folder.sh", home + "nautilus/scripts/Run Pelto",
          home + "kio/servicemenus/pelto-open-folder.desktop",
          home + "nemo/actions/pelto-open-folder.nemo_action"};
}

std::vector<std::string> RegisterFolderCommand(const TFolderCommandTarget& target) {
  const TFolderCommandFiles files = FolderCommandFiles(target.DataHome);
  const std::string script = WrapperScript(target.ExePath);
  std::vector<std::string> errors;
  // Nautilus runs the script itself: the file name is the menu's label.
  WriteEntry(files.NautilusScript, script, true, errors);
  const size_t before = errors.size();
  WriteEntry(files.Wrapper, script, true, errors);
  if (errors.size() != before) return errors;  // the entries would start nothing
  // Dolphin runs only service menus that are executable.
  WriteEntry(files.DolphinMenu, DolphinMenu(files.Wrapper), true, errors);
  WriteEntry(files.NemoAction, NemoAction(files.Wrapper), false, errors);
  return errors;
}

std::vector<std::string> RegisterFolderCommand() {
  return RegisterFolderCommand({platform::ExecutablePath(), DataHomeDirectory()});
}

std::vector<std::string> UnregisterFolderCommand(const std::string& dataHome) {
  const TFolderCommandFiles files = FolderCommandFiles(dataHome);
  std::vector<std::string> errors;
  for (const std::string* path :
       {&files.NautilusScript, &files.DolphinMenu, &files.NemoAction, &files.Wrapper})
    RemoveEntry(*path, errors);
  return errors;
}

std::vector<std::string> UnregisterFolderCommand() {
  return UnregisterFolderCommand(DataHomeDirectory());
}

}  // namespace pelto
