// The version dialog against the recording doubles of the Linux platform layer.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/testing/dialog_doubles.h"
#include "plugin/exports.h"
#include "plugin/module_handle.h"
#include "plugin/resource_ids.h"
#include "plugin/version_dialog.h"

namespace zda {
namespace {

using platform::DialogDoubles;
using platform::GetDialogDoubles;

HWND Window(std::uintptr_t value) {
  return reinterpret_cast<HWND>(value);
}

const HWND DIALOG = Window(0x2000);

// The doubles are shared by all tests, so they are reset on both sides of each one, and nothing
// recorded here reaches a later test.
class VersionDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetDialogDoubles(); }
  void TearDown() override { platform::ResetDialogDoubles(); }
  DialogDoubles& doubles = GetDialogDoubles();
};

// expectedEndResult is compared only when expectedEndCalls is not 0; in the other rows its 0 is a
// filler.
struct MessageCase {
  const char* label;
  UINT message;
  WPARAM wParam;
  INT_PTR expectedResult;
  int expectedEndCalls;
  INT_PTR expectedEndResult;  // when the dialog ends
  int expectedMoves;          // SetWindowPos calls
};

TEST_F(VersionDialogTest, ProcedureAnswersEachMessage) {
  // For WM_COMMAND the low word of wParam holds the control and the high word the notification.
  // 0x00010000 | IDOK therefore still means OK, while 0x00010000 alone names control 0. The last
  // row passes IDOK with an unrelated message, so a procedure that looked at wParam alone would
  // fail it.
  const MessageCase cases[] = {
      {"init centres, leaves the focus", WM_INITDIALOG, 0, 0, 0, 0, 1},
      {"OK", WM_COMMAND, IDOK, 1, 1, IDOK, 0},
      {"OK clicked (notification in the high word)", WM_COMMAND, 0x00010000 | IDOK, 1, 1, IDOK, 0},
      {"Escape", WM_COMMAND, IDCANCEL, 1, 1, IDCANCEL, 0},
      {"other control", WM_COMMAND, 3, 0, 0, 0, 0},
      {"high word alone is not OK", WM_COMMAND, 0x00010000, 0, 0, 0, 0},
      {"close from the system menu", WM_CLOSE, 0, 1, 1, IDOK, 0},
      {"other message", 0x000F /* WM_PAINT */, IDOK, 0, 0, 0, 0},
  };
  for (const MessageCase& row : cases) {
    SCOPED_TRACE(row.label);
    // The expected counts are for one message, so each row needs fresh doubles.
    platform::ResetDialogDoubles();
    EXPECT_EQ(VersionDialogProc(DIALOG, row.message, row.wParam, 0), row.expectedResult);
    EXPECT_EQ(doubles.endDialogCalls, row.expectedEndCalls);
    if (row.expectedEndCalls != 0) {
      EXPECT_EQ(doubles.endDialogWindow, DIALOG);
      EXPECT_EQ(doubles.endDialogResult, row.expectedEndResult);
    }
    EXPECT_EQ(doubles.setWindowPosCalls, row.expectedMoves);
  }
}

struct CenterCase {
  const char* label;
  RECT desktop;
  RECT window;
  int expectedLeft;
  int expectedTop;
};

TEST_F(VersionDialogTest, CenterWindowPlacesTheWindowMidScreenKeepingItsSize) {
  // Each position is half the difference in size. (1024 - 101) / 2 gives 461 and (768 - 51) / 2
  // gives 358; (100 - 301) / 2 gives -100, where rounding down would give -101.
  const CenterCase cases[] = {
      {"odd difference rounds toward zero", {0, 0, 1024, 768}, {0, 0, 101, 51}, 461, 358},
      {"wherever the window was", {0, 0, 1024, 768}, {300, 200, 401, 251}, 461, 358},
      {"exact fit", {0, 0, 640, 480}, {10, 10, 650, 490}, 0, 0},
      {"wider than the desktop, toward zero", {0, 0, 100, 100}, {0, 0, 301, 50}, -100, 25},
  };
  for (const CenterCase& row : cases) {
    SCOPED_TRACE(row.label);
    platform::ResetDialogDoubles();
    doubles.desktopRect = row.desktop;
    doubles.windowRect = row.window;
    EXPECT_EQ(CenterWindow(DIALOG), 1);
    // An assertion, because the recorded arguments below mean nothing unless the call took place.
    // It ends the whole test, not just this row.
    ASSERT_EQ(doubles.setWindowPosCalls, 1);
    EXPECT_EQ(doubles.setWindowPosWindow, DIALOG);
    EXPECT_EQ(doubles.setWindowPosInsertAfter, nullptr);  // top of the Z order
    EXPECT_EQ(doubles.setWindowPosX, row.expectedLeft);
    EXPECT_EQ(doubles.setWindowPosY, row.expectedTop);
    EXPECT_EQ(doubles.setWindowPosWidth, row.window.right - row.window.left);
    EXPECT_EQ(doubles.setWindowPosHeight, row.window.bottom - row.window.top);
    EXPECT_EQ(doubles.setWindowPosFlags, SWP_SHOWWINDOW);
  }
}

TEST_F(VersionDialogTest, CenterWindowNeedsAWindowAndADesktop) {
  EXPECT_EQ(CenterWindow(nullptr), 0);
  doubles.desktopWindow = nullptr;
  EXPECT_EQ(CenterWindow(DIALOG), 0);
  // There is no reset between the two calls, so this covers both refusals.
  EXPECT_EQ(doubles.setWindowPosCalls, 0);
}

TEST_F(VersionDialogTest, ShowVerRunsTemplate102AndAnswersOneEvenWithoutADialog) {
  // Runs once without a parent window and once with one; the parent must reach the dialog call
  // unchanged.
  for (const HWND parent : {HWND{nullptr}, Window(0x3000)}) {
    platform::ResetDialogDoubles();
    EXPECT_EQ(ZDA_ShowVer(parent), 1);
    ASSERT_EQ(doubles.dialogBoxCalls, 1);
    EXPECT_EQ(doubles.dialogBoxInstance, moduleHandle);
    // The template is a number carried in a pointer, so the pointers themselves are compared; a
    // string comparison would read from an invalid address.
    EXPECT_EQ(doubles.dialogBoxTemplate, MAKEINTRESOURCEA(IDD_VERSION_DIALOG));
    EXPECT_EQ(doubles.dialogBoxParent, parent);
    EXPECT_EQ(doubles.dialogBoxProc, &VersionDialogProc);
    EXPECT_EQ(doubles.dialogBoxInitParam, 0);
  }
}

}  // namespace
}  // namespace zda
