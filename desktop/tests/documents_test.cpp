// The three embedded documents are assembled from the same sources and must agree: the
// catalogue's capabilities are the index's and the package's.
#include "model_index.hpp"

#include "act/package.hpp"
#include "qo/text/json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

namespace json = qo::json;

TEST(EmbeddedDocuments, CatalogueIndexAndPackageListTheSameCapabilities) {
    const kavori::IndexModel* model = kavori::find_model(kavori::catalogue(), "actuarial_science");
    ASSERT_NE(model, nullptr);
    // Fatal, because the next lines index the second topic and would read past the end of a
    // shorter list.
    ASSERT_EQ(model->topics.size(), 15u);
    EXPECT_EQ(model->topics[1].name, "Interest theory");
    EXPECT_EQ(model->topics[1].caps.size(), 11u);
    auto t = kavori::cap_title(*model, "act_accumulated_value");
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->title, "Accumulated and present value of a single amount");
    EXPECT_EQ(t->topic, "Interest theory");

    auto index = json::parse(kavori::installed_sources()[0].index);
    ASSERT_TRUE(index.has_value());
    const json::Value* caps = index->find("caps");
    ASSERT_NE(caps, nullptr);
    std::vector<std::string> index_keys;
    for (const auto& [key, data] : caps->as_object()) index_keys.push_back(key);
    auto keys = kavori::cap_keys(*model);
    std::vector<std::string> catalogue_keys(keys.begin(), keys.end());
    // Both sides are vectors, so order counts as well as membership: the index's capabilities must
    // iterate in the same sequence as cap_keys gives them.
    EXPECT_EQ(index_keys, catalogue_keys);
    EXPECT_EQ(kavori::cap_count(*model), catalogue_keys.size());

    auto package = json::parse(act::package_text());
    ASSERT_TRUE(package.has_value());
    std::set<std::string> package_keys;
    for (const json::Value& p : package->find("procedures")->as_array())
        package_keys.insert(p.find("key")->as_string());
    // The package's keys sit in a set and the catalogue's are copied into one, so the order of the
    // package's procedures does not matter. Together with the index comparison above, this ties
    // all three documents to one list of keys.
    EXPECT_EQ(package_keys, std::set<std::string>(catalogue_keys.begin(), catalogue_keys.end()));
    EXPECT_EQ(kavori::cap_count(*model), package_keys.size());
}

} // namespace
