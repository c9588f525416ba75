// The builder chain on answers of other fields: fake procedures over truth values, genotypes,
// graphs, texts and complex numbers, each planned from a request as the desktop makes it.
#include "figure_checks.hpp"
#include "figures/planner.hpp"

#include "qo/runtime/value.hpp"
#include "qo/text/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;
using qo_test::complex_value;
namespace json = qo::json;

int capitals(const std::string& s) {
    int n = 0;
    for (char c : s) n += c >= 'A' && c <= 'Z';
    return n;
}

std::string shifted(const std::string& s, int k) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + k) % 26);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>('A' + (c - 'A' + k) % 26);
    }
    return out;
}

// c_all    s (assignments), p1, p2 (genotypes), G (edges): score = capitals of p1 + 10 × those
//          of p2, plus 100 when every assignment of s is true; nearest_node = "B"
// c_shift  s: out = s with every letter moved 3 along
// c_roots  x: the roots z1 = x + i and z2 = x - i, and their modulus r
// c_bare   x: the same roots alone, so that no input is seen to move the answer
// c_len    s: score = the number of characters of s
qo::Model fake_model() {
    qo::Model m;
    auto procedure = [](std::string key, std::vector<std::pair<std::string, std::string>> inputs,
                        std::vector<std::string> outputs) {
        qo::ProcedureSpec p;
        p.key = p.name = std::move(key);
        for (auto& [symbol, type] : inputs) {
            qo::InputSpec in;
            in.symbol = symbol;
            in.kind = "number";
            in.type = type;
            p.inputs.push_back(std::move(in));
        }
        for (auto& o : outputs) p.outputs.push_back({o, "number", "", {}});
        p.primary = outputs.front();
        p.native = true;
        return p;
    };
    m.procedures.push_back(
        procedure("c_all", {{"s", "text"}, {"p1", "text"}, {"p2", "text"}, {"G", "edges"}}, {"score", "nearest_node"}));
    m.procedures.push_back(procedure("c_shift", {{"s", "text"}}, {"out"}));
    m.procedures.push_back(procedure("c_roots", {{"x", "number"}}, {"z1", "z2", "r"}));
    m.procedures.push_back(procedure("c_bare", {{"x", "number"}}, {"z1", "z2"}));
    m.procedures.push_back(procedure("c_len", {{"s", "text"}}, {"score"}));
    m.native_dispatcher = [](std::string_view key,
                             const qo::ArgMap& args) -> std::expected<qo::NativeOutput, qo::NativeFailure> {
        (void)qo::count_step();
        auto text = [&](const char* name) { return std::get<std::string>(args.at(name)); };
        qo::NativeOutput out;
        if (key == "c_all") {
            const std::string s = text("s");
            const bool all_true = s.find("false") == std::string::npos;
            out.entries = {{"score", json::Value::from_double(capitals(text("p1")) + 10 * capitals(text("p2")) +
                                                              (all_true ? 100 : 0))},
                           {"nearest_node", json::Value("B")}};
        } else if (key == "c_shift") {
            out.entries = {{"out", json::Value(shifted(text("s"), 3))}};
        } else if (key == "c_roots" || key == "c_bare") {
            const double x = std::get<double>(args.at("x"));
            out.entries = {{"z1", complex_value(x, 1)},
                           {"z2", complex_value(x, -1)},
                           {"r", json::Value::from_double(std::hypot(x, 1.0))}};
            if (key == "c_bare") out.entries.pop_back();
        } else {
            out.entries = {{"score", json::Value::from_double(static_cast<double>(text("s").size()))}};
        }
        return out;
    };
    return m;
}

const qo::Model& model() {
    static const qo::Model m = fake_model();
    return m;
}

std::vector<std::string> titles(std::string_view request) {
    auto parsed = json::parse(figures_json(model(), request));
    EXPECT_TRUE(parsed.has_value());
    std::vector<std::string> out;
    if (!parsed || !parsed->is_array()) return out;
    for (const json::Value& figure : parsed->as_array()) out.push_back(figure.find("title")->as_string());
    return out;
}

TEST(FiguresChain, BuildersOfOtherFieldsTakeTheirPlaces) {
    const struct {
        const char* name;
        const char* request;
        std::vector<std::string> titles;
    } cases[] = {
        {"truth table, then genotypes, then the candidate group",
         R"({"key":"c_all","inputs":{"s":"p = true, q = false","p1":"AaBb","p2":"Aabb","G":"A-B, B-C, C-A"}})",
         {"Truth table: score for every value of p, q", "Score for each genotype of each gene of p2",
          "Score for every genotype of the first gene of p1 and p2", "The network of G (3 nodes, 3 edges)"}},
        {"letter shifts", R"({"key":"c_shift","inputs":{"s":"Hello"}})", {"How far each letter of s moves"}},
        {"complex roots traced along the first candidate",
         R"({"key":"c_roots","inputs":{"x":"2"}})",
         {"R as x varies", "The roots in the complex plane as x varies"}},
        {"complex roots alone", R"({"key":"c_bare","inputs":{"x":"2"}})", {"The roots in the complex plane"}},
        {"prefixes of a text", R"({"key":"c_len","inputs":{"s":"abcdef"}})", {"Score for growing prefixes of s"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(titles(c.request), c.titles);
    }
}

} // namespace
