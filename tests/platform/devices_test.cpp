// Devices behind the machine's tables: what is claimed reaches its device, what is not reads
// all ones, returns at once or is warned about; the CRT controller answers at the base that
// misc output bit 0 selects.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device.h"
#include "platform/machine.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::MachineFixture;

// A device on a port, an interrupt and a far entry that records what reaches it.
class Probe : public pc::Device {
 public:
  static constexpr uint16_t kPort = 0x300;
  static constexpr uint8_t kInterrupt = 0x60;
  static constexpr pc::FarPtr kEntry{0x0100, 0xE000};

  std::string_view name() const override { return "probe"; }
  void Attach(pc::Bus& bus) override {
    bus.ClaimPorts(kPort, 2, this);
    bus.ClaimInterrupt(kInterrupt, this);
    bus.ClaimFarEntry(kEntry, this);
  }
  uint8_t In(uint16_t port) override {
    log.push_back("in " + std::to_string(port));
    return static_cast<uint8_t>(port & 0xFF);
  }
  void Out(uint16_t port, uint8_t v) override { log.push_back("out " + std::to_string(port) + "=" + std::to_string(v)); }
  void Interrupt(uint8_t number, pc::Registers& r) override {
    log.push_back("int " + std::to_string(number));
    r.ax = 0x1234;
  }
  void FarCall(pc::FarPtr, pc::Registers& r) override {
    log.push_back("far");
    r.bx = 0x5678;
  }
  std::vector<std::string> log;
};

TEST(Devices, WhatADeviceClaimsReachesItAndNothingElse) {
  MachineFixture pc_;
  Probe probe;
  pc_.machine().Attach(probe);
  EXPECT_EQ(pc::In(Probe::kPort + 1), 0x01);
  pc::Out(Probe::kPort, 7);
  EXPECT_EQ(pc::In(Probe::kPort + 2), 0xFF);  // one past the claim
  pc::Registers r{};
  pc::Interrupt(Probe::kInterrupt, r);
  EXPECT_EQ(r.ax, 0x1234);
  pc::FarCall(Probe::kEntry, r);
  EXPECT_EQ(r.bx, 0x5678);
  EXPECT_EQ(probe.log, (std::vector<std::string>{"in 769", "out 768=7", "int 96", "far"}));
  EXPECT_EQ(pc_.machine().devices().back(), &probe);
}

// Ports nobody claims read 0xFF and take writes without effect; an interrupt nobody claims
// leaves every register as it was.
TEST(Devices, UnclaimedPortsReadAllOnesAndUnclaimedInterruptsReturnAtOnce) {
  MachineFixture pc_;
  for (uint16_t port : {0x0041, 0x0278, 0x03B0, 0x03DF, 0x0400, 0x43DA, 0xFFFF}) {
    pc::Out(port, 0x00);
    EXPECT_EQ(pc::In(port), 0xFF) << std::hex << port;
  }
  pc::Registers r{};
  r.ax = 0x1111;
  r.bx = 0x2222;
  r.flags = 0x0001;
  const pc::Registers before = r;
  pc::Interrupt(0x60, r);
  EXPECT_EQ(r.ax, before.ax);
  EXPECT_EQ(r.bx, before.bx);
  EXPECT_EQ(r.flags, before.flags);
}

// Every device the machine is made of is in its list once (the inspector describes the machine
// by that list), each under a name of its own.
TEST(Devices, TheMachineListsEachOfItsDevicesOnceUnderANameOfItsOwn) {
  MachineFixture pc_;
  pc::Machine& m = pc_.machine();
  const std::vector<const pc::Device*> parts = {&m.vga, &m.speaker, &m.pit, &m.bios, &m.dos, &m.mouse, &m.xms};
  const std::vector<pc::Device*>& listed = m.devices();
  EXPECT_EQ(listed.size(), parts.size());
  for (const pc::Device* part : parts) {
    EXPECT_EQ(std::count(listed.begin(), listed.end(), part), 1) << part->name();
  }
  std::set<std::string_view> names;
  for (const pc::Device* d : listed) {
    EXPECT_FALSE(d->name().empty());
    EXPECT_TRUE(names.insert(d->name()).second) << "two devices called " << d->name();
  }
}

// Misc output bit 0 set: CRTC and input status at 0x3D4/0x3D5/0x3DA; clear: at 0x3B4/0x3B5/0x3BA.
// The other base is not decoded: reads 0xFF, writes are lost.
TEST(Devices, TheCrtcAndInputStatusAnswerAtTheBaseMiscBit0Selects) {
  struct Case {
    uint8_t misc;
    uint16_t base, other;
  };
  for (const Case& c : {Case{0x63, 0x3D0, 0x3B0}, Case{0x62, 0x3B0, 0x3D0}, Case{0x67, 0x3D0, 0x3B0}}) {
    MachineFixture pc_;
    pc::Out(0x3C2, c.misc);
    EXPECT_EQ(pc::In(0x3CC), c.misc);
    const auto at = [](uint16_t base, int reg) { return static_cast<uint16_t>(base + reg); };
    pc::Out(at(c.base, 4), 0x13);
    pc::Out(at(c.base, 5), 0x33);
    EXPECT_EQ(pc::In(at(c.base, 4)), 0x13) << int{c.misc};
    EXPECT_EQ(pc::In(at(c.base, 5)), 0x33) << int{c.misc};
    pc::Out(at(c.other, 4), 0x0C);  // lost: the index stays 0x13
    pc::Out(at(c.other, 5), 0x77);
    EXPECT_EQ(pc::In(at(c.other, 4)), 0xFF) << int{c.misc};
    EXPECT_EQ(pc::In(at(c.other, 5)), 0xFF) << int{c.misc};
    EXPECT_EQ(pc::In(at(c.base, 5)), 0x33) << int{c.misc};
    EXPECT_EQ(pc_.machine().vga.crtc.regs[0x0C], 0) << int{c.misc};
    // Input status: bit 3 set somewhere in a frame of polls at the decoded base, never at the
    // other (which reads all ones), and only the decoded one resets the attribute flip-flop.
    bool retrace = false;
    for (int i = 0; i < 20000 && !retrace; ++i) retrace = (pc::In(at(c.base, 0xA)) & 0x08) != 0;
    EXPECT_TRUE(retrace) << int{c.misc};
    EXPECT_EQ(pc::In(at(c.other, 0xA)), 0xFF) << int{c.misc};
    pc::Out(0x3C0, 0x31);  // index; the next write would be data
    (void)pc::In(at(c.other, 0xA));
    EXPECT_TRUE(pc_.machine().vga.attribute.expect_data) << int{c.misc};
    (void)pc::In(at(c.base, 0xA));
    EXPECT_FALSE(pc_.machine().vga.attribute.expect_data) << int{c.misc};
  }
}

// The programs' text reaches the host, as UTF-8, and the text screen.
TEST(Devices, TheProgramsTextLeavesThroughTheHost) {
  class TextHost : public pc::Host {
   public:
    int64_t NextEventNs(int64_t) const override { return INT64_MAX; }
    void Poll(pc::Machine&) override {}
    void Retrace(pc::Machine&, int64_t) override {}
    void Text(std::string_view utf8) override { text += utf8; }
    std::string text;
  } host;
  pc::MachineConfig config;
  config.host = &host;
  pc::Machine m(config);
  const char message[] = "\x82t\xE9$";  // code page 437: e acute, t, theta
  for (size_t i = 0; i < sizeof message - 1; ++i) m.memory.Write(0x5000 + static_cast<uint32_t>(i), static_cast<uint8_t>(message[i]));
  pc::Registers r{};
  r.ax = 0x0900;
  r.ds = 0x0500;
  pc::Interrupt(0x21, r);
  m.WriteText("!");
  EXPECT_EQ(host.text, "\u00e9t\u0398!");
  EXPECT_EQ(m.memory.Read(pc::layout::kTextScreen), 0x82);
}

}  // namespace
