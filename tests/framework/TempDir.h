/*
 * Gives a test its own scratch folder, plus helpers that write and read whole files in binary
 * mode. The constructor creates the folder, File builds paths inside it, and the destructor
 * deletes the tree.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A fresh folder under the system's temporary folder, removed with its contents at scope end.
class TempDir
{
public:
  TempDir()
  {
    std::string tmpl = (std::filesystem::temp_directory_path() / "norvo-test-XXXXXX").string();
    // mkdtemp fills in the X characters inside tmpl itself, so the buffer must be writable. On
    // failure mPath stays empty.
    if (mkdtemp(tmpl.data())) mPath = tmpl;
  }
  ~TempDir()
  {
    std::error_code ec;
    // With ec a failed removal is reported there rather than thrown out of the destructor.
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
  }
  // A copy would make two objects delete the same folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return mPath; }
  std::string File(const std::string& name) const { return mPath + "/" + name; }

  static void Write(const std::string& path, const std::string& text)
  {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  static std::string Read(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

private:
  std::string mPath;
};
