// The program's message boxes, answered the way a person would once a box is up in its own loop:
// what it shows, the Italian buttons and what each answer gives, the loop keeping the program
// running, a parent that goes while its box is up, and the place on the screen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "tests/qt/DialogDriver.h"
#include "ui/MessageBoxes.h"

namespace {

using dialogtest::Press;
using dialogtest::WhenShown;

// What a box showed as it was up.
struct SeenBox {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::vector<QString> buttons;
    QString defaultButton, escapeButton;
    QFont font;
    QRect frame;  // without the window manager's frame
};

QString TextOf(const QAbstractButton* button) {
    return button != nullptr ? button->text().remove(QLatin1Char('&')) : QString();
}

// Notes what the box shows, then answers it with act.
void AnswerWhenShown(SeenBox* seen, std::function<void(QMessageBox*)> act) {
    WhenShown<QMessageBox>([seen, act](QMessageBox* box) {
        seen->text = box->text();
        seen->title = box->windowTitle();
        seen->icon = box->icon();
        for (QAbstractButton* button : box->buttons()) {
            seen->buttons.push_back(TextOf(button));
        }
        seen->defaultButton = TextOf(box->defaultButton());
        seen->escapeButton = TextOf(box->escapeButton());
        seen->font = box->font();
        seen->frame = box->geometry();
        act(box);
    });
}

std::function<void(QMessageBox*)> Click(const QString& text) {
    return [text](QMessageBox* box) {
        for (QAbstractButton* button : box->buttons()) {
            if (TextOf(button) == text) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        box->close();
    };
}

const QString kYes = QString::fromUtf16(u"S\u00ec");

TEST(MessageBoxesTest, AQuestionReadsSiAndNoAndOnlySiSaysYes) {
    struct Case {
        std::function<void(QMessageBox*)> answer;
        bool yes;
    };
    const Case cases[] = {
        {Click(kYes), true},
        {Click(QStringLiteral("No")), false},
        {[](QMessageBox* box) { Press(box, Qt::Key_Escape); }, false},
        {[](QMessageBox* box) { box->close(); }, false},
        {[](QMessageBox* box) { Press(box, Qt::Key_Return); }, true},  // "Sì" is the default
    };
    for (const Case& c : cases) {
        SeenBox seen;
        AnswerWhenShown(&seen, c.answer);
        EXPECT_EQ(AskYesNo(nullptr, QStringLiteral("Eliminare \"Alfa\"?"),
                           QString::fromUtf16(kConfirmCaption)),
                  c.yes)
            << (&c - cases);
        EXPECT_EQ(seen.text, QStringLiteral("Eliminare \"Alfa\"?"));
        EXPECT_EQ(seen.title, QStringLiteral("Confermare"));
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        EXPECT_EQ(seen.buttons, (std::vector<QString>{kYes, QStringLiteral("No")}));
        EXPECT_EQ(seen.escapeButton, QStringLiteral("No"));
        EXPECT_EQ(seen.defaultButton, kYes);
    }
}

TEST(MessageBoxesTest, AMessageShowsItsTextCaptionAndIconWithOneOk) {
    struct Case {
        QMessageBox::Icon icon;
        const char16_t* caption;
    };
    const Case cases[] = {{QMessageBox::Information, kInformationCaption},
                          {QMessageBox::Warning, kWarningCaption},
                          {QMessageBox::Critical, kErrorCaption},
                          {QMessageBox::NoIcon, kErrorCaption}};
    for (const Case& c : cases) {
        SeenBox seen;
        AnswerWhenShown(&seen, Click(QStringLiteral("OK")));
        // The text is shown as it is, never read as markup.
        ShowMessageBox(nullptr, QStringLiteral("Login <b>fallito</b>"),
                       QString::fromUtf16(c.caption), c.icon);
        EXPECT_EQ(seen.text, QStringLiteral("Login <b>fallito</b>"));
        EXPECT_EQ(seen.title, QString::fromUtf16(c.caption));
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, std::vector<QString>{QStringLiteral("OK")});
        EXPECT_EQ(seen.font, QApplication::font());
    }
    // Escape closes it too.
    SeenBox seen;
    AnswerWhenShown(&seen, [](QMessageBox* box) { Press(box, Qt::Key_Escape); });
    ShowMessageBox(nullptr, QStringLiteral("t"), QStringLiteral("c"), QMessageBox::Information);
    EXPECT_EQ(seen.escapeButton, QStringLiteral("OK"));
}

TEST(MessageBoxesTest, TheBoxesLoopKeepsTheProgramRunning) {
    // A timer of the program (the feed, the fade) fires while the box is up; the box is answered
    // only after it did.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    SeenBox seen;
    AnswerWhenShown(&seen, [&ticks](QMessageBox* box) {
        auto* wait = new QTimer(box);
        wait->setInterval(10);
        QObject::connect(wait, &QTimer::timeout, box, [box, &ticks] {
            if (ticks >= 3) {
                Click(QStringLiteral("No"))(box);
            }
        });
        wait->start();
    });
    EXPECT_FALSE(AskYesNo(nullptr, QStringLiteral("t"), QStringLiteral("c")));
    EXPECT_GE(ticks, 3);
}

TEST(MessageBoxesTest, AParentGoneWhileItsBoxIsUpEndsTheBoxAsNo) {
    for (bool question : {true, false}) {
        SCOPED_TRACE(question);
        QPointer<QWidget> parent = new QWidget;
        parent->resize(300, 200);
        parent->show();
        SeenBox seen;
        AnswerWhenShown(&seen, [parent](QMessageBox*) { delete parent.data(); });
        if (question) {
            EXPECT_FALSE(AskYesNo(parent, QStringLiteral("t"), QStringLiteral("c")));
        } else {
            ShowMessageBox(parent, QStringLiteral("t"), QStringLiteral("c"), QMessageBox::Warning);
        }
        EXPECT_TRUE(parent.isNull());
    }
}

TEST(MessageBoxesTest, ABoxOpensCentredOnItsParentsWindowAndOnItsScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setGeometry(QRect(screen.topLeft() + QPoint(40, 30), QSize(500, 400)));
    window.show();
    QWidget* child = new QWidget(&window);  // a box over a child sits over its window
    child->setGeometry(10, 10, 50, 50);
    child->show();
    SeenBox seen;
    AnswerWhenShown(&seen, Click(QStringLiteral("OK")));
    ShowMessageBox(child, QStringLiteral("Occorre prima effettuare il login."),
                   QString::fromUtf16(kInformationCaption), QMessageBox::Information);
    const QPoint offset = seen.frame.center() - window.geometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();

    // A window mostly off the screen's edge: the box stays on the screen.
    window.move(screen.right() - 100, screen.bottom() - 80);
    SeenBox edge;
    AnswerWhenShown(&edge, Click(QStringLiteral("OK")));
    ShowMessageBox(&window, QStringLiteral("t"), QStringLiteral("c"), QMessageBox::Warning);
    EXPECT_TRUE(screen.contains(edge.frame)) << edge.frame.x() << "," << edge.frame.y();
}

}  // namespace
