// The axes of the simulated controller that the reply tests read, and the
// reads themselves: each axis has a position and an encoder value of its own,
// so a reply that answers another request shows in the value a call returns.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/JQ_API.h"
#include "tests/sim/sim.h"

namespace replytest {

constexpr uint16_t Position_Code = 120;  // JQ_M_Get_Axis_Software_P_Now
constexpr uint16_t Encoder_Code = 901;   // JQ_M_Get_Encoder_Pos
constexpr uint16_t Move_Rel_Code = 115;  // JQ_M_Set_Axis_Position_P_Target_Rel
constexpr uint16_t Axes = 8;

inline int32_t Position_Of(uint16_t axis) { return 1000 + 111 * axis; }
inline int32_t Encoder_Of(uint16_t axis) { return -500 - 7 * axis; }

enum class Which { Serial, Network, USB };

inline const char* Name_Of(Which link) {
  return link == Which::Serial ? "Serial" : link == Which::Network ? "Network" : "USB";
}

inline int Reply_Timeout_ms(Which link) { return link == Which::Network ? 1000 : 500; }

// Gives the controller its axes and their values.
inline void Give_Axes(jqsim::Controller& sim) {
  sim.SetAxisCount(Axes);
  for (uint16_t axis = 0; axis < Axes; ++axis) {
    sim.SetValue(Position_Code, axis, Position_Of(axis));
    sim.SetValue(Encoder_Code, axis, Encoder_Of(axis));
  }
}

// Waits until every reply that will leave has left (a USB controller's
// replies to the requests still in the log).
inline bool Settle(jqsim::Controller& sim, Which link) {
  if (link == Which::USB)
    return sim.WaitForLog([](const std::vector<jqsim::LoggedRequest>& log) {
      for (const jqsim::LoggedRequest& r : log)
        if (r.replied_us == 0) return false;
      return true;
    });
  return sim.WaitQuiet();
}

// A host's first look at its axes, answered in time: the controller shows
// whether it echoes the index, with another command than the ones tried later.
inline void Read_Encoders(int32_t slot, uint16_t first, uint16_t last) {
  for (uint16_t axis = first; axis <= last; ++axis) {
    int32_t value = 0;
    ASSERT_EQ(JQ_M_Get_Encoder_Pos(slot, axis, &value), 0) << "encoder " << axis;
    ASSERT_EQ(value, Encoder_Of(axis));
  }
}

// Reads an axis position; a success must carry this axis's own value.
// `position` is what the call left in its output.
inline int32_t Poll(int32_t slot, uint16_t axis, const std::string& what, int32_t& position) {
  position = -1;
  const int32_t result = JQ_M_Get_Axis_Software_P_Now(slot, axis, &position);
  if (result == 0) {
    EXPECT_EQ(position, Position_Of(axis)) << what << ": axis " << axis << " got another request's value";
  }
  return result;
}

}  // namespace replytest
