#pragma once
// The program's device link connected to a virtual module on loopback: slot 0 of the link talks
// to a module with two units (positions 0 and 1) and its controller. The two sides were written
// apart from each other (the module parses and answers with its own frame code), so every case
// checks one against the other.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "link/link.h"
#include "link/loopback_peer.h"
#include "sim/virtual_module.h"
#include "support/loopback_module.h"
#include "support/scripted_operator.h"

namespace tessaly::e2e {

using namespace std::chrono_literals;
using ByteVec = std::vector<Byte>;

inline constexpr int kSlot = 0;
inline constexpr int kUnits = 2;

class LinkAgainstModule : public ::testing::Test {
protected:
    // The module on 127.0.0.2, or 127.0.0.1 where only that one is routed.
    explicit LinkAgainstModule(LinkTiming timing = testing::loopbackModuleTiming())
        : module(testing::startLoopbackModule(kUnits)),
          link(LinkOptions{timing, module ? module->port() : std::uint16_t{1}}) {}

    void SetUp() override {
        ASSERT_NE(module, nullptr) << "no loopback address could be bound";
        link.setOperator(&op);
        ASSERT_EQ(link.Connect_Module(kSlot, module->address()), 1);
        ASSERT_TRUE(testing::eventually([&] { return module->connected(); }));
    }

    // The one request the module logged since the last clear (waits for it: requests sent
    // without a reply are logged after the link has returned).
    sim::RecordedRequest onlyRequest() {
        EXPECT_TRUE(module->waitForRequests(1, 5s));
        const auto log = module->requests();
        EXPECT_EQ(log.size(), 1u);
        return log.empty() ? sim::RecordedRequest{} : log.front();
    }

    bool slotUp() { return link.connections().connected(kSlot); }

    tessaly::testing::ScriptedOperator op;
    std::unique_ptr<sim::VirtualModule> module;
    Link link;
    const ConnectionKey unit0 = ConnectionKey::forUnit(kSlot, 0);
    const ConnectionKey unit1 = ConnectionKey::forUnit(kSlot, 1);
};

}  // namespace tessaly::e2e
