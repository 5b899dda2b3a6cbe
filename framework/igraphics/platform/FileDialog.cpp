#include "FileDialog.h"

#include <sys/stat.h>

#include <cctype>

#include "ChildProcess.h"

namespace iplug {
namespace igraphics {

namespace {

enum class EDialogTool
{
  Zenity,
  KDialog
};

// The dialog's starting point: the folder, with the proposed name in save mode.
std::string StartPath(const FileDialogRequest& r)
{
  std::string path = r.folder;
  if (!path.empty() && path.back() != '/') path += '/';
  if (r.action == EFileAction::Save) path += r.proposedName;
  return path;
}

// The name needs something before the dot: with "preset", "/a/x.preset" matches but "/a/.preset"
// does not. The size test comes first so that the later index stays in range.
bool EndsWithExtension(const std::string& path, const std::string& ext)
{
  const std::string suffix = "." + ext;
  return path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
         path[path.size() - suffix.size() - 1] != '/';
}

bool Exists(const std::string& path)
{
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> ReplaceQuestionArgs(EDialogTool tool, const std::string& path)
{
  // The text stays one argument, and --no-markup keeps characters such as & or < in a file name
  // literal.
  const std::string text = "A file named \"" + path + "\" already exists. Do you want to replace it?";
  if (tool == EDialogTool::Zenity) return {"zenity", "--question", "--no-markup", "--text=" + text};
  return {"kdialog", "--warningyesno", text};
}

// A glob that matches ".ext" in any case ("*.[sS][yY][xX]"), in the bracket form both dialogs' globs take.
std::string AnyCasePattern(const std::string& ext)
{
  std::string pattern = "*.";
  for (const char c : ext)
  {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (lower == upper)
      pattern += c;
    else
      pattern += std::string("[") + lower + upper + "]";
  }
  return pattern;
}

// The first line of the program's output, when it is an absolute path.
std::string ChosenPath(const std::string& out)
{
  // Without a newline, find gives npos and substr keeps the whole output.
  std::string line = out.substr(0, out.find('\n'));
  if (line.empty() || line[0] != '/') return {};
  return line;
}

} // namespace

std::vector<std::string> ZenityFileDialogArgs(const FileDialogRequest& r)
{
  std::vector<std::string> args{"zenity", "--file-selection"};
  if (r.action == EFileAction::Save)
  {
    args.push_back("--save");
    args.push_back("--confirm-overwrite");
  }
  const std::string start = StartPath(r);
  if (!start.empty()) args.push_back("--filename=" + start);
  if (r.ext.empty()) return args;
  // A file to open is taken in any case (DX100.SYX); a save shows the files its exact extension names.
  if (r.action == EFileAction::Open)
    args.push_back("--file-filter=*." + r.ext + " |" + AnyCasePattern(r.ext));
  else
    args.push_back("--file-filter=*." + r.ext);
  return args;
}

std::vector<std::string> KDialogFileDialogArgs(const FileDialogRequest& r)
{
  std::vector<std::string> args{"kdialog", r.action == EFileAction::Save ? "--getsavefilename" : "--getopenfilename"};
  const std::string start = StartPath(r);
  args.push_back(start.empty() ? "." : start);
  if (r.ext.empty()) return args;
  if (r.action == EFileAction::Open)
    args.push_back(AnyCasePattern(r.ext) + " |*." + r.ext);
  else
    args.push_back("*." + r.ext);
  return args;
}

std::string RunFileDialog(const FileDialogRequest& request, const ProgramRunner& run, bool* shown)
{
  if (shown) *shown = false;
  if (!run) return {};
  std::string out;
  EDialogTool tool = EDialogTool::Zenity;
  int rc = run(ZenityFileDialogArgs(request), out);
  if (rc == kProgramNotStarted)
  {
    tool = EDialogTool::KDialog;
    rc = run(KDialogFileDialogArgs(request), out);
  }
  if (rc == kProgramNotStarted) return {};
  if (shown) *shown = true;
  if (rc != 0) return {};
  std::string path = ChosenPath(out);
  if (path.empty() || request.action == EFileAction::Open || request.ext.empty()) return path;

  if (EndsWithExtension(path, request.ext)) return path; // the dialog itself asked about replacing
  path += "." + request.ext;
  if (Exists(path))
  {
    std::string ignored;
    if (run(ReplaceQuestionArgs(tool, path), ignored) != 0) return {};
  }
  return path;
}

} // namespace igraphics
} // namespace iplug
