// The window's commands as actions: the "Strumenti" menu of the menu bar (with its "Tabelle"
// submenu and the market tables behind its separator), the keyboard's own commands (Delete, the
// way back to the list), and the two menu patterns that keep the items enabled in step with what
// is shown. The actions only say that they were chosen (Qt's triggered signal); the main window
// runs them. Holds no state of its own beyond its actions.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

class CommandActions final : public QObject {
    Q_OBJECT

public:
    // Builds the actions and the "Strumenti" menu into bar. The keyboard's own commands are added
    // to window so that their shortcuts work wherever the focus is in it.
    CommandActions(QMenuBar* bar, QWidget* window);

    // The commands in the menu's order. "Login...", "Guida" and "Esci" are always enabled; the
    // others start greyed (as does "Tabelle") until a session and its tables are there.
    QAction* login = nullptr;         // "Login..."
    QAction* mySecurities = nullptr;  // "I Miei Titoli"
    QAction* addSecurity = nullptr;   // "Aggiungi titolo..."
    QAction* news = nullptr;          // "News"
    QAction* alertList = nullptr;     // "Lista Alert"
    // The alerts this program checks itself, and the preferences; always enabled.
    QAction* localAlerts = nullptr;  // "Avvisi locali..." (Ctrl+Shift+L)
    QAction* preferences = nullptr;  // "Preferenze..." (Ctrl+,)
    QAction* help = nullptr;         // "Guida" (F1)
    QAction* exit = nullptr;         // "Esci" (Ctrl+Q)
    // Not in the menu: "Elimina" for the selected row of My Securities or a watchlist (Delete),
    // back to the list from the details or a web page (Esc, Alt+Left, Backspace), and the menu
    // bar (F10).
    QAction* deleteSelected = nullptr;
    QAction* back = nullptr;
    // F10 opens the menu bar's first menu, as desktop programs do.
    QAction* openMenuBar = nullptr;

    // The list's export to a CSV file ("Esporta...", before "Guida"), greyed until a list was
    // shown.
    QAction* exportList = nullptr;
    // Codes read from a CSV or text file into My Securities ("Importa...", after "Esporta..."),
    // greyed as "Esporta..." is.
    QAction* importList = nullptr;

    QMenu* toolsMenu = nullptr;   // "Strumenti"
    QMenu* tablesMenu = nullptr;  // "Tabelle"

    // Appends one item per name to "Tabelle", after the items already there; item n (counting
    // from the first ever appended) is table n. Its "&" shows as itself. Emits TableChosen(n)
    // when the item is chosen.
    void AppendTables(const std::vector<QString>& names);

    // How many table items "Tabelle" holds.
    int TableCount() const { return static_cast<int>(tables_.size()); }

    // Enables or greys table item n; nothing for an n it has no item for.
    void EnableTable(int n, bool enabled);

    // Pattern A (a table, the details or a web page is shown): "I Miei Titoli" enabled,
    // "Aggiungi titolo..." greyed, every table item enabled. Pattern B (My Securities is shown):
    // the first two the other way round, the table items enabled. Both enable every list item
    // and grey "Rinomina lista..." and "Elimina lista...".
    void ApplyPatternA();
    void ApplyPatternB();

    // --- Watchlists: after "I Miei Titoli" (also Ctrl+1) an item per list (Ctrl+2 to Ctrl+9 for
    // the first eight), then "Nuova lista..." (Ctrl+Shift+N, always enabled once "Tabelle" is),
    // "Rinomina lista..." and "Elimina lista..." (greyed unless the main window enables them for
    // a watchlist shown), before "Aggiungi titolo...".
    QAction* newList = nullptr;
    QAction* renameList = nullptr;
    QAction* deleteList = nullptr;
    // Not in the menu: the selected row of a watchlist one place up or down ("Sposta su", Alt+Up;
    // "Sposta giù", Alt+Down; the list's own keys keep Ctrl and Shift with the arrows).
    QAction* moveUp = nullptr;
    QAction* moveDown = nullptr;

    // Replaces the list items by one per name, in order; item k is list k. Its "&" shows as
    // itself. Emits WatchlistChosen(k) when the item is chosen. All start enabled.
    void SetWatchlists(const std::vector<QString>& names);
    int WatchlistCount() const { return static_cast<int>(lists_.size()); }
    // Enables or greys list item k; nothing for a k it has no item for.
    void EnableWatchlist(int k, bool enabled);

signals:
    void TableChosen(int n);
    void WatchlistChosen(int k);

private:
    std::vector<QAction*> tables_;
    std::vector<QAction*> lists_;
};
