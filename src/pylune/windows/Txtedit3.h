#pragma once
// The text viewer's find dialog. One lives for the whole run, so the search text and the options stay as
// the user left them from one search to the next.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace pylune {

class TFindDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFindDlg(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;             // the search text
    QRadioButton* SearchForward = nullptr;
    QRadioButton* SearchBackward = nullptr;
    QCheckBox* MatchCase = nullptr;
    QCheckBox* GlobalSearch = nullptr;      // from the start (or end) of the text instead of the caret

    QString searchText() const;
    bool backward() const;
    bool matchCase() const;
    bool globalSearch() const;
};

// The run's find dialog, made at start-up; viewers made without one use their own.
extern TFindDlg* FindDlg;

} // namespace pylune
