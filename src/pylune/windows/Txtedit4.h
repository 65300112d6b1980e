#pragma once
// The text viewer's replace dialog. One lives for the whole run and keeps its entries. "&OK" replaces the
// occurrences one by one, asking each time; "Replace &All" replaces them all without asking.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pylune {

class TReplDlg : public QDialog {
    Q_OBJECT
public:
    // The results of exec(): Rejected, ReplaceOne or ReplaceAll.
    enum Result { ReplaceOne = QDialog::Accepted, ReplaceAll = 2 };

    explicit TReplDlg(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;   // text to find
    QLineEdit* Edit2 = nullptr;   // replacement
    QPushButton* OKBtn = nullptr;
    QPushButton* ReplaceAllBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QCheckBox* MatchCase = nullptr;
    QCheckBox* WholeWord = nullptr;
    QCheckBox* Global = nullptr;
    QRadioButton* Forward = nullptr;
    QRadioButton* Backward = nullptr;

    QString findText() const;
    QString replaceText() const;
    bool backward() const;
    bool matchCase() const;
    bool wholeWord() const;
    bool globalSearch() const;
};

// The run's replace dialog, made at start-up; viewers made without one use their own.
extern TReplDlg* ReplDlg;

} // namespace pylune
