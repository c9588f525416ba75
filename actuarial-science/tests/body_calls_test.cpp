// A body's own helper of two or more values, called with two computed arguments, would have them
// computed in the compiler's order (g++ takes the last first): such a call goes through
// `call(helper, ...)`. The compiler cannot tell a computed argument from a named one, so this test
// reads the topic files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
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
    static const std::regex helper_def(R"((?:^|\n)(?:static\s+)?Val\s+(\w+)\(\s*Val\s+\w+\s*,)");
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

TEST(BodyCalls, TwoComputedArgumentsOutsideCallAreFound) {
    const std::string helper = "Val h(Val a, Val b) { return a + b; }\n";
    struct Case {
        const char* body;
        bool fault;
    };
    const Case cases[] = {
        {"Val r = h(x, y);", false},
        {"Val r = h(x * 2, y);", false},
        {"Val r = h(1.0, \"a, b\");", false},
        {"Val r = h(x * 2, y + 1);", true},
        {"Val r = h(pow(x, 2), -y);", true},
        {"Val r = h(x[0], len(y));", true},
        {"Val r = call(h, x * 2, y + 1);", false},
        {"Val r = g(x * 2, y + 1);", false}, // not a helper of this file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(unordered_calls(helper + c.body + "\n").empty(), !c.fault);
    }
}

TEST(BodyCalls, TopicFilesCallHelpersInOrder) {
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ACT_PROCEDURES_DIR)) {
        if (entry.path().extension() != ".cpp") continue;
        ++files;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        for (const std::string& fault : unordered_calls(text.str()))
            ADD_FAILURE() << entry.path().filename().string() << " " << fault << ": use call(helper, ...)";
    }
    EXPECT_GT(files, 0u);
}

} // namespace
