/*
 * Checks cross product, normalisation, dot product and direction tests for both vector types.
 * Vector3 is compared against float literals and RealVector3 against double literals. Results come
 * back through the last argument, or in place for normalising, so aliasing an operand is tested
 * too.
 */
#include "modules/vectors/vectors.h"

#include <gtest/gtest.h>

namespace {
using vectors::RealVector3;
using vectors::Vector3;

TEST(Vector3, CrossAndNormalize) {
  Vector3 r;
  vectors::VecCross({1, 0, 0}, {0, 1, 0}, r);
  EXPECT_EQ(r, (Vector3{0, 0, 1}));
  Vector3 a{1, 2, 3};
  vectors::VecCross(a, {4, 5, 6}, a);  // the result may overwrite an operand
  // Writing x before reading the old operand would spoil y: 3 * 4 - (-3) * 6 = 30 instead of 3 * 4
  // - 1 * 6 = 6.
  EXPECT_EQ(a, (Vector3{-3, 6, -3}));
  Vector3 v{3, 0, 4};
  vectors::VecNormalize(v);
  EXPECT_EQ(v, (Vector3{0.6f, 0, 0.8f}));
  EXPECT_DOUBLE_EQ(vectors::VecDot({1, 2, 3}, {4, -5, 6}), 12.0);
}

TEST(Vector3, SameDirectionIsAPositiveDotProduct) {
  struct Case {
    Vector3 a, b;
    bool same;
  };
  // A zero dot product counts as not the same direction. The near cases lie just either side: 1 -
  // 0.02 = 0.98 is true, -0.01 is false.
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 3}, true},          {{-0.5f, 7, 1e-3f}, {-0.5f, 7, 1e-3f}, true},
      {{1, 2, 3}, {-1, -2, -3}, false},      {{1, 0, 0}, {0, 1, 0}, false},  // perpendicular
      {{1, 1, 0}, {1, -1, 5}, false},        {{1, 0.1f, 0}, {1, -0.2f, 0}, true},
      {{0, 0, 1}, {0.01f, 0.01f, -0.01f}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vectors::SameDirection(c.a, c.b), c.same) << c.a.x << "," << c.a.y << "," << c.a.z;
    EXPECT_EQ(vectors::SameDirection(c.a, c.b), vectors::VecDot(c.a, c.b) > 0);
  }
}

TEST(RealVector3, CrossNormalizeDot) {
  RealVector3 c;
  vectors::RealCross({1, 0, 0}, {0, 1, 0}, c);
  EXPECT_EQ(c, (RealVector3{0, 0, 1}));
  vectors::RealCross({0, -1, 0}, {1, 0, 0}, c);
  EXPECT_EQ(c, (RealVector3{0, 0, 1}));
  RealVector3 a{1.5, -2, 0.25}, separate;
  const RealVector3 b{-3, 0.5, 4};
  vectors::RealCross(a, b, separate);
  vectors::RealCross(a, b, a);
  EXPECT_EQ(a, separate);
  RealVector3 v{3, 0, 4};
  vectors::RealNormalize(v);
  EXPECT_EQ(v, (RealVector3{0.6, 0, 0.8}));
  RealVector3 unit{0.6, 0, 0.8};
  vectors::RealNormalize(unit);
  // The squares of 0.6 and 0.8 need not sum to exactly 1 in binary, so a tiny tolerance replaces
  // equality.
  EXPECT_NEAR(unit.x, 0.6, 1e-15);
  EXPECT_NEAR(unit.z, 0.8, 1e-15);
  EXPECT_EQ(vectors::RealDot({1, 2, 3}, {1, 2, 3}), 14.0);
}

}  // namespace
