// Message boxes on the Qt back-end, answered the way a person would: find the active modal
// widget and press one of its buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <memory>
#include <thread>

#include "platform/MessageBox.h"
#include "platform/MessageBoxBackend.h"
#include "platform/Window.h"
#include "platform/qt/QtWindowBackend.h"

namespace {

using namespace platform;

// Presses, once the box is up, the button with the given text, after checking what the box shows.
void PressWhenShown(const QString& buttonText, QString* seenText, QString* seenTitle) {
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            QTimer::singleShot(10, [=] { PressWhenShown(buttonText, seenText, seenTitle); });
            return;
        }
        *seenText = box->text();
        *seenTitle = box->windowTitle();
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) != QMessageBox::InvalidRole &&
                button->text().remove(QLatin1Char('&')) == buttonText) {
                button->click();
                return;
            }
        }
        box->reject();
    });
}

// Also what makes the linker take the Qt message boxes: the back-end library precedes the front
// end on the link line and is scanned once.
TEST(QtMessageBoxTest, BackEndRunsOnTheApplicationThreadOnly) {
    std::unique_ptr<MessageBoxBackend> backend = CreateMessageBoxBackend();
    ASSERT_NE(backend, nullptr);
    EXPECT_TRUE(backend->IsUiThread());
    bool elsewhere = true;
    std::thread([&] { elsewhere = backend->IsUiThread(); }).join();
    EXPECT_FALSE(elsewhere);
}

// The buttons read in Italian (Qt's translations, loaded as the program loads them).
TEST(QtMessageBoxTest, ReturnsThePressedButton) {
    struct Case {
        MessageBoxStyle style;
        QString press;
        int expected;
    };
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION, QStringLiteral("No"), IDNO},
        {MB_YESNO, QString::fromUtf8("S\u00ec"), IDYES},
        {MB_OKCANCEL | MB_ICONERROR, QStringLiteral("Annulla"), IDCANCEL},
        {MB_OK | MB_ICONINFORMATION | MB_TOPMOST, QStringLiteral("OK"), IDOK},
        {MB_OKCANCEL, QStringLiteral("(none)"), IDCANCEL},  // closed without a button
    };
    for (const Case& c : cases) {
        QString text;
        QString title;
        PressWhenShown(c.press, &text, &title);
        EXPECT_EQ(MessageBox(kNoWindow, u"Login fallito", u"Errore", c.style), c.expected)
            << c.press.toStdString();
        EXPECT_EQ(text, QStringLiteral("Login fallito"));
        EXPECT_EQ(title, QStringLiteral("Errore"));
    }
}

TEST(QtMessageBoxTest, OwnedBoxKeepsTheWindowSystemRunning) {
    int pinged = 0;
    ASSERT_TRUE(RegisterWindowClass(
        u"BOXOWNER", [&](WindowHandle w, Message m, WParam wp, LParam lp) -> LResult {
            if (m == WM_USER) {
                ++pinged;
            }
            return DefaultWindowProcedure(w, m, wp, lp);
        }));
    WindowSpec spec;
    spec.className = u"BOXOWNER";
    spec.style = WindowStyle::Visible;
    WindowHandle owner = CreateWindow(spec);
    ASSERT_TRUE(owner);
    ASSERT_TRUE(PostMessage(owner, WM_USER, 0, 0));
    QString text;
    QString title;
    // Pressed only after the posted message has been handled inside the box's loop.
    QTimer::singleShot(50, [&] { PressWhenShown(pinged == 1 ? "OK" : "Annulla", &text, &title); });
    EXPECT_EQ(MessageBox(owner, u"t", u"c", MB_OKCANCEL), IDOK);
    EXPECT_EQ(pinged, 1);
    EXPECT_TRUE(ShutdownWindowSystem());
}

}  // namespace
