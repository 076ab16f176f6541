// What the quote list's benchmarks share: a documents folder and a settings file of their own,
// market tables put into the feed's TableList, the list (Tables, model, view) in a window shown
// offscreen, and a counter of the view's paints.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>

#include "core/Instrument.h"
#include "core/KeyedList.h"
#include "feed/FeedDispatcher.h"
#include "platform/Documents.h"
#include "platform/Registry.h"
#include "tests/support/TempFolder.h"
#include "ui/QuoteTableModel.h"
#include "ui/QuoteTableView.h"
#include "ui/Tables.h"

namespace benchui {

// Appends a market table of count instruments "11<first + i>=TITOLO <i>" to the TableList.
inline void AddTable(const std::string& name, int count, int first = 100000) {
    auto* table = new KeyedList;
    for (int i = 0; i < count; ++i) {
        auto* instrument = new Instrument("11" + std::to_string(first + i) + "=TITOLO " +
                                          std::to_string(1000000 + i));
        table->Append(instrument->Code(), instrument);
    }
    TableList.Append(name, table);
}

// Counts the paints of a widget and keeps the time of the last one.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            lastPaintNs = clock.nsecsElapsed();
        }
        return false;
    }
    QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    long long paints = 0;
    qint64 lastPaintNs = -1;
};

// The list on screen: width x height, with the view alone in its window.
struct Scene {
    Scene(int width, int height) {
        platform::SetDocumentsFolder(folder.Path());
        // The columns a bench shows are kept in a settings file of its own, never the user's.
        platform::SetRegistryFile(folder.Path() / "registry.reg");
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new QuoteTableView(model, window.get());
        layout->addWidget(view);
        window->resize(width, height);
        window->show();
        QCoreApplication::processEvents();
    }
    ~Scene() {
        window.reset();
        ResetFeedState();
        platform::SetDocumentsFolder({});
        platform::SetRegistryFile({});
    }

    TempFolder folder{"lirnato-bench-ui"};
    Tables tables;
    QuoteTableModel model{tables};
    std::unique_ptr<QWidget> window;
    QuoteTableView* view = nullptr;
};

}  // namespace benchui
