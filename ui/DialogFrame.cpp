// The program's dialog frame and opening size.
#include "ui/DialogFrame.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QString>
#include <algorithm>

namespace {

// Centres its dialog on the parent's window whenever that window moves or changes size in the
// first moments after the dialog showed, so that the window manager's placing of a window just
// shown takes the dialog along. Later moves of the window are the user's: the dialog stays where
// it is (or where the user put it).
class ParentFollower final : public QObject {
public:
    explicit ParentFollower(QDialog& dialog) : QObject(&dialog), dialog_(dialog) {
        if (QWidget* parent = dialog.parentWidget()) {
            window_ = parent->window();
            window_->installEventFilter(this);
        }
        dialog.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == &dialog_ && type == QEvent::Show) {
            shown_.start();
        } else if (watched == window_.data() && (type == QEvent::Move || type == QEvent::Resize) &&
                   dialog_.isVisible() && shown_.isValid() && shown_.elapsed() < kPlacingMs) {
            Centre();
        }
        return false;
    }

private:
    void Centre() {
        const QRect window = window_->frameGeometry();
        QRect frame = dialog_.frameGeometry();
        frame.moveCenter(window.center());
        if (const QScreen* screen = window_->screen()) {
            const QRect room = screen->availableGeometry();
            frame.moveLeft(std::clamp(frame.left(), room.left(),
                                      std::max(room.left(), room.right() + 1 - frame.width())));
            frame.moveTop(std::clamp(frame.top(), room.top(),
                                     std::max(room.top(), room.bottom() + 1 - frame.height())));
        }
        dialog_.move(frame.topLeft());
    }

    // How long a window manager takes at most to place a window just shown.
    static constexpr qint64 kPlacingMs = 1500;

    QDialog& dialog_;
    QPointer<QWidget> window_;
    QElapsedTimer shown_;
};

}  // namespace

void SetDialogFrame(QDialog& dialog, const QString& title) {
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(title);
    new ParentFollower(dialog);
}

void SizeDialogToContents(QDialog& dialog) {
    if (QLayout* layout = dialog.layout()) {
        layout->activate();
    }
    QSize size = dialog.sizeHint().expandedTo(dialog.minimumSizeHint());
    const QWidget* parent = dialog.parentWidget();
    QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        // Room for the window manager's frame around it.
        const QSize room = screen->availableGeometry().size() - QSize(40, 60);
        size = size.boundedTo(room.expandedTo(QSize(1, 1)));
    }
    dialog.setMinimumSize(size);
    dialog.resize(size);
}

void FixDialogSize(QDialog& dialog) {
    if (QLayout* layout = dialog.layout()) {
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
}

QDialogButtonBox* MakeDialogButtons(QDialog& dialog, const QString& objectName,
                                    const QString& okText) {
    auto* buttons = new QDialogButtonBox;
    buttons->setObjectName(objectName);
    QPushButton* ok = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

QPushButton* DialogOkButton(const QDialogButtonBox& buttons) {
    for (QAbstractButton* button : buttons.buttons()) {
        if (buttons.buttonRole(button) == QDialogButtonBox::AcceptRole) {
            return qobject_cast<QPushButton*>(button);
        }
    }
    return nullptr;
}
