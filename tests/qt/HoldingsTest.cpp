// Holdings in the main window: entered in their dialog from the row menu of My Securities, kept
// in the list's holdings file, shown in the columns chosen from the header's menu and in the
// totals of the status bar, both following the quotes; a holdings file from a later version
// said once and never written over.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "tests/qt/Contrast.h"
#include "tests/qt/MainWindowFixture.h"
#include "ui/Holdings.h"
#include "ui/QuoteColumns.h"

namespace {

using windowtest::Pump;
using windowtest::PumpUntil;
using windowtest::Responder;

class HoldingsTest : public windowtest::MainWindowFixture {
protected:
    std::filesystem::path HoldingsPath() const { return folder.Path() / "Lirnato-posizioni.txt"; }

    QString Cell(const char* code, int column) const {
        return List().model()->index(RowOf(code), column).data().toString();
    }

    // What the list painted in code's cell of column.
    QImage PaintedCell(const char* code, int column) {
        const QModelIndex cell = List().model()->index(RowOf(code), column);
        List().scrollTo(cell);
        const QImage shot = simtest::OnScreen(List().viewport(), 30);
        const QRect rect = List().visualRect(cell);
        const qreal ratio = shot.devicePixelRatio();
        return shot.copy(QRect(rect.topLeft() * ratio, rect.size() * ratio));
    }

    static bool HasInk(const QImage& image) {
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != first) {
                    return true;
                }
            }
        }
        return false;
    }

    QLabel* Totals() const { return window->findChild<QLabel*>(QStringLiteral("holdingsTotals")); }

    // The holding dialog of code, from its row menu, answered with act.
    void HoldingDialog(const char* code, Responder::Act act) {
        responder->Then(Responder::Choose(QStringLiteral("Posizione..."))).Then(std::move(act));
        const std::size_t seen = responder->seen.size();
        ClickRow(code);
        PumpUntil([&] { return responder->seen.size() >= seen + 2 && responder->Left() == 0; });
        Pump();
    }
};

struct DialogFields {
    QLineEdit* quantity;
    QLineEdit* price;
    QLineEdit* date;
    QPushButton* ok;
};

DialogFields FieldsOf(QWidget* dialog) {
    DialogFields f{dialog->findChild<QLineEdit*>(QStringLiteral("holdingQuantity")),
                   dialog->findChild<QLineEdit*>(QStringLiteral("holdingPrice")),
                   dialog->findChild<QLineEdit*>(QStringLiteral("holdingDate")), nullptr};
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("OK")) {
            f.ok = button;
        }
    }
    return f;
}

// Replaces edit's text as a person would: all selected, erased, typed key by key.
void Retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    windowtest::Key(edit, Qt::Key_Backspace);
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

TEST_F(HoldingsTest, AHoldingEnteredInItsDialogIsValuedAtTheQuotesAndSummed) {
    StartSession("11Y=YPSILON\n11Z=ZETA\n");
    TakeSent();
    // The profit chosen in the header's menu, the others as it chooses them.
    responder->Then(Responder::Choose(QStringLiteral("Utile/Perdita")));
    QWidget* header = List().horizontalHeader()->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, {5, 5}, header->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(header, &event);
    Pump();
    List().SetColumnShown(kColumnHeldQuantity, true);
    List().SetColumnShown(kColumnMarketValue, true);
    // The rows' own subscription brings the last price the market value and the profit need;
    // today's change needs the net change, which comes with the details' subscription only.
    EXPECT_EQ(TakeSent(), std::vector<std::string>{});
    List().SetColumnShown(kColumnDayChange, true);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"AS+11Y!,11Z!\r\n"}));
    EXPECT_EQ(List().ShownColumns(),
              (std::vector<int>{0, 1, 2, 3, kColumnHeldQuantity, kColumnMarketValue, kColumnProfit,
                                kColumnDayChange}));
    Dispatch("a11Zr12C");
    Pump();
    EXPECT_EQ(Cell("11Z", kColumnProfit), "");  // no holding yet
    EXPECT_FALSE(Totals()->isVisible());

    HoldingDialog("11Z", [](QWidget* dialog) {
        DialogFields f = FieldsOf(dialog);
        ASSERT_TRUE(f.quantity && f.price && f.date && f.ok);
        EXPECT_EQ(dialog->windowTitle(), "Posizione");
        EXPECT_EQ(dialog->focusWidget(), f.quantity);  // the first empty field
        const struct {
            const char *quantity, *price, *date;
            bool ok;
        } steps[] = {
            {"", "", "", true},  // nothing held
            {"abc", "", "", false},
            {"0", "10", "", false},
            {"100", "", "", false},
            {"100", "-1", "", false},
            {"100", "10,5", "", true},
            {"100", "10,5", "31/02/2026", false},
            {"100", "10,5", "14/03/2026", true},
        };
        for (const auto& s : steps) {
            Retype(f.quantity, QString::fromUtf8(s.quantity));
            Retype(f.price, QString::fromUtf8(s.price));
            Retype(f.date, QString::fromUtf8(s.date));
            EXPECT_EQ(f.ok->isEnabled(), s.ok) << s.quantity << " " << s.price << " " << s.date;
        }
        f.ok->click();
    });
    EXPECT_NE(FileText(HoldingsPath()).find("\n11Z;100;10.5;2026-03-14\n"), std::string::npos);
    // 100 at 12,3 bought at 10,5; no net change yet.
    EXPECT_EQ(Cell("11Z", kColumnHeldQuantity), "100");
    EXPECT_EQ(Cell("11Z", kColumnMarketValue), "1.230,00");
    EXPECT_EQ(Cell("11Z", kColumnProfit), "+180,00");
    EXPECT_EQ(Cell("11Z", kColumnDayChange), "");
    EXPECT_EQ(Cell("11Y", kColumnProfit), "");
    const QImage before = PaintedCell("11Z", kColumnProfit);
    EXPECT_TRUE(HasInk(before));
    EXPECT_FALSE(HasInk(PaintedCell("11Y", kColumnProfit)));
    ASSERT_TRUE(Totals()->isVisible());
    EXPECT_EQ(Totals()->text(),
              "Valore di mercato 1.230,00   Utile/Perdita +180,00 (+17,14%)   Var. giorno ---");

    // The price falls to 11 from a reference of 12: the cells and the totals follow.
    Dispatch("a11Zl12t11");
    Pump();
    EXPECT_EQ(Cell("11Z", kColumnMarketValue), "1.100,00");
    EXPECT_EQ(Cell("11Z", kColumnProfit), "+50,00");
    EXPECT_EQ(Cell("11Z", kColumnDayChange), "-100,00");
    EXPECT_NE(PaintedCell("11Z", kColumnProfit), before);
    EXPECT_EQ(Totals()->text(),
              "Valore di mercato 1.100,00   Utile/Perdita +50,00 (+4,76%)   Var. giorno -100,00");
    EXPECT_TRUE(HasInk(simtest::OnScreen(Totals(), 30)));

    // Opened again it shows the holding; an empty quantity removes it.
    HoldingDialog("11Z", [](QWidget* dialog) {
        DialogFields f = FieldsOf(dialog);
        ASSERT_TRUE(f.quantity && f.ok);
        EXPECT_EQ(f.quantity->text(), "100");
        EXPECT_EQ(f.price->text(), "10,5");
        EXPECT_EQ(f.date->text(), "14/03/2026");
        Retype(f.quantity, QString());
        EXPECT_TRUE(f.ok->isEnabled());
        f.ok->click();
    });
    EXPECT_EQ(Cell("11Z", kColumnProfit), "");
    EXPECT_FALSE(Totals()->isVisible());
    EXPECT_EQ(FileText(HoldingsPath()).find("11Z;"), std::string::npos);
}

// A holdings file of a later version: what can be read is shown, the user told once, and an edit
// is kept for the run without touching the file.
class LaterHoldingsTest : public HoldingsTest {
protected:
    static constexpr const char* kLater = "versione=2\n11Z;5;1\n11Y;5;1;;in lotti\n";
    void BeforeWindow() override { std::ofstream(HoldingsPath(), std::ios::binary) << kLater; }
};

TEST_F(LaterHoldingsTest, IsShownAndSaidOnceButNeverWrittenOver) {
    StartSession("11Y=YPSILON\n11Z=ZETA\n");
    Pump();
    List().SetColumnShown(kColumnHeldQuantity, true);
    EXPECT_EQ(Cell("11Z", kColumnHeldQuantity), "5");
    EXPECT_EQ(Cell("11Y", kColumnHeldQuantity), "");
    ASSERT_EQ(responder->seen.size(), 1u);
    EXPECT_EQ(responder->seen[0].kind, "box");
    EXPECT_NE(responder->seen[0].text.find("versione più recente"), std::string::npos);

    HoldingDialog("11Z", [](QWidget* dialog) {
        DialogFields f = FieldsOf(dialog);
        ASSERT_TRUE(f.quantity && f.ok);
        Retype(f.quantity, QStringLiteral("7"));
        f.ok->click();
    });
    PumpUntil([&] { return responder->seen.size() >= 4; });
    ASSERT_EQ(responder->seen.size(), 4u);
    EXPECT_NE(responder->seen[3].text.find("Impossibile salvare le posizioni"), std::string::npos);
    EXPECT_EQ(Cell("11Z", kColumnHeldQuantity), "7");
    EXPECT_EQ(FileText(HoldingsPath()), kLater);
    // My Securities again: no second word about the same file.
    Commands().mySecurities->trigger();
    Pump();
    EXPECT_EQ(responder->seen.size(), 4u);
}

}  // namespace
