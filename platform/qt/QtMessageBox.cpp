// The Qt back-end's message boxes: a QMessageBox over the owner's widget, run with exec(), whose
// nested loop keeps the window system's sends and timers going.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QThread>
#include <memory>

#include "platform/MessageBoxBackend.h"
#include "platform/qt/QtWindowBackend.h"

namespace platform {

namespace {

QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

// Only the icon bits are compared, so the button and default bits of the style don't matter here.
QMessageBox::Icon IconOf(MessageBoxStyle style) {
    switch (style & MB_ICONMASK) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The two arrays run in parallel: answers[i] is the result for buttons[i]. Only the first count
// entries are meaningful.
struct ButtonSet {
    QMessageBox::StandardButton buttons[3];
    int answers[3];
    int count;
    int closeAnswer;
};

// The order matters to ShowMessageBox: the default button is picked by index, and the last button
// may serve as the escape button. Types not listed get a single OK.
ButtonSet ButtonsOf(MessageBoxStyle style) {
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{QMessageBox::Ok, QMessageBox::Cancel}, {IDOK, IDCANCEL}, 2, IDCANCEL};
        case MB_YESNO:
            return {{QMessageBox::Yes, QMessageBox::No}, {IDYES, IDNO}, 2, IDNO};
        case MB_YESNOCANCEL:
            return {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
                    {IDYES, IDNO, IDCANCEL},
                    3,
                    IDCANCEL};
        default:
            return {{QMessageBox::Ok}, {IDOK}, 1, IDOK};
    }
}

class QtMessageBoxBackend final : public MessageBoxBackend {
public:
    bool IsUiThread() const override {
        QCoreApplication* app = QCoreApplication::instance();
        return app != nullptr && QThread::currentThread() == app->thread();
    }

    int ShowMessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption,
                       MessageBoxStyle style) override {
        // The owner may be destroyed while the box is up (a sent message can do it): the box
        // then loses its parent instead of being deleted under exec().
        QPointer<QWidget> parent = owner ? qt::WidgetOf(owner) : nullptr;
        // Starts with no standard buttons; those of the set are added below in their own order.
        QMessageBox box(IconOf(style), ToQString(caption), ToQString(text), QMessageBox::NoButton,
                        nullptr);
        if (parent) {
            box.setParent(parent->window(), Qt::Dialog);
        }
        box.setWindowModality(Qt::ApplicationModal);
        ButtonSet set = ButtonsOf(style);
        for (int i = 0; i < set.count; ++i) {
            box.addButton(set.buttons[i]);
        }
        // The default-button field counts in steps of 0x100, so the shift makes it an index: 0x100
        // gives 1, which is No in a Yes/No box. An index beyond the set, such as 2 with two
        // buttons, falls back to the first.
        int defaultIndex = static_cast<int>((style & MB_DEFMASK) >> 8);
        box.setDefaultButton(set.buttons[defaultIndex < set.count ? defaultIndex : 0]);
        // Escape and the close box then act as the last button: Cancel where there is one, or the
        // lone OK. For Yes/No nothing is set here, and Qt applies its own rule.
        if (set.count == 1 || (style & MB_TYPEMASK) != MB_YESNO) {
            box.setEscapeButton(set.buttons[set.count - 1]);
        }
        if ((style & MB_TOPMOST) != 0) {
            // Set after setParent, which replaces the window flags, and before the box is shown,
            // because changing flags hides a visible window.
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        }
        if ((style & MB_SETFOREGROUND) != 0) {
            // Raising and activating need a window that is already shown; exec() then only has to
            // wait.
            box.show();
            box.raise();
            box.activateWindow();
        }
        box.exec();
        // The result comes from the button clicked, not from exec()'s return value. The pointer is
        // null when the box closed without one, and the loop then falls through to closeAnswer.
        QAbstractButton* clicked = box.clickedButton();
        for (int i = 0; i < set.count; ++i) {
            if (clicked != nullptr && clicked == box.button(set.buttons[i])) {
                return set.answers[i];
            }
        }
        return set.closeAnswer;
    }
};

}  // namespace

std::unique_ptr<MessageBoxBackend> CreateMessageBoxBackend() {
    return std::make_unique<QtMessageBoxBackend>();
}

}  // namespace platform
