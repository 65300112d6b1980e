#pragma once
// How a pick-list item is drawn: the check box, the tick and the tab stops. Kept apart from the control so
// that the geometry can be checked pixel by pixel.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;
class QPalette;
class QFont;

namespace shared {

// The frame of the check box in an item at `item` for lists of `itemHeight`-pixel items:
// from (L + 2, T + 1) to (L + H, T + H - 1), right and bottom exclusive.
QRect CheckBoxFrame(const QRect& item, int itemHeight);

// The tick for an item rectangle `rectHeight` pixels high, as the tops of vertical three-pixel strokes:
// a stroke (x, y) covers the pixels (L + x + 1, T + y) to (L + x + 1, T + y + 2). It falls one pixel a
// column for the first third of the box and then rises one pixel a column to its right edge.
std::vector<QPoint> TickStrokes(int rectHeight);

// Splits a tab-stop text at ';' (a ';' that is the very first character belongs to the first entry) and
// checks each entry. Throws std::invalid_argument "<entry> is an invalid tab stop" at the first entry
// that is no integer; the entries before it are in `accepted` by then.
void ParseTabStops(const QString& text, QStringList& accepted, QList<int>& values);

// Tab positions in pixels: each stop times the font's average character width. With no stops, every
// eight average characters.
QList<qreal> TabPositions(const QList<int>& stops, const QFont& font, int width);

struct PickItemLook {
    QString text;
    bool selected = false;
    bool useTabStops = true;
    QList<int> tabStops;
    int itemHeight = 16;
};

// The two styles the pick list draws itself. Neither shows the selection by a highlight colour.
void DrawCheckBoxItem(QPainter& painter, const QRect& item, const QPalette& palette, const QFont& font,
                      const PickItemLook& look);
void DrawBoldItem(QPainter& painter, const QRect& item, const QPalette& palette, const QFont& font,
                  const PickItemLook& look);

} // namespace shared
