#include "bodies.hpp"

#include "act/procedures.hpp"

namespace {

using namespace testbodies;
using qo::ArgMap;

TEST(Dispatch, KeysMatchExactly) {
    const ArgMap args{{"x", 1.0}};
    const std::pair<std::string, bool> cases[] = {
        {"act_cape_cod", true},
        {"act_limited_fluctuation_severity_aggregate", true},
        {"act_cape_co", false},                                 // 11 bytes
        {"act_limited_fluctuation_severity_aggregatex", false}, // 43 bytes
        {"ACT_CAPE_COD", false},
        {"act_cape_cod ", false},
        {" act_cape_cod", false},
        {"act_cape", false},
        {"act_cape_coe", false},
        {"", false},
        {std::string("act_cape_cod\0", 13), false},
    };
    for (const auto& [key, found] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(table().find(key) != nullptr, found);
        EXPECT_EQ(shape(run(key, args)), found ? "SOLVED" : "INTERNAL_ERROR");
    }
    // Lengths without keys, and a field table that has no body for a key yet.
    for (std::size_t n : {13u, 35u, 36u, 37u, 39u, 41u}) EXPECT_EQ(table().find(std::string(n, 'a')), nullptr);
    EXPECT_FALSE(act::dispatch_native("no_such_procedure_key", args).has_value());
}

TEST(Dispatch, ArgumentsInPackageOrder) {
    // The map's own order means nothing: the body receives P, i, t in the package's order.
    ArgMap args;
    args.emplace("t", std::int64_t{10});
    args.emplace("extra", 5.0); // not an input: ignored
    args.emplace("i", std::string("annual"));
    args.emplace("P", std::vector<double>{1.0, 2.0});
    drift_runs = 0;
    act::NativeResult r = run("test_echo_three", args);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(outputs(r), R"({"a":[1.0,2.0,1.0],"b":"annual","c":10,"kinds":"list str int"})");
    // The re-run converts the map again, so the list the first run changed is not seen twice.
    EXPECT_EQ(r->residual, 0.0);
}

TEST(Dispatch, ConversionOfEveryArgumentKind) {
    struct Case {
        qo::ArgValue value;
        const char* json;
        const char* kind;
    };
    const Case cases[] = {
        {2.5, "2.5", "float"},
        {std::int64_t{-3}, "-3", "int"},
        {std::string("word"), R"("word")", "str"},
        {true, "true", "bool"},
        {std::vector<double>{}, "[]", "list"},
        {qo::ArgMatrix{{1, 2}, {3, 4}}, "[[1.0,2.0],[3.0,4.0]]", "list"},
        {std::vector<qo::Edge>{{"a", "b", 2.0}, {"b", "c", std::nullopt}}, R"([["a","b",2.0],["b","c"]])", "list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ArgMap args{{"P", 0.0}, {"i", c.value}, {"t", 0.0}};
        act::NativeResult r = run("test_echo_three", args);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(qo::json::write(r->entries[1].second), c.json);
        EXPECT_EQ(r->entries[3].second.as_string(), std::string("float ") + c.kind + " float");
    }
}

TEST(Dispatch, MissingArgumentIsNoAnswer) {
    drift_runs = 0;
    ArgMap args{{"P", 1000.0}, {"i", 0.05}};
    EXPECT_EQ(shape(run("test_accumulated", args)), "INTERNAL_ERROR");
    EXPECT_EQ(shape(run("test_drifting", {})), "INTERNAL_ERROR");
    EXPECT_EQ(drift_runs, 0); // the body never ran
    // A symbol is matched exactly.
    EXPECT_EQ(shape(run("test_accumulated", {{"P", 1000.0}, {"i", 0.05}, {"T", 10.0}})), "INTERNAL_ERROR");
}

} // namespace
