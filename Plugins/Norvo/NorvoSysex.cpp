// Norvo's sysex import: a bank of hardware voices becomes a folder of preset
// files in the preset tree. Runs on the main thread.

#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "EditorFeedback.h"
#include "Norvo.h"
#include "UTF8.h"
#include "presets/AtomicFileWriter.h"
#include "presets/DiskPresetManager.h"
#include "sysex/SysexImport.h"

namespace
{
constexpr const char* kImportTitle = "Sysex Import";
constexpr size_t kMaxMessageLength = 500;

/** Cuts text to at most maxBytes without splitting a UTF-8 sequence. */
void LimitUtf8(std::string& text, size_t maxBytes)
{
  if (text.size() <= maxBytes)
    return;
  size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  text.resize(cut);
}

std::string Presets(int count)
{
  return std::to_string(count) + (count == 1 ? " preset" : " presets");
}

/** Passes the text on as data, never as a format: it holds file names. */
void ShowImportMessage(const Norvo::MessageFunc& show, int type, std::string text)
{
  LimitUtf8(text, kMaxMessageLength);
  if (show)
    show(type, kImportTitle, text.c_str());
}

/** The bank's folder name, as valid UTF-8: file names are bytes, and this one becomes a menu entry and JSON text. */
std::string BankFolderName(const char* sysexPath)
{
  return iplug::igraphics::SanitizeUTF8(SysexImport::GetBankFolderName(sysexPath ? sysexPath : "").c_str());
}

bool IsSymbolicLink(const char* path)
{
  struct stat st{};
  return ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}
} // namespace

WDL_String Norvo::GetSysexImportFolderPath(const char* presetsFolder, const char* sysexPath)
{
  std::string folder = presetsFolder ? presetsFolder : "";
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  folder += BankFolderName(sysexPath);
  return WDL_String(folder.c_str());
}

bool Norvo::CreateFolder(const char* path)
{
  if (!path || !*path)
    return false;
  struct stat st{};
  if (::stat(path, &st) == 0)
    return S_ISDIR(st.st_mode);
  if (errno != ENOENT)
    return false;
  if (::mkdir(path, 0755) == 0)
    return true;
  // Someone else may have made it in the meantime.
  return errno == EEXIST && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void Norvo::ImportSysex()
{
  if (!mOpenFileDialog)
    return; // no editor, no dialog
  const FileDialogAnswer answer = mOpenFileDialog("syx", mPresetsPath.Get(), "");
  if (answer.noDialog)
  {
    ReportNoFileDialog(kImportTitle);
    return;
  }
  const WDL_String& chosen = answer.path;
  if (chosen.GetLength() == 0)
    return;

  std::vector<HardwarePreset> voices;
  SysexImport().ReadSysexFile(voices, chosen.Get());
  if (voices.empty())
  {
    ShowImportMessage(mShowMessage, SysexImport::kMessageError,
                      "The sysex file format was not recognized.\n"
                      "Please provide a DX21, DX100, V50 or TX81z compatible sysex bank file.");
    return;
  }

  // The bank goes into a folder of its own directly inside the Presets folder,
  // never beside it: without a Presets folder nothing is written.
  const std::string folder = GetSysexImportFolderPath(mPresetsPath.Get(), chosen.Get()).Get();
  const char* failedFolder = nullptr;
  if (mPresetsPath.GetLength() == 0 || !CreateFolder(mPresetsPath.Get()))
    failedFolder = mPresetsPath.GetLength() ? mPresetsPath.Get() : folder.c_str();
  else if (IsSymbolicLink(folder.c_str()) || !CreateFolder(folder.c_str()))
    failedFolder = folder.c_str(); // a link could lead out of the tree
  if (failedFolder)
  {
    ShowImportMessage(mShowMessage, SysexImport::kMessageError,
                      std::string("The folder '") + failedFolder + "' could not be created.");
    return;
  }

  const int total = static_cast<int>(voices.size());
  int written = 0;
  for (int k = 0; k < total; ++k)
  {
    const std::string text = voices[k].GetPresetJson(kNumParams);
    if (!text.empty() && AtomicFileWriter::Write(folder + "/" + voices[k].GetPresetFileName(k + 1), text))
      ++written;
  }

  RescanPresets();
  if (EditorFeedback* pEditor = OpenEditorFeedback())
    pEditor->RebuildPresetMenu(0);

  const std::string folderName = BankFolderName(chosen.Get());
  const std::string whereToFind =
    "The imported presets can be found in the '" + folderName + "' folder in the preset browser.";
  if (written == 0)
  {
    ShowImportMessage(mShowMessage, SysexImport::kMessageError,
                      "The sysex file could not be imported.\nNone of its " + Presets(total)
                        + " could be written to the folder '" + folder + "'.");
  }
  else if (written < total)
  {
    ShowImportMessage(mShowMessage, SysexImport::kMessageWarning,
                      "The sysex file has been imported: " + Presets(written) + " written.\n"
                        + std::to_string(total - written) + " of " + Presets(total) + " could not be written.\n"
                        + whereToFind);
  }
  else
  {
    ShowImportMessage(mShowMessage, SysexImport::kMessageInfo,
                      "The sysex file has been imported: " + Presets(written) + " written.\n" + whereToFind);
  }
}
