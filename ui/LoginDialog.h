// The login dialog: the intro text, "Utente:", "Password:" (characters hidden) and "Ricorda la
// password", filled from what the caller passes, with "OK" (default; enabled only while both the
// user name and the password hold something) and "Annulla". The caller
// reads the fields after an accepted exec() and stores them (the session takes the typed
// credentials); the dialog stores nothing itself. UI thread only.
//
// Secrets: when the dialog closes, the password is taken out of its edit into an area of the
// dialog's own and the edit's text is overwritten before it is let go, as far as Qt allows (the
// edit's undo steps and the input method may have held characters we can't reach). That area is
// wiped by WipePassword() and by the destructor.
//
// objectNames: "loginDialog"; "loginUser", "loginPassword" (QLineEdit), "loginRemember"
// (QCheckBox), "loginIcon" (QLabel, only when the application has a window icon), "loginIntro"
// (QLabel); the buttons "OK" and "Annulla" are found by their texts in the QDialogButtonBox
// "loginButtons".
#pragma once

#include <QDialog>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class QCheckBox;
class QLineEdit;
class QPushButton;

class LoginDialog : public QDialog {
    Q_OBJECT

public:
    // The fields are typed texts: at most 127 characters each, one line.
    static constexpr int kFieldLength = 127;

    // A dialog showing user, password and remember (longer texts are cut to kFieldLength). The
    // first empty field has the focus (the password when the user name is filled; the user name
    // when both are). Never fails.
    LoginDialog(std::u16string_view user, std::u16string_view password, bool remember,
                QWidget* parent = nullptr);
    ~LoginDialog() override;

    // What the fields held when the dialog was accepted, CR and LF dropped. Until then, and
    // after a cancel, the user name and the box it was filled with and an empty password.
    const std::u16string& User() const { return user_; }
    // Valid until WipePassword() or the dialog's end.
    std::u16string_view Password() const;
    bool Remember() const { return remember_; }

    // Overwrites the dialog's copy of the password and the edit's text. Never fails.
    void WipePassword();

    // Takes the fields on accept, then lets the edits go of the password either way. An accept
    // while a field is empty is ignored: the dialog stays open.
    void done(int result) override;

private:
    bool FieldsFilled() const;
    void UpdateOkButton();

    void TakePassword();
    void ClearPasswordEdit();

    QLineEdit* userEdit_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QCheckBox* rememberBox_ = nullptr;
    QPushButton* okButton_ = nullptr;
    std::u16string user_;
    bool remember_ = false;
    std::array<char16_t, kFieldLength + 1> password_{};
    std::size_t passwordLength_ = 0;
};
