/*
 * Computes the back-to-front drawing order of a display's items, so that each item comes right
 * after the shown item that carries it. CarrierOf picks the carrier: the group anchor first, then
 * the parent window. Each is used only when it is shown and is not the item itself. StackingOrder
 * maps item pointers to list indices and chains each carrier's carried items in reversed list
 * order. It then places items depth first with an explicit stack, starting from every item without
 * a carrier, and a second pass places whatever carrier cycles left out.
 */
#include "layout/stacking.h"

#include <cstddef>
#include <algorithm>
#include <unordered_map>

namespace tessaly {

const LayoutItem* CarrierOf(const DisplayLayout& display, const LayoutItem& item) {
    // groupNumber counts from 1, so 0 or below, or anything past kMaxGroups, means no group and
    // falls through to the parent window; groupNumber 3 reads groups[2].
    const int group = item.groupNumber - 1;
    if (group >= 0 && group < DisplayLayout::kMaxGroups) {
        const LayoutItem* anchor = display.groups[static_cast<std::size_t>(group)].anchor;
        // An anchor finds itself as its group's anchor and is skipped here, so it falls through to
        // its own parent window.
        if (anchor != nullptr && anchor != &item && anchor->shown) return anchor;
    }
    const LayoutItem* parent = item.parentWindow;
    if (parent != nullptr && parent != &item && parent->shown) return parent;
    return nullptr;
}

std::vector<const LayoutItem*> StackingOrder(const DisplayLayout& display) {
    const int n = display.itemCount();
    std::unordered_map<const LayoutItem*, int> indexOf;
    indexOf.reserve(static_cast<std::size_t>(n));
    // Lets a carrier pointer be turned into a list index; a carrier that is not in this display's
    // list is not found.
    for (int i = 0; i < n; ++i) indexOf.emplace(&display.item(i), i);

    // For every item, the items it carries, back to front (list order reversed), as linked lists.
    std::vector<int> carrier(static_cast<std::size_t>(n), -1);
    std::vector<int> firstCarried(static_cast<std::size_t>(n), -1);
    std::vector<int> lastCarried(static_cast<std::size_t>(n), -1);
    std::vector<int> nextCarried(static_cast<std::size_t>(n), -1);
    // Walking from the end makes each carrier's chain start at its backmost item: if items 2 and 5
    // are carried by item 0, firstCarried[0] is 5 and nextCarried[5] is 2.
    for (int i = n - 1; i >= 0; --i) {
        const LayoutItem* c = CarrierOf(display, display.item(i));
        if (c == nullptr) continue;
        const auto found = indexOf.find(c);
        if (found == indexOf.end()) continue;  // a carrier of another build: the item stands alone
        const auto ci = static_cast<std::size_t>(found->second);
        carrier[static_cast<std::size_t>(i)] = found->second;
        // The tail pointer lets each new item be appended, keeping the chain in walk order.
        if (lastCarried[ci] < 0)
            firstCarried[ci] = i;
        else
            nextCarried[static_cast<std::size_t>(lastCarried[ci])] = i;
        lastCarried[ci] = i;
    }

    std::vector<const LayoutItem*> order;
    order.reserve(static_cast<std::size_t>(n));
    std::vector<bool> placed(static_cast<std::size_t>(n), false);
    std::vector<int> stack;
    const auto place = [&](int root) {
        stack.push_back(root);
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            // Guards the walk where carriers form a cycle and lead back to an item already placed.
            if (placed[static_cast<std::size_t>(i)]) continue;
            placed[static_cast<std::size_t>(i)] = true;
            order.push_back(&display.item(i));
            // Pushed in reverse so that they come out back to front.
            const std::size_t mark = stack.size();
            for (int c = firstCarried[static_cast<std::size_t>(i)]; c >= 0; c = nextCarried[static_cast<std::size_t>(c)])
                stack.push_back(c);
            // Reversing the pushed chain makes the first carried item pop first, and each carried
            // item's own items are pushed above its siblings, so they follow it before the next
            // sibling.
            std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
        }
    };
    // Roots are the items with no carrier in this list, taken from the back of the list to the
    // front.
    for (int i = n - 1; i >= 0; --i)
        if (carrier[static_cast<std::size_t>(i)] < 0) place(i);
    // Carriers that carry each other (no group or window is built so) still show every item.
    for (int i = n - 1; i >= 0; --i)
        if (!placed[static_cast<std::size_t>(i)]) place(i);
    return order;
}

}  // namespace tessaly
