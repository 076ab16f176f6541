// The program's one top-level window: the menu bar with the "Strumenti" commands, the status bar
// with the connection's state, and in the middle the splash, the quote list with the details of an
// instrument beside it (a wide window; while the list is shown they follow its current row) or in
// its place (a narrow one), or a web page. It is the view the feed and the session show through
// (FeedView, SessionView), owns every object of the window and the presentation's state (what is
// shown, the search and alert choices of the run, the stale prices), and runs the commands and the
// switches between the views. UI thread only.
//
// Objects the tests find by name: "quoteList", "detailsPane", "webPane", "splash",
// "statusText" (the connection's state), "statusLogo", "holdingsTotals" (the holdings' totals),
// and the menus "toolsMenu", "tablesMenu".
#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "feed/FeedView.h"
#include "session/SessionView.h"
#include "ui/AlertSetup.h"
#include "ui/InstrumentSearch.h"

class CommandActions;
class DesktopAlerts;
class DetailsPane;
class Instrument;
class ElidedLabel;
class Holdings;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTimer;
class QuoteTableModel;
class QuoteTableView;
class RegistryKey;
class SplashWidget;
class Tables;
class Watchlists;
class WebPane;
struct WebPageRequest;

// What fills the window (the ViewSelector): the list, the details, a web page, or none of them.
inline constexpr int kViewNone = -1;
inline constexpr int kViewList = 0;
inline constexpr int kViewDetails = 1;
inline constexpr int kViewWeb = 2;

class MainWindow final : public QMainWindow, public FeedView, public SessionView {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    // Lets the feed and the session show through the blank views again and ends the session's
    // connections (their receive loops joined). The geometry is remembered when the exit sequence
    // hides the window; the list's columns by its view.
    ~MainWindow() override;

    // What is shown: ViewSelector, and ViewMode (-1 nothing yet, 0 My Securities, 9000 + n table
    // n of the TableList).
    int ViewSelector() const { return viewSelector_; }
    int ViewMode() const;

    // The window's parts, for the program's start and the tests.
    Tables& ShownTables() { return *tables_; }
    QuoteTableModel& QuoteModel() { return *model_; }
    QuoteTableView& QuoteView() { return *quoteView_; }
    DetailsPane& Details() { return *details_; }
    WebPane& Web() { return *web_; }
    CommandActions& Commands() { return *commands_; }
    SplashWidget& Splash() { return *splash_; }

    // The status bar's text now: "Connesso a " and the ConnectionInfoText while the feed is live,
    // "Nessun dato da N s" (or "da N min") while it has been silent beyond the watchdog's probe,
    // the reconnection's wait while one is due, "Disconnesso" otherwise.
    QString StatusText() const;

    // The commands, as their actions run them.
    void Login();
    void News();
    void AddSecurity();
    void AlertListPage();
    void MySecurities();
    void Help();
    void ShowTable(int n);  // a table that is not there changes nothing
    void DeleteSelected();
    void Back();
    // "Esporta...": a file dialog for the CSV file, then the list as shown written to it; a box
    // "Impossibile scrivere il file ..." when it can't be.
    void ExportList();
    // "Importa...": a file dialog for a CSV or text file of codes, added to My Securities as a
    // search's results are, then one box naming the lines skipped. A file that can't be read, or
    // is larger than a list of codes can be, is refused with a box and changes nothing.
    void ImportList();

    // The views' switches: the list of the shown table with the menu as it allows, and the details
    // of instrument (nothing when it is not in the shown table), each subscribing in full.
    void ShowTableView();
    void ShowDetailsView(Instrument* instrument);

    // The instrument's menu at globalPos: "Grafico", "Imposta Alert..." and, for a row of the
    // list, "Dettagli", "Elimina" (enabled while My Securities or a watchlist is shown),
    // "Aggiungi a" (AddListMenu) and, in a watchlist, "Sposta su" and "Sposta giù" or, in the
    // details, "Chiudi". Nothing for no instrument or a dismissed menu.
    void ShowInstrumentMenu(Instrument* instrument, const QPoint& globalPos, bool fromDetails);

    // "Eliminare ... dalla tabella "I Miei Titoli"?" (or the watchlist's name) and, on "Sì", the
    // instrument out of the list, its file saved, the list refilled and shown. False on "No" or
    // when it is not in the table.
    bool DeleteFromMySecurities(Instrument* instrument);

    // "Posizione...": the holding dialog of instrument of My Securities and, on OK, the holding
    // saved (an empty quantity removes it); a box "Impossibile salvare le posizioni ..." when the
    // file can't be written (the holding is kept for the run). False when dismissed or no
    // instrument of My Securities.
    bool EditHolding(Instrument* instrument);
    Holdings& ListHoldings() { return *holdings_; }
    // The text of the list's holdings' totals, shown at the right of the status bar
    // ("holdingsTotals") while My Securities with holdings is in front; empty otherwise.
    QString HoldingsTotalsText() const;

    // The web pages.
    void ShowChartPage(const Instrument& instrument);
    void ShowNewsPage();
    void ShowWaitPage(const char* address);
    // The alert dialog for instrument and, on OK, the alert server's SetAlert page.
    int ShowAlertDialog(Instrument* instrument);

    // The local alerts: the dialog of a new one on instrument ("Imposta avviso locale..."), the
    // list of them ("Avvisi locali..."), and the details of the instrument a notification names
    // (from the shown table, else from the first market table that holds it; the window brought
    // forward). A code no table holds is said in the status bar.
    void ShowLocalAlertDialog(Instrument* instrument);
    void ShowLocalAlertsList();
    void ShowDetailsOfCode(const QString& code);
    DesktopAlerts& LocalAlertsOfWindow() { return *localAlerts_; }

    // "Preferenze...": the dialog and, on OK, its choices applied at once; ApplyPreferences puts
    // the saved ones in force (the window's start does too).
    void ShowPreferences();
    void ApplyPreferences();

    // The first start (no access-server file, no remembered login): the splash says what is needed
    // and offers "Login..." and, once SetDemoStart has given a way to start it, the demo; shown
    // while no login runs, until a session is up. StartDemo runs that way (nothing without one).
    void ShowFirstStart();
    void SetDemoStart(std::function<void()> start);
    void StartDemo();

    // The search's answer: the results dialog, and its additions saved and shown.
    void ShowSearchResultsDialog();

    // --- Watchlists beside My Securities (ui/Watchlists, their files ui/WatchlistNames).
    Watchlists& Lists() { return *watchlists_; }
    // The name of the watchlist shown; empty while none is.
    QString ShownWatchlist() const;
    // Shows watchlist k of Lists() (Ctrl+2 ... and its item in "Tabelle"); the first time in a run
    // that its file has lines that can't be shown, a box says so (they stay in the file). A k
    // that is no list changes nothing.
    void ShowWatchlist(int k);
    // "Nuova lista...": the name asked for (a box says what is wrong with one and asks again),
    // the list made and shown. Returns its name; empty when cancelled or it can't be made (a box
    // says so).
    QString NewWatchlist();
    // "Rinomina lista..." of the watchlist shown: its file renamed, its columns kept under the
    // new name. Nothing while no watchlist is shown or when cancelled; a box when it fails.
    void RenameWatchlist();
    // "Elimina lista..." of the watchlist shown: "Eliminare la lista ...?" and, on "Sì", its file
    // deleted and My Securities shown. False on "No", with no watchlist shown, or when the file
    // can't be deleted (a box says so).
    bool DeleteWatchlist();
    // "Aggiungi a": the code=name entries added to list (-1 My Securities, else watchlist k), the
    // list on screen refilled when it is the one; the status bar says what came of it, a box when
    // the file can't be written. Returns how many were added, -1 on failure.
    int AddToWatchlist(int list, const std::vector<std::string>& codeNames);
    // "Sposta su" (-1) and "Sposta giù" (1): instrument one place up or down in the watchlist
    // shown, its file saved, the row kept current. Only while the list shows its own order (no
    // sort by a column); false, nothing moved, otherwise or at either end.
    bool MoveInWatchlist(Instrument* instrument, int delta);

    // Brings the screen in step with the connection: the prices greyed while the session is lost
    // (and until the next quote after it) or silent beyond the watchdog's probe, and the status
    // text. The window's timer runs it five times a second; the session's news too.
    void RefreshLiveState();

    // FeedView.
    void ShowQuoteLine(const char* line, int length) override;
    RowRange VisibleRows() override;
    Instrument* RowInstrument(int row) override;
    Instrument* ShownDetailsInstrument() override;
    bool RowsShownWithDetails() override;
    std::vector<std::string> WatchedCodes() override;
    bool RowsNeedAllValues() override;
    void ShowStartMarker() override;
    void ShowConnectionInfo() override;
    void ShowServerMessage(std::u16string_view text) override;
    void ShowSearchResults() override;

    // SessionView.
    bool FirstTableShown() override;
    void ShowStatus(std::u16string_view text) override;
    void ShowMessage(std::u16string_view text, std::u16string_view caption,
                     MessageKind kind) override;
    bool AskYesNo(std::u16string_view text, std::u16string_view caption) override;
    bool OpenPageInBrowser(const char* address) override;
    void ShowAddressToCopy(std::u16string_view text, std::u16string_view caption,
                           std::u16string_view address) override;
    void ShowLoginStarted() override;
    void ShowLoginEnded() override;
    void ShowBusy(bool busy) override;
    void ShowSessionUp(bool newSession) override;
    void ShowConnectionState() override;
    void CloseWebView() override;
    void HideWindow() override;

protected:
    // The window manager's close button ends the program the orderly way ("Esci").
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A new desktop palette or font draws the status bar's logo again in its colours and size.
    void changeEvent(QEvent* event) override;

private:
    void ConnectCommands();
    void ConnectWatchlists();
    // The "Aggiungi a" submenu of an instrument's menu: My Securities and every watchlist, the
    // list shown greyed, and "Nuova lista..."; chosen, the instrument is added to it (to the new
    // list, shown, once made).
    void AddListMenu(QMenu& menu, const Instrument& instrument);
    // The local alerts' news and wishes reach the window: the subscription, the status bar, the
    // details a notification asks for, the menu's commands.
    void ConnectLocalAlerts();
    // The list (and the details beside it when wide, or in its place when narrow) in front.
    void ShowWorkArea();
    void LayOutWorkArea();
    bool IsWide() const;
    void BringListForward();
    // The steps every web page shares after ViewSelector: "YS-*" when unsubscribe, the details
    // closed, the progress text hidden when hideProgress, the web pane in front with the page's
    // loading text and then its address.
    void ShowPageInWebView(const WebPageRequest& page, bool unsubscribe, bool hideProgress);
    void ShowServerMessages();
    // The wait cursors of the searches sent and not answered go.
    void EndSearchWaits();
    void RefreshStatusBar();
    // The first start's offer shown or hidden as the session stands.
    void RefreshFirstStart();
    // The holdings' totals in step with the list, the holdings and what is in front.
    void RefreshHoldingsTotals();
    // The credentials the login dialog confirmed, written to the settings (RememberPassword, Uid,
    // and Pw when remembered) once that login's session is up; a save that fails says why in the
    // "Impostazioni" box, once, unless the box before the dialog already said the settings file
    // can't be used.
    void SaveLoginCredentials();

    Tables* tables_ = nullptr;
    Watchlists* watchlists_ = nullptr;
    // The name of the watchlist shown while ViewMode is kWatchlistView.
    QString shownList_;
    QuoteTableModel* model_ = nullptr;
    CommandActions* commands_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    SplashWidget* splash_ = nullptr;
    QSplitter* workArea_ = nullptr;
    QuoteTableView* quoteView_ = nullptr;
    DetailsPane* details_ = nullptr;
    WebPane* web_ = nullptr;
    ElidedLabel* statusText_ = nullptr;
    QLabel* statusLogo_ = nullptr;
    QTimer* liveTimer_ = nullptr;
    DesktopAlerts* localAlerts_ = nullptr;
    Holdings* holdings_ = nullptr;
    QLabel* holdingsTotals_ = nullptr;

    int viewSelector_ = kViewList;
    SearchSettings searchSettings_;
    AlertSettings alertSettings_;
    // The server's messages not shown yet, oldest first, and whether a box shows one now.
    std::deque<QString> pendingMessages_;
    bool messageShowing_ = false;
    // Messages were dropped since the queue last emptied (said once in the log).
    bool messagesDropped_ = false;
    // A results dialog is open; another answer came meanwhile and waits for it to close.
    bool resultsShowing_ = false;
    bool resultsPending_ = false;
    // The prices shown are stale; when the last quote line came (none before the first); a session
    // was lost since it.
    bool stale_ = false;
    std::optional<std::uint32_t> lastQuoteTick_;
    bool lostSinceQuote_ = false;
    // The wait cursor of a login or reconnection, and those of the searches sent and not answered.
    bool busy_ = false;
    int searchCursors_ = 0;
    // A subscription of the rows and the details beside them waits for the loop to come round.
    bool previewSubscribePending_ = false;
    // The first start's offer is due until a session is up; how the demo starts (none: no button).
    bool firstStart_ = false;
    std::function<void()> demoStart_;
    // The login dialog was confirmed: its credentials are stored when that login's session is up.
    bool credentialsToSave_ = false;
};
