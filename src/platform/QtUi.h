#pragma once
// The Ui on screen: Qt message boxes and dialogs, with every text shown as plain text.

#include "Ui.h"

namespace platform {

class QtUi : public Ui {
public:
    void beep(Beep kind) override;
    void message(Icon icon, const QString& caption, const QString& text) override;
    Answer ask(Icon icon, const QString& caption, const QString& text, const QList<Answer>& buttons) override;
    std::optional<QString> openFile(const FileDialogOptions& options) override;
    std::optional<QString> saveFile(const FileDialogOptions& options) override;
    std::optional<QString> chooseFolder(const QString& caption, const QString& directory) override;
    std::optional<QString> inputText(const QString& caption, const QString& prompt, const QString& value) override;
};

} // namespace platform
