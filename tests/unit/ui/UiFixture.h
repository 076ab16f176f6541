// A main window on the null back-end for the presentation tests: the quote list
// (id 1001) in it, the details view's taps routed as the shell routes them,
// posted messages recorded, timer ticks counted, and "My Documents" in a fresh
// folder. After every test the windows go and the program's state is put back
// with the program's own reset (ResetProgramState).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "platform/Documents.h"
#include "platform/Menu.h"
#include "platform/ReportList.h"
#include "platform/TickCount.h"
#include "platform/Window.h"
#include "platform/null/NullMenu.h"
#include "platform/null/NullMessageBox.h"
#include "platform/null/NullReportList.h"
#include "platform/null/NullWindowBackend.h"
#include "session/LoginSequence.h"
#include "ui/ApplicationShell.h"
#include "ui/DetailsView.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"

namespace uitest {

struct PostedMessage {
    platform::Message message;
    platform::LParam lParam;
};

// Rows of the quote list that fit on a page unless a test says otherwise.
inline constexpr int kPageRows = 10;

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lirnato-ui-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        platform::SetDocumentsFolder(folder);

        ASSERT_TRUE(platform::RegisterWindowClass(
            u"LIRNATO",
            [this](platform::WindowHandle w, platform::Message m, platform::WParam wp,
                   platform::LParam lp) -> platform::LResult {
                if (m == platform::WM_NOTIFY && (wp == kDetailsListId || wp == kBookListId)) {
                    return HandleDetailsNotify(w, lp);
                }
                if (m == platform::WM_TIMER) {
                    ++timerTicks[wp == 1 ? 0 : 1];
                    return 0;
                }
                if (m >= platform::WM_USER) {
                    posted.push_back({m, lp});
                    return 0;
                }
                return platform::DefaultWindowProcedure(w, m, wp, lp);
            }));
        platform::WindowSpec spec;
        spec.className = u"LIRNATO";
        spec.style = platform::WindowStyle::Visible;
        MainWindow = platform::CreateWindow(spec);
        ASSERT_TRUE(MainWindow);
        QuoteListView = CreateReportList(MainWindow, kQuoteListId, true);
        ASSERT_TRUE(QuoteListView);
        platform::MoveReportList(QuoteListView, 0, 0, 240, 200, false);
        platform::null::SetRowsPerPage(QuoteListView, kPageRows);
        platform::SetTickCountForTesting(1000);
    }

    void TearDown() override {
        // The details view and the rows let go of their Instruments before the reset releases
        // the tables.
        ShowDetails(nullptr);
        if (TablesMenu) {
            platform::DestroyMenu(TablesMenu);
        }
        EXPECT_TRUE(platform::ShutdownWindowSystem());
        ResetProgramState();
        platform::null::ResetMenus();
        platform::null::ResetMessageBoxes();
        platform::UseRealTickCount();
        platform::SetDocumentsFolder({});
        std::filesystem::remove_all(folder);
    }

    // A market table of the TableList made of code=name texts.
    static void AddTable(std::string_view name, std::vector<std::string> codeNames) {
        auto* table = new KeyedList;
        for (const std::string& item : codeNames) {
            auto* instrument = new Instrument(item);
            table->Append(instrument->Code(), instrument);
        }
        TableList.Append(name, table);
    }

    // The CurrentTable as code=name texts, in order.
    static std::vector<std::string> CurrentCodeNames() {
        std::vector<std::string> items;
        for (int i = 0; i < CurrentTable.Count(); ++i) {
            items.emplace_back(static_cast<Instrument*>(CurrentTable.ObjectAt(i))->CodeNameText());
        }
        return items;
    }

    // Fills the CurrentTable with these code=name texts (in this order) and the
    // list with it.
    static void ShowTable(std::vector<std::string> codeNames, std::string_view title = "T") {
        ReleaseInstrumentList(CurrentTable);
        for (const std::string& item : codeNames) {
            auto* instrument = new Instrument(item);
            CurrentTable.Append(instrument->Code(), instrument);
        }
        RefillQuoteList(title);
    }

    std::filesystem::path MySecuritiesPath() const { return folder / "Lirnato.tab"; }

    void WriteMySecurities(const std::string& text) const {
        std::ofstream(MySecuritiesPath(), std::ios::binary) << text;
    }
    std::string ReadMySecurities() const {
        std::ifstream in(MySecuritiesPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<PostedMessage> TakePosted() {
        platform::null::RunUntilIdle();
        std::vector<PostedMessage> messages;
        messages.swap(posted);
        return messages;
    }

    std::filesystem::path folder;
    std::vector<PostedMessage> posted;
    int timerTicks[2] = {0, 0};
};

}  // namespace uitest
