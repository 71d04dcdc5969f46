#pragma once
// The display selector ("Sel Group"): a child of the frame at the left of the canvas that lists
// every display. The frame gives it its rectangle. For now each display is its label band alone
// ("Display %d:" and its name), the current one in yellow on dark green; the scaled thumbnails
// above the labels come with the canvas drawing. Before start-up has formed the displays it is
// an empty white list with its vertical scroll bar. A left click on a tile switches the canvas to
// that display (displayClicked; the frame does the switching).

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>
#include <QStringList>

namespace tessaly {

class gui_SelectDisplay : public QAbstractScrollArea {
    Q_OBJECT
  public:
    static constexpr const char* kWindowName = "Sel Group";
    // The frame's title once a display is chosen here: display number, unit number + 1 of the
    // display's last module, display width and height.
    static constexpr const char* kTitleFormat = "QX Tessaly - (Display: %d) (Output: %d) ( %d x %d )";
    // Selector pixels: the first label's top, the height of a label band, the tile's left edge,
    // and how much narrower than the selector a tile is (room for the scroll bar).
    static constexpr int kFirstTileTop = 10;
    static constexpr int kLabelBandHeight = 50;
    static constexpr int kTileLeft = 3;
    static constexpr int kTileWidthAllowance = 22;

    explicit gui_SelectDisplay(QWidget* parent = nullptr);

    // One label per display, in display order; `current` is the index of the current display
    // (-1: none). Repaints.
    void setDisplayLabels(const QStringList& labels, int current);
    const QStringList& displayLabels() const { return labels_; }
    int currentDisplay() const { return current_; }
    // The display whose tile holds `viewportPos` (viewport pixels, scrolling included); -1
    // between and below the tiles.
    int displayAt(QPoint viewportPos) const;

  signals:
    // A left click inside display `index`'s tile; the frame makes it current.
    void displayClicked(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void updateScrollRange();
    QRect tileRect(int index) const;  // viewport pixels

    QStringList labels_;
    int current_ = -1;
};

}  // namespace tessaly
