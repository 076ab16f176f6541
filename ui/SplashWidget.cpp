// The splash: the picture above its text, together in the middle of the widget.
#include "ui/SplashWidget.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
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

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(picture);
    layout->addWidget(progress_);
    layout->addStretch(1);
}

void SplashWidget::SetProgressText(const QString& text) {
    progress_->setText(text);
}

void SplashWidget::ShowProgress(bool shown) {
    progress_->setVisible(shown);
}
