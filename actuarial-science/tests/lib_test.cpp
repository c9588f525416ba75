/*
 * Checks that the model is built from the bundled package text and then shared, and that its
 * dispatcher agrees with that text. The shared-model tests go through act::shared_model and
 * compare the package's procedures with the table from act::field_procedures in both directions,
 * so neither side can hold a key the other lacks. The cell tests each use a local act::ModelCell,
 * two of them with a reader that counts its calls, so failed, repeated and concurrent first reads
 * can be observed apart from the shared model.
 */
#include "act/lib.hpp"

#include "act/package.hpp"
#include "act/procedures.hpp"
#include "qo/support/panic.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <set>
#include <thread>

namespace {

TEST(SharedModel, IsTheEmbeddedPackageWithTheDispatcher) {
    const qo::Model& m = act::shared_model();
    EXPECT_EQ(&m, &act::shared_model());
    EXPECT_EQ(m.model, "actuarial_science");
    EXPECT_EQ(m.distribution, "actuarial-science-kavori");
    EXPECT_EQ(m.version, "1.0.0");
    EXPECT_FALSE(m.procedures.empty());
    for (const qo::ProcedureSpec& p : m.procedures) EXPECT_TRUE(p.native) << p.key;
    ASSERT_TRUE(static_cast<bool>(m.native_dispatcher));
    // A key the field does not know is no answer.
    auto r = m.native_dispatcher("act_not_a_procedure", {});
    // The error may be read only when there is no value, so a fatal assertion has to come first.
    ASSERT_FALSE(r.has_value());
    EXPECT_FALSE(r.error().message.has_value());
}

// The dispatcher serves exactly the package's procedures, each with the package's inputs in the
// package's order.
TEST(SharedModel, DispatcherTableFollowsThePackage) {
    const qo::Model& m = act::shared_model();
    std::set<std::string> without_body;
    for (const qo::ProcedureSpec& p : m.procedures) {
        const act::Procedure* entry = act::field_procedures().find(p.key);
        if (!entry) {
            without_body.insert(p.key);
            continue;
        }
        // Equal sizes are needed before the loop below indexes both lists with the same k.
        ASSERT_EQ(entry->inputs().size(), p.inputs.size()) << p.key;
        for (std::size_t k = 0; k < p.inputs.size(); ++k) EXPECT_EQ(entry->inputs()[k], p.inputs[k].symbol) << p.key;
    }
    for (const act::Procedure* entry : act::field_procedures().all()) {
        bool in_package = false;
        for (const qo::ProcedureSpec& p : m.procedures) in_package |= p.key == entry->key;
        EXPECT_TRUE(in_package) << entry->key;
    }
    // Capabilities whose bodies are still being written; a key leaves this list with its body.
    const std::set<std::string> pending = {};
    EXPECT_EQ(without_body, pending);
}

// The bad text has an empty list of kinds, so both early calls panic. The count going from 2 to 3
// shows that a failure leaves the cell empty and the next caller's reader is used.
TEST(ModelCell, FailedBuildPanicsAndIsRetried) {
    act::ModelCell cell;
    int reads = 0;
    auto bad = [&]() -> std::string_view {
        ++reads;
        return R"({"relations": [], "kinds": []})";
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            cell.get(bad);
            FAIL() << "no panic";
        } catch (const qo::Panic& p) {
            EXPECT_STREQ(p.what(), R"(the bundled model data is valid: "no kinds")");
        }
    }
    EXPECT_EQ(reads, 2);
    const qo::Model& m = cell.get([&] {
        ++reads;
        return act::package_text();
    });
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(m.model, "actuarial_science");
    // Built once: later callers neither read again nor see another Model.
    EXPECT_EQ(&cell.get(bad), &m);
    EXPECT_EQ(reads, 3);
}

TEST(ModelCell, PanicQuotesTheReaderError) {
    act::ModelCell cell;
    try {
        cell.get([] { return std::string_view("{\"kinds\": {}, \"relations\": [1"); });
        FAIL() << "no panic";
    } catch (const qo::Panic& p) {
        std::string what = p.what();
        EXPECT_EQ(what.rfind("the bundled model data is valid: \"", 0), 0u) << what;
        EXPECT_EQ(what.back(), '"') << what;
    }
}

TEST(ModelCell, ConcurrentFirstUsersShareOneRead) {
    act::ModelCell cell;
    std::atomic<int> reads = 0;
    std::latch start(2);
    const qo::Model* seen[2] = {};
    auto user = [&](int k) {
        // Both threads wait here for each other, so their calls to get start close together on an
        // empty cell.
        start.arrive_and_wait();
        seen[k] = &cell.get([&] {
            ++reads;
            return act::package_text();
        });
    };
    std::thread a(user, 0), b(user, 1);
    a.join();
    b.join();
    EXPECT_EQ(reads.load(), 1);
    EXPECT_EQ(seen[0], seen[1]);
}

} // namespace
