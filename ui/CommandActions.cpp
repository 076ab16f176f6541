// The window's commands as actions, the "Strumenti" menu and its two enabling patterns.
#include "ui/CommandActions.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

QAction* AddItem(QMenu* menu, const QString& text, const QKeySequence& shortcut, bool enabled) {
    QAction* action = menu->addAction(text);
    action->setShortcut(shortcut);
    action->setEnabled(enabled);
    return action;
}

// "&" marks a mnemonic in a menu; doubled it shows as itself ("S&&P/MIB").
QString MenuText(QString name) {
    return name.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

CommandActions::CommandActions(QMenuBar* bar, QWidget* window) : QObject(window) {
    toolsMenu = bar->addMenu(QStringLiteral("&Strumenti"));
    toolsMenu->setObjectName(QStringLiteral("toolsMenu"));
    login =
        AddItem(toolsMenu, QStringLiteral("&Login..."), QKeySequence(Qt::CTRL | Qt::Key_L), true);
    tablesMenu = toolsMenu->addMenu(QStringLiteral("&Tabelle"));
    tablesMenu->setObjectName(QStringLiteral("tablesMenu"));
    tablesMenu->setEnabled(false);
    mySecurities = AddItem(tablesMenu, QStringLiteral("I &Miei Titoli"),
                           QKeySequence(Qt::CTRL | Qt::Key_M), false);
    // The first list of Ctrl+1 to Ctrl+9.
    mySecurities->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_M), QKeySequence(Qt::CTRL | Qt::Key_1)});
    newList = AddItem(tablesMenu, QStringLiteral("&Nuova lista..."),
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), true);
    renameList = AddItem(tablesMenu, QStringLiteral("&Rinomina lista..."), QKeySequence(), false);
    deleteList = AddItem(tablesMenu, QStringLiteral("&Elimina lista..."), QKeySequence(), false);
    addSecurity = AddItem(tablesMenu, QStringLiteral("&Aggiungi titolo..."),
                          QKeySequence(Qt::CTRL | Qt::Key_F), false);
    tablesMenu->addSeparator();
    news = AddItem(toolsMenu, QStringLiteral("&News"), QKeySequence(Qt::CTRL | Qt::Key_N), false);
    alertList = AddItem(toolsMenu, QStringLiteral("Lista &Alert"),
                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), false);
    localAlerts = AddItem(toolsMenu, QStringLiteral("A&vvisi locali..."),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), true);
    preferences = AddItem(toolsMenu, QStringLiteral("&Preferenze..."),
                          QKeySequence(Qt::CTRL | Qt::Key_Comma), true);
    help = AddItem(toolsMenu, QStringLiteral("&Guida"), QKeySequence(Qt::Key_F1), true);
    toolsMenu->addSeparator();
    exit = AddItem(toolsMenu, QStringLiteral("&Esci"), QKeySequence(Qt::CTRL | Qt::Key_Q), true);

    deleteSelected = new QAction(QStringLiteral("Elimina"), window);
    deleteSelected->setShortcut(QKeySequence(Qt::Key_Delete));
    window->addAction(deleteSelected);
    back = new QAction(QStringLiteral("Indietro"), window);
    back->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left),
                        QKeySequence(Qt::Key_Backspace)});
    window->addAction(back);
    moveUp = new QAction(QStringLiteral("Sposta su"), window);
    moveUp->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    window->addAction(moveUp);
    moveDown = new QAction(QString::fromUtf16(u"Sposta gi\u00f9"), window);
    moveDown->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    window->addAction(moveDown);
    openMenuBar = new QAction(QStringLiteral("Menu"), window);
    openMenuBar->setShortcut(QKeySequence(Qt::Key_F10));
    window->addAction(openMenuBar);
    connect(openMenuBar, &QAction::triggered, bar,
            [bar, this] { bar->setActiveAction(toolsMenu->menuAction()); });
    // The menu items' shortcuts work through the menu bar while the menus are closed, and not
    // while the menu holding them is greyed (the items of "Tabelle" before the first table).

    // The list's own commands, before the preferences.
    exportList = new QAction(QStringLiteral("Esp&orta..."), this);
    exportList->setEnabled(false);
    toolsMenu->insertAction(preferences, exportList);
    importList = new QAction(QStringLiteral("&Importa..."), this);
    importList->setEnabled(false);
    toolsMenu->insertAction(preferences, importList);
}

void CommandActions::AppendTables(const std::vector<QString>& names) {
    for (const QString& name : names) {
        const int n = static_cast<int>(tables_.size());
        QAction* item = tablesMenu->addAction(MenuText(name));
        connect(item, &QAction::triggered, this, [this, n] { emit TableChosen(n); });
        tables_.push_back(item);
    }
}

void CommandActions::EnableTable(int n, bool enabled) {
    if (n >= 0 && n < TableCount()) {
        tables_[static_cast<std::size_t>(n)]->setEnabled(enabled);
    }
}

void CommandActions::ApplyPatternA() {
    mySecurities->setEnabled(true);
    addSecurity->setEnabled(false);
    for (QAction* item : tables_) {
        item->setEnabled(true);
    }
    for (QAction* item : lists_) {
        item->setEnabled(true);
    }
    renameList->setEnabled(false);
    deleteList->setEnabled(false);
}

void CommandActions::ApplyPatternB() {
    mySecurities->setEnabled(false);
    addSecurity->setEnabled(true);
    for (QAction* item : tables_) {
        item->setEnabled(true);
    }
    for (QAction* item : lists_) {
        item->setEnabled(true);
    }
    renameList->setEnabled(false);
    deleteList->setEnabled(false);
}

// --- Watchlists.

void CommandActions::SetWatchlists(const std::vector<QString>& names) {
    for (QAction* item : lists_) {
        tablesMenu->removeAction(item);
        item->deleteLater();
    }
    lists_.clear();
    for (const QString& name : names) {
        const int k = static_cast<int>(lists_.size());
        auto* item = new QAction(MenuText(name), this);
        // Ctrl+1 is My Securities; the lists follow it.
        if (k + 2 <= 9) {
            item->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_2 + k)));
        }
        connect(item, &QAction::triggered, this, [this, k] { emit WatchlistChosen(k); });
        tablesMenu->insertAction(newList, item);
        lists_.push_back(item);
    }
}

void CommandActions::EnableWatchlist(int k, bool enabled) {
    if (k >= 0 && k < WatchlistCount()) {
        lists_[static_cast<std::size_t>(k)]->setEnabled(enabled);
    }
}
