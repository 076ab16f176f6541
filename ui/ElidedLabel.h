// A one-line label that shows as much of its text as its width allows, cut with "…" at the end
// when it does not fit, and the whole text as its tooltip; it asks for no width of its own, so a
// long text never widens what holds it (the status bar's connection text).
#pragma once

#include <QLabel>
#include <QString>

class ElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The whole text; what is shown follows the width. Never fails.
    void SetFullText(const QString& text);
    const QString& FullText() const { return fullText_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Elide();

    QString fullText_;
};
