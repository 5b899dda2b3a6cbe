#pragma once
// The file dialog of the Linux back end: a desktop dialog program (zenity, else kdialog) asked for one path. The
// program runner is a parameter so that tests can answer in place of a person.

#include <functional>
#include <string>
#include <vector>

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

struct FileDialogRequest
{
  EFileAction action = EFileAction::Open;
  /** Extension without the dot ("preset"), or empty for any file. */
  std::string ext;
  /** Folder to start in, or empty. */
  std::string folder;
  /** File name proposed in save mode, or empty. */
  std::string proposedName;
};

/** Runs argv, fills its standard output and returns its exit code (kProgramNotStarted when it cannot start). */
using ProgramRunner = std::function<int(const std::vector<std::string>& argv, std::string& out)>;

/** The dialog programs' argument lists. In open mode the filter takes the extension in any case (what the readers
 *  take); in save mode it shows the files of the exact extension, which the file lists look for. */
std::vector<std::string> ZenityFileDialogArgs(const FileDialogRequest& request);
std::vector<std::string> KDialogFileDialogArgs(const FileDialogRequest& request);

/** Asks with zenity, or with kdialog when zenity cannot be started. Returns the chosen absolute path, or "" when
 *  cancelled or when no dialog program exists; shown (if given) tells the two apart: false when neither program
 *  could be started. In save mode the extension is appended when missing; when that makes the name of an existing
 *  file, the user is asked whether to replace it and "" is returned unless they agree. */
std::string RunFileDialog(const FileDialogRequest& request, const ProgramRunner& run, bool* shown = nullptr);

} // namespace igraphics
} // namespace iplug
