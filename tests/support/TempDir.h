#pragma once

// A scratch folder for one test, removed with everything in it afterwards.

#include <filesystem>
#include <fstream>
#include <string>

#include <cstdlib>
#include <unistd.h>

class TempDir
{
public:
  TempDir()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "norvo-test-XXXXXX").string();
    // Without a folder a test would write next to whatever path it was given; stop instead.
    if (!::mkdtemp(pattern.data()))
      std::abort();
    mPath = pattern;
  }
  ~TempDir()
  {
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return mPath; }
  std::string operator/(const std::string& name) const { return mPath + "/" + name; }

  /** Creates `relative` with `text`, making the folders on the way. */
  std::string Write(const std::string& relative, const std::string& text) const
  {
    const std::filesystem::path p = std::filesystem::path(mPath) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::string MakeDir(const std::string& relative) const
  {
    const std::filesystem::path p = std::filesystem::path(mPath) / relative;
    std::filesystem::create_directories(p);
    return p.string();
  }

  static std::string Read(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

private:
  std::string mPath;
};
