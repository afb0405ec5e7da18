// The packaging step patches the bundle-kind marker in a built program file; the patched program
// must read the new kind (so the compiler did not fold the marker away).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/integration/plugins/updater/test_server.h"

namespace tarnwell::updater {
namespace {

std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  return out;
}

TEST(BundleKindMarker, APatchedProgramReadsItsNewKind) {
  const char* probe = std::getenv("TARNWELL_BUNDLE_KIND_PROBE");
  ASSERT_NE(probe, nullptr);
  const std::string python =
      std::getenv("TARNWELL_PYTHON") ? std::getenv("TARNWELL_PYTHON") : "python3";
  const std::string patcher =
      std::string(std::getenv("TARNWELL_SOURCE_DIR")) + "/plugins/updater/set_bundle_kind.py";
  test::TempDir dir;
  EXPECT_EQ(output_of(probe), "unknown\n");
  struct Case {
    const char* code;
    const char* kind;
  };
  for (const Case& c : {Case{"APP", "appimage"}, Case{"NSS", "nsis"}, Case{"MSI", "msi"},
                        Case{"DEB", "deb"}, Case{"RPM", "rpm"}}) {
    std::filesystem::path copy = dir.path() / (std::string("probe-") + c.code);
    std::filesystem::copy_file(probe, copy);
    ASSERT_TRUE(test::run_command(python + " " + patcher + " " + copy.string() + " " + c.code));
    EXPECT_EQ(output_of(copy.string()), std::string(c.kind) + "\n") << c.code;
  }
  // The marker is found exactly once, so a bad code is refused rather than written.
  std::filesystem::path copy = dir.path() / "probe-bad";
  std::filesystem::copy_file(probe, copy);
  EXPECT_NE(
      std::system((python + " " + patcher + " " + copy.string() + " XYZ 2>/dev/null").c_str()), 0);
}

}  // namespace
}  // namespace tarnwell::updater
