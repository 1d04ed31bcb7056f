// Reading a field over the value it holds: the result is always what a fresh read gives, and data equal
// to what is held (a pooled copy reading its template again) is left alone without allocating.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "support/alloc_counter.h"

namespace cm {
namespace {

// A list element with a long name (past a string's inline room), a member with a default and a list.
struct Stop {
  std::string name;
  float wait = 1.0f;
  std::vector<int> marks;
  static void DescribeRecord(FieldList<Stop>& f) {
    f.field("name", &Stop::name).field("wait", &Stop::wait).field("marks", &Stop::marks);
  }
  bool operator==(const Stop&) const = default;
};

class NoReferences : public LoadContext {
 public:
  SceneObject* resolveObject(const std::string& id) override { throw FieldError("no object " + id); }
  std::shared_ptr<const TemplateData> resolveTemplate(const std::string& id) override {
    throw FieldError("no template " + id);
  }
  const ComponentRegistry& registry() const override { return ComponentRegistry::Global(); }
};

std::vector<Stop> Read(std::vector<Stop> held, const char* json) {
  NoReferences context;
  Codec<std::vector<Stop>>::Read(held, Json::parse(json), context);
  return held;
}

const std::vector<Stop> route = {{"the long way round the harbour", 2.5f, {1, 2}},
                                 {"market square", 1.0f, {}}};
constexpr const char* routeJson =
    R"([{"name": "the long way round the harbour", "wait": 2.5, "marks": [1, 2]}, {"name": "market square"}])";

TEST(FieldRereadTest, ReadingOverAHeldValueGivesWhatAFreshReadGives) {
  struct Case {
    const char* what;
    std::vector<Stop> held;
  };
  std::vector<Stop> waitedLonger = route;
  waitedLonger[1].wait = 9.0f;  // the data leaves it unset: it must come back to the default
  std::vector<Stop> marked = route;
  marked[1].marks = {7};
  std::vector<Stop> renamed = route;
  renamed[0].name = "the long way round the harbour, then the hill";
  std::vector<Stop> longer = route;
  longer.push_back({"depot", 0.0f, {}});
  const Case cases[] = {
      {"the same route", route},
      {"nothing held", {}},
      {"an unset member changed", waitedLonger},
      {"a nested list changed", marked},
      {"a long name changed", renamed},
      {"one stop more", longer},
  };
  const std::vector<Stop> fresh = Read({}, routeJson);
  ASSERT_EQ(fresh, route);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.held, routeJson), fresh);
  }
}

TEST(FieldRereadTest, TheSameDataReadAgainAllocatesNothing) {
  NoReferences context;
  const Json data = Json::parse(routeJson);
  std::vector<Stop> held;
  Codec<std::vector<Stop>>::Read(held, data, context);
  const long before = alloc::AllocationCount();
  for (int i = 0; i < 20; ++i) Codec<std::vector<Stop>>::Read(held, data, context);
  EXPECT_EQ(alloc::AllocationCount() - before, 0);
  EXPECT_EQ(held, route);
}

}  // namespace
}  // namespace cm
