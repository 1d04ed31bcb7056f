// Bounded steps towards a position or a rotation.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/core/rotation_math.h"

namespace cm {
namespace {

// Both tests run tables of start, target and largest step through a stepping function and compare
// the result within a small tolerance. A step longer than the way left ends on the target, and a
// negative step leaves the start unchanged.
TEST(RotationMath, MoveTowardsStepsAtMostTheGivenDistanceAndNeverOvershoots) {
  struct Case {
    glm::vec3 from, to;
    float step;
    glm::vec3 expected;
  };
  // In the last case the distance from the origin to {0, 3, 4} is 5, so a step of 2.5 goes half
  // way, to {0, 1.5, 2}. Equal start and target have no direction and must return the same point.
  for (const Case& c : {Case{{0, 0, 0}, {10, 0, 0}, 3, {3, 0, 0}}, Case{{0, 0, 0}, {1, 0, 0}, 3, {1, 0, 0}},
                        Case{{1, 2, 3}, {1, 2, 3}, 1, {1, 2, 3}}, Case{{0, 0, 0}, {0, 4, 0}, -1, {0, 0, 0}},
                        Case{{0, 0, 0}, {0, 3, 4}, 2.5f, {0, 1.5f, 2}}}) {
    const glm::vec3 got = MoveTowards(c.from, c.to, c.step);
    EXPECT_NEAR(glm::distance(got, c.expected), 0.0f, 1e-5f) << got.x << " " << got.y << " " << got.z;
  }
}

TEST(RotationMath, RotateTowardsTurnsAtMostTheGivenAngleTheShortWay) {
  struct Case {
    float fromYaw, toYaw, maxDegrees, expectedYaw;
  };
  // From 0 to 300 the short way is 60 degrees backwards, so a limit of 20 gives -20, which reads
  // as 340.
  for (const Case& c : {Case{0, 90, 30, 30}, Case{0, 90, 200, 90}, Case{0, 300, 20, 340},
                        Case{45, 45, 10, 45}, Case{0, 90, -5, 0}}) {
    const glm::quat got =
        RotateTowards(FromEuler({0, c.fromYaw, 0}), FromEuler({0, c.toYaw, 0}), c.maxDegrees);
    EXPECT_NEAR(EulerAngles(got).y, c.expectedYaw, 1e-2f) << c.fromYaw << " -> " << c.toYaw;
  }
}

}  // namespace
}  // namespace cm
