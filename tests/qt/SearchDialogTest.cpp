// The search dialog driven as a person would: the categories in their order, the exchanges
// sorted by name each carrying its entry's id into the request, the name typed in capitals, the
// previous search's choices shown again, "Annulla" keeping them, and the focus on the first empty
// text.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "core/KeyedList.h"
#include "tests/qt/DialogDriver.h"
#include "ui/SearchDialog.h"

namespace {

using dialogtest::ButtonWithText;
using dialogtest::Press;
using dialogtest::Show;
using dialogtest::Type;

struct SearchFields {
    QComboBox* category;
    QComboBox* exchange;
    QLineEdit* name;
    QLineEdit* code;
};

SearchFields FieldsOf(const SearchDialog& dialog) {
    SearchFields fields{dialog.findChild<QComboBox*>(QStringLiteral("searchCategory")),
                        dialog.findChild<QComboBox*>(QStringLiteral("searchExchange")),
                        dialog.findChild<QLineEdit*>(QStringLiteral("searchName")),
                        dialog.findChild<QLineEdit*>(QStringLiteral("searchCode"))};
    EXPECT_TRUE(fields.category && fields.exchange && fields.name && fields.code);
    return fields;
}

std::vector<QString> ItemTexts(const QComboBox* combo) {
    std::vector<QString> texts;
    for (int i = 0; i < combo->count(); ++i) {
        texts.push_back(combo->itemText(i));
    }
    return texts;
}

class SearchDialogTest : public ::testing::Test {
protected:
    SearchDialogTest() {
        exchanges_.Append("$FFFFFFFFFFFFFFFF=--- Qualsiasi Mercato");
        exchanges_.Append("$00000000000000B1=Borsa Uno");
        exchanges_.Append("$00000000000000A2=altra Borsa");
        exchanges_.Append("$00000000000000C3=Milano");
    }

    KeyedList exchanges_;
    SearchSettings settings_;
};

TEST_F(SearchDialogTest, CercaStoresTheChoicesAndTheRequestCarriesTheChosenEntrysId) {
    SearchDialog dialog(settings_, exchanges_);
    Show(dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ricerca titoli"));
    const SearchFields fields = FieldsOf(dialog);
    std::vector<QString> categories;
    for (std::u16string_view category : kSearchCategories) {
        categories.push_back(QString::fromUtf16(category.data(), std::ssize(category)));
    }
    EXPECT_EQ(ItemTexts(fields.category), categories);
    EXPECT_EQ(fields.category->currentIndex(), 0);
    // Sorted by name ignoring case, each item with its index in the list.
    EXPECT_EQ(
        ItemTexts(fields.exchange),
        (std::vector<QString>{"--- Qualsiasi Mercato", "altra Borsa", "Borsa Uno", "Milano"}));
    std::vector<int> data;
    for (int i = 0; i < fields.exchange->count(); ++i) {
        data.push_back(fields.exchange->itemData(i).toInt());
    }
    EXPECT_EQ(data, (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(fields.exchange->currentText(), QStringLiteral("--- Qualsiasi Mercato"));

    fields.category->setCurrentIndex(3);
    fields.exchange->setCurrentIndex(1);  // "altra Borsa", the list's third
    Type(fields.name, QString::fromUtf16(u"banca\u00e8"));
    // Pasted text turns into capitals too, and a line break in it goes.
    fields.name->insert(QStringLiteral(" pop\n"));
    Type(fields.code, QStringLiteral("ab1"));
    EXPECT_EQ(fields.name->text(), QString::fromUtf16(u"BANCA\u00c8 POP\n"));
    Press(fields.code, Qt::Key_Return);  // "Cerca" is the default

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings_.category, 3);
    EXPECT_EQ(settings_.exchange, 2);
    EXPECT_EQ(settings_.name, u"BANCA\u00c8 POP");
    EXPECT_EQ(settings_.code, u"ab1");
    EXPECT_EQ(BuildSearchRequest(settings_, exchanges_),
              "IFIND2 3|$00000000000000A2|BANCA\xC8 POP|ab1|\r\n");
}

TEST_F(SearchDialogTest, TheNextSearchShowsTheseChoicesAndAnnullaKeepsThem) {
    settings_ = {3, 2, u"BANCA\u00c8", u"ab1"};
    for (bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape);
        SearchDialog dialog(settings_, exchanges_);
        Show(dialog);
        const SearchFields fields = FieldsOf(dialog);
        EXPECT_EQ(fields.category->currentIndex(), 3);
        EXPECT_EQ(fields.exchange->currentText(), QStringLiteral("altra Borsa"));
        EXPECT_EQ(fields.name->text(), QString::fromUtf16(u"BANCA\u00c8"));
        EXPECT_EQ(fields.code->text(), QStringLiteral("ab1"));

        fields.category->setCurrentIndex(1);
        fields.exchange->setCurrentIndex(3);
        Type(fields.code, QStringLiteral("other"));
        if (byEscape) {
            Press(fields.code, Qt::Key_Escape);
        } else {
            ButtonWithText(&dialog, QStringLiteral("Annulla"))->click();
        }
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(settings_.category, 3);
        EXPECT_EQ(settings_.exchange, 2);
        EXPECT_EQ(settings_.name, u"BANCA\u00c8");
        EXPECT_EQ(settings_.code, u"ab1");
    }
}

TEST_F(SearchDialogTest, WithoutTheChosenExchangeTheRequestNamesEveryMarket) {
    // Chosen from a longer list of an earlier session: the list's first entry is shown and taken.
    settings_.exchange = 7;
    {
        SearchDialog dialog(settings_, exchanges_);
        Show(dialog);
        EXPECT_EQ(FieldsOf(dialog).exchange->currentText(),
                  QStringLiteral("--- Qualsiasi Mercato"));
        dialog.accept();
        EXPECT_EQ(settings_.exchange, 0);
    }
    // No exchange list yet: nothing to choose, the setting stays, the request names every market.
    const KeyedList none;
    settings_ = {1, 5, u"", u""};
    SearchDialog dialog(settings_, none);
    Show(dialog);
    const SearchFields fields = FieldsOf(dialog);
    EXPECT_EQ(fields.exchange->count(), 0);
    Type(fields.code, QStringLiteral("ABC"));
    ButtonWithText(&dialog, QStringLiteral("Cerca"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings_.exchange, 5);
    EXPECT_EQ(BuildSearchRequest(settings_, none), "IFIND2 1|$FFFFFFFFFFFFFFFF||ABC|\r\n");
}

TEST_F(SearchDialogTest, TheFirstEmptyTextHasTheFocusAndTheTextsKeep255Characters) {
    struct Case {
        std::u16string name;
        std::u16string code;
        const char* focused;
    };
    const Case cases[] = {
        {u"", u"", "searchName"},
        {u"BANCA", u"", "searchCode"},
        {u"", u"ab1", "searchName"},
        {u"BANCA", u"ab1", "searchName"},
    };
    for (const Case& c : cases) {
        settings_.name = c.name;
        settings_.code = c.code;
        SearchDialog dialog(settings_, exchanges_);
        Show(dialog);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.focused);
    }

    settings_ = {};
    SearchDialog dialog(settings_, exchanges_);
    Show(dialog);
    FieldsOf(dialog).name->insert(QString(300, QLatin1Char('N')));
    dialog.accept();
    EXPECT_EQ(settings_.name, std::u16string(255, u'N'));
}

}  // namespace
