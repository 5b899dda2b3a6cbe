// Stands in for a desktop helper program (a dialog, the document opener) in tests. It appends
// its arguments to $FAKE_TOOL_LOG (one a line, then an empty line), prints $FAKE_TOOL_OUT and
// exits with $FAKE_TOOL_RC, or with $FAKE_TOOL_QUESTION_RC when asked a yes/no question. It
// first waits $FAKE_TOOL_SLEEP_MS milliseconds, as a person at a dialog would.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

int main(int argc, char** argv)
{
  const char* self = std::strrchr(argv[0], '/');
  self = self ? self + 1 : argv[0];
  if (const char* log = std::getenv("FAKE_TOOL_LOG"))
  {
    if (FILE* f = std::fopen(log, "a"))
    {
      for (int i = 0; i < argc; ++i)
        std::fprintf(f, "%s\n", i == 0 ? self : argv[i]);
      std::fprintf(f, "\n");
      std::fclose(f);
    }
  }
  if (const char* ms = std::getenv("FAKE_TOOL_SLEEP_MS"))
  {
    const long n = std::atol(ms);
    timespec ts{n / 1000, (n % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
  }
  if (const char* out = std::getenv("FAKE_TOOL_OUT"))
    std::fputs(out, stdout);
  bool question = false;
  for (int i = 1; i < argc; ++i)
    question = question || std::strcmp(argv[i], "--question") == 0 || std::strcmp(argv[i], "--warningyesno") == 0;
  const char* rc = std::getenv(question ? "FAKE_TOOL_QUESTION_RC" : "FAKE_TOOL_RC");
  return rc ? std::atoi(rc) : 0;
}
