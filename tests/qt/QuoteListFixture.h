// The quote list's tests share this scene: a documents folder and a settings file of their own,
// market tables put into the feed's TableList, a Tables with its QuoteTableModel and, when a
// test asks for it, a window with the QuoteTableView in it, shown offscreen. Teardown closes the
// window and puts the feed's and the platform's state back.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Instrument.h"
#include "core/KeyedList.h"
#include "feed/FeedDispatcher.h"
#include "platform/Documents.h"
#include "platform/Registry.h"
#include "tests/support/TempFolder.h"
#include "ui/QuoteTableModel.h"
#include "ui/QuoteTableView.h"
#include "ui/Tables.h"

namespace quotetest {

using Items = std::vector<std::string>;

// Appends a market table called name to the TableList, with an Instrument per code=name item.
inline void AddTable(const std::string& name, const Items& items) {
    auto* table = new KeyedList;
    for (const std::string& item : items) {
        auto* instrument = new Instrument(item);
        table->Append(instrument->Code(), instrument);
    }
    TableList.Append(name, table);
}

// Lets the event loop run for about ms milliseconds.
inline void Pump(int ms) {
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (waited.elapsed() < ms);
}

class QuoteListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        platform::SetDocumentsFolder(folder.Path());
        platform::SetRegistryFile(folder.Path() / "registry.reg");
        ResetFeedState();
        tables = std::make_unique<Tables>();
        model = std::make_unique<QuoteTableModel>(*tables);
    }

    void TearDown() override {
        CloseWindow();
        model.reset();
        tables.reset();
        ResetFeedState();
        platform::SetDocumentsFolder({});
        platform::SetRegistryFile({});
    }

    // Shows items as the one market table "T" (or the next one, when tables exist): selected and
    // refilled under title.
    void ShowTable(const Items& items, std::string_view title = "T") {
        AddTable(std::string(title), items);
        ASSERT_TRUE(tables->SelectTable(TableList.Count() - 1));
        model->Refill(title);
    }

    // A window of width x height holding the view alone, shown and laid out.
    void OpenWindow(int width, int height) {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new QuoteTableView(*model, window.get());
        layout->addWidget(view);
        window->resize(width, height);
        window->show();
        Pump(20);
    }

    void CloseWindow() {
        window.reset();
        view = nullptr;
    }

    std::filesystem::path MySecuritiesPath() const { return folder.Path() / "Lirnato.tab"; }
    void WriteMySecurities(const std::string& text) const {
        std::ofstream(MySecuritiesPath(), std::ios::binary) << text;
    }
    std::string ReadMySecurities() const { return FileText(MySecuritiesPath()); }

    // The CurrentTable as code=name texts, in order.
    Items CurrentCodeNames() const {
        Items items;
        const KeyedList& table = tables->CurrentTable();
        for (int i = 0; i < table.Count(); ++i) {
            items.push_back(static_cast<const Instrument*>(table.ObjectAt(i))->CodeNameText());
        }
        return items;
    }

    TempFolder folder{"lirnato-quotes"};
    std::unique_ptr<Tables> tables;
    std::unique_ptr<QuoteTableModel> model;
    std::unique_ptr<QWidget> window;
    QuoteTableView* view = nullptr;
};

}  // namespace quotetest
