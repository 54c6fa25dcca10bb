/*
 * Lays child windows out in a grid of cell pointers. setElement and fit grow the grid, recalcSizes
 * derives each row height and column width from the elements, and draw combines those sizes with
 * the scroll fractions to find the first row and column on show. draw rebuilds the sizes every
 * frame, so an element that changes size gets its new row and column without any call. Elements on
 * show are moved under the container and placed in global coordinates; the rest are detached from
 * the window tree.
 */
#include "engine/gui/widgets/TableWindow.h"

#include "engine/gui/RenderContext.h"

#include <algorithm>
#include <numeric>

namespace gui {

namespace {

// 1.5 gives 1 and -0.2 gives 0; NaN fails the first test and gives 1.
float clampFraction(float v) {
    float const capped = v < 1.0f ? v : 1.0f;
    return capped > 0.0f ? capped : 0.0f;
}

}  // namespace

TableWindow::TableWindow(Window * parent, DataContext * dc, Rect const & r)
    : Window(parent, true), dataContext(dc), container(this, true), scrollX(0), scrollY(0) {
    setRect(r);
    // The container covers the table, so that hover reaches the elements.
    container.setGlobalRect(rect());
}

TableWindow::~TableWindow() { clearElements(); }

void TableWindow::clearElements() {
    rowHeights.clear();
    colWidths.clear();
    size = Point();
    mCellsOwner.clear();
}

void TableWindow::scroll(float x, float y) {
    scrollX = clampFraction(x);
    scrollY = clampFraction(y);
}

std::unique_ptr<Window> TableWindow::setElement(Window * w, int row, int col) {
    // Row -1 becomes the row count, one past the last row, so fit adds exactly one row. On that
    // new row, getLastFreeCellAt gives column 0.
    if (row == -1) row = getRowCount();
    if (col == -1) col = getLastFreeCellAt(row);
    // Other negative indices, such as -2, are refused and the grid is left unchanged.
    if (row < 0 || col < 0) return nullptr;
    if (w) {
        // An element set again moves: one cell per element.
        for (std::vector<Window *> & cellsOfRow : cells)
            for (Window *& cell : cellsOfRow)
                if (cell == w) cell = nullptr;
        // The element leaves the tree here; draw hangs it under the container again once its cell
        // is on show.
        w->setParent(nullptr);
    }
    fit(row, col);
    Window *& cell = cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
    // The loop above has cleared every earlier cell of w, so w itself is never returned. Only a
    // different element previously in the cell goes to the caller.
    std::unique_ptr<Window> replaced(cell != w ? cell : nullptr);
    cell = w;
    // The returned element is taken out of the window tree as well as out of the grid.
    if (replaced) detach(replaced.get());
    recalcSizes();
    return replaced;
}

std::unique_ptr<Window> TableWindow::addElement(Window * w, int row) { return setElement(w, row, -1); }

int TableWindow::getRowCount() { return static_cast<int>(rowHeights.size()); }

int TableWindow::getColCount(int row) {
    if (row < 0) return static_cast<int>(colWidths.size());
    if (row >= static_cast<int>(cells.size())) return 0;
    return static_cast<int>(cells[static_cast<size_t>(row)].size());
}

int TableWindow::getRowHeight(int row) {
    return row >= 0 && row < static_cast<int>(rowHeights.size()) ? rowHeights[static_cast<size_t>(row)] : 0;
}

int TableWindow::getColWidth(int col) {
    return col >= 0 && col < static_cast<int>(colWidths.size()) ? colWidths[static_cast<size_t>(col)] : 0;
}

int TableWindow::getLastFreeCellAt(int row) {
    if (row < 0 || row >= static_cast<int>(cells.size())) return 0;
    std::vector<Window *> const & r = cells[static_cast<size_t>(row)];
    for (size_t c = r.size(); c > 0; --c)
        if (r[c - 1]) return static_cast<int>(c);
    return 0;
}

void TableWindow::fit(int row, int col) {
    // New rows get as many cells as colWidths has entries. This count can be smaller than a row's
    // length after recalcSizes has dropped empty trailing columns.
    size_t const columns = static_cast<size_t>(std::max(getColCount(-1), 0));
    // setElement resolves -1 before calling, so this branch only serves direct callers.
    if (row == -1) {
        cells.emplace_back(columns, nullptr);
        rowHeights.push_back(0);
    } else {
        while (static_cast<int>(cells.size()) <= row) {
            cells.emplace_back(columns, nullptr);
            rowHeights.push_back(0);
        }
    }
    if (col == -1) col = getLastFreeCellAt(row == -1 ? static_cast<int>(cells.size()) - 1 : row);
    // With a 2-column grid and col 4, every row is widened to 5 cells and colWidths to 5 entries.
    if (col >= getColCount(-1)) {
        size_t const wanted = static_cast<size_t>(col) + 1;
        for (std::vector<Window *> & r : cells)
            if (r.size() < wanted) r.resize(wanted, nullptr);
        colWidths.resize(wanted, 0);
    }
    // Rows made before the grid was widened by another row.
    for (std::vector<Window *> & r : cells)
        if (r.size() < colWidths.size()) r.resize(colWidths.size(), nullptr);
}

// Rebuilds every size from the elements. Rows with no element get height 0, and columns after the
// last used one are dropped from colWidths, while the cell rows keep their length.
void TableWindow::recalcSizes() {
    rowHeights.assign(cells.size(), 0);
    size_t columns = 0;
    for (size_t r = 0; r < cells.size(); ++r)
        for (size_t c = 0; c < cells[r].size(); ++c)
            if (Window * w = cells[r][c]) {
                rowHeights[r] = std::max(rowHeights[r], w->rect().h);
                columns = std::max(columns, c + 1);
            }
    colWidths.assign(columns, 0);
    for (std::vector<Window *> const & row : cells)
        for (size_t c = 0; c < row.size() && c < columns; ++c)
            if (row[c]) colWidths[c] = std::max(colWidths[c], row[c]->rect().w);
    // Widths 30 and 50 with three rows 20 high give a grid size of (80, 60).
    size = Point(std::accumulate(colWidths.begin(), colWidths.end(), 0),
                 std::accumulate(rowHeights.begin(), rowHeights.end(), 0));
}

// A grid 300 wide in a table 100 wide, with scrollX 0.5, hides (300-100)*0.5 = 100 pixels on the
// left. A grid no wider than the table never scrolls.
int TableWindow::offsetX() const {
    return size.x > rect().w ? static_cast<int>((size.x - rect().w) * scrollX) : 0;
}

int TableWindow::offsetY() const {
    return size.y > rect().h ? static_cast<int>((size.y - rect().h) * scrollY) : 0;
}

void TableWindow::detach(Window * w) {
    if (w && w->parent()) w->setParent(nullptr);
}

void TableWindow::draw(RenderContext & rc) {
    if (!visible()) return;
    recalcSizes();
    Rect const & r = rect();
    if (container.rect() != r) container.setGlobalRect(r);

    int remainingY = offsetY();
    size_t firstRow = 0;
    while (firstRow < rowHeights.size() && rowHeights[firstRow] < remainingY) remainingY -= rowHeights[firstRow++];
    int remainingX = offsetX();
    size_t firstCol = 0;
    while (firstCol < colWidths.size() && colWidths[firstCol] < remainingX) remainingX -= colWidths[firstCol++];

    rc.setClipRect(true, r);
    int y = -remainingY;
    bool rowsShown = true;
    for (size_t row = 0; row < cells.size(); ++row) {
        std::vector<Window *> const & cellsOfRow = cells[row];
        if (row < firstRow || !rowsShown) {
            // Rows above the first shown one, or below the bottom edge, leave the window tree so
            // they take no events.
            for (Window * w : cellsOfRow) detach(w);
            continue;
        }
        int x = -remainingX;
        bool colsShown = true;
        for (size_t col = 0; col < cellsOfRow.size(); ++col) {
            Window * const w = cellsOfRow[col];
            if (col < firstCol || !colsShown) {
                detach(w);
                continue;
            }
            if (w) {
                if (w->parent() != &container) w->setParent(&container);
                // The element keeps its own size; only its position follows the grid, offset from
                // the table's top left.
                w->setGlobalRect(Rect(r.x + x, r.y + y, w->rect().w, w->rect().h));
                w->draw(rc);
            }
            x += getColWidth(static_cast<int>(col));
            // Once x reaches the right edge, the rest of this row's cells are detached.
            if (x >= r.w) colsShown = false;
        }
        y += rowHeights[row];
        if (y >= r.h) rowsShown = false;
    }
    rc.setClipRect(false, r);
    // The container's draw is empty, so the elements under it are not drawn a second time by the
    // table's children pass.
    Window::draw(rc);
}

// Sums row heights until the row holding w; sum is that row's top in grid pixels. Example: rows 20
// high, table 50 high, offset 30, w in row 4 (top 80). 80+20 passes 30+50, so the result is
// 80-(30+50-20) = 20. An element in row 0 gives 0-30 = -30.
int TableWindow::getElementRelPosY(Window * w) {
    if (!w) return 0;
    int sum = 0;
    for (size_t row = 0; row < cells.size(); ++row) {
        int const height = getRowHeight(static_cast<int>(row));
        if (std::find(cells[row].begin(), cells[row].end(), w) != cells[row].end()) {
            int const offY = offsetY();
            int const h = rect().h;
            if (sum >= offY && sum + height <= offY + h) return 0;
            if (sum < offY) return sum - offY;
            return sum - (offY + h - height);
        }
        sum += height;
    }
    return 0;
}

}  // namespace gui
