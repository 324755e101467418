// A vector of the 3D modules equal to another within rounding, component by component.
#pragma once

#include <gtest/gtest.h>

#include "modules/vectors/vectors.h"

namespace testing_support {

inline void ExpectNear(const vectors::RealVector3& got, const vectors::RealVector3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-12) << what;
  EXPECT_NEAR(got.y, want.y, 1e-12) << what;
  EXPECT_NEAR(got.z, want.z, 1e-12) << what;
}

}  // namespace testing_support
