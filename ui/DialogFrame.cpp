// The program's dialog frame and opening size.
#include "ui/DialogFrame.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QString>

void SetDialogFrame(QDialog& dialog, const QString& title) {
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(title);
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
