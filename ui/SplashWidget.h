// What the window shows before its first table: the splash picture (ui/Pictures), centred and
// scaled down to fit a small window, with the version or the login's progress text under it, on
// the palette's Window colours.
//
// objectNames: "splash" (this widget), "splashPicture" (the picture), "progressText" (the label).
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

class SplashWidget final : public QWidget {
    Q_OBJECT

public:
    explicit SplashWidget(QWidget* parent = nullptr);

    // Shows text under the picture, as plain text (never read as markup), wrapped at spaces to
    // the widget's width. Never fails.
    void SetProgressText(const QString& text);

    // Shows or hides the text under the picture (the picture then has the widget alone).
    void ShowProgress(bool shown);

private:
    QLabel* progress_ = nullptr;
};
