// The main window: its parts, the commands, the switches between the views, and the window's
// side of the feed and the session.
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "feed/DataLink.h"
#include "feed/FeedDispatcher.h"
#include "feed/Subscriptions.h"
#include "net/TcpConnection.h"
#include "platform/CodePage.h"
#include "platform/Documents.h"
#include "platform/Log.h"
#include "platform/TickCount.h"
#include "session/DataSession.h"
#include "session/ExitSequence.h"
#include "session/LoginSequence.h"
#include "session/Preferences.h"
#include "session/ReconnectSchedule.h"
#include "session/SessionCommands.h"
#include "session/SettingsStore.h"
#include "ui/AddressBox.h"
#include "ui/AlertDialog.h"
#include "ui/CommandActions.h"
#include "ui/DesktopAlerts.h"
#include "ui/DetailsPane.h"
#include "ui/ElidedLabel.h"
#include "ui/HeaderState.h"
#include "ui/HoldingDialog.h"
#include "ui/Holdings.h"
#include "ui/ListImport.h"
#include "ui/LocalAlertsDialog.h"
#include "ui/LoginDialog.h"
#include "ui/MessageBoxes.h"
#include "ui/Pictures.h"
#include "ui/PreferencesDialog.h"
#include "ui/QtText.h"
#include "ui/QuoteDelegate.h"
#include "ui/QuoteTableModel.h"
#include "ui/QuoteTableView.h"
#include "ui/SearchDialog.h"
#include "ui/SearchResultsDialog.h"
#include "ui/SplashWidget.h"
#include "ui/Tables.h"
#include "ui/WatchlistNameDialog.h"
#include "ui/WatchlistNames.h"
#include "ui/Watchlists.h"
#include "ui/WebPages.h"
#include "ui/WebPane.h"
#include "ui/WindowGeometry.h"

namespace {

// How often the stale prices and the status text are brought in step with the clock.
constexpr int kLiveRefreshMs = 200;
// The server's messages waiting for their box beyond the one shown; more are dropped.
constexpr std::size_t kMaxPendingMessages = 100;
// How long a local alert's news stays in the status bar.
constexpr int kAlertNewsMs = 20000;
// A window this many average characters wide shows the details beside the list.
constexpr int kWideCharacters = 100;

QMessageBox::Icon IconOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::kInformation:
            return QMessageBox::Information;
        case MessageKind::kWarning:
            return QMessageBox::Warning;
        case MessageKind::kError:
            return QMessageBox::Critical;
        case MessageKind::kQuestion:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Lirnato"));
    setMinimumSize(kMinimumWindowWidth, kMinimumWindowHeight);

    tables_ = new Tables(this);
    watchlists_ = new Watchlists(this);
    model_ = new QuoteTableModel(*tables_, this);
    // Every refill of the list starts the watchdog's period afresh.
    model_->SetRefillHook([] { RestartWatchdogTimer(); });
    commands_ = new CommandActions(menuBar(), this);

    stack_ = new QStackedWidget(this);
    splash_ = new SplashWidget(stack_);
    splash_->SetProgressText(FromUtf16(VersionText));
    splash_->ShowProgress(true);
    workArea_ = new QSplitter(Qt::Horizontal, stack_);
    workArea_->setChildrenCollapsible(false);
    quoteView_ = new QuoteTableView(*model_, workArea_);
    details_ = new DetailsPane(workArea_);
    details_->hide();
    workArea_->addWidget(quoteView_);
    workArea_->addWidget(details_);
    workArea_->setStretchFactor(0, 3);
    workArea_->setStretchFactor(1, 2);
    web_ = new WebPane(stack_);
    stack_->addWidget(splash_);
    stack_->addWidget(workArea_);
    stack_->addWidget(web_);
    stack_->setCurrentWidget(splash_);
    setCentralWidget(stack_);

    statusText_ = new ElidedLabel(statusBar());
    statusText_->setObjectName(QStringLiteral("statusText"));
    statusLogo_ = new QLabel(statusBar());
    statusLogo_->setObjectName(QStringLiteral("statusLogo"));
    statusBar()->addWidget(statusText_, 1);
    // The holdings of My Securities, beside its file; their totals in the status bar's permanent
    // part, where a desktop user looks for the sum of what a list shows: no passing message
    // covers it, and it stays in view when the details take the list's place.
    holdings_ = new Holdings(this);
    holdings_->Load(kMySecuritiesFile);
    holdingsTotals_ = new QLabel(statusBar());
    holdingsTotals_->setObjectName(QStringLiteral("holdingsTotals"));
    holdingsTotals_->setTextFormat(Qt::PlainText);
    holdingsTotals_->setToolTip(QStringLiteral("Totali delle posizioni di \"I Miei Titoli\""));
    holdingsTotals_->hide();
    statusBar()->addPermanentWidget(holdingsTotals_);
    statusBar()->addPermanentWidget(statusLogo_);
    statusBar()->setSizeGripEnabled(true);
    RefreshStatusBar();

    liveTimer_ = new QTimer(this);
    connect(liveTimer_, &QTimer::timeout, this, &MainWindow::RefreshLiveState);
    liveTimer_->start(kLiveRefreshMs);

    ConnectLocalAlerts();
    ConnectCommands();
    connect(splash_, &SplashWidget::LoginChosen, this, &MainWindow::Login);
    connect(splash_, &SplashWidget::DemoChosen, this, &MainWindow::StartDemo);
    connect(splash_, &SplashWidget::CancelChosen, this, [] { CancelLogin(); });
    ConnectWatchlists();
    SetFeedView(this);
    SetSessionView(this);
    // A failure of the socket layer is said in a box over whichever window is active.
    SetSocketErrorBox([](std::u16string_view text, std::u16string_view caption) {
        ShowMessageBox(QApplication::activeWindow(), FromUtf16(text), FromUtf16(caption),
                       QMessageBox::Critical);
    });
    // The connections live as long as the window; none is connected yet.
    CreateDataConnections();
}

MainWindow::~MainWindow() {
    // The children go after this destructor; what they say meanwhile (the table releasing its
    // Instruments, a view's current row) must not reach a window that is no longer one.
    for (QObject* part : findChildren<QObject*>()) {
        disconnect(part, nullptr, this, nullptr);
    }
    // The receive loop hands its data to this window's views: it is stopped and joined first.
    TearDownSession();
    SetSocketErrorBox(nullptr);
    SetFeedView(nullptr);
    SetSessionView(nullptr);
}

int MainWindow::ViewMode() const {
    return tables_->ViewMode();
}

void MainWindow::ConnectCommands() {
    CommandActions& c = *commands_;
    connect(c.login, &QAction::triggered, this, &MainWindow::Login);
    connect(c.mySecurities, &QAction::triggered, this, &MainWindow::MySecurities);
    connect(c.addSecurity, &QAction::triggered, this, &MainWindow::AddSecurity);
    connect(c.news, &QAction::triggered, this, &MainWindow::News);
    connect(c.alertList, &QAction::triggered, this, &MainWindow::AlertListPage);
    connect(c.help, &QAction::triggered, this, &MainWindow::Help);
    connect(c.exit, &QAction::triggered, this, [] { ExitSequence(); });
    connect(c.deleteSelected, &QAction::triggered, this, &MainWindow::DeleteSelected);
    connect(c.back, &QAction::triggered, this, &MainWindow::Back);
    connect(&c, &CommandActions::TableChosen, this, &MainWindow::ShowTable);
    connect(c.exportList, &QAction::triggered, this, &MainWindow::ExportList);
    connect(model_, &QuoteTableModel::Refilled, c.exportList,
            [&c] { c.exportList->setEnabled(true); });
    connect(c.importList, &QAction::triggered, this, &MainWindow::ImportList);
    connect(model_, &QuoteTableModel::Refilled, c.importList,
            [&c] { c.importList->setEnabled(true); });

    connect(quoteView_, &QuoteTableView::InstrumentMenuRequested, this,
            [this](Instrument* instrument, const QPoint& at) {
                ShowInstrumentMenu(instrument, at, false);
            });
    // Beside the list, following its row, the details offer what the row offers; asked for with
    // "Dettagli" they offer "Chiudi".
    connect(details_, &DetailsPane::InstrumentMenuRequested, this, [this](const QPoint& at) {
        ShowInstrumentMenu(details_->Shown(), at, viewSelector_ == kViewDetails);
    });
    // Rows that come into view (a scroll, a larger window, a sort) are asked for at once.
    connect(quoteView_, &QuoteTableView::VisibleRowsChanged, this, [] { Subscribe(false); });
    // A column chosen may need the values only the details' subscription brings.
    connect(quoteView_, &QuoteTableView::ColumnsChanged, this, [] { Subscribe(false); });
    // The details beside the list follow its current row.
    connect(quoteView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MainWindow::LayOutWorkArea);
    // A new table starts at its first row, so that a wide window shows its details at once.
    connect(model_, &QuoteTableModel::Refilled, this, [this] {
        if (!quoteView_->currentIndex().isValid() && quoteView_->model()->rowCount() > 0) {
            quoteView_->setCurrentIndex(quoteView_->model()->index(0, 0));
        }
        LayOutWorkArea();
    });
    // The shown table lets its Instruments go: nothing on screen keeps pointing to them.
    connect(tables_, &Tables::TableAboutToChange, this,
            [this] { details_->ShowInstrument(nullptr); });

    // Holdings: the columns and totals of My Securities' holdings, following the quotes; a file
    // with lines it could not read says so once, when the list first shows.
    connect(model_, &QuoteTableModel::Refilled, this, [this] {
        model_->SetHoldings(ViewMode() == kMySecuritiesView ? holdings_ : nullptr);
        RefreshHoldingsTotals();
        const QString report =
            ViewMode() == kMySecuritiesView ? holdings_->TakeReport() : QString();
        if (!report.isEmpty()) {
            QMetaObject::invokeMethod(
                this,
                [this, report] {
                    ShowMessageBox(this, report, QStringLiteral("I Miei Titoli"),
                                   QMessageBox::Warning);
                },
                Qt::QueuedConnection);
        }
    });
    connect(model_, &QAbstractItemModel::dataChanged, this, &MainWindow::RefreshHoldingsTotals);
    connect(holdings_, &Holdings::Changed, this, &MainWindow::RefreshHoldingsTotals);
    connect(stack_, &QStackedWidget::currentChanged, this, &MainWindow::RefreshHoldingsTotals);
}

// --- Holdings.

bool MainWindow::EditHolding(Instrument* instrument) {
    if (instrument == nullptr || instrument->Code() == nullptr || ViewMode() != kMySecuritiesView) {
        return false;
    }
    const std::string code = instrument->Code();
    HoldingDialog dialog(code, FromCodePage(instrument->DisplayName()), holdings_->Find(code),
                         this);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    const std::optional<Holding> holding = dialog.Result();
    const bool saved = holding ? holdings_->Set(*holding) : holdings_->Remove(code);
    if (!saved) {
        ShowMessageBox(this,
                       QStringLiteral("Impossibile salvare le posizioni nel file \"%1\".")
                           .arg(QString::fromStdString(holdings_->Path().string())),
                       QStringLiteral("I Miei Titoli"), QMessageBox::Warning);
    }
    return true;
}

QString MainWindow::HoldingsTotalsText() const {
    if (ViewMode() != kMySecuritiesView || holdings_->IsEmpty()) {
        return {};
    }
    const HoldingTotals totals = model_->Totals();
    auto number = [](const std::optional<double>& value, std::uint16_t flags) {
        return value ? FromUtf16(FormatNumber(*value, flags, 2)) : QStringLiteral("---");
    };
    const std::uint16_t signed_ = kShowZero | kShowPlus;
    QString text = QStringLiteral("Valore di mercato ") + number(totals.marketValue, kShowZero) +
                   QStringLiteral("   Utile/Perdita ") + number(totals.profit, signed_);
    if (totals.profitPercent) {
        text += QStringLiteral(" (") + number(totals.profitPercent, signed_) + QStringLiteral("%)");
    }
    text += QStringLiteral("   Var. giorno ") + number(totals.dayChange, signed_);
    return text;
}

void MainWindow::RefreshHoldingsTotals() {
    const QString text = stack_->currentWidget() == workArea_ ? HoldingsTotalsText() : QString();
    if (holdingsTotals_->text() != text) {
        holdingsTotals_->setText(text);
    }
    holdingsTotals_->setVisible(!text.isEmpty());
}

// --- Layout.

bool MainWindow::IsWide() const {
    return workArea_->width() >= kWideCharacters * QFontMetrics(font()).averageCharWidth();
}

void MainWindow::LayOutWorkArea() {
    const bool wide = IsWide();
    if (viewSelector_ == kViewDetails) {
        // The details asked for: beside the list when there is room, else in its place.
        details_->setVisible(details_->Shown() != nullptr);
        quoteView_->setVisible(details_->Shown() == nullptr || wide);
        return;
    }
    // The list is what is shown; a wide window has room beside it for the details of its current
    // row, which follow the row as the user moves.
    Instrument* preview = wide && stack_->currentWidget() == workArea_
                              ? quoteView_->RowInstrument(quoteView_->currentIndex().row())
                              : nullptr;
    if (details_->Shown() != preview) {
        QWidget* focused = QApplication::focusWidget();
        details_->ShowInstrument(preview);
        // The details only follow: the keyboard stays where it was, or goes to the list.
        if (focused == nullptr || focused == details_ || details_->isAncestorOf(focused)) {
            quoteView_->setFocus();
        } else {
            focused->setFocus();
        }
        // Once the loop comes round: a view change that subscribes in full meanwhile leaves it
        // nothing to send.
        if (!previewSubscribePending_) {
            previewSubscribePending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    previewSubscribePending_ = false;
                    Subscribe(false);
                },
                Qt::QueuedConnection);
        }
    }
    details_->setVisible(preview != nullptr);
    quoteView_->setVisible(true);
}

void MainWindow::ShowWorkArea() {
    stack_->setCurrentWidget(workArea_);
    LayOutWorkArea();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayOutWorkArea();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (statusLogo_ != nullptr &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)) {
        statusLogo_->setPixmap(QPixmap());
        RefreshStatusBar();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The exit sequence hides the window and ends the loop; the window goes after it.
    event->ignore();
    ExitSequence();
}

// --- The status bar and the stale prices.

QString MainWindow::StatusText() const {
    if (IsConnected) {
        const std::uint32_t silence = platform::GetTickCount() - LastFeedTick.load();
        if (silence > kSilenceProbeMs) {
            return silence < 120'000
                       ? QStringLiteral("Nessun dato da %1 s").arg(silence / 1000)
                       : QStringLiteral("Nessun dato da %1 min").arg(silence / 60'000);
        }
        return QStringLiteral("Connesso a ") + FromCodePage(ConnectionInfoText);
    }
    if (ReconnectWaiting) {
        return FromUtf16(ReconnectWaitText());
    }
    return QStringLiteral("Disconnesso");
}

void MainWindow::RefreshStatusBar() {
    // Before the first table or session the splash says what there is to say.
    const bool strip = ViewMode() != -1 || IsConnected;
    const QString text = strip ? StatusText() : QString();
    statusText_->SetFullText(text);
    if (strip && statusLogo_->pixmap().isNull()) {
        statusLogo_->setPixmap(LogoPixmap(LogoSize(statusLogo_->fontMetrics().height()),
                                          statusLogo_->devicePixelRatioF(), palette()));
    }
    statusLogo_->setVisible(strip);
    // While the splash is up, a reconnection's wait shows under it.
    if (!strip && ReconnectWaiting) {
        splash_->SetProgressText(FromUtf16(ReconnectWaitText()));
        splash_->ShowProgress(true);
    }
}

void MainWindow::RefreshLiveState() {
    if (!IsConnected) {
        lostSinceQuote_ = true;
    }
    const std::uint32_t silence = platform::GetTickCount() - LastFeedTick.load();
    const bool stale = ViewMode() != -1 && (lostSinceQuote_ || silence > kSilenceProbeMs);
    if (stale != stale_) {
        stale_ = stale;
        model_->SetStale(stale);
        details_->SetStale(stale, lastQuoteTick_);
    }
    RefreshStatusBar();
}

// --- The views.

void MainWindow::BringListForward() {
    viewSelector_ = kViewList;
    details_->ShowInstrument(nullptr);
    ShowWorkArea();
    quoteView_->setFocus();
}

void MainWindow::ShowTableView() {
    BringListForward();
    commands_->news->setEnabled(true);
    commands_->alertList->setEnabled(true);
    if (ViewMode() == 0) {
        commands_->ApplyPatternB();
    } else {
        commands_->ApplyPatternA();
        if (ViewMode() >= kTableViewBase) {
            commands_->EnableTable(ViewMode() - kTableViewBase, false);
        }
        if (ViewMode() == kWatchlistView) {
            commands_->EnableWatchlist(watchlists_->IndexOf(shownList_), false);
            commands_->renameList->setEnabled(true);
            commands_->deleteList->setEnabled(true);
        }
    }
    Subscribe(true);
}

void MainWindow::ShowDetailsView(Instrument* instrument) {
    // Posted from the menu: the table may have changed meanwhile.
    if (instrument == nullptr || tables_->CurrentTable().FindObject(instrument) < 0) {
        return;
    }
    viewSelector_ = kViewDetails;
    commands_->alertList->setEnabled(true);
    commands_->ApplyPatternA();
    details_->ShowInstrument(instrument);
    ShowWorkArea();
    Subscribe(true);
}

void MainWindow::ShowTable(int n) {
    if (!tables_->SelectTable(n)) {
        return;
    }
    const char* name = TableList.KeyAt(n);
    model_->Refill(name != nullptr ? name : "");
    BringListForward();
    commands_->news->setEnabled(true);
    commands_->alertList->setEnabled(true);
    commands_->ApplyPatternA();
    commands_->EnableTable(n, false);
    Subscribe(true);
}

void MainWindow::Back() {
    if (stack_->currentWidget() != web_ && viewSelector_ != kViewDetails) {
        return;
    }
    // Before the first table (the help read before any login) the way back is to the splash, and
    // the menu stays as it started.
    if (ViewMode() == -1) {
        viewSelector_ = kViewList;
        web_->Clear();
        stack_->setCurrentWidget(splash_);
        return;
    }
    ShowTableView();
}

// --- The commands.

void MainWindow::Login() {
    // A login or reconnection runs (its waits keep the window answering): its end decides.
    if (SessionBusy) {
        return;
    }
    if (viewSelector_ == kViewWeb) {
        viewSelector_ = kViewNone;
        web_->Clear();
        stack_->setCurrentWidget(splash_);
        splash_->ShowProgress(false);
    }
    // The dialog fills the session's credentials: a live session keeps its own until a login
    // with the new ones has replaced it.
    if (IsConnected) {
        KeepSessionValues();
    }
    RegistryKey key;
    LoadCredentials(key);
    if (!key.IsOpen()) {
        // The dialog opens empty and nothing will be kept: the user is told why.
        const std::u16string problem = SettingsFileProblemText();
        if (!problem.empty()) {
            ShowMessageBox(this, FromUtf16(problem), QStringLiteral("Impostazioni"),
                           QMessageBox::Warning);
        }
    }
    // --auto-login confirms the first dialog unseen when it would open filled in.
    bool confirmed = TakeAcceptRememberedLogin();
    if (!confirmed) {
        std::u16string password = platform::MultiByteToWide(Password);
        LoginDialog dialog(platform::MultiByteToWide(UserName), password, RememberPassword, this);
        std::fill(password.begin(), password.end(), u'\0');
        if (dialog.exec() == QDialog::Accepted) {
            TakeTypedCredentials(dialog.User(), dialog.Password(), dialog.Remember());
            confirmed = true;
        }
        dialog.WipePassword();
    }
    if (confirmed) {
        // Kept only once a login with them succeeds: a typo must not replace what is stored.
        credentialsToSave_ = true;
        PostLogin();
    } else {
        RestoreSessionValues();
    }
}

// --- The first start.

void MainWindow::ShowFirstStart() {
    firstStart_ = true;
    RefreshFirstStart();
}

void MainWindow::SetDemoStart(std::function<void()> start) {
    demoStart_ = std::move(start);
    RefreshFirstStart();
}

void MainWindow::StartDemo() {
    if (demoStart_ && !SessionBusy) {
        demoStart_();
    }
}

void MainWindow::RefreshFirstStart() {
    splash_->ShowFirstStart(firstStart_ && !IsConnected && ViewMode() == -1,
                            static_cast<bool>(demoStart_));
}

// --- The confirmed credentials, stored once a login with them has succeeded.

void MainWindow::SaveLoginCredentials() {
    credentialsToSave_ = false;
    RegistryKey key;
    key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath);
    // A key that could not be opened was said before the dialog when the file itself is at fault.
    const bool toldBefore = !key.IsOpen() && !SettingsFileProblemText().empty();
    std::u16string why;
    if (!SaveCredentials(key, &why) && !toldBefore) {
        // Said once the session's start is over: a box's own loop must not run inside it.
        QMetaObject::invokeMethod(
            this,
            [this, why] {
                ShowMessageBox(this, FromUtf16(why), FromUtf16(kSettingsCaption),
                               QMessageBox::Warning);
            },
            Qt::QueuedConnection);
    }
}

void MainWindow::News() {
    if (!IsConnected) {
        ShowMessageBox(this, QStringLiteral("Occorre prima effettuare il login."),
                       QStringLiteral("Informazioni"), QMessageBox::Information);
        return;
    }
    QMetaObject::invokeMethod(this, &MainWindow::ShowNewsPage, Qt::QueuedConnection);
}

void MainWindow::AddSecurity() {
    if (!IsConnected) {
        return;
    }
    SearchDialog dialog(searchSettings_, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const std::string request = BuildSearchRequest(searchSettings_, ExchangeList);
    if (request.empty()) {
        return;
    }
    // Until the answer's end shows the results.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++searchCursors_;
    SendCommand(request.c_str());
}

void MainWindow::AlertListPage() {
    viewSelector_ = kViewWeb;
    ShowPageInWebView(AlertListPageRequest(AlertHost.Value(), Ticket), true, false);
    commands_->news->setEnabled(true);
    commands_->alertList->setEnabled(false);
    commands_->ApplyPatternA();
}

void MainWindow::MySecurities() {
    if (ViewMode() != 0) {
        tables_->LoadMySecurities();
        model_->Refill(kMySecuritiesTitle);
    }
    QMetaObject::invokeMethod(this, &MainWindow::ShowTableView, Qt::QueuedConnection);
}

void MainWindow::Help() {
    // With a session up the quotes stop while the help is read; before any login the menu stays
    // as it is and nothing reaches a server.
    if (IsConnected) {
        UnsubscribeAll();
        commands_->news->setEnabled(true);
        commands_->alertList->setEnabled(true);
        commands_->ApplyPatternA();
    }
    ShowWaitPage(HelpUrl);
}

void MainWindow::DeleteSelected() {
    if ((ViewMode() != kMySecuritiesView && ViewMode() != kWatchlistView) ||
        viewSelector_ != kViewList || stack_->currentWidget() != workArea_) {
        return;
    }
    if (Instrument* instrument = quoteView_->SelectedInstrument()) {
        DeleteFromMySecurities(instrument);
    }
}

void MainWindow::ShowInstrumentMenu(Instrument* instrument, const QPoint& globalPos,
                                    bool fromDetails) {
    if (instrument == nullptr) {
        return;
    }
    QMenu menu(this);
    QAction* chart = menu.addAction(QStringLiteral("&Grafico"));
    QAction* alert = menu.addAction(QStringLiteral("Imposta &Alert..."));
    QAction* localAlert = menu.addAction(QStringLiteral("Imposta avviso &locale..."));
    QAction* details = nullptr;
    QAction* close = nullptr;
    QAction* remove = nullptr;
    QAction* up = nullptr;
    QAction* down = nullptr;
    if (fromDetails) {
        close = menu.addAction(QStringLiteral("&Chiudi"));
    } else {
        details = menu.addAction(QStringLiteral("&Dettagli"));
        remove = menu.addAction(QStringLiteral("&Elimina"));
        // From My Securities or a watchlist; a market table is the feed's.
        remove->setEnabled(ViewMode() == kMySecuritiesView || ViewMode() == kWatchlistView);
        AddListMenu(menu, *instrument);
        if (ViewMode() == kWatchlistView) {
            const int at = tables_->CurrentTable().FindObject(instrument);
            const bool ownOrder = quoteView_->Sort().column < 0;
            up = menu.addAction(QStringLiteral("Sposta &su"));
            up->setEnabled(ownOrder && at > 0);
            down = menu.addAction(QString::fromUtf16(u"Sposta gi\u00f9"));
            down->setEnabled(ownOrder && at >= 0 && at + 1 < tables_->CurrentTable().Count());
        }
    }
    // A holding belongs to My Securities: greyed elsewhere, as "Elimina" is.
    QAction* holding = nullptr;
    if (!fromDetails) {
        holding = menu.addAction(QStringLiteral("&Posizione..."));
        holding->setEnabled(ViewMode() == kMySecuritiesView);
    }
    // The menu runs a loop of its own: what was posted meanwhile (a search's additions, a table)
    // may release the table's Instruments, this one among them, and another may take its place.
    bool released = false;
    const QMetaObject::Connection watch =
        connect(tables_, &Tables::TableAboutToChange, this, [&released] { released = true; });
    QAction* chosen = menu.exec(globalPos);
    disconnect(watch);
    if (chosen == nullptr || released) {
        return;
    }
    if (chosen == chart) {
        ShowChartPage(*instrument);
    } else if (chosen == alert) {
        ShowAlertDialog(instrument);
    } else if (chosen == localAlert) {
        ShowLocalAlertDialog(instrument);
    } else if (chosen == details) {
        QMetaObject::invokeMethod(
            this, [this, instrument] { ShowDetailsView(instrument); }, Qt::QueuedConnection);
    } else if (chosen == close) {
        QMetaObject::invokeMethod(this, &MainWindow::ShowTableView, Qt::QueuedConnection);
    } else if (chosen == remove) {
        DeleteFromMySecurities(instrument);
    } else if (chosen != nullptr && chosen == holding) {
        EditHolding(instrument);
    } else if (chosen != nullptr && (chosen == up || chosen == down)) {
        MoveInWatchlist(instrument, chosen == up ? -1 : 1);
    }
}

bool MainWindow::DeleteFromMySecurities(Instrument* instrument) {
    if (instrument == nullptr) {
        return false;
    }
    const QString title =
        ViewMode() == kWatchlistView ? shownList_ : QStringLiteral("I Miei Titoli");
    const QString text = QStringLiteral("Eliminare \"") + FromCodePage(instrument->DisplayName()) +
                         QStringLiteral("\" dalla tabella \"") + title + QStringLiteral("\"?");
    if (!::AskYesNo(this, text, QStringLiteral("Confermare"))) {
        return false;
    }
    if (!tables_->Remove(instrument)) {
        return false;
    }
    model_->Refill(ViewMode() == kWatchlistView ? ToCodePage(shownList_)
                                                : std::string(kMySecuritiesTitle));
    QMetaObject::invokeMethod(this, &MainWindow::ShowTableView, Qt::QueuedConnection);
    return true;
}

// --- Web pages.

void MainWindow::ShowPageInWebView(const WebPageRequest& page, bool unsubscribe,
                                   bool hideProgress) {
    if (unsubscribe) {
        UnsubscribeAll();
    }
    details_->ShowInstrument(nullptr);
    if (hideProgress) {
        splash_->ShowProgress(false);
    }
    stack_->setCurrentWidget(web_);
    web_->ShowPage(page);
    web_->setFocus();
}

void MainWindow::ShowChartPage(const Instrument& instrument) {
    viewSelector_ = kViewWeb;
    ShowPageInWebView(
        ChartPageRequest(ChartUrlTemplate, instrument.WebCode(), instrument.DisplayName()), true,
        false);
    commands_->news->setEnabled(true);
    commands_->alertList->setEnabled(true);
    commands_->ApplyPatternA();
}

void MainWindow::ShowNewsPage() {
    viewSelector_ = kViewWeb;
    ShowPageInWebView(NewsPageRequest(NewsUrl), true, false);
    commands_->news->setEnabled(false);
    commands_->alertList->setEnabled(true);
    commands_->ApplyPatternA();
}

void MainWindow::ShowWaitPage(const char* address) {
    viewSelector_ = kViewWeb;
    ShowPageInWebView(WaitPageRequest(address), false, true);
}

int MainWindow::ShowAlertDialog(Instrument* instrument) {
    if (instrument == nullptr) {
        return QDialog::Rejected;
    }
    AlertDialog dialog(alertSettings_, *instrument, this);
    if (dialog.exec() != QDialog::Accepted) {
        return QDialog::Rejected;
    }
    // The page leaves ViewSelector as it was. What it needs of the instrument was taken when the
    // dialog opened: the feed may have released the instrument meanwhile.
    const std::u16string& webCode = dialog.WebCode();
    const std::u16string& name = dialog.InstrumentName();
    const std::u16string ticket = WideText(Ticket);
    const std::string host = AlertHost.Value();
    SetAlertRequest request;
    request.host = host;
    request.webCode = webCode;
    request.name = name;
    request.ticket = ticket;
    request.condition = alertSettings_.condition;
    request.lower = alertSettings_.lower;
    request.upper = alertSettings_.upper;
    request.bySms = alertSettings_.bySms;
    request.recipient = alertSettings_.recipient;
    const std::optional<std::u16string> address = SetAlertAddress(request);
    WebPageRequest page;
    page.loadingHtml = std::u16string(address ? kSetAlertLoadingText : kAddressTooLongText);
    page.address = address;
    page.flags = kWebPageFlags;
    ShowPageInWebView(page, true, false);
    commands_->news->setEnabled(true);
    commands_->alertList->setEnabled(false);
    commands_->ApplyPatternA();
    return QDialog::Accepted;
}

// --- The search's answer.

void MainWindow::ShowSearchResultsDialog() {
    // Every search waiting for its answer is answered now.
    EndSearchWaits();
    // One results dialog at a time: an answer that comes while one is open shows after it, the
    // newest of them (the feed keeps only the last answer).
    if (resultsShowing_) {
        resultsPending_ = true;
        return;
    }
    resultsShowing_ = true;
    SearchResultsDialog dialog(
        SearchResults,
        [this](const std::vector<std::string>& ticked) {
            return tables_->AddSearchResults(ticked);
        },
        this);
    // A result's menu adds it to any list ("Aggiungi a").
    std::vector<QString> lists{QStringLiteral("I Miei Titoli")};
    lists.insert(lists.end(), watchlists_->Names().begin(), watchlists_->Names().end());
    dialog.SetLists(lists, [this](int list, const std::vector<std::string>& items) {
        std::vector<std::string> codeNames;
        for (const std::string& item : items) {
            std::string_view codeName;
            std::string_view code;
            if (SplitSearchResult(item, &codeName, &code)) {
                codeNames.emplace_back(codeName);
            }
        }
        return AddToWatchlist(list - 1, codeNames);
    });
    const bool added = dialog.exec() == QDialog::Accepted;
    resultsShowing_ = false;
    if (resultsPending_) {
        resultsPending_ = false;
        QMetaObject::invokeMethod(this, &MainWindow::ShowSearchResultsDialog, Qt::QueuedConnection);
    }
    if (!added) {
        return;
    }
    tables_->SortByName();
    tables_->SaveMySecurities();
    model_->Refill(kMySecuritiesTitle);
    QMetaObject::invokeMethod(this, &MainWindow::ShowTableView, Qt::QueuedConnection);
}

// --- The server's messages.

void MainWindow::ShowServerMessages() {
    // One box at a time: the messages that arrive while it is open follow it.
    if (messageShowing_) {
        return;
    }
    messageShowing_ = true;
    while (!pendingMessages_.empty()) {
        const QString text = std::move(pendingMessages_.front());
        pendingMessages_.pop_front();
        // No owner: the box stays up whatever the window shows meanwhile.
        ShowMessageBox(nullptr, text, QStringLiteral("Attenzione !"), QMessageBox::Warning);
    }
    messageShowing_ = false;
    messagesDropped_ = false;
}

// --- FeedView.

void MainWindow::ShowQuoteLine(const char* line, int length) {
    model_->ApplyQuoteLine(line, length, details_);
    localAlerts_->ApplyQuoteLine(line, length);
    lastQuoteTick_ = platform::GetTickCount();
    lostSinceQuote_ = false;
    if (stale_) {
        RefreshLiveState();  // live again at the first quote
    }
}

std::vector<std::string> MainWindow::WatchedCodes() {
    return localAlerts_->WatchedCodes();
}

RowRange MainWindow::VisibleRows() {
    return quoteView_->VisibleRows();
}

Instrument* MainWindow::RowInstrument(int row) {
    return quoteView_->RowInstrument(row);
}

Instrument* MainWindow::ShownDetailsInstrument() {
    return details_->Shown();
}

bool MainWindow::RowsShownWithDetails() {
    return stack_->currentWidget() == workArea_ && quoteView_->isVisible() && details_->isVisible();
}

bool MainWindow::RowsNeedAllValues() {
    return quoteView_->NeedsAllValues();
}

void MainWindow::ShowStartMarker() {
    if (ViewMode() != -1) {
        return;
    }
    std::vector<QString> names;
    for (int i = 0; i < TableList.Count(); ++i) {
        names.push_back(FromCodePage(TableList.KeyAt(i)));
    }
    commands_->AppendTables(names);
    watchlists_->Scan();
    commands_->tablesMenu->setEnabled(true);
    viewSelector_ = kViewList;
    tables_->LoadMySecurities();
    model_->Refill(kMySecuritiesTitle);
    ShowWorkArea();
    RefreshStatusBar();
}

void MainWindow::ShowConnectionInfo() {
    RefreshStatusBar();
}

void MainWindow::ShowServerMessage(std::u16string_view text) {
    // Nobody reads a thousand boxes: a flood beyond what a person could is dropped, said once.
    if (pendingMessages_.size() >= kMaxPendingMessages) {
        if (!messagesDropped_) {
            messagesDropped_ = true;
            platform::Log(platform::LogLevel::Warning,
                          "server messages: too many waiting to be shown; the rest is dropped");
        }
        return;
    }
    pendingMessages_.push_back(FromUtf16(text));
    // Shown once the feed's handling has returned, so that quotes go on arriving meanwhile.
    QMetaObject::invokeMethod(this, &MainWindow::ShowServerMessages, Qt::QueuedConnection);
}

void MainWindow::ShowSearchResults() {
    ShowSearchResultsDialog();
}

// --- SessionView.

bool MainWindow::FirstTableShown() {
    return ViewMode() != -1;
}

void MainWindow::ShowStatus(std::u16string_view text) {
    splash_->SetProgressText(FromUtf16(text));
    splash_->ShowProgress(true);
}

void MainWindow::ShowMessage(std::u16string_view text, std::u16string_view caption,
                             MessageKind kind) {
    splash_->ShowProgress(false);
    ShowMessageBox(this, FromUtf16(text), FromUtf16(caption), IconOf(kind));
}

bool MainWindow::AskYesNo(std::u16string_view text, std::u16string_view caption) {
    splash_->ShowProgress(false);
    return ::AskYesNo(this, FromUtf16(text), FromUtf16(caption));
}

bool MainWindow::OpenPageInBrowser(const char* address) {
    return OpenInBrowser(address);
}

void MainWindow::ShowAddressToCopy(std::u16string_view text, std::u16string_view caption,
                                   std::u16string_view address) {
    splash_->ShowProgress(false);
    ShowAddressBox(this, FromUtf16(text), FromUtf16(caption), FromUtf16(address));
}

void MainWindow::ShowLoginStarted() {
    stack_->setCurrentWidget(splash_);
    // What the login does, from its first step (not the last login's last text), with the busy
    // bar and "Annulla"; Esc is the button's while the way back has nothing to go back to.
    splash_->SetProgressText(QStringLiteral("Login in corso..."));
    splash_->ShowProgress(true);
    splash_->ShowFirstStart(false, false);
    splash_->ShowLoginRunning(true);
    commands_->back->setEnabled(false);
}

void MainWindow::ShowLoginEnded() {
    splash_->ShowProgress(false);
    splash_->ShowLoginRunning(false);
    commands_->back->setEnabled(true);
    RefreshFirstStart();
    // A login that failed beside the live session: the page "Login..." put away gives way to the
    // session's list, not to the splash.
    if (IsConnected && stack_->currentWidget() == splash_ && ViewMode() != kNothingShown) {
        ShowTableView();
    }
    // The login did not succeed (or was not the dialog's): what the dialog confirmed is dropped.
    credentialsToSave_ = false;
}

void MainWindow::ShowBusy(bool busy) {
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void MainWindow::ShowSessionUp(bool newSession) {
    firstStart_ = false;
    RefreshFirstStart();
    if (newSession && credentialsToSave_) {
        SaveLoginCredentials();
    }
    if (newSession) {
        commands_->addSecurity->setEnabled(true);
        commands_->news->setEnabled(true);
        commands_->alertList->setEnabled(true);
        ShowWorkArea();
    }
    splash_->ShowProgress(false);
    splash_->ShowLoginRunning(false);
    RefreshLiveState();
}

void MainWindow::ShowConnectionState() {
    // A search sent over a session that is gone gets no answer: its wait ends with the session.
    if (!IsConnected) {
        EndSearchWaits();
    }
    RefreshLiveState();
}

void MainWindow::EndSearchWaits() {
    for (; searchCursors_ > 0; --searchCursors_) {
        QApplication::restoreOverrideCursor();
    }
}

void MainWindow::CloseWebView() {
    web_->Clear();
}

void MainWindow::HideWindow() {
    // Called by the exit sequence, which runs once: the geometry the user left is kept.
    RememberWindowGeometry(*this);
    hide();
}

// --- Local alerts.

namespace {

AlertInstrument AlertInstrumentOf(const Instrument& instrument) {
    return {instrument.Code() != nullptr ? instrument.Code() : "",
            instrument.Name() != nullptr ? instrument.Name() : "", instrument.lastPrice,
            instrument.percentChange};
}

// The most instruments a new alert's list offers.
constexpr std::size_t kMaxAlertChoices = 5000;

}  // namespace

void MainWindow::ConnectLocalAlerts() {
    localAlerts_ = new DesktopAlerts(this);
    connect(localAlerts_, &DesktopAlerts::WatchedCodesChanged, this, [] { Subscribe(false); });
    connect(localAlerts_, &DesktopAlerts::DetailsWanted, this, &MainWindow::ShowDetailsOfCode);
    connect(localAlerts_, &DesktopAlerts::StatusNews, this,
            [this](const QString& text, bool attention) {
                statusBar()->showMessage(text, kAlertNewsMs);
                if (attention) {
                    QApplication::alert(this);
                }
            });
    connect(commands_->localAlerts, &QAction::triggered, this, &MainWindow::ShowLocalAlertsList);
    connect(commands_->preferences, &QAction::triggered, this, &MainWindow::ShowPreferences);
    localAlerts_->Load();
    ApplyPreferences();
}

void MainWindow::ShowLocalAlertDialog(Instrument* instrument) {
    if (instrument == nullptr || instrument->Code() == nullptr) {
        return;
    }
    // The feed handled while the dialog is open may free the Instrument: what it needs is copied.
    LocalAlertDialog dialog({AlertInstrumentOf(*instrument)}, nullptr, this);
    if (dialog.exec() == QDialog::Accepted && !localAlerts_->Add(dialog.Alert())) {
        ShowMessageBox(this, QStringLiteral("L'avviso non si può impostare: troppi avvisi."),
                       QStringLiteral("Errore"), QMessageBox::Critical);
    }
}

void MainWindow::ShowLocalAlertsList() {
    auto choices = [this] {
        std::vector<AlertInstrument> instruments;
        std::unordered_set<std::string> seen;
        auto offer = [&](const KeyedList& list) {
            for (int i = 0; i < list.Count() && instruments.size() < kMaxAlertChoices; ++i) {
                const auto* instrument = static_cast<const Instrument*>(list.ObjectAt(i));
                if (instrument != nullptr && instrument->Code() != nullptr &&
                    seen.insert(instrument->Code()).second) {
                    instruments.push_back(AlertInstrumentOf(*instrument));
                }
            }
        };
        offer(tables_->CurrentTable());
        for (int t = 0; t < TableList.Count(); ++t) {
            if (const auto* table = static_cast<const KeyedList*>(TableList.ObjectAt(t))) {
                offer(*table);
            }
        }
        return instruments;
    };
    LocalAlertsDialog dialog(*localAlerts_, choices, this);
    dialog.exec();
}

void MainWindow::ShowDetailsOfCode(const QString& code) {
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
    const std::string wanted = code.toStdString();
    auto indexIn = [&wanted](const KeyedList& list) {
        for (int i = 0; i < list.Count(); ++i) {
            const auto* instrument = static_cast<const Instrument*>(list.ObjectAt(i));
            if (instrument != nullptr && instrument->Code() != nullptr &&
                wanted == instrument->Code()) {
                return i;
            }
        }
        return -1;
    };
    if (indexIn(tables_->CurrentTable()) < 0) {
        for (int t = 0; t < TableList.Count(); ++t) {
            const auto* table = static_cast<const KeyedList*>(TableList.ObjectAt(t));
            if (table != nullptr && indexIn(*table) >= 0) {
                ShowTable(t);
                break;
            }
        }
    }
    const int index = indexIn(tables_->CurrentTable());
    if (index < 0) {
        statusBar()->showMessage(
            QString::fromUtf16(u"Il titolo dell'avviso non \u00e8 in nessuna tabella"),
            kAlertNewsMs);
        return;
    }
    ShowDetailsView(static_cast<Instrument*>(tables_->CurrentTable().ObjectAt(index)));
}

void MainWindow::ApplyPreferences() {
    quoteView_->Delegate().SetFlash(FlashPalette.Value() == 1 ? kColourBlindFlash : kClassicFlash,
                                    FlashOn.Value() != 0);
    quoteView_->viewport()->update();
    localAlerts_->SetNotificationsOn(AlertNotifications.Value() != 0);
}

void MainWindow::ShowPreferences() {
    PreferencesDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // In force at once, also when the file could not keep them.
    quoteView_->Delegate().SetFlash(dialog.Palette() == 1 ? kColourBlindFlash : kClassicFlash,
                                    dialog.Flash());
    quoteView_->viewport()->update();
    localAlerts_->SetNotificationsOn(dialog.Notifications());
}

// --- The list's export.

void MainWindow::ExportList() {
    // The list's title names the file; a "/" in a table's name would make it a folder.
    QString title = model_->Title();
    title.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString folder = QString::fromStdString(platform::DocumentsFolder().string());
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Esporta"), QDir(folder).filePath(title + QStringLiteral(".csv")),
        QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) {
        return;
    }
    if (!quoteView_->WriteCsv(path)) {
        ShowMessageBox(this, QStringLiteral("Impossibile scrivere il file %1.").arg(path),
                       QStringLiteral("Errore"), QMessageBox::Critical);
    }
}

// --- The list's import.

void MainWindow::ImportList() {
    const QString folder = QString::fromStdString(platform::DocumentsFolder().string());
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Importa"), folder,
                                     QStringLiteral("CSV o testo (*.csv *.txt);;Tutti i file (*)"));
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    // Only a plain file, read to one byte past the limit: a device or a growing file is refused
    // like a big one.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        ShowMessageBox(this, QStringLiteral("Impossibile leggere il file %1.").arg(path),
                       QStringLiteral("Errore"), QMessageBox::Critical);
        return;
    }
    const QByteArray bytes = file.read(static_cast<qint64>(kMaxImportFile) + 1);
    if (bytes.size() > static_cast<qsizetype>(kMaxImportFile)) {
        ShowMessageBox(
            this, QStringLiteral("Il file %1 è troppo grande per una lista di titoli.").arg(path),
            QStringLiteral("Errore"), QMessageBox::Warning);
        return;
    }
    const ImportedList list = ReadImportedList(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    const int added = tables_->AddCodes(list.codes);
    if (added > 0) {
        // As the search's results: My Securities sorted, saved and shown.
        tables_->SortByName();
        tables_->SaveMySecurities();
        model_->Refill(kMySecuritiesTitle);
        QMetaObject::invokeMethod(this, &MainWindow::ShowTableView, Qt::QueuedConnection);
    }
    const std::string report = ImportReport(added, list.skipped);
    if (!report.empty()) {
        ShowMessageBox(this, QString::fromStdString(report), QStringLiteral("Importa"),
                       QMessageBox::Warning);
    }
}

// --- Watchlists.

void MainWindow::ConnectWatchlists() {
    CommandActions& c = *commands_;
    connect(watchlists_, &Watchlists::Changed, this,
            [this] { commands_->SetWatchlists(watchlists_->Names()); });
    connect(&c, &CommandActions::WatchlistChosen, this, &MainWindow::ShowWatchlist);
    connect(c.newList, &QAction::triggered, this, [this] { NewWatchlist(); });
    connect(c.renameList, &QAction::triggered, this, &MainWindow::RenameWatchlist);
    connect(c.deleteList, &QAction::triggered, this, [this] { DeleteWatchlist(); });
    auto moveSelected = [this](int delta) {
        if (ViewMode() == kWatchlistView && viewSelector_ == kViewList &&
            stack_->currentWidget() == workArea_) {
            MoveInWatchlist(quoteView_->SelectedInstrument(), delta);
        }
    };
    connect(c.moveUp, &QAction::triggered, this, [moveSelected] { moveSelected(-1); });
    connect(c.moveDown, &QAction::triggered, this, [moveSelected] { moveSelected(1); });
}

QString MainWindow::ShownWatchlist() const {
    return ViewMode() == kWatchlistView ? shownList_ : QString();
}

void MainWindow::ShowWatchlist(int k) {
    const std::vector<QString>& names = watchlists_->Names();
    if (k < 0 || k >= static_cast<int>(names.size())) {
        return;
    }
    const QString name = names[static_cast<std::size_t>(k)];
    const int unshown = tables_->LoadWatchlist(Watchlists::PathOf(name));
    shownList_ = name;
    model_->Refill(ToCodePage(name));
    ShowTableView();
    if (unshown != 0 && watchlists_->FirstReport(name)) {
        const QString text =
            unshown < 0 ? QStringLiteral(
                              "Il file della lista \"%1\" non si può leggere: le modifiche "
                              "alla lista non saranno salvate.")
                              .arg(name)
                        : QStringLiteral(
                              "La lista \"%1\" ha %2 righe che non si possono leggere: "
                              "restano nel file così come sono.")
                              .arg(name)
                              .arg(unshown);
        ShowMessageBox(this, text, QStringLiteral("Attenzione"), QMessageBox::Warning);
    }
}

QString MainWindow::NewWatchlist() {
    QString name;
    for (;;) {
        WatchlistNameDialog dialog(QStringLiteral("Nuova lista"), name, this);
        if (dialog.exec() != QDialog::Accepted) {
            return {};
        }
        name = dialog.Name();
        const QString problem = watchlists_->ProblemWithName(name);
        if (problem.isEmpty()) {
            break;
        }
        ShowMessageBox(this, problem, QStringLiteral("Nuova lista"), QMessageBox::Warning);
    }
    if (!watchlists_->Create(name)) {
        ShowMessageBox(this, QStringLiteral("Impossibile creare la lista \"%1\".").arg(name),
                       QStringLiteral("Errore"), QMessageBox::Critical);
        return {};
    }
    ShowWatchlist(watchlists_->IndexOf(name));
    return name;
}

void MainWindow::RenameWatchlist() {
    const QString from = ShownWatchlist();
    if (from.isEmpty()) {
        return;
    }
    QString name = from;
    for (;;) {
        WatchlistNameDialog dialog(QStringLiteral("Rinomina lista"), name, this);
        if (dialog.exec() != QDialog::Accepted || ShownWatchlist() != from) {
            return;
        }
        name = dialog.Name();
        const QString problem = watchlists_->ProblemWithName(name, from);
        if (problem.isEmpty()) {
            break;
        }
        ShowMessageBox(this, problem, QStringLiteral("Rinomina lista"), QMessageBox::Warning);
    }
    if (name == from) {
        return;
    }
    if (!watchlists_->Rename(from, name)) {
        ShowMessageBox(this, QStringLiteral("Impossibile rinominare la lista \"%1\".").arg(from),
                       QStringLiteral("Errore"), QMessageBox::Critical);
        return;
    }
    // The columns the list had go with it.
    const std::u16string oldLayout = LayoutSettingName(from.toStdU16String());
    const std::string layout = ReadLayoutText(oldLayout);
    if (!layout.empty()) {
        WriteLayoutText(LayoutSettingName(name.toStdU16String()), layout);
        WriteLayoutText(oldLayout, {});
    }
    tables_->MoveShownWatchlist(Watchlists::PathOf(name));
    shownList_ = name;
    model_->Refill(ToCodePage(name));
    ShowTableView();
}

bool MainWindow::DeleteWatchlist() {
    const QString name = ShownWatchlist();
    if (name.isEmpty() ||
        !::AskYesNo(this, QStringLiteral("Eliminare la lista \"%1\"?").arg(name),
                    QStringLiteral("Confermare")) ||
        ShownWatchlist() != name) {
        return false;
    }
    if (!watchlists_->Remove(name)) {
        ShowMessageBox(this, QStringLiteral("Impossibile eliminare la lista \"%1\".").arg(name),
                       QStringLiteral("Errore"), QMessageBox::Critical);
        return false;
    }
    // A new list of the name starts with the columns of a new list.
    WriteLayoutText(LayoutSettingName(name.toStdU16String()), {});
    MySecurities();
    return true;
}

int MainWindow::AddToWatchlist(int list, const std::vector<std::string>& codeNames) {
    const std::vector<QString>& names = watchlists_->Names();
    if (list >= static_cast<int>(names.size())) {
        return -1;
    }
    const QString name =
        list < 0 ? QStringLiteral("I Miei Titoli") : names[static_cast<std::size_t>(list)];
    const std::filesystem::path path =
        list < 0 ? WatchlistPath(kMySecuritiesTitle) : Watchlists::PathOf(name);
    const bool shown = !path.empty() && path == tables_->ShownListPath();
    const int added = tables_->AddToList(path, codeNames);
    if (shown && added != 0) {
        model_->Refill(list < 0 ? std::string(kMySecuritiesTitle) : ToCodePage(name));
        QMetaObject::invokeMethod(this, &MainWindow::ShowTableView, Qt::QueuedConnection);
    }
    if (added < 0) {
        ShowMessageBox(this,
                       QStringLiteral("Impossibile scrivere il file %1.")
                           .arg(QString::fromStdString(path.string())),
                       QStringLiteral("Errore"), QMessageBox::Critical);
    } else {
        statusBar()->showMessage(added > 0 ? QStringLiteral("Aggiunto alla lista \"%1\".").arg(name)
                                           : QStringLiteral("Già nella lista \"%1\".").arg(name),
                                 kAlertNewsMs);
    }
    return added;
}

void MainWindow::AddListMenu(QMenu& menu, const Instrument& instrument) {
    QMenu* lists = menu.addMenu(QStringLiteral("Aggiungi &a"));
    lists->setObjectName(QStringLiteral("addToListMenu"));
    const char* text = instrument.CodeNameText();
    const std::string codeName = text != nullptr ? text : "";
    const std::filesystem::path shown = tables_->ShownListPath();
    auto item = [this, lists, codeName, &shown](int list, QString name) {
        const std::filesystem::path path =
            list < 0 ? WatchlistPath(kMySecuritiesTitle) : Watchlists::PathOf(name);
        QAction* action = lists->addAction(name.replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setEnabled(path != shown);
        // Run once the menu has closed: the addition may refill the list the menu came from.
        connect(action, &QAction::triggered, this, [this, list, codeName] {
            QMetaObject::invokeMethod(
                this, [this, list, codeName] { AddToWatchlist(list, {codeName}); },
                Qt::QueuedConnection);
        });
    };
    item(-1, QStringLiteral("I Miei Titoli"));
    const std::vector<QString>& names = watchlists_->Names();
    for (int k = 0; k < static_cast<int>(names.size()); ++k) {
        item(k, names[static_cast<std::size_t>(k)]);
    }
    // A new list with the instrument in it.
    lists->addSeparator();
    QAction* fresh = lists->addAction(QStringLiteral("&Nuova lista..."));
    connect(fresh, &QAction::triggered, this, [this, codeName] {
        QMetaObject::invokeMethod(
            this,
            [this, codeName] {
                const QString name = NewWatchlist();
                if (!name.isEmpty()) {
                    AddToWatchlist(watchlists_->IndexOf(name), {codeName});
                }
            },
            Qt::QueuedConnection);
    });
}

bool MainWindow::MoveInWatchlist(Instrument* instrument, int delta) {
    if (ViewMode() != kWatchlistView || quoteView_->Sort().column >= 0 ||
        !tables_->MoveInShownList(instrument, delta)) {
        return false;
    }
    model_->Refill(ToCodePage(shownList_));
    ShowTableView();
    for (int row = 0; row < quoteView_->model()->rowCount(); ++row) {
        if (quoteView_->RowInstrument(row) == instrument) {
            quoteView_->setCurrentIndex(quoteView_->model()->index(row, 0));
            quoteView_->selectRow(row);
            break;
        }
    }
    return true;
}
