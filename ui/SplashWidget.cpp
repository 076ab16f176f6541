// The splash: the picture above its text, together in the middle of the widget.
#include "ui/SplashWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSizePolicy>
#include <QVBoxLayout>

#include "ui/Pictures.h"

namespace {

// The picture at its own size, or smaller when the widget has less room; centred in its place.
class SplashPicture final : public QWidget {
public:
    explicit SplashPicture(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("splashPicture"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setMinimumSize(1, 1);
    }

    QSize sizeHint() const override { return kSplashSize; }
    QSize minimumSizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QSizeF room = QSizeF(rect().size()).boundedTo(QSizeF(kSplashSize));
        const QRectF place(QPointF((width() - room.width()) / 2, (height() - room.height()) / 2),
                           room);
        PaintSplash(painter, place, palette());
    }
};

// What the first start says is needed.
constexpr char16_t kFirstStartText[] =
    u"Benvenuto in Lirnato. Per ricevere le quotazioni in tempo reale occorre accedere al servizio "
    u"con il nome utente e la password del proprio abbonamento. Per provare il programma senza "
    u"abbonamento, avviare la demo: un mercato simulato sul proprio computer.";

}  // namespace

SplashWidget::SplashWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("splash"));
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    auto* picture = new SplashPicture(this);
    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("progressText"));
    progress_->setTextFormat(Qt::PlainText);
    progress_->setWordWrap(true);
    progress_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    progress_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    firstStart_ = new QWidget(this);
    firstStart_->setObjectName(QStringLiteral("firstStart"));
    auto* text = new QLabel(QString::fromUtf16(kFirstStartText), firstStart_);
    text->setObjectName(QStringLiteral("firstStartText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* login = new QPushButton(QStringLiteral("Login..."), firstStart_);
    login->setObjectName(QStringLiteral("firstStartLogin"));
    login->setDefault(true);
    demo_ = new QPushButton(QStringLiteral("Prova la demo"), firstStart_);
    demo_->setObjectName(QStringLiteral("firstStartDemo"));
    connect(login, &QPushButton::clicked, this, &SplashWidget::LoginChosen);
    connect(demo_, &QPushButton::clicked, this, &SplashWidget::DemoChosen);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(login);
    buttons->addWidget(demo_);
    buttons->addStretch(1);
    auto* part = new QVBoxLayout(firstStart_);
    part->setContentsMargins(0, 0, 0, 0);
    part->addWidget(text);
    part->addLayout(buttons);
    firstStart_->hide();

    // While a login runs: a bar without an end (the wait's length is not known) and "Annulla".
    loginRunning_ = new QWidget(this);
    auto* busy = new QProgressBar(loginRunning_);
    busy->setObjectName(QStringLiteral("loginBusy"));
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    auto* cancel = new QPushButton(QStringLiteral("Annulla"), loginRunning_);
    cancel->setObjectName(QStringLiteral("loginCancel"));
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QPushButton::clicked, this, &SplashWidget::CancelChosen);
    auto* running = new QHBoxLayout(loginRunning_);
    running->setContentsMargins(0, 0, 0, 0);
    running->addStretch(1);
    running->addWidget(busy, 2);
    running->addWidget(cancel);
    running->addStretch(1);
    loginRunning_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(picture);
    layout->addWidget(progress_);
    layout->addWidget(loginRunning_);
    layout->addWidget(firstStart_);
    layout->addStretch(1);
}

void SplashWidget::SetProgressText(const QString& text) {
    progress_->setText(text);
}

void SplashWidget::ShowProgress(bool shown) {
    progress_->setVisible(shown);
}

void SplashWidget::ShowFirstStart(bool shown, bool demo) {
    demo_->setVisible(demo);
    firstStart_->setVisible(shown);
}

void SplashWidget::ShowLoginRunning(bool running) {
    loginRunning_->setVisible(running);
}
