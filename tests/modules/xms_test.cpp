/*
 * Exercises the XMS module against an emulated machine, checking what its calls return and, where
 * it matters, the registers and records that reach the driver. The module keeps its reservation in
 * globals, so the fixture resets them before each test and hands the machine a vector in which the
 * driver calls are recorded. The tests call XmsInit first, then reserve, copy and free. Misuse
 * ends the program, so those calls run inside ExitCodeOf and the printed text is compared.
 */
#include "modules/xms/xms.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::ExitCodeOf;
using testing_support::MachineFixture;

// With installed true and kib 0 the driver answers but has nothing to give, which is a different
// case from no driver at all.
pc::MachineConfig Config(bool installed, uint16_t kib = 16384) {
  pc::MachineConfig c;
  c.xms = installed;
  c.xms_kib = kib;
  return c;
}

// A fresh machine and a module that has not reserved anything yet.
class XmsTest : public ::testing::Test {
 protected:
  // The globals outlive a test, so without this reset a reservation made by one test would block
  // the next one's. The trace is attached in the body, when calls_ has already been constructed.
  explicit XmsTest(pc::MachineConfig config = Config(true)) : pc_(config) {
    xms::XmsAllocated = false;
    xms::XmsHandle = 0;
    pc_.machine().far_call_trace = &calls_;
  }
  MachineFixture pc_;
  std::vector<pc::FarCallRecord> calls_;
};

TEST(XmsRecord, LongsAndFarPointersAreStoredLowByteFirst) {
  std::array<uint8_t, 4> place{};
  xms::PutLong32(64000, place);
  EXPECT_EQ(place, (std::array<uint8_t, 4>{0x00, 0xFA, 0x00, 0x00}));
  xms::PutLong32(0x89ABCDEF, place);
  EXPECT_EQ(place, (std::array<uint8_t, 4>{0xEF, 0xCD, 0xAB, 0x89}));
  // FarPtr lists the offset before the segment, and the stored bytes keep that order: A000:0000
  // becomes 00 00 00 A0.
  xms::PutFarPointer(pc::FarPtr{0x0000, 0xA000}, place);
  EXPECT_EQ(place, (std::array<uint8_t, 4>{0x00, 0x00, 0x00, 0xA0}));
  xms::PutFarPointer(pc::FarPtr{0x1234, 0x5678}, place);
  EXPECT_EQ(place, (std::array<uint8_t, 4>{0x34, 0x12, 0x78, 0x56}));
}

TEST_F(XmsTest, FramesGoIntoTheBlockAndBackByRecordsAtDsSi) {
  xms::XmsInit();
  EXPECT_EQ(xms::XmsEntry, pc::XmsDriver::kEntry);
  const uint16_t kib = xms::XmsLargestFree();
  EXPECT_EQ(kib, 16384);
  ASSERT_TRUE(xms::XmsAllocate(kib));
  EXPECT_NE(xms::XmsHandle, 0);
  testing_support::SetMode(0x13);
  // Marks offsets 0, 997 and so on up to 63808 with 1 to 65, so no mark is zero. The next i,
  // 64805, still fits in 16 bits, so the loop ends.
  for (uint16_t i = 0; i < 64000; i += 997) pc::PokeB(0xA000, i, static_cast<uint8_t>(i / 997 + 1));
  calls_.clear();
  ASSERT_TRUE(xms::MemoryToXms(64000, pc::FarPtr{0, 0xA000}, 2 * 64000));
  // One driver request for the whole frame, by a record in emulated memory.
  ASSERT_EQ(calls_.size(), 1u);
  const pc::Registers& r = calls_[0].regs;
  EXPECT_EQ(r.ax, 0x0B00);
  EXPECT_EQ(r.bx, 0);
  std::array<uint8_t, 16> got{};
  // The record is read back after the call has returned, at the DS:SI the driver was given.
  for (uint16_t i = 0; i < 16; ++i) got[i] = pc::PeekB(r.ds, static_cast<uint16_t>(r.si + i));
  // Length 64000; source handle 0, A000:0000; destination the handle at offset 128000.
  const std::array<uint8_t, 16> record = {0x00, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0,
                                          pc::Lo(xms::XmsHandle), pc::Hi(xms::XmsHandle), 0x00, 0xF4, 0x01, 0x00};
  EXPECT_EQ(got, record);

  // Setting the mode again blanks the picture, so the marks found below can only have come from
  // the block.
  testing_support::SetMode(0x13);
  EXPECT_EQ(pc::PeekB(0xA000, 997), 0);
  ASSERT_TRUE(xms::XmsToMemory(64000, 2 * 64000, pc::FarPtr{0, 0xA000}));
  for (uint16_t i = 0; i < 64000; i += 997) ASSERT_EQ(pc::PeekB(0xA000, i), i / 997 + 1) << i;
  EXPECT_TRUE(xms::XmsFree());
  EXPECT_FALSE(xms::XmsFree());  // released once only
}

TEST_F(XmsTest, CopiesTheDriverRefusesComeBackFalseAndChangeNothing) {
  xms::XmsInit();
  ASSERT_TRUE(xms::XmsAllocate(125));  // two frames exactly
  pc::PokeB(0x2000, 0, 0x5A);
  struct Case {
    uint32_t length, offset;
    bool ok;
  };
  // The block holds 128000 bytes: 64000 at 64000 ends exactly there, 64001 is one too far, and 4
  // at 127998 would end at 128002. An odd length is refused even where it fits, and a length of 0
  // is accepted at the very end.
  const Case cases[] = {{64000, 64000, true}, {64000, 64001, false}, {63999, 0, false},
                        {2, 128000 - 2, true}, {4, 128000 - 2, false}, {0, 128000, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(xms::MemoryToXms(c.length, pc::FarPtr{0, 0x2000}, c.offset), c.ok) << c.length << " at " << c.offset;
    EXPECT_EQ(xms::XmsToMemory(c.length, c.offset, pc::FarPtr{0, 0x3000}), c.ok) << c.length << " at " << c.offset;
  }
  const auto& block = *pc_.machine().xms.Block(xms::XmsHandle);
  EXPECT_EQ(block[64000], 0x5A);
  EXPECT_EQ(block[128000 - 2], 0x5A);
  EXPECT_EQ(block[0], 0);  // the odd-length copy to offset 0 did nothing
}

TEST_F(XmsTest, MisuseEndsTheProgramWithItsLine) {
  xms::XmsInit();
  // The exit code is 0 even for misuse, so only the printed line shows what happened.
  EXPECT_EQ(ExitCodeOf([] { xms::MemoryToXms(2, pc::FarPtr{0, 0x2000}, 0); }), 0);
  EXPECT_EQ(pc_.text, "Noch kein XMS reserviert!\n");
  pc_.text.clear();
  EXPECT_EQ(ExitCodeOf([] { xms::XmsToMemory(2, 0, pc::FarPtr{0, 0x2000}); }), 0);
  EXPECT_EQ(pc_.text, "Noch kein XMS reserviert!\n");
  // A refused first reservation still blocks a second one; so does a released one.
  pc_.machine().xms.Refuse(0x09, pc::xms::kAllAllocated);
  EXPECT_FALSE(xms::XmsAllocate(100));
  pc_.text.clear();
  EXPECT_EQ(ExitCodeOf([] { xms::XmsAllocate(100); }), 0);
  EXPECT_EQ(pc_.text, "In dieser Unit nur eine Reservierung m\xC3\xB6glich!\n");
}

TEST_F(XmsTest, AfterARefusedReservationCopiesFailWithoutReachingTheDriver) {
  xms::XmsInit();
  pc_.machine().xms.Refuse(0x09, pc::xms::kNoFreeHandles);
  pc::PokeB(0x2000, 0, 0x11);
  // In a copy record, handle 0 means ordinary memory, with the offset read as segment:offset. A
  // copy sent with handle 0 and offset 0 would therefore overwrite this byte with 0x11.
  pc::PokeB(0x0000, 0, 0x22);
  calls_.clear();
  EXPECT_FALSE(xms::XmsAllocate(0x2000));  // DX would spell segment 2000h
  EXPECT_EQ(calls_[0].regs.dx, 0x2000);
  calls_.clear();
  EXPECT_FALSE(xms::MemoryToXms(2, pc::FarPtr{0, 0x2000}, 0));
  EXPECT_FALSE(xms::XmsToMemory(2, 0, pc::FarPtr{0, 0x2000}));
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(pc::PeekB(0x2000, 0), 0x11);
  EXPECT_EQ(pc::PeekB(0x0000, 0), 0x22);
  // Releasing then sends handle 0, which the driver refuses.
  EXPECT_FALSE(xms::XmsFree());
  EXPECT_EQ(calls_.back().regs.dx, 0);
}

TEST_F(XmsTest, FreeWithoutReservationAndRequestsOfNothing) {
  xms::XmsInit();
  EXPECT_FALSE(xms::XmsFree());
  EXPECT_EQ(calls_.back().regs.dx, 0);  // handle 0 went to the driver
  EXPECT_TRUE(xms::XmsAllocate(0));     // 0 KiB is passed on unchanged
  EXPECT_EQ(calls_.back().regs.dx, 0);
  // The empty reservation counts as made, so the copy returns false instead of ending the program.
  EXPECT_FALSE(xms::MemoryToXms(2, pc::FarPtr{0, 0x2000}, 0));
}

class XmsAllInUseTest : public XmsTest {
 protected:
  XmsAllInUseTest() : XmsTest(Config(true, 0)) {}
};

TEST_F(XmsAllInUseTest, LargestFreeIsZero) {
  xms::XmsInit();
  EXPECT_EQ(xms::XmsLargestFree(), 0);
  EXPECT_FALSE(xms::XmsAllocate(1));
}

class XmsNoDriverTest : public XmsTest {
 protected:
  XmsNoDriverTest() : XmsTest(Config(false)) {}
};

TEST_F(XmsNoDriverTest, StartUpWritesTwoLinesAndEnds) {
  EXPECT_EQ(ExitCodeOf([] { xms::XmsInit(); }), 0);
  EXPECT_EQ(pc_.text,
            "Ein Fehler ist bei der Initialisierung des XMS-Speichers aufgetreten!\n"
            "Es darf kein Ramlaufwerk oder EMS eingerichtet sein!\n");
}

}  // namespace
