// Driving the program's dialogs as a person would: show one, type into its fields with key
// presses, press its keys and buttons, and answer a modal box once its own loop is up.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace dialogtest {

// Lets the event loop handle what is pending for about ms milliseconds.
inline void Settle(int ms = 30) {
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (waited.elapsed() < ms);
}

// Shows dialog (not modal: the test goes on beside it) and makes it the active window.
inline void Show(QWidget& dialog) {
    dialog.show();
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);
    Settle();
}

// Presses and releases key on widget, as the keyboard does (an ignored press goes on to the
// widget's parents, up to its window).
inline void Press(QWidget* widget, int key, const QString& text = QString(),
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// Types text into widget one key press a character.
inline void Type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        const int key = c.isLetter() ? QChar(c.toUpper()).unicode() : c.unicode();
        Press(widget, key, QString(c));
    }
}

// The push button of dialog whose text (without its "&" marks) is text; nullptr when none is.
inline QPushButton* ButtonWithText(QWidget* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text().remove(QLatin1Char('&')) == text) {
            return button;
        }
    }
    return nullptr;
}

// Runs act on the active modal widget of type T once it is up (looking every 10 ms), so that a
// test can answer what a call shows in its own loop.
template <typename T>
void WhenShown(std::function<void(T*)> act) {
    QTimer::singleShot(10, [act] {
        auto* shown = qobject_cast<T*>(QApplication::activeModalWidget());
        if (shown == nullptr) {
            WhenShown<T>(act);
            return;
        }
        act(shown);
    });
}

}  // namespace dialogtest
