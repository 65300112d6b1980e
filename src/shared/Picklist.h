#pragma once
// A list in which each item shows by a check box whether it is selected, so that a multi-selection list
// reads as a list of ticks. It can show selected items in bold instead, or draw as a plain list; it lays
// out item texts on tab stops given in average character widths; and its OnChange fires when the user
// (by click or key) makes another item current, never when code does.

#include <QListWidget>
#include <QList>
#include <QStringList>

namespace shared {

enum TSelectedStyle {
    psStandard,   // the list draws itself, highlight and all
    psCheckbox,   // a check box before each text, ticked when selected
    psBoldText,   // selected texts in bold
    psOwnerDraw,  // drawn by whoever handles OnDrawItem (plainly when nobody does)
};

class TPickList : public QListWidget {
    Q_OBJECT

public:
    explicit TPickList(QWidget* parent = nullptr);

    bool UseTabStops() const { return useTabStops_; }
    void SetUseTabStops(bool use);
    TSelectedStyle SelectedStyle() const { return selectedStyle_; }
    void SetSelectedStyle(TSelectedStyle style);
    // Tab stops as a text such as "10;20". Setting an entry that is no integer throws
    // std::invalid_argument "<entry> is an invalid tab stop"; the entries before it are kept.
    QString GetTabStops() const;
    void SetTabStops(const QString& text);

    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int pixels);
    // Several items selectable by click (MultiSelect), and with Shift and Ctrl as well (ExtendedSelect,
    // on by default as in other list boxes; it only matters with MultiSelect).
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool on);
    bool ExtendedSelect() const { return extendedSelect_; }
    void SetExtendedSelect(bool on);
    // Items laid out in this many columns, top to bottom; 0 for one plain column.
    int Columns() const { return columns_; }
    void SetColumns(int columns);

    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index) { setCurrentRow(index); }  // fires nothing
    // Selects every item of a multi-selection list; a single-selection list is left alone.
    void SelectAll();

    // Draws one item in the pick list's own styles; false when the item is left to the usual drawing.
    virtual bool DrawItem(QPainter& painter, const QRect& rect, int index, bool selected);

signals:
    void OnClick();   // a user click on an item, or a key that moved the current item or the selection
    void OnChange();  // the current item changed since OnChange last fired
    // psOwnerDraw only: draw item `index` in `rect`.
    void OnDrawItem(QPainter* painter, int index, const QRect& rect, bool selected);

protected:
    virtual void Change();
    virtual void Click();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Delegate;
    void applySelectionMode();
    void applyColumns();

    bool useTabStops_ = true;
    TSelectedStyle selectedStyle_ = psCheckbox;
    QStringList tabStopTexts_;
    QList<int> tabStops_;
    int itemHeight_ = 16;
    bool multiSelect_ = false;
    bool extendedSelect_ = true;
    int columns_ = 0;
    int lastChangeIndex_ = -1;  // the current item when OnChange last fired
};

} // namespace shared
