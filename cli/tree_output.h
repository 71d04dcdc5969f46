#pragma once
// What the subcommands that run the module search print of it: its status line on stderr and
// tree lines indented two spaces per level, as the search dialog's tree shows them.

#include <cstddef>
#include <iostream>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "shell/module_search.h"

namespace tessaly::cli {

// The search's status line on stderr; its workers call it, so lines are written whole.
class StatusPrinter : public ModuleSearchObserver {
  public:
    void statusChanged(const std::string& text) override {
        std::lock_guard lock(mutex_);
        std::cerr << text << '\n';
    }
    void treeChanged(const std::vector<SearchTreeLine>&, int) override {}
    void controlsChanged(const SearchControls&) override {}
    void sequenceFinished() override {}

  private:
    std::mutex mutex_;
};

// Tree lines (the search's SearchTreeLine or the inventory's TreeLine), a line each: two spaces
// per level of depth, then its text.
template <typename Line>
void printTreeLines(std::ostream& out, const std::vector<Line>& lines) {
    for (const Line& line : lines)
        out << std::string(2 * static_cast<std::size_t>(line.depth), ' ') << line.text << '\n';
}

}  // namespace tessaly::cli
