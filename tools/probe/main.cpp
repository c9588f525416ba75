// The test driver: one command per line on standard input, one line of JSON per command on
// standard output. Tests feed it golden inputs and compare what it prints.
#include "act/lib.hpp"
#include "qo/ask/ask.hpp"
#include "qo/model/pack.hpp"
#include "qo/solve/solve.hpp"
#include "qo/text/json.hpp"

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

namespace {

struct Command {
    std::string_view name;
    std::string (*run)(const qo::Model& model, std::string_view argument);
};

std::string run_solve(const qo::Model& model, std::string_view request) {
    return qo::answer_solve_request(model, request);
}

std::string run_ask(const qo::Model& model, std::string_view question) {
    return qo::json::write(qo::ask_question(model, question));
}

// As many hits as the search panel shows.
std::string run_search(const qo::Model& model, std::string_view query) {
    return qo::search_capabilities(model, query, 60);
}

// A new command is one more row here.
constexpr Command kCommands[] = {
    {"solve", run_solve},
    {"ask", run_ask},
    {"search", run_search},
};

std::string error_line(std::string_view message) {
    qo::json::Value v{qo::json::Object{}};
    v.push("error", message);
    return qo::json::write(v);
}

std::string run_line(const qo::Model& model, std::string_view line) {
    auto space = line.find(' ');
    std::string_view name = line.substr(0, space);
    std::string_view argument = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    for (const auto& c : kCommands)
        if (c.name == name) return c.run(model, argument);
    return error_line("unknown command: " + std::string(name));
}

} // namespace

int main() {
    // The field's shared model, with its native dispatcher: the one every user of the model gets.
    const qo::Model& model = act::shared_model();
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines and "#" comments keep golden inputs readable.
        if (line.empty() || line.front() == '#') continue;
        std::cout << run_line(model, line) << '\n';
    }
    return 0;
}
