// Stands in for the new AppImage of an update: writes its own path and its arguments, one a line,
// to the file that TARNWELL_RESTART_RECORD names (renamed into place, so a reader never sees
// half). The test gives it the AppImage type mark before offering it.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* record = std::getenv("TARNWELL_RESTART_RECORD");
  if (record == nullptr) return 2;
  const std::string part = std::string(record) + ".part";
  std::FILE* out = std::fopen(part.c_str(), "w");
  if (out == nullptr) return 3;
  for (int i = 0; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  if (std::fclose(out) != 0) return 4;
  return std::rename(part.c_str(), record) == 0 ? 0 : 5;
}
