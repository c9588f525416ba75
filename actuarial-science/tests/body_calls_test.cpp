// A body's own helper of two or more values, called with two computed arguments, would have them
// computed in the compiler's order (g++ takes the last first): such a call goes through
// `call(helper, ...)`. A helper that takes Args refuses an expression at compile time (see
// body_rules.cpp.in); a value an eager helper call made is no expression, so this test reads the
// topic files for calls of two computed arguments, and for helpers whose Vals let expressions in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The top-level arguments of the call whose "(" is at `open`.
std::vector<std::string> call_arguments(const std::string& text, std::size_t open) {
    std::vector<std::string> args;
    std::string current;
    int depth = 0;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') { // a string literal, escapes included
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
            current.append(text, i, j + 1 - i);
            i = j;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) {
                args.push_back(current);
                return args;
            }
            --depth;
        }
        if (c == ',' && depth == 0) {
            args.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    return args;
}

// A name or a literal is ready; anything else is computed when the call is made.
bool computed(const std::string& arg) {
    static const std::regex ready(R"(\s*([A-Za-z_]\w*|-?[0-9][0-9.eE+-]*|"([^"\\]|\\.)*"|true|false)\s*)");
    return !std::regex_match(arg, ready);
}

// "line N: helper(...)" for each call of a helper of several Vals with two computed arguments
// outside call().
std::vector<std::string> unordered_calls(const std::string& text) {
    static const std::regex helper_def(R"((?:^|\n)(?:static\s+)?Val\s+(\w+)\(\s*(?:Val|Arg)\s+\w+\s*,)");
    std::set<std::string> helpers;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), helper_def); it != std::sregex_iterator(); ++it)
        helpers.insert((*it)[1]);
    std::vector<std::string> faults;
    for (const std::string& name : helpers) {
        const std::regex use("\\b" + name + "\\s*\\(");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), use); it != std::sregex_iterator(); ++it) {
            std::size_t at = static_cast<std::size_t>(it->position());
            std::size_t line_start = text.rfind('\n', at) + 1;
            std::string before = text.substr(line_start, at - line_start);
            if (std::regex_search(before, std::regex(R"(^\s*(static\s+)?Val\s+$)"))) continue; // its definition
            std::size_t open = at + static_cast<std::size_t>(it->length()) - 1;
            int count = 0;
            for (const std::string& arg : call_arguments(text, open)) count += computed(arg);
            if (count >= 2) {
                std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
                faults.push_back("line " + std::to_string(line) + ": " + name + "(...)");
            }
        }
    }
    return faults;
}

// "line N: helper(...)" for each function of the file that takes two or more Vals and is no body
// (a body registered with procedure<> or run_check<> is called by its adapter, with values).
std::vector<std::string> helpers_taking_vals(const std::string& text) {
    static const std::regex registered(R"((?:procedure|run_check)<(\w+)>)");
    std::set<std::string> bodies;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), registered); it != std::sregex_iterator(); ++it)
        bodies.insert((*it)[1]);
    static const std::regex definition(R"((?:^|\n)[ \t]*(?:static\s+|inline\s+)?[\w:<>]+[ \t]+(\w+)\(([^()]*)\)\s*\{)");
    static const std::regex val_parameter(R"((?:^|,)\s*(?:const\s+)?Val\s*&?\s*\w+\s*(?=,|$))");
    std::vector<std::string> faults;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), definition); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        const std::string parameters = (*it)[2];
        if (bodies.contains(name)) continue;
        auto vals = std::distance(std::sregex_iterator(parameters.begin(), parameters.end(), val_parameter),
                                  std::sregex_iterator());
        if (vals < 2) continue;
        std::size_t at = static_cast<std::size_t>(it->position(1));
        std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
        faults.push_back("line " + std::to_string(line) + ": " + name + "(...)");
    }
    return faults;
}

// The text of every topic file, by file name.
std::vector<std::pair<std::string, std::string>> topic_files() {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(ACT_PROCEDURES_DIR)) {
        if (entry.path().extension() != ".cpp") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        files.emplace_back(entry.path().filename().string(), text.str());
    }
    return files;
}

using Finder = std::vector<std::string> (*)(const std::string&);

struct FinderCase {
    const char* text;
    bool fault;
};

// Each case's text, after `prefix`, holds a fault or none.
void expect_findings(Finder find, const std::string& prefix, std::span<const FinderCase> cases) {
    for (const FinderCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(find(prefix + c.text + "\n").empty(), !c.fault);
    }
}

// Every fault found in a topic file fails the test, with the advice.
void expect_topic_files_clean(Finder find, std::string_view advice) {
    const auto files = topic_files();
    for (const auto& [name, text] : files)
        for (const std::string& fault : find(text)) ADD_FAILURE() << name << " " << fault << ": " << advice;
    EXPECT_GT(files.size(), 0u);
}

TEST(BodyCalls, TwoComputedArgumentsOutsideCallAreFound) {
    const FinderCase cases[] = {
        {"Val r = h(x, y);", false},
        {"Val r = h(x * 2, y);", false},
        {"Val r = h(1.0, \"a, b\");", false},
        {"Val r = h(x * 2, y + 1);", true},
        {"Val r = h(pow(x, 2), -y);", true},
        {"Val r = h(x[0], len(y));", true},
        {"Val r = call(h, x * 2, y + 1);", false},
        {"Val r = g(x * 2, y + 1);", false}, // not a helper of this file
    };
    expect_findings(unordered_calls, "Val h(Val a, Val b) { return a + b; }\n", cases);
}

TEST(BodyCalls, TopicFilesCallHelpersInOrder) { expect_topic_files_clean(unordered_calls, "use call(helper, ...)"); }

TEST(BodyCalls, HelpersOfSeveralValsAreFound) {
    const FinderCase cases[] = {
        {"Val h(Val a, Val b) { return a + b; }", true},
        {"void h(const Val& a, const Val& b) {}", true},
        {"static Val h(Val a,\n             Val b) { return a; }", true},
        {"Val h(Arg a, Arg b) { return a + b; }", false},
        {"Val h(const Arg& a, Val b) { return a + b; }", false},
        {"Val h(Val a) { return a; }", false},
        {"Val h(Val a, std::int64_t k) { return a; }", false},
        {"Val act_h(Val a, Val b) { return a; }\nprocedure<act_h>(\"act_h\", {\"a\", \"b\"})", false},
        {"Val h_check(Val first, Val args) { return first; }\nrun_check<h_check>(first, args)", false},
        {"Val h(Val a, Val b);", false}, // a declaration: its definition is the one read
    };
    expect_findings(helpers_taking_vals, "", cases);
}

TEST(BodyCalls, TopicFileHelpersTakeArgs) {
    expect_topic_files_clean(helpers_taking_vals, "a helper of two or more values takes Args");
}

} // namespace
