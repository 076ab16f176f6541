// What the window shows before its first table: the splash picture (ui/Pictures), centred and
// scaled down to fit a small window, with the version or the login's progress text under it, on
// the palette's Window colours. At a first start it also says what is needed and offers the login
// and the demo.
//
// objectNames: "splash" (this widget), "splashPicture" (the picture), "progressText" (the label),
// "firstStart" (the first start's part), "firstStartText", "firstStartLogin", "firstStartDemo",
// "loginBusy" (the running login's busy bar), "loginCancel" (its "Annulla" button).
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

class SplashWidget final : public QWidget {
    Q_OBJECT

public:
    explicit SplashWidget(QWidget* parent = nullptr);

    // Shows text under the picture, as plain text (never read as markup), wrapped at spaces to
    // the widget's width. Never fails.
    void SetProgressText(const QString& text);

    // Shows or hides the text under the picture (the picture then has the widget alone).
    void ShowProgress(bool shown);

    // Shows or hides the first start's part under the text: what is needed, "Login..." and, when
    // demo, "Prova la demo". Never fails.
    void ShowFirstStart(bool shown, bool demo);

    // Shows or hides, under the text, a busy bar and "Annulla" (also Esc) while a login runs.
    // Never fails.
    void ShowLoginRunning(bool running);

signals:
    // The first start's buttons were pressed.
    void LoginChosen();
    void DemoChosen();
    // "Annulla" of the running login.
    void CancelChosen();

private:
    QLabel* progress_ = nullptr;
    QWidget* firstStart_ = nullptr;
    QPushButton* demo_ = nullptr;
    QWidget* loginRunning_ = nullptr;
};
