// A Windows host for the plug-in, run under wine by the Windows builds' tests.
//   zda_wine_host checks PLUGIN ROOT MAPPED_ROOT
//   zda_wine_host outcomes PLUGIN CASE_LIST ROOT OUT_FILE
//   zda_wine_host dialog PLUGIN MARKER_DIR
//   zda_wine_host stack PLUGIN ROOT          (the 32-bit host only)
#include <cstdio>
#include <cstring>

#include "host/host_modes.h"

namespace {

constexpr char USAGE[] =
    "usage: zda_wine_host checks PLUGIN ROOT MAPPED_ROOT\n"
    "       zda_wine_host outcomes PLUGIN CASE_LIST ROOT OUT_FILE\n"
    "       zda_wine_host dialog PLUGIN MARKER_DIR\n"
#ifdef __i386__
    "       zda_wine_host stack PLUGIN ROOT\n"
#endif
    ;

}  // namespace

int main(int argc, char** argv) {
  using namespace zda::wine;
  if (argc == 5 && std::strcmp(argv[1], "checks") == 0) {
    return RunInterfaceChecks(argv[2], argv[3], argv[4]);
  }
  if (argc == 6 && std::strcmp(argv[1], "outcomes") == 0) {
    return WriteOutcomes(argv[2], argv[3], argv[4], argv[5]);
  }
  if (argc == 4 && std::strcmp(argv[1], "dialog") == 0) {
    return RunDialogChecks(argv[2], argv[3]);
  }
#ifdef __i386__
  if (argc == 4 && std::strcmp(argv[1], "stack") == 0) {
    return RunStackChecks(argv[2], argv[3]);
  }
#endif
  std::fputs(USAGE, stderr);
  return 2;
}
