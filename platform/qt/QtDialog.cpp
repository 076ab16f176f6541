// The Qt back-end's dialogs: a QDialog holding the dialog window's widget, with the template's
// controls placed absolutely on it, dialog units scaled by the font's average character width
// (a quarter of it per unit) and height (an eighth per unit) as the device scales them. The
// user's actions go to the front end, which pushes the resulting state back; pushes block the
// widgets' signals so they never come back as user actions.
//
// On the desktop a dialog is as big as its controls need (the pocket shell's "full screen" is
// its template's size) and opens centred on its owner's window, in the desktop's palette. When
// the procedure gives no control the focus, the first empty edit gets it (else the first edit),
// so that the first key typed goes into the field it is meant for.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMoveEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/DialogBackend.h"
#include "platform/qt/QtWindowBackend.h"

namespace platform {

namespace {

// Height of a closed drop-down list, in dialog units.
constexpr int kClosedComboHeight = 12;

QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

// Closing the window or pressing Escape asks the procedure (WM_CLOSE) instead of hiding the
// dialog behind its back; only EndDialog ends it.
//
// It stays centred on its owner while the owner moves or changes size (the window manager placing
// the MainWindow only after a dialog opened at start, the user moving it), until the user moves
// the dialog itself.
class ShellDialog final : public QDialog {
public:
    ShellDialog(WindowHandle handle, QWidget* parent) : QDialog(parent), handle_(handle) {
        if (parent != nullptr) {
            parent->installEventFilter(this);
        }
    }

    void reject() override { dialogs::CloseRequested(handle_); }

    void End() {
        ending_ = true;
        done(0);
    }

    // The frame centred on the owner's, kept on the owner's screen; without an owner, on the
    // primary screen.
    void CentreOnOwner() {
        QWidget* owner = parentWidget();
        QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
        const QRect around = owner != nullptr && owner->isVisible() ? owner->frameGeometry() : area;
        if (!around.isValid()) {
            return;
        }
        const QSize frame = frameGeometry().size();
        QPoint at = around.center() - QPoint(frame.width() / 2, frame.height() / 2);
        if (area.isValid()) {
            at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width())));
            at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height())));
        }
        placed_ = at;
        move(at);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && !movedByUser_ &&
            (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            CentreOnOwner();
        }
        return QDialog::eventFilter(watched, event);
    }

protected:
    void moveEvent(QMoveEvent* event) override {
        // The window manager reports where it put the frame; anywhere else, the user moved it.
        if (event->spontaneous() && isVisible() && pos() != placed_) {
            movedByUser_ = true;
        }
        QDialog::moveEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        if (ending_) {
            QDialog::closeEvent(event);
            return;
        }
        event->ignore();
        dialogs::CloseRequested(handle_);
    }

private:
    WindowHandle handle_;
    bool ending_ = false;
    QPoint placed_;
    bool movedByUser_ = false;
};

struct NativeDialog {
    QPointer<ShellDialog> dialog;
    QPointer<QWidget> owner;
    QPointer<QWidget> doneBar;
    QPointer<QWidget> content;
    std::map<int, QPointer<QWidget>> controls;
    std::vector<QPointer<QLineEdit>> edits;  // in the template's order
    bool focusGiven = false;                 // the procedure chose the control with the focus
    double unitX = 1.5;                      // pixels per horizontal dialog unit
    double unitY = 1.6;
};

class QtDialogBackend final : public DialogBackend {
public:
    bool IsUiThread() const override {
        QCoreApplication* app = QCoreApplication::instance();
        return app != nullptr && QThread::currentThread() == app->thread();
    }

    bool CreateNativeDialog(WindowHandle handle, WindowHandle owner,
                            const DialogTemplate& dialogTemplate) override {
        QWidget* content = qt::WidgetOf(handle);
        if (content == nullptr) {
            return false;
        }
        QWidget* ownerWidget = owner ? qt::WidgetOf(owner) : nullptr;
        if (ownerWidget != nullptr) {
            ownerWidget = ownerWidget->window();
        }
        NativeDialog& native = dialogs_[handle.value];
        native.owner = ownerWidget;
        auto* dialog = new ShellDialog(handle, ownerWidget);
        native.dialog = dialog;
        dialog->setWindowTitle(ToQString(dialogTemplate.title));
        QFont font = QApplication::font();
        if (dialogTemplate.fontPointSize > 0) {
            font.setPointSize(dialogTemplate.fontPointSize);
        }
        dialog->setFont(font);
        QFontMetrics metrics(font);
        int average = (metrics.horizontalAdvance(
                           QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                           26 +
                       1) /
                      2;
        native.unitX = std::max(average, 1) / 4.0;
        native.unitY = std::max(metrics.height(), 1) / 8.0;

        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* doneBar = new QWidget(dialog);
        auto* doneLayout = new QHBoxLayout(doneBar);
        doneLayout->setContentsMargins(2, 2, 2, 2);
        doneLayout->addStretch();
        auto* done = new QToolButton(doneBar);
        done->setText(QStringLiteral("OK"));
        done->setObjectName(QStringLiteral("done"));
        QObject::connect(done, &QToolButton::clicked, [handle] { dialogs::DonePressed(handle); });
        doneLayout->addWidget(done);
        doneBar->hide();
        native.doneBar = doneBar;
        layout->addWidget(doneBar);
        content->setParent(dialog);
        // The window's light class palette gives way to the desktop's: the dialog's labels, edits
        // and buttons all take their colours from one palette.
        content->setPalette(QPalette());
        native.content = content;
        layout->addWidget(content, 1);
        content->show();

        for (const DialogControl& control : dialogTemplate.controls) {
            QWidget* widget = MakeControl(handle, content, control);
            if (widget == nullptr) {
                continue;
            }
            PixelRect r = Scale(native, control.x, control.y, control.width, control.height);
            if (control.kind == ControlKind::ComboBox) {
                // A drop-down list's template height is that of its open list; closed, it is one
                // line high, like the device's.
                r.height = std::min(r.height, Scale(native, 0, 0, 0, kClosedComboHeight).height);
            }
            widget->setGeometry(r.x, r.y, r.width, r.height);
            widget->setEnabled((control.style & WS_DISABLED) == 0);
            widget->show();
            if (control.id != kNoControlId) {
                native.controls[control.id] = widget;
            }
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                native.edits.push_back(edit);
            }
        }
        // The template's area, grown where a control reaches beyond it (a font wider than the
        // device's), with the controls' own left and top margin on the far sides.
        PixelRect size = Scale(native, 0, 0, dialogTemplate.width, dialogTemplate.height);
        QRect used;
        for (QWidget* child : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            used = used.united(child->geometry());
        }
        const int margin = used.isValid() ? std::max(0, std::min(used.left(), used.top())) : 0;
        content->setFixedSize(std::max(size.width, used.right() + 1 + margin),
                              std::max(size.height, used.bottom() + 1 + margin));
        dialog->adjustSize();
        return true;
    }

    PixelRect ToPixels(WindowHandle dialog, int x, int y, int width, int height) override {
        auto it = dialogs_.find(dialog.value);
        return it == dialogs_.end() ? PixelRect{x, y, width, height}
                                    : Scale(it->second, x, y, width, height);
    }

    void RunNativeDialog(WindowHandle dialog) override {
        auto it = dialogs_.find(dialog.value);
        if (it != dialogs_.end() && it->second.dialog) {
            NativeDialog& native = it->second;
            QPointer<ShellDialog> shown = native.dialog;
            shown->setWindowModality(Qt::ApplicationModal);
            shown->adjustSize();
            shown->CentreOnOwner();
            if (!native.focusGiven) {
                FocusFirstField(native);
            }
            shown->exec();
        }
    }

    void EndNativeDialog(WindowHandle dialog) override {
        auto it = dialogs_.find(dialog.value);
        if (it != dialogs_.end() && it->second.dialog) {
            it->second.dialog->End();
        }
    }

    void DestroyNativeDialog(WindowHandle dialog) override {
        auto it = dialogs_.find(dialog.value);
        if (it == dialogs_.end()) {
            return;
        }
        if (it->second.dialog) {
            it->second.dialog->hide();
            it->second.dialog->deleteLater();
        }
        dialogs_.erase(it);
    }

    void ShellInit(WindowHandle dialog, std::uint32_t flags) override {
        auto it = dialogs_.find(dialog.value);
        if (it == dialogs_.end() || !it->second.dialog) {
            return;
        }
        NativeDialog& native = it->second;
        // SHIDIF_SIZEDLGFULLSCREEN filled the pocket screen; a desktop dialog keeps the size of
        // its controls.
        if ((flags & SHIDIF_DONEBUTTON) != 0 && native.doneBar) {
            native.doneBar->show();
            native.dialog->adjustSize();
        }
    }

    void SetControlText(WindowHandle dialog, int id, std::u16string_view text) override {
        QWidget* widget = Control(dialog, id);
        QSignalBlocker block(widget);
        QString value = ToQString(text);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            int cursor = edit->cursorPosition();
            edit->setText(value);
            edit->setCursorPosition(std::min(cursor, static_cast<int>(value.size())));
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setText(value);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setText(value);
        }
    }

    void SetControlChecked(WindowHandle dialog, int id, bool checked) override {
        if (auto* button = qobject_cast<QAbstractButton*>(Control(dialog, id))) {
            QSignalBlocker block(button);
            button->setChecked(checked);
        }
    }

    void SetControlEnabled(WindowHandle dialog, int id, bool enabled) override {
        if (QWidget* widget = Control(dialog, id)) {
            widget->setEnabled(enabled);
        }
    }

    void SetControlFocus(WindowHandle dialog, int id) override {
        if (QWidget* widget = Control(dialog, id)) {
            widget->setFocus();
            dialogs_[dialog.value].focusGiven = true;
        }
    }

    void SetListItems(WindowHandle dialog, int id, const std::vector<std::u16string>& items,
                      int selected) override {
        QWidget* widget = Control(dialog, id);
        QSignalBlocker block(widget);
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            combo->clear();
            for (const std::u16string& item : items) {
                combo->addItem(ToQString(item));
            }
            combo->setCurrentIndex(selected);
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            list->clear();
            for (const std::u16string& item : items) {
                list->addItem(ToQString(item));
            }
            list->setCurrentRow(selected);
        }
    }

private:
    static void FocusFirstField(NativeDialog& native) {
        QLineEdit* first = nullptr;
        for (QLineEdit* edit : native.edits) {
            if (edit == nullptr || !edit->isEnabled()) {
                continue;
            }
            if (edit->text().isEmpty()) {
                edit->setFocus(Qt::OtherFocusReason);
                return;
            }
            if (first == nullptr) {
                first = edit;
            }
        }
        if (first != nullptr) {
            first->setFocus(Qt::OtherFocusReason);
        }
    }

    static PixelRect Scale(const NativeDialog& native, int x, int y, int width, int height) {
        auto sx = [&](int v) { return static_cast<int>(v * native.unitX + 0.5); };
        auto sy = [&](int v) { return static_cast<int>(v * native.unitY + 0.5); };
        return {sx(x), sy(y), sx(width), sy(height)};
    }

    QWidget* Control(WindowHandle dialog, int id) {
        auto it = dialogs_.find(dialog.value);
        if (it == dialogs_.end()) {
            return nullptr;
        }
        auto control = it->second.controls.find(id);
        return control == it->second.controls.end() ? nullptr : control->second.data();
    }

    static QWidget* MakeControl(WindowHandle handle, QWidget* parent,
                                const DialogControl& control) {
        QString text = ToQString(control.text);
        int id = control.id;
        switch (control.kind) {
            case ControlKind::Static: {
                auto* label = new QLabel(text, parent);
                label->setWordWrap(true);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                return label;
            }
            case ControlKind::Icon: {
                auto* label = new QLabel(parent);
                label->setPixmap(QApplication::windowIcon().pixmap(32, 32));
                return label;
            }
            case ControlKind::Edit: {
                auto* edit = new QLineEdit(text, parent);
                if ((control.style & ES_PASSWORD) != 0) {
                    edit->setEchoMode(QLineEdit::Password);
                }
                QObject::connect(edit, &QLineEdit::textEdited, edit,
                                 [handle, id](const QString& now) {
                                     dialogs::EditChanged(handle, id, FromQString(now));
                                 });
                return edit;
            }
            case ControlKind::Button: {
                auto* button = new QPushButton(text, parent);
                button->setAutoDefault(false);
                button->setDefault((control.style & BS_DEFPUSHBUTTON) != 0);
                QObject::connect(button, &QPushButton::clicked, button,
                                 [handle, id] { dialogs::ButtonClicked(handle, id); });
                return button;
            }
            case ControlKind::CheckBox:
            case ControlKind::RadioButton: {
                QAbstractButton* button =
                    control.kind == ControlKind::CheckBox
                        ? static_cast<QAbstractButton*>(new QCheckBox(text, parent))
                        : new QRadioButton(text, parent);
                button->setAutoExclusive(false);  // the front end keeps the groups
                QObject::connect(button, &QAbstractButton::clicked, button,
                                 [handle, id] { dialogs::ButtonClicked(handle, id); });
                return button;
            }
            case ControlKind::ComboBox: {
                auto* combo = new QComboBox(parent);
                QObject::connect(combo, &QComboBox::activated, combo, [handle, id](int index) {
                    dialogs::ListSelected(handle, id, index);
                });
                return combo;
            }
            case ControlKind::ListBox: {
                auto* list = new QListWidget(parent);
                QObject::connect(list, &QListWidget::currentRowChanged, list,
                                 [handle, id](int row) { dialogs::ListSelected(handle, id, row); });
                return list;
            }
            case ControlKind::Hosted:
                return nullptr;  // a window of its own, made by the front end
        }
        return nullptr;
    }

    std::unordered_map<std::uint64_t, NativeDialog> dialogs_;
};

}  // namespace

std::unique_ptr<DialogBackend> CreateDialogBackend() {
    return std::make_unique<QtDialogBackend>();
}

}  // namespace platform
