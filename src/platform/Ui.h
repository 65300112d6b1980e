#pragma once
// The one modal message service of the suite. Every message box, question, file dialog and text prompt
// goes through the installed Ui, so that tests can install a scripted one and no code path can open a
// dialog that a test cannot answer. Texts are plain text: nothing shown here is ever read as markup.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace platform {

enum class Beep { None, Exclamation, Hand, Asterisk, Question };
enum class Answer { Yes, No, Cancel, Ok };
enum class Icon { None, Information, Warning, Error, Question };

struct FileDialogOptions {
    QString caption;
    QString directory;     // starting folder
    QString fileName;      // proposed name
    QString filter;        // Qt filter text, e.g. "Zip files (*.zip);;All files (*)"
};

class Ui {
public:
    virtual ~Ui() = default;

    virtual void beep(Beep kind) = 0;
    // A modal box with one OK button.
    virtual void message(Icon icon, const QString& caption, const QString& text) = 0;
    // Yes/No, Yes/No/Cancel or OK/Cancel questions; `buttons` lists the answers offered, the first being the default.
    virtual Answer ask(Icon icon, const QString& caption, const QString& text, const QList<Answer>& buttons) = 0;
    // File and folder dialogs: no value when the user cancels.
    virtual std::optional<QString> openFile(const FileDialogOptions& options) = 0;
    virtual std::optional<QString> saveFile(const FileDialogOptions& options) = 0;
    virtual std::optional<QString> chooseFolder(const QString& caption, const QString& directory) = 0;
    // A one-line text prompt: no value when the user cancels.
    virtual std::optional<QString> inputText(const QString& caption, const QString& prompt, const QString& value) = 0;
};

// The installed service (the Qt one unless a test installed another). Never null.
Ui& ui();
// Installs `replacement` for the life of the guard and restores the previous service after.
class ScopedUi {
public:
    explicit ScopedUi(Ui& replacement);
    ~ScopedUi();
    ScopedUi(const ScopedUi&) = delete;
    ScopedUi& operator=(const ScopedUi&) = delete;

private:
    Ui* previous_;
};

// Convenience forms used all over the programs.
void errorBox(const QString& text);    // exclamation beep, error box with OK
void warningBox(const QString& text);  // hand beep, warning box with OK
void infoBox(const QString& text);     // information box with OK, no beep
void plainBox(const QString& text);    // no beep, no icon
bool askYesNo(const QString& text, Icon icon = Icon::Question);
Answer askYesNoCancel(const QString& text, Icon icon = Icon::Question);

} // namespace platform
