#pragma once
// The package fixture with relations, kinds, labels and word lists, read once per test program.
#include "qo/model/pack.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qo_test {

inline const qo::Model& relation_fixture() {
    static const qo::Model* model = [] {
        std::ifstream in(QO_TEST_DATA "/relations_package.json");
        std::stringstream text;
        text << in.rdbuf();
        auto m = qo::read_package(text.str());
        if (!m) throw std::runtime_error(m.error());
        return new qo::Model(std::move(*m));
    }();
    return *model;
}

} // namespace qo_test
