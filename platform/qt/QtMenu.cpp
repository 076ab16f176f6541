// The Qt back-end's menus: a QMenu built from the front end's description and run with exec()
// (a nested loop), the menu bar as a band of the parent window's width along its bottom with one
// flat button that shows a focus ring of its own (a flat button shows none in most styles), and
// accelerator tables as QShortcuts on the window's widget.
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QString>
#include <QThread>
#include <QWidget>
#include <memory>

#include "platform/MenuBackend.h"
#include "platform/qt/QtWindowBackend.h"

namespace platform {

namespace {

// The pocket shell's menu bar is 26 pixels high; a desktop font may need more.
constexpr int kMenuBarHeight = 26;
// Object name that marks the shortcuts made by SetNativeAccelerators, so that a later call can
// find and replace them without touching other shortcuts on the widget.
const char* const kAcceleratorName = "lirnato-accelerator";

// QChar and char16_t are both 16-bit units, so the text is copied without conversion. The length
// is passed along, so the view needs no terminating zero.
QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

// Adds items in order and calls itself for submenus. The separator flag is tested first, so a
// separator's text, command and other flags are ignored; a submenu entry's command is likewise not
// stored, because only leaf entries can be chosen.
void Fill(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if ((item.flags & MF_SEPARATOR) != 0) {
            menu->addSeparator();
            continue;
        }
        bool enabled = (item.flags & (MF_GRAYED | MF_DISABLED)) == 0;
        if ((item.flags & MF_POPUP) != 0) {
            // The submenu belongs to its parent menu, so the whole tree goes when TrackMenu's
            // local menu does.
            QMenu* sub = menu->addMenu(ToQString(item.text));
            sub->setEnabled(enabled);
            Fill(sub, item.items);
            continue;
        }
        QAction* action = menu->addAction(ToQString(item.text));
        // The command travels with the action; TrackMenu reads it back from the one that exec()
        // returns.
        action->setData(QVariant::fromValue(item.command));
        action->setEnabled(enabled);
        if ((item.flags & MF_CHECKED) != 0) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

// The menu bar's button: flat like the pocket shell's, ringed in the selection colour while it
// has the keyboard focus, so that Tab shows where Space and Enter will act.
class BarButton final : public QPushButton {
public:
    BarButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        setFlat(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The ordinary button is painted first, so that the ring lies on top of it.
        QPushButton::paintEvent(event);
        if (!hasFocus()) {
            return;
        }
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // A 2-pixel pen is centred on the outline, so the rectangle is drawn one pixel in. On an
        // 80 by 26 button the outline runs from 1 to 79 across, and the stroke covers 0 to 80
        // without being cut off.
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
};

// Keeps the bar along the bottom of its parent's widget, the parent's full width.
class BarLayout final : public QObject {
public:
    // A child of the bar, so it goes with the bar and Qt then drops the event filter. The first
    // placement happens here, which is why the button must already exist.
    BarLayout(QWidget* bar, QWidget* parent) : QObject(bar), bar_(bar), parent_(parent) {
        parent->installEventFilter(this);
        Place();
    }

    // The parent already has its new size when the resize event arrives. Returning false lets the
    // parent handle the event as well.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent_ && event->type() == QEvent::Resize) {
            Place();
        }
        return false;
    }

    void Place() {
        if (bar_ == nullptr || parent_ == nullptr) {
            return;
        }
        int height = kMenuBarHeight;
        if (auto* button = bar_->findChild<QPushButton*>()) {
            // The taller of the fixed height and the button's wish wins: a wish of 20 gives 26,
            // one of 30 gives 30. In a parent 320 high, a 26-pixel bar starts at y = 294.
            height = std::max(height, button->sizeHint().height());
            button->setGeometry(0, 0, std::max(button->sizeHint().width(), 80), height);
        }
        bar_->setGeometry(0, parent_->height() - height, parent_->width(), height);
        // Siblings created later would otherwise cover the bar.
        bar_->raise();
    }

private:
    QPointer<QWidget> bar_;
    QPointer<QWidget> parent_;
};

// Letters, digits and F1 to F12 are contiguous in both numberings, so an offset is enough: 'C' is
// 'A' + 2 and becomes Key_A + 2. Keys without a mapping give 0.
int QtKey(std::uint16_t key) {
    if (key >= 'A' && key <= 'Z') {
        return Qt::Key_A + (key - 'A');
    }
    if (key >= '0' && key <= '9') {
        return Qt::Key_0 + (key - '0');
    }
    if (key >= VK_F1 && key <= VK_F12) {
        return Qt::Key_F1 + (key - VK_F1);
    }
    switch (key) {
        case VK_RETURN:
            return Qt::Key_Return;
        case VK_ESCAPE:
            return Qt::Key_Escape;
        case VK_DELETE:
            return Qt::Key_Delete;
        default:
            return 0;
    }
}

QKeyCombination QtKeys(const Accelerator& entry) {
    Qt::KeyboardModifiers modifiers;
    if ((entry.flags & FCONTROL) != 0) {
        modifiers |= Qt::ControlModifier;
    }
    if ((entry.flags & FSHIFT) != 0) {
        modifiers |= Qt::ShiftModifier;
    }
    if ((entry.flags & FALT) != 0) {
        modifiers |= Qt::AltModifier;
    }
    return QKeyCombination(modifiers, static_cast<Qt::Key>(QtKey(entry.key)));
}

class QtMenuBackend final : public MenuBackend {
public:
    // False as long as no application object exists, since there is no UI thread to compare with.
    bool IsUiThread() const override {
        QCoreApplication* app = QCoreApplication::instance();
        return app != nullptr && QThread::currentThread() == app->thread();
    }

    // x and y are screen coordinates, as exec() expects. The answer is the chosen command, or 0
    // when the menu is dismissed, so an item whose command is 0 can't be told from no choice.
    std::uint32_t TrackMenu(const std::vector<MenuItem>& items, std::uint32_t flags, int x, int y,
                            WindowHandle owner) override {
        QMenu menu(qt::WidgetOf(owner));
        Fill(&menu, items);
        // Measured only after filling, because the alignment below depends on the final size. For
        // a menu 100 wide at x = 240, right alignment starts it at 140 and centring at 190; right
        // wins over centre, and bottom over vertical centre.
        QSize size = menu.sizeHint();
        QPoint at(x, y);
        if ((flags & TPM_RIGHTALIGN) != 0) {
            at.rx() -= size.width();
        } else if ((flags & TPM_CENTERALIGN) != 0) {
            at.rx() -= size.width() / 2;
        }
        if ((flags & TPM_BOTTOMALIGN) != 0) {
            at.ry() -= size.height();
        } else if ((flags & TPM_VCENTERALIGN) != 0) {
            at.ry() -= size.height() / 2;
        }
        QAction* chosen = menu.exec(at);
        return chosen != nullptr ? chosen->data().value<std::uint32_t>() : 0;
    }

    bool AttachMenuBar(WindowHandle bar, WindowHandle parent,
                       std::u16string_view buttonText) override {
        QWidget* barWidget = qt::WidgetOf(bar);
        QWidget* parentWidget = qt::WidgetOf(parent);
        if (barWidget == nullptr || parentWidget == nullptr) {
            return false;
        }
        auto* button = new BarButton(ToQString(buttonText), barWidget);
        // The lambda holds the handle rather than a widget pointer, and barWidget as context ends
        // the connection when the bar is destroyed.
        QObject::connect(button, &QPushButton::clicked, barWidget,
                         [bar] { menus::PressMenuBarButton(bar); });
        // Must follow the button's creation: the constructor looks the button up to size it. The
        // bar owns the object, so the pointer isn't kept.
        new BarLayout(barWidget, parentWidget);
        return true;
    }

    ScreenRect MenuBarRect(WindowHandle bar) override {
        QWidget* widget = qt::WidgetOf(bar);
        if (widget == nullptr) {
            return {};
        }
        // Right and bottom are exclusive: a bar 240 wide at x = 10 gives 10 and 250.
        QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
        return {topLeft.x(), topLeft.y(), topLeft.x() + widget->width(),
                topLeft.y() + widget->height()};
    }

    // Replaces the window's whole table; an empty table just removes the old shortcuts.
    bool SetNativeAccelerators(WindowHandle window,
                               const std::vector<Accelerator>& table) override {
        QWidget* widget = qt::WidgetOf(window);
        if (widget == nullptr) {
            return false;
        }
        // Only direct children are searched, so tables set on child windows stay in place.
        for (QShortcut* old :
             widget->findChildren<QShortcut*>(kAcceleratorName, Qt::FindDirectChildrenOnly)) {
            delete old;
        }
        for (const Accelerator& entry : table) {
            auto* shortcut = new QShortcut(QKeySequence(QtKeys(entry)), widget);
            shortcut->setObjectName(kAcceleratorName);
            // The shortcut works while the widget's top-level window is active, whichever control
            // inside it has the focus.
            shortcut->setContext(Qt::WindowShortcut);
            // Copied out because the lambda outlives the caller's table, which entry refers to.
            std::uint8_t modifiers = entry.flags & kAcceleratorModifiers;
            std::uint16_t key = entry.key;
            QObject::connect(shortcut, &QShortcut::activated, widget, [window, modifiers, key] {
                TranslateAccelerator(window, modifiers, key);
            });
        }
        return true;
    }
};

}  // namespace

std::unique_ptr<MenuBackend> CreateMenuBackend() {
    return std::make_unique<QtMenuBackend>();
}

}  // namespace platform
