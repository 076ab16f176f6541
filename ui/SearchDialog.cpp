// The search dialog.
#include "ui/SearchDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <vector>

#include "core/KeyedList.h"
#include "feed/FeedDispatcher.h"
#include "platform/CodePage.h"
#include "ui/DialogFrame.h"

namespace {

constexpr int kTypedLength = kSearchTextSize - 1;

// Turns what is typed or pasted into the name into capitals as it comes.
class CapitalsValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A typed text as the settings keep it: one line, at most kTypedLength characters.
std::u16string TypedText(const QString& text) {
    std::u16string kept;
    for (QChar c : text) {
        if (c != u'\r' && c != u'\n' && kept.size() < static_cast<std::size_t>(kTypedLength)) {
            kept += c.unicode();
        }
    }
    return kept;
}

QLineEdit* MakeEdit(const char* name, std::u16string_view text) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(kTypedLength);
    edit->setText(ToQString(text.substr(0, kTypedLength)));
    return edit;
}

}  // namespace

SearchDialog::SearchDialog(SearchSettings& settings, QWidget* parent)
    : SearchDialog(settings, ExchangeList, parent) {}

SearchDialog::SearchDialog(SearchSettings& settings, const KeyedList& exchanges, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("searchDialog"));
    SetDialogFrame(*this, QStringLiteral("Ricerca titoli"));

    auto* intro = new QLabel(
        QStringLiteral("Ricercare i titoli da inserire nella tabella del Portfolio di Lirnato."));
    intro->setObjectName(QStringLiteral("searchIntro"));
    intro->setWordWrap(true);
    intro->setMinimumWidth(intro->fontMetrics().averageCharWidth() * 36);

    categoryCombo_ = new QComboBox;
    categoryCombo_->setObjectName(QStringLiteral("searchCategory"));
    for (std::u16string_view category : kSearchCategories) {
        categoryCombo_->addItem(ToQString(category));
    }
    const bool knownCategory = settings.category >= 0 && settings.category < kSearchCategoryCount;
    categoryCombo_->setCurrentIndex(knownCategory ? settings.category : 0);

    // The names sorted as the user reads a list (case ignored, equal names in the list's order);
    // each item keeps its index in the list, which the request needs.
    struct Exchange {
        QString name;
        int index;
    };
    std::vector<Exchange> sorted;
    for (int i = 0; i < exchanges.Count(); ++i) {
        sorted.push_back({ToQString(platform::MultiByteToWide(exchanges.ValuePartAt(i))), i});
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Exchange& a, const Exchange& b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    exchangeCombo_ = new QComboBox;
    exchangeCombo_->setObjectName(QStringLiteral("searchExchange"));
    exchangeCombo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const Exchange& exchange : sorted) {
        exchangeCombo_->addItem(exchange.name, exchange.index);
    }
    const int chosen = exchangeCombo_->findData(settings.exchange);
    exchangeCombo_->setCurrentIndex(chosen >= 0 ? chosen : exchangeCombo_->findData(0));

    nameEdit_ = MakeEdit("searchName", settings.name);
    nameEdit_->setValidator(new CapitalsValidator(nameEdit_));
    codeEdit_ = MakeEdit("searchCode", settings.code);

    auto* fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    fields->addRow(categoryCombo_);
    fields->addRow(exchangeCombo_);
    fields->addRow(QStringLiteral("Denominazione:"), nameEdit_);
    fields->addRow(QStringLiteral("Codice:"), codeEdit_);

    QDialogButtonBox* buttons =
        MakeDialogButtons(*this, QStringLiteral("searchButtons"), QStringLiteral("Cerca"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addWidget(buttons);

    if (!nameEdit_->text().isEmpty() && codeEdit_->text().isEmpty()) {
        codeEdit_->setFocus();
    } else {
        nameEdit_->setFocus();
    }
    SizeDialogToContents(*this);
    FixDialogSize(*this);
}

void SearchDialog::accept() {
    settings_.category = std::max(categoryCombo_->currentIndex(), 0);
    // Without an exchange list there is nothing to choose; the setting stays as it was.
    const QVariant exchange = exchangeCombo_->currentData();
    if (exchange.isValid()) {
        settings_.exchange = exchange.toInt();
    }
    settings_.name = TypedText(nameEdit_->text());
    settings_.code = TypedText(codeEdit_->text());
    QDialog::accept();
}
