// Message boxes on the null back-end: argument checks of the front end, the scripted answers,
// and the nested loop a box stands for.
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/null/NullMessageBox.h"
#include "platform/null/NullWindowBackend.h"

namespace {

using namespace platform;

// Stands in for the user of a message box: answers come from a script, a handler or the default
// button, and the back-end records the boxes it was asked to show. The fixture's window counts
// WM_USER messages in pinged, which lets a test see whether queued messages run while a box is
// open. Box state is reset before and after each test.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        null::ResetMessageBoxes();
        ASSERT_TRUE(RegisterWindowClass(
            u"BOXOWNER", [this](WindowHandle w, Message m, WParam wp, LParam lp) -> LResult {
                if (m == WM_USER) {
                    ++pinged;
                }
                return DefaultWindowProcedure(w, m, wp, lp);
            }));
        WindowSpec spec;
        spec.className = u"BOXOWNER";
        owner = CreateWindow(spec);
        ASSERT_TRUE(owner);
    }
    void TearDown() override {
        null::ResetMessageBoxes();
        EXPECT_TRUE(ShutdownWindowSystem());
    }
    WindowHandle owner;
    int pinged = 0;
};

TEST_F(MessageBoxTest, RecordsTheBoxAndAnswersTheScriptInOrder) {
    null::ScriptMessageBoxAnswers({IDNO, IDYES});
    EXPECT_EQ(MessageBox(owner, u"Riprovare?", u"Errore", MB_YESNO | MB_ICONWARNING), IDNO);
    EXPECT_EQ(MessageBox(kNoWindow, u"Ancora?", u"", MB_YESNO | MB_SETFOREGROUND), IDYES);
    auto shown = null::TakeShownMessageBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, owner);
    EXPECT_EQ(shown[0].text, u"Riprovare?");
    EXPECT_EQ(shown[0].caption, u"Errore");
    EXPECT_EQ(shown[0].style, MB_YESNO | MB_ICONWARNING);
    EXPECT_EQ(shown[1].owner, kNoWindow);
    // Taking the records empties them, so a second take finds nothing.
    EXPECT_TRUE(null::TakeShownMessageBoxes().empty());
}

TEST_F(MessageBoxTest, UnscriptedBoxesTakeTheDefaultButtonAndForeignAnswersTheCloseOne) {
    struct Case {
        MessageBoxStyle style;
        int scripted;  // 0: nothing scripted
        int expected;
    };
    const Case cases[] = {
        {MB_OK, 0, IDOK},
        {MB_OKCANCEL, 0, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, 0, IDCANCEL},
        {MB_YESNO, 0, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, 0, IDNO},
        {MB_OK, IDCANCEL, IDOK},  // no Cancel button: closing is OK
        {MB_YESNO, IDOK, IDNO},   // no OK button: closing is No
        {MB_OKCANCEL, IDYES, IDCANCEL},
    };
    for (const Case& c : cases) {
        // With no script the box answers with its default button. A scripted answer is used up by
        // its one call, so it can't reach the next case.
        if (c.scripted != 0) {
            null::ScriptMessageBoxAnswers({c.scripted});
        }
        EXPECT_EQ(MessageBox(owner, u"t", u"c", c.style), c.expected)
            << "style " << c.style << " scripted " << c.scripted;
    }
}

TEST_F(MessageBoxTest, RefusesBadArgumentsWithoutShowingAnything) {
    WindowHandle gone = owner;
    ASSERT_TRUE(DestroyWindow(gone));
    // 0 is no button's value and means the box was refused. A destroyed owner is an error, whereas
    // kNoWindow is a valid way to have none.
    EXPECT_EQ(MessageBox(gone, u"t", u"c", MB_OK), 0);
    EXPECT_EQ(MessageBox(kNoWindow, u"t", u"c", 0x2), 0);  // abort/retry/ignore
    EXPECT_EQ(MessageBox(kNoWindow, u"t", u"c", 0x5), 0);  // retry/cancel
    // The box has two buttons, so a third can't be the default.
    EXPECT_EQ(MessageBox(kNoWindow, u"t", u"c", MB_OKCANCEL | MB_DEFBUTTON3), 0);
    // Starts at -1 so that the 0 expected below must come from the call.
    int offThread = -1;
    std::thread([&] { offThread = MessageBox(kNoWindow, u"t", u"c", MB_OK); }).join();
    EXPECT_EQ(offThread, 0);
    EXPECT_TRUE(null::TakeShownMessageBoxes().empty());
}

TEST_F(MessageBoxTest, PostedMessagesAreHandledWhileTheBoxIsUp) {
    ASSERT_TRUE(PostMessage(owner, WM_USER, 0, 0));
    // The handler runs inside MessageBox, in place of the user. The posted message is still queued
    // at that point, and Cancel is answered just when running the queue has delivered it. Cancel
    // is not this box's default, so the result also shows that the handler was asked.
    null::SetMessageBoxHandler([this](const null::ShownMessageBox&) {
        null::RunUntilIdle();
        return pinged == 1 ? IDCANCEL : IDOK;
    });
    EXPECT_EQ(MessageBox(owner, u"t", u"c", MB_OKCANCEL), IDCANCEL);
}

}  // namespace
